// vcalreceiveApplication: the calendar objects received from outside (by
// infrared or in a text message). The versit server (resource 0x5D) sends
// each one as the indication 0x2C; the application acknowledges it with
// 0x2B (2 taken, 3 refused), queues it, announces it with a soft
// notification and the alert tone, has the user set the date and time when
// they are not, gives it an id through the note editor, shows it in the
// note viewer and saves it through the note editor or throws it away.
// Objects that come while one is handled wait, at most five of them; a
// further one is refused.
//
// Made at start-up from the UI task's start table (object 0x9E) and alive
// for the whole run.
#pragma once

#include <cstdint>

#include "cldr_makenote.h"
#include "cldr_msg.h"
#include "cldr_viewnote.h"
#include "confq_deleg.h"
#include "gen_app.h"
#include "opt_app.h"
#include "rtc_deleg.h"
#include "sm_runtime.h"
#include "ui_types.h"
#include "vcs_cal_msg.h"

constexpr std::uint16_t VCALRX_OBJECT = 0x9E;

// A received object (to itself: the message's payload, valid during the
// call).
constexpr std::uint16_t VCALRX_RECEIVED = 0x8470;

// States.
enum : std::uint8_t {
    VCALRX_S_CREATED = 0,
    VCALRX_S_ID_REPORT = 1,
    VCALRX_S_ID_ENDED = 2,
    VCALRX_S_VIEW_RESULT = 3,
    VCALRX_S_VIEW_ENDED = 4,
    VCALRX_S_CLOCK_RESULT = 5,
    VCALRX_S_CLOCK_ENDED = 6,
    VCALRX_S_OPTIONS = 7,
    VCALRX_S_OPTIONS_BACK = 8,
    VCALRX_S_OPTIONS_LEFT = 9,
    VCALRX_S_OPTIONS_CHOSEN = 10,
    VCALRX_S_ANNOUNCED = 11,
    VCALRX_S_DISCARD_QUERY = 12,
    VCALRX_S_DISCARDED_NOTE = 13,
    VCALRX_S_SAVE_ENDED = 14,
    VCALRX_S_SAVE_REPORT = 15,
    VCALRX_S_RESULT_NOTE = 16,
    VCALRX_S_IDLE = 19,
};

// The soft notification (its place among the notifications) and what it
// reports.
constexpr std::uint8_t VCALRX_SOFT_NOTIF_PRIORITY = 24;
constexpr std::uint16_t VCALRX_NTF_GONE = 58, VCALRX_NTF_DROP = 60, VCALRX_NTF_SHOW = 61,
                        VCALRX_NTF_DISCARD = 62, VCALRX_NTF_SHOW_KEY = 136, VCALRX_NTF_NOTE_END = 65;

// At most this many objects wait behind the one handled.
constexpr unsigned VCALRX_QUEUE_MAX = 5;

// Texts: for a calendar note (class 0) and for any other class.
struct VcalrxTexts {
    std::uint16_t announce, discard_query, discarded, saved, busy, options_title;
};
constexpr VcalrxTexts VCALRX_TEXTS_CALENDAR = {2351, 2355, 2350, 1624, 1612, 2014};
constexpr VcalrxTexts VCALRX_TEXTS_OTHER = {2902, 1185, 1177, 2908, 2899, 2132};
constexpr std::uint16_t VCALRX_TXT_SAVE = 2352, VCALRX_TXT_DISCARD = 2349, VCALRX_TXT_SELECT = 2776,
                        VCALRX_TXT_BACK = 2731, VCALRX_TXT_FAILED = 1617, VCALRX_TXT_OK = 2765;
const VcalrxTexts& vcalrx_texts(std::uint8_t note_class);

// The icons of the calendar note types.
constexpr std::uint32_t VCALRX_ICON_MEETING = 0x8000005E, VCALRX_ICON_CALL = 0x8000005D,
                        VCALRX_ICON_BIRTHDAY = 0x8000005C, VCALRX_ICON_MEMO = 0x8000005F,
                        VCALRX_ICON_REMINDER = 0x80000084;
constexpr std::uint32_t VCALRX_ICON_AS_RECEIVED = 0xFF;

// A received object as a note in the read layout: the fixed fields, fresh
// copies of the three texts, the type and icon of a calendar note mapped to
// one the calendar knows, a reminder's lead taken into its start. The note
// is cleaned first; false (the note clean) without memory.
bool vcalrx_note_from_object(const SrvvcsNoteReply* object, CldrNoteRead* note);

// A waiting object.
struct VcalrxNode {
    SrvvcsNoteReply* object;
    VcalrxNode* next;
};

struct vcalreceiveApplication {
    GenApp g;  // g.state is the state
    SM_StateStackN<5> stack;
    std::uint16_t spare;
    void* editor;
    void* viewer;
    void* query;
    void* options_list;
    void* clock;
    const std::uint8_t* message;  // the indication while it is handled
    SrvvcsStatus ack;
    CldrMakenoteStartWithNote edit_start;
    NoteViewNote view;
    ConfqDelegQuestion discard;
    RtcDelegStart clock_start;
    OptListDelegStart options;
    AttrWord attrs[3];  // {3, text attribute, text}
    CldrMakenoteReport report;
    std::uint16_t saved_year;  // 0xFFFF none
    std::uint32_t date;        // of the clock's result: year, month << 16, day << 24
    std::uint32_t time;        // hour, minute << 8
    NoteViewResult view_result;
    RtcDelegResultRecord clock_result;
    CldrNote* write;       // made from the received note
    CldrNoteRead* note;    // the received note
    ucs2_char* date_text;  // the viewer's title
    VcalrxNode* queue;
    std::uint8_t option_index;
    std::uint8_t query_answer;
    std::uint8_t kind;               // the object's origin byte
    std::uint8_t asked_from_notif;   // the discard query came from the announcement
    std::uint8_t tone_on;
};
extern const OocClass vcalreceiveApplication_Class;

// The start table's create function.
void vcalreceiveApplication_create(std::uint16_t object);
// The living instance, or null; ends it (tests).
vcalreceiveApplication* vcalreceiveApplication_instance();
void vcalreceiveApplication_forget();
// The waiting objects (tests).
unsigned vcalrx_queue_count();
