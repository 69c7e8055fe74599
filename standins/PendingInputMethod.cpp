/*
 * Defines an input method class that inherits from AbstrIM and overrides just the key event,
 * answering 0 to every key.
 */
#include "PendingInputMethod.h"

namespace {

OocWord NoKey(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kEvents[] = {{WGT_KEY, NoKey}, {0, nullptr}};

}  // namespace

const WidgetClass PendingInputMethod_Class = {
    {&PendingInputMethod_Class.base, &AbstrIM_Class.base, kEvents, 1, sizeof(AbstrIM), "PendingInputMethod"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};
