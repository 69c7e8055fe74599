// MenuIF: the browser's options menu on the phone's menu server (resource
// 0x18). It lives inside the browser application, opens and closes the menu
// with the application as sender, and carries out the chosen item (home
// page, address entry, bookmarks, settings, clearing cookies, the download
// list).
#pragma once

#include <cstdint>

#include "ooc.h"

struct MenuIF {
    const OocClass* cls;
    std::uint16_t lastItem;   // the last chosen item id
    std::uint8_t value;       // of the open menu
    std::uint8_t kind;        // of the open menu; 0 none
    void* downloadList;       // the open download list dialog, or null
};

extern const OocClass MenuIF_Class;

// Events of MenuIF.
constexpr std::uint16_t MENUIF_CLOSE = 0x9850;
constexpr std::uint16_t MENUIF_OPEN = 0x9851;            // (value, kind)
constexpr std::uint16_t MENUIF_DOWNLOADS_ENDED = 0x74D5;
constexpr std::uint16_t MENUIF_COOKIES_CLEARED = 0x421A;
constexpr std::uint16_t MENUIF_NOTE_ENDED = 0x4297;
constexpr std::uint16_t MENUIF_LOAD_ENDED = 0x4313;

// Menu types of the open request by kind.
constexpr std::uint16_t MENUIF_TYPE_KIND_2 = 0x0040;
constexpr std::uint16_t MENUIF_TYPE_OTHER = 0x1040;

// Menu-server messages: ids and the item of the download list.
constexpr std::uint8_t MENUIF_MSG_ITEM_CHOSEN = 0;
constexpr std::uint8_t MENUIF_MSG_STATE = 2;
constexpr std::uint8_t MENUIF_MSG_ENABLE_ITEM = 5;
constexpr std::uint8_t MENUIF_MSG_CLOSE = 6;
constexpr std::uint8_t MENUIF_MSG_OPEN = 0x11;
constexpr std::uint16_t MENUIF_ITEM_DOWNLOADS = 26;

// Items carried out.
constexpr std::uint16_t MENUIF_ITEM_BOOKMARKS = 19;
constexpr std::uint16_t MENUIF_ITEM_HOME = 20;
constexpr std::uint16_t MENUIF_ITEM_HOME_2 = 2191;
constexpr std::uint16_t MENUIF_ITEM_SETTINGS = 22;
constexpr std::uint16_t MENUIF_ITEM_ADDRESS = 23;
constexpr std::uint16_t MENUIF_ITEM_CLEAR_COOKIES = 25;
constexpr std::uint16_t MENUIF_ITEM_SETTINGS_9 = 1914;

// The text id of the cookies-cleared note.
constexpr std::uint16_t MENUIF_TEXT_COOKIES_CLEARED = 3013;
