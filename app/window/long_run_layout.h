// The layout of the multi-line box's text. Lines wrap at the right edge, and
// words wrap whole where they fit. The toolkit's word-wrapping layout,
// however, looks for the next break opportunity before it breaks a line
// anywhere, so a line that holds a long run without one costs time in the
// square of its length. A block (one line of the text) that holds a run
// longer than kLongestWordWrappedRun characters between two break
// opportunities is therefore laid out breaking anywhere, in time linear in
// its length; every other block wraps by words as before.
//
// Such a block is also drawn without OpenType shaping: its glyphs come from
// the font's character map as they are, which costs a small part of what
// shaping megabytes of text costs. The block keeps that state on its
// QTextLayout, as an extra format over the whole block (see
// is_long_run_block), so that laying out, painting and finding positions
// all use the same glyphs; and its layout keeps what it worked out between
// uses, so that a paint, a caret move or a key costs what the lines it
// touches cost, not the whole block again. The text itself is never
// changed.
#ifndef ZELVORA_APP_WINDOW_LONG_RUN_LAYOUT_H_
#define ZELVORA_APP_WINDOW_LONG_RUN_LAYOUT_H_

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextOption>

class QTextDocument;

namespace zelvora {

// Runs up to this many UTF-16 units between break opportunities keep their
// block wrapping by words; a longer run costs such a block at most a small
// constant factor over laying it out by characters.
inline constexpr int kLongestWordWrappedRun = 1000;

// True when `text` holds a run of more than kLongestWordWrappedRun UTF-16
// units between two line break opportunities (or the text's ends).
bool has_long_unbroken_run(const QString& text);

// True when the layout of `block` carries the mark of a block with a long
// unbroken run, which LongRunLayout sets and clears as the text changes.
bool is_long_run_block(const QTextBlock& block);

class LongRunLayout : public QPlainTextDocumentLayout {
 public:
  explicit LongRunLayout(QTextDocument* document);

  // Lays `block` out first if it has no layout yet, breaking anywhere when
  // it holds a long unbroken run.
  QRectF blockBoundingRect(const QTextBlock& block) const override;

 protected:
  // Marks or unmarks each block the change touched, then lays out again as
  // the toolkit's layout does: the block that a change within one block
  // touched at once, breaking anywhere when it holds a long unbroken run.
  void documentChanged(int from, int chars_removed, int chars_added) override;

 private:
  class WrapSwitch;

  // The document's own wrap mode, also while it is switched for a block.
  QTextOption::WrapMode own_wrap_mode() const;

  // The wrap mode `block` is laid out with: breaking anywhere when it holds
  // a long unbroken run and the document wraps at word boundaries, the
  // document's own otherwise.
  QTextOption::WrapMode wrap_mode_for(const QTextBlock& block) const;

  // The document's own wrap mode while switches_ > 0.
  mutable QTextOption::WrapMode own_mode_ = QTextOption::NoWrap;
  // How many switches of the wrap mode are active.
  mutable int switches_ = 0;
  // True while a switch is being applied; the document's report of it is no
  // change of its text.
  mutable bool applying_ = false;
  // The number of blocks the toolkit's layout last saw (it starts from one).
  int block_count_ = 1;
  // A block that the toolkit's layout is about to measure before laying it
  // out, while it has no layout to measure; see documentChanged.
  mutable QTextBlock unmeasured_;
};

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_LONG_RUN_LAYOUT_H_
