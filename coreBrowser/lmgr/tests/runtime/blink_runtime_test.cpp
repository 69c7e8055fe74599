// Blinking text on the UI task: the first render starts the root box's
// blink timer on a framework timer of the running task; its expiries hide
// the text fifteen times and then the timer goes.
#include <gtest/gtest.h>

#include "layout_test_support.h"
#include "rz_system_timer_ujx.h"
#include "runtime_harness.h"

namespace {

using namespace lt;

TEST(BlinkOnTheUiTask, TheTimerStartsWithTheFirstRenderAndStopsAfterFifteenHiddenPhases) {
    const int rc = brt::run([] {
        brt::shell_start(brt::timer_client());
        // The timers' array is made with the first timer and stays.
        RZ_Object_Delete(RZ_System_UJXTimer_New([](void*) {}, nullptr, 1000, false));
        const std::uint32_t before = brt::live_blocks();
        {
            Tree tree;
            MakeTree(&tree);
            ASSERT_NE(tree.root, nullptr);
            RZ_LMgr_Box_t* text = Text(u"blinking");
            Add(RootOf(&tree), {Int(Container({text}), RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_BLINK)});
            ASSERT_EQ(Format(&tree), RZ_STAT_SUCCESS);
            EXPECT_EQ(tree.root->blinkTimer, nullptr);
            ASSERT_EQ(Render(&tree), RZ_STAT_SUCCESS);
            RZ_System_UJXTimer_t* timer = tree.root->blinkTimer;
            ASSERT_NE(timer, nullptr);
            // A framework timer of the UI task runs it.
            EXPECT_NE(timer->handle, 0);
            EXPECT_TRUE(timer->super.running);
            EXPECT_EQ(timer->super.period, 500u);
            const RZ_Uint8 index = timer->index;
            int hidden = 0, expiries = 0;
            while (tree.root->blinkTimer && expiries < 40) {
                const RZ_Uint8 off = tree.root->blinkOff;
                RZ_System_UJXTimer_Expired(index);
                ++expiries;
                hidden += !off && tree.root->blinkOff;
            }
            EXPECT_EQ(expiries, 31);
            EXPECT_EQ(hidden, 15);
            EXPECT_FALSE(tree.root->blinkOff);
            EXPECT_EQ(RZ_DS_Array_ElementAt(RZ_System_UJXTimer_AppServTimerArray, index), nullptr);
            EXPECT_EQ(tree.refreshed.size(), 30u);
            DeleteTree(&tree);
        }
        EXPECT_EQ(brt::live_blocks(), before);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
