// The monitor trace hooks: the control port switches the reporting, a line
// is reported with at most 255 characters, each channel's lines go to its
// object, and the binary and fast-monitor hooks take their arguments only.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kavo_vexo_trace.h"

namespace {

// Guards g_lines. std::mutex is not recursive and Keep takes it, so a test must make its last
// hw_vexo_puts call before it locks to read the lines.
std::mutex g_lock;
std::vector<std::pair<std::string, std::uint8_t>> g_lines;
void Keep(const char* text, std::uint8_t channel) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The pair holds a std::string, so the text is copied and the pointer need not outlive the
    // call. The text must not be null here.
    g_lines.emplace_back(text, channel);
}

class VexoTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // Reporting is switched on before each test, and Keep goes in last, onto an emptied list,
        // so a test sees its own lines only.
        hw_vexo_trace_init();
        hw_vexo_trace_control_set(1);
        std::lock_guard<std::mutex> lock(g_lock);
        g_lines.clear();
        hw_vexo_puts_hook_set(Keep);
    }
    void TearDown() override { hw_vexo_puts_hook_set(nullptr); }
};

TEST_F(VexoTrace, TheControlPortSwitchesTheReporting) {
    EXPECT_EQ(hw_vexo_trace_enabled(), 1);
    // The count is compared with this starting value, so the test does not depend on lines counted
    // earlier.
    const unsigned long before = hw_vexo_puts_count();
    hw_vexo_trace_control_set(0);
    // The answer is 0 with reporting off as well as on; only the count and the hook show whether
    // the line went out.
    EXPECT_EQ(hw_vexo_puts("off", HW_VEXO_CHANNEL_NO_OS), 0);
    EXPECT_EQ(hw_vexo_puts_count(), before);
    hw_vexo_trace_control_set(1);
    EXPECT_EQ(hw_vexo_puts("on", HW_VEXO_CHANNEL_NO_OS), 0);
    EXPECT_EQ(hw_vexo_puts_count(), before + 1);
    // Only 1 switches it on.
    hw_vexo_trace_control_set(2);
    // Of the three lines sent, "off" (port at 0) and this one (port at 2) must be missing below,
    // which leaves one.
    hw_vexo_puts("two", HW_VEXO_CHANNEL_NO_OS);
    hw_vexo_trace_control_set(1);
    std::lock_guard<std::mutex> lock(g_lock);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].first, "on");
}

TEST_F(VexoTrace, ALongLineIsCutTo255Characters) {
    const std::string text(300, 'x');
    hw_vexo_puts(text.c_str(), 5);
    // 255 is the longest length that passes whole, while 300 loses its last 45 characters. A null
    // text still gives a line, an empty one.
    hw_vexo_puts(std::string(255, 'y').c_str(), 5);
    hw_vexo_puts(nullptr, 5);
    std::lock_guard<std::mutex> lock(g_lock);
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0].first, std::string(255, 'x'));
    EXPECT_EQ(g_lines[1].first, std::string(255, 'y'));
    EXPECT_EQ(g_lines[2].first, "");
}

TEST_F(VexoTrace, EachChannelHasItsObject) {
    // The values sit on both sides of the named channels: 223 and 240 fall back to the task
    // object, as does 235 between 225 and 236.
    const struct {
        std::uint8_t channel;
        const char* object;
    } cases[] = {
        {0, "HW_VEXO_NOS_ID_OUTPUT_CHANNEL"}, {1, "HW_VEXO_NOS_HOOK_OUTPUT_CHANNEL"}, {2, "VEXO_TASK_CHANNEL"},
        {100, "VEXO_TASK_CHANNEL"},          {223, "VEXO_TASK_CHANNEL"},            {224, "HW_VEXO_EPOC_SYSTEM_CHANNEL_0"},
        {225, "HW_VEXO_EPOC_SYSTEM_CHANNEL_1"}, {235, "VEXO_TASK_CHANNEL"},         {236, "HW_VEXO_ABORT_CHANNEL"},
        {237, "HW_VEXO_FIQ_CHANNEL"},        {238, "HW_VEXO_IRQ_CHANNEL"},          {239, "HW_VEXO_HWDRV_CHANNEL"},
        {240, "VEXO_TASK_CHANNEL"},          {255, "VEXO_TASK_CHANNEL"},
    };
    // The cast makes a failure print the channel as a number; a std::uint8_t would be streamed as
    // a character.
    for (const auto& c : cases) EXPECT_STREQ(hw_vexo_channel_object_name(c.channel), c.object) << int(c.channel);
    hw_vexo_puts("irq", HW_VEXO_CHANNEL_INTERRUPT);
    std::lock_guard<std::mutex> lock(g_lock);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].second, 238);
}

TEST_F(VexoTrace, BinaryAndFastMonitorHooksTakeTheirArguments) {
    const std::uint32_t words[2] = {1, 2};
    hw_vexo_write(7, sizeof words, words, HW_VEXO_CHANNEL_NO_OS);
    hw_vexo_printf(HW_VEXO_CHANNEL_ABORT, "r0 = %08X", 5);
    // The value and id hooks hand back their first argument, here 42 and not 3.
    EXPECT_EQ(hw_vexo_value_trace(42, 3), 42u);
    EXPECT_EQ(hw_vexo_id_text_trace(9, "text", 3), 9u);
    hw_vexo_mark_trace(3);
    hw_vexo_format_trace("%d", 3, words, 2);
    std::lock_guard<std::mutex> lock(g_lock);
    // Reporting is on and Keep is installed, so an empty list shows that none of these hooks goes
    // through the line hook.
    EXPECT_TRUE(g_lines.empty());
}

}  // namespace
