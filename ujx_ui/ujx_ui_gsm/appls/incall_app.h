// The in-call application (object 0xC2 of the UI task): owns the screen and
// the keys while at least one call exists. What its helpers (the in-call
// options menu, the incoming call application, the DTMF and hands-free
// delegates) exchange with it.
#pragma once

#include <cstdint>
#include <string>

#include "dtmf_deleg.h"
#include "hands_free.h"
#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t INCALL_APP_OBJECT = 0xC2;

// The in-call state record, filled synchronously on InCall_GetMenuStatus.
struct InCallStateRecord {
    std::uint8_t active_slot;      // 0xFF: none
    std::uint8_t held_slot;
    std::uint8_t waiting_slot;
    std::uint8_t outgoing_slot;
    std::uint8_t changing_slot;
    std::uint8_t sim_line_flags[2][4];  // f0..f3 per line
    std::uint8_t zero1;
    std::uint8_t config_bits[2];   // low byte first
    std::uint8_t selected_line;    // setting record 0: 0 or 1
    std::int8_t call_count;
    std::uint8_t loudspeaker;
    std::uint8_t accessory_mode;   // 0, 4, 0x10, 0x11, 0x20, 0x21, 0x40, 0x41, 0x80, 0x81
    std::uint8_t extra_flag;       // set by INCALL_SET_EXTRA_FLAG
    std::uint8_t muted;
    std::uint8_t digits_typed;
    std::uint8_t zero2;
};
static_assert(sizeof(InCallStateRecord) == 24);

// Events taken by InCallApp.
constexpr std::uint16_t InCall_GetMenuStatus = 0x9310;   // (InCallStateRecord*) fills it
constexpr std::uint16_t INCALL_DTMF_DISPLAY_ON = 0x9311;
constexpr std::uint16_t INCALL_DTMF_DISPLAY_OFF = 0x9312;
constexpr std::uint16_t INCALL_LOUDSPEAKER_ANSWER = 0x9314;  // from the incoming call application
constexpr std::uint16_t INCALL_SET_EXTRA_FLAG = 0x9315;

// The in-call options menu's reports to its requester.
constexpr std::uint16_t InCallMenu_Done = 0x9322;
constexpr std::uint16_t InCallMenu_Selected = 0x9323;    // (item code)
constexpr std::uint16_t InCallMenu_ListExitA = 0x9324;
constexpr std::uint16_t InCallMenu_ListExitB = 0x9325;

// The start table's create function (one static instance).
void incall_app_create(std::uint16_t object);
void* incall_app_object();  // null before creation

// ---- What the in-call application starts (their owners define them) ----

// The hands-free application (hands_free.h): created at the start, told to
// start (IHF_Start) and stop (IHF_Stop); IHF_Toggle switches the
// loudspeaker, and it reports IHF_Off / IHF_On back.

// The number type dialog (nbrtype.h): created for operation 28 and started
// with NBRTYPE_START and its start record (the typed digits to add to a
// chosen contact, operation 10); it answers NBRTYPE_RESULT (result record).

// The DTMF sending delegate (dtmf_deleg.h): the typed digits go to it with
// DTMFDeleg_Start; its reports 0x9333 to 0x933A come back; DTMFDeleg_Stop
// ends it.

// The audio server (resource 0x0B): an audio handle (0x00, answered 0x01),
// mute (0x14, answered 0x15) and unmute (0x19, answered 0x1A).
constexpr std::uint8_t AUDIO_SERVER_RESOURCE = 0x0B;

// ---- The call list as the in-call application keeps it ----

constexpr unsigned INCALL_SLOTS = 9;
constexpr std::uint8_t INCALL_NONE = 0xFF;
constexpr std::uint8_t INCALL_NO_VIEW = 99;
constexpr unsigned INCALL_RECORD_SIZE = 212;

// Byte positions of a call record (the call status sub-block).
enum : unsigned {
    INCALL_REC_ID = 0, INCALL_REC_LENGTH = 1, INCALL_REC_CALL_ID = 2, INCALL_REC_NUMBER = 3,
    INCALL_REC_STATUS = 4, INCALL_REC_TARGET = 5, INCALL_REC_TONE = 6, INCALL_REC_KIND = 7,
    INCALL_REC_MPTY = 8, INCALL_REC_TEXT_LENGTH = 10, INCALL_REC_TEXT2_LENGTH = 11, INCALL_REC_TEXT = 12,
    INCALL_REC_TEXT2 = 112,
};

// Roles of the classified calls.
enum : unsigned { INCALL_ACTIVE = 0, INCALL_HELD, INCALL_WAITING, INCALL_OUTGOING, INCALL_CHANGING, INCALL_ROLES };

// Configuration bits.
constexpr std::uint16_t INCALL_CFG_NO_VIEW = 0x0001, INCALL_CFG_ACTIVE = 0x0002, INCALL_CFG_HELD = 0x0004,
                        INCALL_CFG_WAITING = 0x0008, INCALL_CFG_OUTGOING = 0x0010, INCALL_CFG_ACTIVE_MPTY = 0x0020,
                        INCALL_CFG_HELD_MPTY = 0x0040, INCALL_CFG_MPTY_FULL = 0x0080,
                        INCALL_CFG_KIND_1_8 = 0x0100, INCALL_CFG_KIND_2_4 = 0x0200,
                        INCALL_CFG_KIND_10 = 0x0400, INCALL_CFG_KIND_3_9 = 0x0800,
                        INCALL_CFG_KIND_11 = 0x1000;

struct InCallCallList {
    std::uint8_t used[INCALL_SLOTS];
    std::uint8_t record[INCALL_SLOTS][INCALL_RECORD_SIZE];
    std::uint8_t display_order[INCALL_SLOTS];  // call ids in the order they appeared; 0xFF free
    std::uint8_t role[INCALL_ROLES];           // slot of each role; 0xFF none
    std::uint8_t call_count;                   // a conference counted once
    std::uint16_t config_bits;
};

// The intake of CALL_STATUS_RESP ({transaction, 0x21, count, -, count
// records of 212 bytes}): a payload that does not hold its records, a count
// above the slots or a record that is not a 212-byte status sub-block is
// dropped whole (false, the list unchanged). Else the records replace the
// list's, the display order keeps the ids still there and adds the new
// ones, and the calls are classified and their configuration bits set.
bool incall_call_list_take(InCallCallList* list, const std::uint8_t* payload, std::uint32_t length);
void incall_call_list_clear(InCallCallList* list);
// The view the calls give by their roles and the active call's kind, before
// the modes and delegates that take the screen over.
std::uint8_t incall_call_list_view(const InCallCallList* list);
// A call's slot by call id or by its number shown to the user; 0xFF none.
std::uint8_t incall_call_list_find_id(const InCallCallList* list, std::uint8_t call_id);
std::uint8_t incall_call_list_find_number(const InCallCallList* list, std::uint8_t number);

// The in-call operations run from dial strings and the menu (0..38), and
// whether one is allowed in the list's situation (for a chosen call's slot
// or 0xFF).
bool incall_operation_valid(const InCallCallList* list, std::uint8_t op, std::uint8_t chosen_slot);

// The call server's connect indication 0x03 as the in-call application
// reads it: {transaction, 0x03, call id, call mode, text length n, n UCS-2
// characters (high byte first), sub-block count, then, when the count is
// not 0, the call information sub-block {id, length, 0, number attribute,
// name attribute, from the network, phonebook byte, extension length k, k
// UCS-2 characters, ...}}: its "from the network" byte is the flag, its
// extension the DTMF string (cut at 48 characters). False (nothing to take)
// when the message does not hold its counts or the sub-block its length.
constexpr unsigned INCALL_DTMF_MAX = 48;
struct InCallConnectedInd {
    std::uint8_t call_id;
    std::uint8_t text_length;
    std::uint8_t flag;        // the sub-block count
    std::uint8_t info_flag;   // the sub-block's flag; 0 without one
    std::uint8_t dtmf_length;
    ucs2_char dtmf[INCALL_DTMF_MAX + 1];
};
bool incall_connected_ind_read(const std::uint8_t* payload, std::uint32_t length, InCallConnectedInd* out);

// ---- Test view (UI task) ----
struct InCallAppView {
    std::uint8_t view;
    std::uint8_t number_entry_view;
    std::uint8_t delegate_view;
    std::uint8_t muted;
    std::uint8_t loudspeaker;
    std::uint8_t audio_handle;
    std::uint8_t accessory_in_call;
    std::uint8_t expected_response;
    std::uint8_t open_notes;
    std::uint8_t release_flags;
    std::uint32_t panel_state;
    std::uint16_t end_tone;
    std::uint16_t last_note_text;  // text id of the last note shown; 0 none
    std::uint8_t default_operation;  // run by the right soft key
    std::uint16_t softkey_text;      // text id on the right soft key; 0 none
    const void* menu;              // the in-call menu while it runs
    const void* member_list;       // the conference members' list while it runs
    const void* hands_free;
    const InCallCallList* calls;
    std::u16string typed;          // the typed digits
    std::u16string lines[3];       // the call lines' texts
    std::uint32_t line_graphic[3];
};
InCallAppView incall_app_view();

// The in-call panel's widgets: the call lines' texts (widget ids 10, 11, 12)
// and their state graphics (20, 21, 22), set by panel commands 1 to 3 and
// 5 to 7.
constexpr std::uint16_t INCALL_ITEM_LINE = 10;
constexpr std::uint16_t INCALL_ITEM_GRAPHIC = 20;
constexpr std::uint16_t INCALL_CMD_LINE = 1;
constexpr std::uint16_t INCALL_CMD_GRAPHIC = 5;
