// One input into the save dialog's reply handling: byte 0 picks the reply
// (0x08 read, 0x0C write, 0x0E field write, and 0x26 as any other reply:
// its status and the memory in use), the rest is the message. Run in the UI task (or a
// bare framework) with the memory ready.
#pragma once

#include <cstddef>
#include <cstdint>

int msave_fuzz_one(const std::uint8_t* data, std::size_t size);
