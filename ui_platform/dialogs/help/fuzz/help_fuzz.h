// One input for the help application's message-in: a sequence of steps,
// each {selector, length, payload}. The selector's low four bits choose the
// key (a help index or text request, the call server's answer, the menu
// server's messages 0 to 2, the permanent data server's reset, the panel
// server's opened, notification and closed answers, or the key in the
// payload's first two bytes), 15 the time-out's expiry; bit 4 makes the
// next setting read fail, bit 5 the next write. The application runs on
// sinks: its requests, its panel and its timer go nowhere, a requester's
// proxy of the target's own takes the answers.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many answers reached the requester.
unsigned help_fuzz_one(const std::uint8_t* data, std::size_t size);
