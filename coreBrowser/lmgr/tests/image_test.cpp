// Image boxes: size and drawing inside padding and border, the focus mark,
// ownership of the image, and the frame stepping of animated images on
// their timer.
#include <string>
#include <vector>

#include "rz_image_simple.h"
#include "layout_fixture.h"

namespace image_test {

namespace {

using namespace lt;

// Both makers hand back the plain box type by a cast, so the shared property, layout and frame
// helpers take the result directly. AggregateOf casts the other way and is valid only on a box
// made by Animated.
class Images : public LayoutTest {
protected:
    RZ_LMgr_Box_t* Box(TestImage* image) {
        return reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ImageBox_New(0, image ? ImageOf(image) : nullptr));
    }
    RZ_LMgr_Box_t* Animated(TestImage* image) {
        return reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_AnimatedImageBox_New(0, ImageOf(image)));
    }
    RZ_LMgr_AnimatedImageAggregate_t* AggregateOf(RZ_LMgr_Box_t* box) {
        return &reinterpret_cast<RZ_LMgr_AnimatedImageBox_t*>(box)->aggregate;
    }
    // Expiry and the redraw it asks for, as the view answers a refresh.
    void Expire(RZ_LMgr_Box_t* box) {
        RZ_LMgr_AnimatedImageAggregate_TimerCallback(AggregateOf(box));
        // A refresh counts as asked for when the list holds any box at all, so an entry left over
        // from an earlier step would be taken for this one. Clearing the list here lets the next
        // expiry be judged on its own.
        const bool asked = !tree_.refreshed.empty();
        tree_.refreshed.clear();
        if (asked) RZ_LMgr_Box_DrawBox(box, dc(), false);
    }
};

TEST_F(Images, AnImageBoxIsTheSizeOfItsImageInsideItsEdges) {
    TestImage* image = NewTestImage(20, 12);
    RZ_LMgr_Box_t* box = Px(Box(image), RZ_CSS_PROP_PADDING, 2);
    Px(box, RZ_CSS_PROP_BORDER_WIDTH, 1);
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    // The edges are not part of the frame yet: until formatting it holds the bare image size,
    // although padding and border are already set.
    EXPECT_EQ(FrameOf(box), "(0,0 20x12)");  // from construction
    RZ_LMgr_Size_t size{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(box, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(size.height, 12);
    EXPECT_TRUE(RZ_LMgr_Box_HasFixedContentSize(box));
    // The two letters are 12 pixels wide, which puts the box at x 12. Padding 2 and border 1 on
    // both sides add 6 each way: 20 + 6 = 26 wide and 12 + 6 = 18 high.
    Layout({Text(u"ab"), box});
    EXPECT_EQ(FrameOf(box), "(12,0 26x18)");
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(box, dc(), false), RZ_STAT_SUCCESS);
    ASSERT_FALSE(tree_.drawn.empty());
    // The image starts 3 pixels inside the frame, at 12 + 3 and 0 + 3. It is looked for at the end
    // of the log because the borders are drawn before it. The number after # is the image's frame
    // index.
    EXPECT_EQ(tree_.drawn.back(), "bitmap 15,3 20x12 #0");
    EXPECT_EQ(RZ_GDI_DeviceContext_GetPaintMode(dc()), 1u);
}

TEST_F(Images, WithoutAnImageOnlyBackgroundAndBorders) {
    RZ_LMgr_Box_t* box = Rgb(Box(nullptr), RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    Px(box, RZ_CSS_PROP_PADDING, 3);
    Layout({box});
    EXPECT_EQ(FrameOf(box), "(0,0 6x6)");
    // Starting from 1x1 shows that the call writes zeros itself and does not merely leave the size
    // alone.
    RZ_LMgr_Size_t size{1, 1};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(box, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(box, dc(), false), RZ_STAT_SUCCESS);
    // The whole log is compared, so a stray bitmap or border call would fail the test as well. The
    // 6x6 is the padding of 3 on both sides of an empty content.
    const std::vector<std::string> expected = {"fill (0,0 6x6) 00FF00"};
    EXPECT_EQ(tree_.drawn, expected);
}

TEST_F(Images, FocusIsARectangleInTheColourJustInsideTheBorders) {
    RZ_LMgr_Box_t* box = Rgb(Box(NewTestImage(10, 8)), RZ_CSS_PROP_COLOR, 0xFF0000);
    Px(box, RZ_CSS_PROP_BORDER_WIDTH, 2);
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Layout({box});
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(box, dc(), true), RZ_STAT_SUCCESS);
    ASSERT_FALSE(tree_.drawn.empty());
    // With a border of 2 and no padding, the mark begins at 2,2 and has exactly the image's 10x8.
    EXPECT_EQ(tree_.drawn.back(), "rect (2,2 10x8) FF0000");
    // The red used for the mark must not stay behind in the device context for whatever is drawn
    // next.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0u);
    // Black without a colour.
    RZ_LMgr_Box_t* plain = Box(NewTestImage(4, 4));
    // This box joins the first one in the same root, so its position depends on both; only the
    // colour at the end of the line is checked.
    Layout({plain});
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(plain, dc(), true), RZ_STAT_SUCCESS);
    ASSERT_FALSE(tree_.drawn.empty());
    EXPECT_NE(tree_.drawn.back().find(" 000000"), std::string::npos) << tree_.drawn.back();
}

TEST_F(Images, TheBoxOwnsItsImageButNeverASimpleImage) {
    int deleted = 0;
    RZ_LMgr_Box_t* box = Box(NewTestImage(3, 3, &deleted));
    // The box was never added to the tree, so the test deletes it itself. The image's destructor
    // raises the counter, and exactly 1 rules out both a leak and a second delete.
    RZ_Object_Delete(box);
    EXPECT_EQ(deleted, 1);
    RZ_Image_AbstractImage_t* square = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_SQUARE);
    ASSERT_NE(square, nullptr);
    RZ_LMgr_Box_t* simple = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ImageBox_New(0, square));
    RZ_LMgr_Size_t before{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(simple, &before), RZ_STAT_SUCCESS);
    RZ_Object_Delete(simple);
    RZ_Image_Size_t after{};
    // Asking the canned image for its size after its box is gone shows that it is still alive and
    // unchanged.
    ASSERT_EQ(RZ_Image_AbstractImage_GetSize(square, &after), RZ_STAT_SUCCESS);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(RZ_Image_AbstractImage_Advance(square), RZ_STAT_FAILURE);
}

TEST_F(Images, AnAnimationOfTwoLoopsStepsEveryHundredMillisecondsAndStops) {
    TestImage* image = NewAnimatedImage(8, 8, 3, 100, 2);
    RZ_LMgr_Box_t* box = Animated(image);
    Layout({box});
    RZ_LMgr_AnimatedImageAggregate_t* aggregate = AggregateOf(box);
    // Formatting alone starts no timer; the first rendering does.
    EXPECT_EQ(aggregate->frameTimer, nullptr);
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_NE(aggregate->frameTimer, nullptr);
    EXPECT_TRUE(aggregate->animating);
    EXPECT_EQ(aggregate->frameTimer->super.period, 100u);
    EXPECT_TRUE(aggregate->frameTimer->super.repeat);
    // Each expiry advances one frame and asks for the box to be redrawn;
    // the redraw starts the next timer.
    RZ_LMgr_AnimatedImageAggregate_TimerCallback(aggregate);
    EXPECT_EQ(image->steps, 1u);
    // The timer is gone after one expiry although it was made as a repeating one, so the next step
    // depends on the redraw.
    EXPECT_EQ(aggregate->frameTimer, nullptr);
    ASSERT_EQ(tree_.refreshed.size(), 1u);
    EXPECT_EQ(tree_.refreshed[0], box);
    tree_.refreshed.clear();
    tree_.drawn.clear();
    RZ_LMgr_Box_DrawBox(box, dc(), false);
    ASSERT_NE(aggregate->frameTimer, nullptr);
    // The image's second frame.
    ASSERT_FALSE(tree_.drawn.empty());
    EXPECT_EQ(tree_.drawn.back(), "bitmap 0,0 8x8 #1");
    // The callback called directly above is the first expiry. The limit of 100 ends the loop if
    // the animation never stops.
    int expiries = 1;
    while (aggregate->frameTimer && expiries < 100) {
        Expire(box);
        ++expiries;
    }
    // Two loops of three frames; the image then reports 0 loops.
    EXPECT_EQ(image->steps, 6u);
    // The frame index runs 1, 2, 0, 1, 2, 0, and each return to 0 takes one loop off: 2 becomes 1
    // at step 3 and 0 at step 6. The redraw after step 6 then starts no timer, which ends the loop
    // above.
    EXPECT_EQ(image->super.loopCount, 0);
    EXPECT_EQ(expiries, 6);
    // A later draw starts nothing.
    RZ_LMgr_Box_DrawBox(box, dc(), false);
    EXPECT_EQ(aggregate->frameTimer, nullptr);
    // The flag stays set after the last loop, so it does not tell whether a timer is running;
    // frameTimer does.
    EXPECT_TRUE(aggregate->animating);
}

TEST_F(Images, AnEndlessAnimationRunsUntilTheBoxIsDeleted) {
    // A loop count of -1 is never counted down by the test image, so the 100 expiries below pass
    // through the four frames 25 times without an end.
    TestImage* image = NewAnimatedImage(8, 8, 4, 50, -1);
    RZ_LMgr_Box_t* box = Animated(image);
    Layout({box});
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    for (int i = 0; i < 100; ++i) Expire(box);
    EXPECT_EQ(image->steps, 100u);
    ASSERT_NE(AggregateOf(box)->frameTimer, nullptr);
    // The index has to be read before the expiry, which drops the timer object it is read from.
    const RZ_Uint8 index = AggregateOf(box)->frameTimer->index;
    // Through the timer service too.
    RZ_System_UJXTimer_Expired(index);
    EXPECT_EQ(image->steps, 101u);
    RZ_LMgr_Box_DrawBox(box, dc(), false);
    ASSERT_NE(AggregateOf(box)->frameTimer, nullptr);
    // The redraw made a new timer, possibly in another slot, so the index is read again. Deleting
    // the box must then empty that slot, or the service would keep a timer for a box that is gone.
    const RZ_Uint8 now = AggregateOf(box)->frameTimer->index;
    RZ_Object_Delete(box);
    EXPECT_EQ(RZ_DS_Array_ElementAt(RZ_System_UJXTimer_AppServTimerArray, now), nullptr);
}

TEST_F(Images, NoFrameAdvancesWhileTheDocumentIsSuspended) {
    TestImage* image = NewAnimatedImage(8, 8, 2, 100, -1);
    RZ_LMgr_Box_t* box = Animated(image);
    Layout({box});
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    // This flag of the root is what holds the frames back; MakeTree sets it to 1.
    tree_.root->blinkEnabled = 0;
    for (int i = 0; i < 5; ++i) Expire(box);
    EXPECT_EQ(image->steps, 0u);
    // The timer keeps running meanwhile.
    EXPECT_NE(AggregateOf(box)->frameTimer, nullptr);
    tree_.root->blinkEnabled = 1;
    Expire(box);
    EXPECT_EQ(image->steps, 1u);
    // A box outside any tree does not step either.
    TestImage* loose = NewAnimatedImage(8, 8, 2, 100, -1);
    RZ_LMgr_Box_t* alone = Animated(loose);
    // Outside a tree no rendering reaches the box, so the animation is started by hand.
    ASSERT_EQ(RZ_LMgr_AnimatedImageAggregate_Animate(AggregateOf(alone)), RZ_STAT_SUCCESS);
    RZ_LMgr_AnimatedImageAggregate_TimerCallback(AggregateOf(alone));
    EXPECT_EQ(loose->steps, 0u);
    RZ_Object_Delete(alone);
}

TEST_F(Images, AStillImageInAnAnimatedBoxStartsNoTimer) {
    // An image from NewTestImage does not have its animated flag set, so the animated box has
    // nothing to step.
    RZ_LMgr_Box_t* box = Animated(NewTestImage(5, 5));
    Layout({box});
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(AggregateOf(box)->frameTimer, nullptr);
    EXPECT_FALSE(AggregateOf(box)->animating);
}

}  // namespace

}  // namespace image_test
