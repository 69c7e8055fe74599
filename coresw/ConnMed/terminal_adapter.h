// The terminal adapter: joins a serial port (the serial driver, IrCOMM or
// IrDIAL) to the peer object that serves the port over the link (CommPep).
// Towards the port it calls the callbacks the port installs; the port calls
// the indication functions below; towards the peer it sends framework
// events. Flow control both ways, the "+++" escape with guard times, a
// queue while the peer is suspended and the echo in command mode.
#pragma once

#include <cstdint>

#include "ooc.h"

// Data blocks handed between port and adapter: the data begin this many
// bytes after the block start; whoever receives a block with its length
// owns it (kmf_block_free(data - TA_HEADER_ROOM)).
constexpr unsigned TA_HEADER_ROOM = 11;

// The port's callbacks, each given the port's user value first.
struct ta_port_callbacks {
    void (*data_to_port)(SimWord user, std::uint8_t* data, std::uint16_t length);  // takes the block
    void (*port_signal)(SimWord user, std::uint8_t value);
    void (*flushed)(SimWord user);
    void (*line_params)(SimWord user, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3, std::uint8_t p4);
    void (*flow_stopped)(SimWord user);
    void (*flow_resumed)(SimWord user);
    void (*flow_char)(SimWord user, std::uint8_t character);
    void (*callback8)(SimWord user);
    void (*line_state)(SimWord user, std::uint8_t which, std::uint8_t value);
    void (*hw_flow)(SimWord user, std::uint8_t go);
    void (*callback11)(SimWord user, std::uint8_t on);
    void (*callback12)(SimWord user, std::uint8_t on);
    void (*callback13)(SimWord user, std::uint8_t on);
    void (*flow_settings)(SimWord user, std::uint8_t to_port, std::uint8_t from_port);
    void (*deleted)(SimWord user);
    std::uint8_t (*query)(SimWord user);
};

constexpr unsigned TA_QUEUE_SIZE = 20;
constexpr unsigned TA_SLOTS = 10;

struct ta_queued {
    std::uint8_t* data;  // block + TA_HEADER_ROOM
    std::uint16_t length;
};

struct TerminalAdapter {
    OocObject object;
    void* peer;
    std::uint8_t to_port_mode;    // 1 software, 2 hardware, 3 both
    std::uint8_t from_port_mode;
    std::uint8_t filter;          // 5 removes recognised XON and XOFF
    std::uint8_t escape_count, escape_pending, guard_elapsed;
    std::uint8_t escape_char;     // '+'
    std::uint8_t guard_time;      // 20 ms units
    std::uint8_t data_mode;       // 1 command, 2 data
    std::uint8_t port_mode, port_value;
    ta_port_callbacks callbacks;
    bool callbacks_set;
    SimWord user;
    std::uint8_t xoff, xon;
    std::uint8_t slot;
    std::uint8_t entry;  // 0 or 1 within the slot; its guard timer TA_TIMER_0 + 2 * slot + entry
    std::uint8_t suspended, stopped_by_signal, held_signal;
    std::uint8_t queue_count;
    ta_queued queue[TA_QUEUE_SIZE];
    std::uint8_t line_byte;
};
extern const OocClass TerminalAdapter_Class;

// Adapter events (to the adapter: from its port and from its peer) and the
// events it sends its peer.
constexpr std::uint16_t TA_EV_PORT_DATA = 0xC01E;
constexpr std::uint16_t TA_EV_PORT_C020 = 0xC020;
constexpr std::uint16_t TA_EV_PORT_LINE = 0xC021;
constexpr std::uint16_t TA_EV_PORT_C022 = 0xC022;
constexpr std::uint16_t TA_EV_PORT_SIGNAL = 0xC023;
constexpr std::uint16_t TA_EV_PORT_C024 = 0xC024;
constexpr std::uint16_t TA_EV_PORT_FLOW = 0xC025;
constexpr std::uint16_t TA_EV_PORT_FLOW_SET = 0xC026;
constexpr std::uint16_t TA_EV_PORT_INIT = 0xC027;

// A new adapter for `peer` in adapter slot `slot` (0 to 9); null when both
// entries of the slot are taken.
TerminalAdapter* ta_create(void* peer, std::uint8_t slot);
void ta_delete(TerminalAdapter* adapter);

// Port side; each does nothing for a null adapter.
void ta_port_init(TerminalAdapter* adapter, const ta_port_callbacks* callbacks, SimWord user);
void ta_port_data_ind(TerminalAdapter* adapter, std::uint8_t* data, std::uint16_t length);  // takes the block
void ta_port_ind_c021(TerminalAdapter* adapter, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3, std::uint8_t p4);
void ta_port_ind_c020(TerminalAdapter* adapter, std::uint8_t value);
void ta_port_ind_c022(TerminalAdapter* adapter, std::uint8_t value);
void ta_port_ind_c023(TerminalAdapter* adapter, std::uint8_t on);
void ta_port_ind_c024(TerminalAdapter* adapter);
void ta_port_flow_ind(TerminalAdapter* adapter, std::uint8_t go);
void ta_port_flow_set(TerminalAdapter* adapter, std::uint8_t to_port, std::uint8_t from_port, std::uint8_t filter);
void ta_port_flow_modes_get(TerminalAdapter* adapter, std::uint8_t* from_port, std::uint8_t* to_port);
std::uint16_t ta_parity_apply(std::uint8_t* data, std::uint16_t count, std::uint8_t stop_bits, std::uint8_t parity);
void ta_strip_bit7(std::uint8_t* data, std::uint16_t count);

// TERMINAL_ADAPTER_TASK: the guard timers (messages 228 + n) and message 177.
void TERMINAL_ADAPTER_TASK_entry();
void ta_task_message(SimWord message);
// The adapter table's entry n (2 * slot + entry), or null.
TerminalAdapter* ta_table_entry(unsigned n);
