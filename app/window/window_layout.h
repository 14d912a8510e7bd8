// What the main window is made of: its caption, its outer size and, for
// each control, its name, its rectangle in the client area and the text it
// shows first. MainWindow is built from these, and the tests that look at
// the window on the screen read them to know where to look.
#ifndef ZELVORA_APP_WINDOW_WINDOW_LAYOUT_H_
#define ZELVORA_APP_WINDOW_WINDOW_LAYOUT_H_

#include "app/window/control.h"

namespace zelvora {

// The caption, UTF-8.
inline constexpr const char* kWindowTitle = "Zelvora- 有声音频解析";

// The outer size, frame and caption included.
inline constexpr int kWindowOuterWidth = 493;
inline constexpr int kWindowOuterHeight = 446;

// The client area the controls fill: 编辑框2 spans its full width and
// reaches its bottom edge (checked below the table). The client area is
// never smaller than this.
inline constexpr int kClientWidth = 488;
inline constexpr int kClientHeight = 416;

struct ControlLayout {
  Control control;
  const char* name;          // the widget's object name, UTF-8
  int x, y, width, height;   // the rectangle in the client area
  const char* initial_text;  // UTF-8
};

// Every control, in tab order.
inline constexpr ControlLayout kControlLayouts[] = {
    {Control::kEdit1, "编辑框1", 72, 24, 80, 32, "播放页ID"},
    {Control::kEdit3, "编辑框3", 216, 24, 80, 32, "章节"},
    {Control::kButton1, "按钮1", 352, 23, 80, 32, "解析"},
    {Control::kEdit2, "编辑框2", 0, 72, 488, 344, ""},
};

// The row of kControlLayouts for `control`.
constexpr const ControlLayout& control_layout(Control control) {
  for (const ControlLayout& layout : kControlLayouts) {
    if (layout.control == control) return layout;
  }
  return kControlLayouts[0];  // not reached: every control has a row
}

static_assert(control_layout(Control::kEdit2).x +
                      control_layout(Control::kEdit2).width ==
                  kClientWidth &&
              control_layout(Control::kEdit2).y +
                      control_layout(Control::kEdit2).height ==
                  kClientHeight);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_WINDOW_LAYOUT_H_
