#include "tests/support/wayland_session.h"

namespace zelvora::test_support {

PrivateWaylandSession::PrivateWaylandSession(const std::string& size)
    : session_({ZELVORA_WAYLAND_SCRIPT, "start_wayland", "stop_wayland",
                {size},
                {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
                 "DBUS_SESSION_BUS_ADDRESS"}}) {}

}  // namespace zelvora::test_support
