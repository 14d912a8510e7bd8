/*
 * Holds the process-wide NetworkWaiter pointer and the plain poll(2) wait that transfers use when
 * no waiter is installed.
 */
#include "platform/http/network_wait.h"

#include <poll.h>

#include <atomic>

namespace zelvora {
namespace {

// Atomic, so installing a waiter and reading it may happen on different threads.
std::atomic<NetworkWaiter*> the_waiter{nullptr};

}  // namespace

WaitOutcome poll_sockets(std::span<const SocketWatch> watches, int timeout_ms,
                         std::vector<SocketWatch>& ready) {
  std::vector<pollfd> entries;
  entries.reserve(watches.size());
  for (const SocketWatch& watch : watches) {
    short events = 0;
    if (watch.read) events |= POLLIN;
    if (watch.write) events |= POLLOUT;
    entries.push_back(pollfd{watch.socket, events, 0});
  }
  const int count = poll(entries.data(), entries.size(), timeout_ms);
  // Zero means the time ran out; a negative count, such as an interrupted poll, is treated the
  // same.
  if (count <= 0) return WaitOutcome::kTimedOut;
  bool any = false;
  for (const pollfd& entry : entries) {
    if (entry.revents == 0) continue;
    // An error or a hang-up is news for whichever way the socket is
    // watched: the transfer learns of it by reading or writing.
    const bool problem = (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    ready.push_back(SocketWatch{entry.fd,
                                (entry.revents & POLLIN) != 0 || problem,
                                (entry.revents & POLLOUT) != 0 || problem});
    any = true;
  }
  return any ? WaitOutcome::kReady : WaitOutcome::kTimedOut;
}

NetworkWaiter* install_network_waiter(NetworkWaiter* waiter) {
  // exchange hands back the waiter installed before, so the caller can put it back later.
  return the_waiter.exchange(waiter);
}

NetworkWaiter* installed_network_waiter() { return the_waiter.load(); }

}  // namespace zelvora
