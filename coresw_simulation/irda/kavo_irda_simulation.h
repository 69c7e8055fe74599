// The simulated IrDA peer and the stack's test text.
#pragma once

#include <cstdint>

// The simulated peer's device address and name.
constexpr std::uint32_t KAVO_IRDA_PEER_ADDRESS = 0x0EA1;
constexpr const char* KAVO_IRDA_PEER_NAME = "Kavo";
// The frame size of the test text's slot.
constexpr std::uint16_t KAVO_IRDA_TEST_CHANNEL = 1024;

// Writes the simulated peer into entry 0 of IrLAP's discovery log: address
// 0x0EA1, no hints, the name "Kavo" (a copy in phone memory, which replaces
// the entry's earlier copy); in the manager's per-device table its key 0
// and the OBEX flag with LSAP 0.
void kavo_irda_peer_setup();
// Passes the five characters "TESTI" to the media module's data input,
// which opens an OBEX-type slot of frame size 1024 carrying them.
void kavo_irda_test_text();
