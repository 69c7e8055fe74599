/*
 * Plays the chooser's side of a create, start and answer exchange with scripted results. Creation
 * allocates a chooser and makes it the running one; its start records the request and sends the
 * oldest queued answer, or leaves the chooser waiting for a direct answer or a cancel. Each way of
 * answering frees the chooser before the caller hears of it. The queue and the recorded starts are
 * shared with the test under one lock, while the running pointer and the busy state are atomics.
 */
#include "NumberChooser.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "os_mem.h"

namespace {

struct Chooser {
    const OocClass* cls;
    void* caller;
    void* start;  // the start record as it came
};

// A queued answer of either form.
struct Queued {
    bool number_form;
    std::uint8_t outcome, index;
    AdmNumberScripted number;
    bool entry_form = false;
    AdmEntryScripted entry{};
};

// Guards the queue, both lists of starts and the cancel count. It is not recursive, so it must be
// free before an answer is sent or SendEntry is called.
std::mutex g_lock;
std::atomic<Chooser*> g_running{nullptr};
std::atomic<bool> g_busy{false};
std::atomic<unsigned> g_refused{0};
std::deque<Queued> g_queue;
std::vector<AdmStartReq> g_starts;
std::vector<AdmStart> g_entry_starts;
unsigned g_cancels = 0;

// Clears the running pointer only if it still names this chooser, so ending an older one leaves a
// newer one running.
void End(Chooser* c) {
    if (g_running == c) g_running = nullptr;
    os_block_dealloc(c);
}

// Builds the fetch's form of the answer. The caller is copied out first because End frees the
// chooser, and ending before sending lets the caller create a new chooser from its answer handler.
void Send(Chooser* c, std::uint8_t outcome, std::uint8_t index) {
    void* caller = c->caller;
    End(c);
    auto* a = static_cast<AdmAnswer*>(os_block_alloc(sizeof(AdmAnswer)));
    // Without memory for the record no answer goes out, though the chooser has already ended.
    if (!a) return;
    std::memset(a, 0, sizeof *a);
    // The contents of the two blocks are not set, and either pointer is null if its allocation
    // fails.
    a->block1 = os_block_alloc(8);
    a->block2 = os_block_alloc(8);
    a->index = index;
    a->outcome = outcome;
    ooc_send1(caller, ADM_ANSWER, ooc_ptr(a));
}

// The entry view's answer: the start record (an AdmStart) is freed.
void SendEntry(Chooser* c, const AdmEntryScripted& s) {
    void* caller = c->caller;
    if (c->start) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // The copy is taken before the record is freed. It is shallow, so the pointers in it
            // still refer to the caller's data.
            g_entry_starts.push_back(*static_cast<const AdmStart*>(c->start));
        }
        os_block_dealloc(c->start);
    }
    End(c);
    auto* r = static_cast<AdmResult*>(os_block_alloc(sizeof(AdmResult)));
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    // Two bytes hold just the terminator, so name and number are empty texts the receiver can free
    // like real ones.
    r->name = static_cast<ucs2_char*>(os_block_alloc(2));
    r->number = static_cast<ucs2_char*>(os_block_alloc(2));
    if (r->name) r->name[0] = 0;
    if (r->number) r->number[0] = 0;
    r->location = s.location;
    r->memory = s.memory;
    r->field_type = s.field_type;
    r->field = s.field;
    r->outcome = s.outcome;
    // The null first argument tells this form from the fetch's, which passes its record there.
    ooc_send2(caller, ADM_ANSWER, 0, ooc_ptr(r));
}

void SendNumber(Chooser* c, const AdmNumberScripted& s) {
    void* caller = c->caller;
    End(c);
    // Stays null when the script asks for no record, and the answer is then sent with both
    // arguments null.
    AdmNumberResult* r = nullptr;
    if (s.with_record) {
        r = static_cast<AdmNumberResult*>(os_block_alloc(sizeof(AdmNumberResult)));
        if (!r) return;
        std::memset(r, 0, sizeof *r);
        if (!s.text.empty()) {
            // One more unit is needed for the terminator: a text of 2 units takes 3. An empty text
            // leaves the pointer null from the memset.
            r->text = static_cast<ucs2_char*>(os_block_alloc((s.text.size() + 1) * sizeof(ucs2_char)));
            if (r->text) {
                for (std::size_t i = 0; i < s.text.size(); ++i) r->text[i] = s.text[i];
                r->text[s.text.size()] = 0;
            }
        }
        r->kind = s.kind;
        r->result = s.result;
    }
    ooc_send2(caller, ADM_ANSWER, 0, ooc_ptr(r));
}

// Takes the queued answer under the lock and sends it after unlocking, because the caller's
// handler may run within the send and SendEntry takes the same lock.
OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = ooc_as<const AdmStartReq>(a1);
    static_cast<Chooser*>(o)->start = reinterpret_cast<void*>(a1);
    Queued answer{};
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (r) g_starts.push_back(*r);
        if (!g_queue.empty()) {
            answer = g_queue.front();
            g_queue.pop_front();
            now = true;
        }
    }
    // With nothing queued the chooser stays allocated and running until a direct answer or a
    // cancel ends it.
    if (!now) return 0;
    if (answer.entry_form)
        SendEntry(static_cast<Chooser*>(o), answer.entry);
    else if (answer.number_form)
        SendNumber(static_cast<Chooser*>(o), answer.number);
    else
        Send(static_cast<Chooser*>(o), answer.outcome, answer.index);
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_cancels;
    }
    // A cancel uses up no queued answer; the next start still gets it.
    End(static_cast<Chooser*>(o));
    return 0;
}

const OocEvent kEvents[] = {{ADM_START_REQ, Start}, {ADM_CANCEL_REQ, Cancel}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(Chooser), "admApplication (stand-in)"};

}  // namespace

// The text goes first because its pointer is lost with the record. Null is accepted, as an answer
// may come without a record.
void adm_number_result_free(AdmNumberResult* result) {
    if (!result) return;
    if (result->text) os_block_dealloc(result->text);
    os_block_dealloc(result);
}

void* admApplication_create(OocWord, void* caller) {
    // Only the test's busy setting refuses a creation. A running chooser does not, and the running
    // pointer then moves to the new one.
    if (g_busy) {
        ++g_refused;
        return nullptr;
    }
    auto* c = static_cast<Chooser*>(os_block_alloc(sizeof(Chooser)));
    if (!c) return nullptr;
    c->cls = &kClass;
    c->caller = caller;
    c->start = nullptr;
    g_running = c;
    return c;
}

// Empties the script and the counts but does not end a chooser that is still running.
void adm_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_refused = 0;
    g_queue.clear();
    g_starts.clear();
    g_entry_starts.clear();
    g_cancels = 0;
}
void adm_standin_busy(bool busy) { g_busy = busy; }
void adm_standin_queue(std::uint8_t outcome, std::uint8_t index) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(Queued{false, outcome, index, {}});
}
void adm_standin_queue_number(const AdmNumberScripted& a) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(Queued{true, 0, 0, a});
}
// False means no chooser was running and nothing was sent. After true the chooser has been freed,
// so a second answer needs a new one.
bool adm_standin_answer_number(const AdmNumberScripted& a) {
    if (!g_running) return false;
    SendNumber(g_running.load(), a);
    return true;
}
bool adm_standin_answer(std::uint8_t outcome, std::uint8_t index) {
    if (!g_running) return false;
    Send(g_running.load(), outcome, index);
    return true;
}
std::vector<AdmStartReq> adm_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
unsigned adm_standin_cancels() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_cancels;
}
bool adm_standin_running() { return g_running != nullptr; }
unsigned adm_standin_refused() { return g_refused; }

void adm_result_free(AdmResult* result) {
    if (!result) return;
    if (result->name) os_block_dealloc(result->name);
    if (result->number) os_block_dealloc(result->number);
    os_block_dealloc(result);
}
// All three forms share one queue, so starts consume answers in the order they were queued,
// whatever their form.
void adm_standin_queue_entry(const AdmEntryScripted& a) {
    std::lock_guard<std::mutex> lock(g_lock);
    Queued q{false, 0, 0, {}};
    q.entry_form = true;
    q.entry = a;
    g_queue.push_back(q);
}
bool adm_standin_answer_entry(const AdmEntryScripted& a) {
    if (!g_running) return false;
    SendEntry(g_running.load(), a);
    return true;
}
std::vector<AdmStart> adm_standin_entry_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_entry_starts;
}
