// Reading a whole page file at once, the same way in every benchmark tool,
// so that the comparisons between them measure what follows the read.
#ifndef ZELVORA_BENCH_READ_FILE_H_
#define ZELVORA_BENCH_READ_FILE_H_

#include <fstream>
#include <optional>
#include <string>

#include "base/huge_pages.h"

namespace zelvora {

// The bytes of the file at `path` in a container of char-sized elements
// (std::string or Bytes); nullopt when it cannot be read. A page of several
// megabytes lands in memory backed by huge pages where the system gives
// them, as a body the tool receives does: taking one fault per 4 KiB would
// cost more than the read.
template <typename Container>
std::optional<Container> read_whole_file(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamsize size = in.tellg();
  Container bytes;
  reserve_for_huge_pages(bytes, static_cast<std::size_t>(size));
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

}  // namespace zelvora

#endif  // ZELVORA_BENCH_READ_FILE_H_
