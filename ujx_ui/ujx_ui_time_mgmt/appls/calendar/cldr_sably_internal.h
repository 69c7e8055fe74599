// The calendar's instance, its states and the steps its files share; the
// rules of its lists and of the delete question for tests.
#pragma once

#include <cstdint>

#include "cldr_makenote.h"
#include "cldr_month.h"
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_sably.h"
#include "cldr_send.h"
#include "cldr_viewnote.h"
#include "confq_deleg.h"
#include "gen_app.h"
#include "multipart_deleg.h"
#include "opt_app.h"
#include "rtc_deleg.h"
#include "sm_runtime.h"
#include "time_lib.h"
#include "ucs2.h"
#include "ui_types.h"

// ---- States: the single event the calendar waits for ----
enum : std::uint8_t {
    CLDR_SABLY_ST_NONE = 0,
    CLDR_SABLY_ST_AD_GET = 1,       // auto-delete read reply
    CLDR_SABLY_ST_AD_SET = 2,       // auto-delete set reply
    CLDR_SABLY_ST_QUERY = 3,        // the delete question's answer
    CLDR_SABLY_ST_LIST_ENDED = 4,
    CLDR_SABLY_ST_LIST = 5,
    CLDR_SABLY_ST_EDIT_ENDED = 6,
    CLDR_SABLY_ST_EDIT = 7,
    CLDR_SABLY_ST_VIEW_ENDED = 8,
    CLDR_SABLY_ST_VIEW = 9,
    CLDR_SABLY_ST_DELETE = 10,      // delete reply
    CLDR_SABLY_ST_NOTE = 11,        // a note shown
    CLDR_SABLY_ST_READ = 12,        // note read reply
    CLDR_SABLY_ST_DATE = 13,        // date entry result
    CLDR_SABLY_ST_CLASS2 = 14,      // time server reply for class 2
    CLDR_SABLY_ST_OPT = 15,         // an options list open
    CLDR_SABLY_ST_OPT_BACK = 16,
    CLDR_SABLY_ST_OPT_EXIT = 17,
    CLDR_SABLY_ST_OPT_CHOSEN = 18,
    CLDR_SABLY_ST_WRITE = 19,       // write reply
    CLDR_SABLY_ST_RTC_ENDED = 20,
    CLDR_SABLY_ST_RTC = 21,
    CLDR_SABLY_ST_START = 22,       // waiting for the start block
    CLDR_SABLY_ST_CLASS4 = 23,      // time server reply for class 4
    CLDR_SABLY_ST_MONTH_ENDED = 24,
    CLDR_SABLY_ST_MONTH = 25,
    CLDR_SABLY_ST_SEND = 26,        // note sending result
    CLDR_SABLY_ST_WS_GET = 27,      // week start read reply
    CLDR_SABLY_ST_WS_SET = 28,      // week start set reply
};

// Where the day options, the editor or a step were opened from.
enum : std::uint8_t {
    CLDR_SABLY_FROM_LIST = 2,
    CLDR_SABLY_FROM_VIEWER = 6,
    CLDR_SABLY_FROM_DAY_OPTIONS = 7,
    CLDR_SABLY_FROM_MONTH_OPTIONS = 8,
};

// The options lists.
enum : std::uint8_t {
    CLDR_SABLY_LIST_NONE = 0,
    CLDR_SABLY_LIST_DAY,
    CLDR_SABLY_LIST_MONTH,
    CLDR_SABLY_LIST_SETTINGS,
    CLDR_SABLY_LIST_REPEAT,
    CLDR_SABLY_LIST_WEEK,
    CLDR_SABLY_LIST_AUTO_DELETE,
};

// Steps that read from the server.
enum : std::uint8_t {
    CLDR_SABLY_OP_START = 1,
    CLDR_SABLY_OP_AUTO_DELETE,
    CLDR_SABLY_OP_DELETE,
    CLDR_SABLY_OP_REPEAT,
    CLDR_SABLY_OP_SEND,
    CLDR_SABLY_OP_SEND_AGAIN,
};

// What the date and time delegate was started for.
enum : std::uint8_t {
    CLDR_SABLY_RTC_START = 1,
    CLDR_SABLY_RTC_DATE,
    CLDR_SABLY_RTC_TIME,
    CLDR_SABLY_RTC_ORDER,
    CLDR_SABLY_RTC_SEPARATOR,
    CLDR_SABLY_RTC_CLOCK,
};

constexpr std::uint32_t CLDR_SABLY_QUESTION_MAX = 160;
constexpr std::uint32_t CLDR_SABLY_QUERY_UNITS = 172;
constexpr std::uint32_t CLDR_SABLY_QUERY_TIME_UNITS = 12;

struct cldr_sablyApplication {
    GenApp g;
    SM_StateStackN<8> stack;
    std::uint16_t entry;  // 0 starting, 1 ending, 4 a list reopened from the settings
    // Children, each while its step runs.
    void* editor;
    void* notelist;
    void* viewer;
    void* query;
    void* date_entry;
    void* options;
    void* rtc;
    void* month;
    void* sender;
    // Records of the running step.
    CldrNoteRead* read;         // the note read from the server
    CldrNote* write;            // the repeat's write request
    CldrNote* send_note;        // the note copy for sending
    CldrSendDateBlock* send_dates;
    ucs2_char* query_text;      // 172 units
    ucs2_char* query_time;
    OptListDelegStart options_block;
    ConfqDelegNote query_block;
    multipart_date_req date_request;
    MonthViewStart month_request;
    NoteListStart list_request;
    CldrMakenoteStart edit_request;
    RtcDelegStart rtc_request;
    NoteViewDay view_request;
    ucs2_char view_date_text[20];
    AttrWord note_block[5];
    // Results copied from the children.
    CldrSablyStart start;
    MonthViewResult month_result;
    NoteListResult list_result;
    CldrMakenoteReport edit_result;
    NoteViewResult view_result;
    RtcDelegResultRecord rtc_result;
    multipart_date_resp date_result;
    std::uint32_t send_result;
    // Working values.
    time_date date;        // the day shown
    time_date entry_date;  // where the date entry starts (at most 2101-12-31)
    std::uint32_t editor_mode;
    std::uint32_t exit_code;
    std::uint32_t note_id;
    std::uint32_t second_word;
    std::uint32_t class4_registered;
    std::uint16_t note_index;
    std::uint16_t list_ids[16];
    std::uint16_t note_text;  // the text of the note shown last
    std::uint8_t list_count;
    std::uint8_t list_kind;
    std::uint8_t list_index;
    std::uint8_t settings_index;
    std::uint8_t settings_from;
    std::uint8_t goto_from;
    std::uint8_t origin;       // of the day options: from the list or the viewer
    std::uint8_t editor_from;
    std::uint8_t after_note;
    std::uint8_t operation;
    std::uint8_t rtc_op;
    std::uint8_t answer;
    std::uint8_t clock_format;
    std::uint8_t date_order;
    std::uint8_t date_separator;
    std::uint8_t saved_date_byte;
    std::uint8_t close_codes[2];
    std::uint8_t week_start;
    std::uint8_t ad_days;
    std::uint8_t state_before_end;
};

// ---- Steps the files share ----
void cldr_sably_list_gone(cldr_sablyApplication* a);
void cldr_sably_class_reply(cldr_sablyApplication* a, std::uint8_t status);
void cldr_sably_read_reply(cldr_sablyApplication* a, const std::uint8_t* payload);
void cldr_sably_date_entered(cldr_sablyApplication* a);

// ---- Rules ----
// The delete question's note text (172 units) and its time text
// (CLDR_SABLY_QUERY_TIME_UNITS, may be null) for a read note.
void cldr_sably_question_build(const CldrNoteRead* note, std::uint16_t current_year, std::uint8_t clock_format,
                               ucs2_char* text, ucs2_char* time_text);
// The repeat list's highlight for a repeat value.
std::uint8_t cldr_sably_repeat_index(std::uint16_t repeat);
// The auto-delete list's position of a days value.
std::uint8_t cldr_sably_days_index(std::uint8_t days);
// The first day of the week from the server's value (4: by text 2183).
std::uint8_t cldr_sably_week_start_value(std::uint8_t value, const ucs2_char* text2183);
// The week-start list's highlight for a value.
std::uint8_t cldr_sably_week_start_index(std::uint8_t value);
// The day options' items (text ids) for the origin, the note and its type.
std::uint8_t cldr_sably_day_items(std::uint8_t origin, std::uint32_t note_id, std::uint16_t type, std::uint16_t* ids);
