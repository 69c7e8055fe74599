// The menu server (MenuServer, object 0x3F, resource 0x18): the single
// PanelApp of the UI task that shows one menu of the phone's menu tree at a
// time in a list panel, takes the applications' menu requests one at a time
// in arrival order, moves the highlight, enters and leaves sub-menus and
// turns typed numbers into jumps. The menu modules (srvms_*) reach it
// through the operations below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "srvms.h"
#include "text_ids.h"

constexpr std::uint16_t MENU_SERVER_OBJECT = 0x3F;
constexpr std::uint8_t MENU_SERVER_RESOURCE = 0x18;

// Events of the menu server: the key timer's steps.
constexpr std::uint16_t MENU_SERVER_RESET_ENTRY = 0x87EE;   // number entry back to idle
constexpr std::uint16_t MENU_SERVER_STEP_NOTHING = 0x87EF;  // no effect
constexpr std::uint16_t MENU_SERVER_COMPLETE = 0x87F0;      // complete the typed number

// The phone's root menus: opened by select and by the idle soft key.
constexpr std::uint16_t MENU_ROOT_MAIN = 0x0885;
constexpr std::uint16_t MENU_ROOT_SOFT_KEY = 0x0886;
constexpr std::uint16_t MENU_NO_ITEM = 0x09B1;
// The idle soft key's label, a text of the language pack.
constexpr std::uint32_t MENU_SOFT_KEY_LABEL_TEXT = TXT_MENU_SOFT_KEY;

// Request 3: a value of an item's slot (value type 1: a text reference).
constexpr std::uint8_t MENU_REQ_ITEM_VALUE = 0x03;
struct MENU_ITEM_VALUE_REQ {
    std::uint8_t transaction;
    std::uint8_t id;        // MENU_REQ_ITEM_VALUE
    std::uint8_t item[2];   // big-endian
    std::uint8_t slot;
    std::uint8_t unused[3];
    OocWord value;          // host order
    std::uint8_t value_type;
    std::uint8_t pad[sizeof(OocWord) - 1];
};
static_assert(offsetof(MENU_ITEM_VALUE_REQ, value) == 8);
// Request 3 for `item`'s `slot` with the text reference `text` (kept by the
// sender while the menu may show it), or null when no message block is
// left; the sender sends it to resource 0x18.
std::uint8_t* MenuServer_item_value_request(std::uint16_t item, std::uint8_t slot, const std::uint16_t* text);
// Request 3 with bit 7 (0x83): the same, acknowledged ({transaction, 0x0A,
// item, status}: 0x8000 taken, 0x0008 no such item). An owner answers the
// server's text request (observer code 4) with it; item 0 is the answer
// that the item asked about has no text of its own and changes nothing.
constexpr std::uint8_t MENU_REQ_ITEM_VALUE_ACK = 0x83;
// Request 12: makes a child the current one of a menu.
constexpr std::uint8_t MENU_REQ_CURRENT = 0x0C;
struct MENU_CURRENT_REQ {
    std::uint8_t transaction;
    std::uint8_t id;        // MENU_REQ_CURRENT
    std::uint8_t child[2];  // big-endian
    std::uint8_t menu[2];   // big-endian
    std::uint8_t unused[2];
};

// Request 0x0D: the title of a menu: a text reference (a text id or a
// string, as text_get tells them apart; kept by the sender while the menu
// may show it), pointer-sized in host order from byte 4 on; from this
// device only.
constexpr std::uint8_t MENU_REQ_TITLE = 0x0D;
constexpr std::uint32_t MENU_TITLE_REQ_SIZE = 4 + sizeof(OocWord);

// ---- What a menu item's owner hears ----
// The menu server's messages to an item's owner arrive with the resource
// 0x18 in the message key's high byte: byte 1 the kind, bytes 2 and 3 the
// item (big-endian), byte 4 the activation type, byte 5 the request's flag.
constexpr std::uint8_t MENU_OWNER_ACTIVATED = 0, MENU_OWNER_REQUEST = 1, MENU_OWNER_CLOSED = 2;
struct MENU_OWNER_MSG {
    std::uint8_t kind;
    std::uint16_t item;       // 0 when the message ends before it
    std::uint8_t activation;  // byte 4, 0 when the message ends before it
    std::uint8_t flag;        // byte 5, 0 when the message ends before it
    std::uint32_t length;     // the bytes the message holds
};
// Decodes the message `p` of `length` bytes that came with `key`; false
// when it is not the menu server's or holds no kind.
inline bool menu_owner_msg_decode(const std::uint8_t* p, std::uint16_t key, std::uint32_t length, MENU_OWNER_MSG* out) {
    if (!p || key >> 8 != MENU_SERVER_RESOURCE || length < 2) return false;
    out->kind = p[1];
    out->item = length >= 4 ? static_cast<std::uint16_t>(p[2] << 8 | p[3]) : 0;
    out->activation = length >= 5 ? p[4] : 0;
    out->flag = length >= 6 ? p[5] : 0;
    out->length = length;
    return true;
}

// The network time's entry of the phone's tree (item 1628 under Settings,
// with its choices 1629 to 1631, owned by object 0x9F).
MENU_ELEMENT* nitz_menu_entry();

// The stopwatch's entry under Organiser (item 0x05AD, owned by object
// 0xA3).
MENU_ELEMENT* stw_menu_entry();

// The clock's menu of the phone's tree (item 142 under Settings, after the
// network time's entry, with its rows 107, 108 and 779 to 793, owned by
// object 0xA2).
MENU_ELEMENT* clock_menu_entry();

// The personal settings of a profile (item 756, owned by object 0x8F): one
// submenu that every profile's submenu holds, and the observer list a
// profile's submenu tells the owner with that it was entered. The active
// profile's personal settings (757, the same rows) tell the owner that
// they were focused (9) and entered (1).
MENU_ELEMENT* upf_personal_menu();
MENU_ELEMENT* upf_active_menu();
const MENU_OBSERVER* upf_profile_watch();

// The to-do list's options menu, a root of the phone's tree that no key
// reaches (the to-do list opens it by request 4 on one of its items).
constexpr std::uint16_t MENU_TODO_OPTIONS = 0x089A;
MENU_ELEMENT* todo_menu_options();

// The typed text's menu, a root of the phone's tree that the left soft key
// opens in place of the main menu while the idle screen holds a typed text:
// the call selection (owned by object 0xB6) and the countdown from the typed
// time (owned by object 0xA0), each reporting slot 1 as the menus close.
constexpr std::uint16_t MENU_ROOT_TYPED = 0x089B;
constexpr std::uint16_t MENU_TYPED_CALL = 2224, MENU_TYPED_COUNTDOWN = 2227;
MENU_ELEMENT* typed_menu();

// The countdown timer's entry under Organiser (item 1606 with its hidden
// submenus, owned by object 0xA0).
MENU_ELEMENT* cdtimer_menu_entry();

// The user profiles application's profiles menu under Settings (item 857,
// owned by object 0x8F) with the five profiles (734 to 738), their
// activation rows (742 to 746, 748 to 752) and the hidden quick profile
// list (659, rows 953 to 957).
MENU_ELEMENT* upf_menu_entry();

// Start-table creation (object 0x3F).
void MenuServer_create(std::uint16_t object);
// The menu tree and menu sets the server shows from its next construction
// on; null restores the phone's own.
void MenuServer_tree_use(MENU_ELEMENT* const* roots, const MENU_SET* sets);
// The phone's own menu tree (its roots, null-terminated).
MENU_ELEMENT* const* MenuServer_phone_tree();

// Request 0x11 (open flags 0) for the item, to resource 0x18.
void srvms_open_menu_request(std::uint16_t item, std::uint16_t flags);
// The idle soft key 0xE004 opens the menu of item 0x0886; other keys nothing.
void srvms_soft_key_pressed(std::uint16_t key);

// ---- Operations the menu modules call ----
void* MenuServer_object();
// The sub-menu whose children are shown, or null.
MENU_ELEMENT* MenuServer_current();
// Whether the menu panel is open.
bool MenuServer_open();
// 1 while no number is being typed.
std::uint8_t MenuServer_input_state();
// The highlighted child's index (1-based) and list position (0-based).
std::uint8_t MenuServer_focused_index();
std::uint8_t MenuServer_focused_position();
void MenuServer_focus_move(std::uint8_t index, std::uint8_t position);
// Stops the key timer and clears its chaining.
void MenuServer_timer_stop();
// Performs an item's action code (item flag bits 2 to 4) on an element.
int MenuServer_handle_element(MENU_ELEMENT* e, std::uint8_t item_flags);
void MenuServer_history_push(std::uint32_t entry);
// Sets the absorb flags of the menu panel's widgets 1 and 21.
void MenuServer_set_absorb_flags();
void MenuServer_last_slot_set(std::uint8_t slot);
// The list of the current menu ends; the panel reopens at the child.
void MenuServer_rebuild(MENU_ELEMENT* parent, unsigned index);

// ---- Test view ----
// What the server did, in order: "command C a b", "reset", "note N", "title T",
// "number T", "closed", "open M I", "reopen F", "fill M", "filled M",
// "idle", "activate I", "shortcut O", "dropped R" (request R from another
// device).
std::vector<std::string> MenuServer_log();
// The commands to the menu panel, in order: {code, a, b}.
struct MenuServerCommand {
    std::uint16_t code;
    OocWord a, b;
};
std::vector<MenuServerCommand> MenuServer_commands();
void MenuServer_log_clear();
// Called after each line is logged, in the server's task.
void MenuServer_log_hook_set(void (*hook)());
std::uint8_t MenuServer_entry_state();
std::uint8_t MenuServer_activity();
// The constant data of ours other services show on the menu server's behalf.
struct PANEL_DEFINITION;
struct PANEL_CHILD_ENTRY;
extern const PANEL_DEFINITION menu_idle_panel;
extern const PANEL_DEFINITION menu_note_panels[2];
