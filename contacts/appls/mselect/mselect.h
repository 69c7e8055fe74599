// The phonebook's two memory settings in the Contacts menu, static
// applications of the UI task:
//   - mselectApplication (object 0xB2): the memory in use, the phonebook
//     server's property 21 (5 phone, 6 SIM card, 21 both), shown and chosen
//     in menu 804 (items 928 SIM, 929 phone, 930 both); leaving the SIM card
//     asks for the security code when the code's state asks for it;
//   - mscrselApplication (object 0xA9, made on demand): the list view of
//     the phonebook browser, setting 14 of the settings store (1 and 2 views
//     1 and 2, any other value view 0), shown and chosen in menu 807 (items
//     923 view 1, 924 view 0, 925 view 2); with display language 22 or 23
//     (setting 6) view 2 is withdrawn and a stored 2 shows as view 0.
// Both keep no data of their own beyond what the servers hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts_frame.h"
#include "sm_runtime.h"

// ---- Memory in use ----

constexpr std::uint16_t MSELECT_OBJECT = 0xB2;
// The menu: the value row 804, its three choices, and the two items that
// are withdrawn while the SIM card is the memory in use.
constexpr std::uint16_t MSELECT_MENU = 804;
constexpr std::uint16_t MSELECT_ITEM_SIM = 928, MSELECT_ITEM_PHONE = 929, MSELECT_ITEM_BOTH = 930;
constexpr std::uint16_t MSELECT_ITEM_SIM_ONLY_A = 802, MSELECT_ITEM_SIM_ONLY_B = 2222;
// The slot of 804 that shows the value.
constexpr std::uint8_t MSELECT_VALUE_SLOT = 1;
// Phonebook memories.
constexpr std::uint8_t MSELECT_MEMORY_PHONE = 5, MSELECT_MEMORY_SIM = 6, MSELECT_MEMORY_BOTH = 21;
// The phonebook property of the memory in use (also its sub-block id).
constexpr std::uint8_t MSELECT_PROPERTY = 21;
// Texts: the values, the notes after a change, the SIM card's warning and
// the failure note.
constexpr std::uint16_t MSELECT_TXT_SIM = 1452, MSELECT_TXT_PHONE = 1501, MSELECT_TXT_BOTH = 938;
constexpr std::uint16_t MSELECT_TXT_NOTE_SIM = 2531, MSELECT_TXT_NOTE_PHONE = 2380, MSELECT_TXT_NOTE_BOTH = 937;
constexpr std::uint16_t MSELECT_TXT_LEAVE_SIM = 2379, MSELECT_TXT_FAILED = 928;
// Own event: a refresh request (argument 1: 1 reads the memory again).
constexpr std::uint16_t MSELECT_EV_REFRESH = 0x8464;

// States.
enum : std::uint8_t {
    MSELECT_NOT_STARTED = 0,
    MSELECT_READING = 1,
    MSELECT_IDLE = 2,
    MSELECT_CODE_ENTRY = 3,
    MSELECT_CODE_STATE = 4,
    MSELECT_NOTE = 5,
    MSELECT_CHANGING = 6,
};
// The gate of menu selections: open once the first start-up has ended.
constexpr std::uint8_t MSELECT_MENU_READY = 2;

// The security code requests of a selection.
struct MselectCodeGetRequest {
    std::uint8_t transaction, message, code_type, zero;
};
struct MselectCodeStateRequest {
    std::uint8_t transaction, message, code_type, item;
    std::uint8_t code[11];
};

struct mselectApplication {
    GenApp g;  // g.state is the application's state above
    SM_StateStackN<3> stack;
    std::uint16_t menu_flag;  // the flag of the last change: 1 SIM, 0 both, 2 phone or failed
    MselectCodeGetRequest* code_get_request;
    MselectCodeStateRequest* code_state_request;
    std::uint8_t* code_state_reply;  // the reply's first three bytes
    std::uint16_t memory_in_use;     // 928, 929 or 930
    std::uint16_t memory_choice;     // the user's choice
    std::uint8_t refresh_value;
    std::uint8_t note_end[2];
    std::uint8_t menu_state;
    std::uint8_t last_set_status;  // the status of the last property change
};

void mselectApplication_create(std::uint16_t object);
// The instance (null before it is made); tests.
mselectApplication* mselectApplication_instance();
// Forgets the instance (a test's phone that has gone), unregistered first
// when the running task still has it.
void mselectApplication_forget();

// The memory code of a property-get reply (0x22): byte 4 of sub-block 21;
// -1 when the reply cannot be read or has no such sub-block.
int mselect_reply_memory(const std::uint8_t* payload);
// The status of a property-set reply (0x20): byte 4 of its status
// sub-block (15), 0 without one; 0xFF when the reply cannot be read.
std::uint8_t mselect_reply_status(const std::uint8_t* payload);
// The menu item of a memory code: 6 the SIM, 21 both, any other the phone.
std::uint16_t mselect_item_of_memory(int code);

// ---- List view ----

constexpr std::uint16_t MSCRSEL_OBJECT = 0xA9;
constexpr std::uint16_t MSCRSEL_MENU = 0x0327;  // 807
constexpr std::uint16_t MSCRSEL_ITEM_VIEW1 = 0x039B, MSCRSEL_ITEM_VIEW0 = 0x039C, MSCRSEL_ITEM_VIEW2 = 0x039D;
constexpr std::uint8_t MSCRSEL_VALUE_SLOT = 2;
// Settings of the settings store.
constexpr std::uint8_t MSCRSEL_SETTING_LANGUAGE = 6, MSCRSEL_SETTING_VIEW = 14;
// Texts: the three values and the note after a choice.
constexpr std::uint16_t MSCRSEL_TXT_VIEW0 = 2233, MSCRSEL_TXT_VIEW1 = 2234, MSCRSEL_TXT_VIEW2 = 2235;
constexpr std::uint16_t MSCRSEL_TXT_STORED = 2236, MSCRSEL_TXT_FAILED = 928;

enum : std::uint8_t {
    MSCRSEL_CONSTRUCTED = 0,
    MSCRSEL_READING_VIEW = 1,
    MSCRSEL_READING_LANGUAGE = 2,
    MSCRSEL_STORING = 3,
    MSCRSEL_NOTE = 4,
    MSCRSEL_IDLE = 5,
};
constexpr std::uint8_t MSCRSEL_MENU_READY = 5;

struct mscrselApplication {
    GenApp g;  // g.state is the application's state above
    SM_StateStackN<2> stack;
    void* menu_sender;
    std::uint16_t menu_code;
    std::uint8_t language;
    std::uint8_t menu_state;
};

void mscrselApplication_create(std::uint16_t object);
mscrselApplication* mscrselApplication_instance();
void mscrselApplication_forget();

// The value byte of a settings read reply (0x03): true with the value when
// its status is 0 and it carries one; false otherwise (the reply counts as
// value 0).
bool mscrsel_reply_value(const std::uint8_t* payload, std::uint8_t* value);
// The item that shows stored view `value` under display language `language`.
std::uint16_t mscrsel_item_of_view(std::uint8_t value, std::uint8_t language);
// Whether the language withdraws view 2 (22 and 23).
bool mscrsel_language_without_view2(std::uint8_t language);
