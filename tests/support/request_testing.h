// Test support for the request object's tests: a fixture that holds the
// object services and a fresh request object, with a recording server to
// send to.
#ifndef ZELVORA_TESTS_SUPPORT_REQUEST_TESTING_H_
#define ZELVORA_TESTS_SUPPORT_REQUEST_TESTING_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object_services.h"
#include "platform/http/request.h"
#include "tests/support/recording_server.h"

namespace zelvora {

// Each test holds the object services and a fresh request object made
// through the automation layer, as the tool makes it.
class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::neutralise_proxy_environment();
    CoInitialize();
    register_http_request_class();
    ASSERT_TRUE(request_.create(kHttpRequestProgId));
  }
  void TearDown() override {
    request_.clear();
    CoUninitialize();
  }

  // Calls a method and tells whether it succeeded.
  bool call(std::string_view name,
            std::initializer_list<AutomationArgument> args = {}) {
    reset_automation_error();
    request_.call(name, args);
    return last_automation_error() == AutomationError::kNone;
  }
  bool put(std::string_view name,
           std::initializer_list<AutomationArgument> args) {
    reset_automation_error();
    request_.put(name, args);
    return last_automation_error() == AutomationError::kNone;
  }

  int status() { return static_cast<int>(request_.get_real("Status")); }
  std::string headers() { return request_.call_text("GetAllResponseHeaders"); }
  std::string body() {
    const AutomationValue::ByteArray bytes =
        request_.get_value("ResponseBody").to_bytes();
    return std::string(bytes.begin(), bytes.end());
  }

  std::vector<test_support::RecordedRequest> received() {
    return server_.requests();
  }

  test_support::RecordingServer server_;
  AutomationObject request_;
};

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_REQUEST_TESTING_H_
