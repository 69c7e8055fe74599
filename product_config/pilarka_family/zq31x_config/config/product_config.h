// The product configuration: the product-specific steps that the generic
// start-up and the state-control server and task call at fixed points.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Start-up ----

void product_start_hook();
// Starts the product's registered services; their result (1: all started).
std::uint8_t product_service_start();
// Self-test data, SIM card simulator data and the simulated display.
void product_start_steps();
// Resumes the product's further tasks in their fixed order.
void product_tasks_start();

// ---- State-control server and task ----

// Power-off: masks and clears the last interrupt sources, sets the keyboard
// port controls and sends the power-off notice.
void product_power_off_step();
void product_activate_4();
void product_activate_5();
void product_deactivate_4();
void product_deactivate_5();
void product_lights_on();
void product_display_refresh_off();
[[noreturn]] void product_reset();
// 1 when one of the two registered service checks answers 1.
std::uint8_t product_service_check();
// Starts the services again when a check asks for it; else 0.
std::uint8_t product_service_restart();

// ---- Hooks without effect in this product ----

void product_selftest_hook();
void product_power_off_hook();
void product_mtc_hook(std::uint8_t value);
void product_server_hook();

// ---- Constant framework messages to the state-control peer ----

constexpr std::size_t PRODUCT_MSG_SIZE = 12;
// Header {media, receiver device 0x7C, sender device, resource 0xF1, length 6
// in host order, receiver object, sender object 0x28}, then {transaction id,
// message id, two bytes}.
extern const std::uint8_t product_msg_power_off[PRODUCT_MSG_SIZE];
extern const std::uint8_t product_msg_18_on[PRODUCT_MSG_SIZE];   // message 0x18, value 1
extern const std::uint8_t product_msg_18_off[PRODUCT_MSG_SIZE];  // message 0x18, value 0

// The tasks product_tasks_start resumes, in order.
constexpr std::size_t PRODUCT_TASK_COUNT = 19;
extern const std::uint8_t product_task_order[PRODUCT_TASK_COUNT];
