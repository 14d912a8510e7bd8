/*
 * A click on 按钮1 empties 编辑框2 and its note, then parses the identifier in 编辑框1; parse_playlist
 * appends each value found as one CR LF line and finally shows the note for how the parse ended.
 */
#include "app/window/parse_command.h"

#include "app/listing/outcome_text.h"
#include "app/listing/playlist_values.h"
#include "app/window/control_text.h"
#include "app/window/output_note.h"
#include "values/text.h"

namespace zelvora {
namespace {

constexpr std::string_view kFinalSegment = "1";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void on_parse_clicked() {
  // Emptying the box first means neither an earlier list nor typed text survives a click.
  write_control_text(Control::kEdit2, Text());
  // The last click's note would speak for this one while it fetches.
  show_output_note(u"");
  const Text identifier = read_control_text(Control::kEdit1);
  parse_playlist(identifier, Text(kFinalSegment));
}

void parse_playlist(const Text& play_page_id, const Text& final_segment) {
  const ListingResult result =
      playlist_values(play_page_id, final_segment, [](const Text& value) {
        append_control_text(Control::kEdit2, concat_text({value, kLineEnd}));
      });
  show_output_note(outcome_note(result));
}

}  // namespace zelvora
