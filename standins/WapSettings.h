// Stand-in for the WAP settings store: the browser's settings sets (type 0)
// as byte records, their field-1 records and UCS-2 string settings, held in
// memory. Index 255 names the active set. The browser settings
// application's store operations are in BrowserSettStore.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BrowserSettStore.h"
#include "SimPhoneServices.h"

// The record layout (WAPSETT_*) and the word helpers are the runtime's, which
// reads the sets through its phone services table.
constexpr std::uint8_t WAPSETT_SET_COUNT = 5;

int WapSett_GetActiveSet(std::uint8_t type, std::uint8_t* index);
// An allocated copy of the set (defaults for an unknown set); the caller
// frees it with WapSett_Free or hands it to WapSett_WriteSet.
int WapSett_ReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t** record);
// Writes the record back and frees it.
int WapSett_WriteSet(std::uint8_t type, std::uint8_t index, std::uint8_t* record);
// The state byte of the set.
int WapSett_ReadSetState(std::uint8_t type, std::uint8_t index, std::uint8_t* state);
int WapSett_ReadSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field,
                         std::uint8_t** record);
int WapSett_WriteSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field,
                          std::uint8_t* record);
// An allocated 8-bit copy of a string setting (empty when absent).
int WapSett_ReadString(std::uint16_t id, char** text);
// Stores the text as the string setting, cut to `maximum` characters.
int WapSett_WriteString(std::uint16_t id, const char* text, std::uint16_t maximum);
void WapSett_Free(void* pointer);

// The operations on flag bit 1 (write-protected) of a set's flags byte (its
// second byte), in this order; the script runtime installs its table when
// the browser starts. Null until then.
struct WapSett_ProtectOps_t {
    int (*isProtected)(std::uint8_t type, std::uint8_t index, std::uint8_t* value);
    int (*protect)(std::uint8_t type, std::uint8_t index);
    int (*unprotect)(std::uint8_t type, std::uint8_t index);
    int (*countProtected)(std::uint8_t type, std::uint8_t* count);
};
constexpr std::size_t WAPSETT_FLAGS = 1;  // byte
void WapSett_SetProtectOps(const WapSett_ProtectOps_t* ops);
const WapSett_ProtectOps_t* WapSett_GetProtectOps();

// Test hooks: the store back to its defaults; the active set.
void WapSettResetForTest();
void WapSettSetActiveForTest(std::uint8_t index);
void WapSettSetStateForTest(std::uint8_t index, std::uint8_t state);
