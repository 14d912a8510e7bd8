// The note in 编辑框2 after each click, in process: a shown main window
// whose 按钮1 is clicked through the toolkit, the real HTTP and expression
// objects, and servers on loopback that the HTTP object reaches as its
// proxy, answering as the service would or failing on purpose. Whatever
// the note says, the box's text is exactly what the click listed.
#include "app/window/output_note.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/listing/outcome_text.h"
#include "app/listing/playlist_values.h"
#include "app/window/control_text.h"
#include "app/window/parse_command.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/ending_table.h"
#include "tests/support/recording_server.h"
#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;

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
// values takes it away. The rows are the command line's too, so that both
// say the same for the same ending; the window adds a click that the
// request layer refuses and a last one that lists values again.
TEST_F(OutputNoteTest, EachClickShowsTheNoteOfItsOutcomeAndListsWhatItFound) {
  // The receive time-out is cut to one second here.
  std::vector<test_support::NamedEnding> clicks =
      test_support::ending_table(60s);
  const PlaylistPage entries = numbered_playlist("book", 3);
  // A tab in the identifier: the request layer refuses the address, and
  // nothing is sent.
  clicks.push_back({"refused_by_the_request_layer", nullptr, "", entries,
                    {{HttpTransferOutcome::kBadRequest}}, "bo\tok"});
  clicks.push_back({"page_with_entries_again", nullptr, "", entries,
                    {{HttpTransferOutcome::kOk}, 200}});
  for (const test_support::NamedEnding& c : clicks) {
    SCOPED_TRACE(c.name);
    const test_support::EndingServer server(c);
    use_proxy(server.proxy());
    write_control_text(Control::kEdit1, Text(c.identifier));
    // Typed text goes with the click, like the list before it.
    append_control_text(Control::kEdit2, "typed");
    const std::size_t sends = log_.notes_at_send.size();
    click();
    ListingResult ending = c.ending;
    const bool answered = ending.ending.outcome == HttpTransferOutcome::kOk;
    const std::vector<std::string> values =
        answered ? c.page.values : std::vector<std::string>();
    ending.value_count = static_cast<Integer>(values.size());
    EXPECT_EQ(read_control_text(Control::kEdit2), listing(values));
    EXPECT_EQ(server.recorded_requests(), answered ? 1u : 0u);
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
