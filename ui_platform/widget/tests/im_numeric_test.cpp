// The plain numeric method: characters by sub-mode, arrow keys, the clear
// key and its soft key.
#include <gtest/gtest.h>

#include <algorithm>

#include "colorscheme.h"
#include "font.h"
#include "golden.h"
#include "im_fixture.h"
#include "im_numeric.h"
#include "txl.h"

namespace im_numeric_test {

namespace {

// Runs the plain numeric method on an editor of at most 20 characters and checks text, cursor,
// clear key and drawing for several sub-modes. MakeMode builds the method, switches wrapping off
// and empties the records, so a test sees only what its own keys cause. Tests that go through
// several sub-modes take the method down after each one. Timers are played by sending their
// commands, and drawing is judged by comparing the display's pixels between steps.
class Numeric : public im_test::ImFixture {
protected:
    void MakeMode(std::uint32_t sub_mode) {
        Make(NalvoNumericIM_Class, 20, {{0xC062, sub_mode}});
        // Wrapping is switched off in the method and in the editor, so cursor results do not
        // depend on the widget's default for 0xC058.
        ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC058, 0);
        ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
        events_.clear();
        seen_.clear();
    }
    // Every character is a key tapped.
    void Type(const char* keys) {
        for (const char* k = keys; *k; ++k) Tap(static_cast<std::uint16_t>(*k));
    }
};

TEST_F(Numeric, KeysInsertAtOnceBySubMode) {
    struct Case {
        std::uint32_t sub_mode;
        const char* keys;
        const char16_t* text;
    };
    // The hash key depends on the sub-mode: 9 inserts it, while 8 leaves 12 and drops it.
    const Case cases[] = {
        {8, "0123456789", u"0123456789"},
        {9, "12*#", u"12*#"},
        {8, "12#", u"12"},
        {13, "55", u"55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub_mode);
        MakeMode(c.sub_mode);
        Type(c.keys);
        EXPECT_EQ(Text(), c.text);
        ImFixture::TearDown();
    }
}

TEST_F(Numeric, ArrowKeysAreTakenAndMoveOnlyOutsideTheFixedLineModes) {
    struct Case {
        std::uint32_t sub_mode;
        std::uint16_t cursor_after;
    };
    // After 12 the cursor is at 2. Left takes it to 1 in the sub-modes 8 and 9; in 10 and 12 it
    // stays at 2, though the press and release are still answered with 1.
    const Case cases[] = {{8, 1}, {9, 1}, {10, 2}, {12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub_mode);
        MakeMode(c.sub_mode);
        Type("12");
        EXPECT_EQ(Key(KEY_LEFT, KEY_EV_PRESS), 1u);
        EXPECT_EQ(Key(KEY_LEFT, KEY_EV_RELEASE), 1u);
        EXPECT_EQ(Cursor(), c.cursor_after);
        EXPECT_EQ(Key(0xE003, KEY_EV_PRESS), 0u);
        ImFixture::TearDown();
    }
}

TEST_F(Numeric, ClearKeyAndSoftKey) {
    MakeMode(8);
    Type("123");
    auto count = [&](std::uint16_t code) {
        return std::count_if(seen_.begin(), seen_.end(), [&](const UI_EVENT_REC& r) { return r.code == code; });
    };
    EXPECT_EQ(count(MT_SOFT_KEY_SHOWN), 1);
    // Three short presses empty 123. The soft key note comes once, with the last character, not
    // with each press.
    for (int i = 0; i < 3; ++i) {
        ooc_send2(im_, IM_SOFT_KEY, KEY_CLEAR, KEY_EV_PRESS);
        ooc_send2(im_, IM_SOFT_KEY, KEY_CLEAR, KEY_EV_RELEASE);
    }
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(count(MT_SOFT_KEY_REMOVED), 1);
    // Held: 1, then repeats of 1, 2, 3 and 4.
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"12345678901234567890"));
    ooc_send2(im_, IM_SOFT_KEY, KEY_CLEAR, KEY_EV_PRESS);
    // The first length is taken after the press, which has already removed one of the 20
    // characters.
    std::vector<std::size_t> lengths{Text().size()};
    for (std::uint16_t c : {MT_TIMER_CLEAR, MT_TIMER_REPEAT, MT_TIMER_ACCEL, MT_TIMER_REPEAT, MT_TIMER_ACCEL,
                            MT_TIMER_REPEAT, MT_TIMER_ACCEL, MT_TIMER_REPEAT}) {
        ooc_send1(im_, IM_COMMAND, c);
        // Accelerations delete nothing themselves; they raise the next repeat from 1 to 2, 3 and
        // 4, giving 17, 15, 12 and 8.
        if (c != MT_TIMER_ACCEL) lengths.push_back(Text().size());
    }
    EXPECT_EQ(lengths, (std::vector<std::size_t>{19, 18, 17, 15, 12, 8}));
}

// The method draws the editor's text through its own view, which becomes
// its layout object: fixed lines in the sub-modes 10, 11 and 12, the
// editing view otherwise, wrapping with the method's 0xC058. The cursor
// starts hidden and shows from the first blink on, and only while the
// cursor is enabled.
TEST_F(Numeric, TheTextIsDrawnThroughTheMethodsView) {
    colorscheme_reset_for_test();
    // Without a font the digits would leave no pixels and the comparison with the blank picture
    // would mean nothing.
    ASSERT_GT(font_load_all(), 0);
    struct Case {
        std::uint32_t sub_mode;
        std::uint32_t wrap;
    };
    const Case cases[] = {{8, 0}, {8, 1}, {10, 0}, {12, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub_mode);
        MakeMode(c.sub_mode);
        // Has to follow MakeMode, which sets 0xC058 to 0.
        ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC058, c.wrap);
        im_test::DrawOnWhite(im_);
        // Taken before the first blink, so the picture holds neither text nor cursor.
        const std::vector<std::uint16_t> blank = golden::FromDisplay(gdi_lcd_disp).pixels;
        auto* m = reinterpret_cast<NalvoNumericIM*>(im_);
        ASSERT_NE(m->view, nullptr);
        EXPECT_EQ(im_->layout, m->view);
        // The wrap flag follows 0xC058 in the fixed-line sub-modes too: off for 10 and on for 12
        // in these cases.
        EXPECT_EQ((m->view->flags & TXL_VIEW_WRAP) != 0, c.wrap == 1);
        Type("123");
        im_test::DrawOnWhite(im_);
        const std::vector<std::uint16_t> digits = golden::FromDisplay(gdi_lcd_disp).pixels;
        EXPECT_NE(digits, blank) << "the digits are drawn";
        ooc_send1(im_, IM_COMMAND, MT_TIMER_BLINK);
        ASSERT_EQ(m->cursor_phase, 1);
        im_test::DrawOnWhite(im_);
        const std::vector<std::uint16_t> cursor = golden::FromDisplay(gdi_lcd_disp).pixels;
        EXPECT_NE(cursor, digits) << "the cursor in its shown phase";
        // The phase is still the shown one, so the cursor's absence comes from this attribute
        // alone, and the picture must equal the digits pixel for pixel.
        im_->attr_c052 = 0;
        im_test::DrawOnWhite(im_);
        EXPECT_EQ(golden::FromDisplay(gdi_lcd_disp).pixels, digits) << "no cursor while it is disabled";
        ImFixture::TearDown();
    }
}

}  // namespace

}  // namespace im_numeric_test
