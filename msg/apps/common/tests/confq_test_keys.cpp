#include "confq_test_keys.h"

#include "confq_deleg.h"
#include "dialog_harness.h"

namespace confq_test {

namespace {

std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

bool Filled(const confq_delegApplication* q) {
    return q && q->g.panel_state == SM_PANEL_OPEN_RELEASABLE && q->g.panel_owner == q->g.state;
}

void Read(const confq_delegApplication* q, Shown* s) {
    s->form = q->g.state == CONFQ_NOTE_QUERY ? CONFQ_DELEG_NOTE : 0x9080u + (8u - q->g.answer);
    s->state = q->g.state;
    s->prompt = Str(q->shown_prompt);
    s->item1 = q->g.state == CONFQ_PLAIN ? u"" : Str(q->shown_item1);
    s->item2 = q->g.state == CONFQ_TWO_ITEMS || q->g.state == CONFQ_NOTE_QUERY ? Str(q->shown_item2) : u"";
    s->key_a = q->flags & CONFQ_FLAG_NO_KEY_A ? u"" : Str(q->shown_key_a);
    s->key_b = q->flags & CONFQ_FLAG_NO_KEY_B ? u"" : Str(q->shown_key_b);
    s->parent = static_cast<unsigned long>(q->parent);
}

// The waiting query, in the UI task.
const void* Top(Shown* shown) {
    const void* top = nullptr;
    dialog_test::InUi([&] {
        confq_delegApplication* q = confq_deleg_top();
        if (!Filled(q)) return;
        top = q;
        if (shown) Read(q, shown);
    });
    return top;
}

bool Press(std::uint16_t key, Shown* shown) {
    const void* q = nullptr;
    if (!dialog_test::SettleUntil([&] { return (q = Top(shown)) != nullptr; })) return false;
    dialog_test::Key(key);
    return dialog_test::SettleUntil([q] {
        bool gone = true;
        dialog_test::InUi([&] { gone = confq_deleg_top() != q; });
        return gone;
    });
}

}  // namespace

bool Showing(Shown* shown) { return Top(shown) != nullptr; }

bool WaitShowing(Shown* shown) {
    return dialog_test::SettleUntil([&] { return Top(shown) != nullptr; });
}

bool Answer(bool key_a, Shown* shown) { return Press(key_a ? 0xE003 : 0xE004, shown); }

bool AnswerEnd(Shown* shown) { return Press(0xE002, shown); }

unsigned Started() { return confq_deleg_starts(); }

unsigned Alive() { return confq_deleg_live(); }

}  // namespace confq_test
