// The first page: XHTML-MP and HTML pages of our own with a linked sheet
// go through the content handler under the stand-in root; their box trees
// (before and after the sheet arrives) equal golden dumps, and the browser's
// view formats and renders them through the phone's device context into
// the LCD's display record, every screen of the page (the view's origin
// moved down) equal to a golden picture. The tree is rebuilt once for each
// arriving sheet, and a suspend and resume give the same frames again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "font.h"
#include "gdi.h"
#include "golden.h"
#include "layout_fixture.h"
#include "pack_file.h"
#include "rz_gdi_ujxdc.h"
#include "rz_mvc_view.h"
#include "rz_system_timer_ujx.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

class FirstPage : public xt::XhtmlTest {
protected:
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        ASSERT_TRUE(lt::FramesStart());
        TakeBaseline();
        view_ = xt::NewView();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        if (view_) RZ_Object_Delete(view_);
        xt::ForgetView();
        lt::FramesStop();
        xt::XhtmlTest::TearDown();
    }
    static std::vector<std::uint8_t> Screen() { return {gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES}; }
    // Formats the page's tree in the view and renders every screen of it;
    // the screens in order.
    std::vector<std::vector<std::uint8_t>> Frames(Page& page) {
        std::vector<std::vector<std::uint8_t>> out;
        RZ_LMgr_Box_t* tree = page.Tree();
        EXPECT_NE(tree, nullptr);
        if (!tree) return out;
        EXPECT_EQ(RZ_MVC_View_SetBoxTree(view_, tree), RZ_STAT_SUCCESS);
        RZ_GDI_DC* dc = view_->deviceContext;
        const RZ_GDI_Rectangle_t area = *RZ_GDI_DeviceContext_GetDisplayBounds(dc);
        RZ_LMgr_Size_t extent{};
        RZ_LMgr_RootBox_GetExtents(view_->rootBox, &extent);
        for (RZ_Int32 top = 0; out.empty() || top < extent.height; top += area.height) {
            const RZ_GDI_Point_t origin{0, static_cast<RZ_Int16>(top)};
            RZ_GDI_DeviceContext_SetOrigin(dc, &origin);
            // Each screen is drawn from the tree, not from the record of the last.
            RZ_LMgr_RootBox_ClearRenderedBoxes(view_->rootBox);
            EXPECT_EQ(RZ_MVC_View_Draw(view_), RZ_STAT_SUCCESS);
            out.push_back(Screen());
            if (out.size() > 8) break;
        }
        const RZ_GDI_Point_t home{0, 0};
        RZ_GDI_DeviceContext_SetOrigin(dc, &home);
        return out;
    }
    // Each screen against NAME_k.png.
    void ExpectGoldenFrames(const std::string& name, const std::vector<std::vector<std::uint8_t>>& frames) {
        for (std::size_t k = 0; k < frames.size(); ++k) {
            std::memcpy(gdi_lcd_disp.pixels, frames[k].data(), GDI_LCD_BYTES);
            EXPECT_TRUE(golden::MatchesGolden(name + "_" + std::to_string(k), gdi_lcd_disp));
        }
    }
    // Loads the page with its sheet: the dumps before and after the sheet,
    // the rebuild count, the frames, and the frames after a suspend.
    void Show(const std::string& file, const std::string& name) {
        Page page(xt::ReadFile("pages/" + file));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        EXPECT_EQ(page.Loads(), (std::vector<std::string>{"http://example.test/dir/style.css 7"}));
        RZ_LMgr_Box_t* before = page.Tree();
        ASSERT_NE(before, nullptr);
        EXPECT_TRUE(lt::MatchesDump(name + "_before", page.Dump()));
        EXPECT_EQ(page.Tree(), before) << "rebuilt without a change";
        ASSERT_EQ(page.AnswerSheet("http://example.test/dir/style.css", xt::ReadFile("pages/style.css")),
                  RZ_STAT_SUCCESS);
        RZ_LMgr_Box_t* after = page.Tree();
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(lt::MatchesDump(name, page.Dump()));
        EXPECT_EQ(page.Tree(), after) << "rebuilt twice for one sheet";
        const auto frames = Frames(page);
        ExpectGoldenFrames(name, frames);
        // A suspend marks the tree; the next build gives the same screens.
        auto* cls = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(page.node());
        EXPECT_EQ(cls->suspend(page.node()), RZ_STAT_SUCCESS);
        EXPECT_EQ(cls->resume(page.node()), RZ_STAT_SUCCESS);
        EXPECT_TRUE(Frames(page) == frames) << name << ": the frames after a suspend differ";
        RZ_MVC_View_SetBoxTree(view_, nullptr);
    }
    RZ_MVC_View_t* view_ = nullptr;
};

TEST_F(FirstPage, ATableWithSpansBordersAndACaptionAndAnImage) {
    Page page(xt::ReadFile("pages/tables.xhtml"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    EXPECT_EQ(page.ImageRequests(), (std::vector<std::string>{"http://example.test/dir/logo.wbmp 7"}));
    ASSERT_EQ(page.AnswerSheet("http://example.test/dir/style.css", xt::ReadFile("pages/style.css")), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    const auto before = Frames(page);
    EXPECT_TRUE(lt::MatchesDump("tables_before_image", page.Dump()));
    ExpectGoldenFrames("tables_before_image", before);
    RZ_LMgr_Box_t* tree = page.Tree();
    ASSERT_EQ(page.AnswerImage("http://example.test/dir/logo.wbmp", xt::Wbmp(24, 12, 0xCC)), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* rebuilt = page.Tree();
    EXPECT_NE(rebuilt, tree) << "not rebuilt for the image";
    const auto after = Frames(page);
    EXPECT_TRUE(lt::MatchesDump("tables", page.Dump()));
    ExpectGoldenFrames("tables", after);
    EXPECT_EQ(page.Tree(), rebuilt) << "rebuilt twice for one image";
    RZ_MVC_View_SetBoxTree(view_, nullptr);
}

TEST_F(FirstPage, AnXhtmlMobilePage) { Show("first.xhtml", "first_xhtml"); }

TEST_F(FirstPage, AnOldHtmlPage) { Show("first.html", "first_html"); }

}  // namespace
