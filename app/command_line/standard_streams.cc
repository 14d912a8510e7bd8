#include "app/command_line/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {
namespace {

bool is_open(int descriptor) {
  return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

// The errno of a stream operation that failed; EIO when it set none.
int failure() { return errno != 0 ? errno : EIO; }

}  // namespace

bool occupy_closed_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (is_open(descriptor)) continue;
    // A path descriptor: it names the root folder and allows no read or
    // write at all (both fail with EBADF), and it needs no device file.
    // The lowest free number is taken, which is this one, since every
    // lower one is open by now.
    const int stand_in = open("/", O_PATH | O_CLOEXEC);
    if (stand_in == -1) return false;
    if (stand_in != descriptor) {
      close(stand_in);
      return false;
    }
  }
  return true;
}

int put_text(std::FILE* stream, std::string_view text) {
  if (text.empty()) return 0;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return failure();
  }
  return 0;
}

int flush_text(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) return failure();
  // An earlier write that failed leaves the error mark on the stream even
  // when nothing was left to flush.
  if (std::ferror(stream)) return EIO;
  return 0;
}

int write_text(std::FILE* stream, std::string_view text) {
  const int put = put_text(stream, text);
  const int flushed = flush_text(stream);
  return put != 0 ? put : flushed;
}

}  // namespace zelvora
