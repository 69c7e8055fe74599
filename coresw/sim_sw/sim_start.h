// The SIM card server's start on the phone: the entry of the upper layer's
// task, the create function of the SIM server task's start table, and what
// the phone's other servers ask of the SIM card server by name. (The link
// layer's entry, SIM_L2_TASK_entry, is in sim_l2.h.)
#pragma once

#include <cstdint>

// The entry of SIM_UPL_TASK: the upper layer's loop (upl_task), which
// installs the upper layer's hooks into the link layer, the data cache and
// the card exchange at its start.
[[noreturn]] void SIM_UPL_TASK_entry();

// The create function of SIM_SERVER_TASK's start table (object 0x32,
// SIM_SRV_OBJECT): installs the service classes built so far in their
// slots (the plain class in the rest), names the server's state as what the
// card simulator reads of the server and the data cache's home PLMN as the
// GSM library's, and creates the server (sim_srv_create), whose
// construction creates the services, the information numbers service among
// them.
void SIM_Server_create(std::uint16_t object);

// The service classes of SIM_Server_create, alone: the plain class in the
// slots of the functions not served yet, then the common GSM, CPHS and
// operator services, the code services, the card data services, the
// advice-of-charge services and the information numbers service.
void sim_server_services_install();

// 1 when the raw service table that the card start-up read shows services 51
// (PLMN network name) and 52 (operator PLMN list) allocated and activated,
// else 0. The start-up reads at most 12 bytes of EF SST (services 1 to 48),
// so a card read that way answers 0.
int sim_name_services_available();
