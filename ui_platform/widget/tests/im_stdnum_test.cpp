// The standard numeric method on an editor: multi-tap on '*' in the phone
// sub-mode, the one-separator rule, the signed-number rule, overwrite mode
// and the cursor of sub-mode 15 that hides itself.
#include <gtest/gtest.h>

#include "colorscheme.h"
#include "font.h"
#include "golden.h"
#include "im_fixture.h"
#include "im_stdnum.h"
#include "pack_file.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"
#include "wgt_phonenum.h"

namespace im_stdnum_test {

namespace {

class StandardNumbers : public im_test::ImFixture {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        text_current_language = 35;
        im_test::UseTaskTimers();
    }
    void TearDown() override {
        ImFixture::TearDown();
        text_current_language = 1;
    }
    void MakeSub(std::uint32_t sub_mode, std::int16_t maximum = 20, std::map<std::uint16_t, std::uint32_t> more = {}) {
        ImFixture::TearDown();
        more.emplace(ATTR_IM_SUB_MODE, sub_mode);
        Make(StandNumericIM_Class, maximum, more);
    }
    StandNumericIM* M() { return reinterpret_cast<StandNumericIM*>(im_); }
    void Timeout() { ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY); }
};

TEST_F(StandardNumbers, StarStepsThroughThePhoneCharactersInOnePlace) {
    MakeSub(17);
    Type("12");
    const char16_t expected[] = {u'*', u'+', u'p', u'w', u'*'};
    for (char16_t c : expected) {
        Type("*");
        EXPECT_EQ(Text(), std::u16string(u"12") + c);
        EXPECT_EQ(M()->phase, 4);
    }
    Timeout();
    EXPECT_EQ(M()->phase, 3);
    Type("*");
    EXPECT_EQ(Text(), u"12**");
    // A short '#' inserts '#' at once.
    Timeout();
    Type("#");
    EXPECT_EQ(Text(), u"12**#");
}

TEST_F(StandardNumbers, TablesOfTheSubModes) {
    struct Case {
        std::uint32_t sub_mode;
        const char* keys;
        const char16_t* text;
    };
    const Case cases[] = {
        {16, "1*#2", u"12"},        // digits only
        {18, "1*2#3", u"1.2,3"},    // decimal point and comma
        {19, "1#2", u"1.2"},        // decimal point
        {22, "1**", u"1+"},         // star and plus
        {24, "1***", u"1+"},        // star, question mark, plus
        {15, "1****", u"1w"},       // the language's phone row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub_mode);
        MakeSub(c.sub_mode);
        Type(c.keys);
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(StandardNumbers, OneSeparator) {
    MakeSub(20);
    Type("1#2#3");
    EXPECT_EQ(Text(), u"1.23");
    // Deleting the separator allows a new one.
    ooc_send(im_, IM_EDIT, IM_OP_DELETE, 0, 0);
    ooc_send(im_, IM_EDIT, IM_OP_DELETE, 0, 0);
    ooc_send(im_, IM_EDIT, IM_OP_DELETE, 0, 0);
    EXPECT_EQ(Text(), u"1");
    Type("#4");
    EXPECT_EQ(Text(), u"1.4");
    // A text set with a separator holds it already.
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"5.5"));
    EXPECT_EQ(M()->separator_present, 1);
}

TEST_F(StandardNumbers, SignedNumbers) {
    MakeSub(23);
    Type("*12");
    EXPECT_EQ(Text(), u"-12");
    Type("*");
    EXPECT_EQ(Text(), u"-12");
    // Nothing goes in before the leading '-'.
    SetCursor(0);
    Type("3");
    EXPECT_EQ(Text(), u"-12");
}

TEST_F(StandardNumbers, OverwriteModeDropsTheFirstCharacter) {
    MakeSub(16, 3, {{0xC059, 1}});
    Type("1234");
    EXPECT_EQ(Text(), u"234");
    Type("5");
    EXPECT_EQ(Text(), u"345");
    // Without it the fourth digit is refused.
    MakeSub(16, 3);
    Type("1234");
    EXPECT_EQ(Text(), u"123");
}

TEST_F(StandardNumbers, TheCursorOfSubMode15HidesItself) {
    MakeSub(15);
    Type("12");
    Timeout();
    im_->attr_c052 = 0;
    Tap(KEY_LEFT);
    EXPECT_EQ(im_->attr_c052, 1);
    EXPECT_EQ(Cursor(), 1);
    ooc_send1(im_, IM_COMMAND, STDNUM_TIMER_CURSOR);
    EXPECT_EQ(im_->attr_c052, 0);
    // Hidden, the cursor goes to the end, where the next digit follows.
    EXPECT_EQ(Cursor(), 2);
    Type("3");
    EXPECT_EQ(Text(), u"123");
    // Other sub-modes keep it.
    MakeSub(17);
    ooc_send1(im_, IM_COMMAND, STDNUM_TIMER_CURSOR);
    EXPECT_EQ(im_->attr_c052, 1);
}

// The number is drawn with the cursor after it in its shown phase; while a
// star character is pending, and once sub-mode 15's cursor has hidden
// itself, no cursor is drawn.
TEST_F(StandardNumbers, TheNumberAndItsCursorAreDrawn) {
    colorscheme_reset_for_test();
    ASSERT_GT(font_load_all(), 0);
    MakeSub(15);
    Type("0049");
    Tap('*');
    Tap('*');
    ASSERT_EQ(Text(), u"0049+");
    ASSERT_EQ(M()->phase, 4);
    im_test::DrawOnWhite(im_);
    const auto pending = golden::FromDisplay(gdi_lcd_disp).pixels;
    Timeout();
    Type("30");
    ooc_send1(im_, IM_COMMAND, MT_TIMER_BLINK);  // the cursor's shown phase
    ASSERT_EQ(M()->cursor_phase, 1);
    im_test::DrawOnWhite(im_);
    EXPECT_TRUE(golden::MatchesGolden("stdnum_phone_cursor", gdi_lcd_disp));
    const auto with_cursor = golden::FromDisplay(gdi_lcd_disp).pixels;
    ooc_send1(im_, IM_COMMAND, STDNUM_TIMER_CURSOR);
    im_test::DrawOnWhite(im_);
    EXPECT_NE(golden::FromDisplay(gdi_lcd_disp).pixels, with_cursor);
    EXPECT_NE(golden::FromDisplay(gdi_lcd_disp).pixels, pending);
}

}  // namespace

namespace {

// The lines of the field are measured when the view is made, and the view
// is fitted to the text once, when editing starts: a text longer than the
// field's lines chooses the font's second input, a short one does not, and
// later edits change neither.
TEST_F(StandardNumbers, TheFieldIsMeasuredAndFittedOnce) {
    ASSERT_GT(font_load_all(), 0);
    struct Case {
        const char16_t* text;
        std::uint32_t second_input;
    };
    const Case cases[] = {
        {u"12", 0},
        {u"1234567890123456789012345678901234567890123456789012345678901234567890", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second_input);
        MakeSub(17, 100);
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(c.text));
        EXPECT_EQ(M()->fitted, 0);
        im_test::DrawOnWhite(im_);
        ASSERT_NE(M()->view, nullptr);
        EXPECT_EQ(M()->fitted, 1);
        // The drawn field is 40 pixels high: one line of the number font,
        // whose two selections give the same font.
        const gdi_font_record* font = nullptr;
        ASSERT_NE(font_find_by_name(im_->font.font, im_->font.style, &font), FONT_NOT_FOUND);
        const int line = font_line_height(font) + im_->font.flags;
        EXPECT_EQ(M()->lines_normal, (M()->view_rect.height + im_->font.flags) / line);
        EXPECT_GE(M()->lines_normal, 1);
        EXPECT_EQ(M()->lines_small, M()->lines_normal);
        EXPECT_EQ(im_->font.input[1], c.second_input);
        // The view shows the normal lines.
        EXPECT_EQ(txl_view_control(M()->view, 6, 0, nullptr), M()->lines_normal);
        // Later edits keep the choice.
        ooc_send0(im_, IM_CLEAR);
        Type("1");
        im_test::DrawOnWhite(im_);
        EXPECT_EQ(im_->font.input[1], c.second_input);
    }
}

}  // namespace

}  // namespace im_stdnum_test
