// The panel server: the MessageParser object of the UI task (object 0x40 on
// resource 0x0E). It owns the display and the keys: the root panel and the
// registry of panel handles, the messages of resource 0x0E, the key events,
// the screen update cycle with its change log, and the blink timer.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "ui_types.h"
#include "wgt_core.h"

struct BORDER_LIST;
struct PANEL_DEFINITION;

constexpr std::uint8_t PANEL_SERVER_RESOURCE = 0x0E;
constexpr std::uint16_t PANEL_SERVER_OBJECT = 0x40;

// ---- Messages of resource 0x0E ----
//
// Numbers are big-endian in the byte fields; the pointer-sized fields carry
// values of this address space in host order. Each message is one struct.

inline std::uint16_t ps_get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t ps_get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void ps_put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void ps_put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// 0x00: an event to the object a handle names (0 the default parent).
struct PANEL_MSG_EVENT {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t event[2];
    std::uint8_t handle[4];
    OocWord a1, a2, a3;
};
// 0x01: an event with a record {code, kind, a, b, c}.
struct PANEL_MSG_RECORD {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t event[2];
    std::uint8_t handle[4];
    std::uint8_t code[2];
    std::uint8_t kind[2];
    std::uint8_t reserved[4];
    OocWord a, b, c;
};
// 0x02: opens a panel under a parent; acted on only with event 0x7000.
struct PANEL_MSG_OPEN {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t event[2];
    std::uint8_t parent[4];
    std::uint8_t reserved[8];
    const PANEL_DEFINITION* definition;
    std::uint8_t position[4];
    std::uint8_t pad[4];
};
// 0x03: the same in host form with the class, from objects of the UI task.
struct PANEL_MSG_OPEN_LOCAL {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t reserved[2];
    std::uint32_t parent;
    const OocClass* cls;
    const PANEL_DEFINITION* definition;
    std::uint8_t position;
    std::uint8_t pad[7];
};
// 0x22 panel opened, 0x2B panel closed.
struct PANEL_MSG_HANDLE {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t zero[2];
    std::uint8_t handle[4];
    std::uint8_t rest[12];
};
// 0x2A: a panel notifies its owner.
struct PANEL_MSG_NOTIFY {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t code[2];
    std::uint8_t handle[4];
    OocWord a1, a2, a3;
};
// 0x50 to 0x53: requests to the UI services, forwarded unchanged.
struct PANEL_MSG_SERVICE {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t code[2];
    std::uint8_t zero[4];
    OocWord a1, a2, a3;
};
// 0x04 answers 0x25 and 0x26 are 260 bytes; 0x54 is 52.
constexpr std::uint32_t PANEL_MSG_ONOFF_REPLY_SIZE = 260;
constexpr std::uint32_t PANEL_MSG_AREAS_SIZE = 52;
constexpr unsigned PANEL_SCREEN_AREAS = 50;

// Message ids.
constexpr std::uint8_t PANEL_MSG_ID_EVENT = 0x00;
constexpr std::uint8_t PANEL_MSG_ID_RECORD = 0x01;
constexpr std::uint8_t PANEL_MSG_ID_OPEN = 0x02;
constexpr std::uint8_t PANEL_MSG_ID_OPEN_LOCAL = 0x03;
constexpr std::uint8_t PANEL_MSG_ID_OPENED = 0x22;
constexpr std::uint8_t PANEL_MSG_ID_NOTIFY = 0x2A;
constexpr std::uint8_t PANEL_MSG_ID_CLOSED = 0x2B;

// Messages 0x00 and 0x01 in a fresh framework block (null when none is
// free); the sender sends it to the panel server, which frees it.
std::uint8_t* panel_msg_event_new(std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3);
std::uint8_t* panel_msg_command_new(std::uint32_t handle, std::uint16_t code, OocWord a, OocWord b, OocWord c);

// ---- The server ----

struct PS_REGISTRY_ENTRY {
    void* object;
    std::uint32_t handle;
};
struct PS_OVERFLOW_NODE {
    void* object;
    std::uint32_t handle;
    PS_OVERFLOW_NODE* next;
};
struct PS_PANEL_ID_NODE {
    OocWord owner;
    std::uint8_t id;
    PS_PANEL_ID_NODE* next;
};
struct PS_KEY_ROUTE {
    void* panel;
    std::uint16_t code;
};

constexpr unsigned PS_REGISTRY_SIZE = 15;
constexpr unsigned PS_FIXED_SLOTS = 15;
constexpr unsigned PS_MAX_WATCHED = 63;
constexpr unsigned PS_MAX_ROUTES = 28;

// Update flags.
constexpr std::uint8_t PS_UPDATE_REDRAW = 0x01;
constexpr std::uint8_t PS_UPDATE_RELAYOUT = 0x02;
constexpr std::uint8_t PS_UPDATE_SUSPENDED = 0xE0;

struct MessageParser {
    ConnLayer base;
    PS_OVERFLOW_NODE* overflow;
    PS_PANEL_ID_NODE* panel_ids;
    void* root;
    PS_REGISTRY_ENTRY registry[PS_REGISTRY_SIZE];
    void* slots[PS_FIXED_SLOTS];  // slot n at index n - 1
    void* contrast;
    void* colour_scheme;
    std::uint32_t blink_phase;
    std::uint32_t blink_changed;
    std::uint32_t blinking_count;
    BORDER_LIST* borders;
    WIDGET_RECT dirty;
    void** watched;
    std::uint8_t watched_count;
    std::uint8_t watched_capacity;
    PS_KEY_ROUTE* routes;
    std::uint8_t route_count;
    std::uint8_t route_capacity;
    std::uint16_t pressed_key;
    std::uint8_t update_flags;
    std::uint8_t saved_flags;
    std::uint8_t relayout;
    std::uint8_t keys_enabled;
    std::uint8_t key_down;
    std::uint8_t modifier_held;
    std::uint8_t borders_drawn;
    std::uint8_t lights_blocked;  // read by the light widget; only tests set it
    std::uint32_t next_handle;    // the next registry handle to hand out
};

extern const OocClass MessageParser_Class;

// The server, or null before its creation.
MessageParser* PanelServer_get();

// Creation from the UI task's start table.
void PanelServer_create(std::uint16_t object);
// Posts {code, 0x7DCC, a, b, c} to the root panel.
void PanelServer_post_event(std::uint16_t code, OocWord a, OocWord b, OocWord c);
// One screen update cycle while the server is started; the UI task calls it
// when its mailbox is empty.
void PanelServer_idle_update();
// The start-up mode the server's start reads, from the phone's start-up
// (the UI task installs it; without one the mode is 0).
void PanelServer_startup_mode_use(std::uint8_t (*query)());
// Injects a key (event 0x704C of the server): key code, count, flags.
void MessageParser_SendKey(std::uint16_t key, OocWord count, std::uint16_t flags);
// A key event as the keyboard server indicates it (event 0 released, 1
// pressed, 2 long press, 3 repeat), handled at once in the UI task: the
// panels get the records of a key from the keyboard, ahead of the keyboard
// indications still queued for the server.
void PanelServer_keyboard_key(std::uint16_t key, std::uint8_t event);

// Events of the server.
constexpr std::uint16_t PS_REGISTER = 0x7048;
constexpr std::uint16_t PS_UNREGISTER = 0x7049;
constexpr std::uint16_t PS_LOOK_UP = 0x704A;
constexpr std::uint16_t PS_CREATE_ROOT = 0x704B;
constexpr std::uint16_t PS_SEND_KEY = 0x704C;
constexpr std::uint16_t PS_UPDATE_SCREEN = 0x704D;
constexpr std::uint16_t PS_ALLOC_PANEL_ID = 0x704E;
constexpr std::uint16_t PS_FREE_PANEL_IDS = 0x704F;
constexpr std::uint16_t PS_PANEL_ID_OWNER = 0x7051;
constexpr std::uint16_t PS_WATCH_PANEL = 0x7052;
constexpr std::uint16_t PS_ROUTE_KEY = 0x7053;
constexpr std::uint16_t PS_GROUP_ADD = 0x7054;
constexpr std::uint16_t PS_GROUP_REMOVE = 0x7055;
constexpr std::uint16_t PS_RESUME = 0x012D;
constexpr std::uint16_t PS_SUSPEND = 0x012E;
constexpr std::uint16_t PS_KEY_E049 = 0x0190;
constexpr std::uint16_t PS_KEY_E04A = 0x0191;

// The handle a panel message names the object with: its fixed slot, else
// its registry handle; 0 when it is not registered.
std::uint32_t PanelServer_handle_of(const void* object);
// The object registered under a number with the running task's
// communication manager, or null.
void* PanelServer_local_object(std::uint16_t number);
// The object of a handle (event 0x704A).
void* PanelServer_look_up(std::uint32_t handle);

// Drops a panel that is being deleted from the watched panels and the key
// routes, so that no key is routed to it before the next update cycle.
void PanelServer_forget(const void* panel);
// Marks the relayout wanted (panels, drawable widgets).
void PanelServer_relayout();
// Sets bits of the update flags.
void PanelServer_update_set(std::uint8_t bits);
// The update flags (0 without a server), and clearing some of them.
std::uint8_t PanelServer_update_flags();
void PanelServer_update_clear(std::uint8_t bits);

// ---- The change log, the global drawing object's owner, the partial display
// and the black border ----

struct DRAWLOG_ENTRY {
    OocWord owner;
    const OocClass* cls;
    void* widget;
};
constexpr unsigned DRAWLOG_ENTRIES = 10;
struct DrawLog {
    const OocClass* cls;
    DRAWLOG_ENTRY log[DRAWLOG_ENTRIES];
    DRAWLOG_ENTRY last_sent[DRAWLOG_ENTRIES];
    std::uint8_t count;
    // The parent of each logged widget when it was placed: the watch lists
    // read them without touching widgets deleted since.
    const void* parents[DRAWLOG_ENTRIES];
};
extern const OocClass DrawLog_Class;
// The global change log (null before the root panel exists); the indicator
// service reads its entries in place.
DrawLog* PanelServer_draw_log();

extern const OocClass IOMgr_Class;
extern const WidgetClass PartialDispWidget_Class;
extern const WidgetClass WidgetBlackBorder_Class;

// Partial display: active; apply a pending change (1 when it changed).
bool partial_display_active();
int partial_display_apply();
// Black border: drawn; set; clear. The border mode requested (1 black border,
// 2 normal) that the border module applies.
bool black_border_drawn();
void black_border_set(bool drawn);
std::uint8_t border_mode_requested();
void border_mode_request(std::uint8_t mode);

// ---- Test view ----

// Update cycles run (event 0x704D past the suspension test) and LCD flushes.
unsigned long PanelServer_cycle_count();
unsigned long PanelServer_flush_count();
// Panel events taken from messages 0x00.
unsigned long PanelServer_event_message_count();
// The last border drawing of a cycle: its mode, result and dirty rectangle.
struct PanelServerDrawSeen {
    int mode;
    int result;
    WIDGET_RECT rect;
};
PanelServerDrawSeen PanelServer_last_draw();
// Called in the UI task after each flush with the flushed rectangle (null:
// none).
using PanelServerFlushHook = void (*)(int x, int y, int width, int height);
void PanelServer_flush_hook_set(PanelServerFlushHook hook);
// The server's state: 0 not created, 1 constructed, 3 started.
int PanelServer_state();
// The blink timer's state: 0 idle, 1 wanted, 2 running, 3 expired.
int PanelServer_blink_state();
// Sets the lights-blocked flag that the light widget reads.
void PanelServer_lights_blocked_set(std::uint8_t blocked);
