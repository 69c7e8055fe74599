// Stand-in until the screen saver's image delegate lands: see
// ScreenSaverDelegate.h.
#include "ScreenSaverDelegate.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "os_mem.h"

namespace {

// One delegate, allocated by create and freed in Play. The started flag makes a repeated start
// event do nothing and keeps a test from answering too early.
struct Deleg {
    const OocClass* cls;
    void* owner;
    bool started;
};

std::mutex g_lock;
std::atomic<bool> g_busy{false};
std::atomic<unsigned> g_live{0};
std::deque<ScrsaverDelegScript> g_queue;
std::vector<ScrsaverDelegRequest> g_starts;
// The delegate created last, started or not. With A and then B created, a test's answer goes to B;
// once B has ended this is null, and A can no longer be answered that way.
std::atomic<Deleg*> g_running{nullptr};

// The reports, the delegate freed first: the owner may do anything.
void Play(Deleg* d, const ScrsaverDelegScript& s) {
    void* owner = d->owner;
    // Cleared only for this delegate: an older one playing a queued script must leave a newer one
    // answerable.
    if (g_running == d) g_running = nullptr;
    os_block_dealloc(d);
    g_live.fetch_sub(1);
    if (!owner) return;
    ScrsaverDelegAnswer answer = s.bytes;
    if (s.answer) ooc_send(owner, SCRSAVER_DELEG_ANSWER, ooc_ptr(&answer), 0, 0);
    ooc_send(owner, SCRSAVER_DELEG_ENDED, 0, 0, 0);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<Deleg*>(o);
    if (d->started) return 0;
    d->started = true;
    ScrsaverDelegRequest seen{};
    if (const auto* r = ooc_as<const ScrsaverDelegRequest>(a1)) seen = *r;
    bool play = false;
    ScrsaverDelegScript s;
    {
        // The script is copied out and the lock dropped before it is played, because the owner's
        // handler may queue another script, which takes the same lock.
        std::lock_guard<std::mutex> lock(g_lock);
        g_starts.push_back(seen);
        if (!g_queue.empty()) {
            s = g_queue.front();
            g_queue.pop_front();
            play = true;
        }
    }
    if (play) Play(d, s);
    return 0;
}

const OocEvent kEvents[] = {{SCRSAVER_DELEG_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(Deleg), "scrsaver_delegApplication (stand-in)"};

}  // namespace

void* scrsaver_delegApplication_create(OocWord, void* owner) {
    if (g_busy) return nullptr;
    auto* d = static_cast<Deleg*>(os_block_alloc(sizeof(Deleg)));
    if (!d) return nullptr;
    std::memset(d, 0, sizeof *d);
    d->cls = &kClass;
    d->owner = owner;
    g_live.fetch_add(1);
    g_running = d;
    return d;
}

void scrsaver_deleg_standin_reset() {
    // Delegates still alive, their count and g_running are left alone, so one that is waiting can
    // still be answered after a reset.
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_queue.clear();
    g_starts.clear();
}
void scrsaver_deleg_standin_busy(bool busy) { g_busy = busy; }
void scrsaver_deleg_standin_queue(const ScrsaverDelegScript& script) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(script);
}
bool scrsaver_deleg_standin_answer(const ScrsaverDelegScript& script) {
    Deleg* d = g_running;
    // Without a started delegate the script is dropped, not queued.
    if (!d || !d->started) return false;
    Play(d, script);
    return true;
}
std::vector<ScrsaverDelegRequest> scrsaver_deleg_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
unsigned scrsaver_deleg_standin_live() { return g_live.load(); }
