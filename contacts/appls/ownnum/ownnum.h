// own_number_displayApplication: the Contacts menu's own numbers (object
// 0xAB of the UI task, made at start-up). It asks the SIM server for the
// service table once and shows or hides its menu item by the own-number
// service; selected, it browses the own-number memory, shows a chosen
// number and calls it through the dialler.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "mbr_browser.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t OWNNUM_OBJECT = 0xAB;
constexpr std::uint16_t OWNNUM_MENU_CODE = 60;
constexpr std::uint8_t OWNNUM_MEMORY = 23;

// States.
enum : std::uint8_t {
    OWNNUM_S_CREATED = 0,
    OWNNUM_S_BROWSING = 1,
    OWNNUM_S_SERVICE_CHECK = 2,
    OWNNUM_S_DIALLING = 3,
    OWNNUM_S_ERROR_NOTE = 4,
    OWNNUM_S_NO_NUMBER_NOTE = 5,
    OWNNUM_S_NUMBER_VIEW = 6,
    OWNNUM_S_UNAVAILABLE = 7,
    OWNNUM_S_IDLE = 8,
};

// The number view's commands and notifications.
constexpr std::uint16_t OWNNUM_CMD_IMAGE = 147, OWNNUM_CMD_NAME = 148, OWNNUM_CMD_NUMBER = 149;
constexpr std::uint16_t OWNNUM_NTF_BACK = 144, OWNNUM_NTF_CALL = 145, OWNNUM_NTF_LEAVE = 146;
// A note's end.
constexpr std::uint16_t OWNNUM_NTF_NOTE_END = 65;

// Texts.
constexpr std::uint16_t OWNNUM_TXT_TITLE = 2093, OWNNUM_TXT_LABEL_1 = 1146, OWNNUM_TXT_LABEL_2 = 2731;
constexpr std::uint16_t OWNNUM_TXT_NO_ENTRIES = 2491, OWNNUM_TXT_BUSY = 2471, OWNNUM_TXT_FAILED = 2372;
constexpr std::uint16_t OWNNUM_TXT_NO_NUMBER = 2310, OWNNUM_TXT_NO_NAME = 929;
constexpr std::uint32_t OWNNUM_DEFAULT_IMAGE = 0x8000009E;

// Whether a service table (from its first byte) offers own numbers: both
// bits of service 9 (allocated and activated) in its third byte.
bool ownnum_service_offered(const std::uint8_t* table, std::uint32_t length);

struct own_number_displayApplication {
    GenApp g;
    SM_StateStackN<3> stack;
    void* browser;
    MbrListStart* browser_params;
    std::uint8_t service_table[12];
    AttrWord view_name_attrs[3];
    ucs2_char view_number[52];
    ucs2_char view_name[52];
    std::uint32_t view_image;
    MbrResult* browser_result;
    MbrPosition* position;
    kmf_sb_node* entry;
    std::uint16_t browse_error;
    std::uint16_t keep_browse;
    std::uint8_t dial_result;
    std::uint8_t note_end, note_end2;
    std::uint8_t app_state;
    std::uint8_t last_rest;
    AttrWord note_attrs[3];
};
extern const OocClass own_number_displayApplication_Class;
void own_number_displayApplication_create(std::uint16_t object);
own_number_displayApplication* own_number_displayApplication_instance();
void own_number_displayApplication_forget();
