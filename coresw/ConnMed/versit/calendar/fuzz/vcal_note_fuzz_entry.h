// One input of the vCalendar store helpers' reply fuzzing
// (vcal_note_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the reader (calendar list, read, delete, new-id,
// write and delete-kind replies, the time server's zone and date-and-time
// replies, the taken answer, a versit send request into an entry); the rest
// is the received payload of a real KMF message. Aborts on a wrong result;
// returns 0.
int vcal_note_fuzz_one(const std::uint8_t* data, std::size_t size);
