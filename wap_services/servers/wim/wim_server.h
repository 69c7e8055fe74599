// The WIM server object (object 0x3E of the application-protocol task,
// resource 0x71): it queues a request per message it gets, serves it over
// the access layer and answers each request once.
#pragma once

#include <cstdint>

// The card delegate's reports and the server's own events.
constexpr std::uint16_t WIM_EV_DELEG_CLOSED = 0x6200;
constexpr std::uint16_t WIM_EV_CARD_CHANNEL = 0x6201;
constexpr std::uint16_t WIM_EV_CARD_RESPONSE = 0x6202;
constexpr std::uint16_t WIM_EV_CARD_REPORTED = 0x6204;
constexpr std::uint16_t WIM_EV_DELEG_CLOSE = 0x8460;  // to the card delegate

// Creates the server under `object` (from the task's start table).
void wim_server_create(std::uint16_t object);
// The object alone, neither registered nor started (tests).
void* wim_server_construct(std::uint16_t object);
