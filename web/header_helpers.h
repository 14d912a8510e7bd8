// Routines that cut pieces out of header lines and other texts. All searches
// walk the text by characters as find_text does, so a two-byte character is
// never matched on its second byte. None of them fails or changes its inputs.
#ifndef ZELVORA_WEB_HEADER_HELPERS_H_
#define ZELVORA_WEB_HEADER_HELPERS_H_

#include "values/quote_placeholder.h"
#include "values/value_types.h"

namespace zelvora {

// The part of a header line in front of its first colon, trimmed of spaces;
// empty when the line has no colon.
Text header_name(const Text& line);

// The part of a header line behind its first colon (later colons included),
// trimmed of spaces; empty when the line has no colon.
Text header_value(const Text& line);

// The text from its first byte up to the first occurrence of `delimiter` at
// or after byte `start` (a start of 1 or less searches from the first byte);
// empty when there is none. `start` only moves where the search begins.
Text text_before(const Text& text, const Text& delimiter, Integer start = 1,
                 Boolean ignore_case = false);

// The text between the first occurrence of `start_delimiter` at or after
// byte `start` and the next occurrence of `end_delimiter` behind it; empty
// when either is missing. Every QUOTE_PLACEHOLDER in the two delimiters (not
// in `text`) stands for a double quote. An empty start delimiter is found at
// byte 1; an empty end delimiter gives the empty text.
Text text_between(const Text& text, const Text& start_delimiter,
                  const Text& end_delimiter, Integer start = 1,
                  Boolean ignore_case = false);

}  // namespace zelvora

#endif  // ZELVORA_WEB_HEADER_HELPERS_H_
