// Runs one libcurl transfer on curl's multi interface, so that its waits
// for the network go through the installed network waiter
// (platform/http/network_wait.h) instead of blocking inside curl: a program with
// a window keeps it alive meanwhile, and one without blocks in poll(2).
#ifndef ZELVORA_PLATFORM_HTTP_MULTI_RUN_H_
#define ZELVORA_PLATFORM_HTTP_MULTI_RUN_H_

#include <curl/curl.h>

#include <functional>

namespace zelvora {

// Drives `easy`, fully configured, to its end, waiting for the network
// through the installed waiter between steps and asking `within_limits`
// after each wait (at least every 100 ms) whether the transfer may go on.
// Calls `bytes_arrived` whenever a wait finds a socket of the transfer
// ready to read, before curl reads it: bytes have arrived, whether or not
// curl hands anything over for them yet. Returns curl's result for the
// transfer: CURLE_ABORTED_BY_CALLBACK with `cancelled` set when the waiter
// called the wait off, and CURLE_OPERATION_TIMEDOUT when `within_limits`
// said no. `easy` is free for another run afterwards.
CURLcode run_on_multi(CURL* easy, const std::function<bool()>& within_limits,
                      const std::function<void()>& bytes_arrived,
                      bool& cancelled);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_MULTI_RUN_H_
