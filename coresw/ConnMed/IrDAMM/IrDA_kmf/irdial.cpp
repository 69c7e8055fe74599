// Placeholder bodies until the layer is written.
#include "irdial.h"

void irdial_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity, std::uint32_t extra, const std::uint8_t* data, std::uint16_t length) {}
void irdial_rx(const std::uint8_t* data, std::uint16_t length) {}
void irdial_disconnect_indication() {}
void irdial_uplink_send() {}
void irdial_downlink_deliver() {}
void irdial_port_attach(TerminalAdapter* port) {}
void irdial_reset() {}
std::uint8_t irdial_result_find(const std::uint8_t* data, std::uint16_t length, std::uint16_t* at) { return {}; }
bool irdial_active() { return {}; }
