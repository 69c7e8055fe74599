#include "ConfirmationQuery.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <deque>
#include <mutex>

#include "cm_commgr.h"
#include "dialog_frame.h"
#include "panel.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

// ---- The query's panel ----
//
// The common dialogs' text panel (layout 0x1C1): the prompt wrapped in the
// text zone, key A's label on the left soft key, key B's on the right. It
// is a dialog of its own, owned by the query: it reports the key's answer
// to the query with 0x9085 and is ended by the query.

constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kChildText = 1, kChildLeft = 2, kChildRight = 3, kChildPage = 4;
constexpr std::uint16_t kCmdText = 7, kCmdLeft = 8, kCmdRight = 9;
constexpr std::uint16_t kNtfKeyA = 1, kNtfKeyB = 2, kNtfEnd = 3;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument
constexpr std::uint8_t kShown = 1, kAnswered = 2;

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kKeyA, kNtfKeyA)
NOTIFY(kKeyB, kNtfKeyB)
NOTIFY(kEnd, kNtfEnd)
#undef NOTIFY
// The keys nothing behind the query may take while it waits.
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {pa_head(kChildText, TEXTWIDGET_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
#define SOFT_KEY(name, child)                                                                                   \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT, \
                                    pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
SOFT_KEY(kLeftLabel, kChildLeft)
SOFT_KEY(kRightLabel, kChildRight)
#undef SOFT_KEY

#define SWALLOW(c) {static_cast<std::uint16_t>((c) | UI_KEY_PRESS), UI_KIND_EVENT, kSwallow}
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdText, UI_KIND_COMMAND, kSetText},
    {kCmdLeft, UI_KIND_COMMAND, kLeftLabel},
    {kCmdRight, UI_KIND_COMMAND, kRightLabel},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kKeyA},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kKeyB},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kEnd},
    // The clear key backs out of the query as the End key does: a user (or
    // a host that presses it until the phone is idle) always gets past it.
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kEnd},
    SWALLOW(0xE005), SWALLOW(0xE00C), SWALLOW('0'), SWALLOW('1'), SWALLOW('2'), SWALLOW('3'),
    SWALLOW('4'), SWALLOW('5'), SWALLOW('6'), SWALLOW('7'), SWALLOW('8'), SWALLOW('9'), SWALLOW('*'),
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow},
    {0, 0, nullptr},
};
#undef SWALLOW

const ucs2_char kEmpty[] = {0};
const TEXTWIDGET_FONT kTextFont = {nullptr, 0};
const AttrWord kKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 0)};
// The layout's page indicator zone holds nothing of the query's but is its
// own: a blank label there keeps the screen below from showing through (the
// page behind a script's question drew into it). The title zone stays
// empty: the indicator bar keeps the title of the screen below.
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    textwidget_entry(kChildText, kTextZone, nullptr, 1, &kTextFont),
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};
const PANEL_DEFINITION kPanel = {kChildren, kMap, kLayout};

constexpr std::size_t kPromptMax = 256, kLabelMax = 32;

struct ConfqPanel {
    DialogFrame frame;
    std::uint32_t flags;
    ucs2_char prompt[kPromptMax];
    ucs2_char key_a[kLabelMax];
    ucs2_char key_b[kLabelMax];
};

ConfqPanel* P(DialogFrame* d) { return reinterpret_cast<ConfqPanel*>(d); }

std::mutex g_lock;
const void* g_showing = nullptr;  // the panel dialog whose panel is filled

void PanelDispatch(DialogFrame*, std::uint16_t, OocWord, OocWord, OocWord) {}

void PanelConfigure(DialogFrame* d, std::uint8_t) {
    ConfqPanel* p = P(d);
    PanelApp_SendPanelCommand(d, kCmdText, ooc_ptr(p->prompt), 0, 0);
    if (!(p->flags & CONFQ_FLAG_NO_KEY_A)) PanelApp_SendPanelCommand(d, kCmdLeft, ooc_ptr(p->key_a), 0, 0);
    if (!(p->flags & CONFQ_FLAG_NO_KEY_B)) PanelApp_SendPanelCommand(d, kCmdRight, ooc_ptr(p->key_b), 0, 0);
    std::lock_guard<std::mutex> lock(g_lock);
    g_showing = d;
}

void PanelNotified(DialogFrame* d, std::uint16_t code, OocWord, OocWord) {
    ConfqPanel* p = P(d);
    if (d->state != kShown) return;
    OocWord answer = 0;
    switch (code) {
        case kNtfKeyA:
            if (!(p->flags & CONFQ_FLAG_NO_KEY_A)) answer = CONFQ_KEY_A;
            break;
        case kNtfKeyB:
            if (!(p->flags & CONFQ_FLAG_NO_KEY_B)) answer = CONFQ_KEY_B;
            break;
        case kNtfEnd: answer = CONFQ_END_KEY; break;
        default: break;
    }
    if (answer == 0) return;
    d->state = kAnswered;
    // The query ends this dialog from inside the report.
    DialogFrame_Report(d, CONFQ_DELEG_ANSWER, answer);
}

void PanelCleanup(DialogFrame* d) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_showing == d) g_showing = nullptr;
}

const DialogTraits kPanelTraits = {
    /*stack_capacity=*/0,
    /*timer=*/false,
    /*panel_states=*/1u << kShown,
    /*start_event=*/0,
    PanelDispatch,
    PanelConfigure,
    PanelNotified,
    /*timer_expired=*/nullptr,
    PanelCleanup,
    /*resource=*/0,
    /*subscriptions=*/nullptr,
    /*start_at_construct=*/false,
};

extern const OocClass kPanelClass;

OocWord PanelConstruct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kPanelTraits, &kPanelClass, a1, a2, a3);
}

const OocEvent kPanelEvents[] = {
    {OOC_CONSTRUCT, PanelConstruct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {0, nullptr},
};
const OocClass kPanelClass = {&kPanelClass, &PanelApp_Class, kPanelEvents, 5, sizeof(ConfqPanel), "confq_panel"};

// A text id or string, resolved and copied whole into `to` (cut to fit).
void Copy(ucs2_char* to, std::size_t size, const ucs2_char* text) {
    std::size_t n = 0;
    for (const ucs2_char* t = text; t && *t && n + 1 < size; ++t) to[n++] = *t;
    to[n] = 0;
}

std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// ---- The query ----

struct ConfqDeleg {
    const OocClass* cls;
    void* caller;
    const ConfqDelegStart* request;
    DialogFrame* panel;  // the shown query's panel dialog, or null
};
ConfqDeleg* g_open = nullptr;
bool g_hold = false;
OocWord g_answer = CONFQ_ANSWER_SHOW;
ConfqShown g_last;
std::deque<ConfqShown> g_kept;  // the last kConfqKept started, oldest first
int g_started = 0;
int g_alive = 0;
int g_cancelled = 0;

std::u16string Text(const ucs2_char* t) {
    std::u16string s;
    if (!t) return s;
    if (text_is_id(t)) return u"#" + std::u16string(1, static_cast<char16_t>(*t));
    for (; *t && s.size() < 200; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// Takes the query off the display; its panel dialog ends once the panel has
// closed and reports nothing more.
void Release(ConfqDeleg* d) {
    DialogFrame* p = d->panel;
    if (!p) return;
    d->panel = nullptr;
    p->caller = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_showing == p) g_showing = nullptr;
    }
    DialogFrame_End(p);
}

void Answer(ConfqDeleg* d, OocWord answer) {
    Release(d);
    // The caller closes the dialog from inside its answer: nothing of d is
    // touched after the send.
    if (d->caller) ooc_send1(d->caller, CONFQ_DELEG_ANSWER, answer);
}

// What a query shows: the prompt and the two labels, the defaults for the
// texts given as 0; `format_argument` is put in for the prompt's %U.
struct Shown {
    const ucs2_char* prompt;
    const ucs2_char* argument;
    const ucs2_char* key_a;
    const ucs2_char* key_b;
    std::uint32_t flags;
};

// The texts as shown, resolved and copied into `t`, and recorded.
void Fill(const Shown& s, ConfqPanel* t, ConfqShown* recorded) {
    t->flags = s.flags;
    const ucs2_char* prompt = s.prompt ? s.prompt : TEXT_ID(CONFQ_TXT_PROMPT);
    Copy(t->prompt, kPromptMax,
         s.argument ? text_format(prompt, s.argument) : text_get(prompt, text_current_language));
    Copy(t->key_a, kLabelMax, text_get(s.key_a ? s.key_a : TEXT_ID(CONFQ_TXT_KEY_A), text_current_language));
    Copy(t->key_b, kLabelMax, text_get(s.key_b ? s.key_b : TEXT_ID(CONFQ_TXT_KEY_B), text_current_language));
    recorded->prompt = Str(t->prompt);
    recorded->key_a = s.flags & CONFQ_FLAG_NO_KEY_A ? u"" : Str(t->key_a);
    recorded->key_b = s.flags & CONFQ_FLAG_NO_KEY_B ? u"" : Str(t->key_b);
}

// Opens the query's panel with the texts of `texts`; false when it cannot
// be shown (no UI task to show it in, no memory).
bool Open(ConfqDeleg* d, const ConfqPanel& texts) {
    if (!CM_ComMgr_Instance()) return false;
    auto* p = static_cast<ConfqPanel*>(DialogFrame_Create(&kPanelClass, 0, d));
    if (!p) return false;
    p->flags = texts.flags;
    std::copy(std::begin(texts.prompt), std::end(texts.prompt), p->prompt);
    std::copy(std::begin(texts.key_a), std::end(texts.key_a), p->key_a);
    std::copy(std::begin(texts.key_b), std::end(texts.key_b), p->key_b);
    d->panel = &p->frame;
    p->frame.state = kShown;
    DialogFrame_RequestPanel(&p->frame, SM_REQUEST_OPEN_ANEW, kShown, &kPanel);
    return true;
}

// Records what the query shows and shows it, unless a test holds the
// answer or scripts one; `yes` is the confirming answer of its start event.
void Show(ConfqDeleg* d, ConfqShown shown, const Shown& texts, OocWord yes) {
    bool hold;
    OocWord answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        hold = g_hold;
        answer = g_answer;
    }
    Release(d);
    auto* filled = static_cast<ConfqPanel*>(::operator new(sizeof(ConfqPanel)));
    Fill(texts, filled, &shown);
    const bool opened = !hold && answer == CONFQ_ANSWER_SHOW && Open(d, *filled);
    ::operator delete(filled);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_last = shown;
        ++g_started;
        g_kept.push_back(shown);
        if (g_kept.size() > static_cast<std::size_t>(kConfqKept)) g_kept.pop_front();
        g_open = hold || opened ? d : nullptr;
    }
    if (hold || opened) return;
    if (answer == CONFQ_ANSWER_SHOW) {
        // Never confirmed without the user.
        std::fprintf(stderr, "confq_delegApplication: the query cannot be shown; answered with the End key\n");
        answer = CONFQ_END_KEY;
    }
    Answer(d, answer == CONFQ_ANSWER_CONFIRM ? yes : answer);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    d->request = ooc_as<const ConfqDelegStart>(a1);
    const ConfqDelegStart* r = d->request;
    ConfqShown shown{};
    Shown texts{};
    if (r) {
        shown.message = Text(r->message);
        shown.first = Text(r->first);
        shown.second = Text(r->second);
        shown.flag = r->flag;
        texts = Shown{r->message, nullptr, r->first, r->second, r->flags};
    }
    Show(d, shown, texts, CONFQ_ANSWER_YES);
    return 1;
}

OocWord Question(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    d->request = nullptr;
    const auto* q = ooc_as<const ConfqDelegQuestion>(a1);
    ConfqShown shown{};
    Shown texts{};
    if (q) {
        shown.message = Text(q->question);
        shown.first = Text(q->first);
        shown.second = Text(q->second);
        shown.field2 = q->zero;
        texts = Shown{q->question, nullptr, q->second, q->first, static_cast<std::uint32_t>(q->reserved[1])};
    }
    Show(d, shown, texts, CONFQ_QUESTION_YES);
    return 1;
}

OocWord ArgQuestion(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    d->request = nullptr;
    const auto* q = ooc_as<const ConfqDelegArgQuestion>(a1);
    ConfqShown shown{};
    Shown texts{};
    if (q) {
        shown.message = Text(q->question);
        shown.first = Text(q->first);
        shown.second = Text(q->second);
        shown.argument = Text(q->argument);
        shown.style = q->style;
        static const ucs2_char kNoArgument[] = {0};
        texts = Shown{q->question, q->argument ? q->argument : kNoArgument, q->first, q->second,
                      static_cast<std::uint32_t>(q->reserved)};
    }
    Show(d, shown, texts, CONFQ_ARG_QUESTION_YES);
    return 1;
}

// Ends the query `o` with `answer` while it waits (held, or shown: a query
// shown under a later one still waits for its keys); 0 when it does not.
OocWord EndOpen(void* o, OocWord answer, bool cancelled) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_open != o && !static_cast<ConfqDeleg*>(o)->panel) return 0;
        if (g_open == o) g_open = nullptr;
        if (cancelled) ++g_cancelled;
    }
    Answer(static_cast<ConfqDeleg*>(o), answer);
    return 1;
}

// The cancel key ends an open query like the end key: answer 5.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if ((a1 & 0xFFFF) != CONFQ_NOTIFY_CANCEL) return 0;
    return EndOpen(o, CONFQ_END_KEY, true);
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return EndOpen(o, CONFQ_CANCELLED, true); }

// The key's answer from the query's panel.
OocWord PanelAnswered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return EndOpen(o, a1, false);
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_open == o) g_open = nullptr;
        --g_alive;
    }
    Release(d);
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kEvents[] = {
    {CONFQ_DELEG_START, Start},     {CONFQ_DELEG_QUESTION, Question}, {CONFQ_DELEG_ARG_QUESTION, ArgQuestion},
    {DLG_TERMINATE, Terminate},     {CONFQ_DELEG_NOTIFIED, Notified}, {CONFQ_DELEG_CANCEL, Cancel},
    {CONFQ_DELEG_ANSWER, PanelAnswered}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 7, sizeof(ConfqDeleg), "confq_delegApplication"};

}  // namespace

void* confq_delegApplication_create(OocWord, void* caller) {
    auto* d = static_cast<ConfqDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (d) {
        d->caller = caller;
        d->request = nullptr;
        d->panel = nullptr;
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_alive;
    }
    return d;
}

void confq_deleg_script(bool hold, OocWord answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
    g_answer = answer;
}

bool confq_deleg_answer(OocWord answer) {
    ConfqDeleg* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_open;
        g_open = nullptr;
    }
    if (!d) return false;
    Answer(d, answer);
    return true;
}

bool confq_deleg_showing() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open && g_showing && g_open->panel == g_showing;
}

bool confq_deleg_open() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open != nullptr;
}

ConfqShown confq_deleg_last() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last;
}

int confq_deleg_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

bool confq_deleg_nth(int nth, ConfqShown* shown) {
    std::lock_guard<std::mutex> lock(g_lock);
    const int first = g_started - static_cast<int>(g_kept.size()) + 1;
    if (nth < first || nth > g_started) return false;
    if (shown) *shown = g_kept[static_cast<std::size_t>(nth - first)];
    return true;
}

int confq_deleg_cancelled() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_cancelled;
}

int confq_deleg_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

void confq_deleg_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open = nullptr;
    g_hold = false;
    g_answer = CONFQ_ANSWER_SHOW;
    g_last = {};
    g_kept.clear();
    g_started = 0;
    g_cancelled = 0;
}
