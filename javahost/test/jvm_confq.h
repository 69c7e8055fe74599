// The confirmation query of the booted phone as its tests see it: the
// queries started since the boot, and what the query on the display shows
// (read on the UI task). The user answers it by its keys: key A is the left
// soft key, key B the right.
#pragma once

#include <memory>
#include <string>

#include "confq_deleg.h"
#include "text.h"
#include "ui_task_runner.h"

namespace jvm_confq {

// Queries started since the phone booted.
inline int Started() { return static_cast<int>(confq_deleg_starts()); }

// What a query on the display shows: its prompt and the labels of its keys;
// `prompt_id` the prompt's text id when it was given one (0 for a string).
struct Shown {
    bool showing = false;
    std::u16string prompt, item1, key_a, key_b;
    unsigned prompt_id = 0;
};

inline std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// The query waiting with its panel opened and filled; `showing` false when
// there is none (or the UI task did not answer within `waitMs`).
inline Shown OnDisplay(int waitMs = 60000) {
    auto shown = std::make_shared<Shown>();
    const bool ran = jvm_ui_runner::OnUiTask(
        [shown] {
            const confq_delegApplication* q = confq_deleg_top();
            if (!q || q->g.panel_state != SM_PANEL_OPEN_RELEASABLE || q->g.panel_owner != q->g.state) return;
            shown->prompt = Str(q->shown_prompt);
            shown->item1 = q->g.state == CONFQ_PLAIN ? u"" : Str(q->shown_item1);
            shown->key_a = q->flags & CONFQ_FLAG_NO_KEY_A ? u"" : Str(q->shown_key_a);
            shown->key_b = q->flags & CONFQ_FLAG_NO_KEY_B ? u"" : Str(q->shown_key_b);
            const auto* prompt = reinterpret_cast<const ucs2_char*>(q->prompt);
            shown->prompt_id = prompt && text_is_id(prompt) ? *prompt : 0;
            shown->showing = true;
        },
        waitMs);
    return ran ? *shown : Shown{};
}

inline bool Showing() { return OnDisplay().showing; }

// Whether a query waits for its answer (shown, or started and not yet
// shown).
inline bool Open() {
    auto open = std::make_shared<bool>(false);
    jvm_ui_runner::OnUiTask([open] { *open = confq_deleg_top() != nullptr; }, 60000);
    return *open;
}

}  // namespace jvm_confq
