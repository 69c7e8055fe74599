#include "SimStatusCounters.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "SimCommManager.h"
#include "SimDisplayPort.h"
#include "SimHostBridge.h"
#include "SimOS.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"
#include "host/thread.h"

namespace {

constexpr int kCounters = 4;
std::atomic<std::int32_t> g_browser[kCounters];
std::atomic<std::int32_t> g_java[kCounters];
std::atomic<std::int32_t> g_javaHeapSize{0};
std::atomic<std::int32_t> g_paintDelay{0};
std::atomic<std::int32_t> g_phoneIdle{1};

constexpr std::uint16_t kDeviceInfoEvent = 0xDB56;
constexpr std::uint8_t kClearKey = 15;
constexpr std::uint32_t kCheckDelayMs = 200;
constexpr std::chrono::milliseconds kBudget{5000};

// The phone's moments of rest while a key waits to be carried out, as its
// idle wait reports them: how many, and the last one at which the keyboard
// mailbox was empty (every key posted before it read, and all the phone did
// for them done). While no key waits a report costs one load.
struct Rest {
    std::mutex lock;
    std::condition_variable reported;
    std::uint64_t count = 0;
    std::uint64_t keysDone = 0;
    std::atomic<unsigned> waiting{0};
};
Rest& PhoneRest() {
    static Rest rest;
    return rest;
}

bool KeyboardEmpty() {
    const SimHandle mbox = SimKeyboardMailbox();
    return !mbox || OSMboxPeek(mbox, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != SIM_OK;
}

// Posts the clear key's press or release and waits until the phone has read
// it and come to rest after it; false when that did not come by `limit`.
bool ClearKeyCarriedOut(int pressed, std::chrono::steady_clock::time_point limit) {
    SimKeyPost(kClearKey, pressed);
    Rest& rest = PhoneRest();
    std::unique_lock<std::mutex> lock(rest.lock);
    // A rest counted after this looked at the mailbox after the post.
    rest.waiting.fetch_add(1);
    const std::uint64_t after = rest.count;
    const bool done = rest.reported.wait_until(lock, limit, [&] { return rest.keysDone > after; });
    rest.waiting.fetch_sub(1);
    return done;
}

// The host's navigations: handed to the phone, handed on by the start-URL
// application, and the last one carried out; whether the browser loads.
struct Navigations {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t handed = 0;
    std::uint64_t taken = 0;
    std::uint64_t carriedOut = 0;
    bool loading = false;
    bool followed = false;
    unsigned waiting = 0;  // waits in progress
};
Navigations& HostNavigations() {
    static Navigations navigations;
    return navigations;
}

// Under the lock: what has been handed on is carried out once nothing loads.
void NavigationsSettle(Navigations& n) {
    if (!n.loading) n.carriedOut = n.taken;
}

bool NavigationsCarriedOut(std::chrono::steady_clock::time_point limit) {
    Navigations& n = HostNavigations();
    std::unique_lock<std::mutex> lock(n.lock);
    const std::uint64_t handed = n.handed;
    if (n.carriedOut >= handed) return true;
    ++n.waiting;
    n.changed.notify_all();
    const bool done = n.changed.wait_until(lock, limit, [&] { return n.carriedOut >= handed; });
    --n.waiting;
    return done;
}

std::atomic<std::int32_t>* Set(SimCounterSet set) { return set == SimCounterSet::Browser ? g_browser : g_java; }

std::int32_t Add(SimCounterSet set, int index, std::int32_t n) {
    if (index < 0 || index >= kCounters) return 0;
    return Set(set)[index].fetch_add(n) + n;
}

void JavaCount(int index, int item, int n) {
    SimHost().statusItemUpdate(item, Add(SimCounterSet::Java, index, n));
}

}  // namespace

void SimCountersClear(SimCounterSet set) {
    for (int i = 0; i < kCounters; ++i) Set(set)[i].store(0);
}
void SimCounterAdd(SimCounterSet set, int index, std::int32_t n) { Add(set, index, n); }
std::int32_t SimCounterGet(SimCounterSet set, int index) {
    return index >= 0 && index < kCounters ? Set(set)[index].load() : 0;
}

void SimBrowserRequestCount(int n) {
    SimHost().statusNumberSet(SIM_ITEM_BROWSER_REQUESTS, Add(SimCounterSet::Browser, 0, n));
}
void SimBrowserResponseCount(int n) {
    SimHost().statusNumberSet(SIM_ITEM_BROWSER_RESPONSES, Add(SimCounterSet::Browser, 1, n));
}
void SimJavaHttpRequestCount(int n) { JavaCount(0, SIM_ITEM_JAVA_HTTP_REQUESTS, n); }
void SimJavaHttpResponseCount(int n) { JavaCount(1, SIM_ITEM_JAVA_HTTP_RESPONSES, n); }
void SimJavaBytesWritten(int n) { JavaCount(2, SIM_ITEM_JAVA_BYTES_WRITTEN, n); }
void SimJavaBytesRead(int n) { JavaCount(3, SIM_ITEM_JAVA_BYTES_READ, n); }

void SimJavaHeapSizeSet(std::int32_t size) { g_javaHeapSize.store(size); }

void SimJavaHeapReport(std::int32_t freeBytes) {
    SimHost().statusItemUpdate(SIM_ITEM_JAVA_HEAP_FREE, freeBytes);
    const std::int32_t size = freeBytes > 0 ? g_javaHeapSize.load() : 0;
    SimHost().statusItemUpdate(SIM_ITEM_JAVA_HEAP_SIZE, size);
    SimHost().statusItemUpdate(SIM_ITEM_JAVA_HEAP_USED, freeBytes > 0 ? size - freeBytes : 0);
}

void SimDeviceInfoRequest(void* record) {
    if (record) SimStatusPacketQueue(record);
}

void SimDeviceInfoEventPost(void* record) {
    if (record) SimPhone().uiEventPost(kDeviceInfoEvent, reinterpret_cast<SimWord>(record), 0, 0);
}

void SimDeviceInfoFill(void* record) {
    if (!record) return;
    auto* words = static_cast<std::int32_t*>(record);
    std::atomic_ref<std::int32_t> filled(words[SIM_DEVICE_INFO_FILLED]);
    if (filled.load(std::memory_order_acquire) != 0) return;
    const SimPhoneServices& phone = SimPhone();
    std::uint32_t allocated = 0, free = 0, flash = 0, applications = 0, games = 0;
    phone.heapFigures(&allocated, &free);
    phone.flashFree(&flash);
    phone.folderSize(SIM_FOLDER_APPLICATIONS, &applications);
    phone.folderSize(SIM_FOLDER_GAMES, &games);
    const std::uint32_t figures[5] = {allocated, free, flash, applications, games};
    for (int w = 0; w < 5; ++w) words[w] = static_cast<std::int32_t>(figures[w]);
    filled.store(1, std::memory_order_release);
}

void SimPaintDelaySet(std::int32_t ms) { g_paintDelay.store(ms); }
std::int32_t SimPaintDelayGet() { return g_paintDelay.load(); }
void SimPaintDelay() {
    const std::int32_t ms = g_paintDelay.load();
    if (ms > 0) host::sleep_ms(static_cast<std::uint32_t>(ms));
}

void SimSetPhoneIdle(std::int32_t value) { g_phoneIdle.store(value); }
std::int32_t SimPhoneIdle() { return g_phoneIdle.load(); }

void SimPhoneAtRest() {
    Rest& rest = PhoneRest();
    if (rest.waiting.load() == 0) return;
    std::uint64_t moment = 0;
    {
        std::lock_guard<std::mutex> lock(rest.lock);
        moment = ++rest.count;
    }
    // Outside the lock: the look may stop this thread at a task checkpoint.
    if (!KeyboardEmpty()) return;
    {
        std::lock_guard<std::mutex> lock(rest.lock);
        rest.keysDone = std::max(rest.keysDone, moment);
    }
    rest.reported.notify_all();
}

void SimHostNavigationsFollow() {
    Navigations& n = HostNavigations();
    std::lock_guard<std::mutex> lock(n.lock);
    n.followed = true;
}

void SimHostNavigationHanded() {
    Navigations& n = HostNavigations();
    std::lock_guard<std::mutex> lock(n.lock);
    if (n.followed) ++n.handed;
}

void SimHostNavigationNotHanded() {
    Navigations& n = HostNavigations();
    {
        std::lock_guard<std::mutex> lock(n.lock);
        if (n.handed > n.taken) --n.handed;
    }
    n.changed.notify_all();
}

void SimHostNavigationTaken() {
    Navigations& n = HostNavigations();
    {
        std::lock_guard<std::mutex> lock(n.lock);
        // A navigation the phone took without one handed (the start-up's, a
        // test's post) counts as handed.
        n.handed = std::max(n.handed, ++n.taken);
        NavigationsSettle(n);
    }
    n.changed.notify_all();
}

void SimBrowserLoadingSet(bool loading) {
    Navigations& n = HostNavigations();
    {
        std::lock_guard<std::mutex> lock(n.lock);
        n.loading = loading;
        NavigationsSettle(n);
    }
    n.changed.notify_all();
}

bool SimHostNavigationsCarriedOut(std::uint32_t limitMs) {
    return NavigationsCarriedOut(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs));
}

bool SimHostNavigationWaitSeenForTest(std::uint32_t limitMs) {
    Navigations& n = HostNavigations();
    std::unique_lock<std::mutex> lock(n.lock);
    return n.changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return n.waiting > 0; });
}

int QLNSDK_CancelApp() {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return static_cast<unsigned>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    const auto deadline = start + kBudget;
    // A navigation handed to the phone just before is carried out first: a
    // press while it loads would close the browser under it (the clear key
    // closes the screen in front), and the host was told of its history
    // entry but the server never saw its request.
    NavigationsCarriedOut(deadline);
    // A phone that stays idle over the check delay is done.
    if (SimPhoneIdle()) {
        host::sleep_ms(kCheckDelayMs);
        if (SimPhoneIdle()) {
            SimErrorPrintf("QLNSDK_CancelApp() idle after %u milliseconds\n", elapsed());
            return 0;
        }
    }
    // Each press goes in as the user's would, down and then up, the next
    // once the phone has carried out the one before: by then its screen
    // report has said whether it is idle. A press that left the screen as it
    // was will not be followed by one that changes it: the application in
    // front takes the clear key for something else, and the phone stays
    // where it is. A phone that does not come to
    // rest within the budget gets no further press; its release goes in all
    // the same.
    const char* outcome = "*STILL BUSY*";
    for (;;) {
        const std::uint64_t frames = SimDisplayFrameChanges();
        const bool down = ClearKeyCarriedOut(1, deadline);
        const bool up = ClearKeyCarriedOut(0, deadline);
        if (SimPhoneIdle()) {
            outcome = "idle";
            break;
        }
        if (!down || !up) break;
        if (SimDisplayFrameChanges() == frames) {
            outcome = "*STILL BUSY* (the clear key changed nothing)";
            break;
        }
    }
    SimErrorPrintf("QLNSDK_CancelApp() %s after %u milliseconds\n", outcome, elapsed());
    return 0;
}

void SimStatusCountersResetForTest() {
    SimCountersClear(SimCounterSet::Browser);
    SimCountersClear(SimCounterSet::Java);
    g_javaHeapSize.store(0);
    g_paintDelay.store(0);
    g_phoneIdle.store(1);
    Rest& rest = PhoneRest();
    std::lock_guard<std::mutex> lock(rest.lock);
    rest.count = rest.keysDone = 0;
    rest.waiting.store(0);
    Navigations& n = HostNavigations();
    std::lock_guard<std::mutex> navigations(n.lock);
    n.handed = n.taken = n.carriedOut = 0;
    n.loading = n.followed = false;
}
