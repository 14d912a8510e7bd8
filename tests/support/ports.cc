/*
 * Opens IPv4 TCP sockets on 127.0.0.1. Binding to port 0 lets the kernel pick a free port, and
 * getsockname reads that pick back; this one step serves both a listening socket and a port that
 * is released at once. Every socket here is made with SOCK_CLOEXEC, so child processes that tests
 * start do not inherit it.
 */
#include "tests/support/ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvora::test_support {
namespace {

sockaddr_in loopback_address(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is narrowed to 16 bits; callers pass 0, which asks bind for any free port, or a port
  // from 0 to 65535.
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// A TCP socket bound to 127.0.0.1 at a port the system picks, and the port;
// -1 when that fails.
int bound_socket(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = loopback_address(0);
  socklen_t size = sizeof address;
  // bind does not write the port back; getsockname overwrites address with the bound one, so size
  // must start as the full structure.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int listen_on_loopback(int backlog, int* port) {
  int picked = 0;
  const int fd = bound_socket(&picked);
  if (fd < 0) return -1;
  if (::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  *port = picked;
  return fd;
}

int unused_port() {
  int port = 0;
  const int fd = bound_socket(&port);
  // Closing frees the port for others, so the result is 0 only when bound_socket failed.
  if (fd >= 0) ::close(fd);
  return port;
}

std::string loopback_authority(int port) {
  return "127.0.0.1:" + std::to_string(port);
}

bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in address = loopback_address(port);
  const bool up = ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                            sizeof address) == 0;
  ::close(fd);
  return up;
}

}  // namespace zelvora::test_support
