// The SIM server's service objects whose functions this system does not
// serve yet: the toolkit services, call control and the fixed-dialling
// check, card read, PLMN, GPRS and common information, the SMS services,
// APDU and home zone and the dialling number services.
// Each stands in its slot as an object of the plain class below, so that the
// server's routing reaches an object for every route: a request routed to
// it goes to the default service as an unknown request (answer 0xFA), and
// every other event it gets (internal answers of the upper layer, answers
// of other servers) is dropped.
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
