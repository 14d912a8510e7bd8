// Which window platform the toolkit is to start on, and whether there is a
// display for it. The toolkit aborts the program when no platform it tries
// can start, so the program chooses and asks first; what the toolkit still
// refuses at start is caught by platform_start_guard.h.
#ifndef ZELVORA_PLATFORM_WINDOW_DISPLAY_H_
#define ZELVORA_PLATFORM_WINDOW_DISPLAY_H_

#include <string>

namespace zelvora {

// The platforms for the toolkit to try, in order, as its -platform argument
// and QT_QPA_PLATFORM take them: QT_QPA_PLATFORM itself when it is set;
// otherwise "wayland" when WAYLAND_DISPLAY is set, followed by ";xcb" when
// DISPLAY is set too (the toolkit falls back to X11 when its Wayland plugin
// is missing or cannot connect); otherwise "xcb".
std::string window_platforms();

// Empty when window_platforms() has a display to try; otherwise one line
// saying that there is none and how to get one. An X display is opened to
// see that it answers; a Wayland display, and a platform chosen through
// QT_QPA_PLATFORM other than X11 alone, are left to the toolkit.
std::string display_problem();

// Empty when an X display can be opened; otherwise one line saying that
// none could and how to get one. For the window tests, which drive X.
std::string x_display_problem();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_DISPLAY_H_
