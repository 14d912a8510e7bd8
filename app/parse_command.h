// The parse command run by a click on 按钮1: fetches the service's playlist
// page for the identifier in 编辑框1 and lists the value of every track entry
// in 编辑框2, one per line.
#ifndef ZELVORA_APP_PARSE_COMMAND_H_
#define ZELVORA_APP_PARSE_COMMAND_H_

#include <functional>
#include <string_view>

#include "app/playlist_pattern.h"
#include "platform/http/transfer.h"
#include "values/value_types.h"

namespace zelvora {

// The start of every playlist address; the identifier, "/" and the last
// path segment follow it.
inline constexpr std::string_view PLAYLIST_ADDRESS_PREFIX =
    "http://www.zelvora.com/ajax/playlist/2/";

// What one parse came to: how its request ended, the response status and
// how many values it listed.
struct ListingResult {
  HttpTransferOutcome outcome = HttpTransferOutcome::kOk;
  HttpFailureCause cause = HttpFailureCause::kNone;  // when kFailed
  Integer status = 0;                                // 0: no response
  Integer value_count = 0;
};

// Click handler of 按钮1: empties 编辑框2 and takes its note away, then runs
// parse_playlist with the text of 编辑框1 and the last path segment "1".
// 编辑框3 is not read.
void on_parse_clicked();

// Runs playlist_values and appends each value and CR LF to 编辑框2. A
// failed request or a page without entries appends nothing; the response
// status is not looked at for the listing. Afterwards 编辑框2 carries the
// note that says what the parse came to (app/output_note.h), none when
// values were listed; its text is only what was appended.
void parse_playlist(const Text& play_page_id, const Text& final_segment);

// The parse itself, shared by the click and the command line: fetches
// PLAYLIST_ADDRESS_PREFIX + play_page_id + "/" + final_segment (the
// identifier unchanged: neither trimmed nor escaped) with web_request's
// defaults, searches the body up to its first zero byte with
// PLAYLIST_PATTERN (case ignored, every match) and hands group 1 of each
// match to `take_value`, in page order. Returns what the parse came to; its
// status is 0 when no response arrived. A failed request lists nothing.
ListingResult playlist_values(
    const Text& play_page_id, const Text& final_segment,
    const std::function<void(const Text& value)>& take_value);

}  // namespace zelvora

#endif  // ZELVORA_APP_PARSE_COMMAND_H_
