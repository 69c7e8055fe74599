// The serial driver of the RS232 medium: the accessory interface's UART on
// port 0. Received bytes collect in a work block from the receive handler
// and reach RS232_TASK every 4 ticks, or early after 900 bytes; a PC that
// starts typing "AT" selects the line format; the transmit handler feeds
// the FIFO from the medium's transmit queue; the plug-and-play modem
// identification leaves as line data.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint8_t OS_TASK_ID_RS232 = 3;
constexpr int RS232_WAKE_SOURCE = 21;
constexpr int RS232_TX_SOURCE = 22;
constexpr int RS232_RX_SOURCE = 23;
constexpr int RS232_AT_SOURCE = 2;
constexpr int RS232_AT_SLOT = 6, RS232_RX_SLOT = 7, RS232_TX_SLOT = 8;

// Bytes of link header room in front of line data, so that a data block
// can become a pipe data message.
constexpr unsigned RS232_HEADER_ROOM = 11;
constexpr unsigned RS232_RX_DATA_SIZE = 1200;
constexpr unsigned RS232_RX_EARLY = 900;
constexpr unsigned RS232_PNP_TEXT_LENGTH = 65;

// The receive work record; `data` points RS232_HEADER_ROOM bytes into a
// message block.
struct rs232_rx_work {
    std::uint16_t count;
    std::uint16_t flags;  // bit 0: the early notice has been posted
    std::uint8_t* data;
};

// A node of the transmit queue; `data` points RS232_HEADER_ROOM bytes into a
// message block, which goes with the node.
struct rs232_tx_node {
    rs232_tx_node* next;
    std::uint8_t* data;
    std::uint16_t length;
};

// RS232_TASK's local messages: records whose first byte is 0xFE, then the
// type. Types 1, 3, 4 and 5 are constant records; type 2 is a memory block
// carrying data to send.
constexpr std::uint8_t RS232_LOCAL_MARK = 0xFE;
constexpr std::uint8_t RS232_LOCAL_TX_DONE = 1;
constexpr std::uint8_t RS232_LOCAL_TX_DATA = 2;
constexpr std::uint8_t RS232_LOCAL_TX_RESUME = 3;
constexpr std::uint8_t RS232_LOCAL_RX_EARLY = 4;
constexpr std::uint8_t RS232_LOCAL_ACCESSORY = 5;
struct rs232_local_msg {
    std::uint8_t mark;
    std::uint8_t type;
    std::uint16_t length;  // type 2
    std::uint8_t* data;    // type 2
};
// The constant record of a type other than 2, as a message word.
SimWord rs232_local_word(std::uint8_t type);
bool rs232_local_constant(SimWord word);

// The UART as the driver reads it: the receive FIFO (the bytes waiting, at
// most 15), the four-bit line status, the transmit FIFO pointers and the
// transmit data register. Tests put a UART of their own in its place (null
// restores the accessory interface's).
struct rs232_uart_access {
    unsigned (*rx_read)(std::uint8_t* buffer);
    std::uint8_t (*status)();
    std::uint16_t (*tx_pointers)();
    void (*tx_write)(const std::uint8_t* bytes, unsigned n);
};
void rs232_uart_access_use(const rs232_uart_access* access);

void rs232_drv_start();
void rs232_drv_stop();
void rs232_rx_reset();
void rs232_rx_process();
void rs232_tx_fill();
void rs232_line_format_set(std::uint8_t data_bits, std::uint8_t parity, std::uint8_t stop_bits);
void rs232_line_output_on();
void rs232_line_output_off();
// The identification text from the product name (product text 0).
void rs232_pnp_id_prepare();
// The same from a given name of `length` bytes (a terminating zero within
// them ends it): the four characters from its first digit replace each
// "XXXX" of the template; with fewer the template stays.
void rs232_pnp_id_prepare_from(const char* name, std::uint16_t length);
// The identification text as prepared (65 characters, not terminated).
const char* rs232_pnp_text();
void rs232_accessory_callback_set(void (*operation)());
void (*rs232_accessory_callback_get())();

// Fast-interrupt handlers.
void rs232_rx_isr(int slot);
void rs232_tx_isr(int slot);
void rs232_autobaud_isr(int slot);

// Speed codes of the terminal adapter: 19 for a speed without one; 0 bit/s
// for a code without a speed.
constexpr std::uint8_t RS232_SPEED_CODE_NONE = 19;
std::uint8_t rs232_speed_code(std::uint32_t bits_per_second);
std::uint32_t rs232_code_speed(std::uint8_t code);
// Waits (at most 10000 status reads) for the transmitter to empty, then
// sets the speed.
void rs232_speed_change(std::uint32_t bits_per_second);

// The transmit queue (RS232_TASK only): a type-2 record's block appended
// (false, block freed, without memory for the node); the head block sent
// (its length, 0 without one); suspension; a single character held while
// a block is being sent (false: nothing is being sent).
bool rs232_tx_queue_add(std::uint8_t* data, std::uint16_t length);
std::uint16_t rs232_tx_block_done();
void rs232_tx_suspend();
void rs232_tx_resume();
bool rs232_tx_suspended();
bool rs232_tx_busy();
bool rs232_tx_char_hold(std::uint8_t character);

struct rs232_drv_counters {
    std::uint32_t line_errors;  // status errors and bytes a full work block could not take
    std::uint16_t rx_count;     // bytes in the current work block
    bool at_armed;
    std::uint16_t tx_sent;         // bytes of the head block written
    std::uint16_t tx_head_length;  // 0 without a head block
};
rs232_drv_counters rs232_drv_counters_get();
