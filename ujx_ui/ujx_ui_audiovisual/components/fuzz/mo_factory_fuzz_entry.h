// One input of the factory's fuzz target: run by the libFuzzer program and
// by the factory's tests over their seeds.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the input was taken; aborts on a leak of its content descriptor.
int mo_factory_fuzz_one(const std::uint8_t* data, std::size_t size);
