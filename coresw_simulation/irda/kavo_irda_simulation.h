// The simulated IrDA peer and the stack's test text.
#pragma once

#include <cstdint>

// The simulated peer's device address and name.
constexpr std::uint32_t KAVO_IRDA_PEER_ADDRESS = 0x0EA1;
constexpr const char* KAVO_IRDA_PEER_NAME = "Kavo";
// The test text's channel value.
constexpr std::uint16_t KAVO_IRDA_TEST_CHANNEL = 1024;

// Writes the simulated peer into slot 0 of the discovery log: address
// 0x0EA1, no hints, the name "Kavo" (a copy in phone memory, which replaces
// the slot's earlier copy), service access point 0 and hint flag 0x04; byte 4
// of the stack's hint buffer is cleared.
void kavo_irda_peer_setup();
// Passes the five characters "TESTI" to the stack's data input.
void kavo_irda_test_text();
