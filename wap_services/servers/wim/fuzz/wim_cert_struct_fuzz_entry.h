// One input of the downloaded-structure parse: the first byte chooses the
// format (hashed, signed, certificate response, X.509, WTLS), the rest is
// the structure. 0 when the parse kept its contract.
#pragma once

#include <cstddef>
#include <cstdint>

int wim_cert_struct_fuzz_one(const std::uint8_t* data, std::size_t size);
