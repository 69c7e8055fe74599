// The WIM server's intake and its handlers of the requests without
// pointers, fed a series of messages cut from the input, outside any task
// over the test access layer (tests/wim_fake_access.h). 0 when every
// request got at most one answer and the stop left no request, proxy
// duplicate or memory block behind; 1 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

int wim_server_fuzz_one(const std::uint8_t* data, std::size_t size);
