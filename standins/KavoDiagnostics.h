// Stand-in for the runtime's diagnostics: the display capture to a bitmap
// file and the regression-test log commands are recorded only.
#pragma once

#include <cstdint>
#include <string>

void kavo_lcd_bmp_write(const char* file);
void kavo_art_log(std::uint8_t command);

// The last capture file name and log command (-1 none), and their counts.
std::string kavo_diagnostics_last_capture();
int kavo_diagnostics_last_log();
unsigned kavo_diagnostics_calls();
