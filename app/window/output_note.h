// The note in 编辑框2 that says why a click listed nothing. It is the box's
// placeholder text: drawn only while the box holds no text, and never part
// of that text, so reading the box gives exactly what was listed or typed.
// Assistive technology gets it as the box's accessible description.
#ifndef ZELVORA_APP_WINDOW_OUTPUT_NOTE_H_
#define ZELVORA_APP_WINDOW_OUTPUT_NOTE_H_

#include <string_view>

class QPlainTextEdit;

namespace zelvora {

// Shows `note` in 编辑框2 of the open main window, replacing the one it had;
// an empty note takes it away. Does nothing while no main window is open.
void show_output_note(std::u16string_view note);

// Shows `note` as `box`'s placeholder text and accessible description; an
// empty note leaves the box no placeholder and gives it back the
// description it had before its first note.
void show_note_in(QPlainTextEdit& box, std::u16string_view note);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_OUTPUT_NOTE_H_
