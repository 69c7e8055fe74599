// The calendar alarm (cldr_alarmApplication): lives in the UI task for the
// whole run and waits for the calendar server's alarm indication (0x97 of
// resource 0x13). A due note is put in front of the user as a soft
// notification with the note's subject, its time or date and its icon, and
// rings; when the notification cannot be shown within 0.9 s a ringing panel
// of its own rings meanwhile. The user stops the alarm, views the note (in
// the note viewer) or, for a call note, calls its number through Dial GSM
// Common. Whatever the choice, the calendar server is told that the alarm
// has been handled (0x9A) and the application waits again once it answers
// (0x9B).
//
// An alarm that arrives while an earlier one is still being handled
// replaces it: the earlier note is acknowledged first, so that the server
// does not hold its next alarm back for it.
//
// In the UI task's start table under 0x9D, created at start.
#pragma once

#include <cstdint>
#include <string>

#include "cldr_msg.h"
#include "cldr_viewnote.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t CLDR_ALARM_OBJECT = 0x9D;
constexpr std::uint16_t CLDR_ALARM_VIEWER_OBJECT = 0x9C;

// ---- Events ----

constexpr std::uint16_t CLDR_ALARM_NOTE = 0x8466;  // to itself: (the indication 0x97)

// ---- States ----

enum : std::uint8_t {
    CLDR_ALARM_S_CONSTRUCTED = 0,
    CLDR_ALARM_S_WAITING_SERVER = 1,  // 0x9A sent, waiting for 0x9B
    CLDR_ALARM_S_VIEWING = 2,
    CLDR_ALARM_S_VIEWER_CLOSING = 3,
    CLDR_ALARM_S_SCREEN_REQUESTED = 4,
    CLDR_ALARM_S_SHOWN = 5,
    CLDR_ALARM_S_RINGING = 6,
    CLDR_ALARM_S_IDLE = 8,
    CLDR_ALARM_S_DIALLING = 9,
};

// ---- The panels ----

// Notifications.
enum : std::uint16_t {
    CLDR_ALARM_NTF_CALL = 59,
    CLDR_ALARM_NTF_STOP = 60,
    CLDR_ALARM_NTF_VIEW = 61,
    CLDR_ALARM_NTF_STOP_KEY = 62,
    CLDR_ALARM_NTF_SHOWN = 63,  // from the soft notification service
    CLDR_ALARM_NTF_RINGING_KEY = 153,
    CLDR_ALARM_NTF_RINGING_OTHER = 297,
    CLDR_ALARM_NTF_IGNORED = 152,
};

// Commands.
constexpr std::uint16_t CLDR_ALARM_CMD_RING = 0x97;   // the ringing panel: start the tone
constexpr std::uint16_t CLDR_ALARM_CMD_FILL = 0x99;   // (attribute list): set the widgets, start the tone

// Attributes of the attribute list beyond the text (0x3004).
constexpr std::uint16_t CLDR_ALARM_ATTR_ICON = 0x3018;
constexpr std::uint16_t CLDR_ALARM_ATTR_TIME = 0x3023;  // the time-or-date text
constexpr std::uint16_t CLDR_ALARM_ATTR_CALL = 0x3024;  // 1: the call choice is offered
constexpr std::uint16_t CLDR_ALARM_ATTR_STOP = 0x3025;

constexpr std::uint8_t CLDR_ALARM_NOTIF_PRIORITY = 13;
constexpr std::uint32_t CLDR_ALARM_RING_DELAY_TICKS = 180;  // 0.9 s
constexpr std::uint32_t CLDR_ALARM_SOUND_MS = 60000;
constexpr std::uint16_t CLDR_ALARM_TONE = 39;
constexpr std::uint16_t CLDR_ALARM_TONE_BYTE = 11;
constexpr OocWord CLDR_ALARM_RINGING_ARGUMENT = 8;

// Widget ids of the alarm screen.
enum : std::uint16_t {
    CLDR_ALARM_W_EMPTY = 1,
    CLDR_ALARM_W_TIMER = 2,
    CLDR_ALARM_W_BUTTON_1 = 3,
    CLDR_ALARM_W_CALL = 4,
    CLDR_ALARM_W_VIEW = 5,
    CLDR_ALARM_W_STOP = 6,
    CLDR_ALARM_W_VIEW_2 = 7,
    CLDR_ALARM_W_LABEL_TEXT = 8,
    CLDR_ALARM_W_LABEL_TIME = 9,
    CLDR_ALARM_W_LABEL_3 = 10,
    CLDR_ALARM_W_ICON = 11,
    CLDR_ALARM_W_ABSORB_1 = 12,
    CLDR_ALARM_W_ABSORB_2 = 13,
    CLDR_ALARM_W_SOUND = 14,
    CLDR_ALARM_W_SCREEN = 15,  // draws the screen
};
// Widget ids of the ringing panel.
enum : std::uint16_t {
    CLDR_RINGING_W_LIGHT = 1,
    CLDR_RINGING_W_TIMER = 2,
    CLDR_RINGING_W_SOUND = 3,
    CLDR_RINGING_W_SCREEN = 4,
};

// The alarm screen, shown by the soft notification service; the ringing
// panel, the application's own.
extern const PANEL_DEFINITION cldr_alarm_screen;
extern const PANEL_DEFINITION cldr_alarm_ringing_panel;

// What a panel of the two shows (tests): the texts and icon of the
// attribute list the screen was given, the call flag.
struct CldrAlarmScreenView {
    const ucs2_char* text;
    const ucs2_char* time_text;
    std::uint32_t icon;
    std::uint32_t call;
    bool filled;
    bool ringing;  // the ringing panel's picture
};
bool cldr_alarm_screen_view(const void* panel, CldrAlarmScreenView* view);

// ---- The instance ----

// Units of the buffers (the terminator included).
constexpr std::uint32_t CLDR_ALARM_TEXT_UNITS = 210;
constexpr std::uint32_t CLDR_ALARM_TEXT_ROOM = 160;
constexpr std::uint32_t CLDR_ALARM_TIME_UNITS = 11;
constexpr std::uint32_t CLDR_ALARM_NUMBER_UNITS = 49;
constexpr std::uint32_t CLDR_ALARM_DATE_UNITS = 20;
constexpr std::uint32_t CLDR_ALARM_EXTRA_UNITS = 10;
constexpr std::uint32_t CLDR_ALARM_ATTR_WORDS = 14;

struct cldr_alarmApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    std::uint16_t spare;
    void* pending_descriptor;
    OocWord pending_argument;
    cldr_viewnoteApplication* viewer;
    const std::uint8_t* indication;  // during the handling of one event
    cldr_alarm_done_req* request;
    cldr_alarm_done_resp* reply;
    NoteViewNote* view;
    ucs2_char* view_date;
    ucs2_char* view_extra;
    AttrWord* attrs;
    ucs2_char* text;
    ucs2_char* time_text;
    ucs2_char* number;
    cldr_alarmApplication* self;
    NoteViewResult viewer_result;
    std::uint16_t clock_format;
    CldrNoteRead* note;
    std::uint32_t icon;
    std::uint8_t flag_a;  // 0 at start
    std::uint8_t date_format;
    std::uint8_t date_separator;
    std::uint8_t flag_b;  // 1 at start
    std::uint32_t timer;
    std::uint8_t timer_state;  // 4 running, 0 stopped
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;  // the state the panel was requested for
    // An earlier note acknowledged when a later alarm replaced it: its
    // answer is not the later note's.
    std::uint32_t replaced_note_id;
    std::uint8_t replaced_pending;
    std::uint8_t screen_requested;  // the soft notification is with the service
};

// The start table's form (object 0x9D).
void cldr_alarmApplication_start(std::uint16_t object);
extern const OocClass cldr_alarmApplication_Class;
// The living instance, or null (tests).
cldr_alarmApplication* cldr_alarm_current();

// The alarm screen's texts of a note (tests): the alarm text, the time or
// date, the icon and the call flag, by the clock and date formats given.
struct CldrAlarmTexts {
    std::u16string text;
    std::u16string time_text;
    std::uint32_t icon;
    std::uint32_t call;
};
CldrAlarmTexts cldr_alarm_texts(const CldrNoteRead& note, std::uint8_t clock_format, std::uint8_t date_order,
                                std::uint8_t date_separator);
