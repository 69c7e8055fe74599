// The MDI medium (media 0x12): link messages to and from the DSP (device
// 0x7C) through the mailboxes of the MCU-DSP interface. MDI_SEND_TASK writes
// messages into the MCU-to-DSP mailbox and answers media control;
// MDI_RCV_TASK reads the DSP-to-MCU mailbox whenever the DSP signals data and
// hands complete messages to the router.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "zn.h"

constexpr std::uint8_t OS_TASK_ID_MDI_SEND = 5;
constexpr std::uint8_t OS_TASK_ID_MDI_RECEIVE = 4;
constexpr std::uint8_t MDI_DATA_SEM = 2;  // released by the data-waiting interrupt
constexpr std::uint8_t MDI_DSP_DEVICE = 0x7C;
// Trace ids of messages to and from the DSP.
constexpr std::uint32_t MDI_TRACE_TO_DSP = 0x1D0000;
constexpr std::uint32_t MDI_TRACE_FROM_DSP = 0x1E0000;
// The most words one message may take in the mailbox (one word stays free).
constexpr unsigned MDI_MAX_MSG_WORDS = 249;
// Writes after which MDI_SEND_TASK waits for the DSP's mailbox-read notice.
constexpr unsigned MDI_WRITES_WITHOUT_NOTICE = 5;

extern const zn_media_module zn_media_mdi;

std::uint8_t mdi_media_send(std::uint8_t* message);
// One message of MDI_SEND_TASK's queue; true when the task's next receive
// takes only fast and timer messages.
bool mdi_send_task_msg(SimWord word);
void mdi_send_task();
// One receive round of MDI_RCV_TASK after the data semaphore was taken.
void mdi_receive_round();
void mdi_receive_task();
// Kind 1 checks that the DSP showed receive activity since the last check.
void mdi_watchdog_check(std::uint8_t kind);

// The interrupt handlers of the link (sources 1030 and 1029, FIQ source 8).
void mdi_read_isr();
void mdi_data_isr();
void mdi_fiq_isr(int slot);
// The mailbox-read notice the read interrupt posts (a constant message).
const std::uint8_t* mdi_read_notice();

// Test view.
struct mdi_media_state {
    std::uint16_t rx_rounds;
    std::uint16_t strikes;
    bool sending;
    bool partial;
    std::uint16_t words_left;
    std::uint16_t writes_since_notice;
};
mdi_media_state mdi_media_state_get();
