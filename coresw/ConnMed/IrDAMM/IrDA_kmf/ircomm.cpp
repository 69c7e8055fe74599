// Placeholder bodies until the layer is written.
#include "ircomm.h"

void ircomm_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity, std::uint32_t extra, const std::uint8_t* data, std::uint16_t length) {}
void ircomm_disconnect_indication() {}
void ircomm_rx(const std::uint8_t* data, std::uint16_t length) {}
void ircomm_event(char event) {}
void ircomm_port_attach(TerminalAdapter* port) {}
void ircomm_port_ready(std::uint8_t flag) {}
void ircomm_init() {}
void ircomm_params_parse(std::uint8_t length, const std::uint8_t* params) {}
bool ircomm_active() { return {}; }
