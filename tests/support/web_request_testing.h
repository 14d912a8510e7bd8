// Test support for the web request routine's tests: a stand-in for the
// HTTP request object that writes down every member call, the fixture that
// registers it, and the request line parts the tests expect by default.
#ifndef ZELVORA_TESTS_SUPPORT_WEB_REQUEST_TESTING_H_
#define ZELVORA_TESTS_SUPPORT_WEB_REQUEST_TESTING_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/automation.h"
#include "values/value_types.h"

namespace zelvora {

// The User-Agent line of the default header block.
inline const Text kUserAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The address the calls tests request.
inline const std::string kUrl = "http://host.test/p";

// The default block's lines after "Accept: */*" for a request of kUrl,
// each after a line break.
inline const std::string kDefaults =
    "\r\nReferer: " + kUrl + "\r\nAccept-Language: zh-cn\r\n" + kUserAgent;

// A stand-in for the request object that writes down every member call as
// text and answers the reads with a scripted response.
class RecordingRequestObject : public AutomationDispatch {
 public:
  AutomationStatus invoke(std::string_view name, MemberKind kind,
                          std::span<const AutomationValue> args,
                          AutomationValue& result) override;

  // A call's argument as written down: its text, or "bytes:" and the bytes.
  static std::string describe(const AutomationValue& value);

  std::vector<std::string> calls;
  AutomationValue::ByteArray body;
  std::string headers;  // ASCII only
  std::int32_t status = 0;
};

// Tests with the recording stand-in registered under the request object's
// identifier; each object it makes is kept in `made_`.
class WebRequestCallsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The calls on the one object the request made.
  std::vector<std::string> calls();

  std::string scripted_headers_;
  std::vector<std::shared_ptr<RecordingRequestObject>> made_;
};

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_WEB_REQUEST_TESTING_H_
