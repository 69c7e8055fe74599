// The plain service class: a service that answers every request routed to
// it as unknown (answer 0xFA) and drops every other event it gets (internal
// answers of the upper layer, answers of other servers). The SIM server's
// start installs it first in the slots below, each of which a service of
// its own then takes over, so that no route can end in an empty slot; the
// routing tests and the server's fuzz target run with it in the slots of the
// services they leave out.
#pragma once

#include <cstddef>

#include "sim_server.h"

extern const OocClass SimPlainService_Class;

// The slots that hold a plain service.
extern const SimSrvSlot sim_srv_plain_slots[];
extern const std::size_t sim_srv_plain_slot_count;

// Installs the plain class in each of those slots (it takes effect at the
// server's next construction, sim_srv_service_install).
void sim_srv_plain_install();
