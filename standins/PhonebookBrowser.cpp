/*
 * Plays a phonebook browser whose answers a test scripts. After creation, the start request logs
 * its record and either sends the oldest queued answer at once or leaves the browser waiting for
 * mbr_standin_answer or a cancel. All answers go through Send, which also ends the browser, so one
 * browser answers at most once. The mutex guards the queue, the start records and the cancel
 * count; the running pointer, busy flag and refusal count are atomics.
 */
#include "PhonebookBrowser.h"

#include <atomic>
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "os_mem.h"

namespace {

struct Browser {
    const OocClass* cls;
    void* caller;
};

std::mutex g_lock;
std::atomic<Browser*> g_running{nullptr};
std::atomic<bool> g_busy{false};
std::atomic<unsigned> g_refused{0};
std::deque<MbrScripted> g_queue;
std::vector<MbrStartReq> g_starts;
unsigned g_cancels = 0;

constexpr unsigned kSeqValueAt = 12, kSeqByteAt = 14, kIndexAt = 8, kTextAt = 10;
// A name (sub-block 7) has its text from byte 6.
constexpr std::uint8_t kNameBlock = 7;
constexpr unsigned kNameTextAt = 6;

void End(Browser* b) {
    if (g_running == b) g_running = nullptr;
    os_block_dealloc(b);
}

// Sends the answer and ends the browser; the caller may run anything.
void Send(Browser* b, const MbrScripted& s) {
    auto* a = static_cast<MbrAnswer*>(os_block_alloc(sizeof(MbrAnswer)));
    // The caller is read out first because End frees the browser; ending it before the answer is
    // sent lets the caller create the next browser from its answer handler.
    void* caller = b->caller;
    End(b);
    // Without memory for the answer the browser has still ended, and the caller gets no event.
    if (!a) return;
    std::memset(a, 0, sizeof *a);
    a->error_status = s.error_status;
    a->kind = s.kind;
    a->error_code = s.error_code;
    a->drop_data = s.drop_data;
    a->data = s.with_data ? mbr_standin_data(s) : nullptr;
    a->contact_block = os_block_alloc(16);
    ooc_send1(caller, MBR_ANSWER, ooc_ptr(a));
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* b = static_cast<Browser*>(o);
    const auto* r = ooc_as<const MbrStartReq>(a1);
    MbrScripted s{};
    bool answer = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // This copy is shallow: the text and contact pointers in the logged record still refer to
        // the caller's memory.
        if (r) g_starts.push_back(*r);
        if (!g_queue.empty()) {
            s = g_queue.front();
            g_queue.pop_front();
            answer = true;
        }
    }
    // Sent with g_lock released, because the caller's handler may start another browser, whose
    // Start takes the same non-recursive mutex. The browser is freed after this call.
    if (answer) Send(b, s);
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_cancels;
    }
    // Zero initialisation leaves with_data false, so a cancel answer carries no data; queued
    // answers stay for a later start.
    MbrScripted s{};
    s.kind = 0;
    s.error_status = 1;
    s.error_code = 0;
    Send(static_cast<Browser*>(o), s);
    return 0;
}

const OocEvent kEvents[] = {{MBR_START_REQ, Start}, {MBR_CANCEL_REQ, Cancel}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(Browser), "mbrApplication (stand-in)"};

}  // namespace

void* mbr_standin_create(OocWord, void* caller) {
    // A browser still running refuses a new one just as the busy flag does, and both cases raise
    // the refusal count.
    if (g_busy || g_running) {
        ++g_refused;
        return nullptr;
    }
    auto* b = static_cast<Browser*>(os_block_alloc(sizeof(Browser)));
    if (!b) return nullptr;
    b->cls = &kClass;
    b->caller = caller;
    g_running = b;
    return b;
}

kmf_sb_node* mbr_standin_data(const MbrScripted& s) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (!seq) return nullptr;
    std::uint8_t* h = kmf_sb_bytes(seq);
    std::memcpy(h + kSeqValueAt, &s.seq_value, sizeof s.seq_value);
    h[kSeqByteAt] = s.seq_byte;
    for (std::size_t i = 0; i < s.numbers.size(); ++i) {
        const auto [id, index] = s.numbers[i];
        kmf_sb_node* n = kmf_sb_new(id);
        // A sub-block that cannot be made is skipped; the others keep their own texts, since texts
        // are matched by position in numbers, names included.
        if (!n) continue;
        if (id == kNameBlock) {
            if (i < s.texts.size()) {
                // Room in 16-bit units, less one for the terminator: a block of 46 bytes would
                // give (46 - 6) / 2 - 1 = 19 units, and longer text is cut.
                const std::size_t room = (kmf_sb_table_size(id) - kNameTextAt) / 2 - 1;
                const std::size_t units = std::min(s.texts[i].size(), room);
                std::memcpy(kmf_sb_bytes(n) + kNameTextAt, s.texts[i].data(), units * 2);
            }
            kmf_sb_seq_append(seq, n);
            continue;
        }
        kmf_sb_bytes(n)[kIndexAt] = index;
        if (i < s.texts.size()) {
            const std::size_t room = (kmf_sb_table_size(id) - kTextAt) / 2 - 1;
            const std::size_t units = std::min(s.texts[i].size(), room);
            std::memcpy(kmf_sb_bytes(n) + kTextAt, s.texts[i].data(), units * 2);
            // Byte length of the text with its terminator: 3 units give 2 * 3 + 2 = 8. Without a
            // text this byte is not written.
            kmf_sb_bytes(n)[kIndexAt + 1] = static_cast<std::uint8_t>(2 * units + 2);
        }
        kmf_sb_seq_append(seq, n);
    }
    return seq;
}

// A running browser is left alone, so it must be answered or cancelled before another can be
// created.
void mbr_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_refused = 0;
    g_queue.clear();
    g_starts.clear();
    g_cancels = 0;
}
void mbr_standin_busy(bool busy) { g_busy = busy; }
void mbr_standin_queue(const MbrScripted& a) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(a);
}
bool mbr_standin_answer(const MbrScripted& a) {
    if (!g_running) return false;
    Send(g_running.load(), a);
    return true;
}
std::vector<MbrStartReq> mbr_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
unsigned mbr_standin_cancels() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_cancels;
}
bool mbr_standin_running() { return g_running != nullptr; }
unsigned mbr_standin_refused() { return g_refused; }
