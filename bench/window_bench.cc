// Figure 3 of the benchmark, on a real X server: appending lines into
// 编辑框2 through append_control_text, timed per block of 1 000 lines and in
// total, then a whole click: 编辑框1 gets an identifier and on_parse_clicked
// runs, with http_proxy pointing at a loopback server that serves the page
// (scripts/bench starts it). Each figure is one "key value unit" line.
//
// With --long-line, one value of MEGABYTES million bytes without a space or
// any other break opportunity instead: listed into 编辑框2 and written into
// 编辑框1 and 编辑框3, each laid out and painted, then one key typed on it.
//
//   bench_window LINES
//   bench_window --long-line MEGABYTES
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window/control_text.h"
#include "app/window/main_window.h"
#include "app/window/parse_command.h"
#include "platform/automation/object_services.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const std::string& key, double value, const char* unit) {
  std::printf("%s %.3f %s\n", key.c_str(), value, unit);
}

// Lets the window lay out and paint what it was given.
void settle() { QApplication::processEvents(); }

std::size_t count_lines(const zelvora::Text& text) {
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != zelvora::Text::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

// `megabytes` million letters in a cycle, so no break opportunity at all.
zelvora::Text unbroken_run(int megabytes) {
  zelvora::Text run(static_cast<std::size_t>(megabytes) * 1000000, 'a');
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = 'a' + i % 26;
  return run;
}

// Types one letter into `box` at its caret, as a key press, and lets the
// box lay out and paint the change.
void type_key(QWidget* box) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(box, &press);
  QApplication::sendEvent(box, &release);
  settle();
}

void long_line_figures(zelvora::MainWindow& window, int megabytes) {
  using zelvora::Control;
  const zelvora::Text run = unbroken_run(megabytes);
  const std::string size = std::to_string(megabytes) + "mb";

  Clock::time_point start = Clock::now();
  zelvora::append_control_text(Control::kEdit2, run + "\r\n");
  settle();
  print("long_line_list_" + size, milliseconds_since(start), "ms");
  // A key typed at the end of the long line.
  auto* box = qobject_cast<QPlainTextEdit*>(window.control(Control::kEdit2));
  QTextCursor caret(box->document()->firstBlock());
  caret.movePosition(QTextCursor::EndOfBlock);
  box->setTextCursor(caret);
  box->setFocus();
  settle();
  start = Clock::now();
  type_key(box);
  print("long_line_key_" + size, milliseconds_since(start), "ms");

  for (Control control : {Control::kEdit1, Control::kEdit3}) {
    const std::string name = control == Control::kEdit1 ? "edit1" : "edit3";
    start = Clock::now();
    zelvora::write_control_text(control, run);
    settle();
    print("long_line_" + name + "_write_" + size, milliseconds_since(start),
          "ms");
    QWidget* small = window.control(control);
    small->setFocus();
    settle();
    start = Clock::now();
    type_key(small);
    print("long_line_" + name + "_key_" + size, milliseconds_since(start),
          "ms");
  }
  const bool whole =
      zelvora::read_control_text(Control::kEdit2).size() == run.size() + 3 &&
      zelvora::read_control_text(Control::kEdit1).size() == run.size() + 1;
  print("long_line_whole_" + size, whole ? 1.0 : 0.0, "bool");
}

}  // namespace

int main(int argc, char** argv) {
  const bool long_line = argc > 2 && std::string(argv[1]) == "--long-line";
  const int lines = argc > 1 && !long_line ? std::max(1000, std::atoi(argv[1]))
                                           : 20000;
  QApplication application(argc, argv);
  // As the tool's start-up does.
  zelvora::OleInitialize();
  zelvora::register_http_request_class();
  zelvora::register_expression_class();
  zelvora::MainWindow window(zelvora::on_parse_clicked);
  window.show();
  settle();
  if (long_line) {
    long_line_figures(window, std::max(1, std::atoi(argv[2])));
    return 0;
  }

  using zelvora::Control;
  std::vector<double> blocks;
  const Clock::time_point all = Clock::now();
  for (int block = 0; block * 1000 < lines; ++block) {
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= 1000; ++i) {
      zelvora::append_control_text(
          Control::kEdit2,
          "/audio/bench/" + std::to_string(block * 1000 + i) + ".m4a\r\n");
    }
    settle();
    blocks.push_back(milliseconds_since(start));
  }
  print("append_total_" + std::to_string(lines), milliseconds_since(all), "ms");
  print("append_first_1000", blocks.front(), "ms");
  print("append_last_1000", blocks.back(), "ms");
  print("append_slowest_1000", *std::max_element(blocks.begin(), blocks.end()),
        "ms");

  zelvora::write_control_text(Control::kEdit1, "bench");
  settle();
  const Clock::time_point click = Clock::now();
  zelvora::on_parse_clicked();
  settle();
  // The listing painted: once the event loop has run, the box shows its
  // last line; painting it again now waits for nothing else.
  auto* box = qobject_cast<QPlainTextEdit*>(window.control(Control::kEdit2));
  box->viewport()->repaint();
  print("click_" + std::to_string(lines), milliseconds_since(click), "ms");
  print("click_lines", static_cast<double>(count_lines(
                           zelvora::read_control_text(Control::kEdit2))),
        "count");
  return 0;
}
