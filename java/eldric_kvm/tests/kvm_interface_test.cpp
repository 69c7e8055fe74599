// The operations natives and the port use (vm_interface.h), on a fake port
// of the test's own: its clock steps to the next wake time when no thread
// can run, its fatal hook is a minimal error exit that unwinds to the
// guard, and the natives of NativeProbe (loaded as a class of the image)
// pop their arguments and push their results as the phone's natives do.
// One table of cases for each operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SimHostBridge.h"
#include "SimStatusCounters.h"
#include "cldc_natives.h"
#include "kvm.h"
#include "kvm_image.h"
#include "kvm_test_support.h"
#include "vm_interface.h"
#include "vm_state.h"

namespace {

// The hooks' shared state: MakeOptions hands its address over as the hook context, the hooks write
// to it and the tests read it after a run. Tests that loop over a table reset it with `port =
// FakePort{}`, which assigns in place, so g_port and the context pointer stay valid.
struct FakePort {
    std::string console;
    std::vector<std::string> fatals;
    std::vector<int> fatal_codes;
    // The wait hook moves this forward and nothing else does, so sleeping threads cost no real
    // time. Expected wake times count from this start, as in 1000000 + 10.
    std::int64_t clock = 1000000;
    std::vector<std::int64_t> waits;  // the wake times the wait hook was given
    // Called by the wait hook when no thread can run; true: go on.
    std::function<bool()> idle;

    // The cast is unchecked: hooks.context must point to a FakePort, as MakeOptions sets it.
    static FakePort& Of(void* c) { return *static_cast<FakePort*>(c); }
};

// For CurrentTimeMillis, which gets no hook context. It is set from SetUp to TearDown and null
// outside a test.
FakePort* g_port = nullptr;

// ---- The probe's natives ----

// play0(IIJI[BII)I on an instance: popped last first.
void Play0(kvm::NativeCall&) {
    // The pops run through the descriptor backwards, from the last int down to `this`. One pop out
    // of order, or a long popped as an int, would shift the arguments below it.
    const std::int32_t loop = kvm::vm_pop_int();
    const std::int32_t gain = kvm::vm_pop_int();
    const kvm::Ref data = kvm::vm_pop_ref();
    const std::int32_t freq = kvm::vm_pop_int();
    const std::int64_t duration = kvm::vm_pop_long();
    const std::int32_t format = kvm::vm_pop_int();
    const std::int32_t type = kvm::vm_pop_int();
    const kvm::Ref self = kvm::vm_pop_ref();
    // A null array counts as length -1, which the test's first row expects: 8 + 1000 - 7 = 1001.
    const std::int32_t length =
        data ? static_cast<std::int32_t>(kvm::active_vm()->array_length(data)) : -1;
    // The differing weights make swapped arguments change the sum. It is 64 bits wide because of
    // duration; folding the high half into the low one below lets a wrong high word of the long
    // show in the int result.
    const std::int64_t sum = type + 10 * format + duration + 3 * freq + 7 * length + 11 * gain + 13 * loop;
    // A null receiver pushes -999, which then fails the comparison with the sum below.
    kvm::vm_push_int(self ? static_cast<std::int32_t>(sum ^ (sum >> 32)) : -999);
    // The top word is the result just pushed.
    const std::uint32_t* top = kvm::vm_stack_top();
    // ASSERT_NE leaves the native at once on a null pointer, so the next line can dereference it.
    // It compiles here because the function returns void.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(*top), static_cast<std::int32_t>(sum ^ (sum >> 32)));
}

void ResultThenRaise(kvm::NativeCall&) {
    // The result goes on the stack before the raise, so the test can tell a dropped result from
    // one that reached the Java caller.
    kvm::vm_push_int(99);
    kvm::vm_raise_exception("java/lang/SecurityException");
}

void Rooted(kvm::NativeCall&) {
    const std::int32_t n = kvm::vm_pop_int();
    std::string text;
    // The letters repeat from 'a' after 26, so a length of 300 still gives plain one-byte
    // characters and the Java length equals n.
    for (std::int32_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
    kvm::Ref s = kvm::vm_string_new(text.data(), text.size());
    kvm::Ref extra = 0;
    // No allocation may come between making the string and pushing its cell: until then nothing
    // but this local refers to it.
    kvm::vm_temp_root_reserve(2);
    kvm::vm_temp_root_push(&s);
    kvm::vm_temp_root_push(&extra);
    // Each round overwrites the last array, which turns into garbage. An array of 100 ints takes
    // 12 + 400 bytes, rounded up to 416, so the loop uses 8320 bytes and gives the collector
    // chances to free an unrooted string.
    for (int i = 0; i < 20; ++i) extra = kvm::vm_array_new(kvm::vm_primitive_array_class_get('I'), 100);
    // The count is not restored here: the interpreter does it.
    kvm::vm_push_ref(s);
}

void ReserveTempRoots(kvm::NativeCall&) {
    const std::int32_t n = kvm::vm_pop_int();
    // Static, because the pushed addresses stay in the root list until the interpreter restores
    // the count, which is after this function has returned. The cells hold 0, which the
    // collector's Mark skips.
    static kvm::Ref cells[60];
    // With n = 51 this call is fatal and unwinds to the guard, so no cell is pushed and no result
    // reaches the stack.
    kvm::vm_temp_root_reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && i < 60; ++i) kvm::vm_temp_root_push(&cells[i]);
    // The count includes whatever was pushed before the native ran, so the expected 50 also shows
    // that it started from 0.
    kvm::vm_push_int(static_cast<std::int32_t>(kvm::vm_temp_root_count()));
}

// More cells than the 20 that can be locked, so that the 21st lock has a cell to fail on. They are
// global so that the test can unlock them after a fatal exit has left the native.
kvm::Ref g_global_cells[25];

void LockGlobalRoots(kvm::NativeCall&) {
    const std::int32_t n = kvm::vm_pop_int();
    // With n = 21 the last round is fatal and unwinds from here, leaving 20 cells locked and
    // skipping the unlock loop below.
    for (std::int32_t i = 0; i < n && i < 25; ++i) kvm::vm_global_root_lock(&g_global_cells[i]);
    // Locking a locked cell again takes no other cell.
    if (n > 0) kvm::vm_global_root_lock(&g_global_cells[0]);
    // One unlock for each cell, cell 0 included, although it was locked twice: locks are not
    // counted.
    for (std::int32_t i = 0; i < n && i < 25; ++i) kvm::vm_global_root_unlock(&g_global_cells[i]);
    kvm::vm_push_int(n);
}

// The suspended Thread object that the test's idle callback resumes, or 0 when none waits. It is a
// global root because temporary roots do not outlast the native.
kvm::Ref g_waiter = 0;

void WaitForAnswer(kvm::NativeCall&) {
    // A placeholder for the answer. The native returns before the thread stops, so its result word
    // must already be on the stack for the callback to overwrite.
    kvm::vm_push_int(0);
    g_waiter = kvm::vm_current_thread();
    kvm::vm_global_root_lock(&g_waiter);
    kvm::vm_thread_suspend_current();
}

// The suspension is still pending when the resume comes, so the two cancel out and the thread runs
// on with 7 as its result.
void SuspendAndResume(kvm::NativeCall&) {
    kvm::vm_thread_suspend_current();
    kvm::vm_thread_resume(kvm::vm_current_thread());
    kvm::vm_push_int(7);
}

// The running thread is neither suspended nor about to be, which makes this resume fatal.
void ResumeSelf(kvm::NativeCall&) { kvm::vm_thread_resume(kvm::vm_current_thread()); }

int g_cleanups = 0;
int g_second_cleanups = 0;
// Kept alive by a global root until FirstCleanup unlocks it, which ties the second callback to a
// later collection than the first.
kvm::Ref g_locked = 0;

void SecondCleanup(kvm::Ref*) { ++g_second_cleanups; }

// Runs after the collection that found its object dead. That collection had already marked the
// locked object, so unlocking here cannot make SecondCleanup due in the same round.
void FirstCleanup(kvm::Ref* object) {
    ++g_cleanups;
    EXPECT_NE(*object, 0u);
    // The locked object goes with the next collection.
    kvm::vm_global_root_unlock(&g_locked);
    // Once unlocked, the reference no longer keeps its object alive, so it must not be used again.
    g_locked = 0;
}

void RegisterCleanups(kvm::NativeCall&) {
    kvm::ClassInfo* c = kvm::vm_class_get("java/lang/Object");
    kvm::Ref dropped = kvm::vm_object_new(c);
    // The next allocation may collect, so `dropped` needs a root until it is registered. The
    // interpreter takes the root away after the native, and with it the last hold on the object.
    kvm::vm_temp_root_push(&dropped);
    g_locked = kvm::vm_object_new(c);
    kvm::vm_global_root_lock(&g_locked);
    kvm::vm_cleanup_register(&dropped, FirstCleanup);
    kvm::vm_cleanup_register(&g_locked, SecondCleanup);
}

int g_many_cleanups = 0;

void CountCleanup(kvm::Ref* object) {
    EXPECT_NE(*object, 0u);
    ++g_many_cleanups;
}

void RegisterMany(kvm::NativeCall&) {
    const std::int32_t n = kvm::vm_pop_int();
    kvm::ClassInfo* c = kvm::vm_class_get("java/lang/Object");
    for (std::int32_t i = 0; i < n; ++i) {
        kvm::Ref dropped = kvm::vm_object_new(c);
        // The registration stores the reference and not the cell, so a cell local to the loop body
        // is enough. Being registered before the next allocation, an object collected while the
        // loop still runs is counted too.
        kvm::vm_cleanup_register(&dropped, CountCleanup);
    }
}

void FieldsThroughLookup(kvm::NativeCall&) {
    const kvm::Ref p = kvm::vm_pop_ref();
    kvm::ClassInfo* c = kvm::vm_class_get("NativeProbe");
    const kvm::FieldRecord* counter = kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("counter", "I"));
    const kvm::FieldRecord* shared = kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("shared", "I"));
    // Same name, other descriptor: the key covers both, so this lookup has to find nothing. If it
    // finds a field, the native returns -1.
    const kvm::FieldRecord* none = kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("counter", "J"));
    std::int32_t instance = 0, statik = 0;
    // The two locations are used differently: an instance field's is an offset to add to the
    // object's address, a static field's is an address in itself. The object's address is read at
    // once, since an allocation could make it invalid.
    std::memcpy(&instance, kvm::vm_object_address(p) + counter->location, 4);
    std::memcpy(&statik, reinterpret_cast<const void*>(shared->location), 4);
    kvm::vm_push_int(none ? -1 : instance * 100 + statik);
}

void NewArray(kvm::NativeCall&) {
    const std::int32_t n = kvm::vm_pop_int();
    kvm::vm_push_ref(kvm::vm_array_new(kvm::vm_primitive_array_class_get('Z'), n));
}

// Java reads the same clock that the wait hook steps, so the times the programs print are exact.
void CurrentTimeMillis(kvm::NativeCall&) { kvm::vm_push_long(g_port->clock); }

// The descriptors must agree with what the natives pop and push: name and signature together pick
// the function, but the function itself cannot check the types.
const kvm::NativeMethod kProbeMethods[] = {
    {"play0", "(IIJI[BII)I", Play0},
    {"resultThenRaise", "()I", ResultThenRaise},
    {"rooted", "(I)Ljava/lang/String;", Rooted},
    {"reserveTempRoots", "(I)I", ReserveTempRoots},
    {"lockGlobalRoots", "(I)I", LockGlobalRoots},
    {"waitForAnswer", "()I", WaitForAnswer},
    {"suspendAndResume", "()I", SuspendAndResume},
    {"resumeSelf", "()V", ResumeSelf},
    {"registerCleanups", "()V", RegisterCleanups},
    {"registerMany", "(I)V", RegisterMany},
    {"fieldsThroughLookup", "(LNativeProbe;)I", FieldsThroughLookup},
    {"newArray", "(I)[I", NewArray},
};
const kvm::NativeTable kProbe = {"NativeProbe", kProbeMethods, sizeof kProbeMethods / sizeof kProbeMethods[0]};
const kvm::NativeMethod kSystemMethods[] = {{"currentTimeMillis", "()J", CurrentTimeMillis}};
const kvm::NativeTable kSystem = {"java/lang/System", kSystemMethods, 1};

// A VM with the probe, on the fake port.
class Interface : public ::testing::Test {
protected:
    void SetUp() override {
        g_port = &port;
        // An ASSERT that fails in SetUp makes googletest skip the test body, so no VM is built
        // from an empty class file.
        probe_bytes = kvm_test::ReadFile(kvm_test::CompiledPrograms() + "/NativeProbe.class");
        ASSERT_FALSE(probe_bytes.empty());
    }
    void TearDown() override { g_port = nullptr; }

    kvm::Options MakeOptions() {
        kvm::Options o;
        o.image = &kvm::system_image();
        // The options hold a pointer into probe_bytes, not a copy. The string must stay unchanged
        // until the VM is gone, which holds because it is a fixture member and the VMs are locals
        // of the test bodies.
        o.system_classes.push_back({"NativeProbe", reinterpret_cast<const std::uint8_t*>(probe_bytes.data()),
                                    static_cast<std::uint32_t>(probe_bytes.size())});
        o.class_path.push_back(kvm_test::CompiledPrograms());
        // The assignment replaces the whole list, so it has to come before cldc_natives_add, or it
        // would drop tables already put there.
        o.natives = {&kProbe, &kSystem};
        eldric_api::cldc_natives_add(o);
        o.hooks.context = &port;
        // The hooks are lambdas without captures that get all their state through the context
        // argument.
        o.hooks.console = [](void* c, int ch) { FakePort::Of(c).console.push_back(static_cast<char>(ch)); };
        // The text and code are recorded first, because vm_error_raise throws when a guard is set
        // and does not come back. Without a guard it returns, and so does this hook.
        o.hooks.fatal = [](void* c, const char* text, int code) {
            FakePort::Of(c).fatals.push_back(text);
            FakePort::Of(c).fatal_codes.push_back(code);
            kvm::vm_error_raise(code);
        };
        o.hooks.time_ms = [](void* c) { return FakePort::Of(c).clock; };
        // The order of the checks matters. A runnable thread goes on with the clock untouched;
        // otherwise the clock jumps to the next wake time, say from 1000000 to 1000010; without a
        // later wake time the idle callback may provide work; failing that, the hook yields and
        // vm_interpret returns 5.
        o.hooks.wait = [](void* c, std::int64_t wake) {
            FakePort& p = FakePort::Of(c);
            p.waits.push_back(wake);
            if (kvm::vm_threads_runnable()) return kvm::kWaitGoOn;
            if (wake > p.clock) {
                p.clock = wake;
                return kvm::kWaitGoOn;
            }
            // The callback is tested first because calling an empty std::function throws.
            if (p.idle && p.idle()) return kvm::kWaitGoOn;
            return kvm::kWaitYield;
        };
        // An uncaught exception lands in the console text, so the tests that compare the whole
        // console fail on it.
        o.hooks.uncaught = [](void* c, kvm::Vm& vm, kvm::Ref e) {
            FakePort::Of(c).console += "uncaught " + vm.class_name_of(e);
        };
        return o;
    }

    struct Run {
        int guard = 0;         // the guard's code, 0 when the slice returned
        // Stays at -1 if the first slice ends in a fatal exit, since the exception skips the
        // assignment.
        int interpreted = -1;  // what vm_interpret returned
    };
    // Starts NativeProbe.name and runs slices until every thread ended or a
    // fatal exit (at most 200: a thread left suspended never ends).
    Run Start(kvm::Vm& vm, const char* name, const char* descriptor, const std::vector<std::uint32_t>& args = {}) {
        // Checks use EXPECT here because ASSERT does not compile in a function that returns a
        // value. Arguments are raw stack words: a long takes two, low word first.
        std::string error;
        EXPECT_TRUE(vm.ok()) << vm.error();
        EXPECT_TRUE(vm.start_static("NativeProbe", name, descriptor, args, &error)) << error;
        Run r;
        for (int slices = 0; slices < 200; ++slices) {
            r.guard = kvm::vm_error_guard([&] { r.interpreted = kvm::vm_interpret(); });
            // Only 5, the answer after a yield, asks for another slice; 2 means that the threads
            // have ended. A fatal exit stops the loop through the guard's code and leaves
            // `interpreted` as the slice before left it.
            if (r.guard || r.interpreted != 5) break;
        }
        return r;
    }

    // Both members outlive the VMs, which are locals of the test bodies and hold pointers to them.
    FakePort port;
    std::string probe_bytes;
};

TEST_F(Interface, PopAndPushTakeLongsAsTwoWordsAndThisBelowTheFirstArgument) {
    const struct {
        std::int32_t type, format;
        std::int64_t duration;
        std::int32_t freq, length, gain, loop;
    } cases[] = {
        {8, 0, 1000, 0, -1, 0, 0},
        {1, 2, 0x123456789ABLL, 440, 16, 3, 4},
        {-5, 7, -1, 65535, 0, -9, 1},
    };
    for (const auto& c : cases) {
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        // Unsigned, so that the split into words is well defined for a negative value: -1 gives
        // 0xFFFFFFFF twice. 0x123456789AB gives the low word 0x456789AB and the high word 0x123.
        const auto d = static_cast<std::uint64_t>(c.duration);
        const Run r = Start(vm, "play", "(IIJIIII)I",
                            {static_cast<std::uint32_t>(c.type), static_cast<std::uint32_t>(c.format),
                             static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d >> 32),
                             static_cast<std::uint32_t>(c.freq), static_cast<std::uint32_t>(c.length),
                             static_cast<std::uint32_t>(c.gain), static_cast<std::uint32_t>(c.loop)});
        EXPECT_EQ(r.guard, 0);
        EXPECT_EQ(r.interpreted, 2);
        // The same formula as in Play0; the two must change together. The third row gives -5 + 70
        // - 1 + 196605 + 0 - 99 + 13 = 196583, whose high half is 0, so the fold leaves it as it
        // is.
        const std::int64_t sum = c.type + 10 * c.format + c.duration + 3 * c.freq + 7 * c.length + 11 * c.gain + 13 * c.loop;
        EXPECT_EQ(static_cast<std::int32_t>(vm.result_word()), static_cast<std::int32_t>(sum ^ (sum >> 32)));
    }
}

TEST_F(Interface, AnExceptionRaisedAfterTheResultIsThrownAndTheResultDropped) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    const Run r = Start(vm, "raiseAfterResult", "()I");
    EXPECT_EQ(r.guard, 0);
    EXPECT_EQ(r.interpreted, 2);
    // Caught, with the 99 the native pushed never stored.
    EXPECT_EQ(static_cast<std::int32_t>(vm.result_word()), -1);
}

TEST_F(Interface, RaisingAClassThatIsNoThrowableOfTheImageIsFatal) {
    const struct {
        const char* name;
        bool fatal;
    } cases[] = {
        {"java/lang/IllegalArgumentException", false},
        {"java/lang/String", true},
        {"java/lang/NoSuchThing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the fatal texts of the row before; the check for exactly one entry depends on it.
        port = FakePort{};
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        ASSERT_TRUE(vm.ok());
        // Called with neither a native nor a guard active. The fatal hook therefore returns and
        // the test goes on to read what it recorded.
        kvm::vm_raise_exception(c.name);
        if (!c.fatal) {
            EXPECT_TRUE(port.fatals.empty());
        } else {
            ASSERT_EQ(port.fatals.size(), 1u);
            EXPECT_EQ(port.fatals[0], std::string("Illegal exception name ") + c.name);
        }
    }
}

TEST_F(Interface, TheTemporaryRootsKeepTheirObjectsAndTheCountIsRestoredAfterTheNative) {
    // The second round collects at every allocation, so a string that is not rooted would be freed
    // for certain and not just by chance.
    for (const bool every : {false, true}) {
        for (const std::int32_t n : {0, 1, 300}) {
            SCOPED_TRACE(n);
            kvm::Options o = MakeOptions();
            o.collect_every_allocation = every;
            kvm::Vm vm(o);
            const Run r = Start(vm, "rootedLength", "(I)I", {static_cast<std::uint32_t>(n)});
            EXPECT_EQ(r.interpreted, 2);
            EXPECT_EQ(static_cast<std::int32_t>(vm.result_word()), n);
            // Rooted leaves two cells pushed, so 0 here shows that the interpreter took them off.
            EXPECT_EQ(kvm::vm_temp_root_count(), 0u);
        }
    }
}

TEST_F(Interface, FiftyTemporaryRootsAndTwentyGlobalRootsAreTheLimits) {
    const struct {
        const char* method;
        std::uint32_t n;
        const char* fatal;  // null: none
        std::int32_t result;
    } cases[] = {
        {"tempRoots", 50, nullptr, 50},
        {"tempRoots", 51, "Temporary root overflow", 0},
        {"globalRoots", 20, nullptr, 20},
        {"globalRoots", 21, "Global root overflow", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.n));
        port = FakePort{};
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        const Run r = Start(vm, c.method, "(I)I", {c.n});
        if (c.fatal) {
            EXPECT_EQ(r.guard, 1);
            ASSERT_EQ(port.fatals.size(), 1u);
            EXPECT_EQ(port.fatals[0], c.fatal);
            // A fatal error is final for the VM: a later run reports it again instead of going on.
            EXPECT_EQ(vm.run(), kvm::RunResult::kFatal);
        } else {
            EXPECT_EQ(r.guard, 0);
            EXPECT_EQ(r.interpreted, 2);
            // The streamed text is evaluated only when the check fails, so indexing the otherwise
            // empty list does no harm.
            EXPECT_TRUE(port.fatals.empty()) << port.fatals[0];
            EXPECT_EQ(static_cast<std::int32_t>(vm.result_word()), c.result);
        }
        // A fatal lock leaves the native before its own unlock loop, so 20 cells can still be
        // locked here. The loop covers all 25, locked or not.
        for (kvm::Ref& cell : g_global_cells) kvm::vm_global_root_unlock(&cell);
    }
}

TEST_F(Interface, TheEventQueueHoldsFortyTriplesAndRemoveDropsEveryEqualOne) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.ok());
    const struct {
        std::vector<std::array<std::int32_t, 3>> put;
        std::array<std::int32_t, 3> removed;  // {0,0,0}: nothing removed
        std::vector<std::array<std::int32_t, 3>> left;
        int refused;
    } cases[] = {
        {{{1, 1, 53}, {3, 3, 0}, {1, 1, 53}, {1, 2, 53}}, {1, 1, 53}, {{3, 3, 0}, {1, 2, 53}}, 0},
        {{{6, 0, 0}}, {6, 0, 0}, {}, 0},
        {{{2, 2, 2}, {2, 2, 3}}, {0, 0, 0}, {{2, 2, 2}, {2, 2, 3}}, 0},
    };
    for (const auto& c : cases) {
        // The rows share one VM, so each must start from an empty queue.
        kvm::vm_event_queue_clear();
        int refused = 0;
        for (const auto& e : c.put) refused += kvm::vm_event_queue_put(e[0], e[1], e[2]) ? 0 : 1;
        // The all-zero triple marks a row that removes nothing, so no row can test the removal of
        // {0, 0, 0}.
        if (c.removed != std::array<std::int32_t, 3>{0, 0, 0})
            kvm::vm_event_queue_remove(c.removed[0], c.removed[1], c.removed[2]);
        EXPECT_EQ(refused, c.refused);
        for (const auto& e : c.left) {
            std::int32_t t = 0, s = 0, v = 0;
            ASSERT_TRUE(kvm::vm_event_queue_get(t, s, v));
            EXPECT_EQ((std::array<std::int32_t, 3>{t, s, v}), e);
        }
        std::int32_t t, s, v;
        // The queue must be empty by now: anything a removal missed beyond the expected triples
        // would come out here.
        EXPECT_FALSE(kvm::vm_event_queue_get(t, s, v));
    }
    // Full at 40, in order, around the ring's end.
    kvm::vm_event_queue_clear();
    // Seven puts and seven gets leave the queue empty but with its start moved on, so the forty
    // triples below run across the ring's end.
    for (int i = 0; i < 7; ++i) kvm::vm_event_queue_put(9, 9, 9);
    for (int i = 0; i < 7; ++i) {
        std::int32_t t, s, v;
        kvm::vm_event_queue_get(t, s, v);
    }
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(kvm::vm_event_queue_put(1, i % 3, i)) << i;
    EXPECT_FALSE(kvm::vm_event_queue_put(1, 1, 40));
    // The values are all different, so each removal drops one triple: 40 - 2 = 38. The freed room
    // takes the value 40 that was refused before, and the 39 values left run from 2 to 40.
    kvm::vm_event_queue_remove(1, 0, 0);
    kvm::vm_event_queue_remove(1, 1, 1);
    EXPECT_EQ(kvm::vm_event_queue_count(), 38u);
    EXPECT_TRUE(kvm::vm_event_queue_put(1, 1, 40));
    std::vector<std::int32_t> values;
    for (std::int32_t t, s, v; kvm::vm_event_queue_get(t, s, v);) values.push_back(v);
    ASSERT_EQ(values.size(), 39u);
    EXPECT_EQ(values.front(), 2);
    EXPECT_EQ(values.back(), 40);
}

TEST_F(Interface, ASuspendedThreadGetsTheAnswerACallbackWritesIntoItsTopWord) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    int answered = 0;
    // The callback: when nothing can run, the answer arrives.
    port.idle = [&] {
        // Answers once. With no waiter, or after the answer, it returns false, which makes the
        // wait hook yield.
        if (!g_waiter || answered) return false;
        // The thread is not running, so this is its saved stack. The answer has to be written
        // before the resume lets the thread read it.
        std::uint32_t* top = kvm::vm_thread_stack_top(g_waiter);
        EXPECT_NE(top, nullptr);
        EXPECT_EQ(*top, 0u);  // the native's provisional result
        *top = 42;
        // Copied because the cell is zeroed before the resume. Nothing allocates between the
        // unlock and the resume, so the Thread object cannot be collected meanwhile.
        const kvm::Ref thread = g_waiter;
        kvm::vm_global_root_unlock(&g_waiter);
        g_waiter = 0;
        kvm::vm_thread_resume(thread);
        ++answered;
        return true;
    };
    const Run r = Start(vm, "answer", "()I");
    EXPECT_EQ(r.guard, 0);
    EXPECT_EQ(r.interpreted, 2);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(port.console, "42");
    EXPECT_EQ(vm.result_word(), 42u);
}

TEST_F(Interface, AResumeBeforeTheNativeReturnedCancelsTheSuspension) {
    const struct {
        const char* method;
        const char* descriptor;
        const char* fatal;
        std::uint32_t result;
    } cases[] = {
        {"suspendResume", "()I", nullptr, 7},
        {"resumeRunning", "()I", "Attempting to resume a non-suspended thread", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        port = FakePort{};
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        const Run r = Start(vm, c.method, c.descriptor);
        if (c.fatal) {
            EXPECT_EQ(r.guard, 1);
            ASSERT_EQ(port.fatals.size(), 1u);
            EXPECT_EQ(port.fatals[0], c.fatal);
        } else {
            EXPECT_EQ(r.guard, 0);
            EXPECT_EQ(r.interpreted, 2);
            EXPECT_EQ(vm.result_word(), c.result);
        }
    }
}

TEST_F(Interface, ACleanupCallbackRunsOnceAfterTheCollectionAndMayUnlockARoot) {
    // The counters are globals that outlive each test and VM, so they are reset before use.
    g_cleanups = g_second_cleanups = 0;
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    const Run r = Start(vm, "collectTwice", "()I");
    EXPECT_EQ(r.interpreted, 2);
    // The first gc finds the dropped object; its callback unlocks the other,
    // which the second gc finds.
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(g_second_cleanups, 1);
    // Two more collections show that a callback is not run again for an object already dealt with.
    vm.collect();
    vm.collect();
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(g_second_cleanups, 1);
}

TEST_F(Interface, CleanupRegistrationsHaveNoFixedLimit) {
    for (const std::int32_t n : {16, 17, 200}) {
        SCOPED_TRACE(n);
        g_many_cleanups = 0;
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        const Run r = Start(vm, "collectMany", "(I)I", {static_cast<std::uint32_t>(n)});
        EXPECT_EQ(r.guard, 0);
        EXPECT_EQ(r.interpreted, 2);
        EXPECT_TRUE(port.fatals.empty());
        EXPECT_EQ(g_many_cleanups, n);
    }
}

TEST_F(Interface, FieldRecordsGiveAnInstanceFieldsOffsetAndAStaticFieldsAddress) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    const Run r = Start(vm, "fields", "()I");
    EXPECT_EQ(r.interpreted, 2);
    // The probe's instance field holds 31 and its static field 12, so the result is 3112; a lookup
    // that mixed up the two would give another number.
    EXPECT_EQ(vm.result_word(), 31u * 100 + 12);
}

TEST_F(Interface, ArraysAreZeroFilledAndTheirLengthIsChecked) {
    const struct {
        std::int32_t length;
        std::int32_t result;
    } cases[] = {{0, 0}, {5, 5}, {-1, -1}, {16777216, -2}, {16777217, -3}};
    {
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        // The newarray code and the descriptor letter must lead to the same class object, not just
        // to an equal one.
        EXPECT_EQ(kvm::vm_primitive_array_class_get(10), kvm::vm_primitive_array_class_get('I'));
        EXPECT_EQ(kvm::vm_primitive_array_class_get(4), kvm::vm_primitive_array_class_get('Z'));
        EXPECT_EQ(kvm::vm_primitive_array_class_get(6), nullptr);  // float
        EXPECT_EQ(kvm::vm_primitive_array_class_get('L'), nullptr);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        const Run r = Start(vm, "arrayLength", "(I)I", {static_cast<std::uint32_t>(c.length)});
        EXPECT_EQ(r.interpreted, 2);
        EXPECT_EQ(static_cast<std::int32_t>(vm.result_word()), c.result);
    }
}

TEST_F(Interface, StringContentsTakeAtMost511BytesAndNeverCutACharacter) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.ok());
    const std::string e_acute = "\xC3\xA9";
    // The limit is 511 because the 512-byte buffer also holds the closing zero. 509 letters and a
    // two-byte character fill it exactly; after 510 letters that character would need 512 and is
    // left out whole, giving 510. Likewise 508 letters leave no room for four bytes.
    const struct {
        std::string text;
        std::size_t got;  // bytes of vm_string_contents_get
    } cases[] = {
        {std::string(511, 'a'), 511},
        {std::string(512, 'a'), 511},
        {std::string(509, 'a') + e_acute, 511},
        {std::string(510, 'a') + e_acute, 510},
        {std::string(508, 'a') + "\xF0\x9F\x98\x80", 508},  // a surrogate pair: four bytes
        {"", 0},
    };
    for (const auto& c : cases) {
        kvm::Ref s = kvm::vm_string_new(c.text.data(), c.text.size());
        ASSERT_NE(s, 0u);
        // Copied into a std::string because the next call overwrites the VM's buffer.
        const std::string got = kvm::vm_string_contents_get(s);
        EXPECT_EQ(got.size(), c.got);
        EXPECT_EQ(got, c.text.substr(0, c.got));
    }
    // The copy: size one above the length fits, the length itself is fatal.
    const kvm::Ref s = kvm::vm_string_new("h\xC3\xA9llo", 6);
    char buffer[8];
    // The text has five characters but six bytes, so with the closing zero it needs 7. The size
    // counts UTF-8 bytes, not characters.
    EXPECT_EQ(kvm::vm_error_guard([&] { kvm::vm_string_contents_copy(s, buffer, 7); }), 0);
    EXPECT_STREQ(buffer, "h\xC3\xA9llo");
    EXPECT_EQ(kvm::vm_error_guard([&] { kvm::vm_string_contents_copy(s, buffer, 6); }), 1);
    // One recorded fatal error in all, so the copy with size 7 raised none.
    ASSERT_EQ(port.fatals.size(), 1u);
    EXPECT_EQ(port.fatals[0], "Buffer overflow in getStringContentsSafely()");
}

TEST_F(Interface, FatalErrorsEndInTheErrorExitWithTheirCodes) {
    const struct {
        void (*fatal)();
        const char* text;
        int code;
    } cases[] = {
        {[] { kvm::vm_fatal_error("Main class not found"); }, "Main class not found", 1},
        {[] { kvm::vm_fatal_out_of_memory(); }, "Out of memory", 7},
    };
    for (const auto& c : cases) {
        port = FakePort{};
        kvm::Options o = MakeOptions();
        kvm::Vm vm(o);
        ASSERT_TRUE(vm.ok());
        EXPECT_EQ(kvm::vm_error_guard(c.fatal), c.code);
        ASSERT_EQ(port.fatals.size(), 1u);
        EXPECT_EQ(port.fatals[0], c.text);
        // The VM keeps the text for itself as well, apart from what it passed to the hook.
        EXPECT_EQ(vm.fatal_text(), c.text);
    }
}

TEST_F(Interface, AnErrorExitWithoutAGuardReturns) {
    EXPECT_FALSE(kvm::vm_error_guard_active());
    kvm::vm_error_raise(3);  // returns
    // Guards nest: the inner one takes the 9 and the outer function goes on, until the 7 unwinds
    // to the outer guard. The last check shows that the depth is back to zero after both unwinds.
    EXPECT_EQ(kvm::vm_error_guard([] {
                  EXPECT_TRUE(kvm::vm_error_guard_active());
                  EXPECT_EQ(kvm::vm_error_guard([] { kvm::vm_error_raise(9); }), 9);
                  kvm::vm_error_raise(7);
              }),
              7);
    EXPECT_FALSE(kvm::vm_error_guard_active());
}

TEST(Handles, AHandleOfAnotherKindOrAStaleOneReadsAsNone) {
    int a = 0, b = 0;
    const std::uint32_t ha = kvm::vm_handle_new(kvm::HandleKind::kGraphics, &a);
    const std::uint32_t hb = kvm::vm_handle_new(kvm::HandleKind::kFont, &b);
    EXPECT_EQ(kvm::vm_handle_get(ha, kvm::HandleKind::kGraphics), &a);
    EXPECT_EQ(kvm::vm_handle_get(hb, kvm::HandleKind::kFont), &b);
    EXPECT_EQ(kvm::vm_handle_get(ha, kvm::HandleKind::kFont), nullptr);
    EXPECT_EQ(kvm::vm_handle_get(0, kvm::HandleKind::kGraphics), nullptr);
    // A number that vm_handle_new did not give out must read as null too.
    EXPECT_EQ(kvm::vm_handle_get(ha + 0x100000, kvm::HandleKind::kGraphics), nullptr);
    kvm::vm_handle_free(ha);
    EXPECT_EQ(kvm::vm_handle_get(ha, kvm::HandleKind::kGraphics), nullptr);
    // The slot again, with a new generation: the old handle stays stale.
    const std::uint32_t hc = kvm::vm_handle_new(kvm::HandleKind::kGraphics, &b);
    EXPECT_NE(hc, ha);
    EXPECT_EQ(kvm::vm_handle_get(ha, kvm::HandleKind::kGraphics), nullptr);
    EXPECT_EQ(kvm::vm_handle_get(hc, kvm::HandleKind::kGraphics), &b);
    // The table does not belong to a VM, so entries left in it would stay for later tests.
    kvm::vm_handle_free(hb);
    kvm::vm_handle_free(hc);
}

// ---- Threads on the stepped clock ----

TEST_F(Interface, SleepersWakeInTheOrderOfTheirTimesOnThePortsClock) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    // The number after each @ is the milliseconds on the fake clock since the program's start. The
    // clock jumps from one wake time to the next, so the whole run takes no real waiting.
    const Run r = Start(vm, "sleepers", "()I");
    EXPECT_EQ(r.guard, 0);
    EXPECT_EQ(r.interpreted, 2);
    // Equal times in the order they went to sleep; the timed wait at 25.
    EXPECT_EQ(port.console, "1@10 3@10 2@20 w@25 0@30 ");
    EXPECT_EQ(vm.result_word(), 30u);
    // While all slept, the wait hook was given the earliest wake time.
    EXPECT_NE(std::find(port.waits.begin(), port.waits.end(), 1000000 + 10), port.waits.end());
}

TEST_F(Interface, AHigherPriorityRunsFirstAndEqualPrioritiesTakeTurns) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    const Run r = Start(vm, "priorities", "()I");
    EXPECT_EQ(r.interpreted, 2);
    // H comes before L by priority, whatever order they were started in; then a and b share a
    // priority and alternate, three turns each.
    EXPECT_EQ(port.console, "HLababab");
    EXPECT_EQ(vm.result_word(), 1u);  // only the main thread is left
}

TEST_F(Interface, OnThePhoneSystemExitThrowsSecurityException) {
    kvm::Options o = MakeOptions();
    kvm::Vm vm(o);
    const Run r = Start(vm, "exitDenied", "()I");
    EXPECT_EQ(r.interpreted, 2);
    EXPECT_EQ(vm.result_word(), 1u);
}

// ---- The heap figures ----

struct HeapItems {
    std::vector<std::pair<int, int>> updates;
    // The bridge callback gets only an item and a value, no context, so it finds the list through
    // this static pointer. The pointer must be set before the bridge is registered and cleared
    // after it is unregistered.
    static HeapItems*& Self() {
        static HeapItems* self = nullptr;
        return self;
    }
};

TEST_F(Interface, AtAHeapOf64KbLiveDataBeyondItGetOutOfMemoryAndEveryCollectionIsReported) {
    HeapItems items;
    HeapItems::Self() = &items;
    SimHostBridge bridge{};
    bridge.statusItemUpdate = [](int item, int value) { HeapItems::Self()->updates.emplace_back(item, value); };
    // Registered before the VM is built, because the first three updates come from its set-up.
    SimHostBridgeRegister(&bridge);
    std::size_t collections = 0, free_bytes = 0;
    std::int32_t kept = 0;
    {
        kvm::Options o = MakeOptions();
        o.heap_size = 65536;
        kvm::Vm vm(o);
        const Run r = Start(vm, "liveBeyondHeap", "()I");
        // The thread ends normally, so the program itself deals with the OutOfMemoryError and
        // returns how many blocks it kept.
        EXPECT_EQ(r.interpreted, 2);
        kept = static_cast<std::int32_t>(vm.result_word());
        collections = vm.collections();
        free_bytes = vm.heap_free();
    }
    SimHostBridgeRegister(nullptr);
    HeapItems::Self() = nullptr;
    // 4 KB blocks: fewer than 16 fit beside the VM's own objects.
    EXPECT_GT(kept, 5);
    // 65536 / 4096 = 16 blocks would need the whole heap, with nothing left for headers and the
    // VM's own objects.
    EXPECT_LT(kept, 16);
    EXPECT_GE(collections, 1u);
    // Three items after set-up and after each collection.
    ASSERT_EQ(items.updates.size(), 3 * (collections + 1));
    // Straight after set-up 8 bytes are in use, so free and used are 65528 and 8.
    EXPECT_EQ(items.updates[0], (std::pair<int, int>{SIM_ITEM_JAVA_HEAP_FREE, 65536 - 8}));
    EXPECT_EQ(items.updates[1], (std::pair<int, int>{SIM_ITEM_JAVA_HEAP_SIZE, 65536}));
    EXPECT_EQ(items.updates[2], (std::pair<int, int>{SIM_ITEM_JAVA_HEAP_USED, 8}));
    // The start of the last group of three: with two collections there are 9 updates and this is
    // 6.
    const std::size_t last = items.updates.size() - 3;
    EXPECT_EQ(items.updates[last].first, SIM_ITEM_JAVA_HEAP_FREE);
    EXPECT_EQ(items.updates[last + 1].second, 65536);
    EXPECT_EQ(items.updates[last].second + items.updates[last + 2].second, 65536);
    // Allocations after the last collection can only lower the free figure, so the reported one is
    // the upper bound.
    EXPECT_GE(static_cast<std::size_t>(items.updates[last].second), free_bytes);
}

// Threads that sleep leave the VM waiting with nothing to run: the heap
// they hold by then is reported, though no collection ran; a wait with the
// figures unchanged reports nothing new.
TEST_F(Interface, TheHeapInUseIsReportedWhenEveryThreadWaits) {
    HeapItems items;
    HeapItems::Self() = &items;
    SimHostBridge bridge{};
    bridge.statusItemUpdate = [](int item, int value) { HeapItems::Self()->updates.emplace_back(item, value); };
    SimHostBridgeRegister(&bridge);
    std::size_t collections = 0;
    std::size_t waits = 0;
    {
        kvm::Options o = MakeOptions();
        o.heap_size = 65536;
        kvm::Vm vm(o);
        const Run r = Start(vm, "sleepers", "()I");
        EXPECT_EQ(r.interpreted, 2);
        collections = vm.collections();
        waits = port.waits.size();
    }
    SimHostBridgeRegister(nullptr);
    HeapItems::Self() = nullptr;
    // A collection would send reports of its own, and the checks below could then pass without any
    // report from a wait.
    ASSERT_EQ(collections, 0u) << "the figures after set-up and collections alone would tell";
    // After the set-up's three items (8 bytes used), at least one report of
    // the threads' heap, each as free, size and used that add up.
    ASSERT_GE(items.updates.size(), 6u);
    ASSERT_EQ(items.updates.size() % 3, 0u);
    EXPECT_EQ(items.updates[2], (std::pair<int, int>{SIM_ITEM_JAVA_HEAP_USED, 8}));
    // Starts at 3 to pass over the set-up's group, whose 8 used bytes would fail the check for
    // more than 8.
    for (std::size_t i = 3; i < items.updates.size(); i += 3) {
        EXPECT_EQ(items.updates[i].first, SIM_ITEM_JAVA_HEAP_FREE);
        EXPECT_EQ(items.updates[i + 1], (std::pair<int, int>{SIM_ITEM_JAVA_HEAP_SIZE, 65536}));
        EXPECT_EQ(items.updates[i + 2].first, SIM_ITEM_JAVA_HEAP_USED);
        EXPECT_GT(items.updates[i + 2].second, 8) << "the threads and their objects are in use";
        EXPECT_EQ(items.updates[i].second + items.updates[i + 2].second, 65536);
        // The first report after set-up has no earlier wait report to differ from, so the
        // comparison begins with the second.
        if (i > 3) EXPECT_NE(items.updates[i].second, items.updates[i - 3].second) << "a report only on a change";
    }
    // Leaving out the set-up's group, the number of reports must be strictly below the number of
    // waits: at least one wait found the figures unchanged and stayed silent.
    EXPECT_LT(items.updates.size() / 3 - 1, waits) << "at most one report a wait";
}

}  // namespace
