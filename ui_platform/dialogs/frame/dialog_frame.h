// The frame shared by the common dialogs: short-lived PanelApp applications
// that a caller creates for one request, starts with a request event and
// awaits until the dialog reports its result and ends itself.
//
// A dialog's instance starts with a DialogFrame (the PanelApp part, the
// life-cycle bytes, the caller, the pending panel request, the continuation
// stack and the timer), followed by the dialog's own fields. The dialog's
// class puts the frame's handlers into its event table and hands the frame
// its constants and hooks in a DialogTraits:
//
//   const DialogTraits kTraits = {...};
//   OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
//       return DialogFrame_Construct(o, &kTraits, &My_Class, a1, a2, a3);
//   }
//   const OocEvent kEvents[] = {
//       {OOC_CONSTRUCT, Construct},
//       {PANELAPP_OPENED, DialogFrame_PanelOpened},
//       {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
//       {PANELAPP_CLOSED, DialogFrame_PanelClosed},
//       {DLG_TERMINATE, DialogFrame_Terminate},
//       {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},   // dialogs with a timer
//       {MY_REQUEST, MyRequest}, ...
//       {0, nullptr}};
//   void* my_create(OocWord object, void* caller) {
//       return DialogFrame_Create(&My_Class, 0, caller);
//   }
//
// Every interaction runs in the UI task as a synchronous event send: a
// result handler of the caller runs inside the dialog's dispatcher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_timer.h"
#include "panel_app.h"
#include "sm_runtime.h"

// Terminate: sent by the caller, or by the dialog to itself once it has
// reported; frees the dialog at once without a panel, else after the panel
// has closed.
constexpr std::uint16_t DLG_TERMINATE = 0x8460;

// The deepest continuation stack a dialog may ask for.
constexpr std::uint8_t DLG_STACK_MAX = 8;

// Timer state 0: no wait running.
constexpr std::uint8_t DLG_TIMER_IDLE = 0;

struct DialogFrame;

// A dialog's dispatcher: numbered events with up to three arguments.
using DialogDispatch = void (*)(DialogFrame* dialog, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);

// A dialog class's constants and hooks. Hooks may be null.
struct DialogTraits {
    // Continuation stack capacity (0 .. DLG_STACK_MAX; 0 for none).
    std::uint8_t stack_capacity;
    // Whether the dialog has its one framework timer (one-shot, user byte 1).
    bool timer;
    // Bit s set: dialog state s shows a panel of the dialog. The panel-opened
    // handler configures an opened panel only when the wanted state is one
    // of them.
    std::uint32_t panel_states;
    // Run through the dispatcher at the end of construction with the
    // construct arguments; the dialog then waits for its request.
    std::uint16_t start_event;
    DialogDispatch dispatch;
    // The panel wanted in dialog state `wanted` has opened: send its panel
    // commands. The frame then marks the panel configured (state 3).
    void (*configure)(DialogFrame* dialog, std::uint8_t wanted);
    // A panel notification (code, a, b): store what the dialog's table says
    // and feed its dispatcher event, only in the dialog state named there.
    void (*notified)(DialogFrame* dialog, std::uint16_t code, OocWord a, OocWord b);
    // The timer expired while the timer state was not idle: the frame has
    // set the timer state idle; `waited` is the state it held.
    void (*timer_expired)(DialogFrame* dialog, std::uint8_t waited);
    // Final clean-up before the instance is freed: free the owned blocks,
    // send a last event to the caller.
    void (*cleanup)(DialogFrame* dialog);
    // Registration: the resource (0 none) and the subscription lists (null:
    // one empty list, no indications).
    std::uint8_t resource;
    const std::uint16_t* const* subscriptions;
    // false: the construction runs no start event (a dialog started by the
    // framework's start event instead).
    bool start_at_construct = true;
};

struct DialogFrame {
    PanelApp app;                 // first: the dialog is a PanelApp
    const DialogTraits* traits;
    void* caller;                 // every result goes to it
    void* pending_descriptor;     // panel to open once the current one has closed
    OocWord pending_argument;
    std::uint32_t timer;          // framework timer handle, 0 none
    std::uint8_t timer_state;     // DLG_TIMER_IDLE, or what the dialog waits for
    std::uint8_t state;           // dialog state; 0 idle or ending
    std::uint8_t panel_state;     // SM_PANEL_* (sm_runtime.h)
    std::uint8_t wanted;          // dialog state for which a panel was last requested
    std::uint8_t depth;           // continuation stack: depth, capacity, ids
    std::uint8_t capacity;
    std::uint16_t ids[DLG_STACK_MAX];
};

// ---- Creation ----

// Allocates a zeroed instance of `cls` (cls->size bytes), stores the caller
// and sends the class's new event with the instance and `object` (the object
// number to register under; 0 takes a free one). The instance, or null.
void* DialogFrame_Create(const OocClass* cls, std::uint16_t object, void* caller);

// The construct handler's body: constructs the PanelApp part (super of
// `cls`), sets up the frame by `traits`, registers the dialog (object number
// a2 with the traits' resource and subscriptions), creates the timer, marks
// the dialog ready and runs the start event. Returns the instance. A static
// instance (never freed) is created with ooc_new on its own memory.
OocWord DialogFrame_Construct(void* o, const DialogTraits* traits, const OocClass* cls, OocWord a1, OocWord a2,
                              OocWord a3);

// ---- Event handlers for the dialog's event table ----

OocWord DialogFrame_PanelOpened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Always 0, so PanelApp never closes the panel by itself.
OocWord DialogFrame_PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord DialogFrame_PanelClosed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord DialogFrame_Terminate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord DialogFrame_TimerExpired(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// ---- Operations for the dialogs' cases ----

inline DialogFrame* DialogFrame_Of(void* o) { return static_cast<DialogFrame*>(o); }

// Feeds an event into the dialog's dispatcher.
void DialogFrame_Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);

// SM_PanelRequest on the frame's fields: SM_REQUEST_OPEN_ANEW (2) to show
// `descriptor` for dialog state `wanting`, SM_REQUEST_GIVE_UP (3) to release
// the panel.
void DialogFrame_RequestPanel(DialogFrame* d, std::uint8_t operation, std::uint8_t wanting, const void* descriptor,
                              OocWord argument = 0);
inline void DialogFrame_ReleasePanel(DialogFrame* d) { DialogFrame_RequestPanel(d, SM_REQUEST_GIVE_UP, 0, nullptr); }

// Continuations: a push onto a full stack is dropped; a pop of an empty
// stack yields 0.
void DialogFrame_Push(DialogFrame* d, std::uint16_t id);
std::uint16_t DialogFrame_Pop(DialogFrame* d);

// Sends a result event to the caller; its handler runs before this returns.
OocWord DialogFrame_Report(DialogFrame* d, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);

// Dialog state 0 and terminate sent to the dialog itself. The dialog may be
// freed when this returns: touch nothing of it afterwards.
void DialogFrame_End(DialogFrame* d);

// Starts the timer for `ticks` with the timer state `waiting` (not idle);
// stops the timer and sets the timer state idle.
void DialogFrame_StartTimer(DialogFrame* d, std::uint16_t ticks, std::uint8_t waiting);
void DialogFrame_StopTimer(DialogFrame* d);

// Live dialog instances of all classes (tests: none is left once freed).
unsigned DialogFrame_LiveCount();
