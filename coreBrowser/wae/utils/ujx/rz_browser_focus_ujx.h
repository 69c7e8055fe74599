// The browser application's focus flag as the phone's view, the view widget
// and the application services read it: the browser application gives its
// flag at its construction. Without one the browser has no focus.
#pragma once

#include "rz_types.h"

void RZ_Browser_SetFocusFlag(const RZ_Uint8* flag);
RZ_Bool RZ_Browser_IsFocused();
