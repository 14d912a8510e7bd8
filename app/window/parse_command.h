// The parse command run by a click on 按钮1: fetches the service's playlist
// page for the identifier in 编辑框1 and lists the value of every track entry
// in 编辑框2, one per line.
#ifndef ZELVORA_APP_WINDOW_PARSE_COMMAND_H_
#define ZELVORA_APP_WINDOW_PARSE_COMMAND_H_

#include "values/value_types.h"

namespace zelvora {

// Click handler of 按钮1: empties 编辑框2 and takes its note away, then runs
// parse_playlist with the text of 编辑框1 and the last path segment "1".
// 编辑框3 is not read.
void on_parse_clicked();

// Runs playlist_values (app/listing/playlist_values.h) and appends each
// value and CR LF to 编辑框2. A failed request or a page without entries
// appends nothing; the response status is not looked at for the listing.
// Afterwards 编辑框2 carries the note that says what the parse came to
// (app/window/output_note.h), none when values were listed; its text is
// only what was appended.
void parse_playlist(const Text& play_page_id, const Text& final_segment);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_PARSE_COMMAND_H_
