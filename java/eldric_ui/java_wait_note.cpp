// The Java wait note: its state machine on the dialog frame and its panel.
#include "java_wait_note.h"

#include "dialog_frame.h"
#include "java_query.h"
#include "panel.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

constexpr const char* kTrace = "java_waitnote_deleg";
void Trace(const char* name) { java_sm_trace(kTrace, name); }

// Set in Create and cleared in Cleanup or when creation fails. If an ending note left it set, each
// later Create would return null.
bool g_exists = false;

// ---- The panel ----

constexpr std::uint16_t kLayout = 331;
constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;

const PanelActionWord kEndKey[] = {pa_head(PA_NOTIFY, PNL_LIB_MSG_END, PA_LAST | PA_NONE)};
const PanelActionWord kBackKey[] = {pa_head(PA_NOTIFY, PNL_LIB_MSG_BACK, PA_LAST | PA_NONE)};
// The commands' texts are their first argument.
const PanelActionWord kText[] = {pa_head(JWN_CHILD_TEXT, JAVA_TEXT_SET, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
const PanelActionWord kBack[] = {pa_head(JWN_CHILD_BACK, JAVA_TEXT_SET, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

// Back is reported on the press, End on the release. PANEL_MAP_LAST marks the last real row, so a
// new row goes above the End row.
const PANEL_MAP_ENTRY kMap[] = {
    {JWN_CMD_SETUP, UI_KIND_COMMAND, kNothing},
    {JWN_CMD_TEXT, UI_KIND_COMMAND, kText},
    {JWN_CMD_BACK, UI_KIND_COMMAND, kBack},
    {0xE004 | kPressed, UI_KIND_EVENT, kBackKey},
    {0xE002 | kReleased, UI_KIND_EVENT | PANEL_MAP_LAST, kEndKey},
    {0, 0, nullptr},
};

const TEXTWIDGET_FONT kFont = {nullptr, 0};

// Takes a standard text widget entry and swaps in the Java text widget's class, to which kText and
// kBack address JAVA_TEXT_SET.
PANEL_CHILD_ENTRY Entry(std::uint16_t id, std::uint16_t zone, std::uint32_t alignment) {
    PANEL_CHILD_ENTRY e = textwidget_entry(id, zone, nullptr, alignment, &kFont);
    e.cls = &java_text_widget_class.base;
    return e;
}

const PANEL_CHILD_ENTRY kChildren[] = {
    Entry(JWN_CHILD_TEXT, 0x01, 1),
    Entry(JWN_CHILD_BACK, 25 | PANEL_ZONE_LAST, 2),
};

// ---- The note ----

struct JavaWaitNote {
    // Must stay the first member: N casts the frame's address straight to the whole note.
    DialogFrame frame;
    // Kept in the note because the report hands the owner this field's address, not its value.
    std::uint32_t reason;
    // Holds copies of the two pointers only. The strings stay the owner's and must live at least
    // until Configure has sent them to the panel.
    JavaWaitNoteRequest request;
};

JavaWaitNote* N(void* o) { return static_cast<JavaWaitNote*>(o); }

void SetState(DialogFrame* d, std::uint8_t state, const char* name) {
    Trace(name);
    d->state = state;
}

// Keys and timer both end the note here. The panel is released before the report, and
// DialogFrame_End comes last because the report points into the note. Callers do nothing with the
// note afterwards.
void Finish(DialogFrame* d, std::uint32_t reason) {
    JavaWaitNote* n = N(d);
    n->reason = reason;
    Trace("ACT_SignalExit");
    DialogFrame_StopTimer(d);
    DialogFrame_ReleasePanel(d);
    DialogFrame_Report(d, JAVA_WAIT_NOTE_REPORT, ooc_ptr(&n->reason));
    Trace("STATE_Exit");
    DialogFrame_End(d);
}

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    JavaWaitNote* n = N(d);
    switch (event) {
        case JAVA_WAIT_NOTE_START: {
            Trace("EV_DelegStart");
            const auto* r = ooc_as<const JavaWaitNoteRequest>(a1);
            if (d->state != JWN_STATE_IDLE || !r) {
                Trace("DEFAULT!");
                return;
            }
            n->request = *r;
            // The state is Showing before the panel is requested, so an END that arrives ahead of
            // the panel's opening is still accepted.
            SetState(d, JWN_STATE_SHOWING, "STATE_WaitNoteShowing");
            DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, JWN_STATE_SHOWING, &java_wait_note_panel);
            return;
        }
        case JAVA_WAIT_NOTE_END:
            Trace("EV_DelegKill");
            // An idle note ignores END, and so does one already waiting for its tick, so a
            // repeated END brings no second report.
            if (d->state != JWN_STATE_SHOWING) {
                Trace("DEFAULT!");
                return;
            }
            n->reason = JAVA_WAIT_NOTE_BY_OWNER;
            SetState(d, JWN_STATE_SEPARATOR, "SeperatorState");
            // TimerExpired finishes the note one tick later, so the owner gets no report from
            // inside its own END. Until then Notified drops keys, since the state is no longer
            // Showing.
            DialogFrame_StartTimer(d, 0, 1);
            return;
        default: Trace("DEFAULT!"); return;
    }
}

void Configure(DialogFrame* d, std::uint8_t) {
    JavaWaitNote* n = N(d);
    Trace("EV_PanelOpened");
    PanelApp_SendPanelCommand(d, JWN_CMD_SETUP, 0, 0, 0);
    PanelApp_SendPanelCommand(d, JWN_CMD_TEXT, reinterpret_cast<OocWord>(n->request.text), 0, 0);
    PanelApp_SendPanelCommand(d, JWN_CMD_BACK, reinterpret_cast<OocWord>(n->request.back), 0, 0);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord, OocWord) {
    JavaWaitNote* n = N(d);
    if (d->state != JWN_STATE_SHOWING) {
        Trace("DEFAULT Panelmess!");
        return;
    }
    if (code == PNL_LIB_MSG_END) {
        Trace("EV_PNL_LIB_MSG_END");
        Finish(d, JAVA_WAIT_NOTE_END_KEY);
    } else if (code == PNL_LIB_MSG_BACK) {
        Trace("EV_PNL_LIB_MSG_BACK");
        // Without a back text the key is traced and dropped, and the note keeps showing. End works
        // either way.
        if (n->request.back) Finish(d, JAVA_WAIT_NOTE_BACK);
    } else {
        Trace("DEFAULT Panelmess!");
    }
}

void TimerExpired(DialogFrame* d, std::uint8_t) {
    Trace("EV_Timer");
    if (d->state == JWN_STATE_SEPARATOR) Finish(d, JAVA_WAIT_NOTE_BY_OWNER);
}

void Cleanup(DialogFrame*) { g_exists = false; }

const DialogTraits kTraits = {
    0, true, 1u << JWN_STATE_SHOWING, 0, Dispatch, Configure, Notified, TimerExpired, Cleanup, 0, nullptr, false,
};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = DialogFrame_Construct(o, &kTraits, &java_waitnote_delegApplication_Class, a1, a2, a3);
    // START is accepted in Idle only, and a state of zero would read as Exit, so Idle must be set
    // before the first message.
    SetState(DialogFrame_Of(o), JWN_STATE_IDLE, "STATE_Idle");
    return r;
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DialogFrame_Dispatch(DialogFrame_Of(o), id, a1, a2, a3);
    return 0;
}

const OocEvent kEvents[] = {
    {JAVA_WAIT_NOTE_END, Event},
    {JAVA_WAIT_NOTE_START, Event},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

const PANEL_DEFINITION java_wait_note_panel = {kChildren, kMap, kLayout};

const OocClass java_waitnote_delegApplication_Class = {
    &java_waitnote_delegApplication_Class, &PanelApp_Class, kEvents, 8, sizeof(JavaWaitNote),
    "java_waitnote_delegApplication"};

void* java_waitnote_delegApplication_Create(std::uint16_t start, void* owner) {
    if (g_exists) return nullptr;
    // Set ahead of the construction, so a nested Create during it is refused too.
    g_exists = true;
    void* note = DialogFrame_Create(&java_waitnote_delegApplication_Class, start, owner);
    if (!note) g_exists = false;
    return note;
}

// A null note gives 0, the same value as JWN_STATE_EXIT.
std::uint8_t java_waitnote_state(const void* note) { return note ? static_cast<const DialogFrame*>(note)->state : 0; }
bool java_waitnote_exists() { return g_exists; }
