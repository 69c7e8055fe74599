#include "socket_natives.h"

namespace eldric_ui {

void socket_natives_add(Tables&) {}

}  // namespace eldric_ui
