// One fuzz input for the IrDA control application's reading of messages:
// the first two bytes the key (high byte first), the rest the payload.
#pragma once

#include <cstddef>
#include <cstdint>

int irctrl_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
