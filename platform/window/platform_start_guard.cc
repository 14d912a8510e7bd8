#include "platform/window/platform_start_guard.h"

#include <signal.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

// The category of the toolkit's notes on looking up platform plugins: that
// one was not found, or found and still could not start.
constexpr std::string_view kPluginCategory = "qt.qpa.plugin";
// Where the toolkit's fatal message on plugins lists the installed ones.
constexpr std::string_view kInstalledList = "Available platform plugins";

struct HeldMessage {
  QtMsgType type;
  std::optional<std::string> category;  // none for the toolkit's own
  QString text;
};

struct GuardState {
  std::mutex mutex;
  std::string prefix;
  std::string platforms;
  std::vector<HeldMessage> held;
  QtMessageHandler previous = nullptr;
  // What the libraries under the toolkit write to stderr themselves (the
  // Wayland client library, for one) goes to `captured` meanwhile; stderr
  // itself is kept as `saved_stderr`. -1 and null when it could not be.
  int saved_stderr = -1;
  std::FILE* captured = nullptr;
  int captured_fd = -1;
  // The held messages as lines, for a crash to show (see on_crash).
  std::string held_text;
};

// The signals of a crash, and what they did before the guard.
constexpr int kCrashSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV};
struct sigaction previous_crash_actions[std::size(kCrashSignals)];

GuardState& state() {
  static GuardState the_state;
  return the_state;
}

// `text` on one line: every run of white space made one space, trimmed.
std::string one_line(const QString& text) {
  return text.simplified().toStdString();
}

void add_part(std::string& cause, const std::string& part) {
  if (part.empty()) return;
  if (!cause.empty()) cause += "; ";
  cause += part;
}

// The cause of the fatal message `fatal` as the held warnings, in order,
// and `fatal` tell it. Of the toolkit's own fatal message on plugins only
// the list of installed ones is added, and only when nothing but its notes
// on plugins was said (its advice to reinstall does not help).
std::string cause_of(const std::vector<HeldMessage>& held,
                     const QString& fatal) {
  std::string cause;
  bool only_plugin_notes = true;
  for (const HeldMessage& message : held) {
    if (message.type != QtWarningMsg && message.type != QtCriticalMsg) {
      continue;
    }
    add_part(cause, one_line(message.text));
    only_plugin_notes =
        only_plugin_notes && message.category.value_or("") == kPluginCategory;
  }
  const std::string fatal_line = one_line(fatal);
  const size_t list = fatal_line.find(kInstalledList);
  if (list == std::string::npos) {
    add_part(cause, fatal_line);
  } else if (only_plugin_notes) {
    add_part(cause, fatal_line.substr(list));
  }
  return cause;
}

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void restore_crash_actions() {
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    sigaction(kCrashSignals[i], &previous_crash_actions[i], nullptr);
  }
}

// A crash while stderr is held back (a platform plugin that faults, a
// failed assertion, a sanitizer's report) first shows what was held, then
// takes its course as it would have without the guard. Only calls that are
// safe in a signal handler.
void on_crash(int signal) {
  GuardState& s = state();
  if (s.saved_stderr >= 0) {
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t n; (n = pread(s.captured_fd, buffer, sizeof buffer,
                               offset)) > 0;
         offset += n) {
      write_all(s.saved_stderr, buffer, static_cast<size_t>(n));
    }
    write_all(s.saved_stderr, s.held_text.data(), s.held_text.size());
    dup2(s.saved_stderr, STDERR_FILENO);
  }
  restore_crash_actions();
  raise(signal);
}

// Sends what is written to stderr to a file of its own from now on.
void capture_stderr(GuardState& s) {
  std::fflush(stderr);
  s.captured = std::tmpfile();
  if (s.captured == nullptr) return;
  s.captured_fd = fileno(s.captured);
  s.saved_stderr = dup(STDERR_FILENO);
  if (s.saved_stderr < 0 || dup2(s.captured_fd, STDERR_FILENO) < 0) {
    if (s.saved_stderr >= 0) close(s.saved_stderr);
    s.saved_stderr = -1;
    std::fclose(s.captured);
    s.captured = nullptr;
    s.captured_fd = -1;
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    sigaction(kCrashSignals[i], &action, &previous_crash_actions[i]);
  }
}

// Gives stderr back and returns what was written to it meanwhile.
std::string end_capture(GuardState& s) {
  std::string text;
  if (s.captured == nullptr) return text;
  restore_crash_actions();
  std::fflush(stderr);
  dup2(s.saved_stderr, STDERR_FILENO);
  close(s.saved_stderr);
  s.saved_stderr = -1;
  char buffer[4096];
  off_t offset = 0;
  for (ssize_t n; (n = pread(s.captured_fd, buffer, sizeof buffer,
                             offset)) > 0;
       offset += n) {
    text.append(buffer, static_cast<size_t>(n));
  }
  std::fclose(s.captured);
  s.captured = nullptr;
  s.captured_fd = -1;
  return text;
}

void hold_or_refuse(QtMsgType type, const QMessageLogContext& context,
                    const QString& text) {
  GuardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (type != QtFatalMsg) {
    std::optional<std::string> category;
    if (context.category != nullptr) category = context.category;
    s.held.push_back({type, category, text});
    if (category) s.held_text += *category + ": ";
    s.held_text += text.toStdString() + "\n";
    return;
  }
  std::string cause = one_line(QString::fromLocal8Bit(end_capture(s)));
  add_part(cause, cause_of(s.held, text));
  const std::string line = s.prefix + "cannot start the window platform \"" +
                           s.platforms + "\": " + cause + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

PlatformStartGuard::PlatformStartGuard(std::string prefix,
                                       std::string platforms) {
  GuardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.prefix = std::move(prefix);
  s.platforms = std::move(platforms);
  s.held.clear();
  s.held_text.clear();
  capture_stderr(s);
  s.previous = qInstallMessageHandler(hold_or_refuse);
}

PlatformStartGuard::~PlatformStartGuard() { release(); }

void PlatformStartGuard::release() {
  if (released_) return;
  released_ = true;
  GuardState& s = state();
  std::vector<HeldMessage> held;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    qInstallMessageHandler(s.previous);
    held.swap(s.held);
    s.held_text.clear();
    end_capture(s);
  }
  for (const HeldMessage& message : held) {
    if (message.type != QtDebugMsg) continue;
    const QMessageLogContext context(
        nullptr, 0, nullptr,
        message.category ? message.category->c_str() : nullptr);
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace zelvora
