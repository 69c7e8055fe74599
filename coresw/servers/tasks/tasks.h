// Entries of the generic server tasks of the kernel's task table, and the few
// services that belong with them: posting simple events to the UI task,
// dialling numbers as address bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

// Task entries (never return).
void FILE_TASK_entry();
void CORE_LO_TASK_entry();
void CORE_HI_TASK_entry();
void MONITOR_TASK_entry();
void TUNECONTROL_TASK_entry();
void AUDIO_TASK_entry();
void ACCESSORY_TASK_entry();
void MIDI_TASK_entry();
void OBEX_TASK_entry();
void VERSIT_TASK_entry();
void PND_TASK_entry();
void UI_TASK_entry();
void SIM_SERVER_TASK_entry();
void JAVA_TASK_entry();
void MESSAGING_TASK_entry();
// The link layer's own task: its device, remote-call, name and pipe services.
void ZN_TASK_entry();
// The YBUS medium's task: frames to and from the accessory bus.
void YBUS_TASK_entry();
void RS232_TASK_entry();
// The MDI medium's tasks: messages to the DSP's mailbox and from it.
void MDI_SEND_TASK_entry();
void MDI_RCV_TASK_entry();
// The STI medium's tasks: its media control, and frames from the trace link.
void STI_SEND_TASK_entry();
void STI_RECEIVE_TASK_entry();
// The application-protocol task: the servers of the WAP stack.
void APPL_PROT_TASK_entry();

// Posts a simple event to UI_TASK from phone code: `word` holds the argument
// count in bits 15..14 and the event id in bits 12..0; only the arguments the
// count asks for are stored. 1 when posted, 0 when the UI task's queue was
// full (the block is freed then) or no memory could be had.
int ui_event_post(std::uint16_t word, SimWord a1 = 0, SimWord a2 = 0, SimWord a3 = 0);
// The same from a host thread that is no phone task, through the runtime's
// access to the phone OS; 0 when posted (the UI task then owns the argument
// blocks), non-zero when refused: before the phone has reported its start,
// without memory or with the UI task's queue full.
int ui_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3);
// The same to MESSAGING_TASK, whose loop frees simple events unless a test
// takes them (tasks::messaging_task_events_use).
int messaging_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3);
// The same to APPL_PROT_TASK, whose loop frees simple events unless a test
// takes them (tasks::appl_prot_task_events_use).
int appl_prot_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3);
// Phone memory for the arguments of such posts, from a host thread; null
// when none is left.
void* ui_event_block_alloc(std::size_t length);
void ui_event_block_free(void* block);

// Writes a dialling number as address bytes {length, type, packed digits}:
// type 0x91 after a leading '+', else 0x81; at most 20 digits, two per byte,
// the first in the low half, an odd count ending with 0xF. Returns the bytes
// written (2 to 12).
int number_to_address(std::uint8_t* out, const char* text);

struct CM_StartEntry;
struct CM_SimpleEvent;
namespace tasks {
// Test seam: the UI task's start table (null: its own); set before the task
// starts or between groups.
void ui_task_start_table_use(const CM_StartEntry* table);
// The UI task's own start table (ended by object 0).
const CM_StartEntry* ui_task_start_table();
// Test seam: a taker of MESSAGING_TASK's simple events (non-zero: taken
// over; 0: the loop frees the block), in the loop of the task's runner;
// set before the task starts.
void messaging_task_events_use(int (*events)(CM_SimpleEvent* block));
// Test seam: a taker of APPL_PROT_TASK's simple events, as for
// MESSAGING_TASK; it may be set or cleared while the task runs.
void appl_prot_task_events_use(int (*events)(CM_SimpleEvent* block));
}  // namespace tasks

// Simple event ids the UI task acts on itself.
constexpr std::uint16_t UI_EVENT_TIMER_FIRST = 2300;   // DUNMOR_UI_TIMER_1
constexpr std::uint16_t UI_EVENT_TIMER_LAST = 2308;    // DUNMOR_UI_REGEVE_TIMER
constexpr std::uint16_t UI_EVENT_KEY_A = 200;
constexpr std::uint16_t UI_EVENT_KEY_B = 201;
constexpr std::uint16_t UI_EVENT_IGNORED = 900;
constexpr std::uint16_t UI_EVENT_KEY_C = 920;
constexpr std::uint16_t UI_EVENT_KEY_D = 921;
