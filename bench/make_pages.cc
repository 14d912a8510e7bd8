// Writes the benchmark's pages into a folder:
//
//   bench_pages DIR
//
// For each page NAME: DIR/NAME.html (the body), DIR/NAME.expected (what the
// parse command must list for it, CR LF after each value), and one line
// "NAME KIND SHAPE BYTES VALUES" in DIR/pages.txt.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/pages.h"

namespace {

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_pages DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::ofstream list(dir + "/pages.txt");
  for (const zelvora::BenchPage& page : zelvora::all_bench_pages()) {
    const std::string base = dir + "/" + page.name;
    if (!write_file(base + ".html", page.body) ||
        !write_file(base + ".expected", zelvora::expected_output(page.values))) {
      std::cerr << "bench_pages: cannot write " << base << "\n";
      return 1;
    }
    list << page.name << ' ' << page.kind << ' ' << page.shape << ' '
         << page.body.size() << ' ' << page.values.size() << '\n';
  }
  return list ? 0 : 1;
}
