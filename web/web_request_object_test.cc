// Where web_request gets its request object: one of its own, which may fail
// to be made, or the caller's, which may be empty.
#include "web/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation/object_services.h"
#include "platform/http/request.h"
#include "tests/support/automation_testing.h"
#include "tests/support/web_request_testing.h"

namespace zelvora {
namespace {

using ::testing::IsEmpty;

TEST_F(WebRequestCallsTest, FailedCreationTouchesNothing) {
  unregister_automation_class(kHttpRequestProgId);
  Text headers = "X-A: 1";
  Text cookies = "a=1";
  Text returned = "old";
  Text response_headers = "old";
  Integer status = 42;
  WebRequestOptions options;
  options.request_headers = &headers;
  options.request_cookies = &cookies;
  options.returned_cookies = &returned;
  options.response_headers = &response_headers;
  options.status = &status;
  EXPECT_THAT(web_request(kUrl, options), IsEmpty());
  EXPECT_EQ(headers, "X-A: 1");
  EXPECT_EQ(cookies, "a=1");
  EXPECT_EQ(returned, "old");
  EXPECT_EQ(response_headers, "old");
  EXPECT_EQ(status, 42);
  EXPECT_EQ(object_services_depth(), 0);
  // The overload says so: no request could be made.
  FetchEnding ending;
  EXPECT_THAT(web_request(kUrl, options, ending), IsEmpty());
  EXPECT_EQ(ending, (FetchEnding{HttpTransferOutcome::kFailed,
                                 HttpFailureCause::kOther}));
}

TEST_F(WebRequestCallsTest, SuppliedRequestObjectIsUsedAndKept) {
  CoInitialize();
  AutomationObject mine;
  ASSERT_TRUE(mine.create(kHttpRequestProgId));
  WebRequestOptions options;
  options.request_object = mine;
  web_request(kUrl, options);
  web_request(kUrl, options);
  ASSERT_EQ(made_.size(), 1u);  // no object of its own was made
  // Both calls ran the whole sequence on the caller's object.
  const std::vector<std::string>& got = made_[0]->calls;
  EXPECT_EQ(std::count(got.begin(), got.end(),
                       "SetTimeouts(15000,15000,15000,15000)"),
            2);
  EXPECT_EQ(std::count(got.begin(), got.end(), "Send()"), 2);
  EXPECT_FALSE(mine.is_empty());
  mine.clear();
  CoUninitialize();
}

TEST_F(WebRequestCallsTest, SuppliedEmptyRequestObjectSendsNothing) {
  Text headers;
  Text response_headers = "old";
  Integer status = 42;
  WebRequestOptions options;
  options.request_object = AutomationObject();
  options.request_headers = &headers;
  options.response_headers = &response_headers;
  options.status = &status;
  EXPECT_THAT(web_request(kUrl, options), IsEmpty());
  EXPECT_TRUE(made_.empty());
  EXPECT_EQ(headers, "Accept: */*" + kDefaults);
  EXPECT_EQ(response_headers, "");
  EXPECT_EQ(status, 0);
  // Send on an empty holder went nowhere.
  FetchEnding ending;
  web_request(kUrl, options, ending);
  EXPECT_EQ(ending, FetchEnding{HttpTransferOutcome::kBadRequest});
}


}  // namespace
}  // namespace zelvora
