#include "tests/support/held_script.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>

#include "tests/support/wait.h"

namespace zelvora::test_support {
namespace {

using namespace std::chrono_literals;

// Sources the script ($0), runs the start function ($1) with the arguments
// after the variable names ($3 on), prints NAME=value for each variable
// named in $2 and a last line "ready", and keeps the session until told to
// end (SIGTERM) or until the test process that started it is gone; the stop
// function, named by ZELVORA_HELD_STOP, runs on every way out.
constexpr const char* kHolder = R"(
source "$0" || exit 1
start=$1 names=$2
shift 2
"$start" "$@" || exit 1
trap "$ZELVORA_HELD_STOP" EXIT
trap 'exit 0' TERM
for name in $names; do printf '%s=%s\n' "$name" "${!name}"; done
echo ready
while kill -0 "$PPID" 2>/dev/null; do sleep 0.2; done
)";

// Longer than a script's own limits for two helpers together, so that the
// script says what went wrong before this gives up on it.
constexpr auto kStartLimit = 150s;

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

}  // namespace

HeldScript::HeldScript(const ScriptSession& session) {
  std::vector<std::string> argv = {"bash", "-c", kHolder, session.script,
                                   session.start, joined(session.variables)};
  argv.insert(argv.end(), session.arguments.begin(), session.arguments.end());
  ChildStreams streams;
  streams.null_input = true;
  streams.keep_output = true;
  holder_ = ChildProcess(std::move(argv),
                         environment({}, {"ZELVORA_HELD_STOP=" + session.stop}),
                         streams);
  if (!holder_.started()) {
    error_ = "cannot run bash";
    return;
  }
  std::string out;
  auto up = [&out] { return out == "ready\n" || out.ends_with("\nready\n"); };
  const bool finished = wait_until(
      [&] {
        out = holder_.out();
        return up() || holder_.wait_for_exit(0ms).has_value();
      },
      kStartLimit, 50ms);
  if (!up()) {
    error_ = session.script + (finished ? ": " + session.start + " failed: "
                                        : ": " + session.start +
                                              " did not finish in time: ");
    error_ += holder_.err() + out;
    return;
  }
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos;
       at = end + 1) {
    const std::string line = out.substr(at, end - at);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      values_[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : values_) {
    const char* former = getenv(name.c_str());
    former_[name] = former != nullptr ? std::optional<std::string>(former)
                                      : std::nullopt;
    setenv(name.c_str(), value.c_str(), 1);
  }
  ready_ = true;
}

HeldScript::~HeldScript() {
  if (holder_.pid() > 0) {
    // Stopping the helpers waits for them; on a loaded machine that may
    // take longer than ChildProcess::end allows before it kills.
    kill(holder_.pid(), SIGTERM);
    holder_.wait_for_exit(30s);
  }
  holder_.end();
  for (const auto& [name, former] : former_) {
    if (former) {
      setenv(name.c_str(), former->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

std::string HeldScript::value(const std::string& variable) const {
  const auto found = values_.find(variable);
  return found != values_.end() ? found->second : std::string();
}

}  // namespace zelvora::test_support
