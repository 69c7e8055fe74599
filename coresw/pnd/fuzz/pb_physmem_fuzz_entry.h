// The SIM physical memory's answer function over arbitrary SIM answers:
// byte 0 of the input chooses the SIM list's alpha identifier size, the
// rest is the answer's payload.
#pragma once

#include <cstddef>
#include <cstdint>

int pb_physmem_fuzz_one(const std::uint8_t* data, std::size_t size);
