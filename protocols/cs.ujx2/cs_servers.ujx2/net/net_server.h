// The network server NETServer (object 0x4F, resource 0x0A) of CS_MAIN_TASK:
// the registration state, searches and selections of networks, CS control,
// signal, names and the stored operator record for its clients, carried out
// against the radio-resource side (RM requests to RM_CONTROL_TASK, RM blocks
// back through the CS main task). One message at a time, in its task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gsm_lib.h"
#include "ooc.h"

constexpr std::uint16_t NET_SERVER_OBJECT = 0x4F;
constexpr std::uint8_t NET_SERVER_RESOURCE = 0x0A;
constexpr std::uint8_t NET_PMM_GROUP = 50;

// Messages of resource 0x0A.
constexpr std::uint8_t NET_REG_QUERY_REQ = 0x00;
constexpr std::uint8_t NET_REG_QUERY_RESP = 0x01;
constexpr std::uint8_t NET_REG_CHANGE_IND = 0x02;
constexpr std::uint8_t NET_SEARCH_REQ = 0x03;
constexpr std::uint8_t NET_SEARCH_RESP = 0x04;
constexpr std::uint8_t NET_SEARCH_CANCEL_REQ = 0x05;
constexpr std::uint8_t NET_SEARCH_CANCEL_RESP = 0x06;
constexpr std::uint8_t NET_SELECT_REQ = 0x07;
constexpr std::uint8_t NET_SELECT_RESP = 0x08;
constexpr std::uint8_t NET_SELECT_CANCEL_REQ = 0x09;
constexpr std::uint8_t NET_SELECT_CANCEL_RESP = 0x0A;
constexpr std::uint8_t NET_SIGNAL_QUERY_REQ = 0x0B;
constexpr std::uint8_t NET_SIGNAL_QUERY_RESP = 0x0C;
constexpr std::uint8_t NET_CS_CONTROL_REQ = 0x0D;
constexpr std::uint8_t NET_CS_CONTROL_RESP = 0x0E;
constexpr std::uint8_t NET_WAKEUP_REQ = 0x0F;
constexpr std::uint8_t NET_WAKEUP_RESP = 0x10;
constexpr std::uint8_t NET_CHANNEL_LOCK_REQ = 0x11;
constexpr std::uint8_t NET_CHANNEL_LOCK_RESP = 0x12;
constexpr std::uint8_t NET_CS_STATE_IND = 0x19;
constexpr std::uint8_t NET_INFO_QUERY_REQ = 0x1A;
constexpr std::uint8_t NET_INFO_QUERY_RESP = 0x1B;
constexpr std::uint8_t NET_SEL_MODE_SET_REQ = 0x1C;
constexpr std::uint8_t NET_SEL_MODE_SET_RESP = 0x1D;
constexpr std::uint8_t NET_SIGNAL_IND = 0x1E;
constexpr std::uint8_t NET_CAUSE_IND = 0x20;
constexpr std::uint8_t NET_OPER_RECORD_GET_REQ = 0x23;
constexpr std::uint8_t NET_OPER_RECORD_GET_RESP = 0x24;
constexpr std::uint8_t NET_OPER_RECORD_SET_REQ = 0x25;
constexpr std::uint8_t NET_OPER_RECORD_SET_RESP = 0x26;
constexpr std::uint8_t NET_TIME_IND = 0x27;
constexpr std::uint8_t NET_OPER_NAME_GET_REQ = 0x28;
constexpr std::uint8_t NET_OPER_NAME_GET_RESP = 0x29;
constexpr std::uint8_t NET_OPER_RECORD_IND = 0x2C;
constexpr std::uint8_t NET_LOCATE_REQ = 0x2D;
constexpr std::uint8_t NET_LOCATE_RESP = 0x2E;
constexpr std::uint8_t NET_LOCATE_END_REQ = 0x2F;
constexpr std::uint8_t NET_EVENT_IND = 0x31;
constexpr std::uint8_t NET_SERVICE_MODE_REQ = 0x32;
constexpr std::uint8_t NET_SERVICE_MODE_RESP = 0x33;
constexpr std::uint8_t NET_COMMON_MESSAGE = 0xF0;

// Sub-blocks not named by the parts below the server.
constexpr std::uint8_t NET_SB_SEL_MODE = 2;
constexpr std::uint8_t NET_SB_SIGNAL = 4;
constexpr std::uint8_t NET_SB_CHANNEL = 5;
constexpr std::uint8_t NET_SB_CS_VALUE = 17;
constexpr std::uint8_t NET_SB_RESUME_DATA = 19;
constexpr std::uint8_t NET_SB_RESUME_TYPE = 21;

// RM blocks the server takes beyond those the RM side names.
constexpr std::uint16_t RM_NET_SELECT_CANCEL_CNF = 6;
constexpr std::uint16_t RM_NET_SIGNAL_QUERY_CNF = 9;
constexpr std::uint16_t RM_NET_SIM_REFRESH_IND = 16;
constexpr std::uint16_t RM_NET_KEY_WATCH_IND = 17;
constexpr std::uint16_t RM_NET_NOT_SERVED_IND = 19;
constexpr std::uint16_t RM_NET_LOCATION_IND = 23;
constexpr std::uint16_t RM_NET_LOCATION_MEAS_IND = 24;
constexpr std::uint16_t RM_NET_LOCATE_CNF = 25;
constexpr std::uint16_t RM_NET_LOCATION_CAUSE_IND = 26;
constexpr std::uint16_t RM_NET_EVENT_IND = 27;
constexpr std::uint16_t RM_NET_CS_DOWN = 28;
constexpr std::uint16_t RM_NET_REANNOUNCE = 29;

extern const OocClass NETServer_Class;

// The start table's create function (object 0x4F).
void NETServer_create(std::uint16_t object);
// Tests: unregisters the server and forgets every state.
void NETServer_delete();
void* NETServer_object();
// Tests: the server's state as after its construction, without the
// framework's registration (the ports carry what it sends).
void net_server_start_for_test();

// The handler of message-in: a KMF message with its sender's proxy and
// key, or an RM block (no proxy, key 0), which it frees.
void net_server_message(void* sender, std::uint8_t* payload, std::uint16_t key);

// The restore-defaults entry of group 50 (reason 0); 0 when it acted.
std::uint8_t net_server_restore(std::uint8_t reason);

// Where the server's messages go. The defaults are the framework's sends
// with the server as sender and os_msg_send_wait to RM_CONTROL_TASK.
struct NetServerPorts {
    void (*respond)(void* to, std::uint8_t* payload);        // the KMF response
    void (*indicate)(std::uint8_t* payload);                  // to every subscriber
    void (*to_resource)(std::uint8_t resource, std::uint8_t* payload);
    void (*rm_request)(std::uint8_t* request);                // a phone OS block
    void (*state_ack)(int ack);
};
void net_server_ports_set(const NetServerPorts* ports);  // null: the defaults

// Every message the server sends, as sent (after the ports ran): tests and
// the booted phone's checks.
struct NetServerSent {
    std::uint8_t kind;  // 0 response, 1 indication, 2 to a resource, 3 RM request
    std::uint8_t resource;
    std::vector<std::uint8_t> bytes;
};
void net_server_observer_set(void (*observer)(const NetServerSent& sent));

// The SIM's name string kept from its last read (UCS-2, terminated) and its
// length; null and 0 when none is kept.
const gsm_ucs2* net_sim_name_string_get(std::uint16_t* ucs2_char_count);

// State, for tests.
std::uint16_t net_server_state();
std::uint8_t net_server_rm_transaction();
bool net_server_registered();
std::uint8_t net_server_selection_mode();
// The two bytes of the last signal report.
void net_server_signal(std::uint8_t* first, std::uint8_t* second);
