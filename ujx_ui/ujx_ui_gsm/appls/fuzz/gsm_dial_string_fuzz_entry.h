// The dial string parser's fuzz entry: arbitrary bytes as a dialled string
// (with its length and zero-terminated), as SS fields and as address bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input; aborts on a broken rule (a result above 1, a record
// without result 1, a record outside its ranges, a memory block left
// behind). Returns 0.
int gsm_dial_string_fuzz_one(const std::uint8_t* data, std::size_t size);
