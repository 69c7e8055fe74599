// The fuzz entry of the stored emergency list: the input is a stored record
// (permanent memory group 0x58 record 0) as it may come back from a damaged
// or foreign data folder.
#pragma once

#include <cstddef>
#include <cstdint>

// Parses the record within its length; what it yields is built into a record
// again, which must parse to the same entries. 0 always (a failure aborts).
int call_emergency_fuzz_one(const std::uint8_t* data, std::size_t size);
