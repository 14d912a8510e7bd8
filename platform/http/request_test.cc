#include "platform/http/request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ports.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"
#include "tests/support/request_testing.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::RecordedRequest;
using test_support::RecordingServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(HttpRequestTest, GetReturnsStatusHeadersAndBodyBytes) {
  server_.on("/page", [](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_header("Set-Cookie", "a=1");
    res.set_content(std::string("b\0dy", 4), "text/plain");
  });
  ASSERT_TRUE(call("open", {"GET", server_.url("/page"), false}));
  ASSERT_TRUE(call("SEND"));
  EXPECT_EQ(status(), 201);
  EXPECT_EQ(body(), std::string("b\0dy", 4));  // bytes, zero included
  // A read shares the object's body rather than taking it.
  EXPECT_EQ(body(), std::string("b\0dy", 4));
  // Header lines joined by CR LF, without the status line or a line end
  // behind the last one.
  EXPECT_THAT(headers(), ::testing::MatchesRegex(
                             "([A-Za-z-]+: [^\r\n]*\r\n)*"
                             "[A-Za-z-]+: [^\r\n]*"));
  EXPECT_THAT(headers(), ::testing::HasSubstr("Set-Cookie: a=1"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].method, "GET");
}

TEST_F(HttpRequestTest, NoResponseGivesStatusZeroAndEmptyResults) {
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(headers(), "");
  EXPECT_EQ(body(), "");
  EXPECT_FALSE(call("Send"));  // nothing opened
  EXPECT_THAT(received(), IsEmpty());
}

TEST_F(HttpRequestTest, OpenRefusesWhatItCannotSendAndForgetsTheResponse) {
  ASSERT_TRUE(call("Open", {"GET", server_.url("/first")}));
  ASSERT_TRUE(call("Send"));
  ASSERT_EQ(status(), 200);
  const std::vector<std::vector<AutomationArgument>> refused = {
      {"GET", server_.url("/async"), true},
      {"GET", "ftp://127.0.0.1/x"},
      {"GET", "not an address"},
      {"GET", "http://127.0.0.1/a\r\nX-Injected: 1"},
      {"GE T", server_.url("/method")},
      {"", server_.url("/method")},
  };
  for (const auto& args : refused) {
    reset_automation_error();
    if (args.size() == 2) {
      request_.call("Open", {args[0], args[1]});
    } else {
      request_.call("Open", {args[0], args[1], args[2]});
    }
    EXPECT_NE(last_automation_error(), AutomationError::kNone);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(body(), "");
    EXPECT_FALSE(call("Send"));
  }
  EXPECT_EQ(received().size(), 1u);
}

TEST_F(HttpRequestTest, AddressIsPercentEncodedBeforeSending) {
  // "中" in GBK, as a Text holds it.
  ASSERT_TRUE(call("Open", {"GET", server_.url("/a b/\xD6\xD0?q=x y")}));
  ASSERT_TRUE(call("Send"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].target, "/a%20b/%e4%b8%ad?q=x%20y");
}

TEST_F(HttpRequestTest, HeadersAreSentInOrderAndReplacedByName) {
  ASSERT_TRUE(call("Open", {"GET", server_.url("/h")}));
  ASSERT_TRUE(call("SetRequestHeader", {"Accept", "*/*"}));
  ASSERT_TRUE(call("SetRequestHeader", {"Referer", "r"}));
  ASSERT_TRUE(call("SetRequestHeader", {"Cookie", ""}));
  ASSERT_TRUE(call("SetRequestHeader", {"accept", "text/html"}));
  ASSERT_TRUE(call("SetRequestHeader", {"X-Gbk", "\xD6\xD0"}));
  ASSERT_TRUE(call("Send"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_THAT(received()[0].header_lines(),
              ElementsAre("Host: " + server_.authority(), "Accept: text/html",
                          "Referer: r", "Cookie:", "X-Gbk: \xD6\xD0"));
}

TEST_F(HttpRequestTest, HeaderInjectionIsRefusedAndNeverSent) {
  struct Bad {
    std::string name;
    std::string value;
  };
  const std::vector<Bad> refused = {
      {"X-A", "1\r\nX-Injected: 1"}, {"X-A", "1\nX-Injected: 1"},
      {"X-A", "1\rX-Injected: 1"},   {"X-Injected: 1\r\nX-A", "1"},
      {"", "v"},                     {"X A", "v"},
      {"X-\xD6\xD0", "v"}};
  ASSERT_TRUE(call("Open", {"GET", server_.url("/i")}));
  for (const Bad& bad : refused) {
    EXPECT_FALSE(call("SetRequestHeader", {bad.name, bad.value})) << bad.name;
  }
  // A zero inside a string argument, name or value, cannot pass either.
  const AutomationValue with_zero(std::u16string(u"1\0X-Injected: 1", 15));
  EXPECT_FALSE(call("SetRequestHeader", {"X-A", with_zero}));
  EXPECT_FALSE(call("SetRequestHeader", {with_zero, "v"}));
  ASSERT_TRUE(call("Send"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].raw.find("Injected"), std::string::npos);
  EXPECT_THAT(received()[0].header_values("X-A"), IsEmpty());
}

TEST_F(HttpRequestTest, HeaderSetBeforeOpenBelongsToTheNextRequestOnly) {
  RecordingServer proxy;
  ASSERT_TRUE(call("SetProxy", {2, proxy.authority()}));
  ASSERT_TRUE(call("SetRequestHeader", {"Proxy-Authorization", "Basic dTpw"}));
  ASSERT_TRUE(call("SetRequestHeader", {"X-Early", "1"}));
  ASSERT_TRUE(call("Open", {"GET", "http://origin.invalid/one"}));
  ASSERT_TRUE(call("Send"));
  ASSERT_TRUE(call("Open", {"GET", "http://origin.invalid/two"}));
  ASSERT_TRUE(call("Send"));
  const std::vector<RecordedRequest> got = proxy.requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].target, "http://origin.invalid/one");
  EXPECT_EQ(got[0].header("Proxy-Authorization"), "Basic dTpw");
  EXPECT_EQ(got[0].header("X-Early"), "1");
  EXPECT_THAT(got[1].header_values("Proxy-Authorization"), IsEmpty());
  EXPECT_THAT(got[1].header_values("X-Early"), IsEmpty());
}

// The headers of a call whose Open was refused must not ride along with the
// next request the object sends, while headers set before a good Open do.
TEST_F(HttpRequestTest, HeadersOfARefusedOpenAreDroppedBySend) {
  ASSERT_TRUE(call("SetRequestHeader", {"X-Before-Bad", "1"}));
  EXPECT_FALSE(call("Open", {"GET", "ftp://127.0.0.1/x"}));
  ASSERT_TRUE(call("SetRequestHeader", {"Cookie", "secret=1"}));
  EXPECT_FALSE(call("Send"));
  ASSERT_TRUE(call("SetRequestHeader", {"X-Before-Good", "1"}));
  ASSERT_TRUE(call("Open", {"GET", server_.url("/next")}));
  ASSERT_TRUE(call("Send"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_THAT(received()[0].header_lines(),
              ElementsAre("Host: " + server_.authority(), "X-Before-Good: 1"));
}

TEST_F(HttpRequestTest, ProxyCredentialsDoNotReachAnOriginServer) {
  ASSERT_TRUE(call("SetRequestHeader", {"Proxy-Authorization", "Basic dTpw"}));
  ASSERT_TRUE(call("Open", {"GET", server_.url("/direct")}));
  ASSERT_TRUE(call("Send"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_THAT(received()[0].header_values("Proxy-Authorization"), IsEmpty());
}

TEST_F(HttpRequestTest, SendTakesBytesAsTheyAreAndTextAsGbkBytes) {
  struct Case {
    AutomationArgument body;
    std::string sent;
  };
  const AutomationValue::ByteArray raw = {0x00, 0xFF, 'a'};
  const std::vector<Case> cases = {
      {AutomationValue(raw), std::string("\0\xFF" "a", 3)},
      {"\xD6\xD0=1", "\xD6\xD0=1"},
      {AutomationValue(), ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(call("Open", {"POST", server_.url("/post")}));
    ASSERT_TRUE(call("Send", {c.body}));
  }
  const std::vector<RecordedRequest> got = received();
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i].body, cases[i].sent) << i;
    EXPECT_THAT(got[i].header_values("Content-Type"), IsEmpty());
    EXPECT_THAT(got[i].header_values("Expect"), IsEmpty());
  }
}

TEST_F(HttpRequestTest, RedirectsFollowUnlessOptionSixIsZero) {
  server_.on("/from", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/to");
  });
  server_.on("/to", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("landed", "text/plain");
  });
  ASSERT_TRUE(call("Open", {"GET", server_.url("/from")}));
  ASSERT_TRUE(call("Send"));
  EXPECT_EQ(status(), 200);
  EXPECT_EQ(body(), "landed");

  ASSERT_TRUE(call("Open", {"GET", server_.url("/from")}));
  ASSERT_TRUE(put("Option", {6, 0}));
  EXPECT_FALSE(request_.get_value("Option", {6}).to_boolean());
  ASSERT_TRUE(call("Send"));
  EXPECT_EQ(status(), 302);
  EXPECT_THAT(headers(), ::testing::HasSubstr("Location: "));
}

TEST_F(HttpRequestTest, OptionsKeepKnownValuesAndRefuseOthers) {
  EXPECT_TRUE(request_.get_value("Option", {6}).to_boolean());
  EXPECT_EQ(request_.get_real("Option", {4}), 0);
  ASSERT_TRUE(put("Option", {4, 0x3300}));
  EXPECT_EQ(request_.get_real("Option", {4}), 0x3300);
  EXPECT_FALSE(put("Option", {4, 0x0001}));
  EXPECT_FALSE(put("Option", {99, 1}));
  EXPECT_EQ(request_.get_real("Option", {4}), 0x3300);
}

TEST_F(HttpRequestTest, StalledServerEndsTheRequestAtTheReceiveTimeout) {
  server_.on("/stall", [this](const httplib::Request&, httplib::Response&) {
    server_.stall(std::chrono::seconds(30));
  });
  ASSERT_TRUE(call("SetTimeouts", {1000, 1000, 1000, 1000}));
  ASSERT_TRUE(call("Open", {"GET", server_.url("/stall")}));
  EXPECT_FALSE(call("Send"));
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(headers(), "");
  EXPECT_FALSE(call("SetTimeouts", {1000, 1000, -2, 1000}));
  EXPECT_FALSE(call("SetTimeouts", {1000, 1000}));
}

// Send's call reports how the fetch ended as its status; a request whose
// Open was refused is reported as refused, with nothing sent, not as a
// failed connection.
TEST_F(HttpRequestTest, LastSendSaysHowItEndedAndWhy) {
  const std::string refused =
      "http://" + test_support::loopback_authority(test_support::unused_port());
  struct Case {
    const char* name;
    std::string address;
    FetchEnding ending;
  };
  const Case cases[] = {
      {"answered", server_.url("/a"), {}},
      {"connection_refused", refused + "/a",
       {HttpTransferOutcome::kFailed, HttpFailureCause::kConnectionRefused}},
      {"open_refused_a_control_character", server_.url("/a\tb"),
       {HttpTransferOutcome::kBadRequest}},
      {"answered_again", server_.url("/b"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request_.call("Open", {"GET", c.address});
    const AutomationStatus sent = request_.call("Send");
    EXPECT_EQ(sent, send_status(c.ending));
    EXPECT_EQ(send_ending(sent), c.ending);
  }
  EXPECT_EQ(received().size(), 2u);
}

// Each ending has a status of its own, which reads back as that ending;
// kOk is the plain kOk, and a failure Send does not report an ending with
// (its arguments refused) reads as a request that was never sent.
TEST(SendStatusTest, EachEndingHasAStatusOfItsOwnThatReadsBack) {
  using O = HttpTransferOutcome;
  using C = HttpFailureCause;
  std::vector<FetchEnding> endings;
  for (O outcome :
       {O::kBadRequest, O::kRequestTooLarge, O::kTimedOut, O::kFetchTooLong,
        O::kTooManyRedirects, O::kRedirectNotFollowed, O::kHeadersTooLarge,
        O::kBodyTooLarge, O::kCancelled}) {
    endings.push_back({outcome});
  }
  for (C cause : {C::kNameNotFound, C::kConnectionRefused, C::kNoConnection,
                  C::kSecureConnectionFailed, C::kConnectionBroke,
                  C::kMalformedResponse, C::kOther}) {
    endings.push_back({O::kFailed, cause});
  }
  std::set<AutomationStatus> statuses;
  for (const FetchEnding& ending : endings) {
    const AutomationStatus status = send_status(ending);
    EXPECT_GE(class_status_code(status), 0);
    EXPECT_TRUE(statuses.insert(status).second);
    EXPECT_EQ(send_ending(status), ending);
  }
  EXPECT_EQ(send_status({}), AutomationStatus::kOk);
  EXPECT_EQ(send_ending(AutomationStatus::kOk), FetchEnding{});
  for (AutomationStatus other :
       {AutomationStatus::kFailed, AutomationStatus::kBadArguments,
        AutomationStatus::kUnknownMember, class_status(0), class_status(7),
        class_status(100000)}) {
    EXPECT_EQ(send_ending(other), FetchEnding{O::kBadRequest});
  }
}

// The object's members are found through its member table, without regard
// to case, each by the kind it has.
TEST(HttpRequestMembersTest, TheObjectHasAMemberTable) {
  const std::shared_ptr<AutomationDispatch> object = make_http_request();
  const MemberTable* table = object->members();
  ASSERT_NE(table, nullptr);
  for (std::string_view name :
       {"SetTimeouts", "SetProxy", "SetRequestHeader", "Open", "Option",
        "Send", "ResponseBody", "GetAllResponseHeaders", "Status", "send",
        "STATUS"}) {
    EXPECT_NE(table->find(name), MemberTable::kNoMember) << name;
  }
  EXPECT_EQ(table->find("Abort"), MemberTable::kNoMember);
  AutomationValue result;
  const std::span<const AutomationValue> none;
  EXPECT_EQ(object->invoke("Status", MemberKind::kMethod, none, result),
            AutomationStatus::kUnknownMember);
  EXPECT_EQ(object->invoke("Status", MemberKind::kPropertyGet, none, result),
            AutomationStatus::kOk);
  EXPECT_EQ(object->invoke("Send", MemberKind::kPropertyGet, none, result),
            AutomationStatus::kUnknownMember);
}

// The receive time-out counts from the last byte that arrived, in the
// status line, a header line or the body alike: a server that sends a
// byte more often than the limit is waited for however long it takes in
// all, and one that pauses for longer than the limit times out.
TEST_F(HttpRequestTest, ReceiveTimeOutCountsFromTheLastByte) {
  constexpr int kLimitMs = 800;
  struct Shape {
    const char* name;
    std::string at_once;  // sent at once
    std::string trickled;  // then one byte at a time
    std::string rest;      // then the rest at once
  };
  const std::string status_line = "HTTP/1.1 200 OK\r\n";
  const Shape shapes[] = {
      {"status_line", "", status_line, "Content-Length: 2\r\n\r\nok"},
      {"header_line", status_line, "X-Slow: abcdefghijk\r\n",
       "Content-Length: 2\r\n\r\nok"},
      {"body", status_line + "Content-Length: 14\r\n\r\no", "kkkkkkkkkkkkk",
       ""},
  };
  struct Pace {
    const char* name;
    std::chrono::milliseconds gap;  // between two trickled bytes
    bool times_out;
  };
  const Pace paces[] = {{"faster_than_the_limit", 100ms, false},
                        {"slower_than_the_limit", 3 * 800ms, true}};
  for (const Shape& shape : shapes) {
    for (const Pace& pace : paces) {
      SCOPED_TRACE(std::string(shape.name) + " " + pace.name);
      test_support::RawServer server(
          [&](test_support::RawServer& raw, int socket) {
            if (!raw.send_all(socket, shape.at_once)) return;
            for (char byte : shape.trickled) {
              if (!raw.pause(pace.gap) ||
                  !raw.send_all(socket, std::string(1, byte))) {
                return;
              }
            }
            raw.send_all(socket, shape.rest);
          });
      ASSERT_TRUE(call("SetTimeouts", {0, 5000, 5000, kLimitMs}));
      ASSERT_TRUE(call("Open", {"GET", server.url("/trickle")}));
      const auto start = std::chrono::steady_clock::now();
      const FetchEnding ending = send_ending(request_.call("Send"));
      const auto elapsed = std::chrono::steady_clock::now() - start;
      if (pace.times_out) {
        EXPECT_EQ(ending, FetchEnding{HttpTransferOutcome::kTimedOut});
        EXPECT_EQ(status(), 0);
      } else {
        EXPECT_EQ(ending, FetchEnding{});
        EXPECT_EQ(status(), 200);
        EXPECT_EQ(body().size(), 2u + (shape.rest.empty() ? 12u : 0u));
        // It did take longer in all than the limit allows one pause.
        EXPECT_GT(elapsed, std::chrono::milliseconds(kLimitMs));
      }
      EXPECT_LT(elapsed, 60s);
    }
  }
}

// Option 100 bounds the whole of each Send, however busy the server is:
// a body that keeps coming a byte at a time ends kFetchTooLong, though no
// pause reaches the receive limit; 0 and -1 take the bound away again.
TEST_F(HttpRequestTest, FetchTimeLimitBoundsTheWholeSend) {
  test_support::RawServer server(
      [](test_support::RawServer& raw, int socket) {
        if (!raw.send_all(socket,
                          "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n")) {
          return;
        }
        for (int i = 0; i < 40; ++i) {
          if (!raw.pause(50ms) || !raw.send_all(socket, "x")) return;
        }
      });
  ASSERT_EQ(request_.get_real("Option", {kOptionFetchTimeLimit}), 0);
  EXPECT_FALSE(put("Option", {kOptionFetchTimeLimit, -2}));
  ASSERT_TRUE(put("Option", {kOptionFetchTimeLimit, 500}));
  EXPECT_EQ(request_.get_real("Option", {kOptionFetchTimeLimit}), 500);
  ASSERT_TRUE(call("SetTimeouts", {0, 5000, 5000, 5000}));
  // SetTimeouts leaves the bound on the whole Send as it was.
  EXPECT_EQ(request_.get_real("Option", {kOptionFetchTimeLimit}), 500);
  ASSERT_TRUE(call("Open", {"GET", server.url("/slow")}));
  EXPECT_EQ(send_ending(request_.call("Send")),
            FetchEnding{HttpTransferOutcome::kFetchTooLong});
  EXPECT_EQ(status(), 0);
  for (int none : {0, -1}) {
    ASSERT_TRUE(put("Option", {kOptionFetchTimeLimit, none}));
    EXPECT_EQ(request_.get_real("Option", {kOptionFetchTimeLimit}), 0);
  }
  ASSERT_TRUE(call("Open", {"GET", server.url("/slow")}));
  EXPECT_EQ(send_ending(request_.call("Send")), FetchEnding{});
  EXPECT_EQ(body(), std::string(40, 'x'));
}

// 0 and -1 mean no limit, not a limit of nothing: a server that takes a
// while before it answers is still waited for.
TEST_F(HttpRequestTest, TimeoutsOfZeroOrMinusOneSetNoLimit) {
  server_.on("/late", [this](const httplib::Request&, httplib::Response& res) {
    server_.stall(std::chrono::milliseconds(1200));
    res.set_content("late", "text/plain");
  });
  for (int limit : {0, -1}) {
    ASSERT_TRUE(call("SetTimeouts", {limit, limit, limit, limit}));
    ASSERT_TRUE(call("Open", {"GET", server_.url("/late")}));
    EXPECT_TRUE(call("Send")) << limit;
    EXPECT_EQ(status(), 200) << limit;
    EXPECT_EQ(body(), "late") << limit;
  }
}

TEST_F(HttpRequestTest, SetProxyChecksItsSetting) {
  EXPECT_FALSE(call("SetProxy", {2}));
  EXPECT_FALSE(call("SetProxy", {2, ""}));
  EXPECT_FALSE(call("SetProxy", {7, "127.0.0.1:1"}));
  EXPECT_TRUE(call("SetProxy", {1}));
  EXPECT_TRUE(call("SetProxy", {0}));
}

TEST_F(HttpRequestTest, UnknownMembersFail) {
  EXPECT_FALSE(call("Abort"));
  reset_automation_error();
  request_.get_real("NoSuchProperty");
  EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
}

}  // namespace
}  // namespace zelvora
