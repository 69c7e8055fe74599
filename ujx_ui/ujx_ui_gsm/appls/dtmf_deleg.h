// DTMFDeleg: sends a string of DTMF characters into the current call for
// another application (the in-call application's send-tones operation, the
// browser's call links). It may let the user edit the string first, fetch
// a number from the phonebook or a speed-dial location, cuts the string
// into segments at the control characters 'p' (pause), 'w' (wait) and '+'
// (speed-dial location), sends each segment to the call server, shows its
// progress panels and reports the outcome to its requester. One instance
// at a time; its requester creates it (no start-table row).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "ucs2.h"

// ---- Events ----

// To the delegate.
constexpr std::uint16_t DTMFDeleg_Start = 0x9330;   // (DtmfRequest*): only in state 0
constexpr std::uint16_t DTMFDeleg_Stop = 0x9331;    // ends it 300 ticks later with DTMFDeleg_Finished
constexpr std::uint16_t DTMFDeleg_Append = 0x9332;  // (const char* or null): only in state 11
// Reports to the requester, without arguments; DTMFDeleg_Finished is always
// the last one (the delegate is gone then).
constexpr std::uint16_t DTMFDeleg_Finished = 0x9333;
constexpr std::uint16_t DTMFDeleg_Done = 0x9334;
constexpr std::uint16_t DTMFDeleg_CancelledEdited = 0x9335;
constexpr std::uint16_t DTMFDeleg_SendFailed = 0x9336;
constexpr std::uint16_t DTMFDeleg_BadLocation = 0x9337;
constexpr std::uint16_t DTMFDeleg_NoNumber = 0x9338;
constexpr std::uint16_t DTMFDeleg_StoppedInPause = 0x9339;
constexpr std::uint16_t DTMFDeleg_Cancelled = 0x933A;
constexpr std::uint16_t DTMFDeleg_NeedMoreWait = 0x933B;
constexpr std::uint16_t DTMFDeleg_NeedMoreEnd = 0x933C;
// To the in-call application (object 0xC2) when the request's
// no_call_notify is 0: a segment's answer came, a segment is being sent.
constexpr std::uint16_t DTMF_DELEG_INCALL_OBJECT = 0xC2;
constexpr std::uint16_t DTMFDeleg_ToInCall_Answered = 0x9311;
constexpr std::uint16_t DTMFDeleg_ToInCall_Sending = 0x9312;
// To the call server's DTMF sender before a string is sent at once: drops
// a request still pending there.
constexpr std::uint16_t DTMF_DELEG_SENDER_DROP = 0x90A3;

// ---- The request ----

// Given with DTMFDeleg_Start; the delegate copies it and the string.
struct DtmfRequest {
    const char* string;           // zero-terminated 8-bit characters, or null
    std::uint8_t no_call_notify;  // 0: tell the in-call application about sending
    std::uint8_t show_notes;      // a warning note before a failure is reported
    std::uint8_t own_pauses;      // 'p' ends a segment and the delegate pauses; the sending panel is shown
    std::uint8_t confirm_waits;   // 'w' waits for the user; 0: the requester is asked for more
    std::uint8_t edit_at_end;     // the editor opens when the string ends after 'p', 'w' or '+'
    std::uint8_t edit_first;      // the editor opens with the string first
    std::uint8_t edited;          // the editor opens without 0x101; leaving it reports CancelledEdited
    std::uint8_t pause_seconds;   // the length of a 'p' pause
};

// ---- Values ----

// States.
enum : std::uint8_t {
    DTMF_DELEG_CREATED = 0,
    DTMF_DELEG_REPORT_PENDING = 1,
    DTMF_DELEG_EDITOR = 2,
    DTMF_DELEG_EDITOR_LOCATION = 3,
    DTMF_DELEG_SENDING = 4,
    DTMF_DELEG_PAUSE = 5,
    DTMF_DELEG_WAIT = 6,
    DTMF_DELEG_FETCH = 7,
    DTMF_DELEG_READ_LOCATION = 8,
    DTMF_DELEG_READ_NUMBER = 9,
    DTMF_DELEG_NOTE = 10,
    DTMF_DELEG_NEED_MORE = 11,
    DTMF_DELEG_ENDING = 12,
};
// What is being sent.
enum : std::uint8_t { DTMF_SENDING_IDLE = 0, DTMF_SENDING_SEGMENT = 1, DTMF_SENDING_STOP_ASKED = 2 };

// Ticks (5 ms each).
constexpr std::uint16_t DTMF_TICKS_PER_SECOND_DELEG = 200;
constexpr std::uint16_t DTMF_END_TICKS = 1;
constexpr std::uint16_t DTMF_END_TICKS_STOPPED = 300;
// The most characters of one CALL_DTMF_SEND_REQ.
constexpr std::size_t DTMF_SEGMENT_MAX = 60;

// Texts.
constexpr std::uint16_t DTMF_TXT_NO_NUMBER = 1863;
constexpr std::uint16_t DTMF_TXT_BAD_LOCATION = 1864;
constexpr std::uint16_t DTMF_TXT_SEND_FAILED = 1865;
constexpr std::uint16_t DTMF_TXT_SENDING = 1866;
constexpr std::uint16_t DTMF_TXT_PHONEBOOK_BUSY = 2491;
constexpr std::uint16_t DTMF_TXT_PAUSE = 535;
constexpr std::uint16_t DTMF_TXT_WAIT = 536;

// The phonebook (resource 3): the read request and its answer, and the
// bytes of the answer's sub-blocks the delegate reads (after each
// sub-block's 4-byte head of id, reserved and length).
constexpr std::uint8_t DTMF_PB_RESOURCE = 0x03;
constexpr std::uint8_t DTMF_PB_READ_REQ = 0x07;
constexpr std::uint8_t DTMF_PB_READ_RESP = 0x08;
constexpr std::uint8_t DTMF_PB_SPEED_DIAL_MEMORY = 0xFF;
constexpr std::uint8_t DTMF_PB_SPEED_DIAL_LIST = 0x0E;
constexpr std::uint8_t DTMF_PB_SB_SEQUENCE = 1;
constexpr std::uint8_t DTMF_PB_SB_NUMBER = 11;      // field id at byte 4, UCS-2 text (host order) from byte 10
constexpr std::uint8_t DTMF_PB_SB_STATUS = 15;      // status at byte 4
constexpr std::uint8_t DTMF_PB_SB_SPEED_DIAL = 26;  // memory 5, location 6-7 (host order), list 12, number id 14
constexpr unsigned DTMF_PB_NUMBER_ID_AT = 4, DTMF_PB_NUMBER_TEXT_AT = 10, DTMF_PB_STATUS_AT = 4;
constexpr unsigned DTMF_PB_SPEED_MEMORY_AT = 5, DTMF_PB_SPEED_LOCATION_AT = 6, DTMF_PB_SPEED_LIST_AT = 12,
                   DTMF_PB_SPEED_NUMBER_ID_AT = 14;
constexpr std::uint8_t DTMF_PB_STATUS_BUSY = 0x26;
constexpr std::uint8_t DTMF_PB_STATUS_EMPTY = 0x34;

// ---- The segmenter ----

// What the next cut of a string is, from `cursor`.
enum class DtmfCut : std::uint8_t {
    end,       // nothing left
    segment,   // DTMF characters [start, next): at most DTMF_SEGMENT_MAX
    pause,     // 'p' at start (own pauses only)
    wait,      // 'w' at start
    location,  // '+' at start
};
struct DtmfCutResult {
    DtmfCut cut;
    std::size_t start;  // where the cut begins (characters before it were skipped)
    std::size_t next;   // the cursor after it
};
// Whether `c` is sent as a tone: '0'-'9', 'A'-'D', '*', '#', and 'p' when
// the delegate does not make its own pauses.
bool dtmf_deleg_is_tone(char c, bool own_pauses);
// The next cut of the zero-terminated `s` from `cursor` (at most its end):
// characters that are neither tones nor control characters are skipped.
DtmfCutResult dtmf_deleg_cut(const char* s, std::size_t cursor, bool own_pauses);
// A speed-dial location as the text after '+' gives it: a signed decimal
// number (leading blanks and a sign accepted, reading stops at the first
// other character, no digits reads 0). False on overflow.
bool dtmf_deleg_location_read(const char* text, long* value);
// The cuts of a whole string as the delegate works them off, each segment
// as its characters, a pause as "p", a wait as "w", a location as "+N"
// (N the location, or "+?" for an unreadable one, after which the string
// ends); written into `out` (at most `capacity` bytes with the terminator,
// cut short there). The fuzz target's and the tests' view of the cutting.
std::size_t dtmf_deleg_cuts_text(const char* s, bool own_pauses, char* out, std::size_t capacity);

// ---- The delegate ----

// The editor is the UI platform's number entry panel (QUERY_NUMBER_PANEL).
extern const PANEL_DEFINITION dtmf_sending_panel;
extern const PANEL_DEFINITION dtmf_pause_panel;

struct DTMFDeleg {
    PanelApp app;
    void* requester;
    ucs2_char* display_text1;     // given to the open panel
    ucs2_char* display_text2;
    ucs2_char* retired_texts[4];  // texts of replaced panels, freed once no panel is open
    std::size_t segment_start;    // into string
    std::size_t cursor;
    std::uint32_t pause_timer;    // framework timer handles, 0 none
    std::uint32_t end_timer;
    void* fetch;                  // the phonebook fetch while open
    void* fetch_request;          // its request record
    DtmfRequest request;          // request.string is `string`, the delegate's copy
    char* string;                 // the delegate's copy, or null
    const PANEL_DEFINITION* panel_wanted;   // the panel to show, null none
    const PANEL_DEFINITION* panel_opening;  // asked of the panel server, not opened yet
    const PANEL_DEFINITION* panel_shown;    // the open panel
    std::uint16_t pending_report;
    std::uint8_t finish;          // the deferred report ends the delegate
    std::uint8_t next_state;
    std::uint8_t open_panels;
    std::uint8_t open_notes;
    std::int8_t outstanding;
    std::uint8_t number_id;
    std::uint8_t state;
    std::uint8_t sending;
    std::uint8_t stopped;
    std::uint8_t end_timer_running;
    std::uintptr_t note_param[3];  // the note's text parameter (note_panels.h's text_param)
};
extern const OocClass DTMFDeleg_Class;

// The delegate for `requester` under `object` (0: a free number); null
// without a requester, while one exists or without memory.
void* DTMFDeleg_create(OocWord object, void* requester);
// The delegate that exists, or null (tests).
DTMFDeleg* DTMFDeleg_current();
