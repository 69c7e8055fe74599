// The settings dialogs' view of the WAP settings store: a setting set's
// record by value, its strings as UCS-2, its bearer and the bearer's record,
// each read with the store's recovery. UI task only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

// The setting-set record.
constexpr std::size_t SETT_SET_BYTES = 52;
constexpr std::size_t SETT_SET_FLAGS = 1;        // bit 0 in use, bit 1 read-only
constexpr std::size_t SETT_SET_HOME_PAGE = 2;    // string id, 100 characters
constexpr std::size_t SETT_SET_NAME = 4;         // string id, 20 characters
constexpr std::size_t SETT_SET_PROXY = 18;       // 4 entries of 8 bytes: string id, port, options
constexpr std::size_t SETT_SET_PROXY_BYTES = 8;
constexpr std::size_t SETT_SET_NO_PROXY = 50;    // 1: connect directly
constexpr std::uint8_t SETT_FLAG_IN_USE = 0x01;
constexpr std::uint8_t SETT_FLAG_READ_ONLY = 0x02;

// Bearers and their records.
constexpr std::uint8_t SETT_BEARER_DATA_CALL = 1;
constexpr std::uint8_t SETT_BEARER_GPRS = 4;
constexpr std::size_t SETT_DATA_CALL_BYTES = 14;  // bytes 0-4, spare, gateway, number, user, password ids
constexpr std::size_t SETT_DATA_CALL_GATEWAY = 6;
constexpr std::size_t SETT_DATA_CALL_NUMBER = 8;
constexpr std::size_t SETT_DATA_CALL_USER = 10;
constexpr std::size_t SETT_DATA_CALL_PASSWORD = 12;
constexpr std::size_t SETT_GPRS_BYTES = 10;       // bytes 0-1, access point, gateway, user, password ids
constexpr std::size_t SETT_GPRS_ACCESS_POINT = 2;
constexpr std::size_t SETT_GPRS_GATEWAY = 4;
constexpr std::size_t SETT_GPRS_USER = 6;
constexpr std::size_t SETT_GPRS_PASSWORD = 8;
constexpr std::size_t SETT_FIELD_MAX_BYTES = 14;

inline std::uint16_t SettWord(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void SettSetWord(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Status 0 on success, else the store's status.
int SettStore_ReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t out[SETT_SET_BYTES]);
int SettStore_WriteSet(std::uint8_t type, std::uint8_t index, const std::uint8_t in[SETT_SET_BYTES]);
int SettStore_ReadState(std::uint8_t type, std::uint8_t index, std::uint8_t* state);
int SettStore_WriteState(std::uint8_t type, std::uint8_t index, std::uint8_t state);
// The bearer's record into `out` (its size, at most SETT_FIELD_MAX_BYTES).
int SettStore_ReadField(std::uint8_t type, std::uint8_t index, std::uint8_t bearer, std::uint8_t* out,
                        std::size_t size);
int SettStore_WriteField(std::uint8_t type, std::uint8_t index, std::uint8_t bearer, const std::uint8_t* in,
                         std::size_t size);
// An allocated UCS-2 copy of the string (empty when it cannot be read);
// null only when memory runs out.
ucs2_char* SettStore_ReadString(std::uint16_t id);
// Stores at most `maximum` characters of the text.
int SettStore_WriteString(std::uint16_t id, const ucs2_char* text, std::uint16_t maximum);
int SettStore_MarkDefined(std::uint8_t type, std::uint8_t index);
int SettStore_ActiveSet(std::uint8_t type, std::uint8_t* index);
int SettStore_SetActiveSet(std::uint8_t type, std::uint8_t index);
int SettStore_SetCount(std::uint8_t type, std::uint8_t* count);
// The settings kind of the type (0 browsing, 1 messaging).
std::uint8_t SettStore_Kind(std::uint8_t type);

// The set's stored name (allocated; empty when it cannot be read).
ucs2_char* SettStore_Name(std::uint8_t type, std::uint8_t index);
bool SettStore_IsReadOnly(std::uint8_t type, std::uint8_t index);
bool SettStore_IsInUse(std::uint8_t type, std::uint8_t index);
// An allocated copy of at most `maximum` characters; null without memory.
ucs2_char* SettStore_Copy(const ucs2_char* text, std::uint32_t maximum);
