#include "ui_natives.h"

namespace eldric_ui {

void pixmap_natives_add(Tables&) {}

}  // namespace eldric_ui
