// An HTTP server on 127.0.0.1 for tests: it answers on a free port from its
// own threads and keeps every request it received, down to the raw bytes,
// so a test can see exactly what went over the wire. Pointed at as a proxy
// it serves as a recording proxy: requests then name the whole address as
// their target, and the server answers them itself.
#ifndef ZELVORA_TESTS_SUPPORT_RECORDING_SERVER_H_
#define ZELVORA_TESTS_SUPPORT_RECORDING_SERVER_H_

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelvora::test_support {

// `target` with the hex digits of its percent escapes in upper case: either
// case is the same address.
std::string upper_escapes(std::string target);

struct RecordedRequest {
  std::string method;
  std::string target;  // as on the request line
  std::string body;
  std::string raw;     // every byte of the request as it arrived

  // The header lines in the order they arrived, as they arrived.
  std::vector<std::string> header_lines() const;
  // The values of the headers named `name` (compared without case), in
  // arrival order.
  std::vector<std::string> header_values(std::string_view name) const;
  // The value of the only header named `name`; empty when there is none
  // or more than one.
  std::optional<std::string> header(std::string_view name) const;
};

using Responder =
    std::function<void(const httplib::Request&, httplib::Response&)>;

class RecordingServer {
 public:
  // Starts listening on 127.0.0.1 at a free port.
  RecordingServer();
  // Releases stalled responders, then stops the server and its threads.
  ~RecordingServer();
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:port", as a proxy address.
  std::string authority() const;
  // "http://127.0.0.1:port" followed by `path`.
  std::string url(std::string_view path = "/") const;

  // Answers requests for exactly `path` (the target without its query).
  void on(const std::string& path, Responder responder);
  // Answers every other request; at first: status 200, body "ok".
  void on_any(Responder responder);

  // For a responder: waits until the server is destroyed or `limit`
  // passed, so the client sees a server that stopped answering.
  void stall(std::chrono::milliseconds limit);

  // The requests received so far, in the order they were answered.
  std::vector<RecordedRequest> requests() const;

  // How many requests have reached a responder so far, answered or not.
  int arrivals() const;
  // Waits until `count` requests have reached a responder or `limit`
  // passed; true in the first case.
  bool wait_for_arrivals(int count, std::chrono::milliseconds limit) const;

 private:
  class Server;

  void answer(const httplib::Request& request, httplib::Response& response);
  void record(const httplib::Request& request);

  std::unique_ptr<Server> server_;
  int port_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  mutable std::condition_variable arrived_;
  int arrivals_ = 0;
  bool stopping_ = false;
  std::map<std::string, Responder> responders_;
  Responder fallback_;
  std::vector<RecordedRequest> requests_;
};

// The environment variables that name proxies or exceptions from them, in
// both cases: what a test clears before it sets the proxy it wants.
inline constexpr const char* kProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
    "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Takes the proxy settings of the environment out of the way, so that
// requests reach 127.0.0.1 directly: unsets kProxyVariables and sets
// no_proxy (either case) to the loopback names.
void neutralise_proxy_environment();

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_RECORDING_SERVER_H_
