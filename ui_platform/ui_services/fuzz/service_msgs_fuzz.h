// One input for the UI services' readers of what other servers send them: a
// sequence of messages {selector, length, payload}: selector 0 a call list
// (0x0121) and 1 a screen state (0x0E54), both to the soft notification and
// the soft indication services; 2 a forwarded service request read as its
// record; 3 a call list read on its own, its result checked against the
// payload.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many messages were read whole.
unsigned service_msgs_fuzz_one(const std::uint8_t* data, std::size_t size);
