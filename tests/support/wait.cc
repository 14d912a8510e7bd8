/*
 * Polls a condition on the steady clock, so changes to the wall clock cannot shorten or stretch
 * the wait.
 */
#include "tests/support/wait.h"

#include <thread>

namespace zelvora::test_support {

bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit,
                std::chrono::milliseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // One last call at the deadline: a condition met during the final sleep still counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace zelvora::test_support
