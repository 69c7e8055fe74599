// OptionsList: the browser's page options list (object 0x54 of the UI task):
// fixed browser actions around the items the current page adds (links, form
// controls), shown through the options-list dialog; it carries out the
// chosen action.
//
// The page's items arrive one at a time as OPTIONSLIST_ADD (text, id, flag
// byte) after an OPTIONSLIST_START (owner, value); only items with flag 1
// are offered. At most OPTIONSLIST_ITEMS_MAX items are kept.
#pragma once

#include "panel_app.h"
#include "opt_app.h"
#include "rz_types.h"

constexpr std::uint16_t OPTIONSLIST_OBJECT = 0x54;
constexpr RZ_Uint16 OPTIONSLIST_ITEMS_MAX = 19;

// Events.
constexpr std::uint16_t OPTIONSLIST_SHOW = 0x4290;
constexpr std::uint16_t OPTIONSLIST_ADD = 0x4291;       // (text, id, flag byte)
constexpr std::uint16_t OPTIONSLIST_START = 0x4292;     // (owner, value)
constexpr std::uint16_t OPTIONSLIST_CHANGE = 0x4293;    // (item position, field 0 id / 1 flag / 2 text, value)
constexpr std::uint16_t OPTIONSLIST_CLEAR = 0x4294;
constexpr std::uint16_t OPTIONSLIST_RESET = 0x4295;
constexpr std::uint16_t OPTIONSLIST_FOCUS = 0x4296;     // (flag)
constexpr std::uint16_t OPTIONSLIST_ANSWER = 0x4297;    // (0, answer)
// The answer of a dialog the widget interface showed for it.
constexpr std::uint16_t OPTIONSLIST_COOKIES_CLEARED = 0x421A;

// A page item. Its text is a UI text id or a copy of the string given,
// which the list owns.
struct OptionsListItem {
    RZ_Word id;                   // signed: -1, -2, -3 are the engine's own
    RZ_Uint8 flag;                // 1: offered in the list
    const RZ_Ucs2* text;
};
// An entry of the list as shown.
struct OptionsListEntry {
    const RZ_Ucs2* text;
    RZ_Int32 id;                  // 0 to 11 the fixed entries, 12 and up the page items
};
constexpr unsigned OPTIONSLIST_ENTRIES_MAX = 12 + OPTIONSLIST_ITEMS_MAX;

struct OptionsList {
    PanelApp base;
    RZ_Word owner;
    RZ_Word value;
    RZ_Uint16 itemCount;
    RZ_Uint16 state;
    RZ_Uint16 pageItemCount;
    RZ_Uint16 chosenId;
    OptListDelegStart* request;   // the dialog's request block while the list is shown
    const RZ_Ucs2* softKeys[2];
    const RZ_Ucs2* title;
    OptionsListEntry* entries;    // ended by a null text
    RZ_Uint16 highlightedId;
    RZ_Uint8 answer;
    OptionsListItem* items;       // itemCount items, room for OPTIONSLIST_ITEMS_MAX
    void* dialog;                 // the options-list dialog while it is open
};

extern const OocClass OptionsList_Class;
void OptionsList_Create(std::uint16_t object);
OptionsList* OptionsList_Instance();
