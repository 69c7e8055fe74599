// IrLMP: the station and LSAP state machines, the LM-PDUs they send, the
// service primitives of the layers above, the phone's IAS client, the LSAP 8
// echo service and the connectionless data on LSAP 0x70.
#pragma once

#include <cstdint>

// LSAP selectors of the phone.
constexpr std::uint8_t IRLMP_LSAP_IAS = 0;
constexpr std::uint8_t IRLMP_LSAP_IAS_CLIENT = 1;
constexpr std::uint8_t IRLMP_LSAP_OBEX = 2;
constexpr std::uint8_t IRLMP_LSAP_IRCOMM = 4;
constexpr std::uint8_t IRLMP_LSAP_LINK_MSG = 5;
constexpr std::uint8_t IRLMP_LSAP_GAMES = 7;
constexpr std::uint8_t IRLMP_LSAP_ECHO = 8;
constexpr std::uint8_t IRLMP_LSAP_IRDIAL = 9;
constexpr std::uint8_t IRLMP_LSAP_CONNECTIONLESS = 0x70;

// LM events.
enum irlmp_event : std::uint8_t {
    IRLMP_DISCOVER = 128,
    IRLMP_CONNECT_LINK = 129,
    IRLMP_DISCONNECT_LINK = 130,
    IRLMP_LINK_DOWN = 131,
    IRLMP_LINK_UP_SECONDARY = 132,
    IRLMP_LINK_UP_PRIMARY = 133,
    IRLMP_LSAP_CONNECT = 134,
    IRLMP_LSAP_ACCEPT = 135,
    IRLMP_LSAP_DISCONNECT = 137,
    IRLMP_DISCOVERY_CONFIRM = 144,
    IRLMP_CONNECT_IND = 145,
    IRLMP_DISCONNECT_IND = 146,
    IRLMP_CONNECT_CONFIRM = 147,
    IRLMP_DATA_IND = 148,
    IRLMP_UI_IND = 149,
    IRLMP_LINK_TEST = 150,
    IRLMP_DISCOVERY_STARTED = 152,
    IRLMP_INIT = 255,
};

// Classes of irlmp_pdu_classify.
enum irlmp_pdu_class : std::uint8_t {
    IRLMP_PDU_CONNECT = 1,
    IRLMP_PDU_DISCONNECT = 2,
    IRLMP_PDU_ACCESS = 3,
    IRLMP_PDU_CONNECT_CONFIRM = 4,
    IRLMP_PDU_ACCESS_CONFIRM = 5,
    IRLMP_PDU_CONTROL = 6,
    IRLMP_PDU_DATA = 7,
};

// Station states.
constexpr std::uint8_t IRLMP_ST_UNINIT = 0;
constexpr std::uint8_t IRLMP_ST_DISCONNECTED = 1;
constexpr std::uint8_t IRLMP_ST_CONNECTING = 2;
constexpr std::uint8_t IRLMP_ST_DISCOVERING = 3;
constexpr std::uint8_t IRLMP_ST_CONNECTED = 4;

// LSAP pairs on which the LM-PDUs go.
struct irlmp_lsap_pair {
    std::uint8_t peer;
    std::uint8_t own;
};
constexpr unsigned IRLMP_PAIR_IAS = 0;
constexpr unsigned IRLMP_PAIR_SERVICE = 1;
constexpr unsigned IRLMP_PAIR_CLIENT = 2;
constexpr unsigned IRLMP_PAIR_REFUSAL = 3;
extern irlmp_lsap_pair irlmp_pairs[4];

// Machine states, for tests and the field test.
struct irlmp_machines {
    std::uint8_t station;
    std::uint8_t service;
    std::uint8_t ias_server;
    std::uint8_t ias_client;
};
extern irlmp_machines irlmp_state;

// Control PDU kinds of irlmp_control_pdu_send.
constexpr std::uint8_t IRLMP_CTRL_CONNECT = 1;
constexpr std::uint8_t IRLMP_CTRL_DISCONNECT = 2;
constexpr std::uint8_t IRLMP_CTRL_CONFIRM = 4;
constexpr std::uint8_t IRLMP_CTRL_DISCONNECT_ALT = 8;  // also a disconnect

// Pending control data: the reason of the next disconnect PDU and the user
// data of the next control PDU (an owned copy, consumed by that PDU).
constexpr std::uint16_t IRLMP_USER_DATA_MAX = 512;
struct irlmp_pending_control {
    std::uint8_t reason;
    std::uint16_t length;
    std::uint8_t* data;  // phone memory, or null
};
extern irlmp_pending_control irlmp_pending;

// Connection control.
void irlmp_station_event(std::uint8_t event);
void irlmp_lsap_broadcast(std::uint8_t event);
void irlmp_service_lsap_event(std::uint8_t event);
void irlmp_ias_server_event(std::uint8_t event);
void irlmp_ias_client_event(std::uint8_t event);
std::uint8_t irlmp_pdu_classify(const std::uint8_t* info);
// The same for a received information field of `length` bytes: 0 when it
// is too short for its LM header (2 bytes, 3 for a control PDU).
std::uint8_t irlmp_pdu_classify(const std::uint8_t* info, std::uint16_t length);

// Frame senders.
void irlmp_data_pdu_send(const std::uint8_t* data, std::uint16_t length);
void irlmp_control_pdu_send(std::uint8_t kind, unsigned pair);
struct irda_frame;
void irlmp_ias_header_build(irda_frame* frame, std::uint8_t role, std::uint8_t control);
void ias_answer_frame_send(std::uint8_t answer);
// The value form an answer identifier is sent with: an IAS value type, 0 for
// none (the frame ends after the return code).
std::uint8_t ias_answer_value_form(std::uint8_t answer);
void irlmp_ui_frame_send(const std::uint8_t* data, std::uint16_t length);

// Service primitives: 0 passed on, 1 invalid arguments.
std::uint8_t irlmp_discovery_request(std::uint8_t slots);
std::uint8_t irlmp_link_connect_request(std::uint32_t peer);
std::uint8_t irlmp_lsap_connect_request(std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                                        const std::uint8_t* data, std::uint16_t length);
std::uint8_t irlmp_lsap_connect_response(std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                                         const std::uint8_t* data, std::uint16_t length);
std::uint8_t irlmp_lsap_disconnect_request(std::uint8_t reason, const std::uint8_t* data, std::uint16_t length,
                                           std::uint8_t own);
std::uint8_t irlmp_link_disconnect_request(std::uint8_t reason, const std::uint8_t* data, std::uint16_t length);
std::uint8_t irlmp_data_request(const std::uint8_t* data, std::uint16_t length);
void irlmp_fast_poll_set();
void irlmp_fast_poll_clear();
extern std::uint8_t irlmp_fast_poll;

// IAS client.
std::uint8_t ias_query_send(std::uint8_t query);
// `answer`: the bytes after the IAS control byte. Besides the codes 0, 4, 5,
// 19 and 20: IAS_ANSWER_TRUNCATED when a length runs past the frame.
std::uint8_t ias_answer_parse(const std::uint8_t* answer, std::uint16_t length);
constexpr std::uint8_t IAS_ANSWER_TRUNCATED = 3;

// Connectionless data on LSAP 0x70.
constexpr std::uint16_t IRLMP_UI_SEGMENT = 60;
constexpr std::uint16_t IRLMP_UI_MESSAGE_MAX = 900;
void irlmp_connectionless_send(const std::uint8_t* data, std::uint16_t length);
void irlmp_connectionless_receive(const std::uint8_t* data, std::uint16_t length);
void irlmp_connectionless_abort();
struct irlmp_connectionless_state {
    std::uint8_t expected;   // index of the next segment
    std::uint8_t one_based;  // the peer numbers its segments from 1
    std::uint8_t* buffer;    // IRLMP_UI_MESSAGE_MAX bytes of phone memory, or null
    std::uint16_t position;
};
extern irlmp_connectionless_state irlmp_cl;
