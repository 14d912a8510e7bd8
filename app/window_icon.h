// The tool's icon, built into the program from app/icons/: one image for
// each size a desktop asks for, drawn from app/zelvora.svg (scripts/icons).
#ifndef ZELVORA_APP_WINDOW_ICON_H_
#define ZELVORA_APP_WINDOW_ICON_H_

class QIcon;

namespace zelvora {

// The side, in pixels, of each square image of the icon.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon with every image of kIconSizes. Needs a QGuiApplication. (The
// sizes alone need no Qt, for the tests that look at the window from
// outside.)
QIcon window_icon();

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_ICON_H_
