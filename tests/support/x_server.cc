/*
 * Runs the xserver script's start_xserver and stop_xserver with the size, reading back DISPLAY.
 */
#include "tests/support/x_server.h"

namespace zelvora::test_support {

PrivateXServer::PrivateXServer(const std::string& size)
    : session_({ZELVORA_XSERVER_SCRIPT, "start_xserver", "stop_xserver",
                {size}, {"DISPLAY"}}) {}

}  // namespace zelvora::test_support
