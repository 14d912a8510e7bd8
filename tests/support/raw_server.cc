/*
 * Runs a blocking accept loop on a thread of its own over a loopback listener and starts one
 * thread per accepted connection, which reads the request head, calls the behaviour with the
 * socket and closes it. The destructor sets stopping_, which send_all and pause check, shuts the
 * listener down so that accept fails and the loop returns, then joins the acceptor and every
 * connection thread.
 */
#include "tests/support/raw_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ports.h"

namespace zelvora::test_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kTlsHandshakeRecord = 0x16;

// Reads up to the blank line that ends the request head, unless the
// connection opens with a TLS handshake: that it leaves unread.
void read_request_head(int socket) {
  char first = 0;
  // MSG_PEEK leaves the byte in the socket, so a TLS behaviour still reads the whole record.
  if (::recv(socket, &first, 1, MSG_PEEK) == 1 &&
      first == kTlsHandshakeRecord) {
    return;
  }
  std::string head;
  char buffer[1024];
  // Stops at the blank line or once 64 KiB has gathered; the bytes are discarded, including any
  // that came after the head in the same recv.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

RawServer::RawServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  listener_ = listen_on_loopback(16, &port_);
  if (listener_ < 0) {
    ADD_FAILURE() << "cannot listen on loopback";
    return;
  }
  acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listener_);
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::thread& connection : connections_) connection.join();
}

bool RawServer::opens_with_tls_handshake(int socket) {
  // The behaviour runs once the head was read or the handshake's first
  // byte is waiting: nothing is waited for here.
  char first = 0;
  // MSG_DONTWAIT makes recv return -1 at once when no byte is waiting yet, which counts as false.
  return ::recv(socket, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1 &&
         first == kTlsHandshakeRecord;
}

std::string RawServer::url(const std::string& path) const {
  return "http://" + authority() + path;
}

std::string RawServer::authority() const { return loopback_authority(port_); }

bool RawServer::send_all(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent,
                             MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return sent == bytes.size();
}

bool RawServer::pause(std::chrono::milliseconds duration) {
  // Sleeps in 20 ms steps so a stop is noticed within one step; a 100 ms pause takes about five
  // steps.
  for (auto end = Clock::now() + duration; Clock::now() < end;) {
    if (stopping_) return false;
    std::this_thread::sleep_for(20ms);
  }
  return !stopping_;
}

void RawServer::accept_loop() {
  for (;;) {
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) return;
    // Counted before the connection thread starts, so connections() may include one whose
    // behaviour has not run yet.
    ++accepted_;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back([this, socket] {
      read_request_head(socket);
      behaviour_(*this, socket);
      ::close(socket);
    });
  }
}

}  // namespace zelvora::test_support
