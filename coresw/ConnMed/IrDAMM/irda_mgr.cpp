// Placeholder bodies until the layer is written.
#include "irda_mgr.h"

irda_mgr_device irda_mgr_devices[IRDA_MGR_DEVICES]{};
void irda_mgr_task() {}
std::uint8_t irda_mgr_service_request(std::uint8_t service) { return {}; }
std::uint8_t irda_mgr_service_cancel(std::uint8_t service) { return {}; }
std::uint8_t irda_mgr_data_ready(std::uint8_t service) { return {}; }
void irda_mgr_connect_ind(std::uint32_t value, std::uint8_t own_lsap, const std::uint8_t* data) {}
std::uint8_t irda_mgr_open() { return {}; }
void irda_mgr_stack_reset() {}
void irda_mgr_connectionless_data(std::uint16_t length, const std::uint8_t* data) {}
void irda_mgr_status_callback_set(irda_mgr_status_callback callback) {}
std::uint8_t irda_mgr_mode_get() { return {}; }
std::uint8_t irda_mgr_is_idle() { return {}; }
std::uint8_t irda_mgr_is_closed() { return {}; }
std::uint8_t irda_mgr_serves_comm() { return {}; }
void irda_mgr_idle_restart() {}
std::uint8_t irda_mgr_discovery_attempts_set(std::uint8_t n) { return {}; }
std::int32_t irda_mgr_selected_device() { return {}; }
void irda_mgr_device_name_set(const char* text) {}
void irda_mgr_connectionless_start() {}
void irda_mgr_connectionless_failed() {}
void irda_mgr_connectionless_deliver(std::uint8_t* buffer, std::uint16_t length) {}
