// One input of the vCalendar format's fuzzing (vcal_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The calendar template ("VCALENDAR", nested end) with the format's slots,
// made on the first call; its slot number.
int vcal_fuzz_template();

// The first byte picks the chunk sizes; the rest is appended to a store
// buffer chunk by chunk, parsed after each chunk, every ended entry read
// into a VcalEntry and written back into a buffer of its own. Aborts on a
// wrong result; returns 0.
int vcal_fuzz_one(const std::uint8_t* data, std::size_t size);

// Entries read (kept, refused) and written since the start; for the replay
// test to see that its inputs reach the reader and the writer.
struct VcalFuzzCounts {
    std::size_t kept, refused, written;
};
VcalFuzzCounts vcal_fuzz_counts();
