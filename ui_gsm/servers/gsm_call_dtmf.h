// The GSM call server's link to the DTMF sender, kept apart so that the
// server's own code needs nothing of the sender's declarations.
#pragma once

#include <cstdint>

#include "ooc.h"

// Creates (initialises) the DTMF sender for `call_server`; returns it.
void* gsm_call_dtmf_create(void* call_server);
// A DTMF request (keys 0x0150, 0x015A, 0x015B, 0x015C) with what the checks
// need of the active call (`call_id` 0: none). The requester's reference is
// handed over; it is released here unless the sender keeps it. The
// message stays the caller's.
void gsm_call_dtmf_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                           std::uint16_t key, std::uint8_t call_id, std::uint8_t call_mode, std::uint8_t audio_ready);
// The handlers of the sender's reports and of the network's tone events.
OocWord gsm_call_dtmf_report_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord gsm_call_dtmf_report_status(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord gsm_call_dtmf_network_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Passes deactivation (0xC014) to the sender.
void gsm_call_dtmf_deactivate();
