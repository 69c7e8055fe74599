// The menu tree, its items and the tables that say how items are shown:
// the records the menu server's modules share (sub-menus, items, run-time
// children, static actions), and their operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"

struct MENU_ITEM;
struct MENU_OBSERVER;

// ---- Elements ----

struct MENU_ELEMENT_STATE {
    std::uint8_t definition;  // row of the menu set's definition table
    std::uint8_t flags;       // MENU_STATE_*
    std::uint16_t current;    // current child id
    OocWord value;            // a text-id list, or a value set by request 13 or 18
    std::uint8_t menu_set;    // of the children, 0 to 5
    std::uint8_t value_kind;  // 1 set by request 18, 0 by request 13
};
constexpr std::uint8_t MENU_STATE_HIDDEN = 0x01;
constexpr std::uint8_t MENU_STATE_SHOWN = 0x02;
constexpr std::uint8_t MENU_STATE_DIMMED = 0x04;
constexpr std::uint8_t MENU_STATE_NEEDS_FLAG = 0x10;
constexpr std::uint8_t MENU_STATE_NO_BACK = 0x20;
constexpr std::uint8_t MENU_STATE_DIGITS = 0x40;

// A menu element. Which of the trailing pointers mean something follows
// the type byte; the others are null.
struct MENU_ELEMENT {
    MENU_ELEMENT_STATE* state;
    MENU_ITEM* items;
    std::uint32_t packed;               // id bits 0-15, type bits 16-23, display flags bits 24-31
    MENU_ELEMENT** children;            // types 2 and 5: null-terminated, in display order
    MENU_ELEMENT** saved;               // type 5: the constant children while run-time ones are in place
    const MENU_OBSERVER* observers_a;   // type bit 0x10
    const MENU_OBSERVER* observers_b;   // type bit 0x40
    OocWord further;                    // type bit 0x20
};

constexpr std::uint8_t MENU_TYPE_ENTRY = 1;
constexpr std::uint8_t MENU_TYPE_SUBMENU = 2;
constexpr std::uint8_t MENU_TYPE_RUNTIME = 5;
constexpr std::uint8_t MENU_TYPE_LIST_A = 0x10;
constexpr std::uint8_t MENU_TYPE_FURTHER = 0x20;
constexpr std::uint8_t MENU_TYPE_LIST_B = 0x40;
constexpr std::uint8_t MENU_DISPLAY_HIDDEN_UNNUMBERED = 0x10;
constexpr std::uint8_t MENU_DISPLAY_FROM_ZERO = 0x20;

constexpr std::uint32_t menu_pack(std::uint16_t id, std::uint8_t type, std::uint8_t display) {
    return id | static_cast<std::uint32_t>(type) << 16 | static_cast<std::uint32_t>(display) << 24;
}
inline std::uint16_t menu_id(const MENU_ELEMENT* e) { return static_cast<std::uint16_t>(e->packed); }
inline std::uint8_t menu_type_byte(const MENU_ELEMENT* e) { return static_cast<std::uint8_t>(e->packed >> 16); }
inline std::uint8_t menu_type(const MENU_ELEMENT* e) { return menu_type_byte(e) & 0x0F; }
inline std::uint8_t menu_display(const MENU_ELEMENT* e) { return static_cast<std::uint8_t>(e->packed >> 24); }
inline void menu_set_display(MENU_ELEMENT* e, std::uint8_t d) {
    e->packed = (e->packed & 0x00FFFFFFu) | static_cast<std::uint32_t>(d) << 24;
}

// An observer of an element; the last entry's end marker is 2.
struct MENU_OBSERVER {
    std::uint16_t element;  // 0 any
    std::uint8_t slot;      // 0 any
    std::uint8_t code;
    std::uint16_t object;   // owner object number
    std::uint8_t device;    // owner device
    std::uint8_t end;       // 2 on the last entry
};
constexpr std::uint8_t MENU_OBSERVER_LAST = 2;

// Menu events to observers.
enum : std::uint8_t {
    MENU_EVENT_ITEMS_CREATED = 4,
    MENU_EVENT_ITEM_CREATED = 5,
    MENU_EVENT_SHOWN = 9,
    MENU_EVENT_SELECTED = 19,
    MENU_EVENT_OWNER_SELECTED = 20,
    MENU_EVENT_DEFAULT_TAKEN = 21,
    MENU_EVENT_VALUE_CHANGED = 22,
    MENU_EVENT_FLAGS_CHANGED = 23,
};

// ---- Items ----

struct MENU_ITEM_DATA {
    OocWord value;
    std::uint16_t object;  // action kind 1: the owner
    std::uint8_t device;
};

struct MENU_ITEM {
    MENU_ITEM_DATA* data;
    std::uint8_t slot;
    std::uint8_t flags;  // MENU_ITEM_*
    std::uint8_t kind;   // bits 0-2 kind, bit 3 last, bits 4-7 position
    std::uint8_t type;   // bits 0-3 type, bits 4-7 action kind
};
constexpr std::uint8_t MENU_ITEM_REMEMBER_CHILD = 0x01;
constexpr std::uint8_t MENU_ITEM_REPORT = 0x02;
constexpr std::uint8_t MENU_ITEM_DEFAULT = 0x20;
constexpr std::uint8_t MENU_ITEM_HISTORY = 0x40;
constexpr std::uint8_t MENU_ITEM_QUERY_OWNER = 0x80;
constexpr std::uint8_t MENU_ITEM_LAST = 0x08;
inline std::uint8_t menu_item_action_code(const MENU_ITEM* i) { return (i->flags >> 2) & 7; }
inline std::uint8_t menu_item_kind(const MENU_ITEM* i) { return i->kind & 7; }
inline std::uint8_t menu_item_position(const MENU_ITEM* i) { return i->kind >> 4; }
inline bool menu_item_last(const MENU_ITEM* i) { return (i->kind & MENU_ITEM_LAST) != 0; }
inline std::uint8_t menu_item_type(const MENU_ITEM* i) { return i->type & 0x0F; }
inline std::uint8_t menu_item_action(const MENU_ITEM* i) { return i->type >> 4; }
constexpr std::uint8_t menu_item_kind_byte(std::uint8_t kind, std::uint8_t position, bool last) {
    return static_cast<std::uint8_t>(kind | (last ? MENU_ITEM_LAST : 0) | position << 4);
}
constexpr std::uint8_t menu_item_type_byte(std::uint8_t type, std::uint8_t action) {
    return static_cast<std::uint8_t>(type | action << 4);
}

// ---- Tables of the menu sets ----

struct MENU_TEMPLATE {
    std::uint8_t kind;  // 0 ends a list
    std::uint8_t position;
    std::uint8_t view;  // 0 none
    const OocWord* attributes;
};

struct MENU_VIEW {
    std::uint8_t in_list;
    std::uint8_t id;  // 0 ends a list; the widget id of a panel widget
    std::uint8_t type;
    std::uint8_t modifier;
    std::uint16_t zone;
    std::uint16_t item_command;
    std::uint16_t set_items_command;
};

struct PANEL_DEFINITION;
struct MENU_DEF {
    std::uint32_t index;
    const MENU_TEMPLATE* templates;
    const MENU_VIEW* views;
    const PANEL_DEFINITION* panel;
};

struct MENU_SET {
    std::uint8_t number;
    std::uint8_t list;  // 1: entries are items of the menu list
    const MENU_DEF* rows;
};
constexpr unsigned MENU_SETS = 6;

// The menu sets the modules use; the menu server installs its tables.
void menu_sets_install(const MENU_SET* sets);
const MENU_SET* menu_set_of(const MENU_ELEMENT* parent);

// ---- Path stack ----

struct MENU_STACK;
MENU_STACK* srvms_stack_create(unsigned capacity);
void srvms_stack_free(MENU_STACK** stack);
void srvms_stack_push(MENU_STACK* stack, std::uint32_t entry);
std::uint32_t srvms_stack_pop(MENU_STACK* stack);
unsigned srvms_stack_depth(const MENU_STACK* stack);
std::uint32_t srvms_stack_at(const MENU_STACK* stack, unsigned i);
void srvms_stack_set(MENU_STACK* stack, unsigned i, std::uint32_t entry);
// Pointer-sized entries (saved path stacks); a push onto a full stack is
// refused after the assertion and answers false.
bool srvms_stack_push_word(MENU_STACK* stack, OocWord entry);
OocWord srvms_stack_pop_word(MENU_STACK* stack);
OocWord srvms_stack_word_at(const MENU_STACK* stack, unsigned i);
constexpr std::uint32_t menu_stack_entry(std::uint16_t id, std::uint8_t position) {
    return id | static_cast<std::uint32_t>(position) << 16;
}
constexpr unsigned MENU_MAX_DEPTH = 10;

// ---- The fill state (message 0x07 of the menu server to itself) ----

struct MENU_FILL {
    std::uint8_t transaction;
    std::uint8_t id;         // 0x07
    std::uint16_t focus_id;
    MENU_ELEMENT* parent;
    std::uint8_t focus_index;
    std::uint8_t focus_position;
    std::uint8_t filled;
    std::uint8_t next;
    std::uint8_t count;
    std::uint8_t flags;
};
constexpr std::uint8_t MENU_MSG_FILL = 0x07;

// A panel command {code, 0x7DCB, a, b, 0} of the menu server to its panel
// (the PanelApp send-command event).
inline void menu_command(void* server, std::uint16_t code, OocWord a, OocWord b, OocWord = 0) {
    ooc_send(server, 0x7225, code, a, b);
}

// ---- Sub-menus (srvms_subm) ----

MENU_ELEMENT* menu_find_parent(MENU_ELEMENT* const* roots, std::uint16_t id, MENU_STACK* path);
// The deepest nesting the last search entered.
unsigned menu_search_depth();
MENU_ELEMENT* menu_child_by_id(const MENU_ELEMENT* e, std::uint16_t id);
MENU_ELEMENT* menu_child_at(const MENU_ELEMENT* e, unsigned index);
std::uint16_t menu_child_id_at(const MENU_ELEMENT* e, unsigned index);
unsigned menu_index_of_child(const MENU_ELEMENT* e, std::uint16_t id);
unsigned menu_child_count(const MENU_ELEMENT* e);
unsigned menu_shown_count(const MENU_ELEMENT* e);
unsigned menu_number_of(const MENU_ELEMENT* e, unsigned n);
std::uint8_t menu_position_of(const MENU_ELEMENT* e, unsigned n);
unsigned menu_index_of_visible(const MENU_ELEMENT* e, unsigned k);
int menu_select_number(const MENU_ELEMENT* e, unsigned number, unsigned* index);
MENU_ELEMENT* menu_goto_number(MENU_ELEMENT* e, unsigned number, bool* not_shown);
unsigned menu_step(const MENU_ELEMENT* e, int direction, unsigned index);
void menu_mark_children(MENU_ELEMENT* e, int on);
void menu_set_flags(MENU_ELEMENT* e, std::uint16_t child, std::uint8_t flags);
void menu_set_value(MENU_ELEMENT* e, OocWord value, std::uint8_t kind);
void menu_set_current(MENU_ELEMENT* e, std::uint16_t child);
void menu_remove_views(MENU_ELEMENT* parent, unsigned index, bool not_in_list, bool in_list);
void menu_fill_step(const MENU_FILL* fill);
// list_b: the element's list B, else list A.
void menu_notify(const MENU_ELEMENT* e, std::uint8_t code, std::uint16_t element, std::uint8_t slot, OocWord value,
                 bool list_b);
// The 31-byte answer to the common version request (0xF0, sub-id 2).
void srvms_send_version(void* requester, const std::uint8_t* request);
constexpr std::size_t MENU_VERSION_SIZE = 31;
// The definition row of a child (by its definition index) in its parent's set.
const MENU_DEF* menu_definition(const MENU_ELEMENT* parent, const MENU_ELEMENT* child);
const MENU_ELEMENT* menu_current();

// ---- Items (srvms_mitem) ----

// The blank items of an element: one for every template with a view that
// none of its items matches, in the lowest free slots 0 to 5.
unsigned menu_make_blanks(const MENU_ELEMENT* e, const MENU_DEF* row, MENU_ITEM* out, MENU_ITEM_DATA* data,
                          unsigned max);
const MENU_TEMPLATE* menu_template_find(const MENU_TEMPLATE* list, std::uint8_t kind, std::uint8_t position);
const MENU_VIEW* menu_view_find(const MENU_DEF* row, std::uint8_t view);
void menu_show_items(MENU_ELEMENT* parent, MENU_ELEMENT* e, std::uint8_t position, std::uint16_t focus, bool c, bool d,
                     bool focus_entry);
// Request 3; false when an invalid type or kind refused it.
bool menu_update_item(MENU_ELEMENT* parent, MENU_ELEMENT* e, std::uint8_t slot, OocWord value, std::uint8_t value_type,
                      std::uint8_t position);
struct MENU_SELECTION {
    std::uint8_t kind;
    std::uint8_t position;
    std::uint8_t mode;
    std::uint8_t slot;
    std::uint8_t request_flags;
    std::uint8_t has_result;
    std::uint8_t result;
    OocWord value;  // what the owner gets
};
// The item taken, or null.
const MENU_ITEM* menu_select_item(MENU_ELEMENT* e, MENU_SELECTION* selection);
void menu_query_owners(const MENU_ELEMENT* e);
void menu_free_list_record(std::uint16_t code, std::uint16_t event, void* record);
int menu_has_active_item(const MENU_ELEMENT* e);
// Sends an owner message {0, id, element, slot, a, value}.
void menu_send_owner(std::uint16_t object, std::uint8_t device, std::uint8_t id, std::uint16_t element,
                     std::uint8_t slot, std::uint8_t a, std::uint16_t value);

// ---- Run-time children (srvms_semidyn) ----

// Request 8's payload: {transaction, 8, element id, N, M, current child id,
// N x M pairs of pointer-sized values}.
struct MENU_RUNTIME_HEADER {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t element[2];
    std::uint8_t count;
    std::uint8_t items;
    std::uint8_t current[2];
};
struct MENU_RUNTIME_VALUE {
    OocWord first;
    OocWord second;
};
std::uint16_t menu_runtime_children(MENU_ELEMENT* e, const std::uint8_t* request, std::size_t length);
std::uint16_t menu_restore_children(MENU_ELEMENT* e);
MENU_ELEMENT* menu_runtime_child_at(const MENU_ELEMENT* e, unsigned index);

// ---- Static actions (srvms_staact) ----

// Stores a value in an item by value type; false when the type or the
// item's action kind is refused.
bool menu_store_value(MENU_ITEM* item, OocWord value, std::uint8_t value_type);
// The static action of a taken item; its result is whether to report.
bool menu_static_action(MENU_ELEMENT* e, const MENU_ITEM* item, MENU_SELECTION* selection);
