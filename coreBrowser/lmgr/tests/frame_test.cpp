// Whole pages through the browser's view and the phone's device context into
// the LCD's display record, compared pixel for pixel with golden pictures:
// text in each size class and style, Arabic and Hebrew, borders, a focused
// link, list bullets, rules and a marquee. Each page drawn again from the
// render record gives the same picture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser_test_support.h"
#include "font.h"
#include "gdi.h"
#include "golden.h"
#include "layout_fixture.h"
#include "layout_test_support.h"
#include "pack_file.h"
#include "rz_gdi_ujxdc.h"
#include "rz_mvc_view.h"
#include "rz_system_timer_ujx.h"
#include "rz_wml1x_eventhandler.h"

namespace frame_test {

namespace {

using namespace lt;

// The view's options-list items go nowhere here.
void NoItem(const RZ_Ucs2*, RZ_Int32, RZ_Uint8) {}
void NoChange(RZ_Uint16, RZ_Uint16, RZ_Word) {}
// The fixture gives the view a pointer to this table and takes it back in TearDown, so the table
// must outlive each view. It is a namespace constant for that reason.
const RZ_MVC_OptionsListSink_t kNoOptionsList = {NoItem, NoChange};

// A test adds boxes under Root(), calls Format to lay them out through the view, then Show to draw
// and compare. Page does all three. Tests that must touch the formatted tree first, such as the
// focus and marquee ones, call the steps themselves.
class Frames : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        ASSERT_TRUE(lt::FramesStart());
        RZ_MVC_View_SetOptionsListSinkForTest(&kNoOptionsList);
        // The baseline is taken after the frame support and the sink are in place and before the
        // view exists, so the view, its device context and the page all fall inside what the leak
        // check measures.
        TakeBaseline();
        // The view without the phone's keys and scroll bars, on the phone's
        // device context.
        view_ = static_cast<RZ_MVC_View_t*>(RZ_Object_New(&RZ_MVC_View_Class, RZ_Word{0}));
        // A fatal failure in SetUp skips the test body but still runs TearDown, which is why
        // TearDown checks both pointers before it deletes.
        ASSERT_NE(view_, nullptr);
        RZ_GDI_UJXDeviceContext_t* dc = RZ_GDI_UJXDeviceContext_New();
        ASSERT_NE(dc, nullptr);
        // The fixture keeps no pointer to the device context after this call, and TearDown deletes
        // just the view and the page.
        RZ_MVC_View_SetDeviceContext(view_, &dc->super);
        page_ = Block(Flow());
    }
    void TearDown() override {
        // The view goes first, then the page it was showing. The page is deleted separately, so
        // the fixture relies on the view leaving the boxes handed to SetBoxTree alive.
        if (view_) RZ_Object_Delete(view_);
        if (page_) RZ_Object_Delete(page_);
        RZ_MVC_View_SetOptionsListSinkForTest(nullptr);
        lt::FramesStop();
        bt::BrowserLeakTest::TearDown();
    }
    // The page's boxes, shown under the view's root box by Format.
    RZ_LMgr_Box_t* Root() { return page_; }
    RZ_Status_t Format() { return RZ_MVC_View_SetBoxTree(view_, page_); }
    // Returns a copy of the display bytes, so a picture taken before a second draw is not changed
    // by that draw.
    static std::vector<std::uint8_t> Screen() { return {gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES}; }
    // A pixel of a document point (the display area starts at row 9).
    static std::uint16_t Pixel(int x, int y) {
        // Pixels lie row after row, two bytes each. Document point (10, 5) is on display row 14,
        // so its bytes start at 2 * (14 * GDI_LCD_WIDTH + 10).
        const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * ((y + RZ_GDI_UJX_DISPLAY_AREA.y) * GDI_LCD_WIDTH + x);
        // The low byte comes first and the top four bits are dropped: bytes 0x55 and 0x05 give
        // 0x555.
        return static_cast<std::uint16_t>((p[0] | p[1] << 8) & 0x0FFF);
    }
    // Formats and renders the page, compares it with its golden, and
    // renders it again from the record.
    void Page(const char* name, std::initializer_list<RZ_LMgr_Box_t*> children) {
        Add(Root(), children);
        // An ASSERT leaves just the helper it stands in. When formatting fails Show is skipped,
        // but the test that called Page goes on with its next line.
        ASSERT_EQ(Format(), RZ_STAT_SUCCESS);
        Show(name);
    }
    void Show(const char* name) {
        // The golden covers the whole display, also pixels the view never paints. Clearing first
        // gives those a known value and removes what an earlier draw left, as in the marquee test,
        // which draws once before Show.
        std::memset(gdi_lcd_disp.pixels, 0, GDI_LCD_BYTES);
        ASSERT_EQ(RZ_MVC_View_Draw(view_), RZ_STAT_SUCCESS);
        EXPECT_TRUE(golden::MatchesGolden(name, gdi_lcd_disp));
        const std::vector<std::uint8_t> first = Screen();
        // The record must be valid here, or the next draw would be a fresh render and the
        // comparison would say nothing about the record. The screen is not cleared in between: the
        // second draw goes over the first and must leave each pixel as it was.
        ASSERT_TRUE(view_->rootBox->renderValid);
        ASSERT_EQ(RZ_MVC_View_Draw(view_), RZ_STAT_SUCCESS);
        EXPECT_TRUE(Screen() == first) << name << ": the render from the record differs";
    }
    // A paragraph with 3 pixels below it. The property helpers return the box they were given, so
    // a test can wrap a further Px, Kw or Rgb around the result.
    RZ_LMgr_Box_t* P(std::initializer_list<RZ_LMgr_Box_t*> children) {
        return Px(Block(Flow(children)), RZ_CSS_PROP_MARGIN_BOTTOM, 3);
    }
    RZ_MVC_View_t* view_ = nullptr;
    RZ_LMgr_Box_t* page_ = nullptr;
};

TEST_F(Frames, TextInEverySizeClassAndStyle) {
    // Size is set on whole paragraphs, while weight, slant, decoration, colour and small capitals
    // are set on inline containers, so the style changes in the middle of a line. The last two
    // paragraphs set no size and show the default one.
    Page("frame_text",
         {Px(P({Text(u"Small text of eight pixels")}), RZ_CSS_PROP_FONT_SIZE, 8),
          Px(P({Text(u"Medium text of twelve")}), RZ_CSS_PROP_FONT_SIZE, 12),
          Px(P({Text(u"Large sixteen")}), RZ_CSS_PROP_FONT_SIZE, 16),
          P({Text(u"plain "), Int(Container({Text(u"bold")}), RZ_CSS_PROP_FONT_WEIGHT, 700), Text(u" "),
             Kw(Container({Text(u"italic")}), RZ_CSS_PROP_FONT_STYLE, RZ_CSS_KW_ITALIC), Text(u" "),
             Int(Container({Text(u"underlined")}), RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_UNDERLINE)}),
          P({Rgb(Container({Text(u"red ")}), RZ_CSS_PROP_COLOR, 0xFF0000),
             Kw(Container({Text(u"Small Capitals")}), RZ_CSS_PROP_FONT_VARIANT, RZ_CSS_KW_SMALL_CAPS)})});
}

TEST_F(Frames, AnArabicAndAHebrewParagraph) {
    // The strings are in reading order, first letter first, so placing them from right to left is
    // left to the code under test. The last paragraph has no alignment of its own and mixes Hebrew
    // and Latin on one line.
    Page("frame_rtl",
         {Kw(P({Text(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A "
                     u"\u0647\u0630\u0647 \u0627\u0644\u0635\u0641\u062D\u0629 \u0627\u0644\u0639\u0631\u0628\u064A\u0629")}),
             RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_RIGHT),
          Kw(P({Text(u"\u05E9\u05DC\u05D5\u05DD \u05D5\u05D1\u05E8\u05DB\u05D4 "
                     u"\u05DE\u05DF \u05D4\u05D3\u05E3 \u05D4\u05E2\u05D1\u05E8\u05D9")}),
             RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_RIGHT),
          P({Text(u"\u05E2\u05D1\u05E8\u05D9\u05EA "), Text(u"left")})});
}

TEST_F(Frames, BordersSolidAndStepped) {
    RZ_LMgr_Box_t* solid = P({Text(u"solid border")});
    Px(solid, RZ_CSS_PROP_BORDER_WIDTH, 2);
    Kw(solid, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Rgb(solid, RZ_CSS_PROP_BORDER_COLOR, 0x0000FF);
    Px(solid, RZ_CSS_PROP_PADDING, 2);
    RZ_LMgr_Box_t* stepped = P({Text(u"stepped border")});
    Px(stepped, RZ_CSS_PROP_BORDER_WIDTH, 3);
    Kw(stepped, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_STEPPED);
    Rgb(stepped, RZ_CSS_PROP_BORDER_COLOR, 0x008000);
    Rgb(stepped, RZ_CSS_PROP_BACKGROUND_COLOR, 0xFFFF80);
    Px(stepped, RZ_CSS_PROP_PADDING, 2);
    // A border on an inline container runs around a part of the line, with plain text before and
    // after it, unlike the two block borders above.
    RZ_LMgr_Box_t* span = Container({Text(u"inline")});
    Px(span, RZ_CSS_PROP_BORDER_WIDTH, 1);
    Kw(span, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Rgb(span, RZ_CSS_PROP_BORDER_COLOR, 0xFF0000);
    Page("frame_borders", {solid, stepped, P({Text(u"an "), span, Text(u" box")})});
}

TEST_F(Frames, AFocusedLinkIsWhiteOnBlue) {
    RZ_LMgr_Box_t* link = Link({Text(u"a link over two lines")}, NewHandler());
    Rgb(link, RZ_CSS_PROP_COLOR, 0x0000FF);
    Int(link, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_UNDERLINE);
    Add(Root(), {P({Text(u"Follow "), link, Text(u" here.")})});
    // The link is split into its pieces by the layout, so the piece to focus can be looked up only
    // after this call.
    ASSERT_EQ(Format(), RZ_STAT_SUCCESS);
    // The first piece of the split link is the current box: both are drawn
    // focused.
    RZ_LMgr_Box_t* flow = Child(Root(), 0);
    // Child 0 is the text "Follow ", so the link's first piece is child 1.
    RZ_LMgr_Box_t* front = Child(flow, 1);
    ASSERT_TRUE(RZ_Object_IsInstanceOf(front, &RZ_LMgr_ActiveContainerBox_Class));
    // Focus is set directly, without a key event, and before Show, so that both of its draws see
    // it.
    view_->currentBox = front;
    Show("frame_focus");
}

TEST_F(Frames, ListBullets) {
    auto item = [](const char16_t* text) {
        return Kw(Flow({Text(text)}), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_LIST_ITEM);
    };
    // The bullet type is set on the list, not on the items, so an item has to find it further up.
    // The 14 pixels of left padding make room for the bullet.
    auto list = [](RZ_Uint16 type, std::initializer_list<RZ_LMgr_Box_t*> items) {
        return Px(Kw(Block(Flow(items)), RZ_CSS_PROP_LIST_STYLE_TYPE, type), RZ_CSS_PROP_PADDING_LEFT, 14);
    };
    Page("frame_bullets", {list(RZ_CSS_KW_DISC, {item(u"disc"), item(u"another disc")}),
                           list(RZ_CSS_KW_CIRCLE, {item(u"circle")}), list(RZ_CSS_KW_SQUARE, {item(u"square")}),
                           list(RZ_CSS_KW_DECIMAL, {item(u"first"), item(u"second")}),
                           list(RZ_CSS_KW_UPPER_ROMAN, {item(u"roman")})});
}

TEST_F(Frames, Rules) {
    // Makes a new box on each call, since every rule on the page needs its own.
    auto rule = [] { return reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_RuleBox_New()); };
    RZ_LMgr_Box_t* plain = Block(rule());
    RZ_LMgr_Box_t* half = Kw(Pct(Block(rule()), RZ_CSS_PROP_WIDTH, 50.0f), RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_CENTER);
    RZ_LMgr_Box_t* solid = Px(Kw(Block(rule()), RZ_CSS_PROP_XYZ_NOSHADE, RZ_CSS_KW_TRUE), RZ_CSS_PROP_HEIGHT, 4);
    RZ_LMgr_Box_t* red = Px(Rgb(Block(rule()), RZ_CSS_PROP_COLOR, 0xFF0000), RZ_CSS_PROP_HEIGHT, 3);
    Page("frame_rules", {P({Text(u"above")}), plain, P({Text(u"between")}), half, P({Text(u"x")}), solid,
                         P({Text(u"y")}), red});
    // The engraved bar: a dark top row, a light bottom row but for the
    // first pixel, which the dark left edge paints.
    const int top = plain->frame.y;
    // Frames are filled in by the formatting inside Page, so they are read after it. They are in
    // document coordinates, and Pixel adds the display area's offset.
    const int width = plain->frame.width;
    for (int x = 0; x < width; ++x) EXPECT_EQ(Pixel(x, top), 0x555) << x;
    EXPECT_EQ(Pixel(0, top + 1), 0x555);
    for (int x = 1; x < width; ++x) EXPECT_EQ(Pixel(x, top + 1), 0xBBB) << x;
    // Solid without a background colour: black.
    EXPECT_EQ(Pixel(10, solid->frame.y + 2), 0x000);
}

TEST_F(Frames, AMarqueeAfterThreeSteps) {
    RZ_LMgr_MarqueeBox_t* marquee = RZ_LMgr_MarqueeBox_New(0);
    ASSERT_NE(marquee, nullptr);
    RZ_LMgr_Box_t* m = reinterpret_cast<RZ_LMgr_Box_t*>(marquee);
    Add(m, {Text(u"news ticker")});
    Kw(Kw(m, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_BLOCK), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_NOWRAP);
    // The hidden overflow is on the parent, which cuts off the part of the ticker that lies beyond
    // its edge. The step and the fill are set on the parent too.
    RZ_LMgr_Box_t* parent = Kw(Block(Flow({m})), RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_HIDDEN);
    Px(parent, RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, 12);
    Rgb(parent, RZ_CSS_PROP_BACKGROUND_COLOR, 0xC0C0FF);
    Add(Root(), {P({Text(u"Marquee:")}), parent, P({Text(u"below")})});
    ASSERT_EQ(Format(), RZ_STAT_SUCCESS);
    // The first render sets the marquee up outside on the right.
    ASSERT_EQ(RZ_MVC_View_Draw(view_), RZ_STAT_SUCCESS);
    // The timer is there once the first render has run, and the loop below dereferences it.
    ASSERT_NE(marquee->marqueeTimer, nullptr);
    // Expiring the timer by hand takes the steps without waiting, so the position does not depend
    // on real time.
    for (int i = 0; i < 3; ++i) RZ_System_UJXTimer_Expired(marquee->marqueeTimer->index);
    // The ticker starts at 124 and moves 12 pixels left a step: 112, 100, 88.
    EXPECT_EQ(m->frame.x, 124 - 36);
    Show("frame_marquee");
}

TEST_F(Frames, TheViewFindsItsActiveBoxesAndSendsAccessKeys) {
    RZ_Uint32 first = 0, second = 0;
    // Gives a link an access key and returns the link. The key object becomes a property value of
    // the box, and the test does not delete it.
    auto keyed = [](RZ_LMgr_Box_t* link, RZ_Ucs2 c) {
        RZ_LMgr_AccessKey_t* key = RZ_Wml1x_AccessKey_New();
        EXPECT_EQ(RZ_LMgr_AccessKey_AddKey(key, c, false), RZ_STAT_SUCCESS);
        RZ_LMgr_Box_SetProperty(link, RZ_CSS_PROP_WAP_ACCESSKEY, RZ_CSS_Value_Object(RZ_CSS_ValueType_AccessKey, key));
        return link;
    };
    // The handlers of the first two links count their runs. The third shares the key '1' but has
    // no counter, so the choice between the two shows in `first` and in the current box.
    RZ_LMgr_Box_t* one = keyed(Link({Text(u"one")}, NewHandler(&first)), '1');
    RZ_LMgr_Box_t* two = keyed(Link({Text(u"two")}, NewHandler(&second)), '2');
    RZ_LMgr_Box_t* again = keyed(Link({Text(u"also one")}, NewHandler()), '1');
    Page("frame_links", {P({one, Text(u" "), two, Text(u" "), again})});
    ASSERT_EQ(RZ_ADT_Vector_GetSize(view_->tabList), 3);
    RZ_Evt_UnicodeKeyEvent_t key{};
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '2');
    EXPECT_TRUE(RZ_MVC_View_ProcessAccessKey(view_, &key.super));
    EXPECT_EQ(second, 1u);
    // An access key both runs the link's handler and makes that link the current box.
    EXPECT_EQ(view_->currentBox, two);
    // Of two links with one key the first takes it.
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '1');
    EXPECT_TRUE(RZ_MVC_View_ProcessAccessKey(view_, &key.super));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(view_->currentBox, one);
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '3');
    // A key that no link carries is reported as not handled.
    EXPECT_FALSE(RZ_MVC_View_ProcessAccessKey(view_, &key.super));
    // A reset of the tree forgets the current box.
    RZ_LMgr_RootBox_Reset(view_->rootBox);
    EXPECT_EQ(view_->currentBox, nullptr);
    // The tab list is emptied too, so the view keeps no entries for boxes of the old tree.
    EXPECT_EQ(RZ_ADT_Vector_GetSize(view_->tabList), 0);
}

}  // namespace

}  // namespace frame_test
