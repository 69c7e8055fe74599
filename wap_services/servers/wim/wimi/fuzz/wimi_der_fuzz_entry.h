// One input of the WIM DER readers' fuzzing (wimi_der_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a directory file: the token information decoder reads it,
// and every PKCS#15 entry decoder (and the entry size and Path readers)
// walks it from its first byte to the end or the first failure. Each entry
// read must move the cursor on and every view must lie inside the input.
// Aborts on a wrong result; returns 0.
int wimi_p15_fuzz_one(const std::uint8_t* data, std::size_t size);

// The input is a certificate: its fields are read, then both names walked,
// its extensions read, the authority key identifier searched and the public
// key split; every view must lie inside the input. Aborts on a wrong
// result; returns 0.
int wimi_x509_fuzz_one(const std::uint8_t* data, std::size_t size);
