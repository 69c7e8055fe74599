// Stand-in for the browser settings application's store operations (recorded,
// answered as the test sets).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The browser settings application's store operations ----

// The per-type state of settings type 0 or 1.
void WapSett_InitType(std::uint8_t type);
// The services menu text into `buffer` (at most `maximum` characters and a
// terminator): 0 when read.
int BrowserSett_ReadMenuText(std::uint16_t* buffer, std::uint16_t maximum);
void WapSett_MarkOpened();
void WapSett_Commit();

// Test hooks of these operations.
struct WapSettCalls {
    unsigned initType[2];
    unsigned opened;
    unsigned commits;
};
WapSettCalls WapSettCallsForTest();
void WapSettSetMenuTextForTest(const char16_t* text);  // null: no text to read

// Test hook: the operations above back to their start (counts, menu text).
void BrowserSettStoreResetForTest();
