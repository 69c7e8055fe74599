// The MIDlet icon loader.
#include "java_ui_helpers.h"

JavaMidletIcon* java_midlet_icon_load(std::uint32_t, std::uint32_t, int* status) {
    if (status) *status = JAVA_ICON_FAILED;
    return nullptr;
}

int java_midlet_icon_free(JavaMidletIcon* icon) { return icon ? 1 : 10; }
