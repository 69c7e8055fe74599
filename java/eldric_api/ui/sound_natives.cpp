#include "sound_natives.h"

namespace eldric_ui {

void sound_natives_add(Tables&) {}

}  // namespace eldric_ui
