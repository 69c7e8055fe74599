// A suite's record store container read from arbitrary bytes: what is kept
// stays within the input and the limits, and writing the kept stores back
// gives a whole container that reads as the same stores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eldric_ui {

// The input is the container file.
void rms_container_fuzz_one(const std::uint8_t* data, std::size_t size);

}  // namespace eldric_ui
