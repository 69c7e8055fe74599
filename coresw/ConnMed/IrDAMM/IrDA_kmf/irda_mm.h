// The IrDA media module of the link layer (media 0x14), in IRDA_ZN_TASK:
// media control on resource 0xD7, the peer device's registration with the
// link layer (0xD0), its remote end points (0xDB) and the one connection
// slot whose pipes (0xD9) end here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

struct fifo_buffer;

constexpr std::uint8_t IRDA_MM_MEDIA = 0x14;

// Module states.
constexpr std::uint8_t IRDA_MM_IDLE = 0;
constexpr std::uint8_t IRDA_MM_LOOPBACK = 1;
constexpr std::uint8_t IRDA_MM_START_PENDING = 2;
constexpr std::uint8_t IRDA_MM_STARTED = 3;
constexpr std::uint8_t IRDA_MM_DISCOVERY = 4;
constexpr std::uint8_t IRDA_MM_ACTIVE = 6;
constexpr std::uint8_t IRDA_MM_STOPPING = 8;
constexpr std::uint8_t IRDA_MM_CLOSING = 9;
constexpr std::uint8_t IRDA_MM_FIELD_TEST = 10;

// Connection slot states.
constexpr std::uint8_t IRDA_SLOT_FREE = 0;
constexpr std::uint8_t IRDA_SLOT_ALLOCATED = 1;
constexpr std::uint8_t IRDA_SLOT_REGISTERING = 2;
constexpr std::uint8_t IRDA_SLOT_EP_REQUESTED = 3;
constexpr std::uint8_t IRDA_SLOT_EP_CREATED = 4;
constexpr std::uint8_t IRDA_SLOT_CONNECTED = 5;
constexpr std::uint8_t IRDA_SLOT_CLOSING = 6;
constexpr std::uint8_t IRDA_SLOT_CLOSING_ENDED = 7;

// Local object types: the service behind an end point.
constexpr std::uint8_t IRDA_OBJ_IRCOMM = 1;
constexpr std::uint8_t IRDA_OBJ_OBEX = 4;
constexpr std::uint8_t IRDA_OBJ_CONNLESS = 8;
constexpr std::uint8_t IRDA_OBJ_IRDIAL = 32;
constexpr std::uint8_t IRDA_OBJ_GAMES = 64;
constexpr std::uint8_t IRDA_OBJ_ALL = 0x7D;

constexpr std::uint8_t IRDA_KEY_NONE = 255;
constexpr std::uint8_t IRDA_DEVICE_NONE = 255;

// Media-control message ids (resource 0xD7).
constexpr std::uint8_t IRDA_MC_START = 0x03;
constexpr std::uint8_t IRDA_MC_START_REPLY = 0x04;
constexpr std::uint8_t IRDA_MC_STOP = 0x05;
constexpr std::uint8_t IRDA_MC_STOP_REPLY = 0x06;
constexpr std::uint8_t IRDA_MC_CLOSE = 0x07;
constexpr std::uint8_t IRDA_MC_CLOSE_REPLY = 0x08;
constexpr std::uint8_t IRDA_MC_COMMAND = 0x09;
constexpr std::uint8_t IRDA_MC_COMMAND_REPLY = 0x0A;
constexpr std::uint8_t IRDA_MC_STATUS_IND = 0x0B;
// Status values of the indication.
constexpr std::uint8_t IRDA_STATUS_LINK_DOWN = 0;
constexpr std::uint8_t IRDA_STATUS_LINK_UP = 1;
constexpr std::uint8_t IRDA_STATUS_RESET = 4;

// The connection slot.
struct irda_mm_slot {
    std::uint8_t state;
    std::uint8_t pipe_handle;
    std::uint8_t ep_kind;
    std::uint8_t peer_busy;
    std::uint8_t pipe_enabled;
    std::uint8_t reg_params[2];  // 2, 128
    std::uint8_t device;         // index into irda_mgr_devices, IRDA_DEVICE_NONE for none
    std::uint8_t reserved[2];    // sent as 0
    std::uint8_t service;        // the manager's service number
    std::uint8_t object_type;    // IRDA_OBJ_*
    std::uint8_t ep_id[4];
    std::uint16_t reg_id;
    std::uint16_t frame_size;
    // Before the pipe is connected own_device holds the peer's device key
    // and own_object the local object type.
    std::uint16_t peer_device, peer_object, own_device, own_object;
    std::uint8_t* stored;  // data held for the pipe (os block), or null
    std::uint16_t stored_length;
    fifo_buffer* retry_q;  // data TinyTP did not take
    fifo_buffer* out_q;    // 0x20 messages from the pipe waiting for IrDA
};

struct irda_mm_module {
    std::uint8_t state;
    std::uint8_t available;       // 1 while no client has started infrared
    std::uint8_t client_filter;   // receiver device forwarded over IrDA, 0 none
    std::uint8_t requested_kind;  // 4, 16 or 64: what the client's discovery asked for
    std::uint8_t transaction;     // counter for the module's own messages
    std::uint8_t slots_used;
    std::uint8_t* pending;  // the reply (or indication) held back, or null
    irda_mm_slot slot;
    // The simulation's discovery control.
    std::uint8_t discovery_active;
};
extern irda_mm_module irda_mm;

// ---- Messages ----

// A message block of `size` bytes, media byte 2, resource 0xD7, length
// field size - 6; given a request it is the request's reply (its media byte
// and transaction id, the addresses swapped). Null without memory.
std::uint8_t* irda_zn_msg_new(const std::uint8_t* request, std::uint32_t size);
// Hands the message to the link layer (freed when that fails).
void irda_zn_msg_free(std::uint8_t* message);
// Senders for clients of the module, beside its messages: the start
// request (resource 0xD7, message 0x03) from `object` (an OocObject of the
// communication manager's), 0 when sent; a media command 0x09 in `message`
// (an allocated link message of at least 5 payload bytes) to `device`.
std::uint8_t irda_mm_start_request_send(void* object, std::uint8_t transaction, std::uint8_t media,
                                        std::uint8_t value);
std::uint8_t irda_mm_command_send(void* object, std::uint8_t transaction, std::uint8_t byte, std::uint8_t device,
                                  std::uint8_t* message);

// ---- The module ----

void IRDA_ZN_TASK_entry();  // runs irda_zn_task
void irda_zn_task();
// Registers the media module in the link layer's table and the simulation's
// hook, which runs its work inside the phone through `gateway` (the RPC
// gateway's KavoNOS_RPC; null: the hook's calls are dropped); called once
// at start-up before the link layer starts.
struct KavoNOS_RPCMsg;
using irda_rpc_gateway = std::uint16_t (*)(std::uint16_t (*function)(KavoNOS_RPCMsg*), SimWord argument1,
                                           SimWord argument2, SimWord argument3);
void irda_mm_register(irda_rpc_gateway gateway);
// Takes the message: handles it and frees it unless a handler kept it.
void irda_mm_dispatch(std::uint8_t* message);
void irda_mm_init();
std::uint8_t irda_mm_send(std::uint8_t* message);  // posts it to IRDA_ZN_TASK; 0 taken
bool irda_mm_available();
void irda_mm_status_ind(std::uint8_t status);
std::uint8_t irda_mm_slot_alloc();  // 0 taken, 1 none free
void irda_mm_slot_free(std::uint8_t index);
// Slot openers (TinyTP's connect indications, the connectionless service,
// the simulation).
void irda_mm_open_obex(std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length);
void irda_mm_open_games(std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length);
void irda_mm_open_ircomm();
void irda_mm_open_irdial();
void irda_mm_open_connectionless(const std::uint8_t* data, std::uint16_t length);
void irda_mm_pipe_enabled(std::uint16_t frame_size, std::uint8_t object_type);
void irda_mm_close_types(std::uint8_t mask);
void irda_mm_release_types(std::uint8_t mask);
void irda_mm_link_down();
void irda_mm_start_complete();
void irda_mm_reset();
void irda_mm_idle_notice();
void irda_mm_slots_empty();
// Link messages over IrDA: the module active, its held message forwarded.
void irda_mm_active_set();
void irda_mm_pending_forward();
void irda_mm_device_register(irda_mm_slot* slot);
void irda_mm_endpoint_create(irda_mm_slot* slot);
void irda_mm_endpoint_remove(irda_mm_slot* slot);
void irda_mm_device_release(std::uint8_t key);
// The default reply to a request the state does not serve (takes nothing).
void irda_mm_default_reply(const std::uint8_t* request);
// Opens a slot of `type` for the device of that per-device entry (the
// simulation's discovery control).
void irda_mm_open_slot_for_device(std::uint8_t type, std::uint16_t frame_size, std::uint8_t device);
// Holds a reply back; one held already is sent first, never overwritten.
void irda_mm_pending_hold(std::uint8_t* reply);
// Stopping with no slot in use: the stack is reset (at once when it is not
// open), which answers the held stop reply.
void irda_mm_stop_check();
// Tests: every message the module hands to the link layer goes to `fn`
// instead (it takes the message; `checked` when it would have gone through
// zn_send_checked); null restores the link layer.
using irda_mm_output_fn = void (*)(std::uint8_t* message, bool checked);
void irda_mm_output_capture(irda_mm_output_fn fn);
// Tests: the module back to its start (held reply and slot freed, the
// transaction counter 0).
void irda_mm_clear_for_test();
// The simulation's hook, called by the host side: runs irda_kavo_hook with
// the code inside the phone OS (through the RPC gateway) and waits for it.
void irda_kavo_rpc(std::uint32_t code);
// Inside the phone: the request's argument 1 is the code.
std::uint16_t irda_kavo_hook(KavoNOS_RPCMsg* request);
// The simulation's test data for an OBEX-type slot (malloc'ed; freed here).
void irda_data_input(char* text, std::uint16_t length, std::uint16_t frame_size);

// ---- Pipe end points over IrDA (resource 0xD9) ----
// The message handlers return true when they kept the message.

bool irda_mm_pipe_connect(std::uint8_t* message);
bool irda_mm_pipe_message(std::uint8_t* message);
void irda_mm_pipe_status(irda_mm_slot* slot, const std::uint8_t* message);
bool irda_mm_pipe_data_out(std::uint8_t* message);
void irda_mm_pipe_tx();     // IRDA_TASK work 106
void irda_mm_pipe_retry();  // IRTA_TRY_TO_TRANSMIT_TIMER
// Data from TinyTP for the slot of that type (4 or 64; the games header is
// removed); the caller keeps the bytes.
void irda_mm_data_in(const std::uint8_t* data, std::uint16_t length, std::uint8_t object_type);
void irda_mm_pipe_send_stored(irda_mm_slot* slot);

// ---- Trace ids (component 0x3E) at the entries other layers call ----
constexpr std::uint32_t IRDA_MM_TRACE_STATUS_IND = 0x3E0100;  // u8 status
constexpr std::uint32_t IRDA_MM_TRACE_LINK_DOWN = 0x3E0101;
constexpr std::uint32_t IRDA_MM_TRACE_START_COMPLETE = 0x3E0102;
constexpr std::uint32_t IRDA_MM_TRACE_RESET = 0x3E0103;
constexpr std::uint32_t IRDA_MM_TRACE_IDLE_NOTICE = 0x3E0104;
constexpr std::uint32_t IRDA_MM_TRACE_OPEN = 0x3E0105;          // u8 object type
constexpr std::uint32_t IRDA_MM_TRACE_PIPE_ENABLED = 0x3E0106;  // u8 object type
constexpr std::uint32_t IRDA_MM_TRACE_DATA_IN = 0x3E0107;       // the data, after a byte with the object type
constexpr std::uint32_t IRDA_MM_TRACE_CLOSE_TYPES = 0x3E0108;   // u8 mask
constexpr std::uint32_t IRDA_MM_TRACE_RELEASE_TYPES = 0x3E0109; // u8 mask
