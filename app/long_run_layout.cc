#include "app/long_run_layout.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace zelvora {

bool has_long_unbroken_run(const QString& text) {
  if (text.size() <= kLongestWordWrappedRun) return false;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  qsizetype previous = 0;
  for (qsizetype next = finder.toNextBoundary(); next != -1;
       next = finder.toNextBoundary()) {
    if (next - previous > kLongestWordWrappedRun) return true;
    previous = next;
  }
  return text.size() - previous > kLongestWordWrappedRun;
}

// While it lives, the document lays blocks out breaking anywhere; the
// document's own wrap mode comes back afterwards. The layout the document
// asks for on each switch is no change of text and is passed over.
class LongRunLayout::BreakAnywhere {
 public:
  explicit BreakAnywhere(const LongRunLayout& layout)
      : layout_(layout), document_(layout.document()),
        saved_(document_->defaultTextOption()) {
    QTextOption option = saved_;
    option.setWrapMode(QTextOption::WrapAnywhere);
    switch_to(option);
  }
  ~BreakAnywhere() { switch_to(saved_); }

  BreakAnywhere(const BreakAnywhere&) = delete;
  BreakAnywhere& operator=(const BreakAnywhere&) = delete;

 private:
  void switch_to(const QTextOption& option) {
    layout_.switched_ = true;
    document_->setDefaultTextOption(option);
    layout_.switched_ = false;
  }

  const LongRunLayout& layout_;
  QTextDocument* document_;
  QTextOption saved_;
};

LongRunLayout::LongRunLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {}

bool LongRunLayout::needs_break_anywhere(const QTextBlock& block) {
  return block.isValid() && block.length() > kLongestWordWrappedRun &&
         block.document()->defaultTextOption().wrapMode() ==
             QTextOption::WrapAtWordBoundaryOrAnywhere &&
         has_long_unbroken_run(block.text());
}

QRectF LongRunLayout::blockBoundingRect(const QTextBlock& block) const {
  if (block.isValid() && block.layout()->lineCount() == 0 &&
      needs_break_anywhere(block)) {
    BreakAnywhere anywhere(*this);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
  }
  return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LongRunLayout::documentChanged(int from, int chars_removed,
                                    int chars_added) {
  if (switched_) return;
  // A change within one block lays that block out at once; any other change
  // leaves the blocks to be laid out when they are next measured.
  const QTextBlock first = document()->findBlock(from);
  const QTextBlock last = document()->findBlock(
      std::max(0, from + chars_removed + chars_added - 1));
  if (first == last && needs_break_anywhere(first)) {
    BreakAnywhere anywhere(*this);
    QPlainTextDocumentLayout::documentChanged(from, chars_removed, chars_added);
    return;
  }
  QPlainTextDocumentLayout::documentChanged(from, chars_removed, chars_added);
}

}  // namespace zelvora
