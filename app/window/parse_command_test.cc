// The parse command in process: a shown main window whose 按钮1 is clicked
// through the toolkit, the real HTTP and expression objects, and a recording
// server on loopback that the HTTP object reaches as its proxy, standing in
// for the service.
#include "app/window/parse_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/listing/playlist_values.h"
#include "app/window/control_text.h"
#include "platform/codepage/codepage.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"
#include "tests/sample_service/page_table.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/ports.h"
#include "tests/support/recording_server.h"
#include "tests/support/window_test_support.h"
#include "values/text.h"

namespace zelvora {
namespace {

using test_support::RecordedRequest;
using test_support::RecordingServer;
using test_support::upper_escapes;

Text gbk(std::u16string_view text) { return utf16_to_gbk(text); }

// The text 编辑框2 should hold for `values`: each value and CR LF.
Text listing(const std::vector<std::string>& values) {
  Text text;
  for (const std::string& value : values) text += value + "\r\n";
  return text;
}

// A loopback listener that takes one request of any length, keeps its head
// and answers it with an empty page. Unlike the recording server it puts no
// bound on the request line.
class OneRequestListener {
 public:
  OneRequestListener() {
    listener_ = test_support::listen_on_loopback(1, &port_);
    if (listener_ < 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      return;
    }
    thread_ = std::thread([this] { serve_one(); });
  }

  ~OneRequestListener() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }

  std::string authority() const {
    return test_support::loopback_authority(port_);
  }

  // The head of the one request, once it has been answered; empty when
  // none came. Call it after the request.
  std::string head() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    return head_;
  }

 private:
  void serve_one() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[65536];
    while (head_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head_.append(buffer, static_cast<size_t>(n));
    }
    static const char kAnswer[] =
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

void use_proxy(const std::string& authority) {
  test_support::neutralise_proxy_environment();
  setenv("http_proxy", ("http://" + authority).c_str(), 1);
  setenv("no_proxy", "", 1);
  setenv("NO_PROXY", "", 1);
}

// A shown main window; the command does not need it painted, so unlike the
// window tests this does not wait for the window to be exposed.
class ParseCommandTest : public WindowTest {
 protected:
  bool waits_for_exposure() const override { return false; }
  std::function<void()> click_handler() const override {
    return on_parse_clicked;
  }

  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    register_http_request_class();
    register_expression_class();
    use_proxy(server_.authority());
    serve(200, "");
  }

  // What the service answers from now on.
  void serve(int status, const std::string& body) {
    server_.on_any([status, body](const httplib::Request&,
                                  httplib::Response& response) {
      response.status = status;
      response.set_content(body, "text/html; charset=gbk");
    });
  }
  void serve(const PlaylistPage& page) { serve(page.status, page.body); }

  void click() {
    QTest::mouseClick(window_->control(Control::kButton1), Qt::LeftButton);
  }

  Text listed() { return read_control_text(Control::kEdit2); }

  RecordingServer server_;
};

TEST_F(ParseCommandTest, ListsTheValueOfEveryEntryOnePerLine) {
  for (const NamedPage& c : listing_page_table()) {
    SCOPED_TRACE(c.name);
    serve(c.page);
    click();
    EXPECT_EQ(listed(), listing(c.page.values));
  }
}

TEST_F(ParseCommandTest, SendsOneGetForThePlaylistAddress) {
  struct Case {
    const char* name;
    Text identifier;
    bool keep_initial_text;  // leave 编辑框1 as the window opened (first)
    std::string target;      // proxy form: the whole address
  };
  const std::string prefix = "http://www.zelvora.com/ajax/playlist/2/";
  const Case cases[] = {
      {"initial_text", gbk(u"播放页ID"), true,
       prefix + "%E6%92%AD%E6%94%BE%E9%A1%B5ID/1"},
      {"typed", "book-7", false, prefix + "book-7/1"},
      {"empty", "", false, prefix + "/1"},
      {"spaces_and_slashes_unchanged", " a b/c ", false,
       prefix + "%20a%20b/c%20/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.keep_initial_text) write_control_text(Control::kEdit1, c.identifier);
    ASSERT_EQ(read_control_text(Control::kEdit1), c.identifier);
    // Whatever 编辑框3 holds, the last segment stays "1".
    write_control_text(Control::kEdit3, "7");
    const size_t before = server_.requests().size();
    click();
    const std::vector<RecordedRequest> requests = server_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const RecordedRequest& request = requests.back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(upper_escapes(request.target), c.target);
    EXPECT_EQ(request.header("Host"), "www.zelvora.com");
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("Referer"),
              concat_text({PLAYLIST_ADDRESS_PREFIX, c.identifier, "/1"}));
    EXPECT_EQ(request.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_TRUE(request.body.empty());
  }
}

// 编辑框1 has no length limit of its own: a pasted identifier of 100 000
// characters is sent whole.
TEST_F(ParseCommandTest, SendsALongPastedIdentifierWhole) {
  QString pasted;
  std::string escaped;
  for (int i = 0; i < 25000; ++i) {
    pasted += QString::fromUtf8("ab有c");
    escaped += "ab%E6%9C%89c";
  }
  write_control_text(Control::kEdit1, "");
  QWidget* box = window_->control(Control::kEdit1);
  box->setFocus();
  ASSERT_TRUE(put_on_clipboard(window_.get(), pasted));
  QTest::keySequence(box, QKeySequence::Paste);
  OneRequestListener listener;
  use_proxy(listener.authority());
  click();
  const std::string head = listener.head();
  const std::string request_line = upper_escapes(head.substr(0, head.find("\r\n")));
  const std::string expected = "GET http://www.zelvora.com/ajax/playlist/2/" +
                               escaped + "/1 HTTP/1.1";
  EXPECT_EQ(request_line.size(), expected.size());
  EXPECT_TRUE(request_line == expected) << request_line.substr(0, 80);
}

TEST_F(ParseCommandTest, SecondClickReplacesTheListAndTypedText) {
  serve(numbered_playlist("first", 3));
  click();
  ASSERT_EQ(listed(), listing(numbered_playlist("first", 3).values));
  // What the user typed into the output box goes too.
  append_control_text(Control::kEdit2, "typed by hand");
  serve(numbered_playlist("second", 1));
  click();
  EXPECT_EQ(listed(), listing(numbered_playlist("second", 1).values));
}

TEST_F(ParseCommandTest, UnreachableServiceLeavesTheBoxEmpty) {
  write_control_text(Control::kEdit2, "left from before");
  use_proxy(test_support::loopback_authority(test_support::unused_port()));
  click();
  EXPECT_EQ(listed(), "");
  // The window goes on working: the next click reaches a service again.
  use_proxy(server_.authority());
  serve(numbered_playlist("again", 2));
  click();
  EXPECT_EQ(listed(), listing(numbered_playlist("again", 2).values));
}

}  // namespace
}  // namespace zelvora
