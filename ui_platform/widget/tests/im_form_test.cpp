// The form field method on an editor with the run directory's language
// pack: what each kind of position takes and offers, the keys it leaves to
// the panel, the case toggle and its keeping, long presses, and the form
// view drawing the typed text inside the mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "golden.h"

#include "im_fixture.h"
#include "cm_timer.h"
#include "border_api.h"
#include "im_form.h"
#include "layout_selector.h"

namespace im_form_test {

namespace {

const WidgetClass& RecordingFormIM_Class = im_test::recording_class<InpFormIM, InpFormIM_Class>;

// A format written with the format letters of the page: A a N X x M m n,
// '*' and '\' become their codes; anything else stays a unit of its own.
std::u16string Format(const char* letters) {
    std::u16string out;
    for (const char* c = letters; *c; ++c) {
        switch (*c) {
        case 'A': out += FORM_UPPER_LETTER; break;
        case 'a': out += FORM_LOWER_LETTER; break;
        case 'N': out += FORM_DIGIT; break;
        case 'X': out += FORM_UPPER_ANY; break;
        case 'x': out += FORM_LOWER_ANY; break;
        case 'M': out += FORM_UPPER_FIRST; break;
        case 'm': out += FORM_LOWER_FIRST; break;
        case 'n': out += FORM_DIGIT_OR_SYMBOL; break;
        case '*': out += FORM_REPEAT; break;
        case '\\': out += FORM_ESCAPE; break;
        default: out += static_cast<char16_t>(*c); break;
        }
    }
    return out;
}

class Form : public im_test::PackImFixture {
protected:
    void SetUp() override {
        PackImFixture::SetUp();
        im_test::UseTaskTimers();
    }
    // Editor type 28 in sub-mode 27 with the format given (none with null).
    void MakeForm(const char* letters, std::int16_t maximum = 20, std::map<std::uint16_t, std::uint32_t> more = {}) {
        if (letters) {
            format_ = Format(letters);
            panel_words_[ATTR_FORM_FORMAT] = ooc_ptr(format_.c_str());
        }
        more.emplace(0xC062, 27);
        more.emplace(0xC049, 28);
        more.emplace(0xC052, 1);
        MakeQuiet(RecordingFormIM_Class, maximum, std::move(more));
    }
    InpFormIM* F() const { return reinterpret_cast<InpFormIM*>(im_); }
    // A press and release; the answer is whether the method took the press.
    bool Taken(std::uint16_t key) {
        const bool taken = Key(key, KEY_EV_PRESS) != 0;
        Key(key, KEY_EV_RELEASE);
        return taken;
    }
    void Hold(std::uint16_t key) {
        Key(key, KEY_EV_PRESS);
        ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
        Key(key, KEY_EV_RELEASE);
    }
    void Deferred() { ooc_send0(F()->key_handler, CM_TIMER_EXPIRY); }

    std::u16string format_;
};

TEST_F(Form, DigitPositionsTakeDigitsAtOnceAndLeaveStarAndHash) {
    MakeForm("NNN\\-NNNN", 7);
    EXPECT_EQ(F()->positions, 7);
    EXPECT_EQ(F()->group, 1);
    Type("555");
    EXPECT_EQ(Text(), u"555");
    // One-character sequences: nothing composes, no key time-out runs.
    EXPECT_EQ(F()->phase, 1);
    const auto codes = im_test::ImFixture::Taken();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ROMAN_KEY_TIMER_START), 0);
    EXPECT_FALSE(Taken('*'));
    EXPECT_FALSE(Taken('#'));
    EXPECT_FALSE(Taken(KEY_LEFT));
    EXPECT_TRUE(Taken(KEY_UP));
    Type("1234");
    EXPECT_EQ(Text(), u"5551234");
    ASSERT_FALSE(im_test::indicator_images.empty());  // shown when activated, not again for the same image
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000003u);
}

TEST_F(Form, UpperThenLowerLetterPositions) {
    MakeForm("Aa");
    EXPECT_EQ(F()->group, 3);
    EXPECT_FALSE(Taken('#'));  // letter positions leave the hash key to the panel
    Type("2");
    EXPECT_EQ(Text(), u"A");
    Type("2");
    EXPECT_EQ(Text(), u"B");
    Type("222");  // A B C, and letters only: no digit in the sequence
    EXPECT_EQ(Text(), u"B");
    Type(".");
    EXPECT_EQ(F()->case_, 0);
    Type("33.");
    EXPECT_EQ(Text(), u"Be");
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000004u);
}

TEST_F(Form, ARepeatedLowerFirstPositionKeepsAToggledCase) {
    MakeForm("*m");
    EXPECT_EQ(F()->group, 4);
    EXPECT_EQ(F()->case_, 0);
    Type("2.");
    EXPECT_EQ(Text(), u"a");
    EXPECT_TRUE(Taken('#'));
    EXPECT_EQ(F()->case_, 1);
    EXPECT_EQ(im_test::indicator_images.back(), 0x80000002u);
    Type("2.3.4.");
    EXPECT_EQ(Text(), u"aADG");
    EXPECT_TRUE(Taken('#'));
    Type("5.");
    EXPECT_EQ(Text(), u"aADGj");
}

TEST_F(Form, AHeldDigitReplacesTheLetterOnlyWhereAnyCharacterMayStand) {
    const struct {
        const char* format;
        const char16_t* after;
    } cases[] = {
        {"x", u"5"},
        {"m", u"5"},
        {"X", u"5"},
        {"M", u"5"},
        {"a", u"j"},
        {"A", u"J"},
        {"N", u"5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        MakeForm(c.format);
        Hold('5');
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(F()->phase, 1);
        TearDown();
        SetUp();
    }
}

TEST_F(Form, ALongHashInAnyPositionGoesToTheNextMode) {
    MakeForm("M");
    Key('#', KEY_EV_PRESS);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
    Deferred();
    Key('#', KEY_EV_RELEASE);
    const auto codes = im_test::ImFixture::Taken();
    EXPECT_NE(std::find(codes.begin(), codes.end(), MT_NEXT_MODE), codes.end());
    EXPECT_EQ(F()->case_, 1);  // no toggle on the release of a long press
}

TEST_F(Form, StarOpensTheSpecialCharactersOutsideDigitPositions) {
    MakeForm("x");
    EXPECT_TRUE(Taken('*'));
    Deferred();
    const auto codes = im_test::ImFixture::Taken();
    const auto special = std::find(codes.begin(), codes.end(), IM_NOTE_189);
    ASSERT_NE(special, codes.end());
    EXPECT_NE(std::find(special, codes.end(), IM_NOTE_187), codes.end());
}

// Formats from web pages may be missing, empty, have no positions or end
// in a repeat or escape code: the method offers any character and takes
// the hash key.
TEST_F(Form, FormatsWithoutPositions) {
    for (const char* format : {static_cast<const char*>(nullptr), "", "\\-", "*", "\\"}) {
        SCOPED_TRACE(format ? format : "(none)");
        MakeForm(format);
        EXPECT_EQ(F()->positions, 0);
        EXPECT_EQ(F()->group, 0);
        Type("44.");
        EXPECT_EQ(Text(), u"h");
        EXPECT_TRUE(Taken('#'));
        ASSERT_FALSE(im_test::indicator_images.empty());
        EXPECT_EQ(im_test::indicator_images.back(), 0x80000028u);
        TearDown();
        panel_words_.clear();
        SetUp();
    }
}

TEST_F(Form, TheClearKeyDeletesAndTheInsertionStopsAtTheMaximum) {
    MakeForm("NN", 2);
    Type("123");
    EXPECT_EQ(Text(), u"12");
    ooc_send2(im_, ROMAN_CLEAR_KEY, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(im_, ROMAN_CLEAR_KEY, KEY_CLEAR, KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"1");
    Type("9");
    EXPECT_EQ(Text(), u"19");
}

class FormDrawing : public Form {
protected:
    void SetUp() override {
        Form::SetUp();
        ASSERT_TRUE(im_test::ReadyToDraw());
    }
};

// The view draws the typed digits in the mask with its fixed dash, the
// cursor after the last typed one; a composing letter has no cursor.
TEST_F(FormDrawing, TheMaskWithItsFixedCharacters) {
    MakeForm("NNN\\-NNNN", 7);
    Type("55512");
    im_test::DrawOnWhite(im_);
    EXPECT_TRUE(golden::MatchesGolden("form_phone_mask", gdi_lcd_disp));
    TearDown();
    SetUp();
    MakeForm("Aa\\/*m");
    Type("2.3.4.");
    Type("66");  // composing 'n'
    im_test::DrawOnWhite(im_);
    EXPECT_TRUE(golden::MatchesGolden("form_letters_composing", gdi_lcd_disp));
}

// The form view's layout comes from the layout selector's table of the
// applied mode: the first entry's attribute list gives the method its
// margins, the view keeps the text inside them (a frame of type 2 takes 4
// more of its width and height) and clears them when it draws; every
// layout refresh applies the entry again. Without a table the method is on
// the default layout and its refreshes show the label.
class FormLayout : public FormDrawing {
protected:
    static constexpr std::uint16_t kLayoutId = 140;
    void Publish(std::uint8_t key, const AttrWord* attributes) {
        table_[0] = LAYOUT_SELECTOR_ENTRY{key, kLayoutId, attributes};
        table_[1] = LAYOUT_SELECTOR_ENTRY{0, 0, nullptr};
        layout_selector_publish(table_);
    }
    int Count(std::uint16_t event) const {
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                              [&](const auto& e) { return e.first == event; }));
    }
    std::vector<UI_EVENT_REC> Seen(std::uint16_t code) const {
        std::vector<UI_EVENT_REC> out;
        for (const auto& r : seen_)
            if (r.code == code) out.push_back(r);
        return out;
    }
    LAYOUT_SELECTOR_ENTRY table_[2]{};
};

constexpr AttrWord kMargins[] = {5, attr_short(0xC068, 3), attr_short(0xC069, 2), attr_short(0xC06A, 6),
                                 attr_short(0xC06B, 4)};

// Painted as the panel server paints it, the view lies inside the frame
// and the margins; its size also leaves 4 more for a frame of type 2.
TEST_F(FormLayout, TheTextRectangleFollowsTheMarginsOfTheLayout) {
    const WIDGET_RECT widget{0, 20, 128, 40};
    WIDGET_RECT framed{};
    border_frame_inner_rect(2, 0, nullptr, &widget, &framed);
    const struct {
        const char* name;
        bool table;
        std::uint16_t frame;
        int x, y, width, height;
        std::uint8_t margins[4];
    } cases[] = {
        {"default layout", false, 0, 0, 20, 128, 40, {0, 0, 0, 0}},
        {"margins of the layout", true, 0, 6, 23, 118, 35, {3, 2, 6, 4}},
        {"margins and a frame of type 2", true, 2, framed.x + 6, framed.y + 3, framed.width - 10 - 4,
         framed.height - 5 - 4, {3, 2, 6, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.table) Publish(2, kMargins);
        MakeForm("NNN\\-NNNN", 7);
        if (c.frame) ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC01F, c.frame);
        Type("555");
        im_test::PaintOnWhite(im_);
        const txl_view* v = F()->view;
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->x, c.x);
        EXPECT_EQ(v->y, c.y);
        EXPECT_EQ(v->ctrl->width, c.width);
        EXPECT_EQ(v->ctrl->box_height, c.height);
        EXPECT_EQ(v->frame_on, 1);
        EXPECT_EQ(std::vector<std::uint8_t>(v->margins, v->margins + 4),
                  std::vector<std::uint8_t>(c.margins, c.margins + 4));
        TearDown();
        SetUp();
    }
}

TEST_F(FormLayout, TheMaskPaintedInsideTheMarginsAndMarginsChangedLater) {
    Publish(2, kMargins);
    MakeForm("NNN\\-NNNN", 7);
    Type("55512");
    im_test::PaintOnWhite(im_);
    EXPECT_TRUE(golden::MatchesGolden("form_phone_mask_margins", gdi_lcd_disp));
    // A margin set after the view was made makes it again.
    ooc_send2(im_, WGT_SET_ATTRIBUTE, 0xC068, 0);
    im_test::PaintOnWhite(im_);
    EXPECT_EQ(F()->view->y, 20);
    EXPECT_EQ(F()->view->margins[0], 0);
}

TEST_F(FormLayout, EveryCommandButSixteenAppliesTheLayoutAgain) {
    Publish(2, kMargins);
    MakeForm("x", 20, {{0x302D, 2734}});
    EXPECT_EQ(F()->layout_key, 2);
    EXPECT_EQ(F()->base.base.margin_left, 6);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_BLINK);
    EXPECT_EQ(Count(PANEL_CHANGE_LAYOUT), 1);
    const auto changed = Seen(LAYOUT_SELECTOR_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].kind, 9);  // the method's widget id
    EXPECT_EQ(changed[0].b, kLayoutId);
    EXPECT_TRUE(Seen(INPUT_LABEL_NOTE).empty());  // not the default layout
    ooc_send1(im_, IM_COMMAND, 16);
    EXPECT_EQ(Count(PANEL_CHANGE_LAYOUT), 1);
    Type("2.");
    EXPECT_EQ(Count(PANEL_CHANGE_LAYOUT), 2);

    TearDown();
    SetUp();
    MakeForm("x", 20, {{0x302D, 2734}});
    EXPECT_EQ(F()->layout_key, 0);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_BLINK);
    EXPECT_EQ(Count(PANEL_CHANGE_LAYOUT), 0);
    const auto label = Seen(INPUT_LABEL_NOTE);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].a, 2734u);
    ooc_send1(im_, IM_COMMAND, 16);
    EXPECT_EQ(Seen(INPUT_LABEL_NOTE).size(), 1u);
}

}  // namespace

}  // namespace im_form_test
