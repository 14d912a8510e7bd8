// A loopback HTTP "server" over a raw socket, for tests of servers that
// misbehave on purpose: a well-behaved HTTP library cannot send what they
// send.
#ifndef ZELVORA_TESTS_SUPPORT_RAW_SERVER_H_
#define ZELVORA_TESTS_SUPPORT_RAW_SERVER_H_

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvora::test_support {

// Listens on 127.0.0.1 at a free port and hands every connection, once its
// request head has arrived, to `behaviour` on a thread of its own; a
// connection that opens with a TLS handshake instead goes to the behaviour
// at once, unread. Destroying it tells the behaviours to stop and waits for
// them.
class RawServer {
 public:
  using Behaviour = std::function<void(RawServer& server, int socket)>;

  explicit RawServer(Behaviour behaviour);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // "http://127.0.0.1:port" followed by `path`.
  std::string url(const std::string& path = "/page") const;
  // "127.0.0.1:port", as a proxy address.
  std::string authority() const;

  bool stopping() const { return stopping_; }

  // Sends all of `bytes`; false once the peer has gone or the server stops.
  bool send_all(int socket, const std::string& bytes);

  // Waits `duration` in small steps; false when the server stops meanwhile.
  bool pause(std::chrono::milliseconds duration);

  // Connections accepted so far.
  int connections() const { return accepted_; }

  // For a behaviour: true when its connection opened with a TLS handshake
  // record, not a request head.
  static bool opens_with_tls_handshake(int socket);

 private:
  void accept_loop();

  Behaviour behaviour_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_RAW_SERVER_H_
