/*
 * Runs one reader object at a time, logs how it was started and answers its owner from a test's
 * script. Creation fills g_running; Start copies the parameters into g_starts and takes the oldest
 * queued answer, if there is one. Without one the reader stays until smsread_standin_answer or the
 * end event. Both ways out go through End, which clears g_running and frees the object.
 */
#include "SmsReader.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "os_mem.h"
#include "sms_msg.h"

namespace {

struct Reader {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
// These two are read without g_lock, hence atomic; the lock guards the queue, the starts and the
// refusal count.
std::atomic<Reader*> g_running{nullptr};
std::atomic<bool> g_busy{false};
std::deque<SmsreadScripted> g_queue;
std::vector<SmsreadSeen> g_starts;
unsigned g_refused = 0;

constexpr std::size_t kMaxUnits = 1000;

// Null gives an empty string, and a longer text is cut to kMaxUnits units.
std::u16string Copy(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < kMaxUnits; ++s) out += static_cast<char16_t>(*s);
    return out;
}

ucs2_char* NewText(const std::u16string& s) {
    auto* t = static_cast<ucs2_char*>(sms_buf_alloc((s.size() + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    for (std::size_t i = 0; i < s.size(); ++i) t[i] = s[i];
    return t;
}

void End(Reader* r) {
    // Cleared before the block is freed, so that g_running doesn't keep pointing at a freed
    // reader.
    if (g_running == r) g_running = nullptr;
    os_block_dealloc(r);
}

// Sends the answer, the reader already gone; the owner may run anything.
void Answer(Reader* r, const SmsreadScripted& s) {
    // The owner must be read first, because End frees the reader. With the reader gone before the
    // event is sent, the owner can create a new one while handling it.
    void* owner = r->owner;
    End(r);
    auto* a = static_cast<SmsreadStandinResult*>(os_block_alloc(sizeof(SmsreadStandinResult)));
    if (!a) return;
    std::memset(a, 0, sizeof *a);
    a->outcome = s.outcome;
    if (!s.name.empty()) a->name = NewText(s.name);
    if (s.event == SMSREAD_ANSWER_STORED && s.with_message) {
        a->message = sms_msg_new();
        if (a->message && !s.text.empty()) {
            auto* t = static_cast<ucs2_char*>(sms_buf_alloc((s.text.size() + 1) * sizeof(ucs2_char)));
            if (t)
                for (std::size_t i = 0; i < s.text.size(); ++i) t[i] = s.text[i];
            a->message->text = t;
        }
        if (a->message && !s.address.empty()) {
            a->message->kind = SMS_KIND_DELIVER;
            a->message->status = SMS_STATUS_READ;
            // Stops one short of SMS_ADDRESS_LEN, so the last element stays as sms_msg_new left
            // it.
            for (std::size_t i = 0; i < s.address.size() && i + 1 < SMS_ADDRESS_LEN; ++i)
                a->message->address[i] = s.address[i];
        }
    }
    ooc_send1(owner, s.event, ooc_ptr(a));
}

// Serves all three start events; the id tells which parameter record a1 points to. Null parameters
// still log a start, with its fields empty.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<Reader*>(o);
    SmsreadSeen seen{};
    seen.event = id;
    if (id == SMSREAD_START_STORED) {
        if (const auto* p = ooc_as<const SmsreadStandinStoredParams>(a1)) seen.stored = *p;
    } else if (id == SMSREAD_START_MESSAGE) {
        if (const auto* p = ooc_as<const SmsreadStandinMessageParams>(a1)) {
            seen.message = *p;
            if (p->message) seen.message_text = Copy(p->message->text);
        }
    } else if (const auto* p = ooc_as<const SmsreadStandinSubblockParams>(a1); p && p->subblock) {
        seen.subblock.assign(p->subblock, p->subblock + p->length);
    }
    SmsreadScripted s{};
    bool answer = false;
    {
        // The lock covers only the log and the queue and is released before Answer. The owner may
        // call back into functions here that take the same lock, and std::mutex can't be locked
        // twice by one thread.
        std::lock_guard<std::mutex> lock(g_lock);
        g_starts.push_back(seen);
        if (!g_queue.empty()) {
            s = g_queue.front();
            g_queue.pop_front();
            answer = true;
        }
    }
    if (answer) Answer(r, s);
    return 0;
}

OocWord Ended(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    End(static_cast<Reader*>(o));
    return 0;
}

const OocEvent kEvents[] = {{SMSREAD_START_SUBBLOCK, Start},
                            {SMSREAD_START_STORED, Start},
                            {SMSREAD_START_MESSAGE, Start},
                            {SMSREAD_END, Ended},
                            {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 4, sizeof(Reader), "smsreadApplication (stand-in)"};

}  // namespace

void* smsread_standin_create(OocWord, void* owner) {
    // A refusal is counted both for the busy switch and for a reader still running; a failed
    // allocation below also gives null but isn't counted.
    if (g_busy || g_running) {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_refused;
        return nullptr;
    }
    auto* r = static_cast<Reader*>(os_block_alloc(sizeof(Reader)));
    if (!r) return nullptr;
    r->cls = &kClass;
    r->owner = owner;
    g_running = r;
    return r;
}

void smsread_standin_result_free(SmsreadStandinResult* result) {
    if (!result) return;
    sms_buf_free(result->name);
    sms_msg_free(result->message);
    os_block_dealloc(result);
}

// A reader that is still running stays: g_running isn't touched, so the next create is refused
// until that reader ends.
void smsread_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_queue.clear();
    g_starts.clear();
    g_refused = 0;
}
void smsread_standin_busy(bool busy) { g_busy = busy; }
void smsread_standin_queue(const SmsreadScripted& s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(s);
}
// Ignores the queue and sends the given answer directly; afterwards the reader is freed, so a
// second call returns false until another is created.
bool smsread_standin_answer(const SmsreadScripted& s) {
    Reader* r = g_running;
    if (!r) return false;
    Answer(r, s);
    return true;
}
std::vector<SmsreadSeen> smsread_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
unsigned smsread_standin_refused() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_refused;
}
bool smsread_standin_running() { return g_running != nullptr; }
