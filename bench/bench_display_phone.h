// The phone side of the display benchmark, apart from the window's Qt code.
#pragma once

// Detects the panel once.
void bench_display_prepare();
// A 12-bit frame through the graphics library's flush; `n` changes a pixel.
void bench_display_flush(unsigned n);
// An 8-bit frame through the colour LCD simulation's render and refresh.
void bench_display_refresh(unsigned n);
// The panel's power-on command.
void bench_display_power_on();
