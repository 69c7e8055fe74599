// Hardware ports and interrupt vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <stdexcept>
#include <vector>

#include "SimDisplayPort.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "os_test_support.h"

namespace hardware_test {

using namespace ostest;

namespace {

SimHandle NewPort(const char* name, std::uint32_t subCount = 0, const SimHandle* subs = nullptr) {
    SimHandle h = 0;
    EXPECT_EQ(HWCreate(name, "test", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                       KAVO_HW_NOT_BUFFERED, subCount, subs, &h),
              SIM_OK);
    return h;
}

// What the interrupt functions saw.
std::atomic<int> g_calls{0};
std::atomic<SimWord> g_port{0};
std::atomic<std::uint32_t> g_thread{0};
std::atomic<int> g_otherCalls{0};

void CountingInterrupt(SimWord port) {
    g_calls.fetch_add(1);
    g_port.store(port);
    g_thread.store(host::current_thread_id());
}

void OtherInterrupt(SimWord) { g_otherCalls.fetch_add(1); }

void ThrowingInterrupt(SimWord) { throw std::runtime_error("interrupt failed"); }

// Each test uses its own vector number.
std::uint32_t NewVector() {
    static std::atomic<std::uint32_t> next{700};
    const std::uint32_t v = next.fetch_add(1);
    EXPECT_EQ(IntVectorCreate(v), SIM_OK);
    return v;
}

void Attach(SimHandle port, std::uint32_t vector) {
    ASSERT_EQ(HWSetInterruptVector(port, vector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE),
              SIM_OK);
}

TEST(Port, HandlesFollowCreationOrderAndFreshPortsReadZero) {
    const SimHandle a = NewPort("fresh_a");
    const SimHandle b = NewPort("fresh_b");
    EXPECT_GE(a, SIM_HW_BASE);
    EXPECT_EQ(b, a + 1);
    std::uint8_t value = 0xEE;
    std::uint32_t length = 0;
    ASSERT_EQ(HWInput(a, &length, &value), SIM_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(value, 0);
    value = 0xEE;
    ASSERT_EQ(HWCheck(a, &length, &value), SIM_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(value, 0);
}

TEST(Port, InputWithSubPortsReadsOneBytePerSubPort) {
    SimHandle subs[3] = {NewPort("sub_0"), NewPort("sub_1"), NewPort("sub_2")};
    const SimHandle parent = NewPort("parent", 3, subs);
    std::memset(subs, 0, sizeof subs);  // the port keeps its own copy of the list
    const struct {
        std::uint32_t given;
        std::uint32_t expected;
    } cases[] = {{8, 3}, {2, 2}, {1, 1}, {0, 1}};
    for (const auto& c : cases) {
        std::uint8_t buffer[8];
        std::memset(buffer, 0xEE, sizeof buffer);
        std::uint32_t length = c.given;
        ASSERT_EQ(HWInput(parent, &length, buffer), SIM_OK);
        EXPECT_EQ(length, c.expected) << "given " << c.given;
        for (std::uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(buffer[i], i < c.expected ? 0 : 0xEE) << "given " << c.given << ", byte " << i;
        }
    }
}

// ---- What input ports keep ----

SimHandle NewInput(const char* name, std::uint32_t width, std::uint32_t length, std::uint32_t subCount = 0,
                   const SimHandle* subs = nullptr) {
    SimHandle h = 0;
    EXPECT_EQ(HWCreate(name, "test", KAVO_HW_DIRECTION_INPUT, width, length, KAVO_HW_NOT_BUFFERED, subCount, subs, &h),
              SIM_OK);
    return h;
}

using Bytes = std::vector<std::uint8_t>;

// HWInput with room for `room` bytes: its result and the bytes it gave.
struct Read {
    SimResult result;
    Bytes bytes;
    bool operator==(const Read&) const = default;
};
Read ReadPort(SimHandle port, std::uint32_t room) {
    std::uint8_t buffer[128];
    std::memset(buffer, 0xEE, sizeof buffer);
    std::uint32_t length = room;
    const SimResult result = HWInput(port, &length, buffer);
    return {result, Bytes(buffer, buffer + std::min<std::uint32_t>(length, sizeof buffer))};
}

// A port of known length keeps its last value, length x width bits in
// whole bytes, and gives it up to the reader's room; a shorter write leaves
// zeros behind it, a longer one is cut.
TEST(Port, InputOfKnownLengthKeepsItsLastValue) {
    struct Case {
        const char* name;
        std::uint32_t width, length;
        Bytes before, write;
        std::uint32_t room;
        Read expected;
    };
    const Case cases[] = {
        {"fresh key", 1, 1, {}, {}, 1, {SIM_OK, {0}}},
        {"key pressed", 1, 1, {}, {1}, 1, {SIM_OK, {1}}},
        {"key released", 1, 1, {1}, {0}, 1, {SIM_OK, {0}}},
        {"key with room for more", 1, 1, {}, {1}, 8, {SIM_OK, {1}}},
        {"longer write cut", 1, 1, {}, {7, 8}, 4, {SIM_OK, {7}}},
        {"11 bits keep 16", 11, 1, {}, {0x34, 0x12, 0x99}, 4, {SIM_OK, {0x34, 0x12}}},
        {"room 0 reads one byte", 11, 1, {}, {0x34, 0x12}, 0, {SIM_OK, {0x34}}},
        {"four bytes", 8, 4, {}, {1, 2, 3, 4}, 4, {SIM_OK, {1, 2, 3, 4}}},
        {"shorter write zero-fills", 8, 4, {5, 5, 5, 5}, {9}, 4, {SIM_OK, {9, 0, 0, 0}}},
        {"read up to the room", 8, 4, {}, {1, 2, 3, 4}, 2, {SIM_OK, {1, 2}}},
    };
    for (const Case& c : cases) {
        const SimHandle port = NewInput(c.name, c.width, c.length);
        for (const Bytes* write : {&c.before, &c.write}) {
            if (write->empty()) continue;
            ASSERT_EQ(HWOutput(port, static_cast<std::uint32_t>(write->size()), write->data()), SIM_OK);
        }
        EXPECT_EQ(ReadPort(port, c.room), c.expected) << c.name;
        // Reading takes nothing away.
        EXPECT_EQ(ReadPort(port, c.room), c.expected) << c.name << ", read again";
        std::uint8_t first = 0xEE;
        std::uint32_t length = 0;
        EXPECT_EQ(HWCheck(port, &length, &first), SIM_OK) << c.name;
        EXPECT_EQ(length, 1u) << c.name;
        EXPECT_EQ(first, c.expected.bytes[0]) << c.name;
    }
}

// A port of unknown length keeps each write as a message, at most 64 (the
// oldest dropped); a read takes the oldest whole or cut to the room; nothing
// waiting gives 22.
TEST(Port, InputOfUnknownLengthKeepsMessages) {
    const SimHandle port = NewInput("messages", 8, KAVO_HW_LENGTH_UNKNOWN);
    std::uint32_t length = 99;
    std::uint8_t first = 0xEE;
    EXPECT_EQ(HWCheck(port, &length, &first), SIM_WOKEN_EMPTY);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ReadPort(port, 8), (Read{SIM_WOKEN_EMPTY, {}}));

    ASSERT_EQ(HWOutput(port, 5, "hello"), SIM_OK);
    ASSERT_EQ(HWOutput(port, 3, "abc"), SIM_OK);
    ASSERT_EQ(HWOutput(port, 0, nullptr), SIM_OK);
    EXPECT_EQ(HWCheck(port, &length, &first), SIM_OK);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(first, 'h');
    EXPECT_EQ(ReadPort(port, 3), (Read{SIM_OK, Bytes{'h', 'e', 'l'}}));  // the rest is gone
    EXPECT_EQ(ReadPort(port, 64), (Read{SIM_OK, Bytes{'a', 'b', 'c'}}));
    EXPECT_EQ(HWCheck(port, &length, &first), SIM_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ReadPort(port, 8), (Read{SIM_OK, {}}));
    EXPECT_EQ(ReadPort(port, 8), (Read{SIM_WOKEN_EMPTY, {}}));

    for (std::uint8_t i = 0; i < 70; ++i) ASSERT_EQ(HWOutput(port, 1, &i), SIM_OK);
    for (std::uint8_t i = 6; i < 70; ++i) EXPECT_EQ(ReadPort(port, 1), (Read{SIM_OK, {i}}));
    EXPECT_EQ(ReadPort(port, 1), (Read{SIM_WOKEN_EMPTY, {}}));
}

// What the written port read when the interrupt function ran.
std::atomic<int> g_keyCalls{0};
std::atomic<std::uint8_t> g_keyRead{0xEE};
void KeyInterrupt(SimWord port) {
    std::uint8_t value = 0xEE;
    std::uint32_t length = 1;
    HWInput(static_cast<SimHandle>(port), &length, &value);
    g_keyRead.store(value);
    g_keyCalls.fetch_add(1);
}

// Output ports keep nothing. A write to a sub-port raises the vector of the
// port that lists it, once, with the written port's handle, after the
// sub-port kept the value; the listing port reads one byte per sub-port.
TEST(Port, SubPortWriteRaisesTheListingPortsVector) {
    const SimHandle output = NewPort("keeps_nothing");
    const std::uint8_t one = 1;
    ASSERT_EQ(HWOutput(output, 1, &one), SIM_OK);
    EXPECT_EQ(ReadPort(output, 4), (Read{SIM_OK, {0}}));

    SimHandle keys[3] = {NewInput("key_0", 1, 1), NewInput("key_1", 1, 1), NewInput("key_2", 1, 1)};
    const SimHandle column = NewInput("key_column", 1, 1, 3, keys);
    const std::uint32_t vector = NewVector();
    Attach(column, vector);
    IntVectorAttach(vector, &KeyInterrupt);
    IntVectorEnable(vector);
    g_keyCalls = 0;
    ASSERT_EQ(HWOutput(keys[1], 1, &one), SIM_OK);
    EXPECT_EQ(g_keyCalls.load(), 1);
    EXPECT_EQ(g_keyRead.load(), 1) << "the key kept the byte before the vector was raised";
    EXPECT_EQ(ReadPort(column, 3), (Read{SIM_OK, {0, 1, 0}}));
    EXPECT_EQ(ReadPort(column, 1), (Read{SIM_OK, {0}})) << "the column port's own value";
    const SimHandle lone = NewInput("lone_key", 1, 1);
    ASSERT_EQ(HWOutput(lone, 1, &one), SIM_OK);
    EXPECT_EQ(g_keyCalls.load(), 1) << "no vector, no listing port: nothing raised";
}

TEST(Port, OutputCallsTheEnabledVectorFunctionOnceOnTheWriter) {
    const SimHandle port = NewPort("irq_port");
    const std::uint32_t vector = NewVector();
    Attach(port, vector);
    EXPECT_EQ(IntVectorAttach(vector, &CountingInterrupt), nullptr);
    const char data[] = "abc";

    g_calls = 0;
    ASSERT_EQ(HWOutput(port, 3, data), SIM_OK);
    EXPECT_EQ(g_calls.load(), 0) << "a new vector is disabled";

    ASSERT_EQ(IntVectorEnable(vector), SIM_OK);
    ASSERT_EQ(HWOutput(port, 3, data), SIM_OK);
    EXPECT_EQ(g_calls.load(), 1) << "called once, before HWOutput returned";
    EXPECT_EQ(g_port.load(), port);
    EXPECT_EQ(g_thread.load(), host::current_thread_id());

    ASSERT_EQ(IntVectorDisable(vector), SIM_OK);
    ASSERT_EQ(HWOutput(port, 3, data), SIM_OK);
    EXPECT_EQ(g_calls.load(), 1);
}

TEST(Vector, AttachReturnsThePreviousFunction) {
    const std::uint32_t vector = NewVector();
    EXPECT_EQ(IntVectorAttach(vector, &CountingInterrupt), nullptr);
    EXPECT_EQ(IntVectorAttach(vector, &OtherInterrupt), &CountingInterrupt);
    EXPECT_EQ(IntVectorAttach(vector, &OtherInterrupt), &OtherInterrupt);
    EXPECT_EQ(IntVectorAttach(0, &OtherInterrupt), nullptr) << "vector 0";
    EXPECT_EQ(IntVectorAttach(99999, &OtherInterrupt), nullptr) << "unknown vector";
    EXPECT_EQ(IntVectorEnable(99999), SIM_OK);
    EXPECT_EQ(IntVectorSetClearType(vector, KAVO_INT_CLEAR_AUTOMATICALLY), SIM_OK);
    EXPECT_EQ(IntVectorSetPriority(vector, 3), SIM_OK);
    EXPECT_EQ(IntVectorIRQClear(vector), SIM_OK);
}

TEST(Vector, SameNumberTwiceUsesTheFirstSlot) {
    const std::uint32_t vector = NewVector();
    ASSERT_EQ(IntVectorCreate(vector), SIM_OK);
    const SimHandle port = NewPort("twice_port");
    Attach(port, vector);
    IntVectorAttach(vector, &OtherInterrupt);
    IntVectorEnable(vector);
    g_otherCalls = 0;
    ASSERT_EQ(HWOutput(port, 0, nullptr), SIM_OK);
    EXPECT_EQ(g_otherCalls.load(), 1);
}

TEST(Port, ExceptionOfTheInterruptFunctionIsCaught) {
    const SimHandle port = NewPort("throwing_port");
    const std::uint32_t vector = NewVector();
    Attach(port, vector);
    IntVectorAttach(vector, &ThrowingInterrupt);
    IntVectorEnable(vector);
    EXPECT_EQ(HWOutput(port, 1, "x"), SIM_OK);
}

// What an output handler saw.
struct OutputSeen {
    SimHandle port;
    std::vector<std::uint8_t> bytes;
};
std::vector<OutputSeen> g_outputs;
std::vector<OutputSeen> g_otherOutputs;
void RecordOutput(SimHandle port, std::uint32_t length, const void* data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    g_outputs.push_back({port, std::vector<std::uint8_t>(bytes, bytes + length)});
}
void RecordOtherOutput(SimHandle port, std::uint32_t length, const void* data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    g_otherOutputs.push_back({port, std::vector<std::uint8_t>(bytes, bytes + length)});
}

// A handler serves the ports of its name, created before or after it is
// set, and no other port; the port's vector is still raised after it; a new
// handler replaces the old one and null takes it away.
TEST(Port, OutputHandlersServeThePortsOfTheirName) {
    g_outputs.clear();
    g_otherOutputs.clear();
    const SimHandle before = NewPort("handled_port");
    const SimHandle other = NewPort("handled_port_2");
    EXPECT_EQ(HWOutputHandlerSet("handled_port", RecordOutput), SIM_OK);
    const SimHandle after = NewPort("handled_port");
    const std::uint32_t vector = NewVector();
    Attach(after, vector);
    IntVectorAttach(vector, &CountingInterrupt);
    IntVectorEnable(vector);
    g_calls = 0;

    const std::uint8_t one[] = {1, 2};
    const std::uint8_t two[] = {3};
    ASSERT_EQ(HWOutput(before, sizeof one, one), SIM_OK);
    ASSERT_EQ(HWOutput(other, sizeof one, one), SIM_OK);
    ASSERT_EQ(HWOutput(after, sizeof two, two), SIM_OK);
    ASSERT_EQ(g_outputs.size(), 2u);
    EXPECT_EQ(g_outputs[0].port, before);
    EXPECT_EQ(g_outputs[0].bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(g_outputs[1].port, after);
    EXPECT_EQ(g_outputs[1].bytes, (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(g_calls.load(), 1);

    EXPECT_EQ(HWOutputHandlerSet("handled_port", RecordOtherOutput), SIM_OK);
    ASSERT_EQ(HWOutput(before, sizeof two, two), SIM_OK);
    EXPECT_EQ(g_outputs.size(), 2u);
    ASSERT_EQ(g_otherOutputs.size(), 1u);
    EXPECT_EQ(g_otherOutputs[0].port, before);

    EXPECT_EQ(HWOutputHandlerSet("handled_port", nullptr), SIM_OK);
    ASSERT_EQ(HWOutput(after, sizeof two, two), SIM_OK);
    EXPECT_EQ(g_outputs.size() + g_otherOutputs.size(), 3u);
    EXPECT_EQ(g_calls.load(), 2);

    EXPECT_EQ(HWOutputHandlerSet(nullptr, RecordOutput), SIM_UNKNOWN_HANDLE);
    EXPECT_EQ(HWOutputHandlerSet("", RecordOutput), SIM_UNKNOWN_HANDLE);
}

TEST(Port, LightIndicatorAndTracedWrites) {
    SimDisplayPortHandlersSet();
    const SimHandle light = NewPort("KBD_LIGHT_INDICATOR");
    const std::uint8_t on = 7;
    ASSERT_EQ(HWOutput(light, 1, &on), SIM_OK);
    EXPECT_EQ(SimLightIndicatorGet(), 7);

    // With call tracing on, a write's data is traced as text: never read
    // beyond its length, even without a zero byte.
    const SimHandle port = NewPort("traced_port");
    const SimHandle display = NewPort("MatrixDisplay");
    SimTraceSetCallTracing(true);
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(HWOutput(port, sizeof unterminated, unterminated), SIM_OK);
    EXPECT_EQ(HWOutput(port, 0, nullptr), SIM_OK);
    const std::uint32_t frame[2] = {1, 2};
    EXPECT_EQ(HWOutput(display, sizeof frame, frame), SIM_OK);
    SimTraceSetCallTracing(false);
}

// Whether a write would reach anyone, each way one can, against the port's
// own writes (the handler called, the vector raised).
TEST(Port, OutputIsObservedWhileAWriteWouldReachAnyone) {
    const SimHandle plain = NewPort("unobserved_port");
    EXPECT_FALSE(HWOutputObserved(plain));
    EXPECT_FALSE(HWOutputObserved(SimHandle(plain + 1000)));
    EXPECT_TRUE(HWOutputObserved(NewInput("observed_input", 1, 1)));

    SimTraceSetCallTracing(true);
    EXPECT_TRUE(HWOutputObserved(plain));
    SimTraceSetCallTracing(false);

    g_outputs.clear();
    const SimHandle handled = NewPort("observed_handled");
    EXPECT_EQ(HWOutputHandlerSet("observed_handled", RecordOutput), SIM_OK);
    EXPECT_TRUE(HWOutputObserved(handled));
    EXPECT_EQ(HWOutputHandlerSet("observed_handled", nullptr), SIM_OK);
    EXPECT_FALSE(HWOutputObserved(handled));

    // A vector counts from the moment a write would call its function.
    const SimHandle sub = NewPort("observed_sub");
    const SimHandle listing = NewPort("observed_listing", 1, &sub);
    const std::uint32_t vector = NewVector();
    Attach(listing, vector);
    EXPECT_FALSE(HWOutputObserved(sub)) << "a new vector is disabled";
    IntVectorAttach(vector, &CountingInterrupt);
    EXPECT_FALSE(HWOutputObserved(sub));
    IntVectorEnable(vector);
    EXPECT_TRUE(HWOutputObserved(listing));
    EXPECT_TRUE(HWOutputObserved(sub)) << "the listing port's vector";
    g_calls = 0;
    const std::uint8_t one = 1;
    ASSERT_EQ(HWOutput(sub, 1, &one), SIM_OK);
    EXPECT_EQ(g_calls.load(), 1);
    IntVectorDisable(vector);
    EXPECT_FALSE(HWOutputObserved(sub));
}

TEST(Port, UnknownHandles) {
    std::uint8_t value = 0;
    std::uint32_t length = 1;
    // The last port made is known, the next handle not yet.
    const SimHandle last = NewPort("last_made");
    EXPECT_EQ(HWInput(last, &length, &value), SIM_OK);
    for (SimHandle h : {SimHandle(0), SimHandle(SIM_HW_BASE - 1), SimHandle(SIM_HW_BASE + SIM_HW_MAX_ENTRIES),
                        SimHandle(last + 1)}) {
        EXPECT_EQ(HWInput(h, &length, &value), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(HWCheck(h, &length, &value), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(HWOutput(h, 1, &value), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(HWSetInterruptVector(h, 5, 0, 0, 0, 0, 0, 0), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(HWDelete(h), SIM_OK) << h;
    }
}

TEST(Port, CapacityIsFatal) {
    UseThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            const SimHandle first = NewPort("first");
            ChildCheck(first == SIM_HW_BASE, "first port handle is 5000");
            while (SimHWCount() < SIM_HW_MAX_ENTRIES) NewPort("filler");
            NewPort("one_too_many");
        },
        testing::ExitedWithCode(host::kFatalExitCode),
        "Cannot store hardware definition - increase SIM_HW_MAX_ENTRIES");
    EXPECT_EXIT(
        {
            for (std::uint32_t i = 1; i <= SIM_INT_MAX_ENTRIES + 1; ++i) IntVectorCreate(i);
        },
        testing::ExitedWithCode(host::kFatalExitCode),
        "Cannot store interrupt definition - increase SIM_INT_MAX_ENTRIES");
}

}  // namespace

}  // namespace hardware_test
