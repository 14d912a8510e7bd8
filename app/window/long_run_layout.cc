#include "app/window/long_run_layout.h"

#include <QFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace zelvora {
namespace {

// True when `text` holds more than kLongestWordWrappedRun units without a
// line break opportunity inside them, all before `limit`. The text's end
// counts as a break opportunity.
bool long_run_before(QStringView text, qsizetype limit) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.data(),
                             text.size());
  qsizetype previous = 0;
  for (qsizetype next = finder.toNextBoundary(); next != -1;
       next = finder.toNextBoundary()) {
    if (next - previous > kLongestWordWrappedRun &&
        previous + kLongestWordWrappedRun < limit) {
      return true;
    }
    previous = next;
  }
  return false;
}

// The property that tells the format marking a long-run block from every
// other format of the block's layout.
constexpr int kLongRunMark = QTextFormat::UserProperty + 0x4c52;

// Where the mark ends: past the end of any block, so that it covers the
// block whatever is typed into it. The layout applies a format only as far
// as the text goes.
constexpr int kPastAnyBlock = 1 << 30;

bool is_mark(const QTextLayout::FormatRange& range) {
  return range.format.boolProperty(kLongRunMark);
}

// The mark: over the whole block, a font that is not shaped.
QTextLayout::FormatRange long_run_mark() {
  QTextCharFormat format;
  format.setFontStyleStrategy(QFont::PreferNoShaping);
  format.setProperty(kLongRunMark, true);
  return {0, kPastAnyBlock, format};
}

// Sets the mark on `block` or clears it, keeping the formats that others
// (an input method) put on the layout. Changing them makes the block be laid
// out again; an unchanged block is left alone.
//
// A marked block also keeps what its layout worked out (the itemized text,
// its character attributes and glyphs) from one use to the next. Otherwise
// the layout drops all of it after laying the block out and after each
// paint, and works it out again over the whole block for the next paint,
// caret move or key: for a block of megabytes, a tenth of a second or more
// each time, and on every blink of the caret. What it keeps is what each of
// those uses would allocate anyway.
void mark_block(const QTextBlock& block, bool long_run) {
  QTextLayout* layout = block.layout();
  layout->setCacheEnabled(long_run);
  QList<QTextLayout::FormatRange> formats = layout->formats();
  if (std::any_of(formats.cbegin(), formats.cend(), is_mark) == long_run)
    return;
  if (long_run) {
    formats.append(long_run_mark());
  } else {
    formats.removeIf(is_mark);
  }
  layout->setFormats(formats);
}

}  // namespace

bool has_long_unbroken_run(const QString& text) {
  if (text.size() <= kLongestWordWrappedRun) return false;
  // A line of megabytes without a break shows that at its start already,
  // and finding the break opportunities of the whole line first would cost
  // as much again as laying it out. The opportunities found in a stretch
  // at the text's start are the text's own except within the last few
  // characters, which the rules look ahead to; a run found far enough from
  // the stretch's end is one of the text.
  constexpr qsizetype kStretch = 16 * kLongestWordWrappedRun;
  if (text.size() > 2 * kStretch &&
      long_run_before(QStringView(text).first(kStretch),
                      kStretch - kLongestWordWrappedRun)) {
    return true;
  }
  return long_run_before(text, text.size());
}

bool is_long_run_block(const QTextBlock& block) {
  if (!block.isValid()) return false;
  const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
  return std::any_of(formats.cbegin(), formats.cend(), is_mark);
}

// While it lives, the document lays blocks out with the wrap mode it was
// given; the mode the document had comes back afterwards. The document
// reports each switch as a change of all its text, which it is not, and
// which is passed over. Switches nest: a block laid out while another is
// being laid out (by code that a signal of the layout runs) gets a switch
// of its own.
class LongRunLayout::WrapSwitch {
 public:
  WrapSwitch(const LongRunLayout& layout, QTextOption::WrapMode mode)
      : layout_(layout), document_(layout.document()),
        saved_(document_->defaultTextOption()),
        active_(saved_.wrapMode() != mode) {
    if (!active_) return;
    if (layout_.switches_++ == 0) layout_.own_mode_ = saved_.wrapMode();
    QTextOption option = saved_;
    option.setWrapMode(mode);
    apply(option);
  }
  ~WrapSwitch() {
    if (!active_) return;
    apply(saved_);
    --layout_.switches_;
  }

  WrapSwitch(const WrapSwitch&) = delete;
  WrapSwitch& operator=(const WrapSwitch&) = delete;

 private:
  void apply(const QTextOption& option) {
    layout_.applying_ = true;
    document_->setDefaultTextOption(option);
    layout_.applying_ = false;
  }

  const LongRunLayout& layout_;
  QTextDocument* document_;
  QTextOption saved_;
  bool active_;
};

LongRunLayout::LongRunLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {}

QTextOption::WrapMode LongRunLayout::own_wrap_mode() const {
  return switches_ > 0 ? own_mode_ : document()->defaultTextOption().wrapMode();
}

QTextOption::WrapMode LongRunLayout::wrap_mode_for(
    const QTextBlock& block) const {
  const QTextOption::WrapMode own = own_wrap_mode();
  return own == QTextOption::WrapAtWordBoundaryOrAnywhere &&
                 is_long_run_block(block)
             ? QTextOption::WrapAnywhere
             : own;
}

QRectF LongRunLayout::blockBoundingRect(const QTextBlock& block) const {
  if (block.isValid() && block.layout()->lineCount() == 0 &&
      block == unmeasured_) {
    // The size the block had before the change: none, as it had no layout.
    unmeasured_ = QTextBlock();
    return QRectF();
  }
  if (block.isValid() && block.layout()->lineCount() == 0) {
    WrapSwitch wrap(*this, wrap_mode_for(block));
    return QPlainTextDocumentLayout::blockBoundingRect(block);
  }
  return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LongRunLayout::documentChanged(int from, int chars_removed,
                                    int chars_added) {
  if (applying_) return;
  QTextDocument* document = this->document();
  // Every block that holds changed text, up to the one in which the change
  // ends, is marked as it now is, before anything lays it out. The blocks
  // between the first and the last are new, without a mark to clear, and a
  // short one is left without a layout as the toolkit leaves it.
  const QTextBlock begin = document->findBlock(from);
  const QTextBlock end = document->findBlock(
      std::min(from + chars_added, document->characterCount() - 1));
  for (QTextBlock block = begin; block.isValid(); block = block.next()) {
    const bool long_run = block.length() > kLongestWordWrappedRun &&
                          has_long_unbroken_run(block.text());
    if (long_run || block == begin || block == end) mark_block(block, long_run);
    if (block == end) break;
  }
  // A change within one block lays that block out at once, with the block's
  // wrap mode; any other change leaves the blocks to be laid out when they
  // are next measured.
  const QTextBlock last =
      document->findBlock(std::max(0, from + chars_removed + chars_added - 1));
  WrapSwitch wrap(*this,
                  begin == last ? wrap_mode_for(begin) : own_wrap_mode());
  // For a change within one block that leaves the number of blocks as it
  // was, the toolkit's layout measures the block before laying it out: a
  // block without a layout (new, or its mark just set) would be laid out
  // twice, once only to be measured.
  if (begin == last && document->blockCount() == block_count_ &&
      begin.layout()->lineCount() == 0) {
    unmeasured_ = begin;
  }
  QPlainTextDocumentLayout::documentChanged(from, chars_removed, chars_added);
  unmeasured_ = QTextBlock();
  block_count_ = document->blockCount();
}

}  // namespace zelvora
