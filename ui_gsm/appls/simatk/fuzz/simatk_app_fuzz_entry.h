// One input of the SIM toolkit application's message readers' fuzzing
// (simatk_app_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a received payload of resource 0x5A: the application's
// reader of each message id (0x10, 0x41 to 0x4A, 0x56, 0x67) reads it with
// byte 1 set to that id; every count of a record it takes lies inside the
// payload, and its texts enter the text buffer cut to its room. Aborts on
// a wrong result; returns 0.
int simatk_app_fuzz_one(const std::uint8_t* data, std::size_t size);
