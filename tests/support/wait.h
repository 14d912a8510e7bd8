// Waiting in tests on a condition rather than for a fixed time: a loaded
// machine may take many times longer than an idle one, so a test waits as
// long as it must, up to a generous limit, and no longer than it must.
#ifndef ZELVORA_TESTS_SUPPORT_WAIT_H_
#define ZELVORA_TESTS_SUPPORT_WAIT_H_

#include <chrono>
#include <functional>

namespace zelvora::test_support {

// Calls `condition` every `step` until it returns true or `limit` has
// passed; returns true in the first case. `condition` is called at least
// once, and once more at the limit.
// How long the tests give what the user is told happens at once: the
// window closing, the program ending after it. It takes milliseconds on an
// idle machine; three seconds leave room for one many times slower, yet
// stay well short of what a fault makes it wait for instead: a fetch's
// 15 s time-out, or held input let out with its pauses (most of a second
// each).
inline constexpr std::chrono::seconds kAtOnce{3};

bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds(20));

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_WAIT_H_
