// Link messages over IrDA: link messages for the PC cut into TinyTP SDUs on
// the connection of own LSAP 5 (service 4), messages from the PC rebuilt
// from that stream and handed to the link layer.
#pragma once

#include <cstdint>

struct irzn_state {
    std::uint16_t segment;  // largest SDU
    std::uint8_t peer_device;  // 0xFF none
    // Sending.
    std::uint8_t* tx;  // owned copy, length field big-endian
    std::uint16_t tx_total, tx_sent;
    // Receiving.
    std::uint8_t rx_header[6];
    std::uint8_t rx_header_count;
    std::uint8_t* rx;  // owned block, allocated when the header is complete
    std::uint16_t rx_total, rx_count;
};
extern irzn_state irzn;

void irzn_connected(std::uint16_t segment);
void irzn_connect_confirmed(std::uint16_t segment);
// Takes the link message: 1 taken, 0 refused (the caller frees it then).
std::uint8_t irzn_send(std::uint8_t* message);
void irzn_send_segments();  // IRDA_TASK work 89 and TinyTP credit for service 4
void irzn_rx(const std::uint8_t* data, std::uint16_t length);
void irzn_reset();
void irzn_forget();
std::uint8_t irzn_peer_device();
// The media module's own requests: media 2, resource 0xD7, message 9,
// sub-block 20 and the code in byte 11.
std::uint8_t irzn_is_request_c8(const std::uint8_t* message);
std::uint8_t irzn_is_request_c9(const std::uint8_t* message);
std::uint8_t irzn_is_request_ca(const std::uint8_t* message);
std::uint8_t irzn_is_request_cb(const std::uint8_t* message);
std::uint8_t irzn_is_request_cc(const std::uint8_t* message);
std::uint8_t irzn_is_request_cd(const std::uint8_t* message);
std::uint8_t irzn_is_request_ce(const std::uint8_t* message);

// Trace ids at the entries other layers call.
constexpr std::uint32_t IRZN_TRACE_CONNECTED = 0x410100;  // u16 segment
constexpr std::uint32_t IRZN_TRACE_CONFIRMED = 0x410101;  // u16 segment
constexpr std::uint32_t IRZN_TRACE_RX = 0x410102;         // the SDU
constexpr std::uint32_t IRZN_TRACE_RESET = 0x410103;
constexpr std::uint32_t IRZN_TRACE_FORGET = 0x410104;
constexpr std::uint32_t IRZN_TRACE_SEND_SEGMENTS = 0x410105;
