// InboxSettings (object 0x63 of the UI task): the browser settings' page of
// the service inbox's two on/off settings, service messages (setting 1) and
// automatic loading (setting 2). It reads both when its list is shown and
// stores both whenever one changes, before the note that tells so; turning
// service messages on waits for the clock-setting dialog's confirmation.
#pragma once

#include <cstdint>

#include "sett_list.h"
#include "panel_app.h"
#include "rtc_deleg.h"
#include "ui_types.h"

constexpr std::uint16_t INBOX_SETTINGS_OBJECT = 0x63;

// From the browser settings: (requester) show the page.
constexpr std::uint16_t INBOX_SETTINGS_OPEN = 0x4350;

// States.
enum : std::uint16_t {
    INBOX_SETT_BACK = 0,
    INBOX_SETT_LIST = 1,
    INBOX_SETT_OPTIONS_1 = 3,
    INBOX_SETT_OPTIONS_2 = 5,
    INBOX_SETT_NOTE = 6,
    INBOX_SETT_LEAVE = 7,
    INBOX_SETT_CONFIRM = 8,
};

// Item ids of the list.
constexpr std::uint16_t INBOX_SETT_ITEM_1 = 2;
constexpr std::uint16_t INBOX_SETT_ITEM_2 = 4;

// Texts.
enum : std::uint16_t {
    INBOX_SETT_TXT_LABEL_1 = 0x0C5A,
    INBOX_SETT_TXT_OFF_1 = 0x0C5B,
    INBOX_SETT_TXT_ON_1 = 0x0C5C,
    INBOX_SETT_TXT_LABEL_2 = 0x0529,
    INBOX_SETT_TXT_TITLE_1 = 0x052A,
    INBOX_SETT_TXT_OFF_2 = 0x052B,
    INBOX_SETT_TXT_ON_2 = 0x052C,
    INBOX_SETT_TXT_TITLE = 0x0C50,
    INBOX_SETT_TXT_SELECT = 0x0AD8,
    INBOX_SETT_TXT_BACK = 0x0AAB,
    INBOX_SETT_TXT_SAVED_OFF_1 = 0x0C47,
    INBOX_SETT_TXT_SAVED_ON_1 = 0x0C48,
    INBOX_SETT_TXT_SAVED_OFF_2 = 0x0525,
    INBOX_SETT_TXT_SAVED_ON_2 = 0x0526,
};

// To the browser's menu interface: leave the settings.
constexpr std::uint16_t INBOX_SETT_MENU_CLOSE = 0x9850;

struct InboxSettings {
    PanelApp base;
    std::uint8_t setting1;        // 1 on, else off
    std::uint8_t setting2;
    std::uint16_t state;
    std::uint16_t highlighted;    // the item to highlight when the list is shown again; 0 none
    RtcDelegStart* confirmation;  // the clock dialog's request while it is up
    std::uint16_t noteText;       // the text of the next note
    SettListItem items[3];        // the list's rows, ended by a null label
    SettListBlock list;           // the list's request, kept while it is up
    AttrWord noteParams[4];
    void* optionsDialog;          // the open options list, or null
};

extern const OocClass InboxSettings_Class;

void InboxSettings_Create(std::uint16_t object);
InboxSettings* InboxSettings_Instance();
