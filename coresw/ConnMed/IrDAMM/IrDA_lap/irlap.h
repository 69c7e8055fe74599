// IrLAP's link state machine: IRDA_TASK's main loop.
#pragma once

#include <cstdint>

struct irda_frame;

// Link variables of the state machine.
struct irlap_state {
    std::uint16_t state;  // resume point
    std::uint8_t local_busy;
    std::uint8_t remote_busy;
    std::uint16_t n1, n2;
    std::uint16_t retry;
    std::uint16_t f_timer;   // ticks
    std::uint16_t watchdog;  // ticks
    std::uint8_t fast_poll;  // counter; 50 whenever data moves
    std::uint8_t continuous_fast_poll;
    std::uint8_t disconnect_requested;
    std::uint8_t watchdog_disconnect;
    std::uint8_t last_status;  // 2 after status 0 was indicated, 3 after status 1
    std::uint8_t link_mode;    // 1 discovering, 2 otherwise
    std::uint8_t sensed;       // a frame arrived while sensing
    std::uint8_t slots;
    std::uint8_t last_slot_index;
    std::uint8_t current_slot;
    std::uint8_t last_slot_seen;  // 127 when none
    std::uint8_t answer_slot;
    std::uint8_t answered;
    std::uint16_t min_turnaround;  // ticks
    std::uint16_t test_sent, test_replies, test_errors;
};
extern irlap_state irlap_vars;

constexpr std::uint8_t IRLAP_FAST_POLL = 50;

void irda_task();
void irlap_frame_dispatch(irda_frame* frame);
void irlap_min_turnaround_set(std::uint16_t ticks);
void irlap_defaults_set();

// One event of the machine in its current state (irda_task's loop body).
void irlap_step(std::uint32_t event);
// Sees every LM event before IrLMP's station gets it (tests); null: none.
extern void (*irlap_lm_event_observer)(std::uint8_t event);
