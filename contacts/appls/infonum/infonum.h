// infonumApplication: the Contacts menu's information numbers (object 0xAF
// of the UI task, made at start-up). It waits for the SIM server's report
// on the card's information numbers file, checks the CPHS information and
// the customer service profile, and hides its menu item when the card has
// no information numbers. Selected, it shows one level of the operator's
// tree two entries at a time, fetching each entry from the SIM server's
// information numbers service (message 0x37), goes down into a sub-level
// and back up, and calls a chosen number through the dialler.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "infonum_replies.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t INFONUM_OBJECT = 0xAF;
constexpr std::uint16_t INFONUM_MENU_CODE = 114;
constexpr std::uint16_t INFONUM_MENU_ANY = 0xFFFF;
constexpr std::uint8_t INFONUM_RES_NETWORK = 0x0A;

// States.
enum : std::uint8_t {
    INFONUM_S_CREATED = 0,
    INFONUM_S_CPHS_CHECK = 1,
    INFONUM_S_LIST_CHECK = 2,
    INFONUM_S_NO_ENTRIES_NOTE = 3,
    INFONUM_S_NETWORK_CHECK = 4,
    INFONUM_S_UNAVAILABLE = 5,
    INFONUM_S_AVAILABLE = 6,
    INFONUM_S_WAIT_SIM = 7,
    INFONUM_S_DIALLING = 8,
    INFONUM_S_LIST = 9,
    INFONUM_S_REQUESTING = 10,
};

// The SIM server's report on the information numbers file (its status
// indication 0xEF): byte 2 the service, byte 3 the status.
constexpr std::uint8_t INFONUM_SIM_SERVICE = 0x0C;
constexpr std::uint8_t INFONUM_SIM_READY = 0x0B;
constexpr std::uint8_t INFONUM_SIM_FAILED = 0x0C;
constexpr std::uint8_t INFONUM_SIM_NOT_AVAILABLE = 0x24;

// The list's selection commands (notification 150's first value) and its
// notifications.
enum : std::uint16_t {
    INFONUM_LIST_CALL = 2,
    INFONUM_LIST_PARENT = 3,
    INFONUM_LIST_OPEN = 4,
    INFONUM_LIST_DOWN = 5,
    INFONUM_LIST_UP = 6,
    INFONUM_LIST_LEAVE = 7,
};
constexpr std::uint16_t INFONUM_NTF_SELECTION = 150, INFONUM_NTF_HIGHLIGHT = 151;
constexpr std::uint16_t INFONUM_NTF_NOTE_END = 65;
// The list panel's keys.
constexpr std::uint16_t INFONUM_NTF_KEY_UP = 210, INFONUM_NTF_KEY_DOWN = 211, INFONUM_NTF_KEY_SELECT = 212,
                        INFONUM_NTF_KEY_CALL = 213, INFONUM_NTF_KEY_BACK = 214, INFONUM_NTF_KEY_END = 215;
// The list panel's commands: the soft key (0 or 0x3004, text); the
// heading, the two lines of each slot (0, text) and each slot's highlight
// (0, 1 or 0).
constexpr std::uint16_t INFONUM_CMD_SOFT_KEY = 149;
constexpr std::uint16_t INFONUM_CMD_HEADING = 200, INFONUM_CMD_LINE = 201, INFONUM_CMD_FOCUS = 205;

// Texts.
constexpr std::uint16_t INFONUM_TXT_TITLE = 114, INFONUM_TXT_NO_ENTRIES = 722, INFONUM_TXT_PREMIUM = 2153;
constexpr std::uint16_t INFONUM_TXT_CALL = 2732, INFONUM_TXT_OPEN = 2776;

// The item layouts: an entry with a number (two lines) and one without.
constexpr std::uint16_t INFONUM_LAYOUT_NUMBER = 1, INFONUM_LAYOUT_NAME = 2;

// The next entry request: index, flags, steps, filter.
struct InfoNumRequest {
    std::uint8_t index;
    std::uint8_t flags;
    std::uint8_t steps;
    std::uint8_t filter;
};
// One slot of the window of two entries shown.
struct InfoNumSlot {
    std::uint8_t index;    // 0xFF when empty
    std::uint8_t premium;
    ucs2_char* name;       // owned, or null
    ucs2_char* number;     // owned, or null; empty for an entry without number
};
struct infonumApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    std::uint16_t work;
    std::uint8_t* sim_msg;        // the reply under evaluation (the routing's copy)
    std::uint32_t sim_msg_length;
    InfoNumSlot* window;          // two slots
    InfoNumEntry* entry;
    InfoNumRequest* request;
    ucs2_char* dial_name;
    std::uint32_t dial_name_units;
    ucs2_char* item_text[2];      // a slot's formatted number
    std::uint32_t item_text_units;
    std::uint8_t sim_status[6];
    std::uint16_t softkey_text;
    std::uint32_t current;
    std::uint32_t item_count;
    std::uint32_t more;
    std::uint32_t list_command;
    std::uint16_t layouts[2];     // a slot's item layout
    const ucs2_char* lines[4];    // the two lines of each slot shown
    std::uint32_t item_index;
    std::uint32_t filled;
    std::uint16_t menu_code;
    std::uint8_t scrolling;
    std::uint8_t list_shown;      // the list panel was asked for in this view
    std::uint8_t note_end, note_end2;
    std::uint8_t filter;
    std::uint8_t dial_result;
    std::uint8_t app_state;
    std::uint8_t last_rest;
    AttrWord note_attrs[3];
};
extern const OocClass infonumApplication_Class;
void infonumApplication_create(std::uint16_t object);
infonumApplication* infonumApplication_instance();
void infonumApplication_forget();
