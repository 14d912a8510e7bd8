/*
 * Records each member call on the recording object as text and answers the three response reads
 * from its scripted fields. The fixture registers a factory for such objects under the request
 * class's identifier, keeps each one it makes, and puts the real class back in TearDown.
 */
#include "tests/support/web_request_testing.h"

#include "platform/http/request.h"

namespace zelvora {

AutomationStatus RecordingRequestObject::invoke(
    std::string_view name, MemberKind kind,
    std::span<const AutomationValue> args, AutomationValue& result) {
  std::string call(name);
  // A property put reads as name=args, any other kind as name(args), with arguments joined by
  // commas.
  call += kind == MemberKind::kPropertyPut ? "=" : "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) call += ",";
    call += describe(args[i]);
  }
  if (kind != MemberKind::kPropertyPut) call += ")";
  calls.push_back(call);
  if (same_member_name(name, "ResponseBody")) {
    result = AutomationValue(body);
  } else if (same_member_name(name, "GetAllResponseHeaders")) {
    // The headers are ASCII, so widening each char to a UTF-16 unit keeps the text.
    result = AutomationValue(std::u16string(headers.begin(), headers.end()));
  } else if (same_member_name(name, "Status")) {
    result = AutomationValue(status);
  }
  return AutomationStatus::kOk;
}

std::string RecordingRequestObject::describe(const AutomationValue& value) {
  if (const auto* bytes =
          std::get_if<AutomationValue::ByteArray>(&value.variant())) {
    return "bytes:" + std::string(bytes->begin(), bytes->end());
  }
  return value.to_text();
}

void WebRequestCallsTest::SetUp() {
  register_automation_class(kHttpRequestProgId, [this] {
    auto object = std::make_shared<RecordingRequestObject>();
    object->headers = scripted_headers_;
    object->status = 200;
    // The zero byte in the middle checks that the body is not cut short at a NUL.
    object->body = {'b', 0, 'y'};
    made_.push_back(object);
    return object;
  });
}

void WebRequestCallsTest::TearDown() { register_http_request_class(); }

std::vector<std::string> WebRequestCallsTest::calls() {
  // Exactly one object is expected; with none, an empty list is returned instead of indexing past
  // the end.
  EXPECT_EQ(made_.size(), 1u);
  return made_.empty() ? std::vector<std::string>() : made_[0]->calls;
}

}  // namespace zelvora
