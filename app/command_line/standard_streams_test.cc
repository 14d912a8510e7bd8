#include "app/command_line/standard_streams.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace zelvora {
namespace {

// What a child that starts with `closed` shut and then occupies them finds:
// a bit each for "descriptor 0, 1 and 2 open", "a write to 1 and to 2
// fails with EBADF", "a read from 0 fails with EBADF" and "the next
// descriptor opened is above 2". Runs in a child, since it closes this
// process's standard streams.
int after_occupying(const std::vector<int>& closed) {
  const pid_t child = fork();
  if (child == 0) {
    for (const int descriptor : closed) close(descriptor);
    int bits = occupy_closed_standard_descriptors() ? 1 : 0;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
      if (fcntl(descriptor, F_GETFD) != -1) bits |= 2 << descriptor;
    }
    for (const int descriptor : closed) {
      char byte = 'x';
      const ssize_t done = descriptor == 0 ? read(0, &byte, 1)
                                           : write(descriptor, &byte, 1);
      if (done == -1 && errno == EBADF) bits |= 16 << descriptor;
    }
    if (open("/dev/null", O_RDONLY) > 2) bits |= 128;
    _exit(bits);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OccupyClosedStandardDescriptorsTest, ClosedOnesRefuseAndAreNotReused) {
  const std::vector<std::vector<int>> cases = {
      {}, {0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(testing::PrintToString(closed));
    int refused = 0;
    for (const int descriptor : closed) refused |= 16 << descriptor;
    EXPECT_EQ(after_occupying(closed), 1 | 2 | 4 | 8 | refused | 128);
  }
}

TEST(WriteTextTest, SaysWhyAWriteFailed) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(put_text(full, "buffered"), 0);
  EXPECT_EQ(flush_text(full), ENOSPC);
  EXPECT_EQ(write_text(full, "more"), ENOSPC);
  std::fclose(full);

  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(write_text(null, std::string(100000, 'x')), 0);
  std::fclose(null);

  // A stream on a descriptor that takes no writes, as a closed standard
  // stream's stand-in.
  std::FILE* read_only = std::fopen("/dev/null", "r");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(write_text(read_only, "x"), EBADF);
  std::fclose(read_only);
}

}  // namespace
}  // namespace zelvora
