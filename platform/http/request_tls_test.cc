// The request object over TLS: the certificate-error flags of Option 4
// against a server whose certificate fails every check.
#include "platform/http/request.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ios>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/ports.h"
#include "tests/support/request_testing.h"
#include "tests/support/wait.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;

// An HTTPS server on 127.0.0.1 with a self-signed certificate for another
// host name, run as a child process by the openssl tool: a certificate that
// fails both the chain check and the name check.
class UntrustedTlsServer {
 public:
  UntrustedTlsServer() {
    dir_ = std::filesystem::temp_directory_path() /
           ("zelvora_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const std::string key = (dir_ / "key.pem").string();
    const std::string certificate = (dir_ / "cert.pem").string();
    const test_support::ProgramRun made = test_support::run_program(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
         "/CN=wrong.invalid", "-keyout", key, "-out", certificate});
    if (made.exit_status != 0) {
      problem_ = "openssl req failed: " + made.err;
      return;
    }
    port_ = test_support::unused_port();
    test_support::ChildStreams streams;
    streams.null_input = true;
    streams.keep_output = true;
    server_ = test_support::ChildProcess(
        {"openssl", "s_server", "-quiet", "-www", "-accept",
         test_support::loopback_authority(port_), "-cert", certificate,
         "-key", key},
        test_support::environment(), streams);
    const bool up = server_.started() &&
                    test_support::wait_until(
                        [this] {
                          return test_support::accepts_connections(port_) ||
                                 server_.wait_for_exit(0ms).has_value();
                        },
                        30s, 50ms) &&
                    server_.pid() > 0;
    if (!up) {
      problem_ = "openssl s_server did not listen: " + server_.err() +
                 server_.out();
    }
  }

  ~UntrustedTlsServer() {
    server_.end();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Empty once the server listens; otherwise why it does not, with the
  // openssl tool's own output.
  const std::string& problem() const { return problem_; }
  std::string url() const {
    return "https://" + test_support::loopback_authority(port_) + "/";
  }

 private:
  std::filesystem::path dir_;
  int port_ = 0;
  test_support::ChildProcess server_;
  std::string problem_;
};

// The certificate-error flags of Option 4: the authority, usage and date
// flags each switch the chain check off, the name flag the name check; a
// certificate that fails both needs one of each.
TEST_F(HttpRequestTest, CertificateErrorFlagsSwitchTheirChecksOff) {
  UntrustedTlsServer tls;
  if (!tls.problem().empty()) {
    GTEST_SKIP() << "the openssl tool cannot serve here: " << tls.problem();
  }
  struct Case {
    int flags;
    bool accepted;
  };
  const Case cases[] = {{0, false},      {0x0100, false}, {0x1000, false},
                        {0x1100, true},  {0x1200, true},  {0x3000, true},
                        {0x3300, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(call("Open", {"GET", tls.url()}));
    ASSERT_TRUE(put("Option", {4, c.flags}));
    EXPECT_EQ(call("Send"), c.accepted) << std::hex << c.flags;
    EXPECT_EQ(status(), c.accepted ? 200 : 0) << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace zelvora
