// Merging the cookies a request sent into the cookies the server returned,
// and the list routines that serve the merge.
//
// A cookie text holds entries separated by ";", normally name=value; any
// text is accepted. A space is the byte 0x20 or the full-width space
// 0xA1 0xA1. None of these routines fails.
#ifndef ZELVORA_WEB_COOKIE_MERGE_H_
#define ZELVORA_WEB_COOKIE_MERGE_H_

#include "values/value_types.h"

namespace zelvora {

// Folds `request_cookies` into `returned_cookies` and returns the merged
// text, which is also stored in `request_cookies`. Spaces are removed from
// both first. The result lists the returned entries in their order, then the
// request entries whose names the server did not return (of several with
// one name only the first); entries ending in "=deleted" are dropped, and of
// entries equal byte for byte only the first stays. Entries are joined by
// "; ". Names are case-sensitive.
Text merge_cookies(Text& request_cookies, const Text& returned_cookies);

// The name of a cookie entry: the bytes in front of its first "=" (the whole
// entry when it has none), trimmed of spaces.
Text cookie_name(const Text& entry);

// True when some entry of `entries` has exactly the name `name`.
Boolean cookie_list_has_name(const TextList& entries, const Text& name);

// Each distinct piece of `text` once, at the place of its first occurrence,
// joined by `delimiter`. The pieces are those of split_text at `delimiter`
// when `split_at_delimiter` is true, else those of split_characters. Empty
// when there are no pieces.
Text split_unique(const Text& text, const Text& delimiter,
                  Boolean split_at_delimiter);

// Replaces `pieces` by the characters of `text` and returns their number.
// A byte of 0x81 or above and the byte after it make one piece, and so does
// CR LF; every other byte, 0x80 and a lead byte or CR at the end included,
// is a piece of its own.
Integer split_characters(const Text& text, TextList& pieces);

// The 1-based position of the first element of `list` equal to `text` byte
// for byte; -1 when there is none.
Integer list_position(const TextList& list, const Text& text);

}  // namespace zelvora

#endif  // ZELVORA_WEB_COOKIE_MERGE_H_
