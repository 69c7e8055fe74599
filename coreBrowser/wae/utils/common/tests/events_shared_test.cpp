// Event objects initialized in place, and the reference-counted holder with
// its lock, replacement and hand-over of the held object.
#include <gtest/gtest.h>

#include "browser_test_support.h"
#include "rz_evt.h"
#include "rz_shared.h"

namespace {

class BrowserEvents : public bt::BrowserTest {};

TEST_F(BrowserEvents, EachEventCarriesItsFieldsAndItsClassLine) {
    RZ_Evt_ScrollEvent_t scroll{};
    ASSERT_EQ(RZ_Evt_ScrollEvent_Initialize(&scroll, -1, 40), RZ_STAT_SUCCESS);
    EXPECT_EQ(scroll.direction, -1);
    EXPECT_EQ(scroll.amount, 40);
    RZ_Evt_TabEvent_t tab{};
    ASSERT_EQ(RZ_Evt_TabEvent_Initialize(&tab, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(tab.direction, 1);
    RZ_Evt_FocusEvent_t focus{};
    ASSERT_EQ(RZ_Evt_FocusEvent_Initialize(&focus, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(focus.focus, 1);
    // Key events are initialised in place over whatever the stack held:
    // both key flags come out 0.
    RZ_Evt_ControlKeyEvent_t control{};
    control.super.flag1 = 9;
    control.super.flag2 = 9;
    ASSERT_EQ(RZ_Evt_ControlKeyEvent_Initialize(&control, -7), RZ_STAT_SUCCESS);
    EXPECT_EQ(control.keyCode, -7);
    EXPECT_EQ(control.super.flag1, 0);
    EXPECT_EQ(control.super.flag2, 0);
    RZ_Evt_UnicodeKeyEvent_t unicode{};
    unicode.super.flag1 = 0xFF;
    unicode.super.flag2 = 0xFF;
    ASSERT_EQ(RZ_Evt_UnicodeKeyEvent_Initialize(&unicode, u'\u00e9'), RZ_STAT_SUCCESS);
    EXPECT_EQ(unicode.character, u'\u00e9');
    EXPECT_EQ(unicode.super.flag1, 0);
    EXPECT_EQ(unicode.super.flag2, 0);
    RZ_Evt_AccessKeyEvent_t access{};
    access.super.flag2 = 1;
    ASSERT_EQ(RZ_Evt_AccessKeyEvent_Initialize(&access), RZ_STAT_SUCCESS);
    EXPECT_EQ(access.super.flag1, 0);
    EXPECT_EQ(access.super.flag2, 0);
    RZ_Evt_TimerEvent_t timer{};
    // The timer goes through the general initializer, which takes the class, the object and then
    // the class's own argument, here the value 329.
    ASSERT_EQ(RZ_Object_Initialize(&RZ_Evt_TimerEvent_Class, &timer, 329u), RZ_STAT_SUCCESS);
    EXPECT_EQ(timer.value, 329u);

    struct Case {
        const void* event;
        const RZ_Object_DynamicClass_t* cls;
        bool isKey;
    };
    // Pairs each object with its own class; isKey tells whether RZ_Evt_KeyEvent_Class must also be
    // found in its line. The three key events have it between themselves and the common event
    // class.
    const Case cases[] = {{&scroll, &RZ_Evt_ScrollEvent_Class, false},
                          {&tab, &RZ_Evt_TabEvent_Class, false},
                          {&focus, &RZ_Evt_FocusEvent_Class, false},
                          {&control, &RZ_Evt_ControlKeyEvent_Class, true},
                          {&unicode, &RZ_Evt_UnicodeKeyEvent_Class, true},
                          {&access, &RZ_Evt_AccessKeyEvent_Class, true},
                          {&timer, &RZ_Evt_TimerEvent_Class, false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(RZ_Object_IsInstanceOf(c.event, c.cls));
        EXPECT_TRUE(RZ_Object_IsInstanceOf(c.event, &RZ_Evt_Event_Class));
        EXPECT_EQ(RZ_Object_IsInstanceOf(c.event, &RZ_Evt_KeyEvent_Class), c.isKey);
        EXPECT_FALSE(RZ_Object_IsInstanceOf(c.event, &RZ_Evt_ActivateEvent_Class));
        // The getter accepts events of other classes and answers false for them, so a caller need
        // not test the class first.
        EXPECT_FALSE(RZ_Evt_ActivateEvent_GetFlag(c.event));
    }
    // The events live on the stack, so they are terminated rather than deleted. The cast is needed
    // because the table holds const pointers.
    for (const Case& c : cases) RZ_Object_Terminate(const_cast<void*>(c.event));
}

TEST_F(BrowserEvents, OnlyAnActivationOfTypeOneSetsTheFlag) {
    for (RZ_Uint8 type : {0, 1, 2}) {
        RZ_Evt_ActivateEvent_t activate{};
        ASSERT_EQ(RZ_Object_Initialize(&RZ_Evt_ActivateEvent_Class, &activate), RZ_STAT_SUCCESS);
        EXPECT_EQ(activate.activationType, 0);
        // The type is set by hand because initialization leaves it 0.
        activate.activationType = type;
        // The flag is a comparison with 1, not a test for nonzero: type 2 gives false just as 0
        // does.
        EXPECT_EQ(RZ_Evt_ActivateEvent_GetFlag(&activate), type == 1) << int{type};
        RZ_Object_Terminate(&activate);
    }
}

// A held object that counts its ends.
int g_ended = 0;
struct Held {
    RZ_Object_Core_t core;
};
// Counts ends only; the tests read g_ended to see when the holder lets go of an object.
void HeldDestruct(RZ_Object_t*) { ++g_ended; }
// A class record written by hand: RZ_Object_New gets the instance size from it, and ending an
// instance runs HeldDestruct.
const RZ_Object_DynamicClass_t kHeldClass = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(Held), nullptr,
    HeldDestruct};
RZ_Object_t* NewHeld() { return static_cast<RZ_Object_t*>(RZ_Object_New(&kHeldClass)); }

class SharedHolder : public bt::BrowserTest {
protected:
    void SetUp() override {
        // The base set-up must still run, since this override replaces it; the counter is global
        // and would otherwise carry over from the test before.
        bt::BrowserTest::SetUp();
        g_ended = 0;
    }
};

TEST_F(SharedHolder, TheLastReleaseEndsHolderAndObject) {
    RZ_Object_Shared_t* holder = RZ_Object_Shared_New(NewHeld());
    ASSERT_NE(holder, nullptr);
    // Creating a holder does not count as a reference, so its creator has to reserve it before a
    // release can balance.
    EXPECT_EQ(holder->refCount, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(RZ_Object_Shared_Reserve(holder), RZ_STAT_SUCCESS);
    EXPECT_FALSE(RZ_Object_Shared_Release(holder));
    EXPECT_FALSE(RZ_Object_Shared_Release(holder));
    EXPECT_EQ(g_ended, 0);
    // The third release matches the third reserve: the count reaches 0, the held object ends with
    // the holder, and true tells the caller that the pointer is dead.
    EXPECT_TRUE(RZ_Object_Shared_Release(holder));
    EXPECT_EQ(g_ended, 1);
    EXPECT_FALSE(RZ_Object_Shared_Release(nullptr));
}

TEST_F(SharedHolder, LockReplaceAndHandOver) {
    const auto* ops = &RZ_Object_Shared_Class;
    RZ_Object_t* first = NewHeld();
    RZ_Object_Shared_t* holder = RZ_Object_Shared_New(first);
    ASSERT_NE(holder, nullptr);
    // The one reference that the final release below gives back.
    RZ_Object_Shared_Reserve(holder);
    RZ_Object_t* got = nullptr;

    // The steps run in order on one holder, and endedAfter is the running total. The two locked
    // steps leave it at 0, the replacement ends the first object and makes it 1, and the hand-over
    // ends nothing, so it stays 1.
    struct Step {
        const char* what;
        bool locked;
        bool replace;  // else hand over
        RZ_Status_t status;
        int endedAfter;
    };
    // Each step's object is a new one; a refused step leaves the held one.
    const Step steps[] = {{"locked replace", true, true, RZ_STAT_FAILURE, 0},
                          {"locked hand-over", true, false, RZ_STAT_FAILURE, 0},
                          {"replace ends the old", false, true, RZ_STAT_SUCCESS, 1},
                          {"hand-over", false, false, RZ_STAT_SUCCESS, 1}};
    // Tracks what the holder should contain after each step, to compare with what getObject gives.
    RZ_Object_t* held = first;
    RZ_Object_t* handedOver = nullptr;
    for (const Step& s : steps) {
        (s.locked ? ops->lock : ops->unlock)(holder);
        if (s.replace) {
            // A refused replacement leaves the new object with the test, which deletes it. That
            // runs HeldDestruct as well, so the count is taken back by one to leave only the ends
            // caused by the holder.
            RZ_Object_t* next = NewHeld();
            EXPECT_EQ(ops->setObject(holder, next), s.status) << s.what;
            if (s.status == RZ_STAT_SUCCESS)
                held = next;
            else
                RZ_Object_Delete(next), --g_ended;
        } else {
            got = nullptr;
            EXPECT_EQ(ops->orphanObject(holder, &got), s.status) << s.what;
            if (s.status == RZ_STAT_SUCCESS) {
                EXPECT_EQ(got, held);
                // Kept apart because got is overwritten by getObject at the end of the step, and
                // this object is now the test's to delete.
                handedOver = got;
                held = nullptr;
            }
        }
        EXPECT_EQ(g_ended, s.endedAfter) << s.what;
        // Succeeds on an emptied holder too and then gives null, which matches held after the
        // hand-over.
        ASSERT_EQ(ops->getObject(holder, &got), RZ_STAT_SUCCESS);
        EXPECT_EQ(got, held) << s.what;
    }
    // Setting the object it already holds ends nothing.
    RZ_Object_t* last = NewHeld();
    // The hand-over left the holder empty and unlocked, so the first call ends nothing. The second
    // passes the same pointer; treating it as a replacement would end the object that the holder
    // goes on holding.
    ops->setObject(holder, last);
    ops->setObject(holder, last);
    EXPECT_EQ(g_ended, 1);
    // The last release ends the held one; the handed-over one is the caller's.
    EXPECT_TRUE(RZ_Object_Shared_Release(holder));
    // One end from the replacement and one from the object set last.
    EXPECT_EQ(g_ended, 2);
    RZ_Object_Shared_t* empty = RZ_Object_Shared_New(nullptr);
    ASSERT_NE(empty, nullptr);
    RZ_Object_Shared_Reserve(empty);
    // A holder without an object ends the same way, with true, and the count does not move.
    EXPECT_TRUE(RZ_Object_Shared_Release(empty));
    EXPECT_EQ(g_ended, 2);
    // The handed-over object has outlived its holder, and deleting it brings the third and last
    // end.
    EXPECT_EQ(RZ_Object_Delete(handedOver), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_ended, 3);
}

}  // namespace
