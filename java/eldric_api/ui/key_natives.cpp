#include "ui_natives.h"

namespace eldric_ui {

void key_natives_add(Tables&) {}

}  // namespace eldric_ui
