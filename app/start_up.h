// Start-up of the tool: window services, object services, the main window
// and the message loop.
#ifndef ZELVORA_APP_START_UP_H_
#define ZELVORA_APP_START_UP_H_

namespace zelvora {

// Runs once the main window and its controls exist. Does nothing.
void on_main_window_created();

// Without arguments: starts the tool, runs its message loop until the main
// window is closed, or gone without a close (destroyed by another client,
// or lost with the display: platform/window/window_loss.h), and returns the
// exit status: 0 then. It starts on
// Wayland when WAYLAND_DISPLAY is set and on X11 otherwise, or on the
// platform QT_QPA_PLATFORM names (platform/window/display.h). When there is
// no display of either kind, says so in one line on stderr and returns 1
// without starting the toolkit; when the platform cannot start, says so in
// one line naming it and the cause, and ends the process with status 1.
// With arguments: runs the command line (app/command_line/command_line.h)
// and returns its exit status, without a display.
int run_zelvora(int argc, char** argv);

}  // namespace zelvora

#endif  // ZELVORA_APP_START_UP_H_
