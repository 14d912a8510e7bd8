/*
 * Drives one curl easy handle through a private multi handle, so that every wait for the network
 * happens outside curl. SocketWatchList gathers curl's socket and timer requests through
 * callbacks. Each round of run_on_multi asks within_limits, waits on those sockets through the
 * installed NetworkWaiter or poll_sockets, then hands ready sockets and a due timer back to curl,
 * whose callbacks update the list again. WaiterTransferScope wraps the rounds in transfer_started
 * and transfer_ended.
 */
#include "platform/http/multi_run.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/http/network_wait.h"

namespace zelvora {
namespace {

using Clock = std::chrono::steady_clock;

// Lets unique_ptr free the multi handle with curl_multi_cleanup on every return path of
// run_on_multi, the early ones included.
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// The longest a transfer waits before it looks at its time limits again.
constexpr int kLimitCheckMs = 100;

// The sockets and the timer that curl asks to be watched for one transfer.
class SocketWatchList {
 public:
  void attach(CURLM* multi) {
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &on_socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &on_timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
  }

  // Turns curl's CURL_POLL_* code for each socket into read and write flags; CURL_POLL_INOUT sets
  // both, and a code that is none of the three sets neither.
  std::vector<SocketWatch> watches() const {
    std::vector<SocketWatch> result;
    for (const auto& [socket, what] : sockets_) {
      result.push_back(SocketWatch{
          static_cast<int>(socket),
          what == CURL_POLL_IN || what == CURL_POLL_INOUT,
          what == CURL_POLL_OUT || what == CURL_POLL_INOUT});
    }
    return result;
  }

  // Milliseconds until curl's timer is due, at most `limit`.
  int wait_ms(Clock::time_point now, int limit) const {
    if (!timer_) return limit;
    // Rounds up, so a timer 30.2 ms away gives 31. One already past clamps to 0 and the wait
    // returns at once, and with no timer the full limit applies.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*timer_ - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, limit));
  }

  // True when curl's timer is due; it is then cleared, since curl sets it
  // anew as it needs.
  bool take_due_timer(Clock::time_point now) {
    if (!timer_ || *timer_ > now) return false;
    timer_.reset();
    return true;
  }

 private:
  static int on_socket(CURL*, curl_socket_t socket, int what, void* user,
                       void*) {
    auto* self = static_cast<SocketWatchList*>(user);
    // Keeps only the latest interest curl states for each socket, and CURL_POLL_REMOVE drops the
    // socket from the watches.
    if (what == CURL_POLL_REMOVE) {
      self->sockets_.erase(socket);
    } else {
      self->sockets_[socket] = what;
    }
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* user) {
    auto* self = static_cast<SocketWatchList*>(user);
    // A negative timeout is curl asking for the timer to be deleted. Zero makes it due at once, so
    // the next round fires it.
    if (timeout_ms < 0) {
      self->timer_.reset();
    } else {
      self->timer_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
  }

  std::map<curl_socket_t, int> sockets_;
  std::optional<Clock::time_point> timer_;
};

// Tells the installed waiter that a transfer runs, for as long as it runs.
class WaiterTransferScope {
 public:
  explicit WaiterTransferScope(NetworkWaiter* waiter) : waiter_(waiter) {
    if (waiter_ != nullptr) waiter_->transfer_started();
  }
  ~WaiterTransferScope() {
    if (waiter_ != nullptr) waiter_->transfer_ended();
  }
  WaiterTransferScope(const WaiterTransferScope&) = delete;
  WaiterTransferScope& operator=(const WaiterTransferScope&) = delete;

 private:
  NetworkWaiter* waiter_;
};

}  // namespace

CURLcode run_on_multi(CURL* easy, const std::function<bool()>& within_limits,
                      const std::function<void()>& bytes_arrived,
                      bool& cancelled) {
  MultiHandle multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  SocketWatchList watch_list;
  watch_list.attach(multi.get());
  if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  NetworkWaiter* const waiter = installed_network_waiter();
  CURLcode result = CURLE_OK;
  {
    const WaiterTransferScope scope(waiter);
    int running = 0;
    // Curl's first step starts the transfer, sets up its sockets and timer through the callbacks,
    // and sets running.
    curl_multi_socket_action(multi.get(), CURL_SOCKET_TIMEOUT, 0, &running);
    std::vector<SocketWatch> ready;
    while (running > 0) {
      if (!within_limits()) {
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      // A copy taken each round, because the socket actions below change sockets_ through
      // on_socket.
      const std::vector<SocketWatch> watches = watch_list.watches();
      const int wait_ms = watch_list.wait_ms(Clock::now(), kLimitCheckMs);
      ready.clear();
      const WaitOutcome outcome =
          waiter != nullptr ? waiter->wait(watches, wait_ms, ready)
                            : poll_sockets(watches, wait_ms, ready);
      if (outcome == WaitOutcome::kCancelled) {
        cancelled = true;
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      for (const SocketWatch& socket : ready) {
        if (socket.read) bytes_arrived();
        const int events = (socket.read ? CURL_CSELECT_IN : 0) |
                           (socket.write ? CURL_CSELECT_OUT : 0);
        curl_multi_socket_action(multi.get(), socket.socket, events, &running);
      }
      // Checked after the socket actions with a fresh time, so a timer that fell due during the
      // wait is still served in this round.
      if (watch_list.take_due_timer(Clock::now())) {
        curl_multi_socket_action(multi.get(), CURL_SOCKET_TIMEOUT, 0,
                                 &running);
      }
    }
    // Only a transfer curl finished has a result to read; a break for limits or cancelling keeps
    // the result set there. The last CURLMSG_DONE read decides.
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
    }
  }
  // Runs after the scope has told the waiter the transfer ended, and detaches the easy handle so
  // another multi handle can take it.
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

}  // namespace zelvora
