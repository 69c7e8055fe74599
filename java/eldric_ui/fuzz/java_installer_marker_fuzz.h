// One input of the install marker reader's fuzz target (also replayed over
// its seeds by the Java applications' tests): the bytes are the marker
// file's data, UCS-2 units in the phone's byte order (an odd last byte is
// not read). A marker that reads is written again and must read back the
// same; 1 when it read, else 0; never a crash or a leak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

int java_installer_marker_fuzz_one(const std::uint8_t* data, std::size_t size);

// The data of a marker file holding `text` (8-bit characters widened).
std::vector<std::uint8_t> java_installer_marker_bytes(const std::string& text);
