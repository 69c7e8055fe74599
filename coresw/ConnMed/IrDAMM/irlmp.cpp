// Placeholder bodies until the layer is written.
#include "irlmp.h"
#include "irlap_codec.h"

irlmp_lsap_pair irlmp_pairs[4]{};
irlmp_machines irlmp_state{};
std::uint8_t irlmp_fast_poll{};
void irlmp_station_event(std::uint8_t event) {}
void irlmp_lsap_broadcast(std::uint8_t event) {}
void irlmp_service_lsap_event(std::uint8_t event) {}
void irlmp_ias_server_event(std::uint8_t event) {}
void irlmp_ias_client_event(std::uint8_t event) {}
std::uint8_t irlmp_pdu_classify(const std::uint8_t* info) { return {}; }
void irlmp_data_pdu_send(const std::uint8_t* data, std::uint16_t length) {}
void irlmp_control_pdu_send(std::uint8_t kind, unsigned pair) {}
void irlmp_ias_header_build(irda_frame* frame, std::uint8_t role, std::uint8_t control) {}
void ias_answer_frame_send(std::uint8_t answer) {}
void irlmp_ui_frame_send(const std::uint8_t* data, std::uint16_t length) {}
std::uint8_t irlmp_discovery_request(std::uint8_t slots) { return {}; }
std::uint8_t irlmp_link_connect_request(std::uint32_t peer) { return {}; }
std::uint8_t irlmp_lsap_connect_request(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t irlmp_lsap_connect_response(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t irlmp_lsap_disconnect_request(std::uint8_t reason, const std::uint8_t* data, std::uint16_t length, std::uint8_t own) { return {}; }
std::uint8_t irlmp_link_disconnect_request(std::uint8_t reason, const std::uint8_t* data, std::uint16_t length) { return {}; }
std::uint8_t irlmp_data_request(const std::uint8_t* data, std::uint16_t length) { return {}; }
void irlmp_fast_poll_set() {}
void irlmp_fast_poll_clear() {}
std::uint8_t ias_query_send(std::uint8_t query) { return {}; }
std::uint8_t ias_answer_parse(const std::uint8_t* answer, std::uint16_t length) { return {}; }
void irlmp_connectionless_send(const std::uint8_t* data, std::uint16_t length) {}
void irlmp_connectionless_receive(const std::uint8_t* data, std::uint16_t length) {}
void irlmp_connectionless_abort() {}
