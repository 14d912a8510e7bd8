#include "app/listing/playlist_values.h"

#include <algorithm>

#include "app/listing/playlist_pattern.h"
#include "regex/regex_object.h"
#include "values/bytes.h"
#include "values/text.h"
#include "web/web_request.h"

namespace zelvora {
namespace {

constexpr std::string_view kSegmentSeparator = "/";

}  // namespace

ListingResult playlist_values(
    const Text& play_page_id, const Text& final_segment,
    const std::function<void(const Text& value)>& take_value,
    Integer fetch_time_limit_ms) {
  // The expression object begins its object services before web_request
  // takes its own, so those nest inside.
  RegexObject expression;
  const Text address = concat_text(
      {PLAYLIST_ADDRESS_PREFIX, play_page_id, kSegmentSeparator, final_segment});
  // Asking for the status changes nothing in the request.
  Integer status = 0;
  WebRequestOptions options;
  options.status = &status;
  if (fetch_time_limit_ms > 0) {
    options.fetch_time_limit_ms = fetch_time_limit_ms;
  }
  ListingResult result;
  const Text page = bytes_to_text(web_request(address, options, result.ending));
  result.status = status;
  result.fetch_time_limit_ms = std::max<Integer>(fetch_time_limit_ms, 0);
  // Its result does not matter: without a match collection the count is 0.
  static_cast<void>(expression.create(Text(PLAYLIST_PATTERN), page));
  const Integer count = expression.match_count();
  for (Integer i = 1; i <= count; ++i) {
    take_value(expression.submatch_text(i, 1));
    ++result.value_count;
  }
  expression.destroy();
  return result;
}

}  // namespace zelvora
