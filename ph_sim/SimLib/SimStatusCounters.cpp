#include "SimStatusCounters.h"

#include <atomic>

#include "SimCommManager.h"
#include "SimDisplayPort.h"
#include "SimHostBridge.h"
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
constexpr std::uint32_t kPressMs = 600;
constexpr std::uint32_t kReleaseMs = 200;
constexpr std::uint32_t kBudgetMs = 5000;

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

int QLNSDK_CancelApp() {
    std::uint32_t elapsed = 0;
    std::uint32_t checkDelay = kCheckDelayMs;
    bool wasIdle = false;
    bool idleAtEnd = false;
    for (;;) {
        // Check: a phone that stays idle over the check delay is done.
        if (SimPhoneIdle()) {
            host::sleep_ms(checkDelay);
            if (SimPhoneIdle()) {
                elapsed += checkDelay;
                idleAtEnd = true;
                break;
            }
            if (wasIdle) elapsed = 0;
        } else if (wasIdle) {
            elapsed = 0;
        }
        if (elapsed >= kBudgetMs) break;
        SimKeyPost(kClearKey, 1);
        host::sleep_ms(kPressMs);
        elapsed += kPressMs;
        wasIdle = SimPhoneIdle() != 0;
        checkDelay = wasIdle ? 0 : kCheckDelayMs;
        SimKeyPost(kClearKey, 0);
        host::sleep_ms(kReleaseMs);
        elapsed += kReleaseMs;
    }
    SimErrorPrintf("QLNSDK_CancelApp() %s after %u milliseconds\n", idleAtEnd ? "idle" : "*STILL BUSY*", elapsed);
    return 0;
}

void SimStatusCountersResetForTest() {
    SimCountersClear(SimCounterSet::Browser);
    SimCountersClear(SimCounterSet::Java);
    g_javaHeapSize.store(0);
    g_paintDelay.store(0);
    g_phoneIdle.store(1);
}
