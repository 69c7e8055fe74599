// One input for the power state application's message-in and events: a
// sequence of steps, each {selector, length, payload}. Selectors 0 to 7
// give the payload to the message-in with the key of that row (the MTC
// server's answers 0x1565 to 0x1567 and indication 0x15C0, the menu
// server's 0x1800 to 0x1802, a panel server answer 0x0E22); 8 sends the
// panel notification of the payload's first byte plus 144 bit, 9 the
// panel's opened, 10 its closed, 11 the timer's expiry; 15 the key in the
// payload's first two bytes. The application runs on sinks.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many operations reached the sinks.
unsigned power_i_fuzz_one(const std::uint8_t* data, std::size_t size);
