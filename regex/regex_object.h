// The tool's regular-expression class over the platform expression object
// "VBScript.RegExp". One create builds an expression, runs it once over a
// subject and keeps the match collection; the other operations read from it.
// Matches and groups are numbered from 1; every failure gives an empty
// result.
#ifndef ZELVORA_REGEX_REGEX_OBJECT_H_
#define ZELVORA_REGEX_REGEX_OBJECT_H_

#include <memory>
#include <optional>
#include <vector>

#include "platform/automation/automation.h"
#include "values/value_types.h"

namespace zelvora {

// A RegexObject belongs to the thread that constructs it: the constructor
// adds one to that thread's object-service count and destroy gives it back,
// so construct, use and destroy it on one thread. Objects on different
// threads are independent.
class RegexObject {
 public:
  // Initialises the object services for the calling thread (CoInitialize).
  RegexObject();
  // Destroys the object when destroy has not run yet.
  ~RegexObject();
  RegexObject(const RegexObject&) = delete;
  RegexObject& operator=(const RegexObject&) = delete;

  // The operations, in slot order.

  // Releases the expression and its collection, clears the subject, then
  // gives back the object services. Idempotent.
  void destroy();
  // A new object sharing the platform objects, with its own subject; it
  // initialises the object services too, so destroying either stays
  // balanced.
  std::unique_ptr<RegexObject> copy() const;
  // Builds the expression (case ignored unless case_sensitive is true,
  // multiline and global true when left out; with quote_placeholder true
  // every "#引号" in `pattern` becomes a double quote) and runs it over
  // `subject`. True when a match collection was obtained, also an empty one.
  Boolean create(const Text& pattern, const Text& subject,
                 std::optional<Boolean> case_sensitive = std::nullopt,
                 std::optional<Boolean> multiline = std::nullopt,
                 std::optional<Boolean> global = std::nullopt,
                 std::optional<Boolean> quote_placeholder = std::nullopt);
  void no_op();
  // The pattern the expression holds; empty before the first create.
  Text pattern_text();
  // The subject with the matches replaced ($1-$99, $&, $`, $', $$).
  Text replace(const Text& replacement);
  Integer match_count();
  // Match `index` (1-based). `position`, when given, receives the 0-based
  // byte offset of the match in the subject, -1 when there is no such match.
  Text match_text(Integer index, Integer* position = nullptr);
  // Group `group_index` of match `match_index` (both 1-based); empty when
  // the group took no part. `position` receives the 0-based byte offset of
  // the group, -1 when it does not exist or took no part.
  Text submatch_text(Integer match_index, Integer group_index,
                     Integer* position = nullptr);
  // Number of groups of the first match; 0 without matches.
  Integer submatch_count();

 private:
  // Match `index` (1-based), or an empty holder. The last match fetched is
  // kept, since callers read several parts of one match in a row.
  AutomationObject& item(Integer index);
  // The SubMatches collection of match `index`, or an empty holder; kept
  // with its match.
  AutomationObject& sub_matches(Integer index);
  // Forgets the kept match.
  void forget_item();
  // Byte offset in the subject Text of UTF-16 unit `character_index` (the
  // end for the unit count); -1 outside the subject.
  Integer byte_position(Integer character_index);

  AutomationObject expression_;
  AutomationObject matches_;
  // The subject as the expression object reads it; shared, not copied, by
  // the arguments and the match collection.
  SharedString subject_;
  // The last match fetched (index 0: none) and its SubMatches collection,
  // empty until asked for.
  Integer item_index_ = 0;
  AutomationObject item_;
  AutomationObject item_groups_;
  // Byte offset of every kCheckpointUnits-th unit of the subject; built on
  // the first request for a position, since most callers never ask.
  std::vector<Integer> checkpoints_;
  bool destroyed_ = false;
};

}  // namespace zelvora

#endif  // ZELVORA_REGEX_REGEX_OBJECT_H_
