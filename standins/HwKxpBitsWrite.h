// Stand-in for the write of a field of an energy-management ASIC control
// register (the driver comes later): the writes are only recorded.
#pragma once
#include <cstdint>
#include <vector>

// `register_and_mask`: register number in bits 21..16, field mask in bits 15..0.
void hw_kxp_bits_write(std::uint32_t register_and_mask, std::uint16_t value);

struct HwKxpWrite {
    std::uint32_t register_and_mask;
    std::uint16_t value;
};
std::vector<HwKxpWrite> hw_kxp_standin_log();
void hw_kxp_standin_clear();
