// sdnApplication: the Contacts menu's service numbers (object 0xB3 of the
// UI task, made at start-up). It asks the SIM server for the service table
// once and offers its menu row when the SIM has service dialling numbers
// (service 18 allocated and activated). Selected, it browses the SIM's
// service-number memory (12) and acts on a chosen number through the entry
// view and an options list: its number or name in full, a call through the
// dialler, a copy into the phonebook, a speed-dial key, a text message to it
// or the entry sent as a business card. A blank screen covers the display
// between the steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bcard.h"
#include "contacts_frame.h"
#include "mbr_browser.h"
#include "mcopyone.h"
#include "opt_app.h"
#include "sms_editor.h"
#include "sm_runtime.h"
#include "spdmem.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t SDN_OBJECT = 0xB3;
constexpr std::uint16_t SDN_MENU_CODE = 0x0328;
constexpr std::uint8_t SDN_MEMORY = 12;

// States.
enum : std::uint8_t {
    SDN_S_CONSTRUCTED = 0,
    SDN_S_CALLING = 1,
    SDN_S_BROWSING = 2,
    SDN_S_COPYING = 3,
    SDN_S_MEMORY_QUERY = 4,
    SDN_S_ENTRY_VIEW = 5,
    SDN_S_SERVICE_CHECK = 6,
    SDN_S_CPHS_INFO = 7,
    SDN_S_CPHS_PROFILE = 8,
    SDN_S_OPTIONS = 9,
    SDN_S_IDLE = 11,
    SDN_S_CARD = 13,
    SDN_S_MESSAGE = 14,
    SDN_S_NOTE = 15,
    SDN_S_SPEED_DIAL = 16,
    SDN_S_BLANK_WAIT = 17,
    SDN_S_NAME_VIEW = 18,
    SDN_S_NUMBER_VIEW = 19,
};
// `ready` once the start-up check has finished.
constexpr std::uint8_t SDN_READY = 11;

// Options' action codes (also the item indexes of the six-item list).
enum : std::uint8_t {
    SDN_ACT_NUMBER_VIEW = 0,
    SDN_ACT_NAME_VIEW = 1,
    SDN_ACT_COPY = 2,
    SDN_ACT_SPEED_DIAL = 3,
    SDN_ACT_MESSAGE = 4,
    SDN_ACT_CARD = 5,
};
// How the options list ended.
enum : std::uint8_t { SDN_OPT_KEY = 0, SDN_OPT_CHOSEN = 1, SDN_OPT_BACK = 2 };
// What a call returns to when it was not placed.
enum : std::uint16_t { SDN_FROM_BROWSER = 1, SDN_FROM_ENTRY_VIEW = 2, SDN_FROM_VIEW = 3 };
// What follows a note.
enum : std::uint8_t {
    SDN_NOTE_END = 1,       // the flow ends
    SDN_NOTE_ENTRY = 2,     // exit: the flow ends, else the entry view again
    SDN_NOTE_IDLE = 3,      // a dialog that could not be made: idle
};

// View kinds.
constexpr std::uint8_t SDN_VIEW_NAME = 7, SDN_VIEW_NUMBER = 11;

// The name and number views' commands and notifications.
constexpr std::uint16_t SDN_CMD_TITLE = 147, SDN_CMD_RELEASED = 148, SDN_CMD_TEXT = 150, SDN_CMD_RECORD = 151;
constexpr std::uint16_t SDN_NTF_LEAVE = 144, SDN_NTF_CALL = 145, SDN_NTF_BACK = 146, SDN_NTF_RELEASE = 152,
                        SDN_NTF_RECORD = 153;
constexpr std::uint16_t SDN_NTF_NOTE_END = 65;

// Texts.
constexpr std::uint16_t SDN_TXT_TITLE = 2114, SDN_TXT_LABEL_1 = 2738, SDN_TXT_LABEL_2 = 2731,
                        SDN_TXT_ENTRY_1 = 2767, SDN_TXT_OPT_SELECT = 2776, SDN_TXT_NO_NAME = 929,
                        SDN_TXT_ITEM_NUMBER = 2384, SDN_TXT_ITEM_NAME = 930, SDN_TXT_ITEM_COPY = 933,
                        SDN_TXT_ITEM_SPEED_DIAL = 2203, SDN_TXT_ITEM_MESSAGE = 2229, SDN_TXT_ITEM_CARD = 1515,
                        SDN_TXT_BROWSE_FAILED = 1151, SDN_TXT_COPIED = 2339, SDN_TXT_NOT_COPIED = 2341,
                        SDN_TXT_EDITOR_BUSY = 2673, SDN_TXT_CARD_BUSY = 1518, SDN_TXT_BUSY = 2231,
                        SDN_TXT_NUMBER_LONG = 928;

// The longest number the message editor is given (its start record holds
// 22 units with the terminator).
constexpr unsigned SDN_EDITOR_NUMBER_MAX = 21;

// The entry view's mode for service numbers.
constexpr std::uint16_t SDN_ENTRY_VIEW_MODE = 0x0013;

// The service number chosen in the browser (the application's while a flow
// runs).
struct SdnEntry {
    std::uint8_t kind;
    std::uint8_t memory;
    std::uint16_t location;
    ucs2_char* name;           // owned, or null
    ucs2_char* number;         // owned, or null
    MbrPosition* position;     // owned, or null
};

// Whether a service-table reply's payload (of `length` bytes) offers
// service dialling numbers: bits 2 and 3 of the host-order word at bytes 8
// to 11 (service 18 allocated and activated).
bool sdn_service_offered(const std::uint8_t* payload, std::uint32_t length);
// Whether the CPHS information reply asks for the customer service
// profile, and whether the profile reply withdraws the messages.
bool sdn_cphs_wants_profile(const std::uint8_t* payload, std::uint32_t length);
bool sdn_profile_bars_messages(const std::uint8_t* payload, std::uint32_t length);
// The copy's target memory from the phonebook's memory-in-use reply: the
// SIM memory (6) when the reply says 6, else the phone memory (5).
std::uint8_t sdn_copy_target(const std::uint8_t* payload);

struct sdnApplication {
    GenApp g;
    SM_StateStackN<5> stack;
    void* entry_view;
    void* card;
    void* blank;
    void* browser;
    void* copier;
    void* options;
    void* editor;
    void* speed_dial;
    SdnEntry* entry;
    MbrListStart* browser_params;
    McopyoneStart copy_params;
    McopyoneResult copy_result;
    BcardStart* card_params;
    void* reply_to;
    std::uint8_t service_table[12];
    std::uint8_t options_outcome;
    sms_compose_req editor_params;
    SpdStart speed_dial_params;
    AttrWord title_text[3];
    const ucs2_char* view_text;
    const std::uint8_t* option_codes;
    OptListDelegStart* options_params;
    OocWord view_arg;
    std::uint16_t menu_code;
    std::uint16_t card_result;
    std::uint8_t focus_field;
    std::uint8_t call_answer;
    std::uint8_t blank_shown;
    std::uint8_t browse_restore;
    std::uint8_t view_kind;
    std::uint8_t sdn_unavailable;
    std::uint8_t profile_done;
    std::uint8_t messages_allowed;
    std::uint8_t options_count;
    std::uint8_t options_choice;
    std::uint8_t action;
    std::uint8_t note_end[2];
    std::uint8_t note_next;
    std::uint8_t speed_dial_result;
    std::uint8_t app_state;
    std::uint8_t ready;
    AttrWord note_attrs[3];
};
extern const OocClass sdnApplication_Class;
void sdnApplication_create(std::uint16_t object);
sdnApplication* sdnApplication_instance();
void sdnApplication_forget();
