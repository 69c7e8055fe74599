// The phone's view: the scroll bars on the phone display (geometry, the
// 9-pixel knob, no bar for a document that fits), the options list's
// softkey items by the focused box, redrawing after a handled timer event,
// and pages drawn into the phone's display equal to golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rz_fbox_button.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_input.h"
#include "rz_image_simple.h"
#include "colorscheme.h"
#include "gdi.h"
#include "golden.h"
#include "mvc_test_support.h"
#include "ooc.h"

namespace {

using namespace mvt;

// Reads one display pixel: two bytes, low byte first, with the top four bits masked off. A display
// filled with the byte 0x11 therefore reads as 0x111.
std::uint16_t Pixel(int x, int y) {
    const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * (y * GDI_LCD_WIDTH + x);
    return static_cast<std::uint16_t>((p[0] | p[1] << 8) & 0x0FFF);
}

TEST(ScrollBarGeometry, KnobsAlongTheBars) {
    const RZ_GDI_Rectangle_t d{0, 9, 124, 108};
    // Vertical: length 106, the knob at least 9 pixels.
    struct Case {
        RZ_Uint8 position, size;
        RZ_Int16 start, length;
    };
    // With a height of 108 the track is 106 long and starts at row 10. Size 35 gives 106 * 35 /
    // 100 = 37 and position 65 gives 68, both truncated. Size 9 gives exactly 9, size 8 gives 8
    // and is raised to 9. At position 90 the raised knob still fits: 95 + 9 is 104 of 106.
    for (const Case c : {Case{0, 50, 10, 53}, Case{65, 35, 10 + 68, 37}, Case{0, 9, 10, 9}, Case{0, 8, 10, 9},
                         Case{90, 1, 10 + 95, 9}}) {
        const RZ_MVC_UJXView_ScrollBar_t v = RZ_MVC_UJXView_VScrollBarGeometry(&d, c.position, c.size);
        EXPECT_EQ(v.knobStart, c.start) << int(c.size);
        EXPECT_EQ(v.knobLength, c.length) << int(c.size);
        EXPECT_EQ(v.line, 125);
    }
    // Horizontal: length 122, no minimum.
    const RZ_MVC_UJXView_ScrollBar_t h = RZ_MVC_UJXView_HScrollBarGeometry(&d, 50, 5);
    // 122 * 50 / 100 is 61 and 122 * 5 / 100 is 6, below the vertical minimum and left so. Unlike
    // the vertical start, this one does not include the one-pixel step past the edge of the
    // bounds.
    EXPECT_EQ(h.knobStart, 61);
    EXPECT_EQ(h.knobLength, 6);
    EXPECT_EQ(h.line, 9 + 108 + 1);
}

// Adds a filter over the recorded options events, so that a test can compare what one item was
// sent without regard to the other items.
class PhoneView : public ViewTest {
protected:
    // The changes of item `position` in the recorded events, as
    // (field, value-or-label) in order.
    static std::vector<std::pair<RZ_Uint16, std::u16string>> Changes(const std::vector<OptionEvent>& events,
                                                                     RZ_Uint16 position) {
        std::vector<std::pair<RZ_Uint16, std::u16string>> out;
        for (const OptionEvent& e : events) {
            if (e.add || e.position != position) continue;
            if (e.field == RZ_MVC_OPTION_LABEL)
                out.emplace_back(e.field, e.label);
            else
                out.emplace_back(e.field, bt::U(std::to_string(static_cast<RZ_Int32>(e.value))));
        }
        return out;
    }
};

TEST_F(PhoneView, AreaOf128By119GivesBounds124By115AndTheBarsBesideThem) {
    // The view widget's area less 4 pixels on the right and at the bottom.
    const RZ_GDI_Rectangle_t area{0, 9, 128, 119};
    // 128 - 4 is 124 and 119 - 4 is 115; the columns from 125 on are left for the vertical bar.
    const RZ_GDI_Rectangle_t bounds{area.x, area.y, static_cast<RZ_Int16>(area.width - 4),
                                    static_cast<RZ_Int16>(area.height - 4)};
    ASSERT_EQ(RZ_MVC_View_SetDisplayBounds(view(), &bounds), RZ_STAT_SUCCESS);
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(dc());
    EXPECT_EQ(d->width, 124);
    EXPECT_EQ(d->height, 115);
    // Larger than the bounds both ways, so both bars are drawn.
    ASSERT_EQ(Show(Page({Spacer(300, 400)})), RZ_STAT_SUCCESS);
    std::memset(gdi_lcd_disp.pixels, 0, GDI_LCD_BYTES);
    RZ_MVC_View_CallDraw(view());
    // Masked in the same way as Pixel, or the comparison could fail on bits that Pixel drops.
    const std::uint16_t track = colorscheme_get_display_color(colorscheme_get_current(), 231) & 0x0FFF;
    const std::uint16_t inner = colorscheme_get_display_color(colorscheme_get_current(), 244) & 0x0FFF;
    // Vertical bar in columns 125 to 127, the knob at the top.
    RZ_LMgr_Size_t extent{};
    // The extent is asked of the root box instead of being assumed to equal the spacer. For an
    // extent of 400 the size would be 115 * 100 / 400 = 28 percent, and the knob 113 * 28 / 100 =
    // 31 rows, from row 10 to row 40.
    RZ_LMgr_RootBox_GetExtents(view()->rootBox, &extent);
    RZ_Uint8 position = 0, size = 0;
    RZ_MVC_View_ScrollBarPercent(0, 115, extent.height, &position, &size);
    const RZ_MVC_UJXView_ScrollBar_t bar = RZ_MVC_UJXView_VScrollBarGeometry(d, position, size);
    ASSERT_EQ(bar.knobStart, 10);
    // The knob must be longer than its minimum, so that its length here comes from the percentage
    // and the rows probed below are distinct.
    ASSERT_GT(bar.knobLength, 9);
    EXPECT_EQ(Pixel(125, bar.knobStart), 0x000);                        // the knob's first row
    EXPECT_EQ(Pixel(126, bar.knobStart + 1), inner);                    // its inner part
    EXPECT_EQ(Pixel(127, bar.knobStart + bar.knobLength - 2), inner);
    EXPECT_EQ(Pixel(126, bar.knobStart + bar.knobLength - 1), 0x000);   // its last row
    EXPECT_EQ(Pixel(126, bar.knobStart + bar.knobLength), track);       // the track below it
    // Row 9 is the first row of the bounds, one above the knob's start, so it shows track even
    // with the knob at the top.
    EXPECT_EQ(Pixel(126, 9), track);
    EXPECT_EQ(Pixel(124, 50), 0x000);  // the clip's first column is left alone
    // Horizontal bar on row 9 + 115 + 1.
    EXPECT_EQ(Pixel(60, 125), track);
}

TEST_F(PhoneView, ADocumentThatFitsHasNoBars) {
    ASSERT_EQ(Show(Page({Line({LinkOf(20, 10)})})), RZ_STAT_SUCCESS);
    // A pattern other than zero, because the knob's outline is 0x000 and could not be told from an
    // untouched display of zeros.
    std::memset(gdi_lcd_disp.pixels, 0x11, GDI_LCD_BYTES);
    RZ_MVC_View_CallDraw(view());
    const std::uint16_t untouched = Pixel(127, 127);
    // Column 125 and row 118 are the lines the geometry gives for bounds of 124 by 108 at row 9:
    // 124 + 1 and 9 + 108 + 1.
    for (int y = 9; y < 128; ++y) EXPECT_EQ(Pixel(125, y), untouched) << y;
    for (int x = 0; x < 128; ++x) EXPECT_EQ(Pixel(x, 118), untouched) << x;
}

// A form liaison whose check boxes read `g_checked` and whose text
// controls hold no value.
RZ_Uint8 g_checked = 0;
// The node is ignored, so the check box and the radio box all read the one flag; a case must set
// it before the draw.
RZ_Status_t GetBool(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Uint8* value) {
    *value = g_checked;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t GetString(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Text_Abstract_t** text) {
    *text = nullptr;
    return RZ_STAT_SUCCESS;
}
RZ_FBox_FormLiaison_Class_t MakeLiaisonClass() {
    // The operations not assigned below stay null, so the boxes in these tests may ask the liaison
    // for nothing but a flag or a string.
    RZ_FBox_FormLiaison_Class_t c{};
    c.dynamic = {{{RZ_Class(&RZ_FBox_FormLiaison_Class), RZ_Object_Core_QuerySecondary}, nullptr},
                 sizeof(RZ_FBox_FormLiaison_t),
                 nullptr,
                 nullptr};
    c.getBoolValue = GetBool;
    c.getStringValue = GetString;
    return c;
}
const RZ_FBox_FormLiaison_Class_t kLiaison = MakeLiaisonClass();

TEST_F(PhoneView, TheSoftkeyItemFollowsTheFocusedBox) {
    RZ_FBox_FormLiaison_t liaison{{RZ_Class(&kLiaison)}, nullptr};
    auto form = [](RZ_FBox_FormBox_t* box) { return reinterpret_cast<RZ_LMgr_Box_t*>(box); };
    RZ_LMgr_Box_t* link = LinkOf(20, 10);
    RZ_LMgr_Box_t* call = LinkOf(20, 10);
    // The only difference from `link`. Kind 1 changes the label of item 0 from #0C39 to #067C and
    // makes item 2 visible as well.
    reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(call)->linkKind = 1;
    RZ_LMgr_Box_t* check = form(&RZ_FBox_CheckBox_New(0, lt::NewHandler(), nullptr, &liaison)->super);
    RZ_LMgr_Box_t* radio = form(&RZ_FBox_RadioBox_New(0, lt::NewHandler(), nullptr, &liaison)->super);
    RZ_LMgr_Box_t* input = form(&RZ_FBox_InputBox_New(0, lt::NewHandler(), nullptr, &liaison, 5, nullptr)->super);
    // The argument after the liaison is the button's kind: with 2 item 0 is hidden, while the
    // buttons below made with 1 show their own label there.
    RZ_LMgr_Box_t* reset =
        form(&RZ_FBox_ButtonBox_New(0, lt::NewHandler(), nullptr, &liaison, 2, lt::NewText(u"Reset"), nullptr)->super);
    RZ_LMgr_Box_t* submit =
        form(&RZ_FBox_ButtonBox_New(0, lt::NewHandler(), nullptr, &liaison, 1, lt::NewText(u"Send"), nullptr)->super);
    RZ_LMgr_Box_t* unnamed =
        form(&RZ_FBox_ButtonBox_New(0, lt::NewHandler(), nullptr, &liaison, 1, nullptr, nullptr)->super);
    RZ_LMgr_Box_t* image = form(
        &RZ_FBox_ImageButtonBox_New(0, lt::NewHandler(), nullptr, &liaison, lt::NewText(u""), nullptr,
                                   RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 4))->super);
    // Each box has a line of its own, and the tall spacer at the end gives enough room to scroll
    // the first link out of view later.
    ASSERT_EQ(Show(Page({Line({link}), Line({call}), Line({check}), Line({radio}), Line({input}), Line({reset}),
                         Line({submit}), Line({unnamed}), Line({image}), Spacer(10, 300)})),
              RZ_STAT_SUCCESS);
    // Drops what showing the page has sent, so the first case sees the events of its own draw
    // alone.
    TakeOptions();
    using C = std::vector<std::pair<RZ_Uint16, std::u16string>>;
    // Field 1 is the item's visibility: 0 hides it and 1 shows it.
    const C hidden{{1, u"0"}};
    // The expected changes are in order: for a shown item 0 the label is sent before the
    // visibility. An empty list means that the draw sent nothing for that item, which is not the
    // same as `hidden`, where a 0 for field 1 must arrive.
    struct Case {
        RZ_LMgr_Box_t* box;
        RZ_Uint8 checked;
        C item0;
        C item2;
    };
    for (const Case& c : std::vector<Case>{
             {link, 0, {{0, u"-1"}, {2, u"#0C39"}, {1, u"1"}}, hidden},
             {call, 0, {{0, u"-1"}, {2, u"#067C"}, {1, u"1"}}, {{1, u"1"}}},
             {check, 1, {{0, u"-1"}, {2, u"#0AE8"}, {1, u"1"}}, {}},
             {check, 0, {{0, u"-1"}, {2, u"#0AC5"}, {1, u"1"}}, {}},
             {radio, 1, {{0, u"-1"}, {2, u"#0AD8"}, {1, u"1"}}, {}},
             {input, 0, {{0, u"-1"}, {2, u"#0C31"}, {1, u"1"}}, {}},
             {reset, 0, hidden, hidden},
             {submit, 0, {{0, u"-1"}, {2, u"Send"}, {1, u"1"}}, {}},
             // A submit button without a value is labelled "Submit".
             {unnamed, 0, {{0, u"-1"}, {2, u"Submit"}, {1, u"1"}}, {}},
             {image, 0, {{0, u"-1"}, {2, u"#026C"}, {1, u"1"}}, {}},
         }) {
        SCOPED_TRACE(testing::Message() << lt::FrameOf(c.box) << " checked " << int(c.checked));
        g_checked = c.checked;
        // The focus is set directly, without keys or events, and it is the draw that sends the
        // items. This keeps each case independent of how navigation would reach the box.
        view()->currentBox = c.box;
        RZ_MVC_View_CallDraw(view());
        const std::vector<OptionEvent> events = TakeOptions();
        EXPECT_EQ(Changes(events, 0), c.item0);
        EXPECT_EQ(Changes(events, 2), c.item2);
    }
    // A focused box out of view: both items hidden.
    ASSERT_EQ(RZ_MVC_View_ScrollTo(view(), RZ_GDI_Point_t{0, 1000}), RZ_STAT_SUCCESS);
    // The same link that showed item 0 in the first case now hides it; only the scroll position
    // differs, so the result depends on the visible area and not just on the kind of box.
    view()->currentBox = link;
    RZ_MVC_View_CallDraw(view());
    const std::vector<OptionEvent> events = TakeOptions();
    EXPECT_EQ(Changes(events, 0), hidden);
    EXPECT_EQ(Changes(events, 2), hidden);
    // A new tree hides the softkey item first.
    Show(nullptr);
    // The previous take emptied the recorder, so the first event here is the first one that
    // clearing the tree sends.
    const std::vector<OptionEvent> cleared = TakeOptions();
    // Fatal on failure, since the lines below index the first element.
    ASSERT_FALSE(cleared.empty());
    EXPECT_FALSE(cleared[0].add);
    EXPECT_EQ(cleared[0].position, 0);
    EXPECT_EQ(cleared[0].field, 1);
    EXPECT_EQ(cleared[0].value, 0u);
}

TEST_F(PhoneView, AHandledTimerEventRedrawsAndOtherEventsDoNot) {
    RZ_Uint32 count = 0;
    ASSERT_EQ(Show(Page({Line({LinkOf(20, 10, &count)})})), RZ_STAT_SUCCESS);
    std::memset(gdi_lcd_disp.pixels, 0x11, GDI_LCD_BYTES);
    // Sampled before either event, as the value that a missing redraw must leave in place.
    const std::uint16_t untouched = Pixel(60, 60);
    RZ_Evt_ActivateEvent_t activate{};
    RZ_Evt_ActivateEvent_Initialize(&activate);
    // The view focused its only link when the page was shown, so the event reaches that link's
    // counting handler and comes back as handled.
    EXPECT_TRUE(RZ_MVC_View_CallProcessEvent(view(), &activate.super));
    EXPECT_EQ(Pixel(60, 60), untouched);
    RZ_Evt_TimerEvent_t timer{};
    ASSERT_EQ(RZ_Object_Initialize(&RZ_Evt_TimerEvent_Class, &timer), RZ_STAT_SUCCESS);
    EXPECT_TRUE(RZ_MVC_View_CallProcessEvent(view(), &timer.super));
    // Both events were counted, so the activate event did reach the handler: the display stayed
    // untouched after it because of its type, not because it was lost.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Pixel(60, 60), 0xFFF);  // the white page
}

// A widget that records the events it gets.
std::vector<std::pair<std::uint16_t, OocWord>> g_widgetEvents;
// Keeps the id and the first argument only, and reports the event as handled.
OocWord WidgetEvent(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    g_widgetEvents.emplace_back(id, a1);
    return 1;
}
// The zero entry ends the table and is not part of the count of 1 in the class below.
const OocEvent kWidgetEvents[] = {{0x724E, WidgetEvent}, {0, nullptr}};
// The first word points at the class itself, so the class is also a valid object of its own kind.
const OocClass kWidget = {&kWidget, &Object_Class, kWidgetEvents, 1, sizeof(OocObject), "TestWidget"};

TEST_F(PhoneView, ABoxThatAsksForARedrawMarksTheWidgetDirty) {
    OocObject widget{&kWidget};
    // The vector is global and could hold events of an earlier run of this test.
    g_widgetEvents.clear();
    ASSERT_EQ(RZ_MVC_UJXView_SetWidget(view_, &widget), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* link = LinkOf(20, 10);
    ASSERT_EQ(Show(Page({Line({link})})), RZ_STAT_SUCCESS);
    RZ_LMgr_RootBox_NotifyBox(view()->rootBox, link);
    // The whole vector is compared, so this also shows that attaching the widget and showing the
    // page sent it nothing: the single event comes from NotifyBox.
    EXPECT_EQ(g_widgetEvents, (std::vector<std::pair<std::uint16_t, OocWord>>{{0x724E, 1}}));
    // Actions are accepted and change nothing; refreshing a box draws nothing.
    RZ_Object_t* listener = &view()->boxTreeListener;
    const auto* ops = RZ_ClassOf<RZ_LMgr_IBoxTreeListener_Class_t>(listener);
    // A bare object of the dynamic base class is enough, as the operations are expected to accept
    // it without any action behind it.
    RZ_LMgr_Action_t action{{RZ_Class(&RZ_Object_Dynamic_Class)}};
    EXPECT_EQ(ops->addAction(listener, &action), RZ_STAT_SUCCESS);
    EXPECT_EQ(ops->removeAction(listener, &action), RZ_STAT_SUCCESS);
    std::memset(gdi_lcd_disp.pixels, 0x11, GDI_LCD_BYTES);
    EXPECT_EQ(RZ_LMgr_RootBox_RefreshBox(view()->rootBox, link), RZ_STAT_SUCCESS);
    EXPECT_EQ(Pixel(60, 60), 0x111);
    // The widget lives on this function's stack, but the view lasts until TearDown, so the pointer
    // is taken out before it goes stale.
    view_->widget = nullptr;
}

TEST_F(PhoneView, APageOnThePhoneDisplay) {
    RZ_LMgr_Box_t* first = LinkAround({lt::Text(u"First link")});
    RZ_LMgr_Box_t* second = LinkAround({lt::Text(u"Second link")});
    lt::Rgb(first, RZ_CSS_PROP_COLOR, 0x0000FF);
    lt::Rgb(second, RZ_CSS_PROP_COLOR, 0x0000FF);
    lt::Int(first, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_UNDERLINE);
    lt::Int(second, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_UNDERLINE);
    RZ_LMgr_Box_t* title = lt::Int(Line({lt::Text(u"A small page")}), RZ_CSS_PROP_FONT_WEIGHT, 700);
    // The spacers push the second link down the page, so that reaching it with the key needs a
    // scroll and the two pictures differ by more than the focus.
    ASSERT_EQ(Show(Page({title, Line({lt::Text(u"Some words before "), first, lt::Text(u" and after it.")}),
                         Spacer(10, 60), Line({lt::Text(u"Further down: "), second}), Spacer(10, 60),
                         Line({lt::Text(u"The end.")})})),
              RZ_STAT_SUCCESS);
    ASSERT_NE(view()->currentBox, nullptr);
    // The handlers are compared, not the boxes: layout may split a link over lines, and the
    // focused box can then be one piece of it, with the same handler.
    EXPECT_EQ(RZ_LMgr_Box_GetEventHandler(view()->currentBox), RZ_LMgr_Box_GetEventHandler(first));
    RZ_MVC_View_CallDraw(view());
    EXPECT_TRUE(golden::MatchesGolden("view_page", gdi_lcd_disp));
    // Down: the second link is within one step and takes the focus; the
    // view scrolls it into view.
    EXPECT_TRUE(Key(5));
    // The explicit draw is needed before comparing, since handling an event does not in general
    // repaint the display.
    RZ_MVC_View_CallDraw(view());
    EXPECT_TRUE(golden::MatchesGolden("view_page_down", gdi_lcd_disp));
}

TEST_F(PhoneView, BothBarsScrolledToTheEnd) {
    // A page wider and taller than the display, scrolled to its bottom right
    // corner: both knobs end at the ends of their tracks.
    RZ_LMgr_Box_t* link = LinkAround({lt::Text(u"A link at the top")});
    lt::Rgb(link, RZ_CSS_PROP_COLOR, 0x0000FF);
    ASSERT_EQ(Show(Page({Line({link}), Spacer(250, 280), Line({lt::Text(u"The bottom line of the page")})})),
              RZ_STAT_SUCCESS);
    // The target lies beyond the page in both directions, so the view has to stop at the last
    // position that still fills the display.
    ASSERT_EQ(RZ_MVC_View_ScrollTo(view(), RZ_GDI_Point_t{1000, 1000}), RZ_STAT_SUCCESS);
    RZ_MVC_View_CallDraw(view());
    EXPECT_TRUE(golden::MatchesGolden("view_bars_end", gdi_lcd_disp));
    // Both positions raised so that position + size is 100; the knobs end
    // where the truncating divisions put them, within a pixel or two of the
    // tracks' ends.
    const RZ_GDI_Rectangle_t* d = RZ_GDI_DeviceContext_GetDisplayBounds(dc());
    // Read back from the view, because the origin actually reached is the limited one and not the
    // 1000 asked for.
    const RZ_GDI_Rectangle_t v = RZ_MVC_View_GetVisibleRectangle(view());
    RZ_LMgr_Size_t extent{};
    RZ_LMgr_RootBox_GetExtents(view()->rootBox, &extent);
    RZ_Uint8 position = 0, size = 0;
    // For example, origin 193 with 108 rows shown of 301 gives a position of 64 and a size of 35;
    // at the end the position is raised to 65 to make 100.
    RZ_MVC_View_ScrollBarPercent(v.y, v.height, extent.height, &position, &size);
    EXPECT_EQ(position + size, 100);
    const RZ_MVC_UJXView_ScrollBar_t vertical = RZ_MVC_UJXView_VScrollBarGeometry(d, position, size);
    // The last row inside the knob, hence the minus one.
    const int bottom = vertical.knobStart + vertical.knobLength - 1;
    EXPECT_EQ(Pixel(126, bottom), 0x000);
    // The two truncations together lose at most one row. With 65 and 35 percent of 106 the knob
    // starts at 10 + 68 and is 37 long, so it ends at row 114, which is exactly 9 + 108 - 3.
    EXPECT_GE(bottom, d->y + d->height - 3);
    RZ_MVC_View_ScrollBarPercent(v.x, v.width, extent.width, &position, &size);
    EXPECT_EQ(position + size, 100);
    const RZ_MVC_UJXView_ScrollBar_t horizontal = RZ_MVC_UJXView_HScrollBarGeometry(d, position, size);
    // No minus one here: the horizontal start leaves out the one-pixel step, so start plus length
    // is already the knob's last column.
    const int right = horizontal.knobStart + horizontal.knobLength;
    EXPECT_EQ(Pixel(right, horizontal.line), 0x000);
    // With 51 and 49 percent of 122 the parts are 62 and 59, which gives column 121; the bound for
    // a width of 124 is 120.
    EXPECT_GE(right, d->x + d->width - 4);
}

}  // namespace
