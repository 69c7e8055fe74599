// The simulated IrDA peer and the stack's test text.
#pragma once

#include <cstdint>

// The simulated peer's device address and name.
constexpr std::uint32_t KAVO_IRDA_PEER_ADDRESS = 0x0EA1;
constexpr const char* KAVO_IRDA_PEER_NAME = "Kavo";
// The test text's channel value.
constexpr std::uint16_t KAVO_IRDA_TEST_CHANNEL = 1024;

// Writes the simulated peer into entry 0 of IrLAP's discovery log: address
// 0x0EA1, no hints, the name "Kavo" (a copy in phone memory, which replaces
// the entry's earlier copy); in the manager's per-device table its key
// (service access point) 0 and the OBEX flag with LSAP 0; byte 4 of the
// media module's hint buffer is cleared.
void kavo_irda_peer_setup();
// Passes the five characters "TESTI" to the stack's data input.
void kavo_irda_test_text();
