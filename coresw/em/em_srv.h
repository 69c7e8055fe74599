// The energy management server EM_SrvMgr_c (resource 0x17) and the ENERGY
// task that hosts it: the task loop hands timer expiries and event blocks to
// the core's handlers and KMF messages to the server; the server answers the
// requests of resource 0x17, sends the energy management's indications,
// monitor event reports and requests to terminal control.
#pragma once

#include <cstddef>
#include <cstdint>

struct OocClass;

constexpr std::uint16_t EM_SRV_OBJECT = 0x23;
constexpr std::uint8_t EM_SRV_RESOURCE = 0x17;
constexpr std::uint8_t EM_TASK = 23;
constexpr std::uint16_t ENERGY_CM_TIMER_1 = 88;

extern const OocClass EM_SrvMgr_c_Class;

// The start-table entry of "CM_ENERGY": creates the one static instance.
void em_srv_create(std::uint16_t object);
void* em_srv_instance();
void ENERGY_TASK_entry();

// The start-up mode source (the composition root installs the boot's);
// without one the mode counts as 0.
void em_srv_startup_mode_source_set(std::uint8_t (*mode)());
// Warm only when the start-up mode is 13 and a start has completed.
bool em_srv_warm_start();

void em_srv_state_ind_send(std::uint16_t mask);
void em_srv_voltage_ind_send(std::uint16_t mv);
void em_srv_temperature_ind_send(std::uint16_t kelvin);
void em_srv_power_off_req_send();
void em_srv_state_change_req_send();
// Monitor event reports: no data; with a 16-bit value; the two fixed forms
// (39 with data 00 00 00 01, 41, 47 and 48 with 00 01 00 00).
void em_srv_mon_event_send(std::uint16_t code);
void em_srv_mon_event_send_value(std::uint16_t code, std::uint16_t value);
void em_srv_mon_event_send_fixed(std::uint16_t code);
// The measurement sequence's result to the client that started it.
void em_srv_align_result_send(const std::uint8_t* message, std::size_t length);
