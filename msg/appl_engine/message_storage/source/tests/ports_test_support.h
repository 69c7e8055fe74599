// What the storage ports' tests share: observers of every storage event
// interface that note each call in one log, a StorageEvents that notes
// each operation, stand-ins for a message reference and a task's message
// storage, the engine's trace kept per case, and pointer bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "engine_trace.h"
#include "storage_observers.h"

namespace ports_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes pointer_bytes(const void* p) {
    Bytes b(sizeof p);
    std::memcpy(b.data(), &p, sizeof p);
    return b;
}
inline void* pointer_of(const Bytes& b) {
    void* p = nullptr;
    if (b.size() == sizeof p) std::memcpy(&p, b.data(), sizeof p);
    return p;
}

// One observer call as it arrived: the observer (by its indication, or 1
// for StorageEvents), the operation's slot and its arguments.
struct Noted {
    int observer;
    int operation;
    OocWord a = 0;
    OocWord b = 0;
    bool operator==(const Noted&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Noted& n) {
    return out << "{" << n.observer << "." << n.operation << " " << n.a << " " << n.b << "}";
}
using NoteLog = std::vector<Noted>;

inline OocWord W(const void* p) { return reinterpret_cast<OocWord>(p); }

// A message reference: the transaction manager it is bound to.
struct TestReference : ReferenceBinding {
    void set_transaction_manager(TransactionManager* manager) override { bound = manager; }
    TransactionManager* bound = nullptr;
};
// A task's message storage with the transaction manager given.
struct TestStorage : StorageTransactionSource {
    explicit TestStorage(TransactionManager* m) : manager(m) {}
    TransactionManager* transaction_manager() const override { return manager; }
    TransactionManager* manager;
};
// Transaction managers only compared: addresses of these.
inline TransactionManager* manager_at(int& place) { return reinterpret_cast<TransactionManager*>(&place); }

// Each notes its calls; a reference argument of observer 3 is noted with
// the manager it is bound to at the moment of the call as b, the request
// observer's keeps that manager apart.
struct Observers {
    NoteLog log;
    struct O3 : StorageObserver3 {
        NoteLog* log;
        int event1() override { return log->push_back({3, 1}), 1; }
        int event2(ReferenceBinding* r) override {
            log->push_back({3, 2, W(r), W(r ? static_cast<TestReference*>(r)->bound : nullptr)});
            return 1;
        }
        int event3(OocWord a, OocWord b) override { return log->push_back({3, 3, a, b}), 1; }
    } o3;
    struct O4 : StorageObserver4 {
        NoteLog* log;
        int event1() override { return log->push_back({4, 1}), 1; }
        int event2() override { return log->push_back({4, 2}), 1; }
    } o4;
    struct O5 : StorageObserver5 {
        NoteLog* log;
        int event1() override { return log->push_back({5, 1}), 1; }
    } o5;
    struct O6 : StorageObserver6 {
        NoteLog* log;
        int event1() override { return log->push_back({6, 1}), 1; }
        int event2() override { return log->push_back({6, 2}), 1; }
    } o6;
    struct O7 : StorageRequestObserver {
        NoteLog* log;
        int event1(ReferenceBinding* r, OocWord b) override {
            log->push_back({7, 1, W(r), b});
            bound = r ? static_cast<TestReference*>(r)->bound : nullptr;
            return 1;
        }
        int event2() override { return log->push_back({7, 2}), 1; }
        int event3(OocWord a, OocWord b) override { return log->push_back({7, 3, a, b}), 1; }
        int event4(OocWord a) override { return log->push_back({7, 4, a}), 1; }
        TransactionManager* bound = nullptr;
    } o7;
    struct O8 : StorageListingObserver {
        NoteLog* log;
        int event1(OocWord a) override { return log->push_back({8, 1, a}), 1; }
    } o8;
    Observers() { o3.log = o4.log = o5.log = o6.log = o7.log = o8.log = &log; }
};

// Notes each operation as {1, slot, first argument, second argument}; a
// reference argument as its address, with the manager it was bound to
// when it arrived kept apart.
struct TestEvents : StorageEvents {
    NoteLog log;
    TransactionManager* bound = nullptr;
    void subscribe_3(StorageObserver3* o) override { log.push_back({1, 1, W(o)}); }
    void subscribe_6(StorageObserver6* o) override { log.push_back({1, 2, W(o)}); }
    void subscribe_4(StorageObserver4* o) override { log.push_back({1, 3, W(o)}); }
    void subscribe_5(StorageObserver5* o) override { log.push_back({1, 4, W(o)}); }
    void request_a() override { log.push_back({1, 5}); }
    void start_listing(StorageListingObserver* o) override { log.push_back({1, 6, W(o)}); }
    void continue_listing(StorageListingObserver* o) override { log.push_back({1, 7, W(o)}); }
    void request_b() override { log.push_back({1, 8}); }
    void request_c() override { log.push_back({1, 9}); }
    void request_d(StorageRequestObserver* o, OocWord v) override { log.push_back({1, 10, W(o), v}); }
    void request_e(StorageRequestObserver* o, ReferenceBinding* r) override {
        log.push_back({1, 11, W(o), W(r)});
        bound = r ? static_cast<TestReference*>(r)->bound : nullptr;
    }
};

// The engine's trace lines of the case, and the engine heap given back.
class PortsCase : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        lines().clear();
        engine_trace_hook_set([](const char*, const char* text) { lines().push_back(text); });
    }
    void TearDown() override {
        engine_trace_hook_set(nullptr);
        EngineHeapCase::TearDown();
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static int lines_with(const char* text) {
        int n = 0;
        for (const auto& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace ports_test
