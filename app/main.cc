#include "app/command_line/command_line.h"
#include "app/command_line/standard_streams.h"
#include "app/start_up.h"

int main(int argc, char** argv) {
  // First of all, before the toolkit or the network library opens a
  // descriptor that would take the number of a closed standard stream and
  // receive what was meant for it.
  if (!zelvora::occupy_closed_standard_descriptors()) {
    return zelvora::kExitWriteFailed;
  }
  return zelvora::run_zelvora(argc, argv);
}
