// What assistive technology (a screen reader, a braille display) is told
// about the main window and its controls: a short name and a sentence
// saying what each is for. They are never drawn; MainWindow hands them to
// the toolkit's accessibility properties.
#ifndef ZELVORA_APP_WINDOW_ACCESSIBLE_TEXTS_H_
#define ZELVORA_APP_WINDOW_ACCESSIBLE_TEXTS_H_

#include "app/window/control.h"
#include "app/window/window_layout.h"

namespace zelvora {

struct AccessibleTexts {
  const char* name;         // UTF-8
  const char* description;  // UTF-8
};

// The window's, announced as a window with its caption as its name.
inline constexpr AccessibleTexts kWindowAccessibleTexts = {
    kWindowTitle, "输入播放页ID后按“解析”，下方列出该书的音轨"};

// The output box's description while no click has said anything about its
// outcome.
inline constexpr const char* kOutputBoxDescription =
    "解析结果：每行一个音轨，可编辑";

struct ControlAccessibleTexts {
  Control control;
  AccessibleTexts texts;
};

// Every control, in tab order.
inline constexpr ControlAccessibleTexts kControlAccessibleTexts[] = {
    {Control::kEdit1, {"播放页ID", "书籍播放页的ID，解析时使用"}},
    {Control::kEdit3, {"章节", "章节，解析时不使用"}},
    {Control::kButton1, {"解析", "取得播放列表，把音轨列在解析结果中"}},
    {Control::kEdit2, {"解析结果", kOutputBoxDescription}},
};

// The texts for `control`.
constexpr const AccessibleTexts& accessible_texts(Control control) {
  for (const ControlAccessibleTexts& row : kControlAccessibleTexts) {
    if (row.control == control) return row.texts;
  }
  return kControlAccessibleTexts[0].texts;  // not reached: every control has one
}

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_ACCESSIBLE_TEXTS_H_
