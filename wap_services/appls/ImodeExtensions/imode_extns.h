// ImodeExtApp: carries out the call, mail and phonebook links of pages.
//
// A call link asks before dialling (releasing a circuit-switched data
// connection first), dials through the GSM dialler, and once the call is up
// offers each DTMF segment of the link in turn, sends it through the DTMF
// delegate and confirms it with a note; a failed sending hands the whole
// DTMF part to the idle editor. A number that begins with '*' or '#' (a
// service code) is never dialled from a page. A mail link opens the e-mail
// editor with the first recipient and a message of the subject and body; a
// phonebook link opens the save-to-phonebook dialog. One call link at a
// time; mail and phonebook links run beside it.
//
// The call server's answers and indications are followed by the WAP
// companions (imode_call_message), which set the state and then ask the
// application to run its machine or update its display by the two events
// below.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "dtmf_deleg.h"
#include "kmf_params.h"
#include "msave_dlg.h"
#include "blank_app.h"
#include "imode_ext_events.h"
#include "panel_app.h"
#include "ucs2.h"

// Events of the application to itself (from its companions).
constexpr std::uint16_t IMODE_EXT_RUN = 0x43E4;     // run the state's action
constexpr std::uint16_t IMODE_EXT_UPDATE = 0x43E5;  // a call ended: the display again

// States of the call flow.
enum : std::uint16_t {
    IMODE_IDLE = 0,
    IMODE_ASK_CALL = 1,
    IMODE_CALL_LIST = 2,
    IMODE_RELEASE_DATA = 3,
    IMODE_DIAL = 4,
    IMODE_CONNECTED = 5,
    IMODE_NEXT_SEGMENT = 6,
    IMODE_SEND_SEGMENT = 7,
    IMODE_SEGMENT_DONE = 8,
    IMODE_TO_EDITOR = 9,
    IMODE_FIND_NAME = 10,
};

// The last DTMF segment's outcome.
constexpr std::uint8_t IMODE_DTMF_SENT = 1;
constexpr std::uint8_t IMODE_DTMF_NOT_SENT = 2;

// Texts.
constexpr std::uint16_t IMODE_TXT_TONES_SENT = 0x05A1;
constexpr std::uint16_t IMODE_TXT_CALL_NAME = 0x05A5;    // %U the name
constexpr std::uint16_t IMODE_TXT_CALL_NUMBER = 0x05A6;  // %U the number
constexpr std::uint16_t IMODE_TXT_SEND_TONES = 0x05AB;   // %U the segment
constexpr std::uint16_t IMODE_TXT_YES = 0x0ACD;
constexpr std::uint16_t IMODE_TXT_BACK = 0x0AAB;

struct ImodeExtApp {
    PanelApp base;
    void* mailEditor;        // the e-mail editor, or null
    void* blankScreen;       // the blank screen under the editors, or null
    void* dtmfDeleg;         // the DTMF delegate, or null
    void* query;             // the open confirmation query, or null
    void* saveDialog;        // the save-to-phonebook dialog, or null
    ConfqDelegStart* queryBlock;  // the open query's request, its text its own
    MsaveStart* saveRequest;      // the save dialog's start record, or null
    kmf_sb_node* saveFields;      // its field list (a record sequence), ours
    ucs2_char* dtmf;         // the whole DTMF part of the call link
    std::uint32_t cursor;    // into dtmf: where the next segment starts
    ucs2_char* segment;      // the segment offered or being sent
    char* segment8;          // its 8-bit copy while the delegate sends it
    DtmfRequest dtmfRequest;
    BLANK_START_RECORD blankRecord;
    ucs2_char* number;       // of the call link
    ucs2_char* name;         // the phonebook's name for it, or null
    std::uint16_t state;
    std::uint8_t connected;  // a call of this application is up
    std::uint8_t calls;      // calls this application started that are up
    std::uint8_t dtmfResult;
};

extern const OocClass ImodeExtApp_Class;

// The UI task's start-table entry.
void ImodeExtApp_Create(std::uint16_t object);
ImodeExtApp* ImodeExtApp_Get();

// ---- Call links ----
//
// Splits a call link into the number (up to the first 'w', 'W', 'p' or 'P')
// and the DTMF part (the rest, without a leading 'w' or 'W'): new strings of
// phone memory, null when empty. False when memory ran short (nothing is
// returned then).
bool ImodeExt_SplitCallLink(const ucs2_char* text, ucs2_char** number, ucs2_char** dtmf);
// The next DTMF segment of `dtmf` from `*cursor`: a leading '/', 'w' or 'W'
// skipped, the characters up to the next 'w' or 'W'; the cursor moves past
// that 'w'. A new string, or null when no segment is left (or memory ran
// short).
ucs2_char* ImodeExt_NextSegment(const ucs2_char* dtmf, std::uint32_t* cursor);
// Whether `*cursor` has reached the end of `dtmf`.
bool ImodeExt_SegmentsLeft(const ucs2_char* dtmf, std::uint32_t cursor);
// A number a page must not dial: a service code, beginning with '*' or '#'.
bool ImodeExt_IsServiceCode(const ucs2_char* number);
