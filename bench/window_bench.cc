// Figure 3 of the benchmark, on a real X server: appending lines into
// 编辑框2 through append_control_text, timed per block of 1 000 lines and in
// total, then a whole click: 编辑框1 gets an identifier and on_parse_clicked
// runs, with http_proxy pointing at a loopback server that serves the page
// (scripts/bench starts it). Each figure is one "key value unit" line.
//
//   bench_window LINES
#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/control_text.h"
#include "app/main_window.h"
#include "app/parse_command.h"
#include "platform/http_request.h"
#include "platform/object_services.h"
#include "platform/regexp_object.h"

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

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
  QApplication application(argc, argv);
  // As the tool's start-up does.
  zelvora::OleInitialize();
  zelvora::register_http_request_class();
  zelvora::register_regexp_class();
  zelvora::MainWindow window;
  window.show();
  settle();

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
