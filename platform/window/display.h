// Whether the window toolkit can reach a display. The toolkit aborts the
// program when it cannot open one, so the program asks first.
#ifndef ZELVORA_PLATFORM_WINDOW_DISPLAY_H_
#define ZELVORA_PLATFORM_WINDOW_DISPLAY_H_

#include <string>

namespace zelvora {

// Empty when a display can be opened; otherwise one line saying that none
// could and how to get one. A toolkit platform chosen through
// QT_QPA_PLATFORM other than X11 (offscreen, for one) needs no X display.
std::string display_problem();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_DISPLAY_H_
