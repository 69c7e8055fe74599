/*
 * Plays the history view for its owner: it records each event, frees the entries handed over and
 * answers with what a test has queued. One Event method serves all four events and passes what it
 * saw to Record, which also takes the next queued answer. g_running holds the single live view
 * from its creation until SMSHIST_END.
 */
#include "ChatHistory.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "os_mem.h"
#include "sms_history.h"

namespace {

// Filled in by hand at creation and freed as a plain block, so it must not gain members that need
// a constructor or destructor.
struct View {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
std::atomic<View*> g_running{nullptr};
std::atomic<bool> g_busy{false};
std::deque<OocWord> g_queue;
std::vector<SmshistSeen> g_seen;

constexpr std::size_t kMaxUnits = 1000;

// Null gives an empty string, and text is cut after kMaxUnits units.
std::u16string Copy(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < kMaxUnits; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// Records the event; true with the queued answer to send.
bool Record(const SmshistSeen& seen, bool answers, OocWord* kind) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(seen);
    // With an empty queue the owner gets nothing until smshist_standin_answer is called.
    if (!answers || g_queue.empty()) return false;
    *kind = g_queue.front();
    g_queue.pop_front();
    return true;
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* v = static_cast<View*>(o);
    SmshistSeen seen{};
    seen.event = id;
    if (id == SMSHIST_SETUP) {
        if (const auto* s = ooc_as<const SmshistSetup>(a1)) seen.setup = *s;
    } else if (id == SMSHIST_SHOW) {
        if (const auto* s = ooc_as<const SmshistShow>(a1)) seen.show = *s;
    } else if (id == SMSHIST_ENTRY) {
        auto* e = ooc_as<SmsHistoryViewEntry>(a1);
        if (e) {
            seen.reference = e->reference;
            seen.shown_now = e->shown_now;
            seen.parts = e->parts;
            seen.position = e->position;
            seen.direction = e->direction;
            seen.title = e->title;
            seen.middle = e->middle;
            seen.soft_key = e->soft_key;
            // The text is copied because the entry is freed just below; title, middle and soft key
            // are kept as bare pointers.
            seen.text = Copy(e->text);
        }
        sms_history_entry_free(e);
    }
    OocWord kind = 0;
    const bool answer = Record(seen, id == SMSHIST_ENTRY || id == SMSHIST_SHOW, &kind);
    // The view is freed here, so this must return before v->owner is read below.
    if (id == SMSHIST_END) {
        if (g_running == v) g_running = nullptr;
        os_block_dealloc(v);
        return 0;
    }
    // Sent after Record has released g_lock, so an owner that reacts with the next entry does not
    // meet a held lock.
    if (answer) ooc_send1(v->owner, SMSHIST_ANSWER, kind);
    return 0;
}

const OocEvent kEvents[] = {{SMSHIST_END, Event},
                            {SMSHIST_ENTRY, Event},
                            {SMSHIST_SHOW, Event},
                            {SMSHIST_SETUP, Event},
                            {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 4, sizeof(View), "smshistApplication (stand-in)"};

}  // namespace

void* smshist_standin_create(OocWord, void* owner) {
    if (g_busy || g_running) return nullptr;
    auto* v = static_cast<View*>(os_block_alloc(sizeof(View)));
    if (!v) return nullptr;
    v->cls = &kClass;
    v->owner = owner;
    g_running = v;
    return v;
}

// A running view is left alone; only SMSHIST_END removes it.
void smshist_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_queue.clear();
    g_seen.clear();
}
void smshist_standin_busy(bool busy) { g_busy = busy; }
void smshist_standin_queue(OocWord kind) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(kind);
}
// Bypasses the queue, whose answers stay for later events.
bool smshist_standin_answer(OocWord kind) {
    View* v = g_running;
    if (!v) return false;
    ooc_send1(v->owner, SMSHIST_ANSWER, kind);
    return true;
}
std::vector<SmshistSeen> smshist_standin_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
bool smshist_standin_running() { return g_running != nullptr; }
