// The MIDlet info delegate: its state machine on the dialog frame and the
// info panel.
#include "java_info_deleg.h"

#include <algorithm>

#include "dialog_frame.h"
#include "panel.h"
#include "wgt_label.h"
#include "wgt_misc.h"

namespace {

constexpr const char* kTrace = "java_info_deleg";
void Trace(const char* name) { java_sm_trace(kTrace, name); }

// Create sets this and Cleanup clears it, so a second delegate is refused until the first one has
// been cleaned up.
bool g_exists = false;

// ---- The panel ----

constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;

// Each use makes a one-entry action list that sends a single notice without arguments; PA_LAST
// ends the list, so nothing may be appended to it.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kNextKey, JINFO_NTF_NEXT)
NOTIFY(kPrevKey, JINFO_NTF_PREV)
NOTIFY(kBackKey, JINFO_NTF_BACK)
NOTIFY(kEndKey, JINFO_NTF_END)
NOTIFY(kQuitKey, JINFO_NTF_QUIT)
#undef NOTIFY
// The panel is set up once 150 has come: it tells the pages' start (157)
// and that paging may begin (156).
const PanelActionWord kSetUp[] = {pa_head(PA_NOTIFY, JINFO_NTF_PAGES, PA_NONE),
                                  pa_head(PA_NOTIFY, JINFO_NTF_PREV, PA_LAST | PA_NONE)};
// The commands' values are their second argument.
const PanelActionWord kTitle[] = {pa_head(JINFO_CHILD_LAYOUT, WIDGETLA_ADD, PA_LAST | PA_TWO | PA_FROM_B),
                                  reinterpret_cast<PanelActionWord>(&java_info_title_indicator), 0};
const PanelActionWord kText[] = {pa_head(JINFO_CHILD_TEXT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT,
                                 0};
// Serves as the text label's first content and as the blank that kSingle puts over both paging
// marks.
const ucs2_char kEmpty[] = {0};
const ucs2_char kPrev[] = {'<', 0};
const ucs2_char kNext[] = {'>', 0};
// Sent when there is just one text: it blanks the "<" and ">" marks, since paging would lead
// nowhere.
const PanelActionWord kSingle[] = {
    pa_head(JINFO_CHILD_PREV, WGT_SET_ATTRIBUTE, PA_TWO), ATTR_TEXT, reinterpret_cast<PanelActionWord>(kEmpty),
    pa_head(JINFO_CHILD_NEXT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_TEXT, reinterpret_cast<PanelActionWord>(kEmpty)};
// The delegate sends these commands but the panel has nothing to do for them; on paging, the
// visible change comes from the JINFO_CMD_TEXT that follows.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

// Next, previous and back each have two key codes. All keys act on press except 0xE002, which acts
// on release. PANEL_MAP_LAST must stay on the final real entry.
const PANEL_MAP_ENTRY kMap[] = {
    {JINFO_CMD_TITLE, UI_KIND_COMMAND, kTitle},
    {JINFO_CMD_TEXT, UI_KIND_COMMAND, kText},
    {JINFO_CMD_MODE, UI_KIND_COMMAND, kNothing},
    {JINFO_CMD_SETUP_1, UI_KIND_COMMAND, kNothing},
    {JINFO_CMD_SETUP_2, UI_KIND_COMMAND, kSetUp},
    {JINFO_CMD_NEXT, UI_KIND_COMMAND, kNothing},
    {JINFO_CMD_PREV, UI_KIND_COMMAND, kNothing},
    {JINFO_CMD_SINGLE, UI_KIND_COMMAND, kSingle},
    {0xE00E | kPressed, UI_KIND_EVENT, kNextKey},
    {0xE008 | kPressed, UI_KIND_EVENT, kNextKey},
    {0xE00D | kPressed, UI_KIND_EVENT, kPrevKey},
    {0xE007 | kPressed, UI_KIND_EVENT, kPrevKey},
    {0xE004 | kPressed, UI_KIND_EVENT, kBackKey},
    {0xE006 | kPressed, UI_KIND_EVENT, kBackKey},
    {0xE003 | kPressed, UI_KIND_EVENT, kQuitKey},
    {0xE002 | kReleased, UI_KIND_EVENT | PANEL_MAP_LAST, kEndKey},
    {0, 0, nullptr},
};

const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kEmpty)};
const AttrWord kPrevAttrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kPrev)};
const AttrWord kNextAttrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kNext)};

const PANEL_CHILD_ENTRY kChildren[] = {
    {JINFO_CHILD_LAYOUT, 0, &WidgetLA_Class.base, 0x01, 0, nullptr, nullptr, 0},
    {JINFO_CHILD_PREV, 0, &ButtonWidget_Class.base, 0x02, 0, kPrevAttrs, nullptr, 0},
    {JINFO_CHILD_NEXT, 0, &ButtonWidget_Class.base, 0x03, 0, kNextAttrs, nullptr, 0},
    {JINFO_CHILD_TEXT, 0, &LabelWidget_Class.base, 0x04, 0, kTextAttrs, nullptr, 0},
    {JINFO_CHILD_ABSORB_1, 0, &AbsorbWidget_Class.base, 0x05, 0, nullptr, nullptr, 0},
    {JINFO_CHILD_ABSORB_2, 0, &AbsorbWidget_Class.base, 0x06 | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

// ---- The delegate ----

struct JavaInfo {
    // Must stay the first member, because the same object pointer is cast both to DialogFrame and
    // to JavaInfo.
    DialogFrame frame;  // its state is the wait state
    // 0 after JAVA_INFO_START, 1 after JAVA_INFO_START_2; in mode 1 the end notice does not close
    // the panel.
    std::uint32_t mode;
    // A copy of the caller's record, but the title and text strings are only pointed to, so they
    // must stay valid while the delegate runs.
    JavaInfoStartParam record;
    // Kept in the object because the report hands the owner its address.
    JavaInfoResult result;
    // Filled by Show and sent later by Configure, which passes its address, so it cannot be a
    // local of Show.
    AttrWord title_content[3];
    // The page shown, from 0 to last; last is the number of usable texts less one.
    std::uint16_t index;
    std::uint16_t last;
    // The current page's text, kept so that Configure gives a reopened panel the page the user had
    // reached.
    const ucs2_char* text;
};

JavaInfo* I(void* o) { return static_cast<JavaInfo*>(o); }

void SetWait(DialogFrame* d, std::uint8_t wait, const char* name) {
    Trace(name);
    d->state = wait;
}

bool Open(const DialogFrame* d) {
    return d->panel_state == SM_PANEL_OPEN_REPLACEABLE || d->panel_state == SM_PANEL_OPEN_RELEASABLE;
}

void Command(DialogFrame* d, std::uint16_t code, OocWord value = 0) { PanelApp_SendPanelCommand(d, code, 0, value, 0); }

// The way out for every ending. The result is stored before the report that points to it, and
// DialogFrame_End comes last; callers return straight afterwards without touching the delegate.
// Back reports {0, 0}, end and quit {1, 0}, and a start with no text {0, 1}.
void Finish(DialogFrame* d, std::uint8_t reason, std::uint8_t status) {
    JavaInfo* n = I(d);
    n->result = JavaInfoResult{reason, status};
    Trace("ACT_Report");
    DialogFrame_StopTimer(d);
    DialogFrame_ReleasePanel(d);
    DialogFrame_Pop(d);
    DialogFrame_Report(d, JAVA_INFO_REPORT, ooc_ptr(&n->result));
    SetWait(d, JINFO_WAIT_ENDED, "STATE_Ended");
    DialogFrame_End(d);
}

void Show(DialogFrame* d) {
    JavaInfo* n = I(d);
    // The cap keeps the count below inside the record's text slots. Counting stops at the first
    // null or empty text, so later ones are not shown: with "a", "", "c" only "a" counts, and last
    // becomes 0.
    const unsigned slots = std::min<unsigned>(n->record.count, JAVA_INFO_TEXTS);
    unsigned texts = 0;
    while (texts < slots && n->record.texts[texts] && n->record.texts[texts][0] != 0) ++texts;
    n->index = 0;
    n->text = n->record.texts[0];
    // With no text, no panel is requested. The result is prepared here and a short timer started,
    // so the report goes out from TimerExpired and not from inside the owner's start event.
    if (texts == 0) {
        Trace("ACT_NothingToShow");
        n->result = JavaInfoResult{0, 1};
        SetWait(d, JINFO_WAIT_TIMER, "STATE_WaitTimer");
        DialogFrame_StartTimer(d, 1, JINFO_WAIT_TIMER);
        return;
    }
    n->last = static_cast<std::uint16_t>(texts - 1);
    if (n->record.title) {
        n->title_content[0] = 3;
        n->title_content[1] = attr_long(ATTR_TEXT);
        n->title_content[2] = reinterpret_cast<AttrWord>(n->record.title);
    }
    DialogFrame_Push(d, 1);
    // The wait state is set before the request because the ready and pages notices are accepted
    // only in JINFO_WAIT_PANEL.
    SetWait(d, JINFO_WAIT_PANEL, "STATE_PanelRequested");
    if (!Open(d)) DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, JINFO_WAIT_PANEL, &java_info_panel);
}

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    JavaInfo* n = I(d);
    if (event != JAVA_INFO_START && event != JAVA_INFO_START_2) {
        Trace("DEFAULT!");
        return;
    }
    Trace(event == JAVA_INFO_START ? "EV_Start" : "EV_StartException");
    const auto* r = ooc_as<const JavaInfoStartParam>(a1);
    // A start counts only once: Show moves the state on, so a second start is ignored. A null
    // record leaves the delegate still waiting for a start.
    if (d->state != JINFO_WAIT_START || !r) {
        Trace("DEFAULT!");
        return;
    }
    n->record = *r;
    n->mode = event == JAVA_INFO_START ? 0 : 1;
    Show(d);
}

// The panel opened for the wanted wait state 2 (a reopening included).
void Configure(DialogFrame* d, std::uint8_t) {
    JavaInfo* n = I(d);
    Trace("EV_PanelOpened");
    // Without a title, title_content was never filled, so it must not be sent.
    if (n->record.title) Command(d, JINFO_CMD_TITLE, ooc_ptr(n->title_content));
    Command(d, JINFO_CMD_TEXT, reinterpret_cast<OocWord>(n->text));
    Command(d, JINFO_CMD_MODE, n->mode);
    Command(d, JINFO_CMD_SETUP_1);
    // Goes last because its action list sends the notices that move the wait state on; title and
    // text are in place by then.
    Command(d, JINFO_CMD_SETUP_2);
}

// Turns one page and wraps at both ends: with last = 2, next from 2 gives 0 and previous from 0
// gives 2. With a single text it stays on page 0 and sends the same text again.
void Step(DialogFrame* d, bool next) {
    JavaInfo* n = I(d);
    if (next) {
        n->index = n->index >= n->last ? 0 : n->index + 1;
        Command(d, JINFO_CMD_NEXT);
    } else {
        n->index = n->index == 0 ? n->last : n->index - 1;
        Command(d, JINFO_CMD_PREV);
    }
    n->text = n->record.texts[n->index];
    Command(d, JINFO_CMD_TEXT, reinterpret_cast<OocWord>(n->text));
}

// A handled notice returns; one that arrives in the wrong wait state breaks out of the switch and
// is only traced.
void Notified(DialogFrame* d, std::uint16_t code, OocWord, OocWord) {
    JavaInfo* n = I(d);
    const std::uint8_t wait = d->state;
    switch (code) {
        case JINFO_NTF_READY:
            if (wait != JINFO_WAIT_PANEL) break;
            SetWait(d, JINFO_WAIT_SHOWING, "STATE_Showing");
            return;
        case JINFO_NTF_PAGES:
            if (wait != JINFO_WAIT_PANEL) break;
            // A single text goes straight to showing. With several, the delegate first waits for
            // the JINFO_NTF_PREV that the set-up list sends after this notice.
            if (n->last == 0) {
                Command(d, JINFO_CMD_SINGLE);
                SetWait(d, JINFO_WAIT_SHOWING, "STATE_Showing");
            } else {
                SetWait(d, JINFO_WAIT_PAGES, "STATE_WaitPages");
            }
            return;
        case JINFO_NTF_RESET:
            if (wait != JINFO_WAIT_PANEL) break;
            Command(d, JINFO_CMD_SETUP_1);
            Command(d, JINFO_CMD_SETUP_2);
            SetWait(d, JINFO_WAIT_PANEL, "STATE_PanelRequested");
            DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, JINFO_WAIT_PANEL, &java_info_panel);
            return;
        case JINFO_NTF_NEXT:
            if (wait != JINFO_WAIT_SHOWING) break;
            Trace("EV_Next");
            Step(d, true);
            return;
        case JINFO_NTF_PREV:
            // This is the set-up's own notice, not a key. It is used up here; treated as a key it
            // would turn page 0 to the last page at once.
            if (wait == JINFO_WAIT_PAGES) {
                SetWait(d, JINFO_WAIT_SHOWING, "STATE_Showing");
                return;
            }
            if (wait != JINFO_WAIT_SHOWING) break;
            Trace("EV_Previous");
            Step(d, false);
            return;
        case JINFO_NTF_BACK:
            // Back, end and quit depend on the panel being open, not on a particular wait state,
            // so they also work before paging has begun.
            if (!Open(d)) break;
            Trace("EV_Back");
            Finish(d, 0, 0);
            return;
        case JINFO_NTF_END:
            if (!Open(d)) break;
            Trace("EV_End");
            // In mode 1 the end notice leaves the panel up; back and quit still finish.
            if (n->mode == 1) {
                SetWait(d, JINFO_WAIT_SHOWING, "STATE_Showing");
                return;
            }
            Finish(d, 1, 0);
            return;
        case JINFO_NTF_QUIT:
            if (!Open(d)) break;
            Trace("EV_Quit");
            Finish(d, 1, 0);
            return;
        default: break;
    }
    Trace("DEFAULT Panelmess!");
}

void TimerExpired(DialogFrame* d, std::uint8_t waited) {
    Trace("EV_Timer");
    // Both the state the timer was started for and the present one must match, so a late expiry
    // cannot report a second time.
    if (waited != JINFO_WAIT_TIMER || d->state != JINFO_WAIT_TIMER) return;
    JavaInfo* n = I(d);
    Finish(d, n->result.reason, n->result.status);
}

void Cleanup(DialogFrame*) { g_exists = false; }

// The values are positional, so the handlers must keep the order of the fields in DialogTraits.
const DialogTraits kTraits = {
    2, true, 1u << JINFO_WAIT_PANEL, 0, Dispatch, Configure, Notified, TimerExpired, Cleanup, 0, nullptr, false,
};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = DialogFrame_Construct(o, &kTraits, &java_info_delegApplication_Class, a1, a2, a3);
    // Dispatch accepts a start only in this state, so it has to be set before the owner can send
    // one.
    SetWait(DialogFrame_Of(o), JINFO_WAIT_START, "STATE_WaitStart");
    return r;
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DialogFrame_Dispatch(DialogFrame_Of(o), id, a1, a2, a3);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {JAVA_INFO_START, Event},
    {JAVA_INFO_START_2, Event},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {0, nullptr},
};

}  // namespace

// Not among the panel's children: the title command adds it to the layout, so a panel without a
// title has no title label.
const PANEL_CHILD_ENTRY java_info_title_indicator = {1, 0, &LabelWidget_Class.base, 15, 0, nullptr, nullptr, 0};
const PANEL_DEFINITION java_info_panel = {kChildren, kMap, JINFO_LAYOUT};

// The 8 counts the entries of kEvents without the closing {0, nullptr}; change both together.
const OocClass java_info_delegApplication_Class = {
    &java_info_delegApplication_Class, &PanelApp_Class, kEvents, 8, sizeof(JavaInfo), "java_info_delegApplication"};

void* java_info_delegApplication_Create(OocWord object, void* owner) {
    if (g_exists) return nullptr;
    // Set before the object is made, so a nested call during construction is refused too; a failed
    // creation takes it back.
    g_exists = true;
    void* info = DialogFrame_Create(&java_info_delegApplication_Class, static_cast<std::uint16_t>(object), owner);
    if (!info) g_exists = false;
    return info;
}

// These queries accept null and then answer 0, which for the index looks the same as the first
// page.
std::uint8_t java_info_wait_state(const void* info) { return info ? static_cast<const DialogFrame*>(info)->state : 0; }
std::uint16_t java_info_index(const void* info) { return info ? static_cast<const JavaInfo*>(info)->index : 0; }
bool java_info_exists() { return g_exists; }
