// One input of the IrLAP receive-side fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>

// data[0]: the link's connection address, data[1]: the station role and the
// machine state to start from; the rest is one received frame.
void irlap_fuzz_one(const std::uint8_t* data, std::size_t size);
