// Loopback TCP ports for tests: a listening socket on a port the system
// picks, a port that nothing listens on, and whether one accepts
// connections. Everything here is on 127.0.0.1.
#ifndef ZELVORA_TESTS_SUPPORT_PORTS_H_
#define ZELVORA_TESTS_SUPPORT_PORTS_H_

#include <string>

namespace zelvora::test_support {

// A socket listening on 127.0.0.1 at a port the system picks, with a
// backlog of `backlog`; `*port` receives the port. Returns -1 (and leaves
// `*port` alone) when that fails. The caller closes the socket.
int listen_on_loopback(int backlog, int* port);

// A port that nothing listens on at the moment of the call: the system's
// pick for a socket bound to port 0, released again. A connection to it is
// refused, and a server started now may listen on it (as with any free
// port, another process could take it meanwhile). 0 when no socket could
// be bound.
int unused_port();

// "127.0.0.1:port", as a server or proxy address.
std::string loopback_authority(int port);

// True when something accepts TCP connections on 127.0.0.1 at `port` now.
bool accepts_connections(int port);

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_PORTS_H_
