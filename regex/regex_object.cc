#include "regex/regex_object.h"

#include "platform/codepage.h"
#include "platform/object_services.h"
#include "values/quote_placeholder.h"
#include "values/text.h"

namespace zelvora {

namespace {

// Byte offset in `text` of each UTF-16 unit of `units` (its decoding), and
// of the end. The decoder turns a two-byte GBK character into one unit, and
// an ASCII byte, the single byte 0x80 or a byte it rejects into one unit.
std::vector<Integer> unit_offsets(const Text& text,
                                  const std::u16string& units) {
  std::vector<Integer> offsets;
  offsets.reserve(units.size() + 1);
  std::size_t b = 0;
  for (char16_t u : units) {
    offsets.push_back(static_cast<Integer>(b));
    unsigned char byte = b < text.size() ? text[b] : 0;
    bool single = byte < 0x80 || u == u'\uFFFD' ||
                  (byte == 0x80 && u == u'\u20AC') || b + 1 >= text.size();
    b += single ? 1 : 2;
  }
  offsets.push_back(static_cast<Integer>(std::min(b, text.size())));
  return offsets;
}

}  // namespace

RegexObject::RegexObject() { CoInitialize(); }

RegexObject::~RegexObject() { destroy(); }

void RegexObject::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  expression_.clear();
  matches_.clear();
  subject_.clear();
  byte_offsets_.clear();
  CoUninitialize();
}

std::unique_ptr<RegexObject> RegexObject::copy() const {
  auto other = std::make_unique<RegexObject>();
  other->expression_ = expression_;
  other->matches_ = matches_;
  other->subject_ = subject_;
  other->byte_offsets_ = byte_offsets_;
  return other;
}

Boolean RegexObject::create(const Text& pattern, const Text& subject,
                            std::optional<Boolean> case_sensitive,
                            std::optional<Boolean> multiline,
                            std::optional<Boolean> global,
                            std::optional<Boolean> quote_placeholder) {
  bool ignore_case = !case_sensitive.value_or(false);
  expression_.clear();
  matches_.clear();
  std::u16string units = gbk_to_utf16(subject);
  byte_offsets_ = unit_offsets(subject, units);
  subject_ = AutomationValue(std::move(units));
  if (!expression_.create("VBScript.RegExp")) return false;
  expression_.put("IgnoreCase", {ignore_case});
  expression_.put("Multiline", {multiline.value_or(true)});
  expression_.put("Global", {global.value_or(true)});
  Text effective = quote_placeholder.value_or(false)
                       ? replace_text(pattern, QUOTE_PLACEHOLDER, "\"")
                       : pattern;
  expression_.put("Pattern", {effective});
  matches_ = expression_.call_object("Execute", {subject_});
  return !matches_.is_empty();
}

void RegexObject::no_op() {}

Text RegexObject::pattern_text() { return expression_.get_text("Pattern"); }

Text RegexObject::replace(const Text& replacement) {
  if (expression_.is_empty()) return Text();
  return expression_.call_text("Replace", {subject_, replacement});
}

Integer RegexObject::match_count() {
  return static_cast<Integer>(matches_.get_real("Count"));
}

AutomationObject RegexObject::item(Integer index) {
  if (index < 1 || matches_.is_empty()) return AutomationObject();
  return matches_.get_object("Item", {index - 1});
}

Integer RegexObject::byte_position(Integer character_index) const {
  if (character_index < 0 ||
      static_cast<std::size_t>(character_index) >= byte_offsets_.size()) {
    return -1;
  }
  return byte_offsets_[character_index];
}

Text RegexObject::match_text(Integer index, Integer* position) {
  AutomationObject match = item(index);
  if (position) {
    *position = match.is_empty()
                    ? -1
                    : byte_position(static_cast<Integer>(
                          match.get_real("FirstIndex")));
  }
  return match.get_text("Value");
}

Text RegexObject::submatch_text(Integer match_index, Integer group_index,
                                Integer* position) {
  AutomationObject match = item(match_index);
  Integer start = -1;
  Text text;
  if (!match.is_empty() && group_index >= 1) {
    AutomationObject groups = match.get_object("SubMatches");
    text = groups.get_text("Item", {group_index - 1});
    AutomationValue index = match.get_value("SubMatchIndex", {group_index - 1});
    if (!index.is_empty()) start = index.to_integer();
  }
  if (position) *position = byte_position(start);
  return text;
}

Integer RegexObject::submatch_count() {
  AutomationObject first = item(1);
  if (first.is_empty()) return 0;
  return static_cast<Integer>(first.get_object("SubMatches").get_real("Count"));
}

}  // namespace zelvora
