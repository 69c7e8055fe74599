// The skeleton the messaging applications and dialogs of the UI task share:
// a PanelApp class whose handlers turn every event into a numbered event of
// one dispatcher, with the panel kept in one panel state byte.
//
// An application's instance starts with a GenApp (the PanelApp part, the
// answer word, the pending panel, the owner, the timer with its purpose, the
// state, the panel state and the panel owner state), followed by its own
// fields (among them, where it needs one, its state stack). Its class hands
// the skeleton its constants and hooks in a GenAppKind and puts the
// skeleton's handlers into its event table:
//
//   const GenAppKind kKind = {&My_Class, ...};
//   OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
//       return GenApp_Construct(o, &kKind, a1, a2, a3);
//   }
//   const OocEvent kEvents[] = {
//       {OOC_CONSTRUCT, Construct},
//       {PANELAPP_OPENED, GenApp_PanelOpened},
//       {PANELAPP_NOTIFIED, GenApp_PanelNotified},
//       {PANELAPP_CLOSED, GenApp_PanelClosed},
//       {GEN_APP_TERMINATE, GenApp_Terminate},
//       {CM_TIMER_EXPIRY, GenApp_TimerExpired},   // applications with a timer
//       {MY_START, MyStart}, ...
//       {0, nullptr}};
//   void* my_create(std::uint16_t object, void* owner) { return GenApp_Create(&kKind, object, owner); }
//
// Everything runs in the UI task; every event is a synchronous call, so an
// owner's result handler runs inside the application's dispatcher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"

// Terminate: sent by the application to itself after its final result, or
// by its owner to dismiss it without one.
constexpr std::uint16_t GEN_APP_TERMINATE = 0x8460;
// The first of the events an application sends itself (indications turned
// into events among them); each application numbers its own from here.
constexpr std::uint16_t GEN_APP_OWN_EVENTS = 0x8464;

struct GenApp;

// The dispatcher: (instance, internal event, three arguments).
using GenAppDispatch = void (*)(GenApp* app, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3);

// One class's constants and hooks. Hooks may be null.
struct GenAppKind {
    const OocClass* cls;  // its size is the whole instance's
    // The class's single-instance flag: set while an instance lives (null:
    // any number of instances).
    bool* single;
    // The state stack among the application's fields (offset from the
    // instance's start; 0: none) and its capacity (2 to 11).
    std::size_t stack_offset;
    std::uint8_t stack_capacity;
    // Whether the application has its framework timer (one-shot, user byte 1).
    bool timer;
    // The subscription lists (null: the one empty local-event list).
    const std::uint16_t* const* subscriptions;
    // The internal event the construction ends with, without arguments (it
    // enters the waiting state); 0 none.
    std::uint16_t initial_event;
    // The panel state an opened and filled panel takes: SM_PANEL_OPEN_RELEASABLE
    // (2) or SM_PANEL_OPEN_REPLACEABLE (3), the same for all its panels.
    std::uint8_t filled_state;
    GenAppDispatch dispatch;
    // The panel requested for panel owner state `owner_state` has opened:
    // send its panel commands.
    void (*fill)(GenApp* app, std::uint8_t owner_state);
    // A panel notification (code, two values) while the panel owner state is
    // not 0: map it, by the panel owner state, to an internal event.
    void (*notified)(GenApp* app, std::uint16_t code, OocWord a, OocWord b);
    // The timer ran out while its purpose was `purpose` (the skeleton has
    // cleared the purpose): feed the purpose's time-out event.
    void (*timer_expired)(GenApp* app, std::uint8_t purpose);
    // Last words before the instance is freed (owned blocks, a "gone" event
    // to the owner).
    void (*freeing)(GenApp* app);
};

struct GenApp {
    PanelApp app;                // first: the application is a PanelApp
    const GenAppKind* kind;
    std::uint16_t answer;        // application-specific
    void* pending_descriptor;    // the panel to open once the current one has closed
    OocWord pending_parent;      // its parent handle
    void* owner;                 // receives the results; null when started from a start table
    SM_StateStack* stack;        // among the application's fields, or null
    std::uint32_t timer;         // framework timer handle, 0 none
    std::uint8_t timer_purpose;  // what the running timer waits for; 0 not running
    std::uint8_t state;          // 0: not started, or terminating
    std::uint8_t panel_state;    // SM_PANEL_*
    std::uint8_t panel_owner;    // the state the open or pending panel was requested for
    std::uint8_t reporting;      // inside the owner's handler of the final result
};

inline GenApp* GenApp_Of(void* o) { return static_cast<GenApp*>(o); }

// ---- Creation ----

// A zeroed instance of the kind's class with its owner, constructed with
// `object` as its object number (0 takes a free one). Null while the
// single-instance flag is set (nothing allocated), or without memory.
void* GenApp_Create(const GenAppKind* kind, std::uint16_t object, void* owner);

// The construct handler's body: constructs the PanelApp part, clears the
// state, sets up the stack, registers the object (object number a2,
// resource 0), installs the subscriptions, clears the application's
// fields, creates the timer, clears the panel fields, the answer and the
// pending panel, marks the object ready and runs the initial event.
// Returns the instance.
OocWord GenApp_Construct(void* o, const GenAppKind* kind, OocWord a1, OocWord a2, OocWord a3);

// ---- Handlers for the class's event table ----

// Opened: a panel no longer wanted is closed; a wanted one is filled for
// the panel owner state and takes the kind's filled state.
OocWord GenApp_PanelOpened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// A notification without a panel owner state is dropped; always 0, so
// PanelApp never closes the panel by itself.
OocWord GenApp_PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Closed: the pending panel opens; while terminating the instance is freed.
OocWord GenApp_PanelClosed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Terminate: the timer deleted; freed at once without a panel, else once
// the panel has closed. A second terminate changes nothing.
OocWord GenApp_Terminate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// The timer's expiry: only the own timer while it runs.
OocWord GenApp_TimerExpired(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// ---- Operations for the applications' actions ----

void GenApp_Dispatch(GenApp* a, std::uint16_t event, OocWord x1 = 0, OocWord x2 = 0, OocWord x3 = 0);
// SM_PanelRequest on the skeleton's fields: operation 1 or 2 asks for
// `descriptor` under `parent` for state `owner_state`; 3 gives up a pending
// request.
void GenApp_RequestPanel(GenApp* a, std::uint8_t operation, std::uint8_t owner_state, const void* descriptor,
                         OocWord parent);
inline void GenApp_CancelPanel(GenApp* a) { GenApp_RequestPanel(a, SM_REQUEST_GIVE_UP, 0, nullptr, 0); }
// SM_PanelRelease on the skeleton's fields.
void GenApp_ReleasePanel(GenApp* a);
// Return points: a push onto a full stack (or without one) is dropped; a
// pop of an empty stack gives 0.
void GenApp_Push(GenApp* a, std::uint16_t id);
std::uint16_t GenApp_Pop(GenApp* a);
// Starts the timer for `ticks` (5 ms each) waiting for `purpose` (not 0);
// stops it and clears the purpose.
void GenApp_StartTimer(GenApp* a, std::uint16_t ticks, std::uint8_t purpose);
void GenApp_StopTimer(GenApp* a);
// The final result: `event` with its arguments to the owner (its handler
// runs before this returns), state 0, terminate sent to itself. An owner
// that terminates the application from inside its handler is served once
// the handler has returned. The instance may be freed when this returns:
// touch nothing of it afterwards.
void GenApp_Finish(GenApp* a, std::uint16_t event, OocWord x1 = 0, OocWord x2 = 0, OocWord x3 = 0);
// State 0 and terminate sent to itself, without a result.
void GenApp_End(GenApp* a);

// Instances of all kinds alive (tests: none is left once freed).
unsigned GenApp_LiveCount();
