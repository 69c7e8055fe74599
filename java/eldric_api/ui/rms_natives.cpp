// Record stores of the running suite (javax.microedition.rms.RecordStoreFile).
#include "ui_natives.h"

namespace eldric_ui {

void rms_natives_add(Tables&) {}

}  // namespace eldric_ui
