// netselectApplication (object 0xC3 of the UI task): network selection. It
// keeps the selection mode the network server reports (manual or
// automatic) in the label of menu item 67 and the mark of its choices 681
// (automatic) and 682 (manual); an automatic choice asks the network server
// for automatic selection, a manual one searches for the networks, lists
// them in the options list and selects the one chosen. In manual mode a
// lost network brings a soft notification (and tone 12 unless a search
// runs) whose search key starts a manual search. A search or a selection is
// not started during a call. At start it asks the SIM's CPHS customer
// service profile whether manual selection is offered (item 67 hidden when
// not).
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t NETSELECT_APP_OBJECT = 0xC3;

// Menu items and the slots their selections report (byte 4 of 0x00).
constexpr std::uint16_t NETSELECT_ITEM_MENU = 67, NETSELECT_ITEM_AUTOMATIC = 681, NETSELECT_ITEM_MANUAL = 682;
constexpr std::uint8_t NETSELECT_SLOT_MENU = 2, NETSELECT_SLOT_CHOICE = 1;
// The slot of item 67 that shows the mode text.
constexpr std::uint8_t NETSELECT_MENU_TEXT_SLOT = 1;

// Texts.
constexpr std::uint16_t NETSELECT_TXT_AUTOMATIC = 1497;
constexpr std::uint16_t NETSELECT_TXT_MANUAL = 2195;
constexpr std::uint16_t NETSELECT_TXT_IN_CALL = 1672;
constexpr std::uint16_t NETSELECT_TXT_LIST_TITLE = 2087;
constexpr std::uint16_t NETSELECT_TXT_SELECTED = 2143;
constexpr std::uint16_t NETSELECT_TXT_NOT_NOW = 2300;
constexpr std::uint16_t NETSELECT_TXT_REFUSED = 2309;
constexpr std::uint16_t NETSELECT_TXT_NETWORK_LOST = 2409;
constexpr std::uint16_t NETSELECT_TXT_SEARCHING = 2494;
constexpr std::uint16_t NETSELECT_TXT_SELECTING = 2513;
constexpr std::uint16_t NETSELECT_TXT_BACK = 2731;
constexpr std::uint16_t NETSELECT_TXT_SELECT = 2776;
constexpr std::uint16_t NETSELECT_TXT_AUTOMATIC_ON = 2864;
constexpr std::uint16_t NETSELECT_TXT_REGISTERED_TO = 2865;
constexpr std::uint16_t NETSELECT_TXT_CANCELLED = 2944;
constexpr std::uint32_t NETSELECT_WAIT_GRAPHIC = 0x80000069;
// The tone of a lost network in manual mode.
constexpr std::uint16_t NETSELECT_TONE_LOST = 12;
// The soft notification's priority in the soft notification service's table.
constexpr std::uint8_t NETSELECT_SOFTNOTIF_PRIORITY = 17;

// Network server answers' status values.
constexpr std::uint8_t NETSELECT_DONE = 0, NETSELECT_REFUSED = 5, NETSELECT_NOT_NOW = 7;
// Registration states: below 2 registered, 5 no network in manual mode.
constexpr std::uint8_t NETSELECT_REG_NO_NETWORK_MANUAL = 5;

// The application's own events.
constexpr std::uint16_t NETSELECT_EV_ITEM_FOCUS = 0x8462;
constexpr std::uint16_t NETSELECT_EV_ITEM_MOVE = 0x8463;
constexpr std::uint16_t NETSELECT_EV_REGISTRATION = 0x8464;
constexpr std::uint16_t NETSELECT_EV_CALL_CONNECTED = 0x8465;
constexpr std::uint16_t NETSELECT_EV_CALL_TERMINATED = 0x8466;
constexpr std::uint16_t NETSELECT_EV_CALL_RELEASED = 0x8467;
constexpr std::uint16_t NETSELECT_EV_LIST_HEADER = 0x8468;
constexpr std::uint16_t NETSELECT_EV_CPHS_ANSWER = 0x846D;
constexpr std::uint16_t NETSELECT_EV_SIM_INDICATION = 0x846E;

// Panel notifications: the wait panel's back (254) and leave (244), the
// soft notification's 60 to 62, a note closed (65).
constexpr std::uint16_t NETSELECT_NOTIFY_BACK = 254, NETSELECT_NOTIFY_LEAVE = 244;
constexpr std::uint16_t NETSELECT_NOTIFY_SOFT_SEARCH = 61;
constexpr std::uint16_t NETSELECT_NOTIFY_NOTE_CLOSED = 65;

// States.
enum : std::uint8_t {
    NETSELECT_CONSTRUCTED = 0,
    NETSELECT_IDLE = 2,
    NETSELECT_SEARCH_CANCELLING = 3,
    NETSELECT_SEARCHING = 4,
    NETSELECT_SEARCH_BLOCKED = 5,
    NETSELECT_CALL_STATUS = 6,
    NETSELECT_NOTE = 7,
    NETSELECT_LIST = 8,
    NETSELECT_SELECTING = 9,
    NETSELECT_SELECT_CANCELLING = 10,
    NETSELECT_SELECT_BLOCKED = 11,
    NETSELECT_CPHS = 12,
    NETSELECT_CSP = 13,
    NETSELECT_REGISTRATION = 14,
    NETSELECT_SIM_WAIT = 15,
};

// One network of a search answer.
constexpr unsigned NETSELECT_LIST_MAX = 30;
constexpr unsigned NETSELECT_NAME_MAX = 40;   // first name, characters kept
constexpr unsigned NETSELECT_SECOND_MAX = 10; // second name
struct NetselectOperator {
    std::uint8_t network;    // byte 2 of its name sub-block
    std::uint8_t mode;       // selection mode
    std::uint8_t operator_byte;  // byte 3 of its name sub-block
    std::uint8_t status;     // byte 7 of its sub-block 11
    ucs2_char first[NETSELECT_NAME_MAX + 1];
    ucs2_char second[NETSELECT_SECOND_MAX + 1];  // empty: none
};
struct NetselectOperatorList {
    std::uint8_t count;
    NetselectOperator entries[NETSELECT_LIST_MAX];
};

// Reads a search answer (0x04) into `out`: with status 0, per network its
// name sub-block 1 and its sub-block 11 (the n-th of each, in the order
// they come), at most 30 networks, every byte read within `length`; names
// longer than kept are cut. Returns the number of entries (0 for another
// status or a short answer).
unsigned netselect_list_read(const std::uint8_t* answer, std::uint32_t length, NetselectOperatorList* out);
// The registration status (0x01, 0x02): the registration state and the
// network mode from sub-block 0, the status from byte 2; false when the
// answer holds no sub-block 0 within `length`.
bool netselect_registration_read(const std::uint8_t* answer, std::uint32_t length, std::uint8_t out[4]);

// The wait panel: command 282 its text, 301 its graphic; 254 back (the right
// soft key, clear), 244 leave (the end key).
extern const PANEL_DEFINITION netselect_wait_panel;
// The lost-network soft notification.
const PANEL_DEFINITION* softnotif_network_lost();

struct netselectApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    void* pending_descriptor;      // panel request bookkeeping
    OocWord pending_argument;
    void* options;                 // the options list showing the networks
    OocWord call_argument;
    std::uint8_t list_header[5];   // copy of the search answer's header
    std::uint8_t select_answer[4]; // copy of the selection answer's header
    std::uint8_t cancel_answer;    // byte 2 of a cancel answer
    std::uint8_t registration[4];  // {status, registration state, network mode, present}
    std::uint16_t mode_text;       // item 67's label
    std::uint16_t wait_text;
    std::uint16_t hidden_item;
    std::uint32_t wait_graphic;
    std::uint8_t current_entry;    // index of the entry being selected
    std::uint8_t mode;             // 0 none yet, 1 manual, 2 automatic
    std::uint8_t searching;
    std::uint8_t notification_shown;
    std::uint8_t cancel_key;       // 0 with 254, 1 with 244
    std::uint8_t chosen_index;
    std::uint8_t call_count;
    std::uint8_t in_submenu;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
    std::uint8_t ready;            // 2 once start-up has finished
};
extern const OocClass netselectApplication_Class;

// The operator list of the last search (one for the whole system).
const NetselectOperatorList* netselect_operator_list();

// Start-table creation (object 0xC3): the one static instance.
void netselectApplication_create(std::uint16_t object);
netselectApplication* netselectApplication_get();
// Unregisters the instance (tests).
void netselectApplication_destroy();
