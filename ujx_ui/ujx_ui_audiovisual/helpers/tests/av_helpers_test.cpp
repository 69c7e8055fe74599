// The helpers: the range ordering against a widget that records its
// attribute events, and the two traces against the monitor as built (its
// trace indications taken apart as a tool on the link would).
#include <gtest/gtest.h>

#include <vector>

#include "av_helpers.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"
#include "ooc.h"

namespace {

// A widget of three attributes that answers get (0x7242) and set (0x724F)
// and records every event it gets.
struct FakeWidget {
    // Chooses the handlers: the same layout serves kFakeClass and kWatchClass, which differ only
    // in how they answer a get.
    const OocClass* cls;
    std::uint16_t minimum, maximum, value;
};
// One event as a handler received it. A get is recorded with value 0, so a whole exchange can be
// compared as a list.
struct Seen {
    std::uint16_t event, attr, value;
    bool operator==(const Seen&) const = default;
};
// Shared by the handlers of both classes, which only append to it; a test that compares it has to
// clear it before the call.
std::vector<Seen> g_seen;

// Points into the widget itself, so get and set share one mapping. An unknown id gives null, which
// FakeGet answers with 0xFFFF and FakeSet ignores.
std::uint16_t* Slot(FakeWidget* w, OocWord attr) {
    switch (attr) {
        case AV_ATTR_RANGE_MINIMUM: return &w->minimum;
        case AV_ATTR_RANGE_MAXIMUM: return &w->maximum;
        case AV_ATTR_RANGE_VALUE: return &w->value;
        default: return nullptr;
    }
}
OocWord FakeGet(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    // Recorded before the lookup, so a request for an unknown attribute shows up in the list too.
    g_seen.push_back({id, static_cast<std::uint16_t>(a1), 0});
    std::uint16_t* s = Slot(static_cast<FakeWidget*>(o), a1);
    return s ? *s : 0xFFFF;
}
OocWord FakeSet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    g_seen.push_back({id, static_cast<std::uint16_t>(a1), static_cast<std::uint16_t>(a2)});
    if (std::uint16_t* s = Slot(static_cast<FakeWidget*>(o), a1)) *s = static_cast<std::uint16_t>(a2);
    return 0;
}
const OocEvent kFakeEvents[] = {{0x7242, FakeGet}, {0x724F, FakeSet}, {0, nullptr}};
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 2, sizeof(FakeWidget), "FakeRangeWidget"};

constexpr std::uint16_t kGet = 0x7242, kSet = 0x724F;
constexpr std::uint16_t kMin = AV_ATTR_RANGE_MINIMUM, kMax = AV_ATTR_RANGE_MAXIMUM, kVal = AV_ATTR_RANGE_VALUE;

TEST(VolumeLimits, OrdersRangeAndValueWritingOnlyWhatChanges) {
    struct Case {
        std::uint16_t minimum, maximum, value;
        std::uint16_t want_minimum, want_maximum, want_value;
        std::vector<Seen> sets;  // the set-attribute events, in order
    };
    // The rows 5, 3, 4 and 5, 3, 9 end alike by different branches: once the maximum is 5, the
    // value 4 is raised to the minimum and 9 is lowered to the maximum. In 5, 4, 5 the raised
    // maximum already admits the value, so one set is enough.
    const Case cases[] = {
        {2, 10, 7, 2, 10, 7, {}},
        {2, 10, 10, 2, 10, 10, {}},
        {2, 10, 2, 2, 10, 2, {}},
        {2, 10, 11, 2, 10, 10, {{kSet, kVal, 10}}},
        {2, 10, 12, 2, 10, 10, {{kSet, kVal, 10}}},
        {2, 10, 1, 2, 10, 2, {{kSet, kVal, 2}}},
        {2, 10, 0, 2, 10, 2, {{kSet, kVal, 2}}},
        {5, 3, 4, 5, 5, 5, {{kSet, kMax, 5}, {kSet, kVal, 5}}},
        {5, 3, 9, 5, 5, 5, {{kSet, kMax, 5}, {kSet, kVal, 5}}},
        {5, 4, 5, 5, 5, 5, {{kSet, kMax, 5}}},
        {4, 4, 4, 4, 4, 4, {}},
        // Unsigned 16-bit: 0xFFFF is the largest value, not -1.
        {0, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, {}},
        {0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, {{kSet, kMax, 0xFFFF}, {kSet, kVal, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        FakeWidget w{&kFakeClass, c.minimum, c.maximum, c.value};
        g_seen.clear();
        // No case uses 0xAAAA, so an output left unwritten fails the comparisons below.
        std::uint16_t lo = 0xAAAA, hi = 0xAAAA, v = 0xAAAA;
        tonebr_volume_limits(&lo, &hi, &v, &w);
        const std::string name = std::to_string(c.minimum) + "," + std::to_string(c.maximum) + "," +
                                 std::to_string(c.value);
        EXPECT_EQ(lo, c.want_minimum) << name;
        EXPECT_EQ(hi, c.want_maximum) << name;
        EXPECT_EQ(v, c.want_value) << name;
        // The widget holds what was returned.
        EXPECT_EQ(w.minimum, lo) << name;
        EXPECT_EQ(w.maximum, hi) << name;
        EXPECT_EQ(w.value, v) << name;
        // Reads first, minimum, maximum, value; then only the sets.
        std::vector<Seen> want = {{kGet, kMin, 0}, {kGet, kMax, 0}, {kGet, kVal, 0}};
        want.insert(want.end(), c.sets.begin(), c.sets.end());
        // Comparing the whole list also catches a redundant set or a set of the minimum, which the
        // final numbers alone would not reveal.
        EXPECT_EQ(g_seen, want) << name;
    }
}

// Each result is stored as soon as it is read: a widget that watches the
// out-pointers while it answers sees the minimum before the maximum is
// asked for.
std::uint16_t* g_watch_minimum = nullptr;
// Starts at 0, as does the watched minimum, so the expected 3 can only appear if the minimum was
// stored before the maximum was requested.
std::uint16_t g_minimum_when_maximum_read = 0;
OocWord WatchGet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The sample is taken before the get is answered, while the caller is still waiting for the
    // maximum. A null pointer turns the watching off.
    if (a1 == kMax && g_watch_minimum) g_minimum_when_maximum_read = *g_watch_minimum;
    return FakeGet(o, id, a1, a2, a3);
}
const OocEvent kWatchEvents[] = {{0x7242, WatchGet}, {0x724F, FakeSet}, {0, nullptr}};
const OocClass kWatchClass = {&kWatchClass, &Object_Class, kWatchEvents, 2, sizeof(FakeWidget), "WatchRangeWidget"};

TEST(VolumeLimits, StoresEachValueRightAfterReadingIt) {
    FakeWidget w{&kWatchClass, 3, 8, 5};
    std::uint16_t lo = 0, hi = 0, v = 0;
    g_watch_minimum = &lo;
    tonebr_volume_limits(&lo, &hi, &v, &w);
    // The pointer refers to a local of this test and must not outlive it.
    g_watch_minimum = nullptr;
    EXPECT_EQ(g_minimum_when_maximum_read, 3);
}

// Brackets each test with a capture; TearDown also runs after a failed ASSERT, so the capture is
// ended then too.
class MonitorTraces : public ::testing::Test {
protected:
    void SetUp() override { mon_capture_begin(); }
    void TearDown() override { mon_capture_end(); }
};

// The component is the part above the low 16 bits: 0xC40007 >> 16 is 0xC4.
constexpr std::uint32_t kLightId = 0xC40007;  // component 0xC4

TEST_F(MonitorTraces, ByteAndWordByWhatTheMonitorEnables) {
    struct Case {
        const char* name;
        bool point, data;
        std::vector<std::uint8_t> byte_data, word_data;  // traced data
        bool traced;
    };
    // The first two rows expect the same data, because the point setting matters only when data is
    // off. A point-only trace still arrives, with an empty data list.
    const Case cases[] = {
        {"data and point", true, true, {0x34}, {0x01, 0x02, 0x03, 0x04}, true},
        {"data only", false, true, {0x34}, {0x01, 0x02, 0x03, 0x04}, true},
        {"point only", true, false, {}, {}, true},
        {"neither", false, false, {}, {}, false},
    };
    for (const Case& c : cases) {
        mon_capture_component(0xC4, c.point, c.data);
        srv_mon_trace_va(kLightId, 0x1234);
        srv_mon_trace_u32(kLightId + 1, 0x01020304u);
        const std::vector<MonCaptured> got = mon_capture_take();
        if (!c.traced) {
            EXPECT_TRUE(got.empty()) << c.name;
            continue;
        }
        // An ASSERT, because the lines below index both entries and must not run on a shorter
        // list.
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(got[0].id, kLightId) << c.name;
        EXPECT_EQ(got[0].data, c.byte_data) << c.name;
        EXPECT_EQ(got[1].id, kLightId + 1) << c.name;
        EXPECT_EQ(got[1].data, c.word_data) << c.name;
    }
}

TEST_F(MonitorTraces, OtherComponentsAreNotTraced) {
    mon_capture_component(0xC4, true, true);
    // The ids lie in the components just above and just below the enabled 0xC4.
    srv_mon_trace_va(0xC50001, 7);
    srv_mon_trace_u32(0xC30001, 7);
    EXPECT_TRUE(mon_capture_take().empty());
    // An enabled id after the silent ones shows that the capture does work. The value has its top
    // bit set and zero bytes inside, so sign extension or dropped zeros would change the four
    // bytes.
    srv_mon_trace_u32(0xC40023, 0xFF000080u);
    const std::vector<MonCaptured> got = mon_capture_take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, (std::vector<std::uint8_t>{0xFF, 0, 0, 0x80}));
}

}  // namespace
