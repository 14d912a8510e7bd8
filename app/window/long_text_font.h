// The font of a single-line box that holds a long text. The box lays its
// whole text out on every change, and measures all of it again on every
// paint (each blink of the caret), with OpenType shaping: for a text of
// megabytes, most of a second each time. A box whose text is longer than
// kLongestShapedLine draws it unshaped, its glyphs taken from the font's
// character map as they are; the font stays the one the box inherits, with
// that one difference, and a box whose text is short again inherits it
// whole.
#ifndef ZELVORA_APP_WINDOW_LONG_TEXT_FONT_H_
#define ZELVORA_APP_WINDOW_LONG_TEXT_FONT_H_

#include <QtGlobal>

class QLineEdit;

namespace zelvora {

// Texts up to this many UTF-16 units are shaped; a longer one costs a paint
// more than a millisecond of shaping.
inline constexpr qsizetype kLongestShapedLine = 10000;

// Gives `box` the font for a text of `length` UTF-16 units. A new font lays
// the box's text out again, so code that is about to replace the text calls
// this with the new text's length first.
void fit_font_to_length(QLineEdit* box, qsizetype length);

// From now on `box` fits its font to its text whenever the text changes
// (typed, pasted or written).
void keep_font_fitted(QLineEdit* box);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_LONG_TEXT_FONT_H_
