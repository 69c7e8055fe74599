// The RS232 medium (media 0x04): the serial data port behind the data
// cable. Activated, it registers the PC as a dynamic device and carries
// line data to and from a terminal adapter port or, once a link pipe is
// open to it, as pipe data messages; it mirrors the line's control signals
// as messages of resource 0x1C and answers media control. All of it runs in
// RS232_TASK; the serial driver below it runs the UART.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "zn.h"

constexpr std::uint8_t RS232_MM_TIMER = 6;
constexpr std::uint8_t RS232_RX_TIMER = 7;
constexpr std::uint8_t RS232_ACI_BUSY_TIMER = 10;
constexpr std::uint8_t RS232_MODE_CHANGE_TIMER = 12;
constexpr std::uint8_t RS232_MODE_CHANGE_RESOURCE = 0;  // the OS semaphore the mode change waits on
constexpr std::uint32_t RS232_NAME_HOST = 0x000201D9;
constexpr std::uint32_t RS232_NAME_LINK = 0x00050536;
constexpr unsigned RS232_PIPE_PENDING = 10;
constexpr std::uint32_t RS232_THROTTLE_ON = 4800;
constexpr std::uint32_t RS232_THROTTLE_OFF = 3200;

extern const zn_media_module rs232_media_module;

std::uint8_t rs232_media_send(std::uint8_t* message);
bool rs232_media_ready();
void rs232_media_hook_a();
void rs232_media_hook_b();
// Queues line data (pointing RS232_HEADER_ROOM bytes into a message block,
// which the medium frees once sent or dropped).
void rs232_tx_enqueue(std::uint8_t* data, std::uint16_t length);
void rs232_signal_set(std::uint16_t bits, bool on);

// One message of RS232_TASK's queue; the task's loop.
void rs232_task_msg(SimWord word);
void rs232_task();

// What the driver asks of the medium.
void rs232_media_line_state_clear();
void rs232_media_line_format_init();
void rs232_media_speed_code_store(std::uint8_t code);
void rs232_media_line_format_store(std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed_code,
                                   std::uint8_t parity);
void rs232_media_tx_accounting_clear();
bool rs232_media_strip_wanted();
// Received line data (in a block with link header room): to the pipe, to
// the terminal adapter port, or freed.
void rs232_media_rx_data(std::uint8_t* data, std::uint16_t count);

// Test hooks.
struct rs232_media_state {
    bool active;
    std::uint8_t host_device;
    bool port;
    bool link_mode;
    std::uint8_t pipe_state;
    bool pipe_data;
    bool flow_stopped;
    unsigned pipe_pending;
    std::uint32_t queued;
    bool throttled;
    std::uint8_t data_bits, stop_bits, parity, speed_code, rx_mode;
    std::uint16_t signal_mask, signal_value;
    bool report_outstanding;
};
rs232_media_state rs232_media_state_get();
