// One input of the GSM call server's fuzzing (gsm_call_server_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input sets the server's state (restriction word, fixed dialling,
// phase, calls in the table), then a series of steps: CALL messages of every
// id the server takes (set-up, answer, repeat-list, release-all, emergency
// check and list requests among them, with arbitrary bytes), answers and
// indications of the other servers (phonebook, terminal state, security,
// SIM, network server), network call events with records made from the
// input, and repeat-list timer expiries. The server runs outside any task,
// its network, timers and sends caught; at the end it is torn down and
// every memory block must be back. Aborts on a fault; returns 0.
int gsm_call_server_fuzz_one(const std::uint8_t* data, std::size_t size);
