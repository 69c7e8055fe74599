// The simulated radio-resource manager: the phone task RM_CONTROL_TASK turns
// the network server's RM requests into network messages of the module "RM"
// for the network through the router; the network's answers come back on
// the router's thread and are handled inside the phone OS, where they become
// RM blocks for the network server.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KavoNWMessage.h"
#include "SimTypes.h"

constexpr std::uint8_t RM_CONTROL_TASK_ID = 32;
constexpr std::uint16_t RM_WRAPPED_REQUEST = 5559;
constexpr std::uint16_t NET_RM_RESOURCE = 0x0A;  // the network server's resource
constexpr std::size_t RM_FOUND_MAX = 20;

// Request ids (the wrapped ones, 5501 + n).
constexpr std::uint16_t CS_POWER_OFF = 5501;
constexpr std::uint16_t NET_RM_REQUEST_REQ = 5502;
constexpr std::uint16_t RM_SERVICE_MODE_0 = 5545;
constexpr std::uint16_t RM_SERVICE_MODE_2 = 5547;
constexpr std::uint16_t CS_PLMN_NO_USER_SELECTION = 5550;
constexpr std::uint16_t CS_PLMN_PREPROG_SELECTION = 5551;
constexpr std::uint16_t CS_PLMN_SEARCH_REQ = 5553;  // byte 5 network type, byte 6 search mode
constexpr std::uint16_t CS_PLMN_MANUAL_SELECTION = 5554;  // bytes 5-7 the PLMN (BCD), byte 8 the CS value
constexpr std::uint16_t CS_PLMN_SELECTION_MODE = 5555;
constexpr std::uint16_t CS_SUSPEND = 5560;
constexpr std::uint16_t CS_RESUME = 5561;
constexpr std::uint16_t NET_RM_USER_RESELECTION_REQ = 5565;
constexpr std::uint16_t NET_RM_AVAILABLE_CANCEL_REQ = 5566;
constexpr std::uint16_t NET_RM_REGISTER_TO_INDICATED = 5567;
constexpr std::uint16_t RM_INFO_REQ = 5569;
// Bare messages.
constexpr std::uint16_t NET_RM_CS_DATA_INIT_OK = 5573;
constexpr std::uint16_t NET_RM_OPER_NAMES_CHANGED_IND = 5575;

// Entry of RM_CONTROL_TASK.
void rm_control_task_entry();
// The RM module's callback with the router: runs rm_sim_network_message
// inside the phone OS.
void rm_sim_rpc_callback(KavoNWMessage* message);
// An answer from the network (inside the phone OS); frees the message.
void rm_sim_network_message(KavoNWMessage* message);
// One request as the task handles it; frees it (tests call it directly).
void rm_sim_request(SimWord message);
// "RM -> NW" for direction 1, "NW -> RM" otherwise.
void rm_sim_trace(std::uint8_t direction, const char* name, const char* text);

// How the callback reaches the phone OS: the start installs the runtime's
// remote call, which runs `function` on a phone task and returns true, or
// false when the call could not be made (the message is then freed here).
using RmRemoteCall = bool (*)(void (*function)(SimWord), SimWord argument);
void rm_sim_remote_call_set(RmRemoteCall call);

// The network server's signal report, which the start installs: once in a
// cell the RM side starts it and hands it one sample. Without it the sample
// goes to the server as it is.
struct RmSignalReport {
    void (*start)();
    void (*sample)(std::uint8_t level, std::uint8_t quality);
};
void rm_sim_signal_report_set(const RmSignalReport* report);

// State, for tests.
std::uint8_t rm_sim_transaction();
std::uint8_t rm_sim_state();
std::size_t rm_sim_found_count();
void rm_sim_reset_for_test();
