/*
 * Keeps the flag's address, not a copy, so each query reads its current value.
 */
#include "rz_browser_focus_ujx.h"

namespace {
const RZ_Uint8* g_flag = nullptr;
}  // namespace

void RZ_Browser_SetFocusFlag(const RZ_Uint8* flag) { g_flag = flag; }

RZ_Bool RZ_Browser_IsFocused() { return g_flag && *g_flag != 0; }
