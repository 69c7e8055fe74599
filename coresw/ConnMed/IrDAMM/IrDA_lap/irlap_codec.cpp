// Placeholder bodies until the layer is written.
#include "irlap_codec.h"

irlap_link_record irlap_link{};
irlap_negotiated irlap_neg{};
const irlap_params irlap_own_params{};
irlap_rx_record irlap_rx{};
irlap_discovery_entry irlap_discovery_log[IRLAP_DISCOVERY_ENTRIES]{};
std::uint8_t irlap_discovery_last{};
std::uint32_t irlap_own_address{};
std::uint32_t irlap_peer_address{};
std::uint8_t irlap_connect_entry{};
irlap_counters irlap_count{};
std::uint16_t irlap_last_hints{};
irda_frame* irlap_frame_alloc() { return {}; }
void irlap_frame_free(irda_frame* frame) {}
void irlap_frame_build(std::uint8_t kind) {}
std::uint16_t irlap_frame_classify(const std::uint8_t* frame, std::uint16_t length) { return {}; }
std::uint16_t irlap_params_parse(const std::uint8_t* bytes, std::uint16_t length) { return {}; }
void irlap_params_negotiate(const irlap_params* peer) {}
void irlap_params_apply() {}
void irlap_params_default() {}
void irlap_link_clear(irlap_link_record* link) {}
void irlap_device_address_new(std::uint32_t* address) {}
std::uint8_t irlap_slot_code(std::uint8_t slots) { return {}; }
void irlap_discovery_log_clear() {}
void irlap_discovery_log_store() {}
std::uint8_t irlap_discovery_log_check() { return {}; }
void irlap_txq_init() {}
std::uint8_t irlap_txq_put(irda_frame* frame) { return {}; }
irda_frame* irlap_txq_get() { return {}; }
irda_frame* irlap_txq_peek() { return {}; }
void irlap_txq_flush() {}
std::uint8_t irlap_txq_count() { return {}; }
void irlap_frame_transmit(irda_frame* frame) {}
irda_frame* irlap_waiting_frame_take() { return {}; }
void irlap_baud_mask_clear(std::uint16_t bits) {}
void irlap_baud_mask_set(std::uint16_t bits) {}
void irlap_test_counters_reset() {}
void irlap_test_sent_count() {}
void irlap_test_answered_count() {}
void irlap_test_missed_update() {}
