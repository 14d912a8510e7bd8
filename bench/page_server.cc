// A loopback server for the benchmarks: answers every GET, in origin or
// proxy form, with the bytes of one file.
//
//   bench_page_server FILE
//
// Prints "listening on 127.0.0.1:PORT" once it accepts connections and runs
// until it is killed.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <httplib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_page_server FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(in)), {});
  httplib::Server server;
  server.Get(".*", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "text/html; charset=gbk");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port < 0) {
    std::cerr << "bench_page_server: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << "listening on 127.0.0.1:" << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
