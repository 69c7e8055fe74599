// One input of the WIM's certificate decoding fuzzing
// (wimi_ds_cert_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a received certificate: decoded as X.509 and as WTLS, with
// and without every output, and its Names (when the field reader finds
// them) as text. Every length stays within the input, every record is
// released; aborts on a wrong result; returns 0.
int wimi_ds_cert_fuzz_one(const std::uint8_t* data, std::size_t size);
