// The parse command run by a click on 按钮1.
#ifndef ZELVORA_APP_PARSE_COMMAND_H_
#define ZELVORA_APP_PARSE_COMMAND_H_

namespace zelvora {

// Click handler of 按钮1: runs the parse command on the main window's
// controls through the control operations of app/control_text.h.
void on_parse_clicked();

}  // namespace zelvora

#endif  // ZELVORA_APP_PARSE_COMMAND_H_
