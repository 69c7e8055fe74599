// The multi-tap method on an editor with the run directory's language pack:
// composing by repeated presses, commits by pause, other keys and
// navigation, long presses, digit modes, the clear key with its
// acceleration and the clear soft key.
#include <gtest/gtest.h>

#include <algorithm>

#include "cm_timer.h"
#include "golden.h"
#include "im_fixture.h"
#include "im_multitap.h"

namespace im_multitap_test {

namespace {

// Types key strings into a multi-tap method and checks the editor's text and cursor together with
// the recorded notes and child events. Time-outs are mostly played by sending the timer's command
// to the method, so holds and repeats run without waiting. The notes and events gather until a
// test clears them, and most counts are therefore totals since the method was made. The last tests
// call the key sequence function directly and compare drawn pixels for right-to-left writing.
class MultiTap : public im_test::PackImFixture {
protected:
    // The sub-mode reaches the method as attribute 0xC062 and decides which characters the keys
    // give.
    void MakeMode(std::uint32_t sub_mode, std::int16_t maximum = 160) {
        MakeQuiet(MULTILIM_Class, maximum, {{0xC062, sub_mode}});
    }
    void Command(std::uint16_t c) { ooc_send1(im_, IM_COMMAND, c); }
    // Does not clear seen_: a count that stays at 1 in a later check means that no second note
    // came.
    int Count(std::uint16_t code) {
        return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const UI_EVENT_REC& r) {
            return r.code == code;
        }));
    }
};

TEST_F(MultiTap, TappingComposesAndCommits) {
    struct Case {
        const char* name;
        std::uint32_t sub_mode;
        const char* keys;
        const char16_t* text;
        std::uint16_t cursor;
    };
    // In the key strings a full stop is a pause, and L and R are the navigation keys. Key 2 has a
    // cycle of four characters, so the fifth tap is back at a. In 23LL4 the first L only ends the
    // composition of d, the second moves the cursor from 2 to 1, and g goes in there, giving agd
    // with the cursor at 2.
    const Case cases[] = {
        {"three taps in one place", 34, "222", u"c", 1},
        {"the fifth tap wraps", 34, "22222", u"a", 1},
        {"a pause commits", 34, "222.2", u"ca", 2},
        {"another key commits", 34, "23", u"ad", 2},
        {"upper-case table", 33, "44.33", u"HE", 2},
        {"key 1 starts with a full stop", 34, "1", u".", 1},
        {"key 0 starts with a space", 34, "0", u" ", 1},
        {"digits at once", 35, "77", u"77", 2},
        {"Arabic-Indic digits", 30, "7", u"\u0667", 1},
        {"the first navigation only ends the composition", 34, "23L", u"ad", 2},
        {"the second moves the cursor", 34, "23LL", u"ad", 1},
        {"right at the end stays", 34, "2RR", u"a", 1},
        {"letters after a cursor move go there", 34, "23LL4", u"agd", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMode(c.sub_mode);
        Type(c.keys);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Cursor(), c.cursor);
        // Takes the method down after each row so that the next MakeMode starts with an empty
        // editor.
        ImFixture::TearDown();
    }
}

TEST_F(MultiTap, HoldingADigitTypesItAndItsReleaseChangesNothing) {
    MakeMode(34);
    Type("2.");
    // Pressed without a release: the letter j shows at once and is still composing when the
    // time-out comes, which turns it into the digit.
    Key('5', KEY_EV_PRESS);
    EXPECT_EQ(Text(), u"aj");
    Command(MT_TIMER_KEY);  // the key time-out with the key still down
    EXPECT_EQ(Text(), u"a5");
    Key('5', KEY_EV_RELEASE);
    Command(MT_TIMER_KEY);
    EXPECT_EQ(Text(), u"a5");
    // The held digit is closed, so this tap starts a new j after it instead of going on from the
    // 5.
    Type("5");
    EXPECT_EQ(Text(), u"a5j");
}

TEST_F(MultiTap, KeysBeforeActivationAndOfOtherKeysAreNotTaken) {
    MakeMode(34);
    // The flag is added to an otherwise ordinary key 2. The press is answered with 1 but leaves no
    // text, whereas the soft key code below is answered with 0.
    const IM_KEY_RECORD other{0, 0, static_cast<std::uint16_t>('2' | KEY_EVENT_OTHER)};
    EXPECT_EQ(ooc_send(im_, WGT_KEY, ooc_ptr(&other), 0, KEY_EV_PRESS), 1u);
    EXPECT_EQ(Text(), u"");
    const IM_KEY_RECORD soft{0, 0, 0xE003};
    EXPECT_EQ(ooc_send(im_, WGT_KEY, ooc_ptr(&soft), 0, KEY_EV_PRESS), 0u);
    // With sub[0] at zero even a plain 2 is answered with 0.
    im_->sub[0] = 0;
    const IM_KEY_RECORD two{0, 0, '2'};
    EXPECT_EQ(ooc_send(im_, WGT_KEY, ooc_ptr(&two), 0, KEY_EV_PRESS), 0u);
}

TEST_F(MultiTap, TheClearKeyDeletesFasterTheLongerItIsHeld) {
    MakeMode(35);
    Type("12345678901234567890");
    Command(MT_TIMER_KEY);
    ASSERT_EQ(Text().size(), 20u);
    std::vector<std::size_t> lengths;
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_PRESS);
    lengths.push_back(Text().size());
    // Starting from 20 characters, the press leaves 19, the first time-out 18 and the first repeat
    // 17. Each of the next three accelerations adds one to the step: 15, 12, 8. The fourth does
    // not, as the last repeat again takes 4 and leaves 4.
    const std::uint16_t held[] = {MT_TIMER_CLEAR, MT_TIMER_REPEAT, MT_TIMER_ACCEL, MT_TIMER_REPEAT,
                                  MT_TIMER_ACCEL, MT_TIMER_REPEAT, MT_TIMER_ACCEL, MT_TIMER_REPEAT,
                                  MT_TIMER_ACCEL, MT_TIMER_REPEAT};
    for (std::uint16_t c : held) {
        Command(c);
        // An acceleration changes only the size of the next step, so no length is noted for it.
        if (c != MT_TIMER_ACCEL) lengths.push_back(Text().size());
    }
    // 1 at once, 1 after a second, then 1, 2, 3 and 4 per repeat.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{19, 18, 17, 15, 12, 8, 4}));
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_RELEASE);
    EXPECT_EQ(im_->sub[3], 0);
    // An empty editor stops the repeat and the acceleration.
    ooc_send0(im_, IM_CLEAR);
    // Drops the notes of the hold above, so the counts below belong to the one repeat on the empty
    // editor: it stops the acceleration and does not start another repeat.
    seen_.clear();
    Command(MT_TIMER_REPEAT);
    EXPECT_EQ(Count(MT_ACCEL_STOP), 1);
    EXPECT_EQ(Count(MT_REPEAT_START), 0);
}

TEST_F(MultiTap, TheClearSoftKeyFollowsTheText) {
    MakeMode(34);
    auto added = [&] {
        return std::count_if(events_.begin(), events_.end(), [](const auto& e) { return e.first == PANEL_ADD_CHILD; });
    };
    // Matches the child id as well, since removals of other children would otherwise be counted
    // too.
    auto removed = [&] {
        return std::count_if(events_.begin(), events_.end(), [](const auto& e) {
            return e.first == PANEL_REMOVE_CHILD && e.second == MT_CLEAR_SOFT_KEY_ID;
        });
    };
    Type("2");
    EXPECT_EQ(Count(MT_SOFT_KEY_SHOWN), 1);
    EXPECT_EQ(added(), 1);
    // The second letter finds the soft key already there, so the count stays at 1. The first clear
    // then leaves a and keeps the key; the second empties the text and removes it.
    Type("3.");
    EXPECT_EQ(Count(MT_SOFT_KEY_SHOWN), 1);
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"a");
    EXPECT_EQ(removed(), 0);
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(Count(MT_SOFT_KEY_REMOVED), 1);
    EXPECT_EQ(removed(), 1);
    // Clear on an empty editor does not bring it back.
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_PRESS);
    ooc_send2(im_, MT_CLEAR_KEY, KEY_CLEAR, KEY_EV_RELEASE);
    EXPECT_EQ(Count(MT_SOFT_KEY_SHOWN), 1);
}

TEST_F(MultiTap, OptionsRequestModes) {
    struct Case {
        OocWord option;
        OocWord mode;
    };
    // Different options may ask for the same mode, as 12 and 14 do with 20. An option is answered
    // even if it is not on offer: 9 asks for 17 although the check below finds only 13 and 15.
    const Case cases[] = {{9, 17}, {10, 21}, {11, 18}, {12, 20}, {13, 19}, {14, 20}, {15, 22}, {16, 26}};
    MakeMode(34);
    for (const Case& c : cases) {
        seen_.clear();
        ooc_send1(im_, MT_OPTION, c.option);
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].code, MT_OPTION_REQUEST);
        EXPECT_EQ(seen_[0].a, c.mode);
    }
    // Sub-mode 34 in language 35 offers 13 and 15.
    const MULTILIM* m = reinterpret_cast<const MULTILIM*>(im_);
    std::vector<int> offered;
    for (int i = 0; i < 22; ++i)
        if (m->options[i]) offered.push_back(i);
    EXPECT_EQ(offered, (std::vector<int>{13, 15}));
}

}  // namespace

namespace {

// Sequences longer than the buffers are cut: 31 characters of a letter
// sequence, 29 of a digit text; keys without a row give nothing.
TEST(KeySequences, LongSequencesAreCut) {
    std::u16string long_text(40, u'x');
    // The flag of key_sequence picks the text: true takes the first, here 40 characters long, and
    // false the second, abc. The row with key 0 closes the table.
    const KeyTextRow table[] = {{'2', reinterpret_cast<const std::uint16_t*>(long_text.c_str()),
                                 reinterpret_cast<const std::uint16_t*>(u"abc")},
                                {'*', nullptr, nullptr},
                                {0, nullptr, nullptr}};
    std::uint16_t out[32];
    // The size counts the terminator, so 32 places hold 31 characters and 30 hold 29; the returned
    // length leaves the terminator out.
    EXPECT_EQ(key_sequence(table, '2', true, out, 32, 35), 31);
    EXPECT_EQ(out[31], 0);
    EXPECT_EQ(key_sequence(table, '2', true, out, 30, 35), 29);
    EXPECT_EQ(key_sequence(table, '2', false, out, 32, 35), 3);
    EXPECT_EQ(key_sequence(table, '*', false, out, 32, 35), 0);
    EXPECT_EQ(key_sequence(table, '9', false, out, 32, 35), 0);
    // The earlier call left abc in the buffer, so a zero here shows that an empty result is
    // written out as well.
    EXPECT_EQ(out[0], 0);
}

// The sub-modes 28 to 30 write right to left: the paragraph runs from the
// right edge, and a short star press over right-to-left text asks for the
// mirrored special characters.
TEST_F(MultiTap, RightToLeftSubModes) {
    im_test::UseTaskTimers();
    ASSERT_TRUE(im_test::ReadyToDraw());
    MakeMode(28);
    Type("2.33.");
    ASSERT_EQ(Text(), u"ae");
    im_test::DrawOnWhite(im_);
    EXPECT_TRUE(golden::MatchesGolden("multitap_right_to_left", gdi_lcd_disp));
    // Kept as a copy because the display is drawn over in the second half.
    const auto rtl = golden::FromDisplay(gdi_lcd_disp).pixels;
    auto* m = reinterpret_cast<MULTILIM*>(im_);
    // The expiry is sent straight to the key handler to end the short press. The lambda holds m by
    // reference, so m must be set again once the method has been rebuilt, or the message would go
    // to the old object.
    auto star = [&] {
        Tap('*');
        ooc_send0(m->key_handler, CM_TIMER_EXPIRY);
        return panel_attributes_[ATTR_IM_SPECIAL];
    };
    // Two Hebrew letters, inserted as edits because the keys of this sub-mode typed Latin ones;
    // they make the text before the star press right-to-left.
    Edit(IM_OP_INSERT, 0x05D0);
    Edit(IM_OP_INSERT, 0x05D1);
    im_test::DrawOnWhite(im_);
    EXPECT_EQ(star(), 6u | 0x200u);
    TearDown();
    SetUp();
    MakeMode(33);
    Type("2.33.");
    im_test::DrawOnWhite(im_);
    EXPECT_NE(golden::FromDisplay(gdi_lcd_disp).pixels, rtl);
    m = reinterpret_cast<MULTILIM*>(im_);
    EXPECT_EQ(star(), 0u);  // left-to-right text: the plain table
    // Sub-mode and language decide together: 35 is right-to-left in language 16 but not in
    // language 35, while 33 is not even in language 16.
    EXPECT_FALSE(multitap_right_to_left(33, 16));
    EXPECT_TRUE(multitap_right_to_left(35, 16));
    EXPECT_FALSE(multitap_right_to_left(35, 35));
}

}  // namespace

}  // namespace im_multitap_test
