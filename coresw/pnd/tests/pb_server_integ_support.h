// The phonebook server on the real memories, as the phonebook task runs it:
// the configured twelve memories and tables, the permanent memory on the
// test's data folder, the tests' SIM server object on resource 9 in the
// script's task holding a card's ADN and FDN records, the fixture's
// security server on resource 8 (tests/pb_server_fixture.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fake_sim_server.h"
#include "pb_lmem.h"
#include "pb_server_fixture.h"

namespace pbi {

// The card: ten ADN records (locations 1..10) and two FDN records.
extern const std::vector<std::u16string> kAdnNames;
fakesim::Server& sim();

// The options of a boot on the real memories (prepare, peers, no fixture
// SIM object).
pbt::Options real();

// An indication of the SIM server object: {0, 0xEF, list, event} or
// {0, 0xED}.
void sim_indicate(const pbt::Bytes& payload);
inline pbt::Bytes sim_event(std::uint8_t list, std::uint8_t event) { return {0, 0xEF, list, event}; }

// Waits until start-up has run through every memory and asked the security
// server.
void wait_started();
// Waits (bounded) until `done` holds in the server's task.
bool wait_in_server(const std::function<bool()>& done);
// The status of a shared acquire of a memory (released at once).
std::uint8_t acquire_status(std::uint8_t id);

// ---- In the server's task ----

// Runs a memory event to its end as a request handler does: a handler made
// current for the call, the event called again while it answers pending.
OocWord run_mem(void* memory, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);
// The name of the stored record of memory 5 at `location`, read straight
// from the physical memory ("<none>" without one), and its field count.
std::u16string stored_name(std::uint16_t location, unsigned* fields = nullptr);
// How often `location` stands in each order list of memory 5 (in the
// manager's order).
std::vector<unsigned> list_counts(std::uint16_t location);
// The stored recovery record of a memory.
PbRecoveryState stored_recovery(std::uint8_t memory);

}  // namespace pbi
