#include "platform/window/platform_start_guard.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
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
  std::string category;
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
};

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
        only_plugin_notes && message.category == kPluginCategory;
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

// Sends what is written to stderr to a file of its own from now on.
void capture_stderr(GuardState& s) {
  std::fflush(stderr);
  s.captured = std::tmpfile();
  if (s.captured == nullptr) return;
  s.saved_stderr = dup(STDERR_FILENO);
  if (s.saved_stderr < 0 || dup2(fileno(s.captured), STDERR_FILENO) < 0) {
    if (s.saved_stderr >= 0) close(s.saved_stderr);
    s.saved_stderr = -1;
    std::fclose(s.captured);
    s.captured = nullptr;
  }
}

// Gives stderr back and returns what was written to it meanwhile.
std::string end_capture(GuardState& s) {
  std::string text;
  if (s.captured == nullptr) return text;
  std::fflush(stderr);
  dup2(s.saved_stderr, STDERR_FILENO);
  close(s.saved_stderr);
  s.saved_stderr = -1;
  char buffer[4096];
  off_t offset = 0;
  for (ssize_t n; (n = pread(fileno(s.captured), buffer, sizeof buffer,
                             offset)) > 0;
       offset += n) {
    text.append(buffer, static_cast<size_t>(n));
  }
  std::fclose(s.captured);
  s.captured = nullptr;
  return text;
}

void hold_or_refuse(QtMsgType type, const QMessageLogContext& context,
                    const QString& text) {
  GuardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (type != QtFatalMsg) {
    s.held.push_back(
        {type, context.category != nullptr ? context.category : "", text});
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
  capture_stderr(s);
  s.previous = qInstallMessageHandler(hold_or_refuse);
}

PlatformStartGuard::~PlatformStartGuard() { release(); }

void PlatformStartGuard::release() {
  if (released_) return;
  released_ = true;
  GuardState& s = state();
  std::vector<HeldMessage> held;
  std::string written;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    qInstallMessageHandler(s.previous);
    held.swap(s.held);
    written = end_capture(s);
  }
  std::fwrite(written.data(), 1, written.size(), stderr);
  for (const HeldMessage& message : held) {
    if (message.category == kPluginCategory) continue;
    const QMessageLogContext context(nullptr, 0, nullptr,
                                     message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace zelvora
