// One input of the certificate library's fuzzing (cert_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 chooses the certificate type (bit 0: WTLS) and the rest is the
// certificate: it is created and, when taken, every name, extension,
// field, digest, capability and host-identity call is made on it; the rest
// is also parsed as a name of each type. Aborts on an inconsistent result;
// returns 0.
int cert_fuzz_one(const std::uint8_t* data, std::size_t size);
