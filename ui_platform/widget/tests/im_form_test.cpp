// The form field method on an editor with the run directory's language
// pack: what each kind of position takes and offers, the keys it leaves to
// the panel, the case toggle and its keeping, long presses, and the form
// view drawing the typed text inside the mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "colorscheme.h"
#include "font.h"
#include "golden.h"

#include "im_fixture.h"
#include "cm_timer.h"
#include "im_form.h"
#include "pack_file.h"
#include "text.h"

namespace {

// Records the input-mode indicator images a method shows.
std::vector<std::uint32_t> g_images;
OocWord Indicator(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (a2) g_images.push_back(static_cast<std::uint32_t>(ooc_as<const AttrWord>(a2)[2]));
    return 0;
}
const OocEvent kEvents[] = {{IM_INDICATOR_SHOW, Indicator}, {IM_INDICATOR_REPLACE, Indicator}, {0, nullptr}};
const WidgetClass RecordingFormIM_Class = {
    {&RecordingFormIM_Class.base, &InpFormIM_Class.base, kEvents, 2, sizeof(InpFormIM), "RecordingFormIM"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};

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

class Form : public im_test::ImFixture {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        text_current_language = 35;
        im_test::UseTaskTimers();
        g_images.clear();
    }
    void TearDown() override {
        ImFixture::TearDown();
        text_current_language = 1;
    }
    // Editor type 28 in sub-mode 27 with the format given (none with null).
    void MakeForm(const char* letters, std::int16_t maximum = 20) {
        if (letters) {
            format_ = Format(letters);
            panel_words_[ATTR_FORM_FORMAT] = ooc_ptr(format_.c_str());
        }
        Make(RecordingFormIM_Class, maximum, {{0xC062, 27}, {0xC049, 28}, {0xC052, 1}});
        events_.clear();
        seen_.clear();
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
    ASSERT_FALSE(g_images.empty());  // shown when activated, not again for the same image
    EXPECT_EQ(g_images.back(), 0x80000003u);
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
    EXPECT_EQ(g_images.back(), 0x80000004u);
}

TEST_F(Form, ARepeatedLowerFirstPositionKeepsAToggledCase) {
    MakeForm("*m");
    EXPECT_EQ(F()->group, 4);
    EXPECT_EQ(F()->case_, 0);
    Type("2.");
    EXPECT_EQ(Text(), u"a");
    EXPECT_TRUE(Taken('#'));
    EXPECT_EQ(F()->case_, 1);
    EXPECT_EQ(g_images.back(), 0x80000002u);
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
        ASSERT_FALSE(g_images.empty());
        EXPECT_EQ(g_images.back(), 0x80000028u);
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
        colorscheme_reset_for_test();
        ASSERT_GT(font_load_all(), 0);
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

}  // namespace
