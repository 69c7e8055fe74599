// IrDIAL: the dial-up modem service over TinyTP (own LSAP 9, service 5), a
// byte pipe between the peer and the terminal adapter.
#pragma once

#include <cstdint>

struct tinytp_capacity;
struct TerminalAdapter;

void irdial_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity,
                    std::uint32_t extra, const std::uint8_t* data, std::uint16_t length);
void irdial_rx(const std::uint8_t* data, std::uint16_t length);
void irdial_disconnect_indication();
void irdial_uplink_send();      // IRDA_TASK work 54 and IRDA_IRDIAL_TTP_TX_TIMER
void irdial_downlink_deliver(); // IRDA_TASK work 55 and IRDA_IRDIAL_DCE_TX_TIMER
void irdial_port_attach(TerminalAdapter* port);
void irdial_reset();
// The result code found in the adapter's output (0 OK ... 6 CARRIER, 7
// none) and where its text starts.
std::uint8_t irdial_result_find(const std::uint8_t* data, std::uint16_t length, std::uint16_t* at);
// True while not idle: the pipe end point of object type 32 has an IrDIAL
// object to hand its pipe to.
bool irdial_active();
// The mode (0 idle, 1 connected, 2 command, 3 data) and the entries waiting
// in the uplink (0) or downlink (1) FIFO: for the field test and tests.
std::uint8_t irdial_mode();
std::uint32_t irdial_fifo_entries(std::uint8_t downlink);

constexpr std::uint32_t IRDIAL_TRACE_CONNECT = 0x3E0400;
constexpr std::uint32_t IRDIAL_TRACE_RX = 0x3E0401;  // the SDU
constexpr std::uint32_t IRDIAL_TRACE_DISCONNECT_IND = 0x3E0402;
constexpr std::uint32_t IRDIAL_TRACE_RESET = 0x3E0403;
