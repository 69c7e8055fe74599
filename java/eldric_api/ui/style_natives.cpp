#include "ui_natives.h"

namespace eldric_ui {

void style_natives_add(Tables&) {}

}  // namespace eldric_ui
