/*
 * Wraps httplib's server so that each connection is read through a stream that keeps a copy of
 * every byte, and serves one request per connection. All routes, and methods without a route, go
 * to answer, which counts the arrival, wakes wait_for_arrivals and calls the responder for the
 * exact path or the fallback; the post-routing handler then records method, target, body and raw
 * bytes. Shared state sits under mutex_, and a thread_local pointer hands the current stream from
 * the connection handler to record on the same thread.
 */
#include "tests/support/recording_server.h"

#include "tests/support/wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace zelvora::test_support {

// Upper-cases at most the two characters after each '%', hex or not: "/a%2fb%e9" becomes
// "/a%2Fb%E9", and a trailing "%" is left as it is.
std::string upper_escapes(std::string target) {
  for (size_t i = target.find('%'); i != std::string::npos;
       i = target.find('%', i + 1)) {
    for (size_t k = i + 1; k < target.size() && k <= i + 2; ++k) {
      target[k] = static_cast<char>(
          std::toupper(static_cast<unsigned char>(target[k])));
    }
  }
  return target;
}

namespace {

// Each poll in wait_for gives up after 5 s, so a silent client makes read and write return -1
// instead of blocking.
constexpr int kSocketWaitMs = 5000;
// 16 << 20 is 16 MiB, the most that record reads off the connection by itself.
constexpr uint64_t kMaxBodyRead = 16 << 20;

bool wait_for(int socket, short events) {
  pollfd entry{socket, events, 0};
  // A timeout (0) and an error (-1) both give false.
  return poll(&entry, 1, kSocketWaitMs) > 0;
}

// A connection's socket that keeps a copy of every byte read from it.
class RecordingStream : public httplib::Stream {
 public:
  explicit RecordingStream(int socket) : socket_(socket) {}

  bool is_readable() const override { return wait_for(socket_, POLLIN); }
  bool is_writable() const override { return wait_for(socket_, POLLOUT); }

  ssize_t read(char* data, size_t size) override {
    if (!is_readable()) return -1;
    const ssize_t got = recv(socket_, data, size, 0);
    // Only bytes actually received are appended, so raw() holds the request as it came, including
    // body bytes read later.
    if (got > 0) raw_.append(data, static_cast<size_t>(got));
    return got;
  }

  ssize_t write(const char* data, size_t size) override {
    if (!is_writable()) return -1;
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
    return send(socket_, data, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    // Both ends are reported as loopback with port 0; the socket's real addresses are not looked
    // up.
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return socket_; }

  // Reads `count` more bytes that the request framing says are still due.
  void read_remaining(size_t count) {
    char buffer[4096];
    while (count > 0) {
      const ssize_t got = read(buffer, std::min(count, sizeof buffer));
      // Stops early at end of stream, on error or after the 5 s wait; the caller keeps whatever
      // part arrived.
      if (got <= 0) return;
      count -= static_cast<size_t>(got);
    }
  }

  const std::string& raw() const { return raw_; }

 private:
  int socket_;
  std::string raw_;
};

// The stream of the connection the calling server thread serves.
thread_local RecordingStream* current_stream = nullptr;

// Lengths must match first, so "Host" and "Hosts" differ; letters then compare without case.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The request's Content-Length, 0 when it has none or it is no number
// (httplib's own reader of it changed its name between versions).
uint64_t content_length(const httplib::Request& request) {
  const std::string text = request.get_header_value("Content-Length");
  uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // Only an all-digit value counts: "12" gives 12, while "12 ", "-1", an empty value or one too
  // large for 64 bits gives 0.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

// httplib's server with one request per connection, read through a
// RecordingStream.
class RecordingServer::Server : public httplib::Server {
 private:
  // Replaces httplib's per-connection handling: it sets current_stream for record, serves a single
  // request, then always shuts down and closes the socket itself.
  bool process_and_close_socket(socket_t socket) override {
    RecordingStream stream(socket);
    // Set before serving and cleared after, so record on this thread sees this connection's stream
    // and no pointer to it outlives the stream.
    current_stream = &stream;
    const bool ok = serve_one(*this, stream);
    current_stream = nullptr;
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return ok;
  }

  // Serves one request from `stream` and closes the connection. httplib
  // 0.14 and later also take the connection's addresses (ours are loopback,
  // as RecordingStream says); a template, so that only the form this
  // httplib has is compiled.
  template <typename S>
  static bool serve_one(S& server, RecordingStream& stream) {
    bool closed = false;
    const auto setup = [](httplib::Request&) {};
    // The requires expression picks the short form when that call compiles; the discarded branch
    // of if constexpr in a template is never instantiated.
    if constexpr (requires { server.process_request(stream, true, closed, setup); }) {
      return server.process_request(stream, /*close_connection=*/true, closed,
                                    setup);
    } else {
      return server.process_request(stream, "127.0.0.1", 0, "127.0.0.1", 0,
                                    /*close_connection=*/true, closed, setup);
    }
  }
};

void neutralise_proxy_environment() {
  // no_proxy and NO_PROXY are among kProxyVariables, so they are cleared first and then set to the
  // loopback names.
  for (const char* name : kProxyVariables) unsetenv(name);
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

std::vector<std::string> RecordedRequest::header_lines() const {
  std::vector<std::string> lines;
  const size_t end = raw.find("\r\n\r\n");
  size_t pos = raw.find("\r\n");
  while (pos != std::string::npos && pos < end) {
    const size_t next = raw.find("\r\n", pos + 2);
    // For "GET / HTTP/1.1\r\nA: b\r\n\r\n" the first CRLF ends the request line, "A: b" is taken,
    // and pos then equals end, so the blank line is never added.
    lines.push_back(raw.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  return lines;
}

std::vector<std::string> RecordedRequest::header_values(
    std::string_view name) const {
  std::vector<std::string> values;
  for (const std::string& line : header_lines()) {
    const size_t colon = line.find(':');
    // Lines with no colon are skipped, and the name is not trimmed, so "Host :" does not match
    // "Host".
    if (colon == std::string::npos || !same_name(line.substr(0, colon), name)) {
      continue;
    }
    // Only spaces after the colon are dropped; tabs and trailing spaces stay, and a header with
    // nothing after the colon gives "".
    const size_t first = line.find_first_not_of(' ', colon + 1);
    values.push_back(first == std::string::npos ? "" : line.substr(first));
  }
  return values;
}

std::optional<std::string> RecordedRequest::header(
    std::string_view name) const {
  std::vector<std::string> values = header_values(name);
  // Both a missing and a repeated header give nullopt; only header_values tells them apart.
  if (values.size() != 1) return std::nullopt;
  return values.front();
}

RecordingServer::RecordingServer() : server_(std::make_unique<Server>()) {
  fallback_ = [](const httplib::Request&, httplib::Response& response) {
    response.set_content("ok", "text/plain");
  };
  auto answer = [this](const httplib::Request& request,
                       httplib::Response& response) {
    this->answer(request, response);
  };
  // ".*" matches every path, so each request with these methods reaches answer, which does its own
  // exact-path lookup in responders_.
  server_->Get(".*", answer);
  server_->Post(".*", answer);
  server_->Put(".*", answer);
  server_->Patch(".*", answer);
  server_->Delete(".*", answer);
  server_->Options(".*", answer);
  // Methods the server has no routes for (TRACE, CONNECT) are answered
  // before routing.
  server_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        // A method in this list goes on to routing; any other, such as TRACE, is answered here
        // through answer.
        static const char* const kRouted[] = {"GET",    "HEAD",   "POST",
                                              "PUT",    "PATCH",  "DELETE",
                                              "OPTIONS"};
        for (const char* method : kRouted) {
          if (request.method == method) {
            return httplib::Server::HandlerResponse::Unhandled;
          }
        }
        this->answer(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  // Runs for every request just before its response is written.
  server_->set_post_routing_handler(
      [this](const httplib::Request& request, httplib::Response&) {
        // record runs after the responder returns, so requests_ is in answer order and a stalled
        // request is recorded only once its responder returns.
        record(request);
      });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server that is already listening; one that could
  // not bind never does.
  if (port_ > 0) {
    // Polls every 1 ms for up to one minute.
    wait_until([this] { return server_->is_running(); },
               std::chrono::minutes(1), std::chrono::milliseconds(1));
  }
}

RecordingServer::~RecordingServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so a responder in stall cannot miss it between its predicate check and
    // its wait.
    stopping_ = true;
  }
  released_.notify_all();
  // Stalled responders are released before stop(), so they return instead of holding their
  // connections until their limit.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string RecordingServer::authority() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string RecordingServer::url(std::string_view path) const {
  return "http://" + authority() + std::string(path);
}

void RecordingServer::on(const std::string& path, Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later on() for the same path replaces the earlier responder.
  responders_[path] = std::move(responder);
}

void RecordingServer::on_any(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(responder);
}

void RecordingServer::stall(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at the limit or once stopping_ is set, and at once when the server is already being
  // destroyed.
  released_.wait_for(lock, limit, [this] { return stopping_; });
}

std::vector<RecordedRequest> RecordingServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int RecordingServer::arrivals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return arrivals_;
}

bool RecordingServer::wait_for_arrivals(int count,
                                        std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under the lock first, so a count already reached returns true without
  // waiting.
  return arrived_.wait_for(lock, limit, [&] { return arrivals_ >= count; });
}

void RecordingServer::answer(const httplib::Request& request,
                             httplib::Response& response) {
  Responder responder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = responders_.find(request.path);
    // The responder is copied out under the lock and called after it is released, so a responder
    // may call on, stall or requests, which take the same mutex.
    responder = found != responders_.end() ? found->second : fallback_;
    // Counted before the responder runs, so a stalled request already shows in arrivals() while
    // requests() does not have it yet.
    ++arrivals_;
  }
  arrived_.notify_all();
  responder(request, response);
}

void RecordingServer::record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.body = request.body;
  // current_stream is set only on a thread inside process_and_close_socket; elsewhere raw stays
  // empty and no extra body is read.
  if (current_stream != nullptr) {
    // httplib reads bodies only for the methods that usually carry one;
    // take the rest of any other body off the connection too.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(
        content_length(request), kMaxBodyRead));
    if (recorded.body.empty() && length > 0) {
      const size_t before = current_stream->raw().size();
      current_stream->read_remaining(length);
      // The body is whatever read_remaining appended to raw, which may be shorter than length if
      // the client stopped sending.
      recorded.body = current_stream->raw().substr(before);
    }
    // Taken after the extra body read, so raw includes those bytes too.
    recorded.raw = current_stream->raw();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(recorded));
}

}  // namespace zelvora::test_support
