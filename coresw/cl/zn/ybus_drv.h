// The YBUS driver: frames (YBUS frame bytes with a big-endian length) leave
// as 16-bit words through a 260-byte transmit ring, one word per transmit
// interrupt; received bytes run through a byte-wise state machine in the
// receive interrupt into a 256-byte receive ring, and each complete frame
// with a good checksum reaches YBUS_TASK as a message block whose length
// field is in host order with bit 15 set.
#pragma once

#include <atomic>
#include <cstdint>

#include "SimTypes.h"

constexpr std::uint8_t OS_TASK_ID_YBUS = 2;
constexpr unsigned YBUS_RX_RING_SIZE = 256;
constexpr unsigned YBUS_TX_RING_SIZE = 260;
constexpr unsigned YBUS_MSG_DATA_LENGTH = 120;
constexpr unsigned YBUS_FOOTER_SIZE = 2;
constexpr std::uint16_t YBUS_RX_FRAME_MARK = 0x8000;

constexpr std::uint8_t YBUS_RX_INIT = 1;
constexpr std::uint8_t YBUS_TX_INIT = 2;
constexpr std::uint8_t YBUS_TX_RESET_INIT = 4;
constexpr std::uint8_t YBUS_RX_RESET_INIT = 5;
constexpr std::uint8_t YBUS_NORMAL_SLEEP = 1;
constexpr std::uint8_t YBUS_DEACTIVATE_SLEEP = 2;

// The local messages the handlers post to YBUS_TASK: message words of
// their own range, apart from timer expiries and message blocks.
constexpr SimWord YBUS_LOCAL_BASE = 0x1000;
constexpr SimWord YBUS_MSG_ACTIVITY = YBUS_LOCAL_BASE + 0xB0;
constexpr SimWord YBUS_MSG_SLEEP_STOP = YBUS_LOCAL_BASE + 0xC0;
constexpr SimWord YBUS_MSG_FRAME_START = YBUS_LOCAL_BASE + 0xD0;
constexpr SimWord YBUS_MSG_FRAME_END = YBUS_LOCAL_BASE + 0xE0;
constexpr SimWord YBUS_MSG_TX_EMPTY = YBUS_LOCAL_BASE + 0xF0;
inline bool ybus_local_msg(SimWord w) { return w >= YBUS_LOCAL_BASE && w < YBUS_LOCAL_BASE + 0x100; }

// The rings the medium allocates at activation (receive 256 bytes,
// transmit 260 bytes); null detaches them.
void ybus_drv_rings_set(std::uint8_t* rx_ring, std::uint8_t* tx_ring);

void ybus_drv_start();
void ybus_drv_init(std::uint8_t reason);
void ybus_frame_write(std::uint8_t* frame);
bool ybus_tx_room(unsigned bytes);
void ybus_drv_sleep(std::uint8_t reason);
bool ybus_drv_idle();
void ybus_uart_setup();
void ybus_wake_mode();

// Fast-interrupt handlers (slots 7, 8 and 6).
void ybus_rx_isr(int slot);
void ybus_tx_isr(int slot);
void ybus_wake_isr(int slot);
void ybus_rx_frame_deliver(SimWord size, SimWord status, SimWord, SimWord);

// The medium's flag: a frame waits for room in the transmit ring; the
// transmit handler clears it and posts 0xF0 once the ring is empty.
extern std::atomic<bool> ybus_tx_pending;

struct ybus_drv_counters {
    std::uint8_t line_errors_a;
    std::uint8_t line_errors_b;
    std::uint8_t checksum_errors;
    std::uint32_t dropped;  // frames and bytes the receive ring had no room for
};
ybus_drv_counters ybus_drv_counters_get();
void ybus_drv_counters_clear();
