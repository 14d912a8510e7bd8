// A helper session that a script of scripts/ starts and stops (an X server,
// a Wayland compositor), held by a shell of its own for as long as the test
// holds it. The script is the one place that knows how; this runs its start
// function, hands the variables it set to this process, and runs its stop
// function when the holder goes or the test process is gone.
#ifndef ZELVORA_TESTS_SUPPORT_HELD_SCRIPT_H_
#define ZELVORA_TESTS_SUPPORT_HELD_SCRIPT_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zelvora::test_support {

struct ScriptSession {
  std::string script;               // the file to source
  std::string start;                // its start function
  std::string stop;                 // its stop function
  std::vector<std::string> arguments;  // for the start function
  std::vector<std::string> variables;  // what the start function sets
};

class HeldScript {
 public:
  // Runs the session's start function and waits until it has finished,
  // as long as the script allows (its own limits say what went wrong before
  // this one, two and a half minutes, gives up). Once ready(), the
  // session's variables are set in this process's environment for what it
  // starts; otherwise error() says why, with the script's own output.
  explicit HeldScript(const ScriptSession& session);
  // Runs the stop function and gives the variables their former values.
  ~HeldScript();
  HeldScript(const HeldScript&) = delete;
  HeldScript& operator=(const HeldScript&) = delete;

  bool ready() const { return ready_; }
  // The value the start function gave `variable`; empty unless ready().
  std::string value(const std::string& variable) const;
  const std::string& error() const { return error_; }

 private:
  ChildProcess holder_;
  bool ready_ = false;
  std::string error_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::optional<std::string>> former_;
};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_HELD_SCRIPT_H_
