// Where the X server shows a window and how its window manager frames it,
// as a person sees them: read with the xwininfo and xprop tools from the
// display that DISPLAY names.
#ifndef ZELVORA_TESTS_SUPPORT_WINDOW_VIEW_H_
#define ZELVORA_TESTS_SUPPORT_WINDOW_VIEW_H_

#include <optional>
#include <string>

namespace zelvora::test_support {

// A rectangle in screen coordinates.
struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

struct WindowView {
  ScreenBox client;  // the client area
  // The frame's extents around the client area (_NET_FRAME_EXTENTS).
  int left = 0, right = 0, top = 0, bottom = 0;

  // The client area with the frame around it.
  ScreenBox outer() const {
    return {client.x - left, client.y - top, client.width + left + right,
            client.height + top + bottom};
  }
};

// The client area of the X window `id` (in any form xwininfo takes);
// nothing when xwininfo cannot tell.
std::optional<ScreenBox> client_area(const std::string& id);

// The whole screen; nothing when xwininfo cannot tell.
std::optional<ScreenBox> screen_area();

// The client area and frame of the X window `id`; nothing until the window
// manager has framed it, or when the tools cannot tell.
std::optional<WindowView> window_view(const std::string& id);

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_WINDOW_VIEW_H_
