// The fuzz entry of the address split and the address fields' decoders,
// shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes up to the first zero are split as an address text: the spans
// must lie in the text, the address hold no space or line feed (nor '>' in
// angle brackets), the display name no trailing space or tab unless it was
// quoted. Then all the bytes are decoded as a "To" value and as a "From"
// value, in blocks of exactly their size: the consumed count lies within
// the bytes, and what was decoded measures what it writes. A violation
// aborts; the engine heap blocks taken are all given back. Returns 0.
int mms_address_split_fuzz_one(const std::uint8_t* data, std::size_t size);
