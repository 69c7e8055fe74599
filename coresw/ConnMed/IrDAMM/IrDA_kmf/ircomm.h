// IrCOMM 9-wire cooked service over TinyTP (own LSAP 4, service 2): the
// peer is the DTE, the terminal adapter behind its port the DCE.
#pragma once

#include <cstdint>

struct tinytp_capacity;
struct TerminalAdapter;

void ircomm_connect(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, tinytp_capacity* capacity,
                    std::uint32_t extra, const std::uint8_t* data, std::uint16_t length);
void ircomm_disconnect_indication();
void ircomm_rx(const std::uint8_t* data, std::uint16_t length);
void ircomm_event(char event);  // IRDA_TASK work 41 to 51 and the two timers
void ircomm_port_attach(TerminalAdapter* port);
void ircomm_port_ready(std::uint8_t flag);
void ircomm_init();
void ircomm_params_parse(std::uint8_t length, const std::uint8_t* params);
// True while a connection is up (state 1 or 2): the pipe end point of
// object type 1 has an IrCOMM object to hand its pipe to.
bool ircomm_active();
// The state (0 idle, 1 connected, 2 data phase) and the entries waiting in
// the uplink (0) or downlink (1) FIFO: for the field test and tests.
std::uint8_t ircomm_state();
std::uint32_t ircomm_fifo_entries(std::uint8_t downlink);

constexpr std::uint32_t IRCOMM_TRACE_CONNECT = 0x3E0300;
constexpr std::uint32_t IRCOMM_TRACE_DISCONNECT_IND = 0x3E0301;
constexpr std::uint32_t IRCOMM_TRACE_RX = 0x3E0302;     // the SDU
constexpr std::uint32_t IRCOMM_TRACE_EVENT = 0x3E0303;  // u8 event
constexpr std::uint32_t IRCOMM_TRACE_INIT = 0x3E0304;
