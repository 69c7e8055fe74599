#include "device_natives.h"

namespace eldric_ui {

void device_natives_add(Tables&) {}

}  // namespace eldric_ui
