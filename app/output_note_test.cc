// The note in 编辑框2 after each click, in process: a shown main window
// whose 按钮1 is clicked through the toolkit, the real HTTP and expression
// objects, and servers on loopback that the HTTP object reaches as its
// proxy, answering as the service would or failing on purpose. Whatever
// the note says, the box's text is exactly what the click listed.
#include "app/output_note.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>

#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/control_text.h"
#include "app/outcome_text.h"
#include "app/parse_command.h"
#include "app/window_test_support.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/ports.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::RawServer;
using test_support::RecordingServer;

// What the window's HTTP request objects were asked, seen from the test.
struct RequestLog {
  std::vector<std::vector<std::int32_t>> timeouts;  // each SetTimeouts
  std::vector<QString> notes_at_send;  // 编辑框2's note as each Send began
};

// The real HTTP request object with its receive time-out cut to one
// second, so that the row that waits it out does not take the parse's 15;
// it logs what it was asked. Everything else goes through unchanged.
class QuickTimeOutRequest : public AutomationDispatch {
 public:
  QuickTimeOutRequest(RequestLog& log, QPlainTextEdit* box)
      : log_(log), box_(box), real_(make_http_request()) {}

  AutomationStatus invoke(std::string_view name, MemberKind kind,
                          std::span<const AutomationValue> args,
                          AutomationValue& result) override {
    if (same_member_name(name, "SetTimeouts") && args.size() == 4) {
      std::vector<std::int32_t> asked;
      for (const AutomationValue& arg : args) asked.push_back(arg.to_integer());
      log_.timeouts.push_back(asked);
      std::vector<AutomationValue> cut(args.begin(), args.end());
      cut[3] = AutomationValue(std::int32_t{1000});
      return real_->invoke(name, kind, cut, result);
    }
    if (same_member_name(name, "Send")) {
      log_.notes_at_send.push_back(box_->placeholderText());
    }
    return real_->invoke(name, kind, args, result);
  }

 private:
  RequestLog& log_;
  QPlainTextEdit* box_;
  std::shared_ptr<AutomationDispatch> real_;
};

void use_proxy(const std::string& authority) {
  test_support::neutralise_proxy_environment();
  setenv("http_proxy", ("http://" + authority).c_str(), 1);
  setenv("no_proxy", "", 1);
  setenv("NO_PROXY", "", 1);
}

// Ends a raw server's connection with a reset instead of an orderly close.
void reset_on_close(int socket) {
  const linger abort_on_close{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
}

std::string listing(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += value + "\r\n";
  return text;
}

class OutputNoteTest : public WindowTest {
 protected:
  bool waits_for_exposure() const override { return false; }
  std::function<void()> click_handler() const override {
    return on_parse_clicked;
  }

  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    box_ = widget<QPlainTextEdit>(Control::kEdit2);
    own_description_ = box_->accessibleDescription();
    register_expression_class();
    register_automation_class(kHttpRequestProgId, [this] {
      return std::make_shared<QuickTimeOutRequest>(log_, box_);
    });
  }

  void TearDown() override { register_http_request_class(); }

  void click() {
    QTest::mouseClick(window_->control(Control::kButton1), Qt::LeftButton);
  }

  QString note() const { return box_->placeholderText(); }

  QPlainTextEdit* box_ = nullptr;
  QString own_description_;
  RequestLog log_;
};

QString qstring(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

// One row for each way a click can end, clicked one after another in the
// same window: each note replaces the last one, and a click that lists
// values takes it away.
TEST_F(OutputNoteTest, EachClickShowsTheNoteOfItsOutcomeAndListsWhatItFound) {
  using C = HttpFailureCause;
  using O = HttpTransferOutcome;
  const PlaylistPage entries = numbered_playlist("book", 3);
  const std::string head_of_100 =
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'x');
  struct Case {
    const char* name;
    // Who answers: a raw server that behaves so, else the proxy address
    // given, else a recording server with `page`.
    RawServer::Behaviour behaviour;
    std::string proxy;
    PlaylistPage page;
    ListingResult ending;  // value_count: page.values when answered
    Text identifier = "book";
  };
  const Case cases[] = {
      {"page_with_entries", nullptr, "", entries,
       {O::kOk, C::kNone, 200}},
      {"connection_refused", nullptr,
       test_support::loopback_authority(test_support::unused_port()), {},
       {O::kFailed, C::kConnectionRefused}},
      {"status_500_with_entries", nullptr, "",
       {500, 0, entries.body, entries.values}, {O::kOk, C::kNone, 500}},
      {"name_not_found", nullptr, "no-such-proxy.invalid:3128", {},
       {O::kFailed, C::kNameNotFound}},
      {"time_out", [](RawServer& server, int) { server.pause(60s); }, "", {},
       {O::kTimedOut, C::kNone}},
      {"body_over_the_limit",
       [&](RawServer& server, int socket) {
         server.send_all(socket,
                         "HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\n" +
                             entries.body);
         server.pause(60s);
       },
       "", {}, {O::kBodyTooLarge, C::kNone}},
      {"status_404_no_entry", nullptr, "", {404, 0, "<html>gone</html>", {}},
       {O::kOk, C::kNone, 404}},
      {"2xx_without_entries", nullptr, "", {200, 0, "<html></html>", {}},
       {O::kOk, C::kNone, 200}},
      {"broke_off_mid_body",
       [&](RawServer& server, int socket) {
         server.send_all(socket, head_of_100);
         server.pause(200ms);
         reset_on_close(socket);
       },
       "", {}, {O::kFailed, C::kConnectionBroke}},
      {"no_http_answer",
       [&](RawServer& server, int socket) {
         server.send_all(socket, "GARBAGE\r\n\r\n" + entries.body);
       },
       "", {}, {O::kFailed, C::kMalformedResponse}},
      // A tab in the identifier: the request layer refuses the
      // address, and nothing is sent.
      {"refused_by_the_request_layer", nullptr, "", entries,
       {O::kBadRequest, C::kNone}, "bo\tok"},
      {"page_with_entries_again", nullptr, "", entries,
       {O::kOk, C::kNone, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingServer server;
    std::optional<RawServer> raw;
    std::string proxy = c.proxy;
    if (c.behaviour) {
      raw.emplace(c.behaviour);
      proxy = raw->authority();
    } else if (proxy.empty()) {
      const PlaylistPage page = c.page;
      server.on_any([page](const httplib::Request&, httplib::Response& res) {
        res.status = page.status;
        res.set_content(page.body, "text/html; charset=gbk");
      });
      proxy = server.authority();
    }
    use_proxy(proxy);
    write_control_text(Control::kEdit1, c.identifier);
    // Typed text goes with the click, like the list before it.
    append_control_text(Control::kEdit2, "typed");
    const std::size_t sends = log_.notes_at_send.size();
    click();
    ListingResult ending = c.ending;
    const bool answered = ending.outcome == HttpTransferOutcome::kOk;
    const std::vector<std::string> values =
        answered ? c.page.values : std::vector<std::string>();
    ending.value_count = static_cast<Integer>(values.size());
    EXPECT_EQ(read_control_text(Control::kEdit2), listing(values));
    EXPECT_EQ(server.requests().size(), answered ? 1u : 0u);
    const QString expected = qstring(outcome_note(ending));
    EXPECT_EQ(note(), expected);
    EXPECT_EQ(box_->accessibleDescription(),
              expected.isEmpty() ? own_description_ : expected);
    // The last click's note is gone while this one fetches.
    ASSERT_EQ(log_.notes_at_send.size(), sends + 1);
    EXPECT_EQ(log_.notes_at_send.back(), QString());
  }
  // Every click asked for the parse's time-outs; only the test cut them.
  for (const std::vector<std::int32_t>& asked : log_.timeouts) {
    EXPECT_EQ(asked, (std::vector<std::int32_t>{15000, 15000, 15000, 15000}));
  }
}

}  // namespace
}  // namespace zelvora
