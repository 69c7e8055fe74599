// One input of the MIDlet icon loader's fuzz target (also replayed over its
// seeds by the Java applications' tests): byte 0 chooses how the descriptor
// names the icon (bit 0: with a leading slash; bit 1: in "MIDlet-1" rather
// than "MIDlet-Icon"), the rest is the icon's entry in the suite's archive.
// The suite is stored in the running file services, its icon loaded and
// freed, and the suite deleted again: 1 when an icon was decoded, else 0;
// never a crash or a leak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

int java_icon_fuzz_one(const std::uint8_t* data, std::size_t size);

// An archive of stored (uncompressed) entries {name, bytes}.
std::vector<std::uint8_t> java_icon_fuzz_zip(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries);
