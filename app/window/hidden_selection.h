// Edit boxes show their selection only while they have the keyboard focus.
// The toolkit paints a selection in an unfocused box too, so the box's
// selection colours are switched as its focus comes and goes.
#ifndef ZELVORA_APP_WINDOW_HIDDEN_SELECTION_H_
#define ZELVORA_APP_WINDOW_HIDDEN_SELECTION_H_

class QWidget;

namespace zelvora {

// From now on `box` paints its selection only while it has the focus; the
// selection itself is kept. Set the box's text and background colours
// first: a hidden selection is painted in them.
void hide_selection_without_focus(QWidget* box);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_HIDDEN_SELECTION_H_
