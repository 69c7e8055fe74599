// The graphics context lock of window widgets: in its LCD mode (1, set at
// construction) flushes go to the simulated colour LCD's frame render and
// refreshes to its refresh; buffers then carry a 4-byte header of two
// 16-bit words in front of their pixels, in the same memory block. In any
// other LCD mode it is the plain lock.
#pragma once

#include <cstdint>

#include "l_gdi_context.h"

extern const OocClass LockGDIContext_lcd_hal_Class;  // "LockGDIContext_lcd_hal"

// LGC_SET kinds of the LCD mode: a2 points to the 16-bit value for the
// first or second header word of the current buffer; 1 when stored, 255
// without a current buffer with a header.
constexpr OocWord LGC_SET_HEADER_WORD1 = 3;
constexpr OocWord LGC_SET_HEADER_WORD2 = 4;
constexpr std::uint8_t LGC_LCD_HEADER_BYTES = 4;
