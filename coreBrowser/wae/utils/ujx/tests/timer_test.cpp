// Browser timers on the UI task's framework timers: the shortest period,
// stop and resume, the 101 indexes, a repeating callback that deletes its
// own timer, runs longer than one framework timer counts, a resumed
// repeating timer's later periods, and the option list. Times are the
// phone's clock; none is asserted to be short, only never early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "os_hw.h"
#include "rz_system_timer_ujx.h"
#include "runtime_harness.h"

namespace {

using brt::pump_until;

std::vector<std::uint32_t> g_fired;  // the phone's clock at each callback
void Fired(void*) { g_fired.push_back(os_hw_time_ms_get()); }

void StartShell() { brt::shell_start(brt::timer_client()); }

RZ_Uint32 Remaining(RZ_System_UJXTimer_t* t) {
    RZ_Uint32 ms = 0;
    RZ_ClassOf<RZ_System_Timer_Class_t>(t)->getRemainingTime(&t->super, &ms);
    return ms;
}

bool g_testTimer = false;
void TestTimerFired() { g_testTimer = true; }

// Waits `ticks` of the UI task's own test timer.
void WaitTicks(std::uint16_t ticks) {
    g_testTimer = false;
    os_timer_start(brt::kUiTestTimer, ticks);
    ASSERT_TRUE(pump_until([] { return g_testTimer; }));
}

TEST(BrowserTimers, ShortestPeriodIndexesAndACallbackThatDeletesItsTimer) {
    brt::Options options;
    options.uiTestTimer = TestTimerFired;
    const int rc = brt::run([] {
        StartShell();
        RZ_System_UJXTimer_t* t = RZ_System_UJXTimer_New(Fired, nullptr, 3, false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->super.period, 5u);
        EXPECT_EQ(t->super.repeat, 0);
        EXPECT_LE(Remaining(t), 5u);
        EXPECT_TRUE(pump_until([] { return g_fired.size() == 1; }));
        EXPECT_FALSE(t->super.running);
        EXPECT_EQ(t->super.remaining, 0u);
        RZ_Object_Delete(t);

        // 101 timers at once; the 102nd fails; a deleted index is taken again.
        std::vector<RZ_System_UJXTimer_t*> timers;
        for (int i = 0; i < 101; ++i) timers.push_back(RZ_System_UJXTimer_New(Fired, nullptr, 60000, false));
        for (int i = 0; i < 101; ++i) {
            ASSERT_NE(timers[i], nullptr) << i;
            EXPECT_EQ(timers[i]->index, i);
        }
        EXPECT_EQ(RZ_System_UJXTimer_New(Fired, nullptr, 60000, false), nullptr);
        RZ_Object_Delete(timers[40]);
        RZ_System_UJXTimer_t* again = RZ_System_UJXTimer_New(Fired, nullptr, 60000, false);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->index, 40);
        timers[40] = again;
        for (RZ_System_UJXTimer_t* each : timers) RZ_Object_Delete(each);

        // A repeating timer whose callback deletes it: its slot is empty
        // afterwards and nothing else runs.
        static RZ_System_UJXTimer_t* self = nullptr;
        static int calls = 0;
        self = RZ_System_UJXTimer_New([](void*) {
            ++calls;
            RZ_Object_Delete(self);
        }, nullptr, 10, true);
        ASSERT_NE(self, nullptr);
        const RZ_Uint8 index = self->index;
        EXPECT_TRUE(pump_until([] { return calls == 1; }));
        EXPECT_EQ(RZ_DS_Array_ElementAt(RZ_System_UJXTimer_AppServTimerArray, index), nullptr);
        WaitTicks(10);
        EXPECT_EQ(calls, 1);
    }, options);
    EXPECT_EQ(rc, 0);
}

TEST(BrowserTimers, AStoppedTimerKeepsItsRemainderAndResumes) {
    brt::Options options;
    options.uiTestTimer = TestTimerFired;
    const int rc = brt::run([] {
        StartShell();
        RZ_System_UJXTimer_t* t;
        {
            // The timer, the test timer and a reference OS timer of the same
            // run count from one instant.
            kt::ClockHold hold;
            t = RZ_System_UJXTimer_New(Fired, nullptr, 1000, false);
            g_testTimer = false;
            os_timer_start(brt::kUiTestTimer, 80);
            os_timer_start(brt::kUiReferenceTimer, 200);
        }
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(pump_until([] { return g_testTimer; }));
        std::uint32_t resumedAt;
        RZ_Uint32 kept;
        {
            kt::ClockHold hold;
            const RZ_Uint32 left = os_timer_read(brt::kUiReferenceTimer) * 5u;
            ASSERT_GT(left, 0u);
            RZ_System_Timer_Stop(&t->super);
            kept = t->super.remaining;
            os_timer_stop(brt::kUiReferenceTimer);
            // What was left, to a tick.
            EXPECT_LE(kept, left + 5);
            EXPECT_GE(kept + 5, left);
            EXPECT_LT(kept, 1000u);
            EXPECT_EQ(kept % 5, 0u);
            resumedAt = os_hw_time_ms_get();
            EXPECT_EQ(RZ_System_Timer_Start(&t->super), RZ_STAT_SUCCESS);
        }
        EXPECT_TRUE(pump_until([] { return g_fired.size() == 1; }));
        EXPECT_GE(g_fired[0] - resumedAt + 5, kept);  // never early
        RZ_Object_Delete(t);
    }, options);
    EXPECT_EQ(rc, 0);
}

TEST(BrowserTimers, AResumedRepeatingTimerGoesOnAtItsPeriod) {
    brt::Options options;
    options.uiTestTimer = TestTimerFired;
    const int rc = brt::run([] {
        StartShell();
        RZ_System_UJXTimer_t* t = RZ_System_UJXTimer_New(Fired, nullptr, 100, true);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->super.repeat, 2);
        WaitTicks(8);
        RZ_System_Timer_Stop(&t->super);
        EXPECT_LT(t->super.remaining, 100u);
        RZ_System_Timer_Start(&t->super);
        EXPECT_TRUE(pump_until([] { return g_fired.size() == 3; }));
        // The periods after the resumed one are whole periods again.
        EXPECT_GE(g_fired[1] - g_fired[0] + 5, 100u);
        EXPECT_GE(g_fired[2] - g_fired[1] + 5, 100u);
        RZ_Object_Delete(t);
    }, options);
    EXPECT_EQ(rc, 0);
}

TEST(BrowserTimers, ARunLongerThanOneFrameworkTimerGoesInSteps) {
    const int rc = brt::run([] {
        StartShell();
        // Steps of 20 ticks stand for the framework timer's 65,535.
        RZ_System_UJXTimer_SetLongestStepForTest(20);
        std::uint32_t t0;
        RZ_System_UJXTimer_t* once;
        {
            kt::ClockHold hold;
            t0 = os_hw_time_ms_get();
            once = RZ_System_UJXTimer_New(Fired, nullptr, 300, false);
            ASSERT_NE(once, nullptr);
            EXPECT_EQ(once->stepTicks, 20);
            EXPECT_EQ(Remaining(once), 300u);  // the step and the rest of the run
        }
        EXPECT_TRUE(pump_until([] { return g_fired.size() == 1; }));
        EXPECT_GE(g_fired[0] - t0 + 5, 300u);
        EXPECT_FALSE(once->super.running);
        RZ_Object_Delete(once);

        // A repeating one: each callback a whole period after the last.
        RZ_System_UJXTimer_t* repeating = RZ_System_UJXTimer_New(Fired, nullptr, 150, true);
        ASSERT_NE(repeating, nullptr);
        EXPECT_TRUE(pump_until([] { return g_fired.size() == 4; }));
        EXPECT_GE(g_fired[2] - g_fired[1] + 5, 150u);
        EXPECT_GE(g_fired[3] - g_fired[2] + 5, 150u);
        RZ_Object_Delete(repeating);
    });
    EXPECT_EQ(rc, 0);
}

// The page options list as the timers' option list meets it: each 0x4291
// (text, id, flag) it is sent, the nineteenth and later refused.
struct ItemSeen {
    std::u16string text;
    OocWord id;
    OocWord flag;
};
std::vector<ItemSeen> g_items;
OocWord ItemIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if (g_items.size() >= 19) return 0;
    g_items.push_back({reinterpret_cast<const char16_t*>(a1), a2, a3});
    return 1;
}
const OocEvent kListEvents[] = {{RZ_UJX_OPTIONS_LIST_EVENT, ItemIn}, {0, nullptr}};
const OocClass kListClass = {&kListClass, &ConnLayer_Class, kListEvents, 1, sizeof(ConnLayer), "test options list"};
ConnLayer g_fakeList;

TEST(BrowserTimers, TheOptionListGoesToTheOptionsListObjectOneItemEach) {
    const int rc = brt::run([] {
        const char16_t one[] = u"One", two[] = u"Two";
        const RZ_Ucs2* strings[] = {reinterpret_cast<const RZ_Ucs2*>(one), reinterpret_cast<const RZ_Ucs2*>(two)};
        ooc_new(&kListClass, &g_fakeList, 0, 0);
        CM_ComMgr_Register(&g_fakeList, RZ_UJX_OPTIONS_LIST_OBJECT, 0);
        EXPECT_EQ(RZ_UJXOptionList_Show(strings, 2), 1u);
        ASSERT_EQ(g_items.size(), 2u);
        EXPECT_EQ(g_items[0].text, u"One");
        EXPECT_EQ(g_items[1].text, u"Two");
        EXPECT_EQ(g_items[0].id, 0u);
        EXPECT_EQ(g_items[1].id, 1u);
        EXPECT_EQ(g_items[0].flag, 1u);
        EXPECT_EQ(g_items[1].flag, 1u);
        // The last send's answer is the result: a refused item gives 0.
        while (g_items.size() < 19) EXPECT_EQ(RZ_UJXOptionList_AddEntry(strings[0], 7, 1), 1u);
        EXPECT_EQ(RZ_UJXOptionList_Show(strings, 2), 0u);
        EXPECT_EQ(RZ_UJXOptionList_AddEntry(strings[1], -4, 0), 0u);
        EXPECT_EQ(g_items[2].id, 7u);
        CM_ComMgr_Unregister(&g_fakeList);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
