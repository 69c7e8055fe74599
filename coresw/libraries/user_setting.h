// Packed product settings: 34 typed fields in two 32-bit words and one flag
// for each of 11 indexes, initialised from one of ten built-in variants and
// kept in three records of a default-backed permanent-memory record set.
//
// Results: 0 done; 1 refused (no variant loaded, value out of range, index
// out of range, failed storage step); 2 unknown field type.
#pragma once

#include <cstdint>

#include "pmm_defrec.h"

constexpr std::uint8_t USER_SETTINGS_SEMAPHORE = 25;
constexpr std::uint8_t USER_SETTINGS_GROUP = 4;
constexpr std::uint8_t USER_SETTINGS_VARIANT_COUNT = 10;
constexpr std::uint8_t USER_SETTINGS_INDEX_COUNT = 11;
constexpr std::uint8_t USER_SETTING_TYPE_INDEXED = 34;  // bit 0 of X[index]

// Records of the set: 0 the variant (1 byte), 1 W0 and W1 (8 bytes, each
// little-endian), 2 X[0..10] (44 bytes, each little-endian). Never-written
// records read as zeros, i.e. no variant selected.
constexpr std::uint16_t USER_SETTINGS_RECORD_VARIANT = 0;
constexpr std::uint16_t USER_SETTINGS_RECORD_WORDS = 1;
constexpr std::uint16_t USER_SETTINGS_RECORD_INDEXED = 2;
extern const pmm_defrec_set user_settings_record_set;

// Reads one field under the settings semaphore; `out` is 0 unless a value is
// written. Types 0 to 33 ignore the index; type 34 and unknown types with an
// index above 10 answer 1.
std::uint8_t user_setting_get(std::uint8_t type, std::uint8_t index, std::uint8_t* out);
// Checks and stores one field under the settings semaphore. With `persist`
// not 0 the words are written to permanent memory afterwards, and with
// `persist` 1 the cache is then read back from it.
std::uint8_t user_setting_field_set(std::uint8_t type, std::uint8_t index, std::uint8_t persist, std::uint8_t value);
// Selects variant 1 to 10: stores it, writes its built-in words and reloads.
std::uint8_t user_setting_set(std::uint8_t variant);
// Writes the built-in words of the cached variant (records 1 and 2).
std::uint8_t user_settings_variant_apply();
// Reads records 0, 1 and 2 into the cache; 1 at the first failed read.
std::uint8_t user_settings_load();
// The active set: 0 while the store is not loaded, else 1 to 10.
std::uint8_t user_settings_active_set();
