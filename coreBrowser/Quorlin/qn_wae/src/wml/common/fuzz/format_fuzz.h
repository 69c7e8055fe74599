// Input format masks and values from bytes, through the well-formedness
// check and the validation with every emptyok setting, finished and
// partial, for decks of every public id. The first byte picks how the rest
// is read: with bit 0 set as UCS-2 code units (two bytes, low first), else
// one code unit per byte; the first unit 0 ends the mask, the rest is the
// value.
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts when a string changed, when a finished value accepted is refused
// as partial, when the public id changes a verdict, when an ill-formed mask
// refuses a value it must take, or when emptyok does not decide an empty
// value. The number of verdicts that accepted.
int format_fuzz_one(const std::uint8_t* data, std::size_t size);
