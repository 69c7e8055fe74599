// Stand-in for the IrDA stack's entries that the media module simulation
// uses: the indication dispatcher and the data input, the link messages of
// the media module, its connection record and state, its operations on the
// connection and its trace. It records what it is given for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tasks of the stack: the manager takes the discovery's OS messages, the
// link adapter the media module's timer values.
#include "irda_tasks.h"

struct tinytp_capacity;

void irda_kavo_rpc(std::uint32_t code);
// Takes the text (allocated with malloc) and frees it.
void irda_data_input(char* text, std::uint16_t length, std::uint16_t channel);

// ---- Link messages of the media module ----

// A link message of `size` bytes (header pointer): media 2, resource 0xD7,
// length size - 6, receiver and sender copied from the template when there
// is one; the rest cleared. Null when no phone memory is free or the size
// holds no header.
std::uint8_t* irda_zn_msg_new(const std::uint8_t* templ, std::uint32_t size);
void irda_zn_msg_free(std::uint8_t* message);

// ---- Media module state ----

constexpr unsigned IRDA_MM_SLOTS = 6;
constexpr std::uint8_t IRDA_SAP_NONE = 255;
constexpr unsigned IRDA_HINT_BYTES = 6;

// Media module states.
constexpr std::uint8_t IRDA_MM_IDLE = 3;
constexpr std::uint8_t IRDA_MM_DISCOVERING = 4;
constexpr std::uint8_t IRDA_MM_CLOSING = 6;
constexpr std::uint8_t IRDA_MM_REQUESTED = 8;
constexpr std::uint8_t IRDA_MM_STOPPED = 9;

// The devices a discovery found are IrLAP's discovery log
// (irlap_discovery_log); what the media module knows of each (its device key
// as service access point, found flags, LSAPs) is the manager's per-device
// table (irda_mgr_devices).

struct irda_mm_state_record {
    std::uint8_t state;
    std::uint8_t discovery_active;  // 0 or 1
    std::uint8_t requested_hint;    // 4, 16 or 64
    std::uint8_t service_selector;
    std::uint8_t* pending;  // the pending request (link message) or null
    std::uint8_t hint_buffer[8];
};
extern irda_mm_state_record irda_mm_state;

// ---- The connection ----

// Connection states.
constexpr std::uint8_t IRDA_CONN_FREE = 0;
constexpr std::uint8_t IRDA_CONN_CONNECTING = 2;
constexpr std::uint8_t IRDA_CONN_REQUESTED = 3;
constexpr std::uint8_t IRDA_CONN_CONNECTED = 4;
constexpr std::uint8_t IRDA_CONN_CLOSING = 6;

struct irda_mm_connection_record {
    std::uint8_t state;
    std::uint8_t kind;
    std::uint8_t slot;  // device slot index
    std::uint8_t hint;
    std::uint16_t ns_request;         // name-service request value
    std::uint16_t connect_parameter;
    std::uint8_t sap;  // the peer's service access point
    std::uint8_t further[6];
};
extern irda_mm_connection_record irda_mm_connection;

// A link-service reply for the connection: the link header, then these.
struct irda_mm_frame {
    std::uint8_t header[8];
    std::uint8_t sap;      // first payload byte: a service access point
    std::uint8_t type;     // 0: success
    std::uint8_t address;  // upper six bits: the service access point it comes from
    std::uint8_t hint;
    std::uint16_t request;  // the name-service request value it answers
};
static_assert(sizeof(irda_mm_frame) == 14);

// Takes the free record: 0 when taken, 1 when none is free.
std::uint8_t irda_mm_connection_take(irda_mm_connection_record* c);
// Asks the link name service for the peer's service access point unless the
// device's slot knows it (its key in irda_mgr_devices); a known one is copied
// into the record.
void irda_mm_sap_query(irda_mm_connection_record* c);
// Sends the connect request (resource 0xDB, message 5); state 3.
void irda_mm_connect_request(irda_mm_connection_record* c);
void irda_mm_connection_close(irda_mm_connection_record* c);
void irda_mm_sap_release(std::uint8_t sap);
// Closes the records whose hint has a bit of `mask`.
void irda_mm_close_hint(std::uint8_t mask);

// ---- Users of the stack not built yet ----
// Each call is recorded (see irda_standin_calls) as its name, then its
// numbers; data handed over is kept whole (irda_standin_data).

// The media module.
void irda_mm_status_ind(std::uint8_t status);
void irda_mm_link_down();
void irda_mm_start_complete();
void irda_mm_idle_notice();
void irda_mm_reset();
void irda_mm_open_obex(std::uint16_t sdu, const std::uint8_t* data, std::uint16_t length);
void irda_mm_open_games(std::uint16_t sdu, const std::uint8_t* data, std::uint16_t length);
void irda_mm_open_ircomm();
void irda_mm_open_irdial();
void irda_mm_obex_enabled(std::uint16_t sdu);
void irda_mm_games_enabled(std::uint16_t sdu);
void irda_mm_obex_data_in(const std::uint8_t* data, std::uint16_t length);
void irda_mm_games_data_in(const std::uint8_t* data, std::uint16_t length);
void irda_mm_pipe_tx();
void irda_mm_pipe_retry();
// IrCOMM.
void ircomm_event(char event);
void ircomm_rx(const std::uint8_t* data, std::uint16_t length);
void ircomm_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity,
                    std::uint32_t extra, const std::uint8_t* data, std::uint16_t length);
void ircomm_disconnect_indication();
void ircomm_init();
// IrDIAL.
void irdial_uplink_send();
void irdial_downlink_deliver();
void irdial_rx(const std::uint8_t* data, std::uint16_t length);
void irdial_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity,
                    std::uint32_t extra, const std::uint8_t* data, std::uint16_t length);
void irdial_disconnect_indication();
void irdial_reset();
// Link messages over infrared.
void irzn_send_segments();
void irzn_rx(const std::uint8_t* data, std::uint16_t length);
void irzn_connected(std::uint16_t segment);
void irzn_connect_confirmed(std::uint16_t segment);
void irzn_reset();
void irzn_forget();
// The field test's periodic report.
void ftd_report_send();

// The bytes handed to the data entries above, in order, by entry name
// ("obex", "games", "ircomm", "irdial", "irzn", and "open_obex",
// "open_games", "ircomm_connect", "irdial_connect" for their user data).
std::vector<std::uint8_t> irda_standin_data(const std::string& entry);
// Waits (at most `ms`) until `entry` has been handed at least `bytes` bytes.
bool irda_standin_wait_data(const std::string& entry, std::size_t bytes, unsigned ms);

// ---- Test records ----

std::vector<std::uint32_t> irda_standin_codes();
// The texts given to the data input, each with its channel.
std::vector<std::pair<std::string, std::uint16_t>> irda_standin_inputs();
// Every call above after the data input, in order:
// "msg_new <size>", "msg_free", "take", "sap_query <slot>",
// "name_request <slot>", "connect <sap>", "close", "release <sap>",
// "close_hint <mask>".
std::vector<std::string> irda_standin_calls();
// The state, the connection and the records back to their start: idle,
// inactive, every slot without device, service access point 255.
void irda_standin_clear();
// Waits (at most `ms`) until `count` codes have arrived; false on time-out.
bool irda_standin_wait_codes(std::size_t count, unsigned ms);
