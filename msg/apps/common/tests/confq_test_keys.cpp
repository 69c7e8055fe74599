/*
 * Finds the confirmation query on top in the UI task, copies out what it shows, and answers it
 * with a key press or with an event sent straight to it. Top does the reading and remembers the
 * view together with the start count it was seen under. Press and Send share one order: wait for
 * Top, note the start count, act, then wait until Gone says that this query has left. The
 * remembered view is guarded by g_lock and the mark is an atomic. Query pointers that leave the UI
 * task are only compared or sent back into it, never read outside.
 */
#include "confq_test_keys.h"

#include "confq_deleg.h"
#include "dialog_harness.h"
#include "text.h"

#include <atomic>
#include <mutex>

namespace confq_test {

namespace {

std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// An open panel is not enough: it must also belong to the query's present state, so a panel still
// up for an earlier state does not count as showing.
bool Filled(const confq_delegApplication* q) {
    return q && q->g.panel_state == SM_PANEL_OPEN_RELEASABLE && q->g.panel_owner == q->g.state;
}

void Read(const confq_delegApplication* q, Shown* s) {
    // The start event is worked back from the answer field: 8 gives 0x9080 and 5 gives 0x9083. The
    // note form has its own constant.
    s->form = q->g.state == CONFQ_NOTE_QUERY ? CONFQ_DELEG_NOTE : 0x9080u + (8u - q->g.answer);
    s->state = q->g.state;
    s->prompt = Str(q->shown_prompt);
    // Which items count depends on the state, whatever the fields hold: plain has none, and only
    // two items and the note have a second.
    s->item1 = q->g.state == CONFQ_PLAIN ? u"" : Str(q->shown_item1);
    s->item2 = q->g.state == CONFQ_TWO_ITEMS || q->g.state == CONFQ_NOTE_QUERY ? Str(q->shown_item2) : u"";
    s->key_a = q->flags & CONFQ_FLAG_NO_KEY_A ? u"" : Str(q->shown_key_a);
    s->key_b = q->flags & CONFQ_FLAG_NO_KEY_B ? u"" : Str(q->shown_key_b);
    s->parent = static_cast<unsigned long>(q->parent);
    const auto* prompt = reinterpret_cast<const ucs2_char*>(q->prompt);
    // For a text id the first unit is the id itself; a real string reports 0.
    s->prompt_id = prompt && text_is_id(prompt) ? *prompt : 0;
}

std::mutex g_lock;
Shown g_last;
unsigned g_last_start = 0;  // the starts counted when g_last was seen
std::atomic<unsigned> g_mark{0};  // Mark may run in the UI task

// The waiting query, in the UI task.
const void* Top(Shown* shown) {
    const void* top = nullptr;
    Shown seen;
    unsigned starts = 0;
    dialog_test::InUi([&] {
        confq_delegApplication* q = confq_deleg_top();
        if (!Filled(q)) return;
        top = q;
        Read(q, &seen);
        starts = confq_deleg_starts();
    });
    if (top) {
        if (shown) *shown = seen;
        // Reached only when a query was found, so g_last keeps the previous view after its query
        // has gone.
        std::lock_guard<std::mutex> lock(g_lock);
        g_last = seen;
        g_last_start = starts;
    }
    return top;
}

// The query `q` (started as start number `starts`) is no longer the one
// waiting: another is on top, or a later query was started (a query the
// answer's handler starts may take the freed one's memory).
bool Gone(const void* q, unsigned starts) {
    bool gone = true;
    dialog_test::InUi([&] { gone = confq_deleg_top() != q || confq_deleg_starts() != starts; });
    return gone;
}

bool Press(std::uint16_t key, Shown* shown) {
    const void* q = nullptr;
    // The condition also stores the pointer, so q is the query of the poll that succeeded.
    if (!dialog_test::SettleUntil([&] { return (q = Top(shown)) != nullptr; })) return false;
    unsigned starts = 0;
    // Counted before the key goes out: a query started by the answer raises the count, and Gone
    // then sees the old one as gone even at the same address.
    dialog_test::InUi([&] { starts = confq_deleg_starts(); });
    dialog_test::Key(key);
    return dialog_test::SettleUntil([q, starts] { return Gone(q, starts); });
}

}  // namespace

bool Showing(Shown* shown) { return Top(shown) != nullptr; }

bool WaitShowing(Shown* shown) {
    return dialog_test::SettleUntil([&] { return Top(shown) != nullptr; });
}

bool Answer(bool key_a, Shown* shown) { return Press(key_a ? 0xE003 : 0xE004, shown); }

bool AnswerEnd(Shown* shown) { return Press(0xE002, shown); }

// Waits until a query shows, then sends it `event` (a1) in the UI task and
// waits until it has gone from the display.
bool Send(std::uint16_t event, OocWord a1, Shown* shown) {
    const void* q = nullptr;
    if (!dialog_test::SettleUntil([&] { return (q = Top(shown)) != nullptr; })) return false;
    unsigned starts = 0;
    dialog_test::InUi([&] { starts = confq_deleg_starts(); });
    dialog_test::InUi([q, event, a1] { ooc_send1(const_cast<void*>(q), event, a1); });
    return dialog_test::SettleUntil([q, starts] { return Gone(q, starts); });
}

bool AnswerResult(unsigned long result, Shown* shown) {
    switch (result) {
        case CONFQ_KEY_A: return Answer(true, shown);
        case CONFQ_KEY_B: return Answer(false, shown);
        case CONFQ_END_KEY: return AnswerEnd(shown);
        case CONFQ_RESULT_19A: return Send(PANELAPP_NOTIFIED, CONFQ_NTF_19A, shown);
        case CONFQ_RESULT_124: return Send(PANELAPP_NOTIFIED, CONFQ_NTF_124, shown);
        case CONFQ_RESULT_125: return Send(PANELAPP_NOTIFIED, CONFQ_NTF_125, shown);
        case CONFQ_CANCELLED: return Send(CONFQ_DELEG_CANCEL, 0, shown);
        default: return false;
    }
}

bool WarmUp() {
    static ConfqDelegQuestion block{};
    // Taken before the creation, so a return to this number means that the warm-up query has been
    // freed.
    const unsigned alive = Alive();
    void* q = nullptr;
    dialog_test::InUi([&] {
        q = confq_delegApplication_create(0, dialog_test::Caller());
        if (q) ooc_send1(q, CONFQ_DELEG_QUESTION, ooc_ptr(&block));
    });
    if (!q) return false;
    // Answered, it ends once its panel has closed.
    const bool answered = AnswerEnd() && dialog_test::SettleUntil([alive] { return Alive() == alive; });
    dialog_test::Settle();
    dialog_test::ClearResults();
    return answered;
}

Shown Last() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last;
}

Shown Seen() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A start count of 0 means nothing was seen yet. Equal counts mean the newest query is the
        // one remembered.
        if (g_last_start != 0 && g_last_start == confq_deleg_starts()) return g_last;
    }
    Shown shown;
    // The lock is released by now; Top takes g_lock itself and a std::mutex cannot be locked twice
    // by one thread.
    if (WaitShowing(&shown)) return shown;
    return Last();
}

void Mark() { g_mark.store(confq_deleg_starts()); }

// The unsigned difference holds across a wrap of the counter: a mark at 5 and 7 starts give 2.
int Asked() { return static_cast<int>(confq_deleg_starts() - g_mark.load()); }

std::u16string Text(unsigned id) {
    std::u16string s;
    dialog_test::InUi([&] { s = Str(text_get(TEXT_ID(static_cast<std::uint16_t>(id)), text_current_language)); });
    return s;
}

unsigned Started() { return confq_deleg_starts(); }

unsigned Alive() { return confq_deleg_live(); }

}  // namespace confq_test
