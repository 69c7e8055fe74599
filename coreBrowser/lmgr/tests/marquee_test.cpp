// The marquee box: the properties its first draw reads from its parent,
// the start positions, the steps of the three styles with their ends, the
// slide's pause, loops, the render record, and its inline-only content.
#include <string>
#include <vector>

#include "layout_fixture.h"

namespace marquee_test {

namespace {

using namespace lt;

class Marquee : public LayoutTest {
protected:
    // A parent block (overflow hidden, `width` px) holding one marquee
    // over the text, laid out and drawn once.
    void Make(const std::u16string& text, RZ_Int32 width = 120) {
        marquee_ = RZ_LMgr_MarqueeBox_New(0);
        ASSERT_NE(marquee_, nullptr);
        content_ = Text(text);
        Add(M(), {content_});
        Kw(Kw(M(), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_BLOCK), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_NOWRAP);
        parent_ = Kw(Block(Flow({M()})), RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_HIDDEN);
        Px(parent_, RZ_CSS_PROP_WIDTH, width);
    }
    void Start() {
        Layout({parent_});
        ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
        ASSERT_TRUE(marquee_->initialized);
    }
    RZ_LMgr_Box_t* M() { return reinterpret_cast<RZ_LMgr_Box_t*>(marquee_); }
    RZ_Int32 X() { return M()->frame.x; }
    void Tick() { RZ_LMgr_MarqueeBox_TimerCallback(marquee_); }
    // Expiries until the timer is gone (at most `limit`).
    int RunOut(int limit = 10000) {
        int n = 0;
        while (marquee_->marqueeTimer && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }
    RZ_LMgr_MarqueeBox_t* marquee_ = nullptr;
    RZ_LMgr_Box_t* content_ = nullptr;
    RZ_LMgr_Box_t* parent_ = nullptr;
};

TEST_F(Marquee, WithoutPropertiesItScrollsOnceFromTheRightToTheLeftEvery150Ms) {
    Make(u"scroll");  // 36 pixels
    Start();
    EXPECT_EQ(marquee_->scrollStyle, RZ_CSS_KW_SCROLL);
    EXPECT_EQ(marquee_->scrollDirection, RZ_CSS_KW_RTL);
    EXPECT_EQ(marquee_->loopsLeft, 1);
    EXPECT_EQ(marquee_->period, 150);
    EXPECT_EQ(marquee_->amount, 4);
    ASSERT_NE(marquee_->marqueeTimer, nullptr);
    EXPECT_EQ(marquee_->marqueeTimer->super.period, 150u);
    EXPECT_TRUE(marquee_->marqueeTimer->super.repeat);
    // The frame is the bounds of the content, placed just outside on the
    // right; the content moves with it.
    EXPECT_EQ(FrameOf(M()), "(120,0 36x10)");
    EXPECT_EQ(content_->frame.x, 120);
    Tick();
    EXPECT_EQ(X(), 116);
    EXPECT_EQ(content_->frame.x, 116);
    // It crosses until it has left on the left: 39 steps to -36, a last
    // step of no move that ends the loop, and one that stops the timer.
    RZ_Int32 lowest = X();
    int ticks = 1;
    while (marquee_->marqueeTimer && ticks < 1000) {
        Tick();
        ++ticks;
        if (X() < lowest) lowest = X();
    }
    EXPECT_EQ(lowest, -36);
    EXPECT_EQ(X(), -36);
    EXPECT_EQ(ticks, 41);
    EXPECT_EQ(marquee_->loopsLeft, 0);
}

TEST_F(Marquee, TheLastStepIsShortenedToTheEnd) {
    Make(u"scroll");
    Px(parent_, RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, 5);
    Start();
    RZ_Int32 lowest = X();
    std::string moves;
    for (int i = 0; i < 40 && !marquee_->atEnd; ++i) {
        const RZ_Int32 before = X();
        Tick();
        if (X() < lowest) lowest = X();
        if (marquee_->atEnd) moves = std::to_string(X() - before);
    }
    EXPECT_EQ(lowest, -36);
    EXPECT_EQ(moves, "-1");
    // Left to right the content leaves on the right.
    RZ_Object_Delete(parent_);
    Make(u"scroll");
    Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_DIR, RZ_CSS_KW_LTR);
    Px(parent_, RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, 7);
    Start();
    EXPECT_EQ(X(), -36);
    RZ_Int32 highest = X();
    while (!marquee_->atEnd && highest < 1000) {
        Tick();
        if (X() > highest) highest = X();
    }
    EXPECT_EQ(highest, 120);
}

TEST_F(Marquee, LoopsFromTheLoopProperty) {
    struct Case {
        bool keyword;
        RZ_Int32 loop;
        RZ_Int16 loops;
    };
    const Case cases[] = {{true, RZ_CSS_KW_INFINITE, 16}, {false, 0, 0}, {false, 20, 16}, {false, -1, 16},
                          {false, 3, 3},                  {false, 16, 16}};
    for (const Case& c : cases) {
        Make(u"m");
        if (c.keyword)
            Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_LOOP, static_cast<RZ_Uint16>(c.loop));
        else
            Int(parent_, RZ_CSS_PROP_WAP_MARQUEE_LOOP, c.loop);
        Start();
        EXPECT_EQ(marquee_->loopsLeft, c.loops) << c.loop;
        // A loop of 0 starts no timer and stays where it was laid out.
        EXPECT_EQ(marquee_->marqueeTimer != nullptr, c.loops > 0) << c.loop;
        if (c.loops == 0) EXPECT_EQ(X(), 0);
        RZ_Object_Delete(parent_);
    }
    // Three loops of scrolling: each restarts from the right.
    Make(u"m");
    Int(parent_, RZ_CSS_PROP_WAP_MARQUEE_LOOP, 3);
    Start();
    int restarts = 0;
    int n = 0;
    while (marquee_->marqueeTimer && n < 10000) {
        Tick();
        ++n;
        restarts += marquee_->marqueeTimer && X() == 120;
    }
    EXPECT_EQ(restarts, 2);
    // Each restart asked for the parent to be redrawn.
    int parentRefreshes = 0;
    for (RZ_LMgr_Box_t* b : tree_.refreshed) parentRefreshes += b == parent_;
    EXPECT_EQ(parentRefreshes, 2);
}

TEST_F(Marquee, PeriodsFromTheSpeedProperty) {
    struct Case {
        bool keyword;
        RZ_Int32 speed;
        RZ_Uint16 period;
    };
    const Case cases[] = {{true, RZ_CSS_KW_NORMAL, 150}, {true, RZ_CSS_KW_SLOW, 400}, {true, RZ_CSS_KW_FAST, 85},
                          {false, 0, 200},               {false, -5, 200},            {false, 60, 60},
                          {true, RZ_CSS_KW_LEFT, 150}};
    for (const Case& c : cases) {
        Make(u"m");
        if (c.keyword)
            Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_SPEED, static_cast<RZ_Uint16>(c.speed));
        else
            Int(parent_, RZ_CSS_PROP_WAP_MARQUEE_SPEED, c.speed);
        Start();
        EXPECT_EQ(marquee_->period, c.period) << c.speed;
        ASSERT_NE(marquee_->marqueeTimer, nullptr);
        EXPECT_EQ(marquee_->marqueeTimer->super.period, c.period) << c.speed;
        RZ_Object_Delete(parent_);
    }
}

TEST_F(Marquee, ASlidePausesSixExpiriesAtItsEndAndStartsAgainFromOutside) {
    Make(u"slide");  // 30 pixels
    Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_STYLE, RZ_CSS_KW_SLIDE);
    Int(parent_, RZ_CSS_PROP_WAP_MARQUEE_LOOP, 2);
    Start();
    // Right to left it comes in from the right and stops at the left edge.
    EXPECT_EQ(X(), 120);
    int ticks = 0;
    while (!marquee_->atEnd && ticks < 100) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(ticks, 30);  // 120 / 4
    EXPECT_EQ(marquee_->pauseTicks, 6);
    for (int i = 0; i < 6; ++i) {
        Tick();
        EXPECT_EQ(X(), 0);
    }
    EXPECT_EQ(marquee_->pauseTicks, 0);
    EXPECT_TRUE(marquee_->atEnd);
    // The next expiry ends the loop and goes back outside.
    Tick();
    EXPECT_FALSE(marquee_->atEnd);
    EXPECT_EQ(X(), 120);
    EXPECT_EQ(marquee_->loopsLeft, 1);
    // The second loop ends the marquee after its pause.
    EXPECT_EQ(RunOut(), 30 + 6 + 1);
    EXPECT_EQ(X(), 0);
}

TEST_F(Marquee, AnAlternateMarqueeGoesBackAndForthBetweenTheEdges) {
    Make(u"alt");  // 18 pixels
    Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_STYLE, RZ_CSS_KW_ALTERNATE);
    Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_DIR, RZ_CSS_KW_LTR);
    Int(parent_, RZ_CSS_PROP_WAP_MARQUEE_LOOP, 2);
    Px(parent_, RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, 5);
    Start();
    EXPECT_EQ(X(), 0);
    RZ_Int32 highest = X();
    int ticks = 0;
    while (!marquee_->atEnd && ticks < 100) {
        Tick();
        ++ticks;
        if (X() > highest) highest = X();
    }
    // The right edge meets the parent's: 102, the last step 2 instead of 5.
    EXPECT_EQ(X(), 102);
    EXPECT_EQ(highest, 102);
    EXPECT_EQ(ticks, 21);
    // One expiry later it turns, then moves left.
    Tick();
    EXPECT_EQ(marquee_->scrollDirection, RZ_CSS_KW_RTL);
    EXPECT_EQ(X(), 102);
    Tick();
    EXPECT_EQ(X(), 97);
    RunOut();
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(marquee_->loopsLeft, 0);
}

TEST_F(Marquee, AWideMarqueeAlternatesBetweenItsOwnEdges) {
    Make(u"a text wider than the parent");  // 168 pixels
    Kw(parent_, RZ_CSS_PROP_WAP_MARQUEE_STYLE, RZ_CSS_KW_ALTERNATE);
    Start();
    // Right to left and wider: its left edge at the parent's left.
    EXPECT_EQ(X(), 0);
    while (!marquee_->atEnd) Tick();
    // It stops when its right edge reaches the parent's right.
    EXPECT_EQ(X() + M()->frame.width, 120);
}

TEST_F(Marquee, StepsDropTheRenderRecordAndWaitWhileTheDocumentIsHidden) {
    Make(u"scroll");
    Start();
    EXPECT_TRUE(tree_.root->renderValid);
    Tick();
    EXPECT_FALSE(tree_.root->renderValid);
    EXPECT_EQ(tree_.root->renderedBoxes, nullptr);
    // A full render, then one from the record draws the marquee where it is.
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.drawn.size(), 1u);
    EXPECT_EQ(tree_.drawn[0].rfind("text 116,0 \"scroll\"", 0), 0u) << tree_.drawn[0];
    tree_.root->blinkEnabled = 0;
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(X(), 116);
    tree_.root->blinkEnabled = 1;
    Tick();
    EXPECT_EQ(X(), 112);
}

TEST_F(Marquee, TheTimersExpiriesStepIt) {
    Make(u"scroll");
    Start();
    const RZ_Uint8 index = marquee_->marqueeTimer->index;
    RZ_System_UJXTimer_Expired(index);
    RZ_System_UJXTimer_Expired(index);
    EXPECT_EQ(X(), 112);
    // Deleting the marquee deletes its timer.
    RZ_Object_Delete(parent_);
    EXPECT_EQ(RZ_DS_Array_ElementAt(RZ_System_UJXTimer_AppServTimerArray, index), nullptr);
}

void Nothing(void*) {}

TEST_F(Marquee, WithoutATimerTheFirstDrawIsTriedAgain) {
    Make(u"m");
    Layout({parent_});
    std::vector<RZ_System_UJXTimer_t*> all;
    while (all.size() < 200) {
        RZ_System_UJXTimer_t* t = RZ_System_UJXTimer_New(Nothing, nullptr, 1000, true);
        if (!t) break;
        all.push_back(t);
    }
    ASSERT_LT(all.size(), 200u);
    EXPECT_EQ(Render(&tree_), RZ_STAT_UNEXPECTED_ERROR);
    EXPECT_FALSE(marquee_->initialized);
    // Back at its layout position, where the next render draws it again.
    EXPECT_EQ(X(), 0);
    for (RZ_System_UJXTimer_t* t : all) RZ_Object_Delete(t);
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_TRUE(marquee_->initialized);
    EXPECT_EQ(X(), 120);
    ASSERT_NE(marquee_->marqueeTimer, nullptr);
}

TEST_F(Marquee, ItHoldsInlineContentOnly) {
    Make(u"text ");
    RZ_LMgr_Box_t* block = Block(Flow({Text(u"block")}));
    Add(M(), {block});
    // A block or a list item fails to format in a marquee ...
    const auto* ops = RZ_ClassOf<RZ_LMgr_FlowBox_Class_t>(M());
    RZ_LMgr_FormatContext_t* context = RZ_LMgr_FormatContext_New();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ops->formatBlock(&marquee_->super, block, context), RZ_STAT_FAILURE);
    EXPECT_EQ(ops->formatListItem(&marquee_->super, block, context), RZ_STAT_FAILURE);
    RZ_Object_Delete(context);
    // ... so the formatting dissolves it: its text joins the marquee's line.
    Layout({parent_});
    ASSERT_EQ(Count(M()), 2);
    EXPECT_EQ(Shown(Child(M(), 1)), "block");
    EXPECT_EQ(Child(M(), 1)->frame.x, 30);
    RZ_Object_Delete(parent_);
    // Spans, links, empty boxes and leaves are laid out on its line; a float
    // waits in the pending list and is placed outside.
    Make(u"a");
    RZ_LMgr_Box_t* floating = Kw(Empty(5, 5), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    Add(M(), {Container({Text(u"b")}), Link({Text(u"c")}), Empty(6, 6), floating});
    Layout({parent_});
    EXPECT_EQ(Child(M(), 3)->frame.x, 18);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats) + RZ_ADT_Vector_GetSize(tree_.root->pendingFloats), 1);
    EXPECT_EQ(Count(M()), 5);
    // nowrap inside a marquee is never broken, whatever the wrap setting.
    RZ_Object_Delete(parent_);
    Make(u"a long text that does not fit the parent");
    Layout({parent_});
    EXPECT_EQ(Count(M()), 1);
    EXPECT_EQ(content_->frame.width, 240);
}

}  // namespace

}  // namespace marquee_test
