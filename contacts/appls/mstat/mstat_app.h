// mstatApplication: how full the phone or the SIM phonebook memory is.
// The menu server starts it with menu code 56; it offers the two memories
// in an options list, covers the display with the blank screen while it
// asks the phonebook (and, for the phone memory, the security server),
// then shows the status panel: the used and free share in percent for the
// phone memory, the used and free number of entries for the SIM memory.
// Back on the panel shows the list again, exit returns to idle.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "opt_app.h"
#include "panel.h"
#include "ucs2.h"

constexpr std::uint16_t MSTAT_OBJECT = 0xAA;
constexpr std::uint16_t MSTAT_MENU_CODE = 56;

enum : std::uint8_t {
    MSTAT_NONE = 0,
    MSTAT_SHOWING = 1,
    MSTAT_ERROR_NOTE = 2,
    MSTAT_READING_SETTING = 3,
    MSTAT_READING_STATUS = 4,
    MSTAT_QUERYING_MEMORY = 5,
    MSTAT_IDLE = 6,
    MSTAT_CHOOSING_MEMORY = 7,
    MSTAT_CHECKING_CODE = 8,
};

// The status panel's commands, notifications and content.
enum : std::uint16_t {
    MSTAT_CMD_TEXTS = 146,
    MSTAT_CMD_COUNTS = 147,
    MSTAT_CMD_TITLE = 148,
    MSTAT_CMD_PERCENT = 149,
    MSTAT_CMD_LAYOUT = 150,
    MSTAT_CMD_RESET = 151,
    MSTAT_NTF_BACK = 144,
    MSTAT_NTF_EXIT = 145,
};
constexpr std::uint8_t MSTAT_PANEL_CONTENT = 1;
constexpr std::uint16_t MSTAT_LAYOUT_PHONE = 557, MSTAT_LAYOUT_SIM = 565;
enum : std::uint16_t {
    MSTAT_CHILD_TITLE = 1,
    MSTAT_CHILD_USED = 2,
    MSTAT_CHILD_FREE = 3,
    MSTAT_CHILD_BACK = 4,
};
extern const PANEL_DEFINITION mstat_panel;

// Error kinds: their note texts (note kind B).
constexpr std::uint16_t MSTAT_ERROR_TEXTS[4] = {2491, 2532, 2379, 2231};

struct MstatRecord {
    std::uint16_t used;
    std::uint16_t capacity;
    std::uint8_t percent;
    std::uint8_t memory;  // 5, 6 or 0
    ucs2_char* free_text;
    ucs2_char* used_text;
};

struct mstatApplication {
    GenApp g;
    std::uint16_t code_reply_ok;
    void* options_deleg;
    void* blank_deleg;
    MstatRecord records[3];
    ucs2_char free_count_text[6];
    ucs2_char used_count_text[6];
    std::uint8_t code_reply[3];
    AttrWord title_attrs[3];
    AttrWord used_attrs[3];
    AttrWord free_attrs[3];
    std::uint16_t layout;
    OocWord error_kind;
    OocWord list_outcome;
    ucs2_char* free_count_ptr;
    ucs2_char* used_count_ptr;
    ucs2_char* free_text_ptr;
    ucs2_char* used_text_ptr;
    OptListDelegStart* options_params;
    std::uint8_t menu_code;
    std::uint8_t record_index;
    std::uint8_t percent;
    std::uint8_t note_value2, note_value;
    std::uint8_t mem_not_sim_only;
    std::uint8_t blank_started;
    std::uint8_t list_index;
    std::uint8_t menu_state;
    std::uint8_t in_flow;  // a round runs (list, requests, panel or note)
};

extern const OocClass mstatApplication_Class;

// The phonebook's availability reply (0x02): whether its first availability
// sub-block says available, and that sub-block's memory (0 without one).
bool MSTAT_ReadAvailability(const std::uint8_t* payload, std::uint8_t* memory);

// The static application of the UI task's start table (on demand).
void mstatApplication_create(std::uint16_t object);
// The instance (tests), null before it was made.
mstatApplication* mstatApplication_instance();
// Forgets the instance (a test's phone that has gone).
void mstatApplication_forget();
