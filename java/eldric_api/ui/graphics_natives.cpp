#include "ui_natives.h"

namespace eldric_ui {

void graphics_natives_add(Tables&) {}

}  // namespace eldric_ui
