// The home zone application's fuzz entry: arbitrary bytes as the cell
// broadcast page record and as the SIM's zone parameter answer, read by
// the application's readers and run through the zone check.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input (read from copies of exactly the sizes given): the first
// byte chooses what the rest is: even, a page record checked against fixed
// zones; odd, zone parameters (the first 228 bytes) checked at the
// coordinates of the page record that follows them, or at the zones'
// centres without one. Aborts on a broken rule (a coordinate beyond six
// digits, a result that does not match the flags, a zone shown that is not
// of the result's kind, a tag longer than 12 characters, a second run that
// differs). Returns 0.
int homezone_fuzz_one(const std::uint8_t* data, std::size_t size);
