#include "app/parse_command.h"

namespace zelvora {

void on_parse_clicked() {}

}  // namespace zelvora
