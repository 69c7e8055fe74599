// engine_app_ujxApplication: the browser engine's settings menu. The menu
// server hands it the chosen item: three on/off options, a code of up to 10
// characters entered in an editor (confirmed by a query when an address is
// stored), the memory in use and free shown by the MIDlet info delegate,
// and the installed games in the MIDlet explorer, whose end key leaves the
// menu. The settings record, the menu texts and the option notes are its
// companions' share.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "java_info_deleg.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t ENGINE_APP_OBJECT = 0x6D;

// Events to itself: the menu server's messages 0, 1 and 2.
constexpr std::uint16_t ENGINE_APP_MENU_SELECTION = 0x8464;  // (item)
constexpr std::uint16_t ENGINE_APP_MENU_REQUEST = 0x8462;
constexpr std::uint16_t ENGINE_APP_MENU_CLOSED = 0x8463;

// Menu items it acts on (beside the option items of its companions): the
// games list and the memory.
constexpr std::uint16_t ENGINE_ITEM_QUESTION = 2;
constexpr std::uint16_t ENGINE_ITEM_MEMORY = 4;
constexpr std::uint16_t ENGINE_ITEM_EDIT_CODE = 10;

// The editor panel's notifications (code, entered text for 255) and
// commands (texts, length limit, the stored address text, the text).
constexpr std::uint16_t ENGINE_NTF_END = 244;
constexpr std::uint16_t ENGINE_NTF_BACK = 254;
constexpr std::uint16_t ENGINE_NTF_ACCEPT = 255;
constexpr std::uint16_t ENGINE_CMD_TEXTS = 246;
constexpr std::uint16_t ENGINE_CMD_LIMIT = 253;
constexpr std::uint16_t ENGINE_CMD_ADDRESS = 262;
constexpr std::uint16_t ENGINE_CMD_TEXT = 252;
constexpr std::uint8_t ENGINE_CODE_LIMIT = 10;

// The memory note's folders and drive.
constexpr std::uint32_t ENGINE_MEMORY_FOLDERS[3] = {0x10007, 0x10008, 0x10009};
constexpr std::uint8_t ENGINE_MEMORY_DRIVE = 1;

enum : std::uint8_t {
    ENGINE_IDLE = 0,
    ENGINE_READY = 1,
    ENGINE_EDITING = 2,
    ENGINE_QUERY = 3,
    ENGINE_YES_NO = 4,  // the explorer runs
    ENGINE_NOTE = 5,    // the info delegate runs
};

struct engine_app_ujxApplication {
    PanelApp base;
    SM_StateStackN<2> stack;         // return points
    std::uint8_t state;
    std::uint8_t panelOpen;          // the editor panel is open
    std::uint16_t item;              // the item of the menu message handled
    const ucs2_char* editorTexts[2]; // the editor's title and soft key
    std::uint8_t limit;              // the editor's length limit
    ucs2_char* address;              // the stored address text read for the editor
    ucs2_char code[ENGINE_CODE_LIMIT + 1];
    ConfqDelegQuestion query;
    OocWord queryAnswer;
    std::uint8_t* answer;            // the explorer's start parameter (1 byte)
    JavaInfoStartParam note;         // the memory's texts for the info delegate
    ucs2_char* noteTexts[2];
    void* queryDeleg;
    void* yesNo;                     // the explorer
    void* noteDeleg;                 // the info delegate
};

extern const OocClass engine_app_ujxApplication_Class;

void engine_app_ujxApplication_create(std::uint16_t object);
engine_app_ujxApplication* engine_app_ujxApplication_get();
