// Box trees built from arbitrary bytes, initialized, formatted and rendered.
#pragma once

#include <cstddef>
#include <cstdint>

void layout_fuzz_one(const std::uint8_t* data, std::size_t size);
