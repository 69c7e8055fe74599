// The socket name parser of open0 over arbitrary bytes: what it accepts is a
// host without separators and a port in range, read within the input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eldric_ui {

void socket_name_fuzz_one(const std::uint8_t* data, std::size_t size);

}  // namespace eldric_ui
