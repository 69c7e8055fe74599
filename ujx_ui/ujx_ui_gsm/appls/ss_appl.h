// The supplementary services application (ss_appl_ujx2Application, object
// 0xCB of the UI task): one static instance for the life of the phone,
// with no screen of its own. It lives behind the settings menu's items of
// call divert, call barring, call waiting, own number presentation and
// closed user group (the menu server reports their selections), sends the
// SS server (resource 6) its requests and shows every answer of resource 6
// (also those of SS strings typed on the idle screen). Besides it keeps
// the own number and closed user group settings in the settings store
// (resource 0x7A), its own permanent record (PMM group 190), the SIM's
// call-forward flags and service profile (resource 9) and the idle
// screen's divert indicator.
//
// ss_appl.cpp is the frame: creation, the event table, the routing of the
// messages it receives into internal events, the panels, the start-up
// reading of the settings, the store's change indications, the menu's
// labels and marks, the item selection and the common return to idle.
// ss_appl_sim.cpp runs what the application does without a selection: the
// SIM ready chain, the factory reset, the restore of the settings, the
// service profile's rules over the menu and the divert indicator.
// ss_appl_settings.cpp reads and writes the permanent record.
//
// The services' own flows (requests and results, divert, barring and its
// password, call waiting, own number, closed user group) plug in through
// the entry points at the end of this header: ss_appl_requests.cpp,
// ss_appl_divert.cpp, ss_appl_barring.cpp and ss_appl_services.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "indicator_app.h"
#include "note_panels.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ss_msg.h"
#include "ucs2.h"

struct PANEL_CHILD_ENTRY;

// ---- The object ----
constexpr std::uint16_t SS_APPL_OBJECT = 0xCB;

// ---- Resources and messages it takes and sends ----
constexpr std::uint8_t SS_APPL_RES_PHONEBOOK = 3;
constexpr std::uint8_t SS_APPL_RES_SS = 6;
constexpr std::uint8_t SS_APPL_RES_SIM = 9;
constexpr std::uint8_t SS_APPL_RES_MENU = 0x18;
constexpr std::uint8_t SS_APPL_RES_RESET = 0x30;
constexpr std::uint8_t SS_APPL_RES_STORE = 0x7A;

// SIM server requests and answers (byte 1).
constexpr std::uint8_t SS_SIM_MAILBOX_READ = 0x0F, SS_SIM_MAILBOX_ANSWER = 0x10;
constexpr std::uint8_t SS_SIM_FLAGS_REQ = 0x2D, SS_SIM_FLAGS_ANSWER = 0x2E;
constexpr std::uint8_t SS_SIM_CPHS_REQ = 0x2F, SS_SIM_CPHS_ANSWER = 0x30;
constexpr std::uint8_t SS_SIM_CSP_REQ = 0x31, SS_SIM_CSP_ANSWER = 0x32;
constexpr std::uint8_t SS_SIM_IMSI_REQ = 0x3B, SS_SIM_IMSI_ANSWER = 0x3C;
constexpr std::uint8_t SS_SIM_READY_IND = 0xED;
// Byte 3 of the IMSI answer for a SIM other than the one seen before.
constexpr std::uint8_t SS_SIM_NEW = 0x2B;

// Settings store items the application follows.
constexpr std::uint8_t SS_STORE_ITEM_LINE = 0;         // 1 = line 2 selected
constexpr std::uint8_t SS_STORE_ITEM_CUG = 8;          // 2 bytes, big-endian
constexpr std::uint8_t SS_STORE_ITEM_OWN_NUMBER = 9;   // 0 network default, 1 on, 2 off
constexpr std::uint8_t SS_STORE_ITEM_LINE2 = 17;       // line 2 supported

// Closed user group settings.
constexpr std::uint16_t SS_CUG_OFF = 0, SS_CUG_PREFERENTIAL = 0x8000;

// ---- The permanent record ss_appl_settings (PMM group 190, record 0) ----
constexpr std::uint8_t SS_SETTINGS_GROUP = 190;
constexpr std::uint16_t SS_SETTINGS_RECORD = 0;
constexpr std::uint32_t SS_SETTINGS_SIZE = 259;
constexpr std::uint32_t SS_SET_RECENT_LINE1 = 0;    // 3 x 21 UCS-2 units
constexpr std::uint32_t SS_SET_RECENT_LINE2 = 126;  // the same for line 2
constexpr std::uint32_t SS_SET_RECENT_SIZE = 252;   // both lines
constexpr std::uint32_t SS_SET_DELAY = 252;         // no-reply delay, seconds
constexpr std::uint32_t SS_SET_CUG_INDEX = 253;     // 2 bytes, host order
constexpr std::uint32_t SS_SET_FLAGS = 255;         // 4 bytes, host order
constexpr std::uint8_t SS_DELAY_DEFAULT = 30;
constexpr std::uint32_t SS_FLAG_LINE1 = 1, SS_FLAG_LINE2 = 2;

// Read-modify-write of the whole record: `length` bytes at `offset` over
// the record read into a zeroed 259-byte buffer (a missing record reads as
// zeros), 259 bytes written back. False when the bytes fall outside the
// record or the write fails.
bool ss_settings_write_field(std::uint32_t offset, const void* bytes, std::uint32_t length);
// `length` bytes of the record at `offset`; false (nothing copied) when the
// record cannot be read or the bytes fall outside it.
bool ss_settings_read_field(std::uint32_t offset, void* out, std::uint32_t length);

// ---- Events of the class (besides the framework's and PanelApp's) ----
constexpr std::uint16_t SS_APPL_BROADCAST_RESULT = 0x0090;  // SS_SERVICE_RESP payload
constexpr std::uint16_t SS_APPL_EV_FOCUS = 0x8462;          // (item)
constexpr std::uint16_t SS_APPL_EV_MENU_LEFT = 0x8463;      // (item, payload)
constexpr std::uint16_t SS_APPL_EV_ERROR = 0x8464;          // (payload)
constexpr std::uint16_t SS_APPL_EV_USSD = 0x846E;
constexpr std::uint16_t SS_APPL_EV_RESULT = 0x846F;         // (payload)
constexpr std::uint16_t SS_APPL_EV_ACCEPTED = 0x8471;       // (payload)
constexpr std::uint16_t SS_APPL_EV_STORE_CHANGED = 0x8472;  // (payload)
constexpr std::uint16_t SS_APPL_EV_MENU_REENTERED = 0x8473;
constexpr std::uint16_t SS_APPL_EV_FACTORY_RESET = 0x8474;
constexpr std::uint16_t SS_APPL_EV_SIM_READY = 0x8475;
constexpr std::uint16_t SS_APPL_EV_NOTIFY = 0x8476;         // (payload)
// The delegates' answers.
constexpr std::uint16_t SS_APPL_OPT_BACK = 0x9052, SS_APPL_OPT_LEFT = 0x9053, SS_APPL_OPT_CHOSEN = 0x9054,
                        SS_APPL_OPT_ENDED = 0x9055;
constexpr std::uint16_t SS_APPL_QUERY_CANCELLED = 0x9092, SS_APPL_QUERY_ACCEPTED = 0x9093;
constexpr std::uint16_t SS_APPL_MAILBOX_9922 = 0x9922, SS_APPL_MAILBOX_9923 = 0x9923, SS_APPL_MAILBOX_9924 = 0x9924;

// ---- Internal events of the state machine (ss_appl_Dispatch) ----
enum : std::uint8_t {
    SS_IE_START = 0,
    SS_IE_NOTIFY = 1,
    SS_IE_SIM_FLAGS = 2,          // SIM 0x2E in SS_READ_FLAGS
    SS_IE_SIM_READY = 3,
    SS_IE_FACTORY_RESET = 4,
    SS_IE_MENU_REENTERED = 5,
    SS_IE_SIM_IMSI = 6,           // SIM 0x3C in SS_CHECK_IMSI
    SS_IE_ITEM_SELECTED = 7,
    SS_IE_CSP_CPHS = 8,           // SIM 0x30 in SS_CSP_CPHS
    SS_IE_STORE_CHANGED = 9,
    SS_IE_ACCEPTED = 10,
    SS_IE_WAIT_LEAVE = 11,        // 244 on the wait panel
    SS_IE_WAIT_BACK = 12,         // 254 on the wait panel
    SS_IE_RESULT = 13,
    SS_IE_RESULT_FLAGS = 14,      // SIM 0x2E in SS_RESULT_FLAGS
    SS_IE_RESULT_CPHS = 15,       // SIM 0x30 in SS_RESULT_CPHS
    SS_IE_USSD = 16,
    SS_IE_LIST_BACK = 17,         // 145 on the result list
    SS_IE_DETAIL_KEY = 18,        // 144/146 on the detail view
    SS_IE_LIST_KEY = 19,          // 144/146 on the result list
    SS_IE_LIST_SELECT = 20,       // 152 on the result list
    SS_IE_DETAIL_BACK = 21,       // 145 on the detail view
    SS_IE_LIST_SCROLL = 22,       // 158 in SS_RESULT_LIST
    SS_IE_QUERY_CANCELLED = 23,
    SS_IE_QUERY_ACCEPTED = 24,
    SS_IE_OPT_ENDED = 25,
    SS_IE_OPT_CHOSEN = 26,
    SS_IE_OPT_LEFT = 27,
    SS_IE_OPT_BACK = 28,
    SS_IE_VIEW_KEY = 29,          // 144/146 on panels 15, 16
    SS_IE_VIEW_TOGGLE = 30,       // 149 in SS_DELAY_DETAIL, SS_NUMBER_DETAIL
    SS_IE_VIEW_BACK = 31,         // 145 on panels 15, 16
    SS_IE_CUG_LEAVE = 32,
    SS_IE_CUG_TYPED = 33,
    SS_IE_CUG_BACK = 34,
    SS_IE_CHANGE_LEAVE = 35,      // 244 and 254 on panel 13
    SS_IE_CHANGE_TYPED = 36,
    SS_IE_CODE_LEAVE = 37,
    SS_IE_CODE_BACK = 38,
    SS_IE_CODE_TYPED = 39,
    SS_IE_NAMES_DONE = 40,
    SS_IE_FOCUS_FIRST = 41,       // 41 to 50: item focus
    SS_IE_FOCUS_LAST = 50,
    SS_IE_PB_NAME = 51,           // phonebook 0x08 in SS_NAME_LOOKUP
    SS_IE_SIM_MAILBOX = 52,       // SIM 0x10 in SS_MAILBOX_SIM
    SS_IE_PB_MAILBOX = 53,        // phonebook 0x08 in SS_MAILBOX_PHONEBOOK
    SS_IE_MAILBOX_CPHS = 54,      // SIM 0x30 in SS_MAILBOX_CPHS
    SS_IE_MAILBOX_9924 = 55,
    SS_IE_MAILBOX_9923 = 56,
    SS_IE_MAILBOX_9922 = 57,
    SS_IE_STORE_READ = 58,        // store read answer in SS_READ_SETTINGS
    SS_IE_OWN_NUMBER_STORED = 59, // store write answer in SS_STORE_OWN_NUMBER
    SS_IE_CSP = 60,               // SIM 0x32 in SS_READ_CSP
    SS_IE_ERROR = 61,
    SS_IE_CUG_STORED = 62,        // store write answer in SS_STORE_CUG
};

// ---- States ----
enum : std::uint8_t {
    SS_CREATED = 0,
    SS_STORE_CUG = 1,
    SS_IDLE = 2,
    SS_READ_CSP = 4,
    SS_STORE_OWN_NUMBER = 5,
    SS_READ_SETTINGS = 6,
    SS_MAILBOX_APP = 7,
    SS_MAILBOX_CPHS = 8,
    SS_MAILBOX_SIM = 9,
    SS_MAILBOX_PHONEBOOK = 10,
    SS_NAME_LOOKUP = 11,
    SS_PASSWORD_ENTRY = 12,
    SS_PASSWORD_CHANGE = 13,
    SS_CUG_INDEX_ENTRY = 14,
    SS_DELAY_DETAIL = 15,
    SS_NUMBER_DETAIL = 16,
    SS_OPTIONS = 17,
    SS_QUERY = 18,
    SS_RESULT_LIST = 19,
    SS_DETAIL = 20,
    SS_RESULT_CPHS = 21,
    SS_RESULT_FLAGS = 22,
    SS_WAITING = 23,
    SS_CSP_CPHS = 24,
    SS_REQUEST_SENT = 25,
    SS_READ_FLAGS = 26,
    SS_CHECK_IMSI = 27,
};

// ---- Return points the frame and the SIM chain push ----
enum : std::uint16_t {
    SS_RP_SHOW_RETURN_ITEM = 3,  // divert indicator: show the return item, idle
    SS_RP_RESULT_LIST = 25,      // divert indicator: on to the result list
    SS_RP_NOTE_WAIT = 26,        // divert indicator: the note as NOTE_WAIT, then as 3
    SS_RP_IDLE = 27,             // divert indicator: idle
    SS_RP_SELECT_BARRING = 31,
    SS_RP_SELECT_CHANGE = 32,
    SS_RP_SELECT_DIVERT = 33,
    SS_RP_SELECT_DIVERT_REQUEST = 34,
    SS_RP_SELECT_SETTINGS = 35,
    SS_RP_SELECT_CUG = 36,
    SS_RP_SELECT_ENTRY = 30,
    SS_RP_CHAIN_CUG_STORED = 37,
    SS_RP_RESET_STORED = 38,
    SS_RP_CHAIN_INDICATORS = 39,
    SS_RP_CHAIN_CPHS = 40,
    SS_RP_CHAIN_FLAGS = 41,
    SS_RP_CHAIN_CSP = 42,
    SS_RP_NOTE_NOTICE = 44,      // divert indicator: the note as NOTE_NOTICE, stay
    SS_RP_STARTUP = 45,
    SS_RP_STARTUP_INDICATOR = 46,
};

// ---- Panels ----
enum : std::uint8_t {
    SS_PANEL_CODE_ENTRY = 12,
    SS_PANEL_PASSWORD_CHANGE = 13,
    SS_PANEL_CUG_ENTRY = 14,
    SS_PANEL_DELAY_DETAIL = 15,
    SS_PANEL_NUMBER_DETAIL = 16,
    SS_PANEL_RESULT_LIST = 19,
    SS_PANEL_DETAIL = 20,
    SS_PANEL_WAIT = 23,
};
// Panel to reopen after the SIM ready chain.
enum : std::uint8_t { SS_REOPEN_CODE = 0, SS_REOPEN_CHANGE = 1, SS_REOPEN_CUG = 2, SS_REOPEN_NONE = 255 };

// ---- Menu items ----
constexpr std::uint16_t SS_ITEM_BARRING_PASSWORD = 41;
constexpr std::uint16_t SS_ITEM_BARRING = 153;
constexpr std::uint16_t SS_ITEM_DIVERT_ALL = 175, SS_ITEM_DIVERT_BUSY = 176, SS_ITEM_DIVERT_NO_REPLY = 177,
                        SS_ITEM_DIVERT_UNREACHABLE = 178, SS_ITEM_DIVERT_NOT_AVAILABLE = 179,
                        SS_ITEM_DIVERT_FAX = 180, SS_ITEM_DIVERT_DATA = 181, SS_ITEM_DIVERT_CANCEL_ALL = 182;
constexpr std::uint16_t SS_ITEM_WAITING = 203;
constexpr std::uint16_t SS_ITEM_OWN_NUMBER = 207, SS_ITEM_OWN_DEFAULT = 208, SS_ITEM_OWN_ON = 209,
                        SS_ITEM_OWN_OFF = 210;
constexpr std::uint16_t SS_ITEM_HIDDEN_211 = 211, SS_ITEM_HIDDEN_218 = 218;
constexpr std::uint16_t SS_ITEM_CUG = 225, SS_ITEM_CUG_OFF = 226, SS_ITEM_CUG_INDEX = 227,
                        SS_ITEM_CUG_PREFERENTIAL = 228;
constexpr std::uint16_t SS_ITEM_DIVERT_ENTRY = 2187;

// Texts of the labels (item 207 by the own number setting, 225 by the CUG
// setting).
constexpr std::uint16_t SS_TXT_OWN_DEFAULT = 1770, SS_TXT_OWN_ON = 1771, SS_TXT_OWN_OFF = 1772;
constexpr std::uint16_t SS_TXT_CUG_OFF = 1820, SS_TXT_CUG_INDEX = 1823, SS_TXT_CUG_PREFERENTIAL = 1826;

// ---- Indicators ----
// The idle screen's divert indicator and its graphics, the SS progress
// indicator of the wait panel, the text indicator (5), and the CUG soft
// indication.
constexpr std::uint16_t SS_INDICATOR_DIVERT_ID = 0x0E;
constexpr std::uint16_t SS_INDICATOR_TEXT_ID = 0x05;
constexpr std::uint16_t SS_SOFTIND_CUG_ITEM = 120;
constexpr std::uint32_t SS_DIVERT_ONE_LINE = 0x8000000A, SS_DIVERT_LINE1_OF_TWO = 0x8000000B,
                        SS_DIVERT_LINE2_OF_TWO = 0x8000000C, SS_DIVERT_BOTH_LINES = 0x8000000D;
constexpr std::uint16_t SS_ATTR_GRAPHIC = 0x3018;
constexpr std::uint32_t SS_WAIT_GRAPHIC = 0x80000069;
const PANEL_CHILD_ENTRY* indicator_divert();
const PANEL_CHILD_ENTRY* indicator_text();
const PANEL_CHILD_ENTRY* softind_cug();

// ---- The instance ----
struct ss_appl_ujx2Application {
    PanelApp base;
    SM_StateStackN<4> stack;             // return points
    void* pending_descriptor;            // a panel to open once the current one closed
    OocWord pending_argument;
    void* options_deleg;
    void* query_deleg;
    void* mailbox_app;
    std::uint8_t* received;              // payload of the event being handled
    std::uint32_t received_length;
    // Buffers, allocated on first use and freed when a flow ends.
    text_param* note_text;               // 24 bytes
    ucs2_char* text_buffer;              // 200 bytes
    std::uint8_t* notification;          // 48 bytes
    ucs2_char* list_numbers;             // 13 x 23 bytes
    text_param* list_title;              // 24 bytes
    std::uint8_t* list_kinds;            // 13 x 8 bytes
    ucs2_char* list_texts;               // 13 x 120 bytes
    std::uint8_t* result;                // 464 bytes
    std::uint8_t* error;                 // 4 bytes
    char* entered_code;                  // 10 bytes
    char* new_password;                  // 10 bytes
    ucs2_char* divert_number;            // 42 bytes
    char* old_password;                  // 10 bytes
    SsRequest request;                   // the SS request being built
    text_param cug_indication;           // the CUG soft indication's text
    ucs2_char cug_index_text[6];         // the index as digits
    ucs2_char* names[3];                 // 42 bytes each
    ucs2_char* cug_entry_text;           // 12 bytes
    ucs2_char* detail_title;             // 200 bytes
    ucs2_char* query_text;               // 84 bytes
    std::uint8_t* options_params;        // 296 bytes
    std::uint8_t* query_params;          // 48 bytes
    ucs2_char* wait_text;                // 400 bytes
    void* menu_client;                   // what sends the menu requests: the application
    AttrWord divert_graphic[3];          // graphic parameter of indicator_divert
    std::uint32_t wait_graphic;
    std::uint16_t prompt;                // prompt of the password change entry
    const ucs2_char* row_status_text;
    const ucs2_char* row_service_text;
    std::uint16_t row_text_id;
    std::uint8_t row_count;
    std::uint16_t result_mode;           // 3 note, 40 list
    std::uint16_t cug_setting;           // 0 off, 0x8000 preferential, else the index
    std::uint16_t return_item;           // shown by the menu server when a flow ends
    std::uint16_t selected_item;
    std::uint16_t option_group;
    std::uint8_t quiet_store;
    std::uint8_t line2_supported;
    std::uint8_t current_row;
    std::uint8_t transaction;
    std::uint8_t selected_line;          // 1 = line 2 selected
    std::uint8_t mailbox_kind;
    std::uint8_t delay_choice;
    std::uint8_t fax_data_mailbox;
    std::uint8_t own_number;             // 0 network default, 1 on, 2 off
    std::uint8_t read_step;              // store item being read at start-up
    std::uint8_t panel_to_reopen;        // SS_REOPEN_*
    std::uint8_t detail_flags[2];
    std::uint8_t query_result;
    std::uint8_t scroll_direction;
    std::uint8_t indicators_shown;       // indicator_ss_progress started by the wait panel
    std::uint8_t menu_return_pending;
    std::uint8_t menu_byte;
    std::uint8_t reset_pending;
    std::uint8_t state;
    std::uint8_t panel_state;            // SM_PANEL_*
    std::uint8_t panel_id;               // SS_PANEL_* wanted or shown
    std::uint8_t ready;                  // 2 once start-up reached SS_IDLE
};
using SsAppl = ss_appl_ujx2Application;
extern const OocClass ss_appl_ujx2Application_Class;

// Start-table creation (object 0xCB): the static instance.
void ss_appl_ujx2Application_create(std::uint16_t object);
// The instance once created, else null.
SsAppl* ss_appl_get();
// Unregisters the instance (tests).
void ss_appl_destroy();

// ---- The frame's operations, for the flows ----
// The state machine: one internal event with the received data in
// `received`.
void ss_appl_Dispatch(SsAppl* a, std::uint8_t event);
void ss_appl_push(SsAppl* a, std::uint16_t point);
std::uint16_t ss_appl_pop(SsAppl* a);
// The common exit: SS_IDLE, the flow's buffers freed, the standing ones
// made, the panel given up, ready.
void ss_appl_return_to_idle(SsAppl* a);
// A new message of `length` zeroed bytes to `resource` (null without one).
std::uint8_t* ss_appl_msg(std::uint32_t length);
void ss_appl_send(SsAppl* a, std::uint8_t resource, std::uint8_t* msg);
// Settings store read and write requests.
void ss_appl_store_read(SsAppl* a, std::uint8_t item);
void ss_appl_store_write(SsAppl* a, std::uint8_t item, const std::uint8_t* value, std::uint32_t length);
// Menu requests: show (0) or hide (1) an item, set its label (a text id),
// mark it in its choice list, ask the menu server to show it.
void ss_appl_menu_visibility(SsAppl* a, std::uint16_t item, std::uint8_t hide);
void ss_appl_menu_label(SsAppl* a, std::uint16_t item, std::uint16_t text);
void ss_appl_menu_mark(SsAppl* a, std::uint16_t item);
void ss_appl_menu_show(SsAppl* a, std::uint16_t item);
// The labels and marks of items 225 (from the CUG setting) and 207 (from
// the own number setting); the CUG soft indication from the CUG setting
// (an index also written to the permanent record).
void ss_appl_cug_menu_set(SsAppl* a);
void ss_appl_own_number_menu_set(SsAppl* a);
void ss_appl_cug_indication(SsAppl* a);
// Panels: open (SM_REQUEST_OPEN or SM_REQUEST_OPEN_ANEW) the panel
// `panel` with its descriptor, cancel it, release the one a notification
// came from.
void ss_appl_panel_open(SsAppl* a, std::uint8_t mode, std::uint8_t panel, OocWord argument = 0);
void ss_appl_panel_cancel(SsAppl* a);
void ss_appl_panel_release(SsAppl* a);
// The note text shown with `note` (NOTE_WARNING, NOTE_NOTICE, ...).
void ss_appl_note(SsAppl* a, const void* note);

// ---- What runs without a selection (ss_appl_sim.cpp) ----
void ss_appl_sim_ready(SsAppl* a);              // internal event 3
void ss_appl_imsi_answer(SsAppl* a);            // 6
void ss_appl_flags_answer(SsAppl* a);           // 2
void ss_appl_csp_answer(SsAppl* a);             // 60
void ss_appl_cphs_answer(SsAppl* a);            // 8
void ss_appl_factory_reset(SsAppl* a);          // 4
void ss_appl_reset_stored(SsAppl* a);           // 59 with 38 on top
void ss_appl_chain_cug_stored(SsAppl* a);       // 62 with 37 on top
enum class SsRestore { new_sim, reset };
void ss_settings_restore(SsAppl* a, SsRestore variant);
// The service profile's rules over the menu (the CSP answer payload).
void ss_csp_apply(SsAppl* a, const std::uint8_t* answer, std::uint32_t length);
// Shows or removes the divert indicator by the permanent flags and line 2,
// then goes on by the return point it pops.
void ss_appl_divert_indicator_update(SsAppl* a);
// The graphic the flags give (0: none).
std::uint32_t ss_divert_graphic(std::uint32_t flags, bool line2_supported);
// The SS progress and text indicators taken away.
void ss_appl_indicators_remove(SsAppl* a);

// ---- Requests and results (ss_appl_requests.cpp), for the services' flows ----
// The note text holds up to six attribute words (kinds 3, 5 and 6), the
// list title six.
constexpr std::uint32_t SS_NOTE_TEXT_SIZE = 6 * sizeof(AttrWord);
constexpr std::uint32_t SS_LIST_TITLE_SIZE = 6 * sizeof(AttrWord);
// The send step, once a flow has filled `request` and pushed its return
// point over the selection's: SS_SERVICE_REQ (transaction 0) from the
// request record to the SS server, the record cleared, the flow's and the
// selection's return points popped (a divert option item 259 to 293 makes
// the submenu of its divert type the return item; other flows set the
// return item before), state SS_REQUEST_SENT, menu return pending.
void ss_appl_request_send(SsAppl* a);
// SS_RELEASE_REQ (transaction 0) to the SS server.
void ss_appl_release_send(SsAppl* a);
// The note text := kind 3 with `text` (a text id or a UCS-2 string, such
// as the text buffer); shown with ss_appl_note.
void ss_appl_note_text(SsAppl* a, const void* text);
void ss_appl_note_text_id(SsAppl* a, std::uint16_t text);
// The text buffer := text `text` formatted with `number` as its number
// argument; returns the text buffer.
const ucs2_char* ss_appl_text_number(SsAppl* a, std::uint16_t text, std::uint32_t number);
// The answers' displays: the service result into the note text or the
// result list (result mode 3 or 40); the divert flags a result gives
// (permanent record offset 255); the basic service text of a code; the
// notification's note descriptor with its text in the note text (kind 5
// or 6 over the text buffer), null when it shows none.
// The panels of the requests and results: the wait panel (23), the result
// list (19), the delay view (15) and the number views (16, 20).
extern const PANEL_DEFINITION ss_wait_panel;
extern const PANEL_DEFINITION ss_result_list_panel;
extern const PANEL_DEFINITION ss_delay_detail_panel;
extern const PANEL_DEFINITION ss_detail_panel;
void ss_service_resp_show(SsAppl* a, const std::uint8_t* payload, std::uint32_t length);
void ss_divert_flags_update(SsAppl* a, const SsResult& result);
const ucs2_char* ss_bs_text(std::uint8_t basic_service);
const void* ss_notify_text(SsAppl* a, const SsNotification& n);

// ---- Entry points of the services' flows ----
// Requests, results and notifications: internal events 1, 10 to 22, 29 to
// 31 and 61; the divert indicator update's return points 25, 26 and 44.
void ss_appl_request_event(SsAppl* a, std::uint8_t event);
void ss_appl_indicator_continue(SsAppl* a, std::uint16_t point);
// Call divert: a selection of its items with 33 (197, 200, 259 to 293) or
// 34 (the cancel and status items) on the stack; item 2187's step; the
// delegates' and the mailbox and phonebook events (23 to 28, 40 to 57).
void ss_appl_divert_select(SsAppl* a);
void ss_appl_divert_entry(SsAppl* a);
void ss_appl_divert_event(SsAppl* a, std::uint8_t event);
// Call barring: a selection of its items with 31 on the stack; item 41
// with 32; the code entry events (35 to 39); reopening the code entry
// (SS_REOPEN_CODE) or the password change entry (SS_REOPEN_CHANGE).
bool ss_appl_barring_item(std::uint16_t item);
void ss_appl_barring_select(SsAppl* a);
void ss_appl_password_change(SsAppl* a);
void ss_appl_password_event(SsAppl* a, std::uint8_t event);
// Call waiting (204 to 206) and own number (208 to 210) with 35 on the
// stack; the CUG items (226 to 228) with 36; the CUG entry's events (32 to
// 34); a store write answer whose return point is the flows' own.
void ss_appl_settings_select(SsAppl* a);
void ss_appl_cug_select(SsAppl* a);
void ss_appl_cug_event(SsAppl* a, std::uint8_t event);
void ss_appl_store_written(SsAppl* a, std::uint8_t event, std::uint16_t point);
void ss_appl_entry_reopen(SsAppl* a, std::uint8_t which);
// The descriptor of the application's panel `panel` (null: none yet):
// the views of the requests and results (15, 16, 19, 20, 23); the entry
// panels (12, 13, 14) come from ss_appl_entry_panel, whose owners are the
// barring and closed user group flows.
const void* ss_appl_panel_descriptor(std::uint8_t panel);
const void* ss_appl_entry_panel(std::uint8_t panel);
