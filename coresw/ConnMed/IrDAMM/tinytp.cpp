// Placeholder bodies until the layer is written.
#include "tinytp.h"

tinytp_connection tinytp{};
void tinytp_reset() {}
void tinytp_init() {}
std::uint8_t tinytp_connect_request(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_svc1(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_svc2(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_svc4(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_svc6(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_indication(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_response(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t tinytp_connect_confirm(tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length) { return {}; }
std::uint8_t tinytp_data_request(const std::uint8_t* data, std::uint16_t length) { return {}; }
void tinytp_data_indication(const std::uint8_t* pdu, std::uint16_t length) {}
std::uint8_t tinytp_disconnect_request(const std::uint8_t* data, std::uint16_t length) { return {}; }
void tinytp_disconnect_indication(const std::uint8_t* data, std::uint16_t length) {}
std::uint8_t tinytp_no_credit() { return {}; }
void tinytp_flow_stop() {}
void tinytp_flow_start() {}
std::uint8_t tinytp_flow_open() { return {}; }
void tinytp_rxq_drain() {}
