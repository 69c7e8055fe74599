// uwnapplApplication: edits the one stored text setting. Chosen from the
// menu it fetches the text from the stored-text server (resource 0x7A),
// opens an editor on it, offers the save menu, writes the text back (an
// emptied one too) and confirms with a note. Made on demand; it ends itself
// when done. The requests and the text limits are its companions' share.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t UWNAPPL_OBJECT = 0x90;
constexpr std::uint16_t UWNAPPL_TERMINATE = 0x8460;
constexpr std::uint16_t UWNAPPL_MENU_REQUEST = 0x8462;  // (item, message byte 5)
constexpr std::uint16_t UWNAPPL_MENU_CLOSED = 0x8463;   // (item, message byte 5)

// Menu items: the entry that starts the editing, the save menu and its
// clearing item.
constexpr std::uint16_t UWNAPPL_ITEM_EDIT = 0x01CF;
constexpr std::uint16_t UWNAPPL_MENU_SAVE = 0x01D0;
constexpr std::uint16_t UWNAPPL_ITEM_CLEAR = 0x01D1;
constexpr std::uint8_t UWNAPPL_MENU_BACK = 2;  // the menu answer's state byte

// Panel notifications: note closed, end key, back, accepted (with the
// entered text), the menu key; and the editor panel's commands.
constexpr std::uint16_t UWNAPPL_NTF_NOTE_CLOSED = 65;
constexpr std::uint16_t UWNAPPL_NTF_END = 244;
constexpr std::uint16_t UWNAPPL_NTF_BACK = 254;
constexpr std::uint16_t UWNAPPL_NTF_ACCEPT = 255;
constexpr std::uint16_t UWNAPPL_NTF_MENU = 319;
constexpr std::uint16_t UWNAPPL_EDITOR_COMMANDS[] = {245, 252, 247, 250, 314};
constexpr std::uint16_t UWNAPPL_CMD_LIMIT = 253;
constexpr std::uint16_t UWNAPPL_CMD_TEXT = 249;

constexpr std::uint32_t UWNAPPL_BUFFER_CHARS = 46;
// The two confirmation texts: stored, and stored empty.
constexpr std::uint16_t UWNAPPL_TEXT_STORED = 1985;
constexpr std::uint16_t UWNAPPL_TEXT_CLEARED = 1986;

enum : std::uint8_t {
    UWNAPPL_IDLE = 0,
    UWNAPPL_EDITING = 1,
    UWNAPPL_STARTED = 2,
    UWNAPPL_NOTE_SHOWN = 3,
    UWNAPPL_MENU_WAIT = 4,
    UWNAPPL_FETCH_WAIT = 5,
    UWNAPPL_STORE_WAIT = 6,
};
// Menu modes: after the start, while the save menu is offered.
constexpr std::uint8_t UWNAPPL_MODE_START = 2;
constexpr std::uint8_t UWNAPPL_MODE_SAVE = 4;

struct uwnapplApplication {
    PanelApp base;
    SM_StateStackN<2> stack;
    ucs2_char* text;          // the text buffer (UWNAPPL_BUFFER_CHARS), while editing
    std::uint16_t menuItem;   // the last menu answer's item and state byte
    std::uint8_t menuState;
    std::uint8_t maxLength;   // by the language
    std::uint8_t editLimit;   // maxLength - 1
    std::uint8_t state;
    std::uint8_t panelOpen;
    std::uint8_t menuMode;
    std::uint8_t freeWhenDone; // terminated while waiting
    std::uint8_t freeOnClose;  // gone when its panel has closed
    std::uint8_t closing;      // its panel's close was asked for
    AttrWord note[4];
};

extern const OocClass uwnapplApplication_Class;

void uwnapplApplication_create(std::uint16_t object);
uwnapplApplication* uwnapplApplication_get();
// Whether the application exists (registered).
bool uwnapplApplication_exists();
