// Fast monitor traces: task codes, range assertions and trace points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mon_trace_capture.h"
#include "kavo_vexo_trace.h"
#include "host/fatal.h"
#include "os_fast_trace.h"

namespace {

// The low ids come out 64 higher (28 gives 92, 48 gives 112), while the two at the top come out 16
// lower (255 gives 239, 254 gives 238).
TEST(FastTrace, TaskCodes) {
    const struct {
        std::uint8_t id, code;
    } cases[] = {{255, 239}, {254, 238}, {28, 92}, {0, 64}, {48, 112}};
    for (const auto& c : cases) EXPECT_EQ(fast_mon_task_code(c.id), c.code) << int(c.id);
}

// The hook below captures nothing, so what it receives is gathered here and the test clears it
// first.
std::vector<std::pair<std::string, std::uint8_t>> texts;

// Channel 239 is the code that id 255 gets in the test above. The other calls must still hand
// their argument back, since callers use these traces inside expressions.
TEST(FastTrace, BeforeTheKernelStartsTextsUseChannel239) {
    texts.clear();
    hw_vexo_trace_init();
    hw_vexo_puts_hook_set([](const char* text, std::uint8_t channel) { texts.emplace_back(text, channel); });
    trace_task_text("hello");
    // The hook comes off before the first ASSERT, which would leave the test at once and keep it
    // installed.
    hw_vexo_puts_hook_set(nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "hello");
    EXPECT_EQ(texts[0].second, 239);
    EXPECT_EQ(fast_mon_mark_trace(), 239);
    EXPECT_EQ(fast_mon_value_trace(77), 77u);
    EXPECT_EQ(fast_mon_id_text_trace(5, "x"), 5u);
    const char* format = "%d";
    const std::uint32_t args[] = {1};
    EXPECT_EQ(fast_mon_format_trace(format, args, 1), format);
}

// Raw ids pass in 0 to 127 and 144 to 159, spy ids at 193 and 194. A refused id adds one report
// but still returns the length, 4; reports accumulate, so each case compares the count with its
// own start.
TEST(FastTrace, RawAndSpyIdsOutOfRangeFailTheCheckAndStillPass) {
    const unsigned char data[4] = {1, 2, 3, 4};
    const struct {
        bool spy;
        std::uint32_t id;
        bool ok;
    } cases[] = {{false, 0, true},    {false, 127, true}, {false, 128, false}, {false, 143, false},
                 {false, 144, true},  {false, 159, true}, {false, 160, false}, {true, 193, true},
                 {true, 194, true},   {true, 192, false}, {true, 195, false}};
    for (const auto& c : cases) {
        const unsigned long before = host::assert_report_count();
        const std::uint32_t r = c.spy ? fast_mon_spy_trace(4, c.id, data) : fast_mon_raw_trace(4, c.id, data);
        EXPECT_EQ(r, 4u);
        EXPECT_EQ(host::assert_report_count() - before, c.ok ? 0u : 1u) << c.id;
    }
}

std::vector<std::uint32_t> sent;

TEST(FastTrace, TracePointOnlyWhenItsComponentIsOn) {
    sent.clear();
    mon_capture_begin([](std::uint32_t length, std::uint32_t id, const void* data) {
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(data, nullptr);
        sent.push_back(id);
    });
    mon_trace_point(0x20001);
    EXPECT_TRUE(sent.empty());
    // With component 2 on, 0x20001 gets through and 0x30002 is still dropped.
    mon_capture_component(2, true, false);
    mon_trace_point(0x20001);
    mon_trace_point(0x30002);
    EXPECT_EQ(sent, std::vector<std::uint32_t>{0x20001});
    mon_capture_end();
}

}  // namespace
