#include "ui_natives.h"

namespace eldric_ui {

void font_natives_add(Tables&) {}

}  // namespace eldric_ui
