// How an HTTP transfer waits for the network. A transfer asks the installed
// NetworkWaiter to wait for its sockets; with none installed it blocks in
// poll(2). A program with a window installs a waiter that keeps the window
// alive meanwhile (platform/window/window_network_wait.h); this header knows
// nothing of any toolkit.
#ifndef ZELVORA_PLATFORM_HTTP_NETWORK_WAIT_H_
#define ZELVORA_PLATFORM_HTTP_NETWORK_WAIT_H_

#include <span>
#include <vector>

namespace zelvora {

// One socket and what it is waited for; as a result, what it is ready for.
struct SocketWatch {
  int socket = -1;
  bool read = false;
  bool write = false;
};

enum class WaitOutcome {
  kReady,      // at least one socket is ready; the ready list says which
  kTimedOut,   // the time passed with no socket ready
  kCancelled,  // the wait was called off: the transfer must end at once
};

class NetworkWaiter {
 public:
  virtual ~NetworkWaiter() = default;

  // A transfer on the calling thread begins (before its first wait) and
  // ends (after its last). Transfers may nest.
  virtual void transfer_started() {}
  virtual void transfer_ended() {}

  // Waits until a socket in `watches` is ready as asked, `timeout_ms`
  // passed (-1: no limit) or the wait is called off. Appends the ready
  // sockets to `ready`, each once. May be called from any thread.
  virtual WaitOutcome wait(std::span<const SocketWatch> watches,
                           int timeout_ms, std::vector<SocketWatch>& ready) = 0;
};

// The plain blocking wait: poll(2) on `watches`, as NetworkWaiter::wait.
// An interrupted poll counts as a time-out. Never cancels.
WaitOutcome poll_sockets(std::span<const SocketWatch> watches, int timeout_ms,
                         std::vector<SocketWatch>& ready);

// Makes `waiter` the one every transfer uses from now on (null: none, the
// plain blocking wait) and returns the one installed before. The waiter
// must outlive its installation.
NetworkWaiter* install_network_waiter(NetworkWaiter* waiter);

// The installed waiter, or null.
NetworkWaiter* installed_network_waiter();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_NETWORK_WAIT_H_
