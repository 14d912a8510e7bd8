// Figure 2 of the benchmark: one web_request of URL with every optional
// input left out, as the parse command makes it. Prints the body's size,
// so that a run that fetched nothing shows.
//
//   bench_fetch URL
#include <iostream>

#include "platform/http/request.h"
#include "platform/automation/object_services.h"
#include "values/bytes.h"
#include "web/web_request.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_fetch URL\n";
    return 2;
  }
  // As the tool's start-up does.
  zelvora::OleInitialize();
  zelvora::register_http_request_class();
  const zelvora::Bytes body = zelvora::web_request(argv[1]);
  std::cout << zelvora::bytes_length(body) << '\n';
  return body.empty() ? 1 : 0;
}
