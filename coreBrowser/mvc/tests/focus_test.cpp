// Focus moves, scrolling and access keys on the phone's view: direction
// keys become tab events and, when the focus cannot move, scrolls of 26
// pixels; a link split over two lines is one stop; access keys and the
// options list's items pick a box.
#include <gtest/gtest.h>

#include <vector>

#include "mvc_test_support.h"

namespace {

using namespace mvt;

// Presses keys on and calls into a phone view that shows small generated pages, then checks the
// focused box, the origin and the failure flags against each other. A direction key first looks
// for a tab-list entry within reach and scrolls only when it finds none, so most tests check both
// that one thing changed and that the other did not. Focus and origin carry over from step to step
// within a test, so the order of the presses matters.
constexpr RZ_Int32 kLeft = 2, kRight = 3, kUp = 4, kDown = 5;

class Focus : public ViewTest {
protected:
    // Expected positions are computed from this height instead of a fixed number, so they follow
    // the display that the device context reports.
    RZ_Int16 DisplayHeight() { return RZ_GDI_DeviceContext_GetDisplayBounds(dc())->height; }
};

// Each press must either scroll by 26 or move the focus, decided by whether the link's top lies
// above the visible bottom plus one step. With a height of 100 and a top of 200, for example, the
// presses at origins 0, 26 and 52 scroll (178 is still not past 200), and the press at 78 reaches
// 204 and takes the link.
TEST_F(Focus, DownBeyondOneStepScrollsUntilTheLinkIsWithinReach) {
    RZ_LMgr_Box_t* link = LinkOf(20, 10);
    ASSERT_EQ(Show(Page({Spacer(100, 200), Line({link})})), RZ_STAT_SUCCESS);
    // Below the visible area: nothing has the focus, the softkey item is hidden.
    EXPECT_EQ(view()->currentBox, nullptr);
    const RZ_Int16 top = link->frame.y;
    ASSERT_GE(top, 200);
    std::vector<RZ_Int16> origins;
    // The limit of 20 presses ends the loop if the focus never arrives; the assertion after the
    // loop then reports it.
    for (int press = 0; press < 20 && view()->currentBox != link; ++press) {
        // The origin has to be read before the key press, because the reach is measured from where
        // the view stood then.
        const RZ_Int16 before = Origin().y;
        ASSERT_TRUE(Key(kDown));
        if (view()->currentBox != link) {
            // Not within one step: a scroll of 26 instead, the failure remembered.
            EXPECT_LE(before + DisplayHeight() + 26, top) << press;
            EXPECT_EQ(view()->forwardFailed, 1);
            origins.push_back(Origin().y);
        } else {
            EXPECT_GT(before + DisplayHeight() + 26, top);
        }
    }
    ASSERT_EQ(view()->currentBox, link);
    std::vector<RZ_Int16> steps;
    // The n-th scroll must end at 26 * n: 26, 52, 78 and so on, with no step shortened or skipped.
    for (size_t i = 0; i < origins.size(); ++i) steps.push_back(static_cast<RZ_Int16>(26 * (i + 1)));
    EXPECT_EQ(origins, steps);
    // Two empty vectors would also compare equal, so this makes sure that at least one scroll took
    // place.
    EXPECT_FALSE(origins.empty());
    // The successful move clears the flag that the earlier scrolls had set.
    EXPECT_EQ(view()->forwardFailed, 0);
    EXPECT_EQ(view()->backwardFailed, 0);
    // The link's bottom is now inside the view (the origin stops at the end).
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view());
    EXPECT_LE(link->frame.y + link->frame.height, v.y + v.height);
    // Down on the last entry: no candidate, the view scrolls (here: the end,
    // so the origin stays).
    const RZ_Int16 end = Origin().y;
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(view()->currentBox, link);
    EXPECT_EQ(Origin().y, end);
    EXPECT_EQ(view()->forwardFailed, 1);
}

// The 300 wide spacer makes the document wide enough to scroll sideways; without it the origin
// would stay at 0 and the fallback could not be seen.
TEST_F(Focus, RightToALinkOnAnotherLineScrollsInstead) {
    RZ_LMgr_Box_t* first = LinkOf(20, 10);
    RZ_LMgr_Box_t* second = LinkOf(20, 10);
    ASSERT_EQ(Show(Page({Line({first}), Line({second}), Spacer(300, 10)})), RZ_STAT_SUCCESS);
    ASSERT_EQ(view()->currentBox, first);
    EXPECT_TRUE(Key(kRight));
    EXPECT_EQ(view()->currentBox, first);
    EXPECT_EQ(Origin().x, 26);
    // The first link has no entry before it, so Left also falls back to a scroll, from 26 back to
    // 0.
    EXPECT_TRUE(Key(kLeft));
    EXPECT_EQ(Origin().x, 0);
    // Down moves it.
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(view()->currentBox, second);
}

TEST_F(Focus, RightOnOneLineMovesAndANarrowDocumentNeverScrollsSideways) {
    RZ_LMgr_Box_t* first = LinkOf(20, 10);
    RZ_LMgr_Box_t* second = LinkOf(20, 10);
    ASSERT_EQ(Show(Page({Line({first, lt::Empty(10, 10), second})})), RZ_STAT_SUCCESS);
    ASSERT_EQ(first->frame.y, second->frame.y);
    EXPECT_TRUE(Key(kRight));
    EXPECT_EQ(view()->currentBox, second);
    // On the last entry Right has no candidate, and the scroll is held at 0 because the document
    // fits the width. The key still counts as handled.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Key(kRight));
    EXPECT_EQ(Origin().x, 0);
    EXPECT_TRUE(Key(kLeft));
    EXPECT_EQ(view()->currentBox, first);
}

TEST_F(Focus, ALinkSplitOverTwoLinesIsOneStop) {
    RZ_LMgr_Box_t* before = LinkOf(20, 10);
    // After the 60 wide box the first 50 still fits on the line and the second does not, which
    // splits the link; the differing y values below confirm it.
    RZ_LMgr_Box_t* split = LinkAround({lt::Empty(50, 10), lt::Empty(50, 10)});
    RZ_LMgr_Box_t* after = LinkOf(20, 10);
    ASSERT_EQ(Show(Page({Line({before}), Line({lt::Empty(60, 10), split}), Line({after})})), RZ_STAT_SUCCESS);
    // Three links give four entries, since each piece of the split link has its own. The shared
    // event handler is what marks the two pieces as one link.
    ASSERT_EQ(TabCount(), 4);
    RZ_LMgr_Box_t* piece1 = TabEntry(1);
    RZ_LMgr_Box_t* piece2 = TabEntry(2);
    ASSERT_EQ(RZ_LMgr_Box_GetEventHandler(piece1), RZ_LMgr_Box_GetEventHandler(piece2));
    ASSERT_NE(piece1->frame.y, piece2->frame.y);
    ASSERT_EQ(view()->currentBox, before);
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(view()->currentBox, piece1);
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(view()->currentBox, after);
    // The entry just before this one is the second piece, yet the focus must land on the first, so
    // going up stops at the same place as going down.
    EXPECT_TRUE(Key(kUp));
    EXPECT_EQ(view()->currentBox, piece1);
    EXPECT_TRUE(Key(kUp));
    EXPECT_EQ(view()->currentBox, before);
    // A split link is visible when either piece is.
    const RZ_GDI_Rectangle_t second = piece2->frame;
    // The rectangle covers only the second piece's line, so the first piece can count as visible
    // only through its sibling.
    EXPECT_TRUE(RZ_MVC_View_IsBoxVisible(view(), piece1, &second));
}

TEST_F(Focus, UpWhenTheFocusedBoxIsAboveTheViewScrollsUp) {
    RZ_LMgr_Box_t* top = LinkOf(20, 10);
    RZ_LMgr_Box_t* focused = LinkOf(20, 10);
    ASSERT_EQ(Show(Page({Line({top}), Line({focused}), Spacer(100, 300)})), RZ_STAT_SUCCESS);
    // The third argument sets the focus without scrolling.
    ASSERT_EQ(RZ_MVC_View_CallSetCurrentBox(view(), focused, 1, 1), RZ_STAT_SUCCESS);
    // Scrolled so far that the focused box lies above the view.
    ASSERT_EQ(RZ_MVC_View_ScrollTo(view(), RZ_GDI_Point_t{0, 120}), RZ_STAT_SUCCESS);
    EXPECT_TRUE(Key(kUp));
    EXPECT_EQ(view()->currentBox, focused);
    // One step up from 120 is 120 - 26 = 94. The earlier link is not focused, although it is the
    // previous tab entry.
    EXPECT_EQ(Origin().y, 94);
}

TEST_F(Focus, ScrollingStopsAtTheEndsOfTheDocument) {
    ASSERT_EQ(Show(Page({Spacer(200, 300)})), RZ_STAT_SUCCESS);
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(dc());
    struct Case {
        RZ_Int16 x, y, wantX, wantY;
    };
    // Both axes are clamped independently: negative values become 0, and values too large become
    // document size minus display size.
    for (const Case c : {Case{0, 0, 0, 0}, Case{-5, -5, 0, 0}, Case{10, 20, 10, 20},
                         Case{1000, 1000, static_cast<RZ_Int16>(200 - d->width), static_cast<RZ_Int16>(300 - d->height)},
                         Case{static_cast<RZ_Int16>(200 - d->width), 0, static_cast<RZ_Int16>(200 - d->width), 0}}) {
        EXPECT_EQ(RZ_MVC_View_ScrollTo(view(), RZ_GDI_Point_t{c.x, c.y}), RZ_STAT_SUCCESS);
        EXPECT_EQ(Origin().x, c.wantX) << c.x;
        EXPECT_EQ(Origin().y, c.wantY) << c.y;
    }
    // A scroll that changes nothing keeps the root box's render record.
    ASSERT_EQ(RZ_MVC_View_ScrollTo(view(), RZ_GDI_Point_t{0, 1000}), RZ_STAT_SUCCESS);
    // Drawing makes the render record valid, which the checks after the two scroll events depend
    // on.
    RZ_MVC_View_CallDraw(view());
    ASSERT_TRUE(view()->rootBox->renderValid);
    RZ_Evt_ScrollEvent_t down{};
    RZ_Evt_ScrollEvent_Initialize(&down, 3, 26);
    EXPECT_TRUE(RZ_MVC_View_CallProcessEvent(view(), &down.super));
    EXPECT_TRUE(view()->rootBox->renderValid);
    RZ_Evt_ScrollEvent_t up{};
    RZ_Evt_ScrollEvent_Initialize(&up, 2, 26);
    EXPECT_TRUE(RZ_MVC_View_CallProcessEvent(view(), &up.super));
    // This time the origin really moved, so the record is dropped.
    EXPECT_FALSE(view()->rootBox->renderValid);
    EXPECT_EQ(Origin().y, 300 - d->height - 26);
    // Directions above 3 are not handled.
    RZ_Evt_ScrollEvent_t odd{};
    RZ_Evt_ScrollEvent_Initialize(&odd, 4, 26);
    EXPECT_FALSE(RZ_MVC_View_CallProcessEvent(view(), &odd.super));
    RZ_Evt_TabEvent_t tab{};
    RZ_Evt_TabEvent_Initialize(&tab, 4);
    EXPECT_FALSE(RZ_MVC_View_CallProcessEvent(view(), &tab.super));
}

TEST_F(Focus, ShowBoxOfAPlainBoxBelowTheViewFocusesTheNextVisibleLink) {
    RZ_LMgr_Box_t* first = LinkOf(20, 10);
    RZ_LMgr_Box_t* target = lt::Empty(40, 10);
    RZ_LMgr_Box_t* next = LinkOf(20, 10);
    // The 200 high spacer at the end leaves enough document below the target for its top to reach
    // the top of the view without clamping.
    ASSERT_EQ(Show(Page({Line({first}), Spacer(100, 150), Line({target}), Line({next}), Spacer(100, 200)})),
              RZ_STAT_SUCCESS);
    ASSERT_EQ(view()->currentBox, first);
    EXPECT_EQ(RZ_MVC_View_CallShowBox(view(), target), RZ_STAT_SUCCESS);
    EXPECT_EQ(Origin().y, target->frame.y);  // its top at the top of the view
    EXPECT_EQ(view()->currentBox, next);
}

TEST_F(Focus, AccessKeysAndOptionItemsPickABox) {
    RZ_Uint32 one = 0, two = 0, three = 0;
    RZ_LMgr_Box_t* a = Keyed(LinkOf(20, 10, &one), '1', u"One");
    RZ_LMgr_Box_t* b = Keyed(LinkOf(20, 10, &two), '2', u"Two");
    // This link has no access key, so only its position in the tab list can select it.
    RZ_LMgr_Box_t* c = LinkOf(20, 10, &three);
    ASSERT_EQ(Show(Page({Line({a}), Spacer(100, 200), Line({b}), Line({c})})), RZ_STAT_SUCCESS);
    ASSERT_EQ(view()->currentBox, a);
    RZ_Evt_UnicodeKeyEvent_t key{};
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '2');
    EXPECT_TRUE(RZ_MVC_View_ProcessAccessKey(view(), &key.super));
    EXPECT_EQ(two, 1u);
    // The link was far below the view, so an access key is not bound by the one-step reach of the
    // direction keys.
    EXPECT_EQ(view()->currentBox, b);
    EXPECT_GT(Origin().y, 0);  // brought into view
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '9');
    EXPECT_FALSE(RZ_MVC_View_ProcessAccessKey(view(), &key.super));
    // The phone's view takes a held key (the access-key flag) as an access key.
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '1');
    key.super.flag1 = 1;
    EXPECT_TRUE(RZ_MVC_View_CallProcessEvent(view(), &key.super.super));
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(view()->currentBox, a);
    // Item 0x10002 of the options list: the third entry.
    EXPECT_TRUE(RZ_MVC_View_ActivateTabItem(view(), static_cast<RZ_Uint16>(0x10002 & 0xFFFF)));
    EXPECT_EQ(view()->currentBox, c);
    // The low 16 bits of 0x10002 give index 2, counted from 0. The link is activated as well as
    // focused, so its counter goes up.
    EXPECT_EQ(three, 1u);
    // Three entries have the indexes 0 to 2, so 3 is past the end and is refused.
    EXPECT_FALSE(RZ_MVC_View_ActivateTabItem(view(), 3));
}

// With no tree the keys are reported as not handled, unlike a key at the end of a document, which
// is handled but changes nothing.
TEST_F(Focus, WithoutATreeNothingIsHandled) {
    EXPECT_FALSE(Key(kDown));
    EXPECT_FALSE(Key(kRight));
    RZ_Evt_ScrollEvent_t scroll{};
    RZ_Evt_ScrollEvent_Initialize(&scroll, 3, 26);
    EXPECT_FALSE(RZ_MVC_View_CallProcessEvent(view(), &scroll.super));
    RZ_Evt_UnicodeKeyEvent_t key{};
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '1');
    EXPECT_FALSE(RZ_MVC_View_ProcessAccessKey(view(), &key.super));
    EXPECT_EQ(Origin().y, 0);
}

TEST_F(Focus, KeysAreSwallowedWhileTheBrowserHasNoFocus) {
    ASSERT_EQ(Show(Page({Line({LinkOf(20, 10)}), Line({LinkOf(20, 10)}), Spacer(100, 300)})), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* first = view()->currentBox;
    g_browserFocused = false;
    // The key is reported as handled although neither focus nor origin changes.
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(view()->currentBox, first);
    EXPECT_EQ(Origin().y, 0);
    g_browserFocused = true;
    EXPECT_TRUE(Key(kDown));
    EXPECT_NE(view()->currentBox, first);
    // Other control keys are not the view's.
    EXPECT_FALSE(Key(1));
    EXPECT_FALSE(Key(6));
}

// Having the focus is not enough: once the page is scrolled by 100, the link at its top is out of
// view, the same event is refused and the counter stays at 1.
TEST_F(Focus, AnActivateEventNeedsTheBoxInView) {
    RZ_Uint32 count = 0;
    RZ_LMgr_Box_t* link = LinkOf(20, 10, &count);
    ASSERT_EQ(Show(Page({Line({link}), Spacer(100, 300)})), RZ_STAT_SUCCESS);
    ASSERT_EQ(view()->currentBox, link);
    RZ_Evt_ActivateEvent_t activate{};
    RZ_Evt_ActivateEvent_Initialize(&activate);
    EXPECT_TRUE(RZ_MVC_View_CallProcessEvent(view(), &activate.super));
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(RZ_MVC_View_ScrollTo(view(), RZ_GDI_Point_t{0, 100}), RZ_STAT_SUCCESS);
    EXPECT_FALSE(RZ_MVC_View_CallProcessEvent(view(), &activate.super));
    EXPECT_EQ(count, 1u);
}

}  // namespace
