// The SIM toolkit application (object 0xC9 of the UI task): the phone's UI
// provider of the SIM toolkit server (resource 0x5A). It registers with the
// server at start, reads every toolkit message into a record of its own,
// turns every message it receives into an internal event, and runs one
// state machine over them (simatk_app_sm.cpp): the command start, the
// network check, asking before acting, the dialog on the text display
// panel, the end of a command and of a toolkit session, the card menu
// under menu item 862 and the confirmation setting kept by the SIM card
// server's NVTMem. The flows of the individual commands are in
// simatk_app_commands.h.
//
// Two classes: `ujx2_simatkApplication` (on PanelApp) holds the machine,
// `simatkApplication` is the object that exists, created with a static
// instance from the UI task's start table.
//
// Records in memory hold pointers as pointers; the messages keep their
// byte layouts (byte 0 transaction id, byte 1 message id, big-endian
// values, big-endian UCS-2 texts).
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "srv_simatk_msg.h"
#include "ucs2.h"

// ---- The object ----
constexpr std::uint16_t SIMATK_APP_OBJECT = 0xC9;

// ---- Internal events (sent to itself with the record or message) ----
constexpr std::uint16_t SIMATK_EV_READ = 0x8460;          // a message to read
constexpr std::uint16_t SIMATK_EV_MENU_REQUEST = 0x8462;  // menu server 0x01, byte 5 = 1
constexpr std::uint16_t SIMATK_EV_MENU_CLOSED = 0x8463;   // menu server 0x02
constexpr std::uint16_t SIMATK_EV_DISPLAY_TEXT = 0x8464;
constexpr std::uint16_t SIMATK_EV_GET_INKEY = 0x8465;
constexpr std::uint16_t SIMATK_EV_GET_INPUT = 0x8466;
constexpr std::uint16_t SIMATK_EV_SIM_IND = 0x8467;       // SIM card server 0xEF
constexpr std::uint16_t SIMATK_EV_PLAY_TONE = 0x8468;
constexpr std::uint16_t SIMATK_EV_REFRESH = 0x8469;
constexpr std::uint16_t SIMATK_EV_SEND_SMS = 0x846A;
constexpr std::uint16_t SIMATK_EV_SEND_SS = 0x846B;
constexpr std::uint16_t SIMATK_EV_SESSION_END = 0x846C;
constexpr std::uint16_t SIMATK_EV_SETUP_MENU = 0x846D;
constexpr std::uint16_t SIMATK_EV_CALL_05 = 0x846E;
constexpr std::uint16_t SIMATK_EV_CALL_03 = 0x8470;
constexpr std::uint16_t SIMATK_EV_CALL_09 = 0x8471;
constexpr std::uint16_t SIMATK_EV_CALL_04 = 0x8472;
constexpr std::uint16_t SIMATK_EV_SETUP_CALL = 0x8473;
constexpr std::uint16_t SIMATK_EV_CALL_23 = 0x8474;
constexpr std::uint16_t SIMATK_EV_SS_04 = 0x8475;
constexpr std::uint16_t SIMATK_EV_SS_02 = 0x8476;
constexpr std::uint16_t SIMATK_EV_SS_03 = 0x8477;
constexpr std::uint16_t SIMATK_EV_DISPLAY_STATUS = 0x8478;
constexpr std::uint16_t SIMATK_EV_SELECT_ITEM = 0x847E;
constexpr std::uint16_t SIMATK_EV_SMS_03 = 0x847F;
constexpr std::uint16_t SIMATK_EV_SEND_USSD = 0x8483;
constexpr std::uint16_t SIMATK_EV_LIST = 0x8489;
constexpr std::uint16_t SIMATK_EV_ALPHA = 0x848B;         // SIMATK_ALPHA_NTF, record SimatkAlphaNtf
// The text display delegate's answer (outcome, transaction id).
constexpr std::uint16_t SIMATK_EV_TEXT_DELEG_DONE = 0x6112;

// ---- States (simatk_app_sm.cpp) ----
enum : std::uint8_t {
    SIMATK_ST_CONSTRUCTED = 0,
    SIMATK_ST_COMMAND_DONE = 1,
    SIMATK_ST_IDLE = 2,
    SIMATK_ST_WAIT_NEXT = 3,
    SIMATK_ST_WAIT_NEXT_PANEL = 6,
    SIMATK_ST_SETTING_READ = 15,
    SIMATK_ST_SETTING_WRITE = 16,
    SIMATK_ST_CANCEL_PANEL = 19,
    SIMATK_ST_SOFT_NOTIFICATION = 26,
    SIMATK_ST_REGISTERING = 38,
    SIMATK_ST_DIALOG_PAUSED = 43,
    SIMATK_ST_DIALOG_ACTIVE = 44,
    SIMATK_ST_TEXT_DIALOG_A = 45,
    SIMATK_ST_TEXT_DIALOG_B = 46,
    SIMATK_ST_NETWORK_CHECK = 48,
};

// ---- Menu items of the application (menu server, resource 0x18) ----
constexpr std::uint16_t SIMATK_ITEM_CARD_MENU = 862;   // node of the card's main menu
constexpr std::uint16_t SIMATK_ITEM_FIRST_CARD = 863;  // + i: item i of the card's menu
constexpr std::uint16_t SIMATK_ITEM_SETTING = 980;     // the confirmation setting
constexpr std::uint16_t SIMATK_ITEM_SETTING_OFF = 981;
constexpr std::uint16_t SIMATK_ITEM_SETTING_ON = 982;

// ---- Text ids ----
constexpr std::uint16_t SIMATK_TXT_SETTING_OFF = 2545;
constexpr std::uint16_t SIMATK_TXT_SETTING_OFF_NOTE = 2546;
constexpr std::uint16_t SIMATK_TXT_SETTING_ON = 2547;
constexpr std::uint16_t SIMATK_TXT_SETTING_ON_NOTE = 2548;
constexpr std::uint16_t SIMATK_TXT_NOT_READY = 1001;
constexpr std::uint16_t SIMATK_TXT_MENU_TITLE = 2542;
constexpr std::uint16_t SIMATK_TXT_ITEM_SELECT = 2776;
constexpr std::uint16_t SIMATK_TXT_ITEM_BACK = 2731;

// ---- Display status bits (from the panel server's 0x0E54) ----
constexpr std::uint8_t SIMATK_DS_FOCUS = 0x01;        // byte 40
constexpr std::uint8_t SIMATK_DS_CONFIRMED = 0x02;    // byte 27
constexpr std::uint8_t SIMATK_DS_ASK = 0x04;          // byte 30
constexpr std::uint8_t SIMATK_DS_BIT3 = 0x08;         // byte 5
constexpr std::uint8_t SIMATK_DS_BIT4 = 0x10;         // byte 34

// Room of the text buffer of the application's panels (UCS-2 characters).
constexpr std::uint32_t SIMATK_TEXT_BUFFER_CHARS = 300;
// The most items the options list of SELECT ITEM holds.
constexpr std::uint32_t SIMATK_SELECT_ITEM_MAX = 30;
// The framework timer's user byte.
constexpr std::uint8_t SIMATK_TIMER_USER = 1;

// ---- General results (GSM 11.14) ----
constexpr std::uint8_t SIMATK_GR_PERFORMED = 0x00;
constexpr std::uint8_t SIMATK_GR_TERMINATED = 0x10;
constexpr std::uint8_t SIMATK_GR_BACKWARD = 0x11;
constexpr std::uint8_t SIMATK_GR_NO_RESPONSE = 0x12;
constexpr std::uint8_t SIMATK_GR_HELP = 0x13;
constexpr std::uint8_t SIMATK_GR_UNABLE = 0x20;
constexpr std::uint8_t SIMATK_GR_BEYOND = 0x30;
constexpr std::uint8_t SIMATK_GR_NOT_UNDERSTOOD = 0x32;

// ---- Records read from the toolkit messages ----
// Texts are host-order UCS-2 in a buffer the record owns: `count`
// characters as the message gives them (the card server's texts end with
// a zero counted in their count) and one zero more; a count of 0 gives a
// null text. Every count a reader keeps
// lies inside the message it read.

struct SimatkAppDisplayText {  // 0x41
    std::uint8_t transaction, message_id, byte2, qualifier;
    std::uint16_t count;
    ucs2_char* text;
    std::uint8_t high_priority;  // qualifier bit 0
    std::uint8_t wait_for_user;  // qualifier bit 7
};

struct SimatkAppGetInkey {  // 0x42
    std::uint8_t transaction, message_id, byte2, qualifier;
    std::uint16_t count;
    ucs2_char* text;
    std::uint8_t alphabet;        // qualifier bit 0
    std::uint8_t help_available;  // qualifier bit 7
};

struct SimatkAppGetInput {  // 0x43
    std::uint8_t transaction, message_id, byte2, qualifier;
    std::uint8_t min_length, max_length;
    std::uint16_t count, default_count;
    ucs2_char* text;
    ucs2_char* default_text;
    std::uint8_t alphabet;        // bit 0
    std::uint8_t hidden;          // bit 2
    std::uint8_t packed;          // bit 3
    std::uint8_t help_available;  // bit 7
};

struct SimatkAppPlayTone {  // 0x44
    std::uint8_t bytes[6];  // 3 tone, 4 duration unit, 5 duration interval
    std::uint16_t count;
    ucs2_char* alpha;
};

struct SimatkAppItem {
    std::uint8_t identifier;
    std::uint16_t count;
    ucs2_char* text;
};

struct SimatkAppItemList {  // 0x45 SELECT ITEM, 0x49 SET UP MENU
    std::uint8_t transaction, message_id, byte2, qualifier;
    std::uint8_t flags;         // bit 0: an attribute list follows the alpha
    std::uint8_t alpha_count_byte;
    std::uint8_t item_count;    // items read
    std::uint8_t default_item;
    std::uint16_t alpha_count;
    ucs2_char* alpha;
    std::uint8_t* attributes;   // item_count bytes, null without
    SimatkAppItem* items;       // item_count records, null without
    std::uint8_t help_available;     // qualifier bit 7
    std::uint8_t attributes_present; // flags bit 0
};

struct SimatkAppSendSms {  // 0x46
    std::uint8_t transaction, message_id, byte2;
    std::uint8_t alpha_present, qualifier, ton_npi;
    std::uint8_t alpha_count_byte, address_length, tpdu_length;
    std::uint16_t alpha_count;
    ucs2_char* alpha;
    std::uint8_t* address;  // address_length bytes
    std::uint8_t* tpdu;     // tpdu_length bytes
    std::uint8_t packing;   // qualifier bit 0
};

struct SimatkAppRefresh {  // 0x4A
    std::uint8_t transaction, message_id, byte2, kind;
    std::uint16_t count;
    ucs2_char* text;
};

// 0x47, 0x48, 0x67 and 0x10 are read with the message library's readers
// into SimatkSendSs, SimatkSetupCall, SimatkSendUssd and SimatkAlphaNtf.

// The end of the proactive session (0x56): its first three bytes.
struct SimatkAppSessionEnd {
    std::uint8_t bytes[3];
};

// ---- The readers (outside input: each reads only inside `length` bytes) ----
// Each fills a zeroed record and returns true, or returns false with
// nothing kept (the record freed and zeroed). `*tid` (when not null) gets
// byte 0 of a message that was read.
bool simatk_app_read_display_text(const std::uint8_t* p, std::uint32_t length, SimatkAppDisplayText* r);
bool simatk_app_read_get_inkey(const std::uint8_t* p, std::uint32_t length, SimatkAppGetInkey* r);
bool simatk_app_read_get_input(const std::uint8_t* p, std::uint32_t length, SimatkAppGetInput* r);
bool simatk_app_read_play_tone(const std::uint8_t* p, std::uint32_t length, SimatkAppPlayTone* r);
bool simatk_app_read_item_list(const std::uint8_t* p, std::uint32_t length, SimatkAppItemList* r);
bool simatk_app_read_send_sms(const std::uint8_t* p, std::uint32_t length, SimatkAppSendSms* r);
bool simatk_app_read_refresh(const std::uint8_t* p, std::uint32_t length, SimatkAppRefresh* r);
bool simatk_app_read_session_end(const std::uint8_t* p, std::uint32_t length, SimatkAppSessionEnd* r);
void simatk_app_free_display_text(SimatkAppDisplayText* r);
void simatk_app_free_get_inkey(SimatkAppGetInkey* r);
void simatk_app_free_get_input(SimatkAppGetInput* r);
void simatk_app_free_play_tone(SimatkAppPlayTone* r);
void simatk_app_free_item_list(SimatkAppItemList* r);
void simatk_app_free_send_sms(SimatkAppSendSms* r);
void simatk_app_free_refresh(SimatkAppRefresh* r);

// Reads the toolkit message `p` (resource 0x5A, message id byte 1) of
// `length` bytes into a new record of its kind: its internal event in
// `*event` and the record, to be freed with simatk_app_record_free(event,
// record); null (and *event 0) when the id has no reader or the message
// could not be read. The fuzz target's entry.
void* simatk_app_record_read(const std::uint8_t* p, std::uint32_t length, std::uint16_t* event);
void simatk_app_record_free(std::uint16_t event, void* record);

// The internal event of a toolkit message id, 0 for none.
std::uint16_t simatk_app_event_of(std::uint8_t message_id);

// Copies `count` host-order characters (up to the first zero) into the
// text buffer `buffer` (room SIMATK_TEXT_BUFFER_CHARS + 1), cut to its
// room, terminated; the characters copied.
std::uint32_t simatk_app_text_to_buffer(ucs2_char* buffer, const ucs2_char* text, std::uint32_t count);
// The same into `out` of room + 1 characters.
std::uint32_t simatk_app_text_copy(ucs2_char* out, const ucs2_char* text, std::uint32_t count, std::uint32_t room);

// ---- Menu server messages of the card menu ----
// Message 0x88 (the semi-dynamic list data of item 862 with the
// acknowledgement bit): the menu server's MENU_RUNTIME_HEADER with n items
// of SIMATK_MENU_ENTRY_VALUES value pairs each: the item's text, text 2776,
// text 2731 (each pair holds the text pointer twice, for a slot of either
// kind), and an empty pair.
constexpr std::uint8_t SIMATK_MENU_ENTRY_VALUES = 4;
// Message 0x0D (help title of item 862) is the menu server's
// MENU_REQ_TITLE with a copy of the menu title, or null.

// ---- The instance ----

struct ujx2_simatkApplication {
    PanelApp base;
    SM_StateStackN<4> stack;           // junction ids
    std::uint16_t outcome_selector;
    void* pending_descriptor;          // SM_PanelRequest's pending panel
    OocWord pending_argument;
    void* proxy;                       // the toolkit server's proxy of the last message read (during its event)
    void* held_proxy;                  // the reference the current command holds (0xC00A), or null
    // Dialog objects of other subsystems and the text display delegate.
    void* options_list;
    std::uint8_t options_lists_ending; // lists that answered and have not yet reported their end (0x9055)
    void* scnum_app;
    void* ussd_dialog;
    void* text_deleg;
    void* alpha_proxy;                 // the alpha notification's proxy reference until its answer, or null
    // Messages kept between a request and its answer.
    std::uint8_t* setting_request;
    std::uint8_t* setting_answer;
    std::uint8_t* sim_ind[2];          // states 2 and 3
    std::uint8_t* ss_request;
    std::uint8_t* menu_title_msg;
    std::uint8_t* menu_help_msg;
    std::uint8_t* menu_submenu_msg;
    std::uint8_t* menu_visibility_msg;
    std::uint8_t* tone_play;
    std::uint8_t* tone_stop;
    std::uint8_t* res7a_request;
    std::uint8_t* res7a_answer;
    std::uint8_t* sms_request;
    std::uint8_t* sms_answer;
    std::uint8_t* display_status;      // the last 0x0E54 seen (pointer into it during its event only)
    std::uint8_t* aux;                 // current auxiliary message
    ucs2_char* text_buffer;            // SIMATK_TEXT_BUFFER_CHARS + 1 characters
    // Command records (SM_Alloc / SM_Free).
    SimatkAppDisplayText* display_text;
    SimatkAppGetInkey* get_inkey;
    SimatkAppGetInput* get_input;
    SimatkAppPlayTone* play_tone;
    SimatkAppRefresh* refresh;
    SimatkAppSendSms* send_sms;
    SimatkSendSs* send_ss;
    SimatkAppItemList* setup_menu;
    SimatkAppItemList* installed_menu; // the SET UP MENU record whose item texts the menu shows
    SimatkSetupCall* setup_call;
    SimatkAppItemList* select_item;
    SimatkSendUssd* send_ussd;
    SimatkAlphaNtf* alpha;
    std::uint8_t* response;            // the response record of the current command
    void* ss_answer[3];                // 464, 257 and 4 bytes
    ucs2_char* number_text;            // remaining characters (8 bytes)
    void* remaining_note;              // 12
    void* length_note;                 // 12
    void* options_params;              // 296
    void* scnum_params;                // 8
    void* ussd_params;                 // 376
    std::uint8_t* menu_selection;      // 6: {0, 0x57, 0xFA, item, help, 0}
    std::uint8_t* result_ntf;          // 3
    void* text_deleg_params;           // 88
    std::uint8_t user_outcome;         // 0 done .. 6 no response
    std::uint16_t max_length, min_length;
    std::uint8_t setup_menu_outcome;   // 0 removed, 3 installed, 4 not installed
    std::uint32_t call_timer;          // SET UP CALL's duration timer handle
    std::uint8_t ussd_bytes[4];
    std::uint16_t dialog_kind;         // 156 .. 160
    std::uint8_t menu_event;
    std::uint16_t menu_item;
    std::uint32_t* item_ids;           // (menu id << 16) | card item id, ending with 0
    ucs2_char* menu_title;             // owned copy, or null (the text id then)
    ucs2_char* call_number;
    ucs2_char* edited_number;
    std::uint32_t call_duration_left;  // ms
    std::uint32_t redial_wait;
    std::uint16_t input_length;
    ucs2_char* input_text;
    ucs2_char* scnum_texts;
    ucs2_char* ussd_text;
    void* list06;
    std::uint16_t display_time;        // 0, 1000, 3000, 15000, 60000
    std::uint16_t default_length;
    std::uint16_t tone_ticks;
    std::uint8_t redial_steps;
    // One-byte fields.
    std::uint8_t dialog_mark;          // 0 none, 1 shown, 2 the REFRESH panel is up
    std::uint8_t add_info;
    std::uint8_t toggle;
    std::uint8_t ds_bits;              // SIMATK_DS_*
    std::uint8_t waits_for_user;
    std::uint8_t alphabet, hidden;
    std::uint8_t single_key_expected;
    std::uint8_t menu_item_selected;
    std::uint8_t menu_has_help;
    std::uint8_t item_found;
    std::uint8_t card_menu_open;
    std::uint8_t single_item_menu;
    std::uint8_t setting;              // confirmation setting, 1 on
    std::uint8_t item980_hidden;
    std::uint8_t setting_read;
    std::uint8_t registered_idle;
    std::uint8_t menu_busy;
    std::uint8_t call_confirmed;
    std::uint8_t redial_count;
    std::uint8_t proceed_at_once;
    std::uint8_t ussd_answer_bytes[4];
    std::uint8_t ussd_dcs;
    std::uint8_t list06_tid;
    std::uint8_t deleg_tid, deleg_outcome;
    std::uint8_t transaction;          // of the last toolkit message read
    std::uint8_t command;              // SIMATK_CMD_* of the command in progress
    std::uint16_t timer;               // framework timer handle (type 0, user byte 1)
    std::uint8_t timer_tag;            // the state that started the timer, 0 none
    std::uint8_t state;
    std::uint8_t panel_status;
    std::uint8_t panel_state;
    std::uint8_t registration;         // 2 once accepted, else 0
};

struct simatkApplication {
    ujx2_simatkApplication base;
    void* list;             // never set here
    void* soft_indicator;   // never set here
    std::uint8_t area[32];
};

extern const OocClass ujx2_simatkApplication_Class;
extern const OocClass simatkApplication_Class;

// The start table's create function: makes the static object with
// framework event 0xC003 and the object number.
void simatkApplication_create(std::uint16_t object);
// The static object (null before creation).
simatkApplication* simatkApplication_get();
// Unregisters and clears the static object (tests, a new phone).
void simatkApplication_destroy();

// ---- For the command flows (simatk_app_commands.cpp) ----
// Builds the response `id` {transaction, id, 0xFA, result, info} of the
// given length (at least 5, the rest zero) and sends it through the
// toolkit server's proxy; false when nothing was sent.
bool simatk_app_respond(ujx2_simatkApplication* a, std::uint8_t id, std::uint8_t result, std::uint8_t info,
                        const std::uint8_t* extra = nullptr, std::uint32_t extra_length = 0);
// The end of a command: the proxy reference given back, state 1, a 1-tick
// timer with tag 1.
void simatk_app_command_end(ujx2_simatkApplication* a);
// The screen busy check with selector 31, 32 or 33: true when the display
// may be used; otherwise additional information 1 and user outcome 5.
bool simatk_app_screen_usable(ujx2_simatkApplication* a, std::uint8_t selector);
// Enters `state` (with its timer, when it has one).
void simatk_app_enter(ujx2_simatkApplication* a, std::uint8_t state);
// Runs transition `id` of the machine (ids it does not run go to
// simatk_cmd_transition).
void simatk_app_transition(ujx2_simatkApplication* a, std::uint16_t id);
// Builds the card menu from a SET UP MENU record (items without text
// dropped, the item id list, the title, single_item_menu, menu_has_help):
// true when there are items, the install message 0x88 then in
// `menu_submenu_msg`; false when the card removes its menu, the removal
// message 0x89 there instead. The record must stay while the menu shows
// its item texts.
bool simatk_app_menu_build(ujx2_simatkApplication* a, SimatkAppItemList* record);
// Sends message 0x0D (help title: the title copy, or null) and 0x03
// (title: the copy, or text 2542) of item 862.
void simatk_app_menu_title_send(ujx2_simatkApplication* a);
// A zeroed KMF message of `length` bytes (null when there is no memory).
std::uint8_t* simatk_app_msg_new(std::uint32_t length);
// Sends `msg` (taken over; null sends nothing) to `resource`.
void simatk_app_to_resource(ujx2_simatkApplication* a, std::uint8_t resource, std::uint8_t* msg);
// Sends a menu server message (taken over).
void simatk_app_menu_send(ujx2_simatkApplication* a, std::uint8_t* msg);
// Message 0x05 for `item` (1 hide, 0 show).
void simatk_app_menu_visibility(ujx2_simatkApplication* a, std::uint16_t item, std::uint8_t hide);
// Message 0x06: the menu given back to the menu server.
void simatk_app_menu_give_back(ujx2_simatkApplication* a);
// Running a dialog (by the display time; then state 43 or 44) for a panel
// that reported itself shown; its outcome reaches simatk_cmd_dialog_done.
void simatk_app_run_dialog(ujx2_simatkApplication* a);
// SM_PanelRequest for the application's panel of `state` (kind 1, 2 or 3).
void simatk_app_panel_request(ujx2_simatkApplication* a, std::uint8_t kind, std::uint8_t state, OocWord argument = 0);
