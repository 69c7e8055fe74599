// The window controllers and the plain view's navigation and control
// operations: a short text in a tall box, the sliding record array, the
// geometry a controller refuses, the bottom-up window of a short number,
// vertical cursor moves with and without wrapping, digit grouping by the
// user setting and the window copy.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "pmm.h"
#include "txl.h"
#include "txl_test_support.h"
#include "user_setting.h"

namespace {

using namespace txl_test;

// Drives window controllers directly through their operations and views through numbered commands
// and controls, then compares the window, its records and the cursor with traced values. The
// helpers supply a clear-text view and access to the source's cursor. That cursor steers the
// window: tests that need the top of the text set it before the first layout, and after a command
// the next layout brings the window to it. Each test destroys its view before the source below it.
class PlainNav : public Engine {
protected:
    // A password view reading in the clear: a plain text on the window
    // controller.
    txl_view* Plain(txl_source* s, std::uint8_t lines, std::uint16_t width, std::int32_t capacity = 0) {
        const txl_geometry g{lines, width, 0};
        txl_view* v = txl_view_new_password(font_, 0, s, &g, capacity);
        // Cleared before the caller's first layout, so that no line is ever broken from stars.
        v->text->flags2 = 0;
        return v;
    }
    static std::uint16_t Cursor(txl_source* s) {
        std::uint16_t at = 0;
        s->ops->position(s, TXL_SRC_POS_READ, &at);
        return at;
    }
    // The operation wants the address of the position even for setting it. The parameter is a
    // local copy, so the caller can pass a plain number.
    static void SetCursor(txl_source* s, std::uint16_t at) { s->ops->position(s, TXL_SRC_POS_SET, &at); }
    int W() const {
        GDI_GLYPH g{};
        font_get_glyph(font_, &g, 'W');
        return gdi_glyph_advance(g);
    }
};

TEST_F(PlainNav, AShortTextSitsAtTheTopAndReportsItsRealExtent) {
    struct Case {
        U16 text;
        std::uint32_t lines;
    };
    const Case cases[] = {{u"", 1}, {u"a", 1}, {u"a\nb", 2}, {u"a\nb\nc", 3}};
    for (const Case& c : cases) {
        txl_source* s = Source(c.text);
        // The source starts with its cursor at the end of the text. Moving it to 0 ties the window
        // to the first line.
        SetCursor(s, 0);
        txl_view* v = Plain(s, 4, 60);
        txl_view_layout(v, 0);
        txl_line_ctrl* ctrl = v->ctrl;
        EXPECT_EQ(ctrl->top, 0);
        const std::uint32_t extent = ctrl->ops->extent(ctrl);
        EXPECT_EQ(extent & 0xFFFF, c.lines) << "lines of a text that fits";
        // The height covers the lines the text has and not the four of the box: "a\nb" gives two
        // steps, and the empty text still gives one.
        const std::uint32_t step = v->text->line_height + v->text->spacing;
        EXPECT_EQ(extent >> 16, step * c.lines) << "height of the lines it has";
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(PlainNav, ScrollingPastTheArraySlidesItAndBackToTheStartBreaksAgain) {
    // Twenty one-letter lines, a three-line box, six records.
    U16 text;
    // Gives 20 letters and 19 line feeds, 39 characters. The last letter, "t", has no line feed
    // after it, which is why the last line is compared without one.
    for (char16_t ch = u'a'; ch < u'a' + 20; ++ch) {
        text.push_back(ch);
        if (ch != u'a' + 19) text.push_back(u'\n');
    }
    txl_source* s = Source(text);
    SetCursor(s, 0);
    txl_view* v = Plain(s, 3, 60);
    txl_view_layout(v, 0);
    txl_line_ctrl* c = v->ctrl;
    // A capacity of 0 leaves the size to the controller, here six records for three lines. Twenty
    // lines cannot fit in them, so the array has to move along the text.
    ASSERT_EQ(c->capacity, 6);
    // Down to the last letter: the array has dropped its first records.
    c->ops->scroll_down_to(c, static_cast<std::uint16_t>(text.size()));
    EXPECT_NE(txl_ctrl_lines(c)[0].start, 0) << "the array slid";
    // One record after the visible lines must stay inside the array, so with six records top +
    // visible may be 5 at most.
    EXPECT_LE(c->top + c->visible, c->capacity - 1);
    EXPECT_EQ(Lines(v).back(), u"t");
    // And back up to the start: broken again from the text start.
    EXPECT_EQ(c->ops->scroll_up_to(c, 0), TXL_SCROLL_UP);
    EXPECT_EQ(txl_ctrl_lines(c)[0].start, 0);
    // The scroll is checked for the first record only. The window is filled from there before its
    // three lines are read.
    c->ops->fill(c, 0);
    EXPECT_EQ(Lines(v), (std::vector<U16>{u"a\n", u"b\n", u"c\n"}));
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(PlainNav, ControlZeroRefusesTooManyLinesAndNarrowWidths) {
    struct Case {
        txl_geometry geometry;
        std::uint16_t visible;
        std::uint16_t width;
        const char* what;
    };
    // Three lines, width 60, six records: at most three visible lines.
    const Case cases[] = {
        {{0, 60, 0}, 3, 60, "a line count of 0"},
        {{4, 60, 0}, 3, 60, "fewer than 3 spare records"},
        {{2, 60, 0}, 2, 60, "two lines"},
        {{3, 20, 0}, 3, 60, "a width of 20"},
        {{3, 21, 0}, 3, 21, "a width of 21"},
    };
    for (const Case& k : cases) {
        txl_source* s = Source(u"one two");
        // A new view for each case, so a geometry accepted in one does not become the starting
        // point of the next.
        txl_view* v = Plain(s, 3, 60);
        txl_view_layout(v, 0);
        txl_line_ctrl* c = v->ctrl;
        // The operation takes a pointer to a geometry that is not const, so it gets a copy of the
        // table entry.
        txl_geometry g = k.geometry;
        // Control 0 answers the number of visible lines now in force, whether the geometry was
        // taken or refused.
        EXPECT_EQ(c->ops->control(c, 0, 0, &g), k.visible) << k.what;
        EXPECT_EQ(c->visible, k.visible) << k.what;
        EXPECT_EQ(c->saved_visible, k.visible) << k.what;
        EXPECT_EQ(c->width, k.width) << k.what;
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(PlainNav, ABottomUpWindowShowsAOneLineNumberOnItsLastLine) {
    txl_source* s = Source(u"555");
    const txl_geometry g{3, 120, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
    txl_view_layout(v, 0);
    txl_line_ctrl* c = v->ctrl;
    ASSERT_TRUE(c->flags & TXL_CTRL_BOTTOM_UP);
    std::vector<int> counts;
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        c->ops->get_line(c, i, &info);
        counts.push_back(info.count);
    }
    // Index 0 is the top of the window even for a bottom-up controller, so the empty lines come
    // first and the three digits are on index 2.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 3}));
    // Begins at -1, which is no window line, so a call that leaves the index unset cannot pass.
    std::int16_t index = -1;
    txl_line_info info{};
    c->ops->find_line(c, 1, &index, &info);
    EXPECT_EQ(index, c->visible - 1);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(PlainNav, UpFromTheFirstLineStaysOrWrapsToTheLastLine) {
    // Five lines of "WW" in a three-line box; the cursor after the first W.
    const U16 text = u"WW\nWW\nWW\nWW\nWW";
    struct Case {
        bool wrap;
        std::uint16_t cursor;
        U16 last_visible;
    };
    // With wrapping the cursor keeps its column: the last line starts at 12, so one W into it is
    // 13. The last visible line tells the windows apart, since only the text's final "WW" has no
    // line feed.
    const Case cases[] = {{false, 1, u"WW\n"}, {true, 13, u"WW"}};
    for (const Case& k : cases) {
        txl_source* s = Source(text);
        SetCursor(s, 1);
        txl_view* v = Plain(s, 3, 100);
        // Control 34 switches wrapping between the first and the last line on or off. Command 2
        // below moves the cursor up.
        txl_view_control(v, 34, k.wrap ? 1 : 0, nullptr);
        txl_view_layout(v, 0);
        txl_view_command(v, 2);
        txl_view_layout(v, 0);
        EXPECT_EQ(Cursor(s), k.cursor) << "wrap " << k.wrap;
        EXPECT_EQ(Lines(v).back(), k.last_visible) << "wrap " << k.wrap;
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(PlainNav, DownIntoAShorterLineEndsThereAndTheGoalXComesBack) {
    // "WWWW" / "W" / "WWWW": the cursor after the fourth W of the first
    // line. A line's positions run from its start to its last character.
    txl_source* s = Source(u"WWWW\nW\nWWWW");
    SetCursor(s, 4);
    txl_view* v = Plain(s, 3, 100);
    txl_view_layout(v, 0);
    // The steps run on one view and build on each other. The short line holds positions 5 to 7, so
    // four W across is cut to 7, but the goal x is kept: on the third line, which starts at 7, it
    // gives 7 + 4 = 11, and going back up it ends at 4.
    const struct {
        std::uint16_t command;
        std::uint16_t cursor;
        const char* what;
    } steps[] = {
        {1, 7, "the end of the short line, its line feed included"},
        {1, 11, "the goal x again on the long line"},
        {2, 7, "the short line's end"},
        {2, 4, "back where it started"},
    };
    for (const auto& st : steps) {
        txl_view_command(v, st.command);
        txl_view_layout(v, 0);
        EXPECT_EQ(Cursor(s), st.cursor) << st.what;
    }
    txl_view_destroy(v);
    txl_source_destroy(s);
}

// The user settings live in permanent memory of a folder of their own.
class PlainNavSettings : public PlainNav {
protected:
    // The order matters: the folder must exist and be set as the property before pmm_init, and the
    // settings can be loaded only once permanent memory has started.
    void SetUp() override {
        PlainNav::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-txl-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so pattern holds the real
        // folder name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder_.c_str(), 0);
        pmm_init();
        ASSERT_TRUE(pmm_started());
        ASSERT_EQ(user_settings_load(), 0);
        ASSERT_EQ(user_setting_set(1), 0);
    }
    // Permanent memory is stopped before its folder is deleted, and the property is emptied so
    // that later tests are not pointed at a folder that is gone. The error code overload keeps a
    // failed removal from throwing.
    void TearDown() override {
        pmm_stop();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        PlainNav::TearDown();
    }
    std::string folder_;
};

TEST_F(PlainNavSettings, GroupingFollowsTheUserSetting) {
    struct Case {
        std::uint8_t setting;
        std::uint32_t argument;
        std::uint32_t answer;
        U16 shown;
    };
    // The answer does not say whether the number is shown grouped: argument 0 answers 1 and still
    // shows the plain digits. Groups appear only with the setting on and argument 1.
    const Case cases[] = {
        {1, 1, 1, u"555 1234"}, {0, 1, 0, u"5551234"}, {1, 0, 1, u"5551234"}, {1, 2, 0, u"5551234"},
    };
    for (const Case& k : cases) {
        // Field 13 holds the grouping setting. It is written before control 17 is called, which
        // answers according to it.
        ASSERT_EQ(user_setting_field_set(13, 0, 0, k.setting), 0);
        txl_source* s = Source(u"5551234");
        const txl_geometry g{3, 120, 0};
        txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
        EXPECT_EQ(txl_view_control(v, 17, k.argument, nullptr), k.answer)
            << "setting " << int(k.setting) << " argument " << k.argument;
        txl_view_layout(v, 0);
        EXPECT_EQ(Text(v->text->source), k.shown) << "setting " << int(k.setting) << " argument " << k.argument;
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(PlainNav, CopyingTheWindowTellsWhetherTheNumberFits) {
    GDI_GLYPH g{};
    font_get_glyph(font_, &g, '5');
    const std::uint16_t five = static_cast<std::uint16_t>(5 * gdi_glyph_advance(g));
    struct Case {
        U16 number;
        bool fits;
    };
    // Two lines of five digits hold ten, so 5551234555 just fits and one digit more does not.
    // Grouping is not switched on here, so no spaces take up room.
    const Case cases[] = {{u"5551234", true}, {u"5551234555", true}, {u"55512345551", false}, {u"155576543211555765", false}};
    for (const Case& k : cases) {
        txl_source* s = Source(k.number);
        const txl_geometry geo{2, five, 0};
        txl_view* v = txl_view_new_number(font_, 0, s, &geo, 0);
        txl_view_layout(v, 0);
        txl_source* copy = txl_source_new(64);
        // Control 18 copies the window into the source passed to it, and bit 0x100 of its answer
        // says that the whole number fits. The receiving source belongs to the test, which
        // destroys it itself.
        const std::uint32_t r = txl_view_control(v, 18, 0, copy);
        EXPECT_EQ((r & 0x100) != 0, k.fits) << std::hex << r;
        txl_source_destroy(copy);
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

}  // namespace
