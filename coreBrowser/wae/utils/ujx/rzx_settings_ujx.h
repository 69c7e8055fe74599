// The browser's questions to the phone's settings, and the millisecond clock
// of its timers.
#pragma once

#include <cstdint>

#include "rz_types.h"

// Images are shown: environment setting 3 (also when it cannot be read).
RZ_Bool RZ_Settings_GetImagesEnabled();
// Long lines wrap: environment setting 1 (also when it cannot be read).
RZ_Bool RZ_Settings_GetTextWrap();
// Fixed in this product: WML received as text is compiled on the phone.
RZ_Bool RZ_Settings_GetTextWmlEnabled();
// Fixed in this product: the number keys do not navigate.
RZ_Bool RZ_Settings_GetNoDigitNavigation();

// Milliseconds since the first call, in steps of the 5 ms tick, on the OS
// timer 135 (QN_MS_TIMER). The timer runs 65,535 ticks; the clock re-arms it
// before it runs out and carries the ticks that passed, so it keeps counting
// as long as it is read at least once in 163 seconds.
RZ_Uint32 rzx_Time_GetMilliSeconds();

constexpr std::uint16_t RZ_TIME_TIMER = 135;

// ---- Test hooks ----

// The clock's tick source: start (ticks) and read (remaining ticks); null
// functions: the OS timer 135.
struct RZ_Time_TickSource {
    void (*start)(std::uint16_t ticks);
    std::uint16_t (*read)();
};
void rzx_Time_SetTickSourceForTest(const RZ_Time_TickSource* source);
// Back to the state before the first call.
void rzx_Time_ResetForTest();
