// The GSM call server's link to the DTMF sender, kept apart so that the
// server's own code needs nothing of the sender's declarations.
#pragma once

#include <cstdint>

#include "ooc.h"

// Creates (initialises) the DTMF sender for `call_server`; returns it.
void* gsm_call_dtmf_create(void* call_server);
// The handlers of the sender's reports and of the network's tone events.
OocWord gsm_call_dtmf_report_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord gsm_call_dtmf_report_status(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord gsm_call_dtmf_network_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Passes deactivation (0xC014) to the sender.
void gsm_call_dtmf_deactivate();
