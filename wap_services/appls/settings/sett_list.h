// The settings list delegate and the settings menus' tables.
//
// SettListDeleg shows a list of rows (a text, an optional second text, a
// value) with a title and two soft keys, and tells its owner how the user
// left it: select (the request's selected value updated), the right soft
// key or back. The browser settings application, the inbox settings and
// the settings dialogs use it. Beside it: the fixed item tables of the
// settings menus, the per-kind text table and the set-name helpers.
// UI task only.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

// ---- Item tables ----

// A row: its text (a text id or a string), a second text shown after it
// (null or empty: none; a row with one is marked) and the value the owner
// dispatches on. A table ends with a row whose text is null.
struct SettListItem {
    const ucs2_char* text;
    const ucs2_char* second;
    std::uint32_t value;
};

// The request, kept (not copied) while the list is up.
struct SettListBlock {
    const ucs2_char* leftKey;   // null: no left soft key (and no select)
    const ucs2_char* rightKey;  // null: no right soft key
    const ucs2_char* title;
    const SettListItem* items;
    std::uint16_t selected;     // the value focused at the start; the chosen one after a select
    std::uint8_t flags;         // SETTLIST_FLAG_*
};
// The list has a back key (the clear key leaves it with code 6).
constexpr std::uint8_t SETTLIST_FLAG_BACK = 0x01;

constexpr std::uint16_t SETTLIST_SHOW = 0x4400;    // (requester, SettListBlock*)
constexpr std::uint16_t SETTLIST_ANSWER = 0x4401;  // (0, code, SettListBlock*) to the requester
// Answer codes.
constexpr OocWord SETTLIST_BUSY = 1;    // a second request while one is shown
constexpr OocWord SETTLIST_CHOSEN = 2;  // select: the block's selected value is the row's
constexpr OocWord SETTLIST_BACK = 3;    // the right soft key (the lists' "Back")
constexpr OocWord SETTLIST_EXIT = 6;    // back: the end key, or the clear key with SETTLIST_FLAG_BACK

// The delegate for `owner`: it answers once and frees itself.
void* SettListDeleg_Create(void* owner);

// The panel commands the delegate sends its list panel and the panel's
// notifications.
enum : std::uint16_t {
    SETTLIST_CMD_LEFT_KEY = 146, SETTLIST_CMD_RIGHT_KEY = 147, SETTLIST_CMD_TITLE = 156,
    SETTLIST_CMD_NUMBER = 157, SETTLIST_CMD_NO_BACK = 158, SETTLIST_CMD_ITEMS = 164,
    SETTLIST_CMD_POSITION = 165, SETTLIST_CMD_FOCUS = 168,
    SETTLIST_NTF_SELECT = 159, SETTLIST_NTF_RIGHT_KEY = 160, SETTLIST_NTF_BACK = 162,
    SETTLIST_NTF_FOCUS = 163, SETTLIST_NTF_RELEASED = 172, SETTLIST_NTF_BACK_KEY = 173,
};

// Tests: every request shown, with its owner (the block as it was then),
// and the open delegate's end as if the user had left it with `code` (for
// SETTLIST_CHOSEN with the row of `value`): false when none is open.
struct SettListShown {
    void* owner;
    SettListBlock block;
};
std::vector<SettListShown>& SettListDeleg_Shown();
bool SettListDeleg_AnswerForTest(OocWord code, std::uint32_t value = 0);
// The open delegate (null when none) and its focused row.
void* SettListDeleg_Open();
int SettListDeleg_FocusForTest();

// ---- Menus and texts ----

// The action values of the set menu and the security menu.
enum : std::uint32_t {
    SETT_ITEM_APPEARANCE = 2, SETT_ITEM_DOWNLOAD = 3, SETT_ITEM_INBOX = 5, SETT_ITEM_CERTIFICATES = 6,
    SETT_ITEM_CONNECTION = 7, SETT_ITEM_SECURITY = 9, SETT_ITEM_WIM = 10, SETT_ITEM_WIM_SETTINGS = 11,
};

// The set menu for (type, set): the locked table for type 0 while access
// is limited and locked, the read-only table for a read-only set, else the
// full table (its value-1 row's text from key 9 of the kind's texts).
const SettListItem* BrowserSett_SetMenuItems(std::uint8_t type, std::uint8_t set);
// The choice table of the type's kind (value 0 the active set, value 1
// edit), a copy the caller may change (its value-0 row's second text).
SettListItem* BrowserSett_KindItems(std::uint8_t type);
const SettListItem* BrowserSett_SecurityItems();
// The row index of `value` (false when none).
bool BrowserSett_FindItem(const SettListItem* table, std::uint32_t value, unsigned* index);
// Sets the text of the row of value 1.
void BrowserSett_SetItemText(SettListItem* table, const ucs2_char* text);
// Key 0-9 of the per-kind text table: the text id, 0 for a missing kind
// or key.
std::uint16_t BrowserSett_KindText(std::uint8_t kind, std::uint8_t key);

// Set names. An allocated copy of the set's name; when it is empty and
// `useDefault`, text 1406 (1407 for set 0). Null when memory runs out.
ucs2_char* BrowserSett_SetName(std::uint8_t type, std::uint8_t index, bool useDefault);
// The same into a field of 20 characters and a terminator.
void BrowserSett_SetNameField(std::uint8_t type, std::uint8_t index, ucs2_char* out, bool useDefault);
// The stored name, or text 3127 when it is empty (a field of 20 + 1).
void BrowserSett_SetNameOrDefault(std::uint8_t type, std::uint8_t index, ucs2_char* out);
// The store reports the set's protection state as read-only.
bool BrowserSett_IsReadOnly(std::uint8_t type, std::uint8_t index);
