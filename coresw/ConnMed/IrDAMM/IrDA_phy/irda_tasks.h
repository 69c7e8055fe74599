// The infrared stack's tasks: which task runs which layer, the values their
// OS messages carry, the stack's OS timers and its monitor traces.
#pragma once

#include <cstddef>
#include <cstdint>

// OS tasks of the stack.
constexpr std::uint8_t IRDA_TASK = 8;
constexpr std::uint8_t IRDA_MGR_TASK = 9;
constexpr std::uint8_t IRDA_ZN_TASK = 10;
constexpr std::uint8_t TERMINAL_ADAPTER_TASK = 11;

// The start message; for IRDA_TASK also the manager's request to initialise
// the link layer.
constexpr std::uint32_t IRDA_MSG_START = 177;

// IRDA_TASK requests of the other layers (IrLAP events 32 to 38).
constexpr std::uint32_t IRDA_EV_RESET = 32;
constexpr std::uint32_t IRDA_EV_DISCOVER = 33;
constexpr std::uint32_t IRDA_EV_CONNECT = 34;
constexpr std::uint32_t IRDA_EV_DISCONNECT = 35;
constexpr std::uint32_t IRDA_EV_ACCEPT = 36;
constexpr std::uint32_t IRDA_EV_SEND_UI = 37;
constexpr std::uint32_t IRDA_EV_LINK_TEST = 38;
// Work of the upper layers, run inside irda_event_get.
constexpr std::uint32_t IRDA_WORK_IRCOMM_FIRST = 41;
constexpr std::uint32_t IRDA_WORK_IRCOMM_LAST = 51;
constexpr std::uint32_t IRDA_WORK_IRDIAL_UP = 54;
constexpr std::uint32_t IRDA_WORK_IRDIAL_DOWN = 55;
constexpr std::uint32_t IRDA_WORK_LINK_MSG = 89;
constexpr std::uint32_t IRDA_WORK_TINYTP = 96;
// Internal events.
constexpr std::uint32_t IRDA_EV_TX_DELAY_DONE = 98;  // transmission over, after-transmit delay passed
constexpr std::uint32_t IRDA_EV_RX_FRAME = 99;       // a received frame waits in the HAL
constexpr std::uint32_t IRDA_MSG_RX_DONE = 103;      // the HAL's receive completion; becomes 99
constexpr std::uint32_t IRDA_WORK_PIPE_TX = 106;     // a queued pipe frame waits for transmission

// Expiry of OS timer t arrives as 192 + t.
constexpr std::uint32_t IRDA_TIMER_MSG_BASE = 192;

// The stack's OS timers.
constexpr std::uint8_t IRDA_INIT_TIMER = 14;
constexpr std::uint8_t IRDA_MIN_TURN_TIMER = 15;
constexpr std::uint8_t IRDA_SLOT_TIMER = 16;
constexpr std::uint8_t IRDA_FRAME_TIMER = 17;
constexpr std::uint8_t IRDA_SENSE_TIMER = 18;
constexpr std::uint8_t IRDA_POLL_TIMER = 19;
constexpr std::uint8_t IRDA_WATCHDOG_TIMER = 20;
constexpr std::uint8_t IRDA_SWITCH_TIMER = 21;
constexpr std::uint8_t IRDA_DELAY_AFTER_TX_TIMER = 22;
constexpr std::uint8_t IRDA_ULTRA_TIMEOUT_TIMER = 23;
constexpr std::uint8_t IRDA_MGR_WATCHDOG_TIMER = 24;
constexpr std::uint8_t IRDA_MGR_IDLE_TIMER = 25;
constexpr std::uint8_t IRDA_MGR_WAIT_BEFORE_CONNECTIONLESS_TIMER = 26;
constexpr std::uint8_t IRDA_IRDIAL_DCE_TX_TIMER = 27;
constexpr std::uint8_t IRDA_IRDIAL_TTP_TX_TIMER = 28;
constexpr std::uint8_t IRDA_IRCOMM_DCE_TX_TIMER = 29;
constexpr std::uint8_t IRDA_IRCOMM_TTP_TX_TIMER = 30;
constexpr std::uint8_t IRDA_MM_STATE_TIMER = 31;
constexpr std::uint8_t IRDA_HAL_TIMER = 32;
constexpr std::uint8_t IRDA_GENERAL_TIMER = 33;
constexpr std::uint8_t IRTA_TRY_TO_TRANSMIT_TIMER = 34;
constexpr std::uint8_t IRDA_FTD_TIMER = 35;
constexpr std::uint8_t TA_TIMER_0 = 36;  // to TA_TIMER_19 = 55

// OS semaphores of the stack.
constexpr std::uint8_t IRDA_SEM_FRAME = 7;  // frame building and the transmit queue
constexpr std::uint8_t IRDA_SEM_PIPE = 8;   // the frame queues of the pipes over infrared

// Task entries.
void IRDA_TASK_entry();      // runs irda_task
void IRDA_MGR_TASK_entry();  // runs irda_mgr_task

// The next event for IrLAP's state machine: blocks in os_msg_receive; runs
// the upper layers' work values and answers 0 for them.
std::uint32_t irda_event_get();
// A timer message (192 + t) of IRDA_TASK to its event (0: none).
std::uint32_t irda_timer_to_event(std::uint32_t message);

// Monitor traces of the stack: the bare id, or with data when the id's data
// class is enabled.
void irda_trace(std::uint32_t id);
void irda_trace_u8(std::uint32_t id, std::uint8_t value);
void irda_trace_u16(std::uint32_t id, std::uint16_t value);
void irda_trace_u32(std::uint32_t id, std::uint32_t value);
void irda_trace_data(std::uint32_t id, const void* data, std::size_t length);
