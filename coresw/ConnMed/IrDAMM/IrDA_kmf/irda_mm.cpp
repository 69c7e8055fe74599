// Placeholder bodies until the layer is written.
#include "irda_mm.h"
#include <cstdlib>

irda_mm_module irda_mm{};
std::uint8_t* irda_zn_msg_new(const std::uint8_t* request, std::uint32_t size) { return {}; }
void irda_zn_msg_free(std::uint8_t* message) {}
std::uint8_t irda_mm_start_request_send(void* object, std::uint8_t transaction, std::uint8_t media, std::uint8_t value) { return {}; }
std::uint8_t irda_mm_command_send(void* object, std::uint8_t transaction, std::uint8_t byte, std::uint8_t device, std::uint8_t* message) { return {}; }
void irda_zn_task() {}
void irda_mm_register() {}
void irda_mm_dispatch(std::uint8_t* message) {}
void irda_mm_init() {}
std::uint8_t irda_mm_send(std::uint8_t* message) { return {}; }
bool irda_mm_available() { return {}; }
void irda_mm_status_ind(std::uint8_t status) {}
std::uint8_t irda_mm_slot_alloc() { return {}; }
void irda_mm_slot_free(std::uint8_t index) {}
void irda_mm_open_obex(std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length) {}
void irda_mm_open_games(std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length) {}
void irda_mm_open_ircomm() {}
void irda_mm_open_irdial() {}
void irda_mm_open_connectionless(const std::uint8_t* data, std::uint16_t length) {}
void irda_mm_pipe_enabled(std::uint16_t frame_size, std::uint8_t object_type) {}
void irda_mm_close_types(std::uint8_t mask) {}
void irda_mm_release_types(std::uint8_t mask) {}
void irda_mm_link_down() {}
void irda_mm_start_complete() {}
void irda_mm_reset() {}
void irda_mm_idle_notice() {}
void irda_mm_slots_empty() {}
void irda_mm_active_set() {}
void irda_mm_pending_forward() {}
void irda_mm_device_register(irda_mm_slot* slot) {}
void irda_mm_endpoint_create(irda_mm_slot* slot) {}
void irda_mm_endpoint_remove(irda_mm_slot* slot) {}
void irda_mm_device_release(std::uint8_t key) {}
void irda_mm_default_reply(const std::uint8_t* request) {}
void irda_kavo_rpc(std::uint32_t code) {}
void irda_data_input(char* text, std::uint16_t, std::uint16_t) { std::free(text); }
