/*
 * Cuts a header line at its first colon into name and value, and extracts the text before one
 * delimiter or between two. Each search uses find_text's character walk. text_between first turns
 * placeholders into double quotes, then looks for the closing delimiter only after the opening
 * one.
 */
#include "web/header_helpers.h"

#include "values/text.h"

namespace zelvora {
namespace {

// Position of the first colon of `line`, or -1.
Integer colon_position(const Text& line) { return find_text(line, ":"); }

Text quotes_for_placeholders(const Text& delimiter) {
  return replace_text(delimiter, QUOTE_PLACEHOLDER, "\"", 1, -1, true);
}

}  // namespace

Text header_name(const Text& line) {
  const Integer colon = colon_position(line);
  if (colon < 0) return Text();
  return trim_spaces(text_left(line, colon - 1));
}

Text header_value(const Text& line) {
  const Integer colon = colon_position(line);
  if (colon < 0) return Text();
  // For "Name: v" (7 bytes, colon at 5) the right 2 bytes, " v", are taken and trimmed to "v".
  return trim_spaces(text_right(line, text_length(line) - colon));
}

Text text_before(const Text& text, const Text& delimiter, Integer start,
                 Boolean ignore_case) {
  if (start <= 0) start = 1;
  const Integer found = find_text(text, delimiter, start, ignore_case);
  if (found < 0) return Text();
  return text_left(text, found - 1);
}

Text text_between(const Text& text, const Text& start_delimiter,
                  const Text& end_delimiter, Integer start,
                  Boolean ignore_case) {
  const Text opening = quotes_for_placeholders(start_delimiter);
  const Text closing = quotes_for_placeholders(end_delimiter);
  const Integer found = find_text(text, opening, start, ignore_case);
  if (found < 0) return Text();
  // With an empty opening, find_text gives 1 and begin is 1, so "ab;cd;" yields "ab". An empty
  // closing is found at 1, in front of begin, and the negative count gives the empty text.
  const Integer begin = found + text_length(opening);
  const Integer end = find_text(text, closing, begin, ignore_case);
  if (end < 0) return Text();
  return text_mid(text, begin, end - begin);
}

}  // namespace zelvora
