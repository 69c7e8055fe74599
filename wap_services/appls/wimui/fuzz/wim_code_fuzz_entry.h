// The fuzz entry of the verification-code check: the input's first 20 bytes
// are the fingerprint, the rest the entered characters (one byte each, so
// that digit strings come often; the check must hold its promises on any).
#pragma once

#include <cstddef>
#include <cstdint>

int wim_code_fuzz_one(const std::uint8_t* data, std::size_t size);
