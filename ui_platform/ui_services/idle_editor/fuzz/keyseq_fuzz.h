// One input for the readers of what other tasks send the idle editor and the
// menu modules: a sequence of messages {selector, length, payload}: selector
// 0 a subscription request (0x0E60), 1 an unsubscription (0x0E61), 2 a
// run-time children request (request 8) for a type 5 element, then 9 to
// give its children back, 3 a text matched against itself as a pattern. Answers go to a proxy of the target's own that drops them.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many answers the proxy took.
unsigned keyseq_fuzz_one(const std::uint8_t* data, std::size_t size);
