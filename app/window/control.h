// The controls of the main window, named for the controls they stand for.
#ifndef ZELVORA_APP_WINDOW_CONTROL_H_
#define ZELVORA_APP_WINDOW_CONTROL_H_

namespace zelvora {

enum class Control {
  kEdit1,    // 编辑框1: the play page identifier
  kEdit2,    // 编辑框2: the multi-line output box
  kEdit3,    // 编辑框3: the chapter box
  kButton1,  // 按钮1: runs the parse command
};

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_CONTROL_H_
