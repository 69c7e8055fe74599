// confq_delegApplication: the start forms, the filling of the four panels,
// the answers, the call indications that move the query between its two
// parents, and the cancel.
#include "confq_deleg.h"

#include <atomic>
#include <cstdio>
#include <iterator>

#include "cm_connlayer.h"
#include "text.h"

namespace {

using Q = confq_delegApplication;

Q* Self(void* o) { return static_cast<Q*>(o); }
// Converts back from the GenApp* that the kKind callbacks receive. This works only while `g` sits
// at offset 0 of the query, so no member may be placed before it.
Q* Self(GenApp* a) { return reinterpret_cast<Q*>(a); }

// Counts queries from a successful create until Freeing. Both counters are atomic, unlike the list
// below, so their accessors can be read from another task.
std::atomic<unsigned> g_live{0};
std::atomic<unsigned> g_starts{0};
// The live queries in the order of their starts (the UI task's).
constexpr std::size_t kKept = 32;
Q* g_started[kKept];
std::size_t g_count = 0;

// Closes the gap by moving later entries down, which keeps the start order. A query that is not
// listed is left alone, so Freeing can call this for one that was never started. Stopping at the
// first match is enough because Remember never lists a query twice.
void Forget(Q* q) {
    for (std::size_t i = 0; i < g_count; ++i) {
        if (g_started[i] != q) continue;
        for (std::size_t j = i + 1; j < g_count; ++j) g_started[j - 1] = g_started[j];
        --g_count;
        return;
    }
}

void Remember(Q* q) {
    // Removing the query first means that a repeated start moves it to the newest place instead of
    // listing it twice.
    Forget(q);
    // With 32 entries held, the 33rd start drops the oldest. That query goes on running;
    // confq_deleg_top just no longer finds it.
    if (g_count == kKept) Forget(g_started[0]);
    g_started[g_count++] = q;
}

// Internal events.
enum : std::uint16_t {
    kEvReady = 3,
    kEvAnswer = 10,   // (answer code)
    kEvCallUnder1 = 11,
    kEvCallUnder14 = 12,
    kEvCancel = 13,
};

// The answer codes of the notifications and their results.
struct AnswerOf {
    std::uint16_t code;
    std::uint8_t answer;
};
// Maps a panel notification to an answer number. That number is also the index into kResultOf, so
// the two tables must grow together.
constexpr AnswerOf kAnswers[] = {{CONFQ_NTF_KEY_A, 0}, {CONFQ_NTF_KEY_B, 1}, {CONFQ_NTF_19A, 2},
                                 {CONFQ_NTF_124, 3},   {CONFQ_NTF_125, 4},   {CONFQ_NTF_END, 5}};
// Indexed by answer: CONFQ_NTF_KEY_A gives answer 0 and result 2, CONFQ_NTF_KEY_B gives answer 1
// and result 1. No entry may be 0, because Cancel takes a result of 0 to mean that nothing has
// been reported yet.
constexpr std::uint8_t kResultOf[] = {2, 1, 6, 7, 8, 5};

// Covers the same four states as Querying; a new query state has to be added to both, and to Fill.
const PANEL_DEFINITION* PanelOf(std::uint8_t state) {
    switch (state) {
        case CONFQ_PLAIN: return &confq_plain_panel;
        case CONFQ_ONE_ITEM: return &confq_one_item_panel;
        case CONFQ_TWO_ITEMS: return &confq_two_items_panel;
        case CONFQ_NOTE_QUERY: return &confq_note_panel;
        default: return nullptr;
    }
}

bool Querying(std::uint8_t state) {
    return state == CONFQ_PLAIN || state == CONFQ_ONE_ITEM || state == CONFQ_TWO_ITEMS || state == CONFQ_NOTE_QUERY;
}

OocWord Ref(const ucs2_char* text) { return ooc_ptr(text); }
// Only a reference is kept, to the caller's text or to the default text id. The characters are
// read later, when Fill resolves them, so the caller's text must still be there then.
OocWord OrDefault(const ucs2_char* text, std::uint16_t id) { return text ? Ref(text) : Ref(TEXT_ID(id)); }

// The style byte's values of commands 0x11F, 0x120 and 0x126.
void Style(Q* q, std::uint8_t style) {
    // Style 0 gives 1, 1, 2 for commands 0x126, 0x120 and 0x11F; style 1 gives 1, 0, 2; any higher
    // value gives 1, 0, 0.
    q->style_126 = 1;
    q->style_120 = style == 0 ? 1 : 0;
    q->style_11F = style == 0 || style == 1 ? 2 : 0;
}

// A text reference resolved into `to` (cut to fit); empty for 0.
template <std::size_t N>
const ucs2_char* Resolve(ucs2_char (&to)[N], OocWord ref) {
    std::size_t n = 0;
    const ucs2_char* t = ref ? text_get(ooc_as<const ucs2_char>(ref), text_current_language) : nullptr;
    // Stops at N - 1 characters so the terminator always fits: a buffer of 8 takes at most 7
    // characters of text.
    for (; t && *t && n + 1 < N; ++t) to[n++] = *t;
    to[n] = 0;
    return to;
}

// Last step of each start form. g.state must already hold the query state, since it selects the
// panel here and is passed along as the state the panel belongs to.
void Request(Q* q, OocWord parent) {
    g_starts.fetch_add(1);
    Remember(q);
    q->parent = parent; GenApp_RequestPanel(&q->g, SM_REQUEST_OPEN, q->g.state, PanelOf(q->g.state), parent); }

// ---- Start forms ----

void StartFull(Q* q, const ConfqDelegStart* b) {
    // A null block is accepted: prompt and keys fall back to the default texts, the items stay
    // empty, and style and flags are 0.
    q->block = b;
    q->g.answer = 8;
    q->prompt = OrDefault(b ? b->message : nullptr, CONFQ_TXT_PROMPT);
    q->item1 = b ? b->zero[0] : 0;
    q->item2 = b ? b->zero[1] : 0;
    q->key_a = OrDefault(b ? b->first : nullptr, CONFQ_TXT_KEY_A);
    q->key_b = OrDefault(b ? b->second : nullptr, CONFQ_TXT_KEY_B);
    Style(q, b ? b->flag : 0);
    q->flags = b ? b->flags : 0;
    // The block's `reserved` field picks the layout: 1 shows one item, 2 shows two, and any other
    // value gives the plain panel without items.
    const std::uint8_t layout = b ? b->reserved : 0;
    q->g.state = layout == 1 ? CONFQ_ONE_ITEM : layout == 2 ? CONFQ_TWO_ITEMS : CONFQ_PLAIN;
    Request(q, CONFQ_PARENT);
}

void StartOneItem(Q* q, const ConfqDelegArgQuestion* b) {
    q->block = b;
    q->g.answer = 7;
    q->prompt = OrDefault(b ? b->question : nullptr, CONFQ_TXT_PROMPT);
    q->item1 = b ? Ref(b->argument) : 0;
    q->key_a = OrDefault(b ? b->first : nullptr, CONFQ_TXT_KEY_A);
    q->key_b = OrDefault(b ? b->second : nullptr, CONFQ_TXT_KEY_B);
    // Only the low byte counts as the style, so 0x0201 is handled as style 1.
    Style(q, b ? static_cast<std::uint8_t>(b->style & 0xFF) : 0);
    q->flags = b ? static_cast<std::uint32_t>(b->reserved) : 0;
    q->g.state = CONFQ_ONE_ITEM;
    Request(q, CONFQ_PARENT);
}

void StartPlain(Q* q, const ConfqDelegQuestion* b) {
    q->block = b;
    q->g.answer = 6;
    q->prompt = OrDefault(b ? b->question : nullptr, CONFQ_TXT_PROMPT);
    // Here `first` labels key B and `second` key A, the reverse of the two forms above.
    q->key_b = OrDefault(b ? b->first : nullptr, CONFQ_TXT_KEY_B);
    q->key_a = OrDefault(b ? b->second : nullptr, CONFQ_TXT_KEY_A);
    q->flags = b ? static_cast<std::uint32_t>(b->reserved[1]) : 0;
    q->g.state = CONFQ_PLAIN;
    Request(q, CONFQ_PARENT);
}

void StartNote(Q* q, const ConfqDelegNote* b) {
    q->block = b;
    q->note_prompt = b ? Ref(b->prompt) : 0;
    q->note_first = b ? Ref(b->first_text) : 0;
    q->note_second = b ? Ref(b->second_text) : 0;
    q->note_key_b = OrDefault(b ? b->key_b : nullptr, CONFQ_TXT_NOTE_KEY_B);
    q->note_key_a = OrDefault(b ? b->key_a : nullptr, CONFQ_TXT_NOTE_KEY_A);
    for (std::size_t i = 0; i < std::size(q->note_icons); ++i) q->note_icons[i] = b ? b->icons[i] : 0;
    // A zero flags field leaves q->flags as it was instead of clearing it.
    if (b && b->flags != 0) q->flags = b->flags;
    q->g.state = CONFQ_NOTE_QUERY;
    Request(q, CONFQ_PARENT);
}

// ---- The panels ----

void Send(Q* q, std::uint16_t code, OocWord value = 0) { PanelApp_SendPanelCommand(q, code, value, 0, 0); }

// A suppressed key gets its own command and no text. Otherwise the label is resolved into a buffer
// inside the query, so the reference sent to the panel points at storage that lives as long as the
// query does.
void Keys(Q* q, OocWord key_a, OocWord key_b) {
    if (q->flags & CONFQ_FLAG_NO_KEY_A) Send(q, CONFQ_CMD_NO_KEY_A);
    else Send(q, CONFQ_CMD_KEY_A, Ref(Resolve(q->shown_key_a, key_a)));
    if (q->flags & CONFQ_FLAG_NO_KEY_B) Send(q, CONFQ_CMD_NO_KEY_B);
    else Send(q, CONFQ_CMD_KEY_B, Ref(Resolve(q->shown_key_b, key_b)));
    if (q->flags & CONFQ_FLAG_MARK) Send(q, CONFQ_CMD_MARK);
}

void Fill(GenApp* a, std::uint8_t owner_state) {
    Q* q = Self(a);
    switch (owner_state) {
        case CONFQ_PLAIN:
            Keys(q, q->key_a, q->key_b);
            Send(q, CONFQ_CMD_PROMPT, Ref(Resolve(q->shown_prompt, q->prompt)));
            break;
        case CONFQ_ONE_ITEM:
            Keys(q, q->key_a, q->key_b);
            Send(q, CONFQ_CMD_PROMPT, Ref(Resolve(q->shown_prompt, q->prompt)));
            Send(q, CONFQ_CMD_ITEM_1, Ref(Resolve(q->shown_item1, q->item1)));
            Send(q, CONFQ_CMD_STYLE_11F, q->style_11F);
            Send(q, CONFQ_CMD_STYLE_120, q->style_120);
            Send(q, CONFQ_CMD_STYLE_126, q->style_126);
            break;
        case CONFQ_TWO_ITEMS: {
            Keys(q, q->key_a, q->key_b);
            Send(q, CONFQ_CMD_PROMPT, Ref(Resolve(q->shown_prompt, q->prompt)));
            Send(q, CONFQ_CMD_ITEM_1, Ref(Resolve(q->shown_item1, q->item1)));
            Send(q, CONFQ_CMD_ITEM_2, Ref(Resolve(q->shown_item2, q->item2)));
            // Each row lists its commands in the order 0x126, 0x120, 0x11F, matching the three
            // sends in the loop. All three rows get the same values: with style 1, each receives
            // 1, 0, 2.
            const std::uint16_t triples[3][3] = {{CONFQ_CMD_STYLE_126, CONFQ_CMD_STYLE_120, CONFQ_CMD_STYLE_11F},
                                                 {CONFQ_CMD_STYLE_135, CONFQ_CMD_STYLE_134, CONFQ_CMD_STYLE_133},
                                                 {CONFQ_CMD_STYLE_138, CONFQ_CMD_STYLE_137, CONFQ_CMD_STYLE_136}};
            for (const auto& t : triples) {
                Send(q, t[0], q->style_126);
                Send(q, t[1], q->style_120);
                Send(q, t[2], q->style_11F);
            }
            break;
        }
        case CONFQ_NOTE_QUERY:
            Keys(q, q->note_key_a, q->note_key_b);
            Send(q, CONFQ_CMD_PROMPT, Ref(Resolve(q->shown_prompt, q->note_prompt)));
            Send(q, CONFQ_CMD_ITEM_1, Ref(Resolve(q->shown_item1, q->note_first)));
            Send(q, CONFQ_CMD_ITEM_2, Ref(Resolve(q->shown_item2, q->note_second)));
            Send(q, CONFQ_CMD_ICON_1, q->note_icons[0]);
            Send(q, CONFQ_CMD_ICON_2, q->note_icons[1]);
            Send(q, CONFQ_CMD_ICON_3, q->note_icons[2]);
            break;
        default: break;
    }
}

void Notified(GenApp* a, std::uint16_t code, OocWord, OocWord) {
    // Both the panel's owner state and the current state must be query states, so a notification
    // outside a running query is dropped.
    if (!Querying(a->panel_owner) || !Querying(a->state)) return;
    for (const AnswerOf& k : kAnswers) {
        if (k.code != code) continue;
        // The panel is released before the answer is dispatched, because the dispatch ends in
        // GenApp_Finish. Codes missing from kAnswers fall through the loop and leave the panel
        // open.
        GenApp_ReleasePanel(a);
        GenApp_Dispatch(a, kEvAnswer, k.answer);
        return;
    }
}

// Closes the panel and opens it again with the same content under `parent`.
void Reopen(Q* q, OocWord parent) {
    // The state is read before the old panel is released and cancelled, so the new request does
    // not depend on what those calls leave behind.
    const std::uint8_t state = q->g.state;
    GenApp_ReleasePanel(&q->g);
    GenApp_CancelPanel(&q->g);
    q->parent = parent;
    GenApp_RequestPanel(&q->g, SM_REQUEST_OPEN, state, PanelOf(state), parent);
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    Q* q = Self(a);
    switch (event) {
        // Start accepts a form only in this state, so a start sent before kEvReady has been
        // handled is ignored.
        case kEvReady: a->state = CONFQ_READY; break;
        case kEvAnswer: {
            if (!Querying(a->state)) return;
            const auto answer = static_cast<std::uint8_t>(x1);
            a->answer = answer;
            // The result is stored before GenApp_Finish reports it, so a cancel sent from the
            // owner's handler finds it set and does nothing. The index must be 0 to 5, which holds
            // for the answers Notified takes from kAnswers.
            q->result = kResultOf[answer];
            GenApp_Finish(a, CONFQ_DELEG_ANSWER, q->result, 0, 0);
            break;
        }
        case kEvCallUnder1:
            // Call events outside a query state are ignored, as there is no panel to move.
            if (Querying(a->state)) Reopen(q, CONFQ_PARENT_CALL);
            break;
        case kEvCallUnder14:
            if (Querying(a->state)) Reopen(q, CONFQ_PARENT);
            break;
        case kEvCancel:
            GenApp_CancelPanel(a);
            q->result = static_cast<std::uint8_t>(CONFQ_CANCELLED);
            GenApp_Finish(a, CONFQ_DELEG_ANSWER, CONFQ_CANCELLED, 0, 0);
            break;
        default: break;
    }
}

void Freeing(GenApp* a) {
    // Takes the query off the list before its memory goes; otherwise confq_deleg_top would read a
    // dangling pointer.
    Forget(Self(a));
    g_live.fetch_sub(1);
}

const std::uint16_t kNoEvents[] = {0};
// After the first entry come the five codes that MessageIn translates; a call indication added to
// one belongs in the other too. The 0 ends the list.
const std::uint16_t kCallIndications[] = {0xFFFF, 0x0105, 0x0153, 0x0154, 0x0109, 0x0104, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kCallIndications, nullptr};

const GenAppKind kKind = {
    &confq_delegApplication_Class,
    /*single=*/nullptr,
    /*stack_offset=*/0,
    /*stack_capacity=*/0,
    /*timer=*/false,
    kSubscriptions,
    kEvReady,
    SM_PANEL_OPEN_RELEASABLE,
    Dispatch,
    Fill,
    Notified,
    /*timer_expired=*/nullptr,
    Freeing,
};

// ---- Event handlers ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Q* q = Self(o);
    // One query object runs one form at a time: once a form has set a query state, further start
    // events are ignored and still return 0.
    if (q->g.state != CONFQ_READY) return 0;
    switch (id) {
        case CONFQ_DELEG_START: StartFull(q, ooc_as<const ConfqDelegStart>(a1)); break;
        case CONFQ_DELEG_ARG_QUESTION: StartOneItem(q, ooc_as<const ConfqDelegArgQuestion>(a1)); break;
        case CONFQ_DELEG_QUESTION: StartPlain(q, ooc_as<const ConfqDelegQuestion>(a1)); break;
        case CONFQ_DELEG_NOTE: StartNote(q, ooc_as<const ConfqDelegNote>(a1)); break;
        default: break;
    }
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Q* q = Self(o);
    // Once the result has gone (the owner's handler may cancel all its
    // dialogs) there is nothing more to report.
    if (q->result != 0) return 0;
    GenApp_Dispatch(&q->g, kEvCancel);
    return 0;
}

OocWord CallEvent(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    // Events 05 and 53 move the query under CONFQ_PARENT_CALL; 54, 09 and 04 bring it back under
    // CONFQ_PARENT.
    const bool under1 = id == CONFQ_EV_CALL_05 || id == CONFQ_EV_CALL_53;
    GenApp_Dispatch(&Self(o)->g, under1 ? kEvCallUnder1 : kEvCallUnder14);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The indication code is in the low 16 bits of a3. Each known code is sent to this same object
    // as its own event, which CallEvent handles.
    switch (static_cast<std::uint16_t>(a3)) {
        case 0x0105: ooc_send1(o, CONFQ_EV_CALL_05, a2); break;
        case 0x0153: ooc_send1(o, CONFQ_EV_CALL_53, a2); break;
        case 0x0154: ooc_send1(o, CONFQ_EV_CALL_54, a2); break;
        case 0x0109: ooc_send1(o, CONFQ_EV_CALL_09, a2); break;
        case 0x0104: ooc_send1(o, CONFQ_EV_CALL_04, a2); break;
        default: break;
    }
    // The superclass gets each message as well, with its arguments unchanged, whether or not it
    // was translated above.
    return ooc_send_super(&confq_delegApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CONFQ_DELEG_START, Start},
    {CONFQ_DELEG_ARG_QUESTION, Start},
    {CONFQ_DELEG_QUESTION, Start},
    {CONFQ_DELEG_NOTE, Start},
    {CONFQ_DELEG_CANCEL, Cancel},
    {CONFQ_EV_CALL_05, CallEvent},
    {CONFQ_EV_CALL_53, CallEvent},
    {CONFQ_EV_CALL_54, CallEvent},
    {CONFQ_EV_CALL_09, CallEvent},
    {CONFQ_EV_CALL_04, CallEvent},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry, hence the - 1.
const OocClass confq_delegApplication_Class = {&confq_delegApplication_Class, &PanelApp_Class, kEvents,
                                               static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                               sizeof(confq_delegApplication), "confq_delegApplication"};

void* confq_delegApplication_create(OocWord, void* owner) {
    void* q = GenApp_Create(&kKind, 0, owner);
    // Counted only when creation succeeds, to pair with the decrement in Freeing.
    if (q) g_live.fetch_add(1);
    return q;
}

unsigned confq_deleg_live() { return g_live.load(); }

unsigned confq_deleg_starts() { return g_starts.load(); }

confq_delegApplication* confq_deleg_top() {
    // Searches from the newest start backwards and skips queries no longer in a query state: if
    // the last of three has been answered, the second is returned. Counting down from g_count and
    // indexing with i - 1 keeps the unsigned index from wrapping on an empty list.
    for (std::size_t i = g_count; i > 0; --i)
        if (Querying(g_started[i - 1]->g.state)) return g_started[i - 1];
    return nullptr;
}
