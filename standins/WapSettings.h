// Stand-in for the WAP settings store: the browser's settings sets (type 0)
// as byte records, their field-1 records and UCS-2 string settings, held in
// memory.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t WAPSETT_SET_BYTES = 64;
constexpr std::size_t WAPSETT_FIELD_BYTES = 16;
constexpr std::uint8_t WAPSETT_SET_COUNT = 5;

// Record fields as the store lays them out.
constexpr std::size_t WAPSETT_CONNECTION_TYPE = 0;  // byte
constexpr std::size_t WAPSETT_HOME_PAGE_ID = 1;     // 16-bit word index
constexpr std::size_t WAPSETT_NAME_ID = 2;          // 16-bit word index
constexpr std::size_t WAPSETT_PROXY_HOST_ID = 9;    // 16-bit word index
constexpr std::size_t WAPSETT_PROXY_PORT = 10;      // 16-bit word index
constexpr std::size_t WAPSETT_PROXY_SWITCH = 50;    // byte: 0 = the proxy is used
constexpr std::size_t WAPSETT_SECURITY = 51;        // byte
constexpr std::size_t WAPSETT_FIELD_GATEWAY_ID = 3; // 16-bit word index of field 1

int WapSett_GetActiveSet(std::uint8_t type, std::uint8_t* index);
// An allocated copy of the set (defaults for an unknown set); the caller
// frees it with WapSett_Free or hands it to WapSett_WriteSet.
int WapSett_ReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t** record);
// Writes the record back and frees it.
int WapSett_WriteSet(std::uint8_t type, std::uint8_t index, std::uint8_t* record);
int WapSett_ReadSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field,
                         std::uint8_t** record);
int WapSett_WriteSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field,
                          std::uint8_t* record);
// An allocated 8-bit copy of a string setting (empty when absent).
int WapSett_ReadString(std::uint16_t id, char** text);
// Stores the text as the string setting, cut to `maximum` characters.
int WapSett_WriteString(std::uint16_t id, const char* text, std::uint16_t maximum);
void WapSett_Free(void* pointer);

// 16-bit word `index` of a record (host order).
std::uint16_t WapSettWord(const std::uint8_t* record, std::size_t index);
void WapSettSetWord(std::uint8_t* record, std::size_t index, std::uint16_t value);

// Test hooks: the store back to its defaults; the active set.
void WapSettResetForTest();
void WapSettSetActiveForTest(std::uint8_t index);
