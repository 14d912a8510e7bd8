// Test support for held_input_test: the table of input rows, what a run
// leaves behind, and the slow service the rows' fetches reach.
#ifndef ZELVORA_TESTS_SUPPORT_HELD_INPUT_TESTING_H_
#define ZELVORA_TESTS_SUPPORT_HELD_INPUT_TESTING_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tests/support/recording_server.h"
#include "tests/support/window_view.h"

namespace zelvora::held_input {

// How long any one wait may last. Generous: the machine running the tests
// may be busy.
inline constexpr std::chrono::seconds kLimit{60};

// ---- the input table ----

// One row: xdotool commands with points written as {name} (see
// with_points). A ";" ends one xdotool run; the next starts once the
// program has read what it sent, so that the toolkit does not merge the
// pointer moves of one step into those of the next (it drops a move that a
// later one follows in its queue), which it would do differently in the two
// runs. Before each run the pointer moves to the window's face, so that no
// click of an earlier run counts towards a double-click.
struct InputSequence {
  const char* name;
  int fetches;         // how many the row starts on an idle window
  std::string during;  // sent while the fetch waits (idle: at once)
  // A key held down at the end of `during` until the X server has sent it
  // `key_presses` times (its own press and auto-repeats), then let go.
  const char* held_key = nullptr;
  int key_presses = 0;
  // Sent once the fetch has ended (idle: once the rest has been handled).
  std::string after = {};
};

// The rows of the table, each sent once to an idle window and once during a
// fetch.
std::span<const InputSequence> input_sequences();

void PrintTo(const InputSequence& row, std::ostream* out);

// What a run leaves behind.
struct Outcome {
  std::vector<std::string> fetched;  // request targets after the first click
  std::string edit1, edit3, edit2;   // UTF-8
  bool button_down = false;
  // How the input was timed as it arrived: the key presses the X server
  // sent (auto-repeats included), and the presses the toolkit took for the
  // second of a double-click.
  int key_presses = 0;
  int double_clicks = 0;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The outcome in a line, with where the rows' typed letters stand in
// 编辑框2.
void PrintTo(const Outcome& o, std::ostream* out);

// `commands` with each named point ({button}, {edit1}, {face}...) replaced
// by where it lies on the screen, from the window's client area as the X
// server shows it.
std::string with_points(std::string commands,
                        const test_support::ScreenBox& client);

// Answers every request with a page of 40 entries named after the
// identifier; while armed, the next request waits until released (at most
// kLimit).
class SlowService {
 public:
  SlowService();

  // The next request waits until release().
  void arm();
  void release();

  test_support::RecordingServer& server() { return server_; }

 private:
  test_support::RecordingServer server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool armed_ = false;
  bool holding_ = false;
};

}  // namespace zelvora::held_input

#endif  // ZELVORA_TESTS_SUPPORT_HELD_INPUT_TESTING_H_
