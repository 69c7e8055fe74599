// A host bridge for tests: records what the runtime hands up and keeps the
// queued records until the test takes them.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SimHostBridge.h"

// Stands in for the host side of the simulator by registering a table of static functions that
// record what they are called with. The table holds plain functions, so they find the current
// instance through one static pointer, and only one instance may live at a time. Most callbacks go
// through a helper that takes the lock and appends to a vector or raises a counter; the two
// display callbacks go straight to function pointers set by the test. A test creates the object
// before the runtime calls the bridge, triggers work, waits on the state list, then inspects what
// was recorded.
class FakeHostBridge {
public:
    // Owns its record: destroying the fake or erasing an entry deletes the record with it.
    struct Queued {
        SimHostCallback callback;
        std::unique_ptr<SimHostRecord> record;
    };

    FakeHostBridge() {
        // Set before registering, since a callback may come as soon as the table is in place and
        // needs the instance. The destructor undoes the two steps in reverse.
        Self() = this;
        SimHostBridgeRegister(&kTable);
    }
    ~FakeHostBridge() {
        SimHostBridgeRegister(nullptr);
        Self() = nullptr;
    }

    // Results the bridge gives.
    int pushResult = 0;
    int initInstanceResult = 1;
    int windowUsedResult = 0;

    // Guards the recorded lists and counters below. A test that reads them directly while the
    // runtime is still running must hold it too.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> states;
    std::vector<Queued> queued;
    std::vector<std::string> traces;
    std::vector<std::pair<int, int>> lcdInits;
    std::vector<std::vector<std::uint8_t>> lcdFrames;
    int initInstances = 0;
    std::vector<std::int64_t> instanceIds;
    int showSettings = 0;
    std::vector<int> debugViews;
    std::vector<int> vibrations;
    std::vector<std::string> gateways;
    std::vector<std::string> proxies;
    std::vector<int> proxyEnabled;
    int windowCloses = 0;
    // Where the display's initialisation and frames go (none: nowhere); set
    // before the power-on, for the window's own services.
    void (*displayInit)(int width, int height) = nullptr;
    void (*displayFrame)(const void* frame, float light) = nullptr;

    // Waits until `states` holds `count` entries, up to a minute.
    bool WaitStates(std::size_t count) {
        // The count covers every state since construction, not new ones only: with two states
        // already recorded, waiting for 2 returns at once.
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return states.size() >= count; });
    }

    template <typename Record>
    const Record* RecordAt(std::size_t i) {
        // The lock covers only the lookup. The returned pointer stays owned by the queue and holds
        // while its entry does; growth of the vector moves the owner, not the record. Null means
        // an index past the end or a record of another type.
        std::lock_guard<std::mutex> guard(lock);
        return i < queued.size() ? dynamic_cast<const Record*>(queued[i].record.get()) : nullptr;
    }

    // The browser's responses to `url` queued so far: their from-cache
    // flags, in order.
    std::vector<int> ResponseFlags(const std::string& url) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<int> flags;
        for (const Queued& q : queued) {
            if (const auto* r = dynamic_cast<const SimResponseRecord*>(q.record.get()); r && r->requestUrl == url)
                flags.push_back(r->flag);
        }
        return flags;
    }

private:
    static FakeHostBridge*& Self() {
        static FakeHostBridge* self = nullptr;
        return self;
    }
    // Runs a step on the live instance under its lock and passes on the step's result. The lock is
    // not recursive, so a step must not call back into a method that takes it.
    template <typename Fn>
    static auto With(Fn fn) {
        FakeHostBridge& f = *Self();
        std::lock_guard<std::mutex> guard(f.lock);
        return fn(f);
    }

    static int Push(SimHostCallback callback, SimHostRecord* record) {
        return With([&](FakeHostBridge& f) {
            // On a refusal the record is not wrapped, so it stays the caller's; a return of 0
            // means the queue has taken ownership.
            if (f.pushResult != 0) return f.pushResult;
            f.queued.push_back({callback, std::unique_ptr<SimHostRecord>(record)});
            return 0;
        });
    }
    static int State(int state) {
        With([&](FakeHostBridge& f) {
            f.states.push_back(state);
            f.changed.notify_all();
            return 0;
        });
        return 0;
    }
    static int LcdInit(int w, int h) {
        return With([&](FakeHostBridge& f) { f.lcdInits.emplace_back(w, h); return 0; });
    }
    static int LcdChanged(int, const std::uint8_t* bytes, std::size_t length) {
        // Copies the frame, so the caller may reuse its buffer after the call.
        return With([&](FakeHostBridge& f) { f.lcdFrames.emplace_back(bytes, bytes + length); return 0; });
    }
    static void Trace(const char* text) {
        With([&](FakeHostBridge& f) { f.traces.emplace_back(text); return 0; });
    }
    static int InitInstance() {
        return With([&](FakeHostBridge& f) { ++f.initInstances; return f.initInstanceResult; });
    }
    static int InstanceId(std::int64_t id) {
        return With([&](FakeHostBridge& f) { f.instanceIds.push_back(id); return 0; });
    }
    static int ShowSettings() {
        return With([&](FakeHostBridge& f) { ++f.showSettings; return 0; });
    }
    static void DebugViews(int shown) {
        With([&](FakeHostBridge& f) { f.debugViews.push_back(shown); return 0; });
    }
    static void Vibration(int on) {
        With([&](FakeHostBridge& f) { f.vibrations.push_back(on); return 0; });
    }
    static void Gateway(const char* text) {
        With([&](FakeHostBridge& f) { f.gateways.emplace_back(text ? text : ""); return 0; });
    }
    static void Proxy(const char* text) {
        With([&](FakeHostBridge& f) { f.proxies.emplace_back(text ? text : ""); return 0; });
    }
    static void ProxyEnabled(int flag) {
        With([&](FakeHostBridge& f) { f.proxyEnabled.push_back(flag); return 0; });
    }
    static int WindowUsed() {
        return With([&](FakeHostBridge& f) { return f.windowUsedResult; });
    }
    static void WindowClose() {
        With([&](FakeHostBridge& f) { ++f.windowCloses; return 0; });
    }
    static void Size(int, int) {}
    static void DisplayInit(int width, int height) {
        // Called without the lock, so the test's function may use the fake's locking methods; it
        // also runs on the caller's thread.
        if (FakeHostBridge* f = Self(); f && f->displayInit) f->displayInit(width, height);
    }
    static void DisplayFrame(const void* frame, float light) {
        if (FakeHostBridge* f = Self(); f && f->displayFrame) f->displayFrame(frame, light);
    }
    static void Text(const char*) {}
    static int Zero() { return 0; }

    // Filled by position: the entries must follow the member order of SimHostBridge. It is static,
    // so the registered address does not depend on an instance's lifetime.
    static constexpr SimHostBridge kTable = {
        Push,  State, LcdInit, LcdChanged, Trace,        InitInstance, InstanceId, ShowSettings, DebugViews, Vibration,
        DisplayInit, DisplayFrame, Size, Size, Gateway, Text, Zero, Proxy, ProxyEnabled, WindowUsed,
        WindowClose,
    };
};
