// Stand-in for the browser settings application's store operations (recorded,
// answered as the test sets) and the reader of the content-type parameters
// of a received provisioning document.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The browser settings application's store operations ----

// The per-type state of settings type 0 or 1.
void WapSett_InitType(std::uint8_t type);
// The services menu text into `buffer` (at most `maximum` characters and a
// terminator): 0 when read.
int BrowserSett_ReadMenuText(std::uint16_t* buffer, std::uint16_t maximum);
// The settings-access check: 0 no limitation, 1 limited with `flag` (access
// denied when it is 0).
int BrowserSett_CheckAccess(std::uint8_t* flag);
void WapSett_MarkOpened();
void WapSett_Commit();

// Reads the content-type parameter `name` ("SEC" or "MAC", any case) of a
// received document's headers, which begin with the WSP-encoded content
// type, into `out` as text (an integer value in decimal), cut to size - 1
// characters and terminated: 1 when found. Malformed headers are logged and
// read as holding no parameter.
int BrowserSett_GetContentParam(const std::uint8_t* headers, std::uint32_t length, const char* name, char* out,
                                std::uint32_t size);
// The search beneath it, over a WSP content-type value in the general form:
// 1 the parameter `token` has an integer value, 2 a text value, 0 not found
// or malformed. The position found is kept in `position`.
int WspContentType_FindParam(const std::uint8_t* value, std::uint32_t length, std::uint8_t token,
                             std::uint32_t* position);
// The found parameter's integer value (0 when it cannot be read) and its
// text (null when it is not terminated inside the value).
std::uint32_t WspContentType_ParamInteger(const std::uint8_t* value, std::uint32_t length, std::uint32_t position);
const char* WspContentType_ParamText(const std::uint8_t* value, std::uint32_t length, std::uint32_t position);

// Test hooks of these operations.
struct WapSettCalls {
    unsigned initType[2];
    unsigned opened;
    unsigned commits;
};
WapSettCalls WapSettCallsForTest();
void WapSettSetMenuTextForTest(const char16_t* text);  // null: no text to read
void WapSettSetAccessForTest(int result, std::uint8_t flag);

// Test hook: the operations above back to their start (counts, menu text,
// access answer).
void BrowserSettStoreResetForTest();
