// The window toolkit's start turned from an abort into a plain refusal.
// When the platform it is asked for cannot start (no plugin for it, no
// connection to its display, no screen to put a window on), the toolkit
// writes its reasons as messages and then aborts the program with a fatal
// one. While a PlatformStartGuard exists those messages are held back, and
// a fatal one ends the program with one line and status 1 instead.
#ifndef ZELVORA_PLATFORM_WINDOW_PLATFORM_START_GUARD_H_
#define ZELVORA_PLATFORM_WINDOW_PLATFORM_START_GUARD_H_

#include <string>

namespace zelvora {

class PlatformStartGuard {
 public:
  // From now until release(), the toolkit's messages are held back, and so
  // is what the libraries under it write to stderr themselves. A fatal
  // message writes `prefix`, "cannot start the window platform
  // \"`platforms`\": " and the cause as they told it, all on one line, to
  // stderr, and ends the process at once with status 1: nothing of the
  // half-started toolkit is torn down. Only one guard may exist at a time.
  PlatformStartGuard(std::string prefix, std::string platforms);
  // Releases the guard when release() has not.
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

  // The platform is up: messages go where they went before the guard. Of
  // what was held only the debug messages go out, as they were told: the
  // toolkit writes its own only where the logging rules ask for them. The
  // rest (its notes, warnings and errors, and what libraries wrote to
  // stderr themselves) told how the start went, on platforms passed over
  // above all, and a start that succeeded has nothing to report: it is
  // dropped.
  void release();

 private:
  bool released_ = false;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_PLATFORM_START_GUARD_H_
