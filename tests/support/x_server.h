// A private X server for a test: Xvfb on a display number it picks itself,
// with openbox managing its windows, started and stopped by
// scripts/xserver.sh, the one place that knows how. A test that starts its
// own cannot be disturbed by windows of other tests on a shared display.
#ifndef ZELVORA_TESTS_SUPPORT_X_SERVER_H_
#define ZELVORA_TESTS_SUPPORT_X_SERVER_H_

#include <string>

#include "tests/support/held_script.h"

namespace zelvora::test_support {

class PrivateXServer {
 public:
  // Starts the X server with a screen of `size` ("WIDTHxHEIGHT") and waits
  // until its window manager manages windows, as long as the script allows
  // (its limits are generous: a loaded machine may take many seconds). Once
  // ready(), DISPLAY names it for this process and what it starts;
  // otherwise error() says why, with the helpers' own output.
  explicit PrivateXServer(const std::string& size);
  // Stops the window manager and the X server and gives DISPLAY back its
  // former value.
  ~PrivateXServer() = default;
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool ready() const { return session_.ready(); }
  // ":N"; empty unless ready().
  std::string display() const { return session_.value("DISPLAY"); }
  const std::string& error() const { return session_.error(); }

 private:
  HeldScript session_;
};

// The programs PrivateXServer needs.
inline constexpr const char* kXServerPrograms[] = {"Xvfb", "openbox", "xprop"};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_X_SERVER_H_
