// The tool's icon, built into the program from app/icons/: one image for
// each size a desktop asks for (the build's list of sizes, in
// app/CMakeLists.txt), drawn from app/zelvora.svg (scripts/icons).
#ifndef ZELVORA_APP_WINDOW_WINDOW_ICON_H_
#define ZELVORA_APP_WINDOW_WINDOW_ICON_H_

class QIcon;

namespace zelvora {

// The icon with every image built into the program, each filed under its
// own size. Needs a QGuiApplication.
QIcon window_icon();

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_WINDOW_ICON_H_
