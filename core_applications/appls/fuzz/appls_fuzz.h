// One input for the message-in of the idle screen's network applications:
// a sequence of steps, each {selector, length, payload}. Bit 7 of the
// selector chooses the signal indicator (set) or the operator name display
// (clear); the low four bits choose the key from the application's table,
// or 15 the key in the payload's first two bytes. Both applications run on
// sinks: their requests, panels, soft indications and notes go nowhere.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many operations reached the sinks.
unsigned appls_fuzz_one(const std::uint8_t* data, std::size_t size);
