// The vCalendar store of the versit server: the calendar as the IrMC object
// store "/telecom/cal" (srvvcs.cpp) and single notes sent by infrared or
// short message and taken in by object push, short message or from the
// viewer (srvvcs_xfer.cpp). One framework object of VERSIT_TASK, not
// registered; every message reaches it through the versit server's router,
// which calls srvvcs_message and frees the message afterwards.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "obex_headers.h"
#include "ooc.h"
#include "vcal_format.h"
#include "vcal_note.h"
#include "versit_buf.h"
#include "wdp_messages.h"

// ---- Operations: the state and the event it maps to ----
enum SrvvcsOp : std::uint8_t {
    SRVVCS_START = 0,          // 0xC01A request start
    SRVVCS_CLIENT_END = 1,     // 0xC019 ending the store's own client session
    SRVVCS_DISCONNECTING = 2,  // the disconnect response's acceptance awaited
    SRVVCS_SEND_IR = 3,        // 0xC018
    SRVVCS_PUT_NEW = 4,        // 0xC01B
    SRVVCS_IDLE = 5,
    SRVVCS_GET_INFO = 6,       // 0xC022
    SRVVCS_PUT_ALL = 7,        // 0xC01C
    SRVVCS_GET_ALL = 8,        // 0xC01D
    SRVVCS_PUT_ONE = 9,        // 0xC01E
    SRVVCS_GET_ONE = 10,       // 0xC01F
    SRVVCS_PUSH = 11,          // 0xC020
    SRVVCS_SMS_IN = 12,        // 0xC023
    SRVVCS_SEND_SMS = 13,      // 0xC024
    SRVVCS_VIEWER = 14,        // 0xC025
    SRVVCS_CANCEL = 15,        // 0xC021
};
constexpr std::uint16_t SRVVCS_EV_SEND_IR = 0xC018;
constexpr std::uint16_t SRVVCS_EV_CLIENT_END = 0xC019;
constexpr std::uint16_t SRVVCS_EV_START = 0xC01A;
constexpr std::uint16_t SRVVCS_EV_PUT_NEW = 0xC01B;
constexpr std::uint16_t SRVVCS_EV_PUT_ALL = 0xC01C;
constexpr std::uint16_t SRVVCS_EV_GET_ALL = 0xC01D;
constexpr std::uint16_t SRVVCS_EV_PUT_ONE = 0xC01E;
constexpr std::uint16_t SRVVCS_EV_GET_ONE = 0xC01F;
constexpr std::uint16_t SRVVCS_EV_PUSH = 0xC020;
constexpr std::uint16_t SRVVCS_EV_CANCEL = 0xC021;
constexpr std::uint16_t SRVVCS_EV_GET_INFO = 0xC022;
constexpr std::uint16_t SRVVCS_EV_SMS_IN = 0xC023;
constexpr std::uint16_t SRVVCS_EV_SEND_SMS = 0xC024;
constexpr std::uint16_t SRVVCS_EV_VIEWER = 0xC025;

constexpr std::uint32_t SRVVCS_FREE_NOTE = 0xFFFF;  // a free index of the table
constexpr std::uint16_t SRVVCS_BUFFER_GENERATED = 2560;
constexpr std::uint16_t SRVVCS_BUFFER_RECEIVED = 100;

// ---- The store's state (one set, shared by both halves) ----
struct SrvvcsState {
    std::uint8_t state;    // SrvvcsOp
    std::uint8_t step;
    std::uint8_t session;  // 0 none, 0xFF own client connect outstanding or a viewer store
    VcalNoteSlot table[VCAL_NOTE_TABLE_SIZE];
    std::uint16_t table_count;  // entries filled from the note lists
    std::uint32_t kind;         // the name kind
    std::uint16_t index;        // the requested index
    VersitBuffer buffer;
    int slot;                   // the "VCALENDAR" template, -1 before it exists
    VcalEntry entry;
    std::uint8_t object_taken;
    std::uint8_t final_flag;
    // The whole-store GET.
    std::uint8_t todo_pass;     // 0 calendar notes, 1 to-do notes
    std::uint16_t position;
    std::uint16_t last_index;
    std::uint8_t first_line;
    std::uint8_t folder_listing;
    std::uint32_t list_after;   // the last note id received of the list
    std::uint8_t last_parse;    // the last parse result of a PUT
    // The whole-store PUT.
    std::uint16_t stored;
    std::uint8_t first_packet;
    std::uint8_t old_deleted;
    std::uint8_t delete_answers;  // 0 to 4
    // The transfers of single notes.
    void* requester;            // duplicated proxy, null when none
    std::uint8_t requester_tid;
    std::uint8_t transport;
    std::uint8_t link_device;
    std::uint8_t link_object;
    std::uint8_t viewer_kind;
    VcalSmsRecord sms;
    WDP_SendRecord send;
};
extern SrvvcsState srvvcs_state;

// The store object (null before srvvcs_create).
extern void* srvvcs_self;

void srvvcs_create();
OocWord srvvcs_message(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
inline std::uint8_t srvvcs_session() { return srvvcs_state.session; }

// ---- Operation handlers (event, sender proxy, payload, key) ----
// IrMC operations (srvvcs.cpp).
OocWord srvvcs_on_start(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_put_new(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_put_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_get_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_put_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_get_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_get_info(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
// Transfers of single notes (srvvcs_xfer.cpp).
OocWord srvvcs_on_send_ir(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_client_end(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_push(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_cancel(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_sms_in(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_send_sms(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcs_on_viewer(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);

// ---- Shared by both halves ----
// Name rule 1: at least 5 characters and an information-log name or one
// ending in ".vcs" or ".ics" (any case).
bool srvvcs_name_acceptable(const char* name);
// Release the ports (type 2), session := 0, state := idle.
void srvvcs_release_idle();
// Back to the state of srvvcs_create (tests).
void srvvcs_reset();
