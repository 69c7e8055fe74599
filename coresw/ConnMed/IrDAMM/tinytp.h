// TinyTP: credit-based flow control over the one IrLMP LSAP connection.
#pragma once

#include <cstdint>

// Services, chosen by the own LSAP of the connection.
constexpr std::uint8_t TINYTP_SVC_NONE = 0;
constexpr std::uint8_t TINYTP_SVC_OBEX = 1;     // own LSAP 2
constexpr std::uint8_t TINYTP_SVC_IRCOMM = 2;   // own LSAP 4
constexpr std::uint8_t TINYTP_SVC_LINK_MSG = 4; // own LSAP 5
constexpr std::uint8_t TINYTP_SVC_IRDIAL = 5;   // own LSAP 9
constexpr std::uint8_t TINYTP_SVC_GAMES = 6;    // own LSAP 7

constexpr std::uint8_t TINYTP_IDLE = 0;
constexpr std::uint8_t TINYTP_CONNECT_REQUESTED = 1;
constexpr std::uint8_t TINYTP_CONNECT_INDICATED = 2;
constexpr std::uint8_t TINYTP_CONNECTED = 3;

constexpr unsigned TINYTP_RXQ_SIZE = 4;
constexpr std::uint16_t TINYTP_PDU_MAX = 512;

// The largest SDU the link can carry.
struct tinytp_capacity {
    std::uint16_t max_sdu;
};

struct tinytp_stats {
    std::uint16_t flow_stops, flow_starts, stops_while_stopped, starts_while_running, drains_refused,
        rxq_drops;
};

struct tinytp_connection {
    std::uint8_t state;
    std::uint8_t service;
    std::uint8_t send_credit;
    std::uint8_t peer_credit;  // granted to the peer, not used yet
    std::uint16_t credit_owed;
    std::uint16_t max_sdu;
    std::uint8_t flow_stopped;
    std::uint8_t parked;
    std::uint16_t parked_length;
    std::uint8_t* parked_data;
    tinytp_stats stats;
};
extern tinytp_connection tinytp;

void tinytp_reset();
void tinytp_init();
std::uint8_t tinytp_connect_request(std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                                    const std::uint8_t* data, std::uint16_t length);
std::uint8_t tinytp_connect_svc1(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length);
std::uint8_t tinytp_connect_svc2(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length);
std::uint8_t tinytp_connect_svc4(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length);
std::uint8_t tinytp_connect_svc6(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length);
std::uint8_t tinytp_connect_indication(std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                                       tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length);
std::uint8_t tinytp_connect_response(std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                                     const std::uint8_t* data, std::uint16_t length);
std::uint8_t tinytp_connect_confirm(tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length);
std::uint8_t tinytp_data_request(const std::uint8_t* data, std::uint16_t length);
void tinytp_data_indication(const std::uint8_t* pdu, std::uint16_t length);
std::uint8_t tinytp_disconnect_request(const std::uint8_t* data, std::uint16_t length);
void tinytp_disconnect_indication(const std::uint8_t* data, std::uint16_t length);
std::uint8_t tinytp_no_credit();
void tinytp_flow_stop();
void tinytp_flow_start();
std::uint8_t tinytp_flow_open();
void tinytp_rxq_drain();

// Sends the parked SDU of service 1 when there is send credit: 0 sent or
// nothing parked, 7 no send credit (it stays parked).
std::uint8_t tinytp_parked_send();
// Received PDUs waiting in the receive queue.
unsigned tinytp_rxq_count();
