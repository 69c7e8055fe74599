// screen_saverApplication (object 0x8C of the UI task): the screen saver and
// its settings menu. While the display shows the idle screen it counts the
// time-out (2 minutes, 5 minutes or a user-defined 00:05 to 60:00) on its
// one framework timer, in a first run and then runs of 5 minutes; when the
// time-out has run out it opens the clock panel, which shows the time of
// the time server in the user's clock format and follows the time
// server's indications. A change of the display, an accessory or call
// server indication, a loss of network service or a key on the clock
// panel ends it and the count starts again. With the screen saver on and
// an image chosen, the image is handed to the image panel before the count
// starts. The settings live in the default-backed record set of group
// 0xD5 (SettingsRecordSets.h).
//
// Its menu under Settings (items 0x07DE to 0x07E5 of the menu server):
// on, off, the image (chosen through the file selection and handed to the
// screen saver's image delegate) and the time-out (2 minutes, 5 minutes,
// user-defined in the multipart time editor).
//
// One static instance, made from the start table; it never ends.
// Everything runs in the UI task.
#pragma once

#include <cstdint>

#include "FileDialogs.h"
#include "ScreenSaverDelegate.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t SCRSAVER_OBJECT = 0x8C;

// ---- Menu items ----
enum : std::uint16_t {
    SCRSAVER_ITEM_MENU = 0x07DE,     // the screen saver menu; subtitle slot 2
    SCRSAVER_ITEM_ON = 0x07DF,
    SCRSAVER_ITEM_OFF = 0x07E0,
    SCRSAVER_ITEM_IMAGE = 0x07E1,
    SCRSAVER_ITEM_TIMEOUT = 0x07E2,  // the time-out menu; subtitle slot 2
    SCRSAVER_ITEM_2MIN = 0x07E3,     // text slot 1
    SCRSAVER_ITEM_5MIN = 0x07E4,     // text slot 1
    SCRSAVER_ITEM_USER = 0x07E5,
};

// ---- Texts ----
enum : std::uint16_t {
    SCRSAVER_TXT_MINUTES = 1005,      // %N minutes
    SCRSAVER_TXT_CHOSEN = 822,
    SCRSAVER_TXT_ON = 1434,
    SCRSAVER_TXT_OFF = 1435,
    SCRSAVER_TXT_NO_IMAGE = 1439,
    SCRSAVER_TXT_TOO_LONG = 1003,
    SCRSAVER_TXT_TOO_SHORT = 1004,
    SCRSAVER_TXT_TIME_FORMAT = 2182,  // its first character 'h': a 12-hour clock
    SCRSAVER_TXT_AM = 2419,
    SCRSAVER_TXT_PM = 2424,
    SCRSAVER_TXT_EDITOR_TITLE = 829,
    SCRSAVER_TXT_EDITOR_PROMPT = 2108,
    SCRSAVER_TXT_OK = 2765,
    SCRSAVER_TXT_BACK = 2731,
};

// ---- Own events ----
enum : std::uint16_t {
    SCRSAVER_EV_ITEM_ENTERED = 0x8462,
    SCRSAVER_EV_ITEM_EVENT = 0x8463,
    SCRSAVER_EV_FACTORY = 0x8464,
    SCRSAVER_EV_KEY = 0x8465,
    SCRSAVER_EV_DISPLAY = 0x8466,
    SCRSAVER_EV_SETTINGS = 0x8467,
    SCRSAVER_EV_NETWORK = 0x8468,
    SCRSAVER_EV_RESTORED = 0x8469,
    SCRSAVER_EV_FILES = 0x846A,
    SCRSAVER_EV_ACCESSORY = 0x846B,
    SCRSAVER_EV_TIME_0F = 0x846C,
    SCRSAVER_EV_TIME_04 = 0x846D,
    SCRSAVER_EV_TIME_05 = 0x846E,
    SCRSAVER_EV_CALL = 0x846F,
    SCRSAVER_EV_TIME_10 = 0x8470,
};

// ---- States ----
enum : std::uint8_t {
    SCRSAVER_S_CREATED = 0,
    SCRSAVER_S_IDLE = 2,          // waiting for the display to change
    SCRSAVER_S_RANGE_NOTE = 3,
    SCRSAVER_S_CONFIRM_NOTE = 4,
    SCRSAVER_S_INDICATIONS = 5,   // the time server's answer to a start or stop of its indications
    SCRSAVER_S_CLOCK_SETTINGS = 6,
    SCRSAVER_S_COUNTING = 7,      // the first run
    SCRSAVER_S_COUNTING_MORE = 8, // a 5-minute run
    SCRSAVER_S_WAIT_IDLE = 9,     // after start, waiting for the idle display
    SCRSAVER_S_NOT_IDLE = 10,
    SCRSAVER_S_NETWORK = 11,      // the network status at start
    SCRSAVER_S_SHOWN = 12,        // the clock panel up
    SCRSAVER_S_CURRENT_TIME = 13,
    SCRSAVER_S_OPENING = 14,      // the clock panel opening
    SCRSAVER_S_EDITOR = 15,
    SCRSAVER_S_FILE_SELECT = 16,
    SCRSAVER_S_IMAGE = 17,        // the image panel open
    SCRSAVER_S_DELEGATE = 18,
};

// Panel owners (the state a panel was asked for in).
constexpr std::uint8_t SCRSAVER_PANEL_CLOCK = 14, SCRSAVER_PANEL_IMAGE = 17;
// The clock panel: layout 741, opened with parameter 15; commands 0x92 (a
// flag in the second argument) and 0x93 (the clock text in the second);
// it notifies 0x126 on a key press and 0x12A on a key release.
constexpr std::uint16_t SCRSAVER_CLOCK_LAYOUT = 741;
constexpr OocWord SCRSAVER_CLOCK_PARAMETER = 15;
constexpr std::uint16_t SCRSAVER_CMD_FLAG = 0x92, SCRSAVER_CMD_TEXT = 0x93;
constexpr std::uint16_t SCRSAVER_NTF_KEY = 0x126, SCRSAVER_NTF_KEY_UP = 0x12A, SCRSAVER_NTF_OTHER = 0x9E;
// The image panel: layout 348, parameter 9; command 0x90 with the image
// start record; it notifies 0x92 once it has taken the image.
constexpr std::uint16_t SCRSAVER_IMAGE_LAYOUT = 348;
constexpr OocWord SCRSAVER_IMAGE_PARAMETER = 9;
constexpr std::uint16_t SCRSAVER_CMD_IMAGE = 0x90, SCRSAVER_NTF_IMAGE_DONE = 0x92;
constexpr std::uint16_t SCRSAVER_NTF_NOTE_ENDED = 0x41;

// Timer owners.
constexpr std::uint8_t SCRSAVER_TIMER_FIRST = 7, SCRSAVER_TIMER_MORE = 8;
constexpr std::uint16_t SCRSAVER_RUN_TICKS = 60000;  // 5 minutes

// The time-out code: the choice in the top 4 bits, the seconds below.
constexpr std::uint16_t SCRSAVER_CODE_2MIN = 0x1078, SCRSAVER_CODE_5MIN = 0x212C, SCRSAVER_CODE_USER = 0x7000;
constexpr std::uint16_t SCRSAVER_USER_MIN = 5, SCRSAVER_USER_MAX = 3600;

// The display kind of the panel server's display context (the whole
// indication: transaction, id, 50 flag bytes): 0 not idle, 1 and 2 idle,
// 3 other; 0 for a context too short to tell.
std::uint8_t scrsaver_display_kind(const std::uint8_t* p, std::uint32_t length);

// ---- The stored record of group 0xD5 ----
struct ScrsaverSettings {
    std::uint32_t image;
    std::uint8_t on;
    std::uint8_t second_on;
    std::uint16_t second_code;
    std::uint32_t second_value;
    std::uint16_t second_seconds;
    std::uint8_t second_kind;
    std::uint8_t active;
    std::uint16_t code;
    std::uint16_t user_seconds;
};
constexpr std::uint32_t SCRSAVER_RECORD_SIZE = 20;
// The record's bytes as fields (false for fewer than 20 bytes).
bool scrsaver_record_decode(const std::uint8_t* bytes, std::uint32_t length, ScrsaverSettings* out);
// The fields as the record's 20 bytes; a user-defined code (top bits 7)
// sets its seconds field to its low 12 bits first.
void scrsaver_record_encode(ScrsaverSettings* s, std::uint8_t out[SCRSAVER_RECORD_SIZE]);

// Runs of 5 minutes and the ticks of the first run for a time-out of
// `seconds`: 120 gives (0, 24000), 300 (0, 60000), 3600 (11, 60000).
void scrsaver_runs_of(std::uint16_t seconds, std::uint8_t* runs, std::uint16_t* ticks);

// The clock format of the time server's clock settings answer (0x20);
// `language_twelve` is the language's own choice (format 3 when its time
// format text starts with 'h'). 0 when the answer gives none.
std::uint8_t scrsaver_clock_format(const std::uint8_t* p, std::uint32_t length, bool language_twelve);

// A limit as the range note names it: minutes and seconds without leading
// zeros ("0:5", "60:0"), in the current language's digits.
void scrsaver_limit_text(std::uint16_t seconds, ucs2_char out[8]);

// ---- The environment, replaceable for tests ----
struct ScrsaverStorePorts {
    // Record 0 or 1 of group 0xD5: 0 done.
    std::uint8_t (*read)(std::uint16_t record, void* buffer, std::uint32_t length);
    std::uint8_t (*write)(std::uint16_t record, const void* data, std::uint32_t length);
    // A file's entry: its type word and name (cut to `units` - 1); false
    // when it cannot be read.
    bool (*file_entry)(std::uint32_t file, std::uint32_t* type, ucs2_char* name, unsigned units);
};
extern const ScrsaverStorePorts scrsaver_store_phone;
// Null restores scrsaver_store_phone.
void scrsaver_store_use(const ScrsaverStorePorts* ports);

// The image start record handed to the image panel.
struct ScrsaverImageStart {
    std::uint32_t file;
    std::uint32_t one;
};

constexpr unsigned SCRSAVER_CLOCK_UNITS = 9;    // "00:10 am"
constexpr unsigned SCRSAVER_USER_UNITS = 6;     // "00:10"
constexpr unsigned SCRSAVER_ITEM_UNITS = 32;
constexpr unsigned SCRSAVER_NAME_UNITS = 101;

struct screen_saverApplication {
    PanelApp base;
    SM_StateStackN<3> stack;
    std::uint16_t editor_purpose;      // 2 key not idle, 3 key counting, 4 reopen after a range note, 5 from the menu
    void* pending_descriptor;
    OocWord pending_parameter;
    // The delegates while they run.
    void* file_select;
    void* time_editor;
    void* deleg;
    // The message being handled.
    const std::uint8_t* key_ind;
    std::uint32_t key_length;
    const std::uint8_t* time_msg;
    std::uint32_t time_length;
    // Notes: the confirmation, the range note's heading and its body.
    text_param note_first;
    text_param note_heading;
    text_param note_body;
    ucs2_char limit_text[8];
    // The time editor.
    multipart_number_resp* editor_result;
    multipart_number_req* editor_request;
    // The file selection.
    FileSelectFilter* file_filter;
    FileSelectStart* select_request;
    ScrsaverImageStart* image_start;
    // The settings.
    std::uint32_t second_value;
    std::uint32_t image_file;
    ucs2_char* item_text[2];
    std::uint32_t panel_flags[3];
    const ucs2_char* clock_text;
    std::uint32_t select_code;
    std::uint32_t selected_file;
    ScrsaverDelegAnswer deleg_answer;
    ScrsaverDelegRequest deleg_request;
    std::uint16_t confirm_text;
    std::uint32_t select_data;
    std::uint32_t filter_values[2];
    std::uint16_t accepted;            // the user time-out accepted by the validation
    std::uint16_t run_ticks;
    std::uint16_t code;
    std::uint16_t user_seconds;
    std::uint16_t second_code;
    std::uint16_t second_seconds;
    std::uint16_t max_seconds;
    std::uint16_t min_seconds;
    std::uint16_t select_outcome;      // 1 chosen, 2 cancelled
    std::uint8_t runs;
    std::uint8_t active;
    std::uint8_t expiry_kind;
    std::uint8_t second_on;
    std::uint8_t second_kind;
    std::uint8_t on;
    std::uint8_t runs_left;
    std::uint8_t key_flag;
    std::uint8_t language_changed;
    std::uint8_t network_status;
    std::uint8_t display_kind;
    std::uint8_t image_changed;
    std::uint8_t note_closed;
    std::uint8_t limit_hit;            // 0 minimum, 1 maximum
    std::uint8_t clock_format;
    std::uint8_t settings_changed;
    std::uint8_t image_started;
    std::uint8_t clock_hour, clock_minute;
    std::uint8_t deleg_flag;
    std::uint32_t timer;
    std::uint8_t timer_owner;
    std::uint8_t state;
    std::uint8_t panel_state;          // SM_PANEL_*
    std::uint8_t panel_owner;
    std::uint8_t settings_state;       // 2 once the idle state was entered
};

extern const OocClass screen_saverApplication_Class;

// Start-table creation (object 0x8C): the one static instance.
void screen_saverApplication_create(std::uint16_t object);
// Test view: the instance once created, else null.
screen_saverApplication* scrsaver_instance();
// Unregisters the instance and frees what it holds (tests).
void scrsaver_destroy();

// The module texts: the image name, the user time-out display text and the
// clock text.
const ucs2_char* scrsaver_image_name();
const ucs2_char* scrsaver_user_text();
const ucs2_char* scrsaver_clock_text();

// The panels.
extern const PANEL_DEFINITION scrsaver_clock_panel;
extern const PANEL_DEFINITION scrsaver_image_panel;
// What an open panel shows: the clock text and flag; the image's file id.
const ucs2_char* scrsaver_panel_clock_text(const void* panel);
std::uint32_t scrsaver_panel_image(const void* panel);
