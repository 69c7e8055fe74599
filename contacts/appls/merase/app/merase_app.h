// The phonebook's erase menu (meraseApplication, object 0xA6 of the UI
// task's start table, made at start-up). The menu server starts it with
// one of two codes:
//   0x5E erase one: the browser picks an entry, meoApplication confirms and
//        erases it, and the browser opens again where the entry was, so
//        that several entries can be erased in a row;
//   0x5F erase all: the phonebook server says which memories are there,
//        the options list lets the user choose the phone's or the SIM's
//        when both are, and meaApplication confirms, asks the security
//        code and erases.
// The application erases nothing itself: it runs the browser, the options
// list and the erase delegates in turn, keeps a cover panel under them
// and tells the menu server (message 0x06) when the user has left with the
// exit action. An activation while a flow runs is dropped; a delegate that
// cannot be made (one exists already) gives note B with text 2231 and the
// flow ends.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "mbr_browser.h"
#include "mea_deleg.h"
#include "opt_app.h"
#include "ucs2.h"

constexpr std::uint16_t MERASE_OBJECT = 0xA6;
// Menu codes.
constexpr std::uint16_t MERASE_CODE_ONE = 0x5E, MERASE_CODE_ALL = 0x5F;

// States.
enum : std::uint8_t {
    MERASE_BEFORE_START = 0,
    MERASE_BROWSING = 1,
    MERASE_BROWSE_NOTE = 2,
    MERASE_ERASING_ALL = 3,
    MERASE_BUSY_NOTE = 4,
    MERASE_ERASING_ONE = 5,
    MERASE_QUERYING = 6,
    MERASE_IDLE = 7,
    MERASE_MEMORY_CHOSEN = 8,
    MERASE_CHOOSING = 9,
};
// Contents of the cover panel: browsing, the availability request, the
// options list's end.
constexpr std::uint8_t MERASE_COVER_BROWSE = 1, MERASE_COVER_QUERY = 6, MERASE_COVER_CHOSEN = 8;
// Whether menu codes are taken (from the first idle step on).
constexpr std::uint8_t MERASE_MENU_READY = 7;

// Texts.
constexpr std::uint16_t MERASE_TXT_BUSY = 2231, MERASE_TXT_EMPTY_LIST = 2491, MERASE_TXT_SIM_NOT_READY = 2532,
                        MERASE_TXT_NOT_AVAILABLE = 2468, MERASE_TXT_FAILED = 928, MERASE_TXT_ERASED = 2377,
                        MERASE_TXT_QUESTION = 1490, MERASE_TXT_ERASING = 1746, MERASE_TXT_TITLE = 2086,
                        MERASE_TXT_SELECT = 2745, MERASE_TXT_BACK = 2731, MERASE_TXT_PHONE = 1879,
                        MERASE_TXT_SIM = 1874, MERASE_TXT_MEMORY_TITLE = 2066;

struct meraseApplication {
    GenApp g;
    SM_StateStackN<3> stack;
    void* browser;
    void* erase_all_deleg;
    void* erase_one_deleg;
    void* options_deleg;
    AttrWord* note_attrs;             // {3, text attribute, text id}
    MbrListStart* browse_params;
    ucs2_char* entry_text;            // 51 characters
    OptListDelegStart* options_params;
    ucs2_char* text_erased;           // 50 characters each
    ucs2_char* text_question;
    MeaStart* erase_all_params;
    ucs2_char* text_empty;
    ucs2_char* text_erasing;
    MeoStart* erase_one_params;
    std::int16_t chosen_location;
    void* menu_sender;
    MbrResult* browse_result;
    MbrPosition* browse_position;     // the browser's last position, ours until handed back
    OocWord erase_one_emptied;
    std::uint8_t entry_text_kind;     // 7 name, 11 number
    std::uint8_t rebrowse;
    std::uint8_t chosen_memory;
    std::uint8_t note_value;
    std::uint8_t both_memories;
    std::uint8_t erase_memory;
    std::uint8_t erase_all_result;
    std::uint8_t erase_one_result;
    std::uint8_t list_outcome;        // 0 chosen, 1 left, 2 ended by a key
    std::uint8_t list_index;
    std::uint8_t menu_state;
};

extern const OocClass meraseApplication_Class;

void meraseApplication_create(std::uint16_t object);
// The static instance once made, else null.
meraseApplication* meraseApplication_instance();
// Forgets the static instance (a test's phone that has gone).
void meraseApplication_forget();

// The memory-availability request (0x01) for the phone's and the SIM's
// memory, and what its reply says: the number of readable availability
// sub-blocks (0 to 2) with the first two's logical memory and availability.
std::uint8_t* merase_availability_request();
struct MeraseAvailability {
    unsigned count;
    std::uint8_t memory[2];
    std::uint8_t available[2];
};
MeraseAvailability merase_read_availability(const std::uint8_t* payload);
