// The STI medium (media 0x10): the serial trace link to a PC test tool.
// Frames received on the line (0xC0 .. 0xC1, 0x7D escapes) become link
// messages for the phone through STI_RECEIVE_TASK; link messages routed to
// the medium go to the monitor's message spy, and media control runs in
// STI_SEND_TASK.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "zn.h"

constexpr std::uint8_t OS_TASK_ID_STI_RECEIVE = 6;
constexpr std::uint8_t OS_TASK_ID_STI_SEND = 7;
constexpr std::uint8_t STI_SLEEP_TIMER = 13;
constexpr std::uint16_t STI_SLEEP_TICKS = 1000;
constexpr int STI_RX_IRQ_SLOT = 10;
// Posted by the receive interrupt to STI_RECEIVE_TASK: a byte came in.
constexpr SimWord STI_WAKE_MARKER = 0x1100;

extern const zn_media_module zn_media_sti;

std::uint8_t zn_sti_send(std::uint8_t* message);
// One message of STI_SEND_TASK's and of STI_RECEIVE_TASK's queue.
void sti_send_task_msg(SimWord word);
void sti_receive_task_msg(SimWord word);
void sti_send_task();
void sti_receive_task();
// The receive interrupt handler (slot 10, source 1071).
void sti_rx_isr();

// Test view.
struct sti_media_state {
    bool active;
    bool awake;
    bool in_frame;
    std::uint16_t count;
};
sti_media_state sti_media_state_get();
// Back to the state at load (reception stopped, frame state cleared).
void sti_media_reset_for_test();
