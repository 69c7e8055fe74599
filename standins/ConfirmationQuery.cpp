#include "ConfirmationQuery.h"

#include <deque>
#include <mutex>

#include "dialog_frame.h"
#include "text.h"

namespace {

struct ConfqDeleg {
    const OocClass* cls;
    void* caller;
    const ConfqDelegStart* request;
};
std::mutex g_lock;
ConfqDeleg* g_open = nullptr;
bool g_hold = false;
OocWord g_answer = CONFQ_ANSWER_UNASKED;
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

void Answer(ConfqDeleg* d, OocWord answer) {
    // The caller closes the dialog from inside its answer: nothing of d is
    // touched after the send.
    if (d->caller) ooc_send1(d->caller, CONFQ_DELEG_ANSWER, answer);
}

// Records what the query shows and answers it at once, unless a test
// holds the answer; `yes` is the confirming answer of its start event.
void Show(ConfqDeleg* d, const ConfqShown& shown, OocWord yes) {
    bool hold;
    OocWord answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_last = shown;
        ++g_started;
        g_kept.push_back(shown);
        if (g_kept.size() > static_cast<std::size_t>(kConfqKept)) g_kept.pop_front();
        g_open = d;
        hold = g_hold;
        answer = g_answer;
        if (!hold) g_open = nullptr;
    }
    if (!hold) Answer(d, answer == CONFQ_ANSWER_CONFIRM ? yes : answer);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    d->request = ooc_as<const ConfqDelegStart>(a1);
    Show(d, d->request ? ConfqShown{Text(d->request->message), Text(d->request->first), Text(d->request->second),
                                    d->request->flag}
                       : ConfqShown{},
         CONFQ_ANSWER_YES);
    return 1;
}

OocWord Question(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    d->request = nullptr;
    const auto* q = ooc_as<const ConfqDelegQuestion>(a1);
    Show(d, q ? ConfqShown{Text(q->question), Text(q->first), Text(q->second), 0, q->zero} : ConfqShown{},
         CONFQ_QUESTION_YES);
    return 1;
}

OocWord ArgQuestion(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ConfqDeleg*>(o);
    d->request = nullptr;
    const auto* q = ooc_as<const ConfqDelegArgQuestion>(a1);
    ConfqShown shown;
    if (q) {
        shown.message = Text(q->question);
        shown.first = Text(q->first);
        shown.second = Text(q->second);
        shown.argument = Text(q->argument);
        shown.style = q->style;
    }
    Show(d, shown, CONFQ_ARG_QUESTION_YES);
    return 1;
}

// The cancel key ends an open query like the end key: answer 5.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if ((a1 & 0xFFFF) != CONFQ_NOTIFY_CANCEL) return 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_open != o) return 0;
        g_open = nullptr;
        ++g_cancelled;
    }
    Answer(static_cast<ConfqDeleg*>(o), CONFQ_ANSWER_NO);
    return 1;
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_open == o) g_open = nullptr;
        --g_alive;
    }
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kEvents[] = {
    {CONFQ_DELEG_START, Start}, {CONFQ_DELEG_QUESTION, Question}, {CONFQ_DELEG_ARG_QUESTION, ArgQuestion},
    {DLG_TERMINATE, Terminate}, {CONFQ_DELEG_NOTIFIED, Notified}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 5, sizeof(ConfqDeleg), "confq_delegApplication"};

}  // namespace

void* confq_delegApplication_create(OocWord, void* caller) {
    auto* d = static_cast<ConfqDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (d) {
        d->caller = caller;
        d->request = nullptr;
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
    g_answer = CONFQ_ANSWER_UNASKED;
    g_last = {};
    g_kept.clear();
    g_started = 0;
    g_cancelled = 0;
}
