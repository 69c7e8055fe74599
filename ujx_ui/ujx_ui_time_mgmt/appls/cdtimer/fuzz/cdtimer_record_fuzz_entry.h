// One input of the interval sets' record fuzzing (cdtimer_record_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the record of permanent memory group 24 the rest
// stands for (0 the set slots, 1 a set, 2 a timer); the record is read as
// the countdown reads it from the data folder, whatever its size, and what
// it gives is checked: the slots and a set's timers with the filled ones
// first, names terminated within their room, a timer's time within
// 99:59:59, and a set or timer written back reading back the same. Aborts
// on a broken one; returns 0.
int cdtimer_record_fuzz_one(const std::uint8_t* data, std::size_t size);
