// One fuzz input through the reader of a pushed document's content-type
// parameters: the input is the header bytes, both parameters are read into
// buffers of every size from 1 to 4 and of 256 bytes, and the search beneath
// them is called directly. Returns how many reads found their parameter.
#pragma once

#include <cstddef>
#include <cstdint>

unsigned content_param_fuzz_one(const std::uint8_t* data, std::size_t size);
