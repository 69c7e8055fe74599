// The DTMF delegate's fuzz entry: arbitrary bytes as a DTMF string (cut at
// its first zero) through the cutting the delegate works the string off
// with, with and without its own pauses.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input (read from a copy of exactly its size); aborts on a broken
// rule (a cut outside the string or going backwards, a segment longer than
// 60 characters or holding a character that is no tone, a skipped tone, a
// control character cut as something else). Returns 0.
int dtmf_deleg_fuzz_one(const std::uint8_t* data, std::size_t size);
