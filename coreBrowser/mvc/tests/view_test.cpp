// The view's box tree, formatting, tab list and drawing on the phone's view:
// the scroll-bar figures, the tab list with its access-key items, the
// one-time links, drawing without a tree, and failures reported to the
// listener.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi.h"
#include "mvc_test_support.h"
#include "rzx_mem_ujx.h"

namespace {

using namespace mvt;

TEST(ScrollBars, PositionAndSizePercent) {
    struct Case {
        RZ_Int32 origin, display, extent;
        RZ_Uint8 position, size;
    };
    for (const Case c : {
             Case{193, 108, 301, 65, 35},  // at the end: 64 raised so that position + size is 100
             Case{192, 108, 301, 63, 35},  // one short of the end: not raised
             Case{0, 108, 301, 0, 35},
             Case{0, 108, 100, 0, 100},    // the document fits
             Case{0, 108, 108, 0, 100},
             Case{0, 124, 125, 0, 99},     // one pixel wider than the display
             Case{1, 124, 125, 1, 99},     // scrolled to its end: 1 + 99 is 100 already
         }) {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.display << " " << c.extent);
        RZ_Uint8 position = 0xFF, size = 0xFF;
        RZ_MVC_View_ScrollBarPercent(c.origin, c.display, c.extent, &position, &size);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(size, c.size);
    }
}

class Views : public ViewTest {};

TEST_F(Views, ThePhoneViewsConstantsAndDeviceContext) {
    EXPECT_EQ(view()->maxScrollStepX, 38);
    EXPECT_EQ(view()->maxScrollStepY, 38);
    EXPECT_EQ(view()->scrollStepX, 26);
    EXPECT_EQ(view()->scrollStepY, 26);
    EXPECT_EQ(view()->minVisibleWidth, 6);
    EXPECT_EQ(view()->minVisibleHeight, 6);
    EXPECT_EQ(view_->lastKey, 0);
    EXPECT_EQ(view_->keyPending, 0);
    ASSERT_NE(dc(), nullptr);
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(dc());
    const RZ_LMgr_Box_t* root = reinterpret_cast<RZ_LMgr_Box_t*>(view()->rootBox);
    EXPECT_EQ(root->frame.width, d->width);
    EXPECT_EQ(root->frame.height, d->height);
    EXPECT_EQ(view()->rootBox->boxTreeListener, &view()->boxTreeListener);
    EXPECT_EQ(RZ_MVC_View_OfListener(&view()->boxTreeListener), view());
}

TEST_F(Views, ListenerAndWidgetAreSetOnce) {
    StatusListener first{}, second{};
    InitStatusListener(&first);
    InitStatusListener(&second);
    EXPECT_EQ(RZ_MVC_View_SetListener(view(), &first.core), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MVC_View_SetListener(view(), &second.core), RZ_STAT_ALREADY_INITIALIZED);
    EXPECT_EQ(view()->listener, &first.core);
    int widget = 0, other = 0;
    EXPECT_EQ(RZ_MVC_UJXView_SetWidget(view_, &widget), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_MVC_UJXView_SetWidget(view_, &other), RZ_STAT_ALREADY_INITIALIZED);
    EXPECT_EQ(view_->widget, &widget);
    view_->widget = nullptr;  // no framework object behind it
}

TEST_F(Views, TabIndexesFromHexTenThousandAndOneItemPerAccessKey) {
    RZ_LMgr_Box_t* one = Keyed(LinkOf(20, 10), '1', u"One");
    RZ_LMgr_Box_t* two = Keyed(LinkOf(20, 10), '2', u"Two");
    RZ_LMgr_Box_t* again = Keyed(LinkOf(20, 10), '1', u"One again");
    RZ_LMgr_Box_t* empty = Keyed(lt::Link({}, nullptr), '3', u"Empty");  // nothing to see: no entry
    RZ_LMgr_Box_t* plain = LinkOf(20, 10);
    TakeOptions();
    ASSERT_EQ(Show(Page({Line({one, empty}), Line({two}), Line({again}), Line({plain})})), RZ_STAT_SUCCESS);
    ASSERT_EQ(TabCount(), 4);
    EXPECT_EQ(TabEntry(0), one);
    EXPECT_EQ(TabEntry(1), two);
    EXPECT_EQ(TabEntry(2), again);  // keeps its place without its key
    EXPECT_EQ(TabEntry(3), plain);
    std::vector<OptionEvent> added;
    for (const OptionEvent& e : TakeOptions())
        if (e.add) added.push_back(e);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].label, u"One");
    EXPECT_EQ(added[0].id, 0x10000);
    EXPECT_EQ(added[0].flag, 1);
    EXPECT_EQ(added[1].label, u"Two");
    EXPECT_EQ(added[1].id, 0x10001);
    EXPECT_EQ(view()->currentBox, one);  // the phone's view focuses the first entry
}

TEST_F(Views, AnEmptyViewDrawsNothingAndSetBoxTreeNullClears) {
    std::memset(gdi_lcd_disp.pixels, 0x5A, GDI_LCD_BYTES);
    const std::vector<std::uint8_t> before(gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES);
    EXPECT_EQ(RZ_MVC_View_CallDraw(view()), RZ_STAT_SUCCESS);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), gdi_lcd_disp.pixels));

    RZ_LMgr_Box_t* link = LinkOf(20, 10);
    RZ_LMgr_Box_t* page = Page({Line({link})});
    ASSERT_EQ(Show(page), RZ_STAT_SUCCESS);
    EXPECT_EQ(view()->currentBox, link);
    EXPECT_EQ(page->parent, reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view()->rootBox));
    EXPECT_EQ(Show(nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(view()->currentBox, nullptr);
    EXPECT_EQ(TabCount(), 0);
    EXPECT_EQ(page->parent, nullptr);  // taken out, not deleted
    std::memset(gdi_lcd_disp.pixels, 0x5A, GDI_LCD_BYTES);
    EXPECT_EQ(RZ_MVC_View_CallDraw(view()), RZ_STAT_SUCCESS);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), gdi_lcd_disp.pixels));
}

TEST_F(Views, ATreeWithAnotherParentIsNotShown) {
    RZ_LMgr_Box_t* inner = LinkOf(20, 10);
    RZ_LMgr_Box_t* page = Page({Line({inner})});
    ASSERT_EQ(Show(lt::Child(page, 0)), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_LMgr_ContainerBox_GetChildCount(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view()->rootBox)), 0);
    EXPECT_EQ(view()->currentBox, nullptr);
    (void)page;
}

TEST_F(Views, TheTreeResetForgetsTheFocusAndTheTabList) {
    ASSERT_EQ(Show(Page({Line({LinkOf(20, 10)}), Line({LinkOf(20, 10)})})), RZ_STAT_SUCCESS);
    ASSERT_NE(view()->currentBox, nullptr);
    ASSERT_EQ(TabCount(), 2);
    RZ_LMgr_RootBox_Reset(view()->rootBox);
    EXPECT_EQ(view()->currentBox, nullptr);
    EXPECT_EQ(TabCount(), 0);
    // The listener's other operations.
    RZ_Object_t* listener = &view()->boxTreeListener;
    const auto* ops = RZ_ClassOf<RZ_LMgr_IBoxTreeListener_Class_t>(listener);
    EXPECT_EQ(ops->getDeviceContext(listener), dc());
    RZ_LMgr_Box_t* rootBox = reinterpret_cast<RZ_LMgr_Box_t*>(view()->rootBox);
    EXPECT_EQ(RZ_MVC_View_RefreshBox(listener, rootBox), RZ_STAT_SUCCESS);
    RZ_Object_Core_t notABox{nullptr};
    EXPECT_EQ(RZ_MVC_View_RefreshBox(listener, reinterpret_cast<RZ_LMgr_Box_t*>(&notABox)), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(ops->addAction(listener, nullptr), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(ops->removeAction(listener, reinterpret_cast<RZ_LMgr_Action_t*>(&notABox)), RZ_STAT_BAD_INPUT_PARAM);
}

// The heap reads as having `g_room` bytes above the reserve once, then none.
RZ_Uint32 g_room = 0;
bool g_readOnce = false;
RZ_Uint32 RoomOnce() {
    if (g_readOnce) return 0;
    g_readOnce = true;
    return 40000 + g_room;
}
void LimitHeap(RZ_Uint32 room) {
    g_room = room;
    g_readOnce = false;
    RZ_Mem_SetFreeBytesReaderForTest(RoomOnce);
    RZ_Mem_ResetForTest();
}
void UnlimitHeap() {
    RZ_Mem_SetFreeBytesReaderForTest(nullptr);
    RZ_Mem_ResetForTest();
}

TEST_F(Views, ConstructionFailsWithTenAtEveryStepThatFindsNoMemory) {
    // Every budget short of a whole view fails the construction with 10 and
    // leaves nothing behind; the steps include the tab list's.
    alignas(std::max_align_t) unsigned char memory[sizeof(RZ_MVC_UJXView_t)];
    std::vector<RZ_Status_t> seen;
    RZ_Uint32 room = 0;
    for (; room < 20000; room += 8) {
        const std::uint32_t before = bt::LiveBlocks();
        std::memset(memory, 0, sizeof memory);
        LimitHeap(room);
        const RZ_Status_t status = RZ_Object_Initialize(&RZ_MVC_UJXView_Class, memory, RZ_Word{0});
        UnlimitHeap();
        if (status == RZ_STAT_SUCCESS) {
            RZ_Object_Terminate(memory);
            break;
        }
        EXPECT_EQ(status, RZ_STAT_OUT_OF_MEMORY) << room;
        auto* view = reinterpret_cast<RZ_MVC_View_t*>(memory);
        // The root box was made but not the tab list: that step is covered.
        if (view->rootBox && !view->tabList) seen.push_back(status);
        RZ_Object_Terminate(memory);
        EXPECT_EQ(bt::LiveBlocks(), before) << room;
    }
    EXPECT_LT(room, 20000u) << "no budget was enough";
    EXPECT_FALSE(seen.empty()) << "no budget stopped at the tab list";
}

TEST_F(Views, AFormattingFailureReachesTheListener) {
    StatusListener listener{};
    InitStatusListener(&listener);
    ASSERT_EQ(RZ_MVC_View_SetListener(view(), &listener.core), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* page = Page({Line({LinkOf(20, 10), lt::Text(u"some text to format")}), Line({LinkOf(20, 10)})});
    // Budgets that run out on the way: each failure is told once, returned
    // as 10, and leaves no focus; from some budget on the tree is under the
    // root box when formatting fails, and stays there.
    bool failedWhileAttached = false;
    RZ_Uint32 room = 0;
    for (; room < 20000; room += 16) {
        listener.statuses.clear();
        LimitHeap(room);
        const RZ_Status_t status = Show(page);
        UnlimitHeap();
        if (status == RZ_STAT_SUCCESS) break;
        EXPECT_EQ(status, RZ_STAT_OUT_OF_MEMORY) << room;
        EXPECT_EQ(listener.statuses, std::vector<RZ_Status_t>{RZ_STAT_OUT_OF_MEMORY}) << room;
        EXPECT_EQ(view()->currentBox, nullptr);
        EXPECT_EQ(TabCount(), 0);
        if (page->parent == reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view()->rootBox)) failedWhileAttached = true;
    }
    EXPECT_LT(room, 20000u);
    EXPECT_TRUE(failedWhileAttached);
    EXPECT_TRUE(listener.statuses.empty());
    EXPECT_NE(view()->currentBox, nullptr);
}

}  // namespace
