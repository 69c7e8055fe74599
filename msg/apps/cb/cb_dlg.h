// The cell broadcast routing dialog (cb_dlgApplication): a small application
// of the UI task that the cell broadcast application keeps alive while the
// broadcast service is on. It holds a topic routing of its own at the SMS
// server (resource 0x02): it sends the routing requests its owner hands
// over, turns each page indication (0x0D) into a page record for its owner,
// and shows the class-0 note whose text the owner gives, so that the note
// can be up while the owner shows other panels. It opens no other panel.
// At most one instance exists.
//
// Events the owner sends the dialog (ooc_send, first argument as given):
//   CB_DLG_START          ready for routing requests (once, after creation)
//   CB_DLG_ROUTING        a1: a CB_ROUTING_REQ message (a KMF message, e.g.
//                         cb_routing_on_build's); the dialog sends it and so
//                         takes it over. Taken only while ready.
//   CB_DLG_ROUTING_FINAL  the routing without topics, then the end (after
//                         an open note has closed). Taken only while ready.
//   CB_DLG_NOTE           a1: a UCS-2 text (a memory block the dialog frees);
//                         shown in an information note unless a note is up,
//                         in which case the text is freed and dropped.
//   GEN_APP_TERMINATE     dismiss the dialog at once (an open note is
//                         withdrawn).
// Results to the owner:
//   CB_DLG_PAGE           a1: a CB_PAGE_RECORD* of a received page; the owner
//                         frees it (sms_buf_free). Once per page indication.
//   CB_DLG_ENDED          no arguments, just before the instance is freed.
//
// A routing reply (0x0C) whose status (byte 2) is not 0, or that is too
// short to hold one, makes the dialog show note 2317 itself (a note already
// up wins); after a failed final routing the end waits for that note.
#pragma once

#include <cstdint>

#include "cb_lib.h"
#include "gen_app.h"

// A received page as the dialog hands it to its owner (88 bytes).
using CB_PAGE_RECORD = CbPage;

// ---- Events ----
constexpr std::uint16_t CB_DLG_START = 0x6010;
constexpr std::uint16_t CB_DLG_ROUTING = 0x6011;
constexpr std::uint16_t CB_DLG_ROUTING_FINAL = 0x6012;
constexpr std::uint16_t CB_DLG_NOTE = 0x6013;
constexpr std::uint16_t CB_DLG_PAGE = 0x6014;
constexpr std::uint16_t CB_DLG_ENDED = 0x6015;
// Internal: a page indication turned into an event of the dialog itself
// (a1: the indication).
constexpr std::uint16_t CB_DLG_PAGE_IND = GEN_APP_OWN_EVENTS;  // 0x8464

// ---- SMS server (resource 0x02) ----
constexpr std::uint8_t CB_DLG_SMS_RESOURCE = 0x02;
constexpr std::uint8_t CB_ROUTING_REQ = 0x0B;
constexpr std::uint8_t CB_ROUTING_RESP = 0x0C;
constexpr std::uint8_t CB_PAGE_IND = 0x0D;
constexpr std::uint16_t CB_PAGE_IND_KEY = 0x020D;

// ---- States ----
constexpr std::uint8_t CB_DLG_ST_IDLE = 0;
constexpr std::uint8_t CB_DLG_ST_READY = 2;
constexpr std::uint8_t CB_DLG_ST_ROUTING = 3;
constexpr std::uint8_t CB_DLG_ST_STARTING = 4;
constexpr std::uint8_t CB_DLG_ST_NOTE_END = 5;

// Return points on the dialog's state stack.
constexpr std::uint16_t CB_DLG_RET_END_PENDING = 1;
constexpr std::uint16_t CB_DLG_RET_END = 2;
constexpr std::uint16_t CB_DLG_RET_READY = 3;

// The note shown for a failed routing ("Not done").
constexpr std::uint16_t CB_DLG_TXT_NOT_DONE = 2317;

// Creates the dialog with object number `object` (0 takes a free one) for
// `owner`; null while an instance exists (or without memory).
void* cb_dlgApplication_create(unsigned long object, void* owner);

// ---- Tests ----
extern const OocClass CbDlg_Class;
// The dialog's state; whether a note is shown.
std::uint8_t cb_dlg_state(const void* dialog);
bool cb_dlg_note_shown(const void* dialog);
