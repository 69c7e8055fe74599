// The frame the contacts applications of the UI task share. It stands on the
// generated application skeleton (gen_app.h: create, construct, the panel
// life cycle on SM_PanelRequest / SM_PanelRelease of sm_runtime.h, the
// state stack, the timer, report and terminate) and adds what the contacts
// applications have beyond it: the static applications of the UI task's
// start table, the routing of incoming messages (0xC009) by the message key
// and the application's state, and the menu server's messages.
//
// How an application uses it
// --------------------------
// Class pattern. The instance starts with a GenApp, followed by the
// application's own fields (its state stack among them, where it has one):
//
//   struct myApplication {
//       GenApp g;                      // PanelApp part, owner, panel and timer fields, state
//       SM_StateStackN<4> stack;       // only with nested steps
//       ...                            // buffers (lazily allocated), copies, flags
//   };
//   const CFrameRoute kRoutes[] = {
//       {CFrameKey(CFRAME_RES_MENU, 0x00), MY_IDLE, MY_EV_MENU},          // activation in the idle state
//       {CFrameKey(CFRAME_RES_PHONEBOOK, 0x08), MY_READING, MY_EV_READ},  // a reply, in its waiting state
//       {CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B), CFRAME_ANY_STATE, 0x8464}, // an indication, as an own event
//       {0, 0, 0}};
//   const ContactsFrameKind kKind = {
//       {&myApplication_Class, &g_single_or_null, offsetof(myApplication, stack), 4, /*timer=*/true,
//        kSubscriptions, MY_EV_WAIT, SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, Notified, TimedOut, Freeing},
//       kRoutes, /*start_event=*/MY_EV_START, /*message=*/nullptr};
//   OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
//       return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
//   }
//   const OocEvent kEvents[] = {
//       {OOC_CONSTRUCT, Construct},
//       {CL_START, CFrame_Start},                // static applications
//       {CL_MESSAGE_IN, CFrame_MessageIn},
//       {PANELAPP_OPENED, GenApp_PanelOpened},
//       {PANELAPP_NOTIFIED, GenApp_PanelNotified},
//       {PANELAPP_CLOSED, GenApp_PanelClosed},
//       {GEN_APP_TERMINATE, GenApp_Terminate},   // delegates
//       {CM_TIMER_EXPIRY, GenApp_TimerExpired},  // with a timer
//       {0x8464, CFrame_Event},                  // own events, start events, dialogs' results
//       {0, nullptr}};
//
// Creation. A static application (object numbers 0xA4 to 0xB3 of the UI
// task's start table) has one static instance block:
//   void myApplication_create(std::uint16_t object) { CFrame_CreateStatic(&kKind, &g_block, object); }
// (a second call returns the same instance); its start-table entry is
// {object, flags (bit 0: on demand), [](std::uint16_t o) { myApplication_create(o); }}
// in coresw/servers/tasks/ui_task.cpp. A static application never ends: it
// leaves 0x8460 out of its table (the skeleton's terminate frees the
// instance) and returns to its idle state after each flow, with menu
// message 0x06 (CFrame_MenuDone) where its flow was a menu function. A
// delegate has a create
// function (object number, owner) that gives NULL while an instance exists
// (the kind's single-instance flag, cleared when the instance is freed):
//   void* my_delegApplication_create(OocWord object, void* owner) {
//       return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
//   }
//
// Construction (GenApp_Construct): the PanelApp part, the state stack at
// depth 0 with its capacity, registered with the UI task's comm manager
// (object number or a free one, no resource), the two subscription lists
// (local event ids ended by 0; 0xFFFF, indication keys resource << 8 |
// message id, 0), the application's fields zeroed, the panel fields
// cleared, the timer created (one-shot, user byte 1), ready, and the
// kind's initial event run (a delegate's wait for its start event). A
// static application's start transition is the kind's start event, run on
// 0xC012 (CFrame_Start).
//
// Messages (CFrame_MessageIn, 0xC009). By the message key:
//   - menu server message 1 with byte 5 = 1 becomes 0x8462 and message 2
//     becomes 0x8463, sent to the application itself with the 16-bit word
//     of bytes 2 and 3 (big-endian) and the message; most applications
//     leave them out of their table (ignored);
//   - the kind's routes, first match: a row with a state is taken only in
//     that state and runs the dispatcher (GenApp_Dispatch) with the payload,
//     its length and the key; a row with CFRAME_ANY_STATE sends the event to
//     the application itself (its 0x8464 to 0x8472 events) with the same
//     arguments whatever its state. The menu activation (key 0x1800) gives
//     instead the 16-bit menu code (bytes 2 and 3), byte 4 and the message;
//     a message the routes name arriving in a state none of its rows
//     has is dropped;
//   - any other message goes to the kind's message hook, when it has one;
//   - the panel server's messages (0x0Exx) go to PanelApp; every message
//     is freed once handled (also when the handling has ended and freed
//     the application): a handler that needs its data later copies it.
// Requests to servers go out with CM_ComMgr_SendToResource(resource,
// application, message) (CFRAME_RES_*); their replies come back here.
//
// Panels: GenApp_RequestPanel(app, SM_REQUEST_OPEN or SM_REQUEST_OPEN_ANEW,
// content, description, parent) and GenApp_CancelPanel / GenApp_ReleasePanel;
// the kind's fill hook sends the panel commands for the content once the
// panel has opened (the panel then takes the kind's filled state), its
// notified hook maps the panel's notifications (0x7227) to events.
// State stack: GenApp_Push before a nested step, GenApp_Pop when it returns
// (a full stack drops the push, an empty one pops 0). Buffers: SM_Alloc /
// SM_LazyAlloc at the start of a flow, SM_Free / SM_FreeAndClear at its end.
// Timer: GenApp_StartTimer(app, ticks, purpose), 0 ticks for a deferred
// step; the timer_expired hook gets the purpose; GenApp_StopTimer.
// A delegate reports with GenApp_Finish(app, result event, ...): the owner's
// handler runs, then the delegate sends itself 0x8460, closes its panel and
// is freed (its flag cleared) once the panel has closed. The owner may end
// it early with 0x8460; it then reports nothing.
#pragma once

#include <cstdint>

#include "gen_app.h"

// ---- Events ----

constexpr std::uint16_t CFRAME_TERMINATE = GEN_APP_TERMINATE;  // 0x8460
// Menu server messages 1 (with byte 5 = 1) and 2: (16-bit word of bytes 2
// and 3, the message).
constexpr std::uint16_t CFRAME_MENU_VALUE = 0x8462;
constexpr std::uint16_t CFRAME_MENU_OBSERVED = 0x8463;
// The first of the own events messages become (0x8464 to 0x8472).
constexpr std::uint16_t CFRAME_OWN_EVENTS = GEN_APP_OWN_EVENTS;

// ---- Resources the applications send to ----

constexpr std::uint8_t CFRAME_RES_CALL = 0x01;
constexpr std::uint8_t CFRAME_RES_PHONEBOOK = 0x03;
constexpr std::uint8_t CFRAME_RES_SECURITY = 0x08;
constexpr std::uint8_t CFRAME_RES_SIM = 0x09;
constexpr std::uint8_t CFRAME_RES_PANEL = 0x0E;
constexpr std::uint8_t CFRAME_RES_MENU = 0x18;
constexpr std::uint8_t CFRAME_RES_ACCESSORY = 0x1C;
constexpr std::uint8_t CFRAME_RES_SETTINGS = 0x7A;

// A message key: resource << 8 | message id.
constexpr std::uint16_t CFrameKey(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint16_t CFRAME_KEY_MENU_ACTIVATION = CFrameKey(CFRAME_RES_MENU, 0x00);

// ---- Routes of incoming messages ----

constexpr std::uint8_t CFRAME_ANY_STATE = 0xFF;
struct CFrameRoute {
    std::uint16_t key;    // 0 ends the table
    std::uint8_t state;   // the state that takes it, or CFRAME_ANY_STATE
    std::uint16_t event;  // internal event (with a state) or own event (any state)
};

// A contacts application's constants: the skeleton's kind first (its hooks
// as gen_app.h gives them), then the routes, the static start transition
// and the hook for messages no route took. Any of them may be null or 0.
struct ContactsFrameKind {
    GenAppKind gen;
    const CFrameRoute* routes;
    std::uint16_t start_event;
    void (*message)(GenApp* app, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
};

// ---- Creation ----

// A delegate: null while the kind's single-instance flag is set.
inline void* CFrame_Create(const ContactsFrameKind* kind, std::uint16_t object, void* owner) {
    return GenApp_Create(&kind->gen, object, owner);
}
// A static application in its own block (at least the class's size),
// constructed with its start-table object number; the same instance again
// once made.
void* CFrame_CreateStatic(const ContactsFrameKind* kind, void* block, std::uint16_t object);
// Forgets a static instance (a test's phone that has gone): taken out of
// the comm manager if still registered there, the block zeroed; the next
// CFrame_CreateStatic makes it again.
void CFrame_ForgetStatic(const ContactsFrameKind* kind, void* block);

// ---- Handlers for the class's event table ----

// 0xC009: the routing above, then PanelApp's own handling.
OocWord CFrame_MessageIn(void* o, std::uint16_t id, OocWord proxy, OocWord payload, OocWord key);
// 0xC012: the kind's start event, then the base class's start.
OocWord CFrame_Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Any event fed to the dispatcher as it comes (own events, start events,
// dialogs' results); 0.
OocWord CFrame_Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// ---- Menu server requests ----

// Message 0x06 {0, 6}: the started menu function has ended (no reply).
void CFrame_MenuDone(void* app);

// ---- Entry fields ----

// A field's UCS-2 text from byte `at` of sub-block `f` of type `id` into
// `out` (at most `cap` - 1 units, zero-terminated); the units copied. A
// node not yet written out has no length: its type's size bounds it.
struct kmf_sb_node;
unsigned CFrame_FieldText(const kmf_sb_node* f, unsigned at, std::uint8_t id, std::uint16_t* out, unsigned cap);

// The routing of one message without PanelApp's part (the message stays
// the caller's).
void CFrame_Route(GenApp* app, const std::uint8_t* payload, std::uint16_t key);

// The kind of an instance made by this frame.
inline const ContactsFrameKind* CFrame_KindOf(const GenApp* app) {
    return reinterpret_cast<const ContactsFrameKind*>(app->kind);
}
