// Panels: the container widgets of the screen, built from constant panel
// definitions and child entries, with a layout that places their children
// and event maps whose action lists decide what they do with an event.
#pragma once

#include <cstdint>

#include "wgt_core.h"

// ---- Records written by applications ----

struct PANEL_MAP_ENTRY;

// A panel's definition.
struct PANEL_DEFINITION {
    const struct PANEL_CHILD_ENTRY* children;  // ended by id 0 or by zone bit 15; may be null
    const PANEL_MAP_ENTRY* map;                // may be null
    std::uint16_t layout_id;                   // 1 also selects FirstPassPanel
};

// A child of a panel (and the creation record of every widget).
struct PANEL_CHILD_ENTRY {
    std::uint16_t id;                       // 0 ends an array
    std::uint16_t second;
    const OocClass* cls;
    std::uint16_t zone;                     // bit 15: last entry of the array
    std::uint16_t reserved;
    const AttrWord* attributes;
    const PANEL_DEFINITION* definition;     // panels: their definition
    OocWord slot;                           // panels: registry slot 1 to 15, 0 none
};
constexpr std::uint16_t PANEL_ZONE_LAST = 0x8000;

// Passed with a child entry when a widget is created.
struct PANEL_CREATION {
    void* owner;
    void* parent;
    std::uint32_t reserved1;
    std::uint32_t reserved2;
    std::uint16_t layout_id;
};

// ---- Event maps and actions ----

// {code, kind, pointer}: an action list, a nested map (code 0xFFFF) or a
// list of codes (kind 0x7DE6, the following entry giving kind and actions).
// Bit 15 of the kind marks the last entry; code 0 ends a map.
struct PANEL_MAP_ENTRY {
    std::uint16_t code;
    std::uint16_t kind;
    const void* ptr;
};
constexpr std::uint16_t PANEL_MAP_NESTED = 0xFFFF;
constexpr std::uint16_t PANEL_MAP_LAST = 0x8000;

// An action: a head word {opcode bits 0-15, event bits 16-31, flags bits
// 32-63}, then 0 to 3 pointer-sized parameters as the flags give.
using PanelActionWord = OocWord;
constexpr std::uint32_t PA_LAST = 0x80000000u;
constexpr std::uint32_t PA_NONE = 0x10000000u;   // no parameter
constexpr std::uint32_t PA_ONE = 0x20000000u;    // one parameter
constexpr std::uint32_t PA_TWO = 0x40000000u;    // two parameters
constexpr std::uint32_t PA_FROM_A = 0x2000;      // argument 1 = the record's a
constexpr std::uint32_t PA_FROM_B = 0x4000;      // argument 2 = the record's b
constexpr std::uint32_t PA_FROM_C = 0x8000;      // argument 3 = the record's c
constexpr std::uint32_t PA_ORDER_MASK = 0x380;

constexpr PanelActionWord pa_head(std::uint16_t opcode, std::uint16_t event, std::uint32_t flags) {
    return static_cast<PanelActionWord>(opcode) | static_cast<PanelActionWord>(event) << 16 |
           static_cast<PanelActionWord>(flags) << 32;
}
inline std::uint16_t pa_opcode(PanelActionWord w) { return static_cast<std::uint16_t>(w); }
inline std::uint16_t pa_event(PanelActionWord w) { return static_cast<std::uint16_t>(w >> 16); }
inline std::uint32_t pa_flags(PanelActionWord w) { return static_cast<std::uint32_t>(w >> 32); }
// Parameters an action carries.
unsigned pa_param_count(std::uint32_t flags);

// Opcodes.
constexpr std::uint16_t PA_NOTIFY = 0x7DCB;
constexpr std::uint16_t PA_SELF = 0x7DCD;
constexpr std::uint16_t PA_NOTHING_0 = 0x7DCE;
constexpr std::uint16_t PA_NOTHING_1 = 0x7DCF;
constexpr std::uint16_t PA_TO_PARENT = 0x7DD0;
constexpr std::uint16_t PA_PARENT_HANDLER = 0x7DD1;
constexpr std::uint16_t PA_TO_ROOT = 0x7DD2;
constexpr std::uint16_t PA_DELIVER_CHILDREN = 0x7DD3;
constexpr std::uint16_t PA_RECORD_CHILDREN = 0x7DD4;
constexpr std::uint16_t PA_OFFER = 0x7DD5;
constexpr std::uint16_t PA_HANDLED_NONE = 0x7DD6;
constexpr std::uint16_t PA_RECORD_ALL = 0x7DD7;
constexpr std::uint16_t PA_DELIVER_ALL = 0x7DD8;
constexpr std::uint16_t PA_NOTIFY_0 = 0x7DD9;
constexpr std::uint16_t PA_NOTHING_DA = 0x7DDA;
constexpr std::uint16_t PA_NOTHING_DB = 0x7DDB;
constexpr std::uint16_t PA_NOTHING_DC = 0x7DDC;
constexpr std::uint16_t PA_QUEUE = 0x7DDD;
constexpr std::uint16_t PA_PARENT_OR_NOTIFY = 0x7DDE;
constexpr std::uint16_t PA_TO_LAYOUT = 0x7DDF;
constexpr std::uint16_t PA_SEARCH_ON = 0x7DE2;
constexpr std::uint16_t PA_NOT_HANDLED = 0x7DE3;
constexpr std::uint16_t PA_OFFER_E001 = 0x7DE9;

// An action decoded with the record being handled.
struct PANEL_ACTION {
    std::uint16_t opcode;
    std::uint16_t event;
    std::uint32_t flags;
    OocWord a1, a2, a3;
};

// A map added at run time (event 0x7011): the panel owns the node, the map
// and the action list of the map's first entry, all memory blocks.
struct PANEL_MAP_NODE {
    std::uint16_t id;
    PANEL_MAP_ENTRY* map;
    PANEL_MAP_NODE* next;
};

struct PANEL_HELD_KEY {
    PANEL_HELD_KEY* next;
    std::uint16_t key;
    std::uint8_t held;
};

// ---- Panel ----

struct Panel {
    DrawableWidget base;
    void** children;
    void* owner;                  // the owning application's proxy (the server for the root)
    const PANEL_MAP_ENTRY* map;
    void* layout;
    PANEL_HELD_KEY* held;
    std::uint8_t count;
    std::uint8_t enabled;
    std::uint16_t capacity;
    PANEL_MAP_NODE* extra_maps;
};

constexpr unsigned PS_MAXPANELCHILDREN = 250;

extern const WidgetClass Panel_Class;
extern const WidgetClass FirstPassPanel_Class;

// Whether the object is a panel (its class handles 0x7002).
bool panel_is_panel(const void* object);
// Posts a record to a panel (event 0x7006).
OocWord panel_post(void* panel, std::uint16_t code, std::uint16_t kind, OocWord a = 0, OocWord b = 0, OocWord c = 0);
// The child with that widget id, or null.
void* panel_child_by_id(const Panel* panel, std::uint16_t id);
// Whether the panel is the one in front: no panel before it or before one
// of its ancestors shows a widget of another application (the panel
// server's containers, panels that hold no widget and panels of the same
// zone layout, which take the zones it leaves, cover nothing). False for
// null.
bool panel_in_front(const Panel* panel);

// The root panel's entry and the default map of every panel.
extern const PANEL_CHILD_ENTRY panel_root_entry;
extern const PANEL_MAP_ENTRY panel_default_map[];

// The event-map machinery (panel_map.cpp), used by the panel's handlers.
std::uint8_t panel_handle_event(Panel* panel, UI_EVENT_REC* record, OocWord a, OocWord b);
std::uint8_t panel_run_action(Panel* panel, UI_EVENT_REC* record, const PANEL_ACTION* action);
void panel_decode_action(const PanelActionWord* action, const UI_EVENT_REC* record, PANEL_ACTION* out);
// Frees a run-time map node with its map and action list.
void panel_map_node_free(PANEL_MAP_NODE* node);
// Sends the panel's owner the panel notification 0x0E2A {code, the panel's
// handle, a1, a2, a3} as an answer of the panel server.
void panel_notify_owner(Panel* panel, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3);
// The key information records of the sources of key events.
struct PS_KEY_INFO {
    std::uint8_t flag;
    std::uint16_t key;
    std::uint16_t reserved;
    std::uint8_t reserved2;
};
