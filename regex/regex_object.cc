/*
 * Wraps a platform regular-expression automation object. Create clears all held state, builds the
 * expression with its options and runs Execute once over the subject, converted from GBK to
 * UTF-16, keeping the match collection. Every read goes through item, which keeps one fetched
 * match and its SubMatches so that reads of the same match skip the lookups; forget_item must run
 * whenever the collection changes, or a match of an earlier run would answer. Positions arrive as
 * UTF-16 indexes and become GBK byte offsets through a checkpoint table built on first use.
 */
#include "regex/regex_object.h"

#include "platform/codepage/codepage.h"
#include "platform/expression/object.h"
#include "platform/automation/object_services.h"
#include "values/gbk_width.h"
#include "values/numbers.h"
#include "values/quote_placeholder.h"
#include "values/text.h"

namespace zelvora {

namespace {

// Units between two checkpoints of the position table: a position costs at
// most this many steps, the table one Integer per this many units.
constexpr std::size_t kCheckpointUnits = 64;

// The members this class calls, one name for each call site and class of
// object, so that each is looked up once.
const MemberName kIgnoreCase("IgnoreCase");
const MemberName kMultiline("Multiline");
const MemberName kGlobal("Global");
const MemberName kPattern("Pattern");
const MemberName kExecute("Execute");
const MemberName kReplace("Replace");
const MemberName kMatchCount("Count");
const MemberName kMatchItem("Item");
const MemberName kGroupCount("Count");
const MemberName kGroupItem("Item");
const MemberName kSubMatches("SubMatches");
const MemberName kSubMatchIndex("SubMatchIndex");
const MemberName kValue("Value");
const MemberName kFirstIndex("FirstIndex");

}  // namespace

RegexObject::RegexObject() { CoInitialize(); }

RegexObject::~RegexObject() { destroy(); }

void RegexObject::destroy() {
  // The flag keeps CoInitialize and CoUninitialize paired when destroy is called and the
  // destructor runs afterwards.
  if (destroyed_) return;
  destroyed_ = true;
  // The platform objects are released before CoUninitialize below, so none outlives the services
  // it was created under.
  expression_.clear();
  matches_.clear();
  forget_item();
  subject_ = SharedString();
  checkpoints_.clear();
  CoUninitialize();
}

std::unique_ptr<RegexObject> RegexObject::copy() const {
  // make_unique runs the constructor, so the copy takes its own CoInitialize; the kept match is
  // not copied, so the copy starts with item_index_ 0.
  auto other = std::make_unique<RegexObject>();
  other->expression_ = expression_;
  other->matches_ = matches_;
  other->subject_ = subject_;
  other->checkpoints_ = checkpoints_;
  return other;
}

Boolean RegexObject::create(const Text& pattern, const Text& subject,
                            std::optional<Boolean> case_sensitive,
                            std::optional<Boolean> multiline,
                            std::optional<Boolean> global,
                            std::optional<Boolean> quote_placeholder) {
  bool ignore_case = !case_sensitive.value_or(false);
  // Everything from an earlier run is cleared before the new expression is created, so a failed
  // create leaves no old matches readable.
  expression_.clear();
  matches_.clear();
  forget_item();
  subject_ = SharedString(gbk_to_utf16(subject));
  checkpoints_.clear();
  if (!expression_.create(kExpressionProgId)) return false;
  expression_.put(kIgnoreCase, {ignore_case});
  expression_.put(kMultiline, {multiline.value_or(true)});
  expression_.put(kGlobal, {global.value_or(true)});
  Text effective = quote_placeholder.value_or(false)
                       ? replace_text(pattern, QUOTE_PLACEHOLDER, "\"")
                       : pattern;
  expression_.put(kPattern, {effective});
  matches_ = expression_.call_object(kExecute, {AutomationValue(subject_)});
  // True also for a collection with no matches; false only when no collection came back.
  return !matches_.is_empty();
}

void RegexObject::no_op() {}

Text RegexObject::pattern_text() { return expression_.get_text(kPattern); }

Text RegexObject::replace(const Text& replacement) {
  if (expression_.is_empty()) return Text();
  return expression_.call_text(kReplace,
                               {AutomationValue(subject_), replacement});
}

Integer RegexObject::match_count() {
  return truncate_real(matches_.get_real(kMatchCount));
}

AutomationObject& RegexObject::item(Integer index) {
  // item_index_ 0 means nothing is kept, so index 0 never hits the cache.
  if (index >= 1 && index == item_index_) return item_;
  forget_item();
  if (index < 1 || matches_.is_empty()) return item_;
  // The collection counts from 0; index 1 asks for element 0.
  item_ = matches_.get_object(kMatchItem, {index - 1});
  // The index is recorded only for a fetched match, so a failed fetch is retried, not cached.
  if (!item_.is_empty()) item_index_ = index;
  return item_;
}

AutomationObject& RegexObject::sub_matches(Integer index) {
  AutomationObject& match = item(index);
  // SubMatches is fetched once per kept match; forget_item clears it along with the match.
  if (!match.is_empty() && item_groups_.is_empty()) {
    item_groups_ = match.get_object(kSubMatches);
  }
  return item_groups_;
}

void RegexObject::forget_item() {
  item_index_ = 0;
  item_.clear();
  item_groups_.clear();
}

Integer RegexObject::byte_position(Integer character_index) {
  const std::u16string_view units = subject_.view();
  // Index equal to the unit count is allowed: it gives the byte offset of the end. An input of -1
  // comes back as -1.
  if (character_index < 0 ||
      static_cast<std::size_t>(character_index) > units.size()) {
    return -1;
  }
  if (checkpoints_.empty()) {
    checkpoints_.reserve(units.size() / kCheckpointUnits + 1);
    Integer bytes = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Pushes the running byte count at units 0, 64, 128 and so on.
      if (i % kCheckpointUnits == 0) checkpoints_.push_back(bytes);
      bytes += gbk_bytes_of_unit(units[i]);
    }
    // For a size that is a multiple of 64, 0 included, the loop pushed no entry for the end; e.g.
    // size 128 pushes at 0 and 64, and this adds the offset of unit 128.
    if (units.size() % kCheckpointUnits == 0) checkpoints_.push_back(bytes);
  }
  const std::size_t index = static_cast<std::size_t>(character_index);
  // For index 200: first is 192, the start comes from checkpoint 3, and units 192 to 199 are
  // added, never more than 63.
  const std::size_t first = index / kCheckpointUnits * kCheckpointUnits;
  Integer bytes = checkpoints_[index / kCheckpointUnits];
  for (std::size_t i = first; i < index; ++i) {
    bytes += gbk_bytes_of_unit(units[i]);
  }
  return bytes;
}

Text RegexObject::match_text(Integer index, Integer* position) {
  AutomationObject& match = item(index);
  if (position) {
    *position = match.is_empty()
                    ? -1
                    : byte_position(
                          truncate_real(match.get_real(kFirstIndex)));
  }
  return match.get_text(kValue);
}

Text RegexObject::submatch_text(Integer match_index, Integer group_index,
                                Integer* position) {
  AutomationObject& match = item(match_index);
  Integer start = -1;
  Text text;
  if (!match.is_empty() && group_index >= 1) {
    text = sub_matches(match_index).get_text(kGroupItem, {group_index - 1});
    if (position) {
      AutomationValue index =
          match.get_value(kSubMatchIndex, {group_index - 1});
      // An empty SubMatchIndex marks a group that took no part; start stays -1 and byte_position
      // passes it through.
      if (!index.is_empty()) start = index.to_integer();
    }
  }
  if (position) *position = byte_position(start);
  return text;
}

Integer RegexObject::submatch_count() {
  // The group count is read from match 1, and is 0 when there is no match.
  if (item(1).is_empty()) return 0;
  return truncate_real(sub_matches(1).get_real(kGroupCount));
}

}  // namespace zelvora
