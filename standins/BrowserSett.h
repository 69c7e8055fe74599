// Stand-in for the browser settings application BrowserSett: it records the
// browser application that registers (event 0x42C0) and the settings pages
// asked for (event 0x42C1, page 3, 4, 9 or none).
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t BROWSER_SETT_REGISTER = 0x42C0;  // (browser application)
constexpr std::uint16_t BROWSER_SETT_OPEN = 0x42C1;      // (page or 0)

// The object (made on first use).
void* BrowserSett_Object();

// Test hooks: the registered application, the pages asked for, and back to
// nothing recorded.
void* BrowserSettRegisteredForTest();
std::vector<OocWord> BrowserSettPagesForTest();
void BrowserSettResetForTest();
