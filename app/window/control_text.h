// The operations through which the parse command reads and writes the main
// window's controls. Texts cross as GBK Text. They run on the window's
// thread and act on the main window that is open; while none is, reading
// gives an empty Text and writing does nothing.
//
// In the multi-line box 编辑框2 a line break reads back as CR LF, and a
// CR LF, a lone LF or a lone CR written to it becomes one line break.
#ifndef ZELVORA_APP_WINDOW_CONTROL_TEXT_H_
#define ZELVORA_APP_WINDOW_CONTROL_TEXT_H_

#include "app/window/control.h"
#include "values/value_types.h"

namespace zelvora {

// The control's current text (a button's label); empty when it holds none.
Text read_control_text(Control control);

// Replaces the control's whole text with `text`. The edit box's undo history
// is dropped and the caret goes to the start.
void write_control_text(Control control, const Text& text);

// Adds `text` at the very end of an edit box: the caret goes to the end with
// nothing selected (a selection the user made is lost), and `text` goes in;
// the insertion cannot be undone, and the caret stays after it, in view by
// the time the box is next painted (the multi-line box scrolls once the
// event loop runs again, once for all the appends made until then). The
// cost does not grow with the text already in the box. Does nothing on the
// button.
//
// The multi-line box gathers appends and inserts them together: before any
// control operation, and before the event loop delivers any event, it
// holds exactly what appending them one by one gives (text, caret,
// selection, undo history, scroll position). Code that looks at the widget
// directly in between sees the appends only after one of those.
void append_control_text(Control control, const Text& text);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_CONTROL_TEXT_H_
