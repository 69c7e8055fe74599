// Placeholder bodies until the layer is written.
#include "irzn.h"

irzn_state irzn{};
void irzn_connected(std::uint16_t segment) {}
void irzn_connect_confirmed(std::uint16_t segment) {}
std::uint8_t irzn_send(std::uint8_t* message) { return {}; }
void irzn_send_segments() {}
void irzn_rx(const std::uint8_t* data, std::uint16_t length) {}
void irzn_reset() {}
void irzn_forget() {}
std::uint8_t irzn_peer_device() { return {}; }
std::uint8_t irzn_is_request_c8(const std::uint8_t* message) { return {}; }
std::uint8_t irzn_is_request_c9(const std::uint8_t* message) { return {}; }
std::uint8_t irzn_is_request_ca(const std::uint8_t* message) { return {}; }
std::uint8_t irzn_is_request_cb(const std::uint8_t* message) { return {}; }
std::uint8_t irzn_is_request_cc(const std::uint8_t* message) { return {}; }
std::uint8_t irzn_is_request_cd(const std::uint8_t* message) { return {}; }
std::uint8_t irzn_is_request_ce(const std::uint8_t* message) { return {}; }
