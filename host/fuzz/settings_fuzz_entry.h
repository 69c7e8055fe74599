// One input of the settings files' fuzzing (settings_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The input is the text of a settings file, written to `path` (a scratch
// file of the caller's) and read. Every section name that a header of the
// input gives, and each of its parts up to a backslash, lists its subsections:
// non-empty names without a backslash, none twice. The file saved over the
// input and read again gives the same subsections and the same values for
// those sections and the input's keys. Aborts on a wrong result;
// returns 0.
int settings_ini_fuzz_one(const std::string& path, const std::uint8_t* data, std::size_t size);
