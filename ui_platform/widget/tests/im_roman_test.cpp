// The Latin letter method on an editor with the run directory's language
// pack: sentence and word case, the hash key's case toggle and its
// indicator, PC keyboard characters, long presses, navigation with and
// without wrap, the clear key, and the message store's billing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "golden.h"

#include "im_fixture.h"
#include "txl.h"
#include "im_roman.h"

namespace im_roman_test {

namespace {

const WidgetClass& RecordingRomanIM_Class = im_test::recording_class<RomanIM, RomanIM_Class>;

class Roman : public im_test::PackImFixture {
protected:
    // Editor type 1 in sub-mode 0 with the case mode given to the editor.
    void MakeCase(std::uint32_t case_mode, std::int16_t maximum = 160, std::map<std::uint16_t, std::uint32_t> more = {}) {
        more.emplace(0xC062, 0);
        more.emplace(0xC04D, case_mode);
        more.emplace(0xC049, 1);
        more.emplace(0xC053, 1);
        MakeQuiet(RecordingRomanIM_Class, maximum, more);
    }
    void Clear(std::uint8_t type) { ooc_send2(im_, ROMAN_CLEAR_KEY, KEY_CLEAR, type); }
};

TEST_F(Roman, SentenceAndWordCase) {
    struct Case {
        const char* name;
        std::uint32_t case_mode;
        const char* keys;
        const char16_t* text;
    };
    const Case cases[] = {
        {"Hello", 2, "4433555.555666.", u"Hello"},
        {"a capital after a full stop and a space", 2, "4433555.555666.10.9.", u"Hello. W"},
        {"a capital directly after a full stop", 2, "2.1.2.", u"A.A"},
        {"after a full stop and two spaces lower case", 2, "2.1.0.0.2.", u"A.  a"},
        {"after a question mark", 2, "2.111.0.2.", u"A? A"},
        {"word case", 3, "2.2.0.2.1.2.", u"Aa A.A"},
        {"lower case", 0, "2.2.", u"aa"},
        {"upper case", 1, "2.2.", u"AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCase(c.case_mode);
        Type(c.keys);
        EXPECT_EQ(Text(), c.text);
        ImFixture::TearDown();
    }
}

TEST_F(Roman, HashTogglesTheCaseAndTheIndicatorFollows) {
    MakeCase(0);
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000004u);
    Type("#");
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000002u);
    Type("2.");
    ooc_send1(im_, IM_COMMAND, MT_TIMER_HASH);
    Type("#2.");
    EXPECT_EQ(Text(), u"Aa");
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000004u);
    // Upper case decided by the sentence rule has its own image.
    ImFixture::TearDown();
    im_test::indicator_images.clear();
    MakeCase(2);
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000028u);
    EXPECT_EQ(roman_indicator_image(11, 1, 0), 0x80000041u);
    EXPECT_EQ(roman_indicator_image(19, 1, 1), 0x80000044u);
    EXPECT_EQ(roman_indicator_image(41, 0, 0), 0x80000040u);
}

TEST_F(Roman, HoldingADigitAndNavigation) {
    MakeCase(0);
    // The widget core's default of 0xC058 is 1; without it no wrap.
    ooc_send2(im_, WGT_SET_ATTRIBUTE, ATTR_ROMAN_WRAP, 0);
    ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
    Type("2.");
    Key('5', KEY_EV_PRESS);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
    EXPECT_EQ(Text(), u"a5");
    Key('5', KEY_EV_RELEASE);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
    EXPECT_EQ(Text(), u"a5");
    // The first navigation key after a tap ends the composition only.
    Type("3");
    Type("L");
    EXPECT_EQ(Cursor(), 3);
    Type("LLLL");
    EXPECT_EQ(Cursor(), 0);
    Type("RRRRR");
    EXPECT_EQ(Cursor(), 3);
    ImFixture::TearDown();
    // With wrap, the cursor goes round.
    MakeCase(0);
    ooc_send2(im_, WGT_SET_ATTRIBUTE, ATTR_ROMAN_WRAP, 1);
    ooc_send0(im_, IM_ACTIVATE);
    Type("2.3.");
    Type("R");
    EXPECT_EQ(Cursor(), 0);
    Type("L");
    EXPECT_EQ(Cursor(), 2) << "after the last character";
}

// The drawn view is the method's layout object; the method's 0xC058 keeps
// the view's cursor on the logical side of right-to-left text.
TEST_F(Roman, TheViewIsTheLayoutObject) {
    for (std::uint32_t wrap : {0u, 1u}) {
        SCOPED_TRACE(wrap);
        MakeCase(0);
        ooc_send2(im_, WGT_SET_ATTRIBUTE, ATTR_ROMAN_WRAP, wrap);
        EXPECT_EQ(im_->layout, nullptr);
        im_test::DrawOnWhite(im_);
        auto* m = reinterpret_cast<RomanIM*>(im_);
        ASSERT_NE(m->view, nullptr);
        EXPECT_EQ(im_->layout, m->view);
        EXPECT_EQ((m->view->flags & TXL_VIEW_WRAP) != 0, wrap == 1);
        // Typing goes on as before with the layout object in place.
        Type("44.33.");
        EXPECT_EQ(Text(), u"he");
        ImFixture::TearDown();
    }
}

TEST_F(Roman, PcKeyboardCharacters) {
    MakeCase(2);
    Key(0xA041, KEY_EV_PRESS);  // 'A' sets upper case
    Key(0xA041, KEY_EV_RELEASE);
    Key(0xA062, KEY_EV_PRESS);  // 'b' sets lower case
    Key(0xA062, KEY_EV_RELEASE);
    Key(0xA037, KEY_EV_PRESS);  // a digit at once
    Key(0xA037, KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"Ab7");
    EXPECT_EQ(reinterpret_cast<RomanIM*>(im_)->case_mode, 0);
}

TEST_F(Roman, TheClearKeyAndItsSoftKey) {
    MakeCase(0);
    Type("2.3.4.");
    EXPECT_EQ(std::count_if(seen_.begin(), seen_.end(), [](const UI_EVENT_REC& r) { return r.code == MT_SOFT_KEY_SHOWN; }),
              1);
    Clear(KEY_EV_PRESS);
    Clear(KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"ad");
    Clear(KEY_EV_PRESS);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_CLEAR);
    EXPECT_EQ(Text(), u"");
    Clear(KEY_EV_RELEASE);
    EXPECT_EQ(std::count_if(seen_.begin(), seen_.end(), [](const UI_EVENT_REC& r) { return r.code == MT_SOFT_KEY_REMOVED; }),
              1);
    EXPECT_EQ(std::count_if(events_.begin(), events_.end(), [](const auto& e) {
                  return e.first == PANEL_REMOVE_CHILD && e.second == MT_CLEAR_SOFT_KEY_ID;
              }),
              1);
}

TEST_F(Roman, TheMessageStoreBillsTheTypedText) {
    MakeCase(0, 160, {{ATTR_EDIT_STORE, 2}});
    Key(0xA07B, KEY_EV_PRESS);  // '{' counts twice
    Key(0xA07B, KEY_EV_RELEASE);
    std::vector<OocWord> lengths;
    for (const auto& r : seen_)
        if (r.code == IM_NOTE_LENGTH) lengths.push_back(r.a);
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.back(), 160u << 16 | 2u);
    // A text with one Cyrillic letter has the capacity 70.
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"\u0416"));
    seen_.clear();
    ooc_send0(im_, IM_LENGTH_REPORT);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].a, 70u << 16 | 1u);
    // The 161st plain character is refused.
    std::u16string full(160, u'x');
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(full.c_str()));
    panel_seen_.clear();
    Key(0xA061, KEY_EV_PRESS);
    EXPECT_EQ(Text().size(), 160u);
    EXPECT_TRUE(std::any_of(panel_seen_.begin(), panel_seen_.end(),
                            [](const UI_EVENT_REC& r) { return r.code == VE_NOTE_REFUSED; }) ||
                im_->room == 0);
}

}  // namespace

namespace {

// The method draws the editor's text with the cursor after it; golden
// pictures of the display after "Hello" and after ". W".
class RomanDrawing : public Roman {
protected:
    void SetUp() override {
        Roman::SetUp();
        ASSERT_TRUE(im_test::ReadyToDraw());
    }
    void DrawFresh() { im_test::DrawOnWhite(im_); }
};

// Painted as the panel server paints it, the view lies inside the
// method's margins once, not twice.
TEST_F(RomanDrawing, TheViewLiesInsideTheMargins) {
    MakeCase(2);
    ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC068, 3);  // top
    ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC069, 2);  // bottom
    ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC06A, 6);  // left
    ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC06B, 4);  // right
    Type("44");
    im_test::PaintOnWhite(im_);
    const auto* m = reinterpret_cast<RomanIM*>(im_);
    ASSERT_NE(m->view, nullptr);
    EXPECT_EQ(m->view->x, 6);
    EXPECT_EQ(m->view->y, 23);
    EXPECT_EQ(m->view_rect.width, 118);
    EXPECT_EQ(m->view_rect.height, 35);
}

TEST_F(RomanDrawing, TheTextWithTheCursorAfterIt) {
    MakeCase(2);
    Type("4433555.555666.");
    ASSERT_EQ(Text(), u"Hello");
    DrawFresh();
    EXPECT_TRUE(golden::MatchesGolden("roman_hello", gdi_lcd_disp));
    Type("10.9.");
    ASSERT_EQ(Text(), u"Hello. W");
    DrawFresh();
    EXPECT_TRUE(golden::MatchesGolden("roman_hello_w", gdi_lcd_disp));
    // While a letter is composing no cursor is drawn.
    Type("9");
    DrawFresh();
    const std::vector<std::uint16_t> composing = golden::FromDisplay(gdi_lcd_disp).pixels;
    ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
    DrawFresh();
    EXPECT_NE(golden::FromDisplay(gdi_lcd_disp).pixels, composing);
}

}  // namespace

}  // namespace im_roman_test
