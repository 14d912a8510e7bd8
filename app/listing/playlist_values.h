// The listing both front ends share: fetches the service's playlist page
// for one identifier and hands over the value of every track entry, with
// what the fetch came to. The window lists the values in 编辑框2
// (app/window/parse_command.h); the command line prints them
// (app/command_line/command_line.h).
#ifndef ZELVORA_APP_LISTING_PLAYLIST_VALUES_H_
#define ZELVORA_APP_LISTING_PLAYLIST_VALUES_H_

#include <functional>
#include <string_view>

#include "platform/http/fetch_ending.h"
#include "values/value_types.h"

namespace zelvora {

// The start of every playlist address; the identifier, "/" and the last
// path segment follow it.
inline constexpr std::string_view PLAYLIST_ADDRESS_PREFIX =
    "http://www.zelvora.com/ajax/playlist/2/";

// What one parse came to: how its request ended, the response status and
// how many values it listed, with the limit the whole fetch had.
struct ListingResult {
  FetchEnding ending;
  Integer status = 0;  // 0: no response
  Integer value_count = 0;
  Integer fetch_time_limit_ms = 0;  // 0: none
};

// The parse itself, shared by the click and the command line: fetches
// PLAYLIST_ADDRESS_PREFIX + play_page_id + "/" + final_segment (the
// identifier unchanged: neither trimmed nor escaped) with web_request's
// defaults, searches the body up to its first zero byte with
// PLAYLIST_PATTERN (case ignored, every match) and hands group 1 of each
// match to `take_value`, in page order. Returns what the parse came to,
// its ending as web_request handed it over; its status is 0 when no
// response arrived. A failed request lists nothing. A `fetch_time_limit_ms`
// above 0 bounds the whole fetch besides web_request's time-out (the
// command line's --max-time); the window passes none.
ListingResult playlist_values(
    const Text& play_page_id, const Text& final_segment,
    const std::function<void(const Text& value)>& take_value,
    Integer fetch_time_limit_ms = 0);

}  // namespace zelvora

#endif  // ZELVORA_APP_LISTING_PLAYLIST_VALUES_H_
