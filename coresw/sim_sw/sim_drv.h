// The SIM character driver: the byte level under the SIM link layer. It
// hands command bytes to the simulated card, collects the card's answer
// byte by byte (the answer to reset by its announced length, T=0 answers by
// their procedure byte or status word), runs the character waiting timer
// (SIM_LWL_TIMER) and posts one event per completed answer to the link
// layer's fast queue.
//
// Sending runs in the link layer task; receiving runs in the task that
// delivers the card's bytes. Phone tasks run one at a time, so the two
// share the driver state without locks.
#pragma once

#include <cstddef>
#include <cstdint>

// Driver states.
enum : std::uint8_t {
    SIM_DRV_IDLE = 2,
    SIM_DRV_SENDING = 3,
    SIM_DRV_WAITING = 4,
    SIM_DRV_DELIVERED = 5,  // also the state after a counter reset
};

// Receive modes of a send.
enum : std::uint8_t {
    SIM_DRV_MODE_RAW = 0,  // answer to reset, PPS answer
    SIM_DRV_MODE_T0 = 1,   // T=0 command: procedure byte handling
};

// Kinds of the driver's events (byte 4 of the event record).
enum : std::uint8_t {
    SIM_DRV_EV_ATR = 5,
    SIM_DRV_EV_SENT = 7,
    SIM_DRV_EV_RAW = 9,
    SIM_DRV_EV_STATUS = 10,     // the answer began with a status word
    SIM_DRV_EV_PROCEDURE = 11,  // the answer began with a procedure byte
};

// The most bytes one answer may collect, and the longest answer to reset.
constexpr std::size_t SIM_DRV_RX_MAX = 260;
constexpr std::uint16_t SIM_DRV_ATR_MAX = 33;
// The longest block of card bytes taken at once (bytes after its 3-byte head).
constexpr std::size_t SIM_DRV_INPUT_MAX = 262;
// Ticks the timer gets at each byte of the answer to reset, and to wait
// for the first one.
constexpr std::uint16_t SIM_DRV_ATR_TICKS = 240;

// The event record posted to the link layer: byte 0 = 0, byte 1 unset, the
// 16-bit count, the kind, the collected bytes (count + 5 bytes in all).
struct sim_drv_event {
    std::uint8_t zero;
    std::uint8_t unset;
    std::uint16_t count;
    std::uint8_t kind;
    std::uint8_t bytes[1];  // `count` of them
};
constexpr std::size_t SIM_DRV_EVENT_HEAD = offsetof(sim_drv_event, bytes);
static_assert(SIM_DRV_EVENT_HEAD == 5);

// The constant event of a send whose bytes went to the card (kind 7, count 0).
extern const sim_drv_event sim_drv_sent_event;

void sim_drv_idle();
// Check-byte flag := 0, interface bytes left := 1, bytes due := 2, state 5.
void sim_drv_counters_reset();
// Asks the card for its answer to reset and collects it (at most 33
// bytes). Returns 1.
int sim_drv_atr_start();
// `record` = {8-bit count, bytes}. Refused (0, nothing sent, no event) when
// the count is 0, `expected` is 0 or above 260, or `mode` is not 0 or 1.
// Otherwise the bytes go to the card (the kind-7 event is posted) and the
// answer of `expected` bytes is collected. Returns 1.
int sim_drv_send(const std::uint8_t* record, std::uint16_t expected, std::uint8_t mode);
// Waiting time := 16 × value ticks; 0 leaves it unchanged.
void sim_drv_wwt_set(std::uint16_t value);
std::uint8_t sim_drv_state();
// The card's bytes: a block {16-bit count, kind 1, bytes} of `length`
// bytes. The count is bounded by the block and by SIM_DRV_INPUT_MAX; each
// byte goes to the byte receiver. Returns the count taken.
std::uint32_t sim_drv_receive(const std::uint8_t* block, std::uint32_t length);
// One byte of the card.
void sim_drv_rx_byte(std::uint8_t b);

// ---- Test view ----
// Where the driver's transmit records {16-bit count, kind, bytes} go; null
// restores the simulated card (sim_card_transmit).
using sim_drv_transmit_fn = void (*)(const std::uint8_t* record, std::uint32_t length);
void sim_drv_transmit_use(sim_drv_transmit_fn fn);
// Where the driver's events go; null restores the link layer's fast queue.
using sim_drv_event_fn = void (*)(sim_drv_event* event);
void sim_drv_event_sink_use(sim_drv_event_fn fn);
// The driver's counters and buffers as a whole, cleared (a fresh start).
void sim_drv_reset_for_test();
std::uint16_t sim_drv_waiting_time();
