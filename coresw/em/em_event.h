// Event codes posted to the ENERGY task: the task installs the poster; until
// then (and in tests without one) events are handed to the installed
// recorder or dropped.
#pragma once

#include <cstdint>

constexpr std::uint16_t EM_EVENT_VBAT_TX_READY = 178;

// Posts an event block (released after dispatch).
void em_event_post(std::uint16_t code);
// Posts a static event block; safe from interrupt callbacks.
void em_event_post_static(std::uint16_t code);

using em_event_poster = void (*)(std::uint16_t code, bool is_static);
void em_event_poster_set(em_event_poster poster);

// Offers an event code (a timer id for a timer expiry) to the core's
// handlers in their fixed order: charging, charger identification, battery
// monitor, budget, synchronised battery measurement, measurement sequence,
// phone temperature. False when no handler claims it (it is dropped).
bool em_event_dispatch(std::uint16_t code);
