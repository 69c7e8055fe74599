// Stand-in for the GPDS server: a connection-layer object with an empty event
// table, created from a start table as object 0x4D.
#pragma once

#include <cstdint>

// Start-table create function of the GPDS stub (object 0x4D).
void gpds_stub_create(std::uint16_t object);

// The packet-data stub's host ports (their set-up at simulation start): none
// yet.
void gpds_stub_ports_init();
