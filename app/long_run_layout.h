// The layout of the multi-line box's text. Lines wrap at the right edge, and
// words wrap whole where they fit. The toolkit's word-wrapping layout,
// however, looks for the next break opportunity before it breaks a line
// anywhere, so a line that holds a long run without one costs time in the
// square of its length. A block (one line of the text) that holds a run
// longer than kLongestWordWrappedRun characters between two break
// opportunities is therefore laid out breaking anywhere, in time linear in
// its length; every other block wraps by words as before. The text itself is
// never changed.
#ifndef ZELVORA_APP_LONG_RUN_LAYOUT_H_
#define ZELVORA_APP_LONG_RUN_LAYOUT_H_

#include <QPlainTextDocumentLayout>

class QTextBlock;
class QTextDocument;

namespace zelvora {

// Runs up to this many UTF-16 units between break opportunities keep their
// block wrapping by words; a longer run costs such a block at most a small
// constant factor over laying it out by characters.
inline constexpr int kLongestWordWrappedRun = 1000;

// True when `text` holds a run of more than kLongestWordWrappedRun UTF-16
// units between two line break opportunities (or the text's ends).
bool has_long_unbroken_run(const QString& text);

class LongRunLayout : public QPlainTextDocumentLayout {
 public:
  explicit LongRunLayout(QTextDocument* document);

  // Lays `block` out first if it has no layout yet, breaking anywhere when
  // it holds a long unbroken run.
  QRectF blockBoundingRect(const QTextBlock& block) const override;

 protected:
  // Lays out again the block that a change within one block touched,
  // breaking anywhere when it holds a long unbroken run.
  void documentChanged(int from, int chars_removed, int chars_added) override;

 private:
  class BreakAnywhere;

  // Whether `block` must be laid out breaking anywhere.
  static bool needs_break_anywhere(const QTextBlock& block);

  // True while the document's wrap mode is switched for one block; the
  // document's report of that switch is no change of its text.
  mutable bool switched_ = false;
};

}  // namespace zelvora

#endif  // ZELVORA_APP_LONG_RUN_LAYOUT_H_
