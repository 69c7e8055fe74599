// Typing on a running UI task: an application opens the editor panel
// (editor type 1, user interface language 35: the modes 1 and 2, the
// letters in sentence case, at most 160 characters), the keys come from
// the keyboard server through the panel server to the input method, and
// the editor's text and the display are checked after each step. The
// input panels' key time-out and cursor blink run for a minute, so that a
// pause is made by letting that timer run out at once.
#include <gtest/gtest.h>

#include "gdi.h"
#include "golden.h"
#include "cm_timer.h"
#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_manager.h"
#include "panel.h"
#include "im_modes.h"
#include "wgt_timer.h"
#include "im_multitap.h"
#include "im_numeric.h"
#include "im_roman.h"
#include "text.h"
#include "service_recorder.h"
#include "text_entry_app.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace dialog_test;
using namespace text_entry;

constexpr std::uint16_t kLeft = 0xE00D, kRight = 0xE00E, kClear = 0xE004;

// The editor of the demonstrations: type 1, case mode 2, maximum 160.
void OpenLetters(std::vector<std::pair<std::uint16_t, std::uint16_t>> more = {}) {
    InUi([] { text_current_language = 35; });
    std::vector<std::pair<std::uint16_t, std::uint16_t>> attributes = {{0xC049, 1}, {0xC04A, 160}, {0xC04D, 2}};
    attributes.insert(attributes.end(), more.begin(), more.end());
    Open(attributes);
}

class TextEntryTask : public ::testing::Test {
protected:
    // Every timer of the input panels runs for a minute: the tests make
    // each of them run out when they want it.
    void SetUp() override {
        for (std::uint16_t t : kTimers) saved_.push_back(im_modes_timer_period(t));
        for (std::uint16_t t : kTimers) im_modes_set_timer_period(t, 60000);
        service_recorder::reset();
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) im_modes_set_timer_period(kTimers[i], saved_[i]);
        im_modes_set_cursor_wrap(false);
    }
    static constexpr std::uint16_t kTimers[] = {MT_TIMER_KEY,   MT_TIMER_CLEAR,  MT_TIMER_HASH,
                                                MT_TIMER_BLINK, MT_TIMER_REPEAT, MT_TIMER_ACCEL};
    std::vector<std::uint32_t> saved_;
};

// 44 33 555 (pause) 555 666 types "Hello" in sentence case; 1 and 0 give
// ". " and the next letter is a capital.
void HelloInSentenceCase() {
    OpenLetters();
    ClearNotes();
    Type("4433555");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    Type("555666");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    EXPECT_EQ(Text(), u"Hello");
    EXPECT_EQ(Cursor(), 5);
    EXPECT_TRUE(golden::MatchesGolden("text_entry_hello", gdi_lcd_disp));
    Type("1");
    Type("0");
    Type("9");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    EXPECT_EQ(Text(), u"Hello. W");
    EXPECT_TRUE(golden::MatchesGolden("text_entry_hello_w", gdi_lcd_disp));
    Close();
}

// Whether the test has failed fatally so far.
bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

// Whether a timer widget of the input panel runs (UI task only).
bool TimerRuns(std::uint16_t timer) {
    auto* t = static_cast<TimerWidget*>(ModeChild(timer));
    return t && CM_Timer_Remaining(t->timer) != 0;
}

// The images of the input-mode indicator the indicator service was asked
// to show, in order.
std::vector<std::uint32_t> IndicatorImages() {
    std::vector<std::uint32_t> out;
    for (const auto& seen : service_recorder::seen()) {
        if (seen.object != 0x71 || seen.payload.size() < 24 || seen.payload[1] != 0x50) continue;
        if (seen.payload[3] != 1 && seen.payload[3] != 2) continue;
        OocWord list = 0;
        std::memcpy(&list, seen.payload.data() + 16, sizeof list);
        const auto* words = reinterpret_cast<const AttrWord*>(list);
        // The input-mode indicator's lists hold the image alone.
        if (words && words[0] == 3) out.push_back(static_cast<std::uint32_t>(words[2]));
    }
    return out;
}

// The indicator service reaches (bounded) a last image of `image`.
bool LastImageIs(std::uint32_t image) {
    return SettleUntil([image] {
        const auto images = IndicatorImages();
        return !images.empty() && images.back() == image;
    });
}

// Holding 5 past the key time-out replaces the letter by '5' and the
// release changes nothing; the first navigation key after a tap only ends
// the composition, the second moves the cursor; the cursor stays at both
// ends.
void HeldDigitAndNavigation() {
    OpenLetters();
    Press('5');
    EXPECT_EQ(Text(), u"J");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    EXPECT_EQ(Text(), u"5") << "the long press types the digit";
    Release('5');
    EXPECT_EQ(Text(), u"5") << "the release after it changes nothing";
    Type("2");
    EXPECT_EQ(Text(), u"5a");
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 2) << "the first left only ends the composition";
    EXPECT_EQ(Text(), u"5a");
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 1);
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 0);
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 0) << "left at the start stays";
    Tap(kRight);
    Tap(kRight);
    EXPECT_EQ(Cursor(), 2);
    Tap(kRight);
    EXPECT_EQ(Cursor(), 2) << "right at the end stays";
    Type("3");
    EXPECT_EQ(Text(), u"5ad") << "typing after the moves goes in at the cursor";
    Close();
}

// Types "Hello" in sentence case and waits for the key time-out.
void TypeHello() {
    Type("4433555");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    Type("555666");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    ASSERT_EQ(Text(), u"Hello");
}

// '#' held goes to the next mode (2, the plain numbers, from the letters).
void HashHeldToNextMode() {
    ClearNotes();
    Press('#');
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    ASSERT_TRUE(WaitForNote(102)) << "the long hash goes to the next mode";
    Release('#');
}

// With the method's 0xC058 at 1 the cursor wraps: right at the end goes
// before the first character, left at the start after the last one; the
// steps after a wrap go on as usual. The plain numbers of mode 2 wrap
// alike.
void CursorWraps() {
    im_modes_set_cursor_wrap(true);
    OpenLetters();
    TypeHello();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Cursor(), 5);
    Tap(kRight);
    EXPECT_EQ(Cursor(), 0) << "right at the end wraps to the start";
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 5) << "left at the start wraps to the end";
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 4) << "and steps on from there";
    Tap(kRight);
    Tap(kRight);
    EXPECT_EQ(Cursor(), 0) << "over the end again";
    EXPECT_EQ(Text(), u"Hello");

    HashHeldToNextMode();
    if (HasFatalFailure()) return;
    ASSERT_EQ(LastMode(), 2u);
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 5) << "left at the start wraps to the end in mode 2";
    Type("1");
    EXPECT_EQ(Text(), u"Hello1") << "the digit goes in at the end";
    Tap(kRight);
    EXPECT_EQ(Cursor(), 0) << "right at the end wraps to the start in mode 2";
    Close();
}

// Digits typed in mode 2 are drawn with the cursor after them (its blink
// starts in the hidden phase, so it is let run out once).
void NumbersAreDrawn() {
    OpenLetters();
    TypeHello();
    HashHeldToNextMode();
    if (HasFatalFailure()) return;
    ASSERT_EQ(LastMode(), 2u);
    Type("123");
    EXPECT_EQ(Text(), u"Hello123");
    EXPECT_EQ(Cursor(), 8);
    ASSERT_TRUE(RunOut(MT_TIMER_BLINK, [] {
        void* m = Method();
        return m && widget_class_of(m) == &NalvoNumericIM_Class && static_cast<NalvoNumericIM*>(m)->cursor_phase == 1;
    }));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("text_entry_mode2_digits", gdi_lcd_disp));
    Close();
}

// A short '#' toggles the case (the indicator follows); after the hash
// window another '#' toggles back; '#' held goes to mode 2, where digits go
// in at once and the arrows move the cursor; '*' there asks one tick later
// for the special characters (189, then 187 with 33).
void HashKey() {
    OpenLetters();
    Type("2");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    EXPECT_EQ(Text(), u"A");
    Type("#");
    EXPECT_TRUE(LastImageIs(0x80000002)) << "upper case by the user";
    Type("2");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    EXPECT_EQ(Text(), u"AA") << "the letter after the toggle is upper case";
    ASSERT_TRUE(KeyTimeout(MT_TIMER_HASH));
    Type("#");
    EXPECT_TRUE(LastImageIs(0x80000004)) << "lower case";
    ASSERT_TRUE(KeyTimeout(MT_TIMER_HASH));

    ClearNotes();
    Press('#');
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    ASSERT_TRUE(WaitForNote(102)) << "the long hash goes to the next mode";
    Release('#');
    EXPECT_EQ(LastMode(), 2u);
    EXPECT_EQ(Text(), u"AA") << "the hash typed nothing";
    Type("7");
    EXPECT_EQ(Text(), u"AA7") << "a digit goes in at once";
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 2);
    Type("8");
    EXPECT_EQ(Text(), u"AA87");
    Tap(kRight);
    EXPECT_EQ(Cursor(), 4);

    ClearNotes();
    Type("*");
    EXPECT_TRUE(WaitForNote(186));
    std::vector<Note> asked;
    for (const Note& n : Notes())
        if (n.code == 188 || n.code == 186) asked.push_back(n);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].code, 188) << "the history push first";
    EXPECT_EQ(asked[1].code, 186);
    EXPECT_EQ(asked[1].a, 33u) << "the special characters";
    Close();
}

// The clear key deletes one character per press; held, the commands 10,
// 22 and 27 delete 1, then 1, 2, 3 and 4 per repeat; the clear soft key
// comes with the first character and goes with the last.
void ClearKey() {
    OpenLetters();
    EXPECT_EQ(ModeChild(4), nullptr);
    ClearNotes();
    Type("2");
    EXPECT_TRUE(WaitForNote(91)) << "the clear soft key appears with the first character";
    bool shown = false;
    InUi([&] { shown = ModeChild(4) != nullptr; });
    EXPECT_TRUE(shown);
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    Type("3");
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    EXPECT_EQ(Text(), u"Ad");
    Tap(kClear);
    EXPECT_EQ(Text(), u"A") << "one character per press";
    ClearNotes();
    Tap(kClear);
    EXPECT_EQ(Text(), u"");
    EXPECT_TRUE(WaitForNote(90)) << "the clear soft key goes with the last character";
    InUi([&] { shown = ModeChild(4) != nullptr; });
    EXPECT_FALSE(shown);

    // Held on 20 characters.
    static const char16_t kTwenty[] = u"abcdefghijklmnopqrst";
    Command(174, ooc_ptr(kTwenty));
    EXPECT_EQ(Text().size(), 20u);
    Press(kClear);
    EXPECT_EQ(Text().size(), 19u) << "the press deletes one";
    // The long press deletes one and starts the repeat; each acceleration
    // adds one to the characters a repeat deletes.
    const struct {
        std::uint16_t timer;
        std::size_t length;
        std::uint8_t count;  // the acceleration count after it
    } kSteps[] = {{MT_TIMER_CLEAR, 18, 0}, {MT_TIMER_REPEAT, 17, 0}, {MT_TIMER_ACCEL, 17, 1},
                  {MT_TIMER_REPEAT, 15, 1}, {MT_TIMER_ACCEL, 15, 2}, {MT_TIMER_REPEAT, 12, 2},
                  {MT_TIMER_ACCEL, 12, 3},  {MT_TIMER_REPEAT, 8, 3},  {MT_TIMER_ACCEL, 8, 3}};
    std::uint8_t count = 0;
    for (const auto& step : kSteps) {
        const std::size_t before = Text().size();
        const bool accel = step.timer == MT_TIMER_ACCEL;
        // The acceleration's expiry shows in its count, unless it is at
        // its top, where it only stops.
        ASSERT_TRUE(RunOut(step.timer, [&] {
            auto* im = static_cast<AbstrIM*>(Method());
            if (accel) return step.count != count ? im->sub[3] == step.count : !TimerRuns(MT_TIMER_ACCEL);
            return Length() != before;
        })) << step.timer;
        count = step.count;
        EXPECT_EQ(Text().size(), step.length) << "after timer " << step.timer;
    }
    Release(kClear);
    EXPECT_EQ(Text(), u"abcdefgh");
    Close();
}

// The row of editor type 1 and language 16 loaded with mode 20 while the
// language stays 35: the multi-tap letters of the key 2 in one place, a new
// key commits; mode 22 types digits at once.
void MultiTapRow() {
    OpenLetters();
    ClearNotes();
    ToManager(IMM_LOAD_ROW, 1, 16, 20);
    ASSERT_TRUE(WaitForNote(102));
    EXPECT_EQ(LastMode(), 20u);
    const struct {
        const char16_t* text;
    } kTaps[] = {{u"a"}, {u"b"}, {u"c"}, {u"2"}, {u"a"}};
    for (const auto& tap : kTaps) {
        Type("2");
        EXPECT_EQ(Text(), tap.text) << "taps of 2 in one place";
        EXPECT_EQ(Cursor(), 1);
    }
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    Press('2');
    EXPECT_EQ(Text(), u"aa");
    Release('2');
    Press('3');
    EXPECT_EQ(Text(), u"aad") << "the press of 3 commits the a and composes d";
    Release('3');
    ASSERT_TRUE(KeyTimeout(MT_TIMER_KEY));
    ClearNotes();
    ToManager(IMM_SELECT, 22);
    ASSERT_TRUE(WaitForNote(102));
    EXPECT_EQ(LastMode(), 22u);
    Press('4');
    EXPECT_EQ(Text(), u"aad4") << "a digit at once";
    Release('4');
    Type("5");
    EXPECT_EQ(Text(), u"aad45");
    Close();
}

// The length of the last length report (6), billed: capacity in the high
// half, length in the low half.
OocWord LastSize() {
    OocWord size = 0;
    for (const Note& n : Notes())
        if (n.code == 6) size = n.a;
    return size;
}

// With the message text store the length report counts a '{' typed on the
// PC keyboard twice, one Cyrillic letter makes the capacity 70, and a
// character beyond the capacity is refused (45).
void MessageStore() {
    OpenLetters({{0xC055, 2}});
    ClearNotes();
    Tap(0xA07B);
    EXPECT_EQ(Text(), u"{");
    EXPECT_EQ(LastSize(), OocWord{160} << 16 | 2) << "an extension character counts twice";
    static const char16_t kCyrillic[] = u"\u0416";
    Command(174, ooc_ptr(kCyrillic));
    EXPECT_EQ(Text(), kCyrillic);
    EXPECT_EQ(LastSize() >> 16, 70u) << "a Cyrillic letter makes the capacity 70";
    static char16_t full[161];
    for (int i = 0; i < 159; ++i) full[i] = u'a';
    Command(174, ooc_ptr(full));
    ClearNotes();
    Tap(0xA07B);
    EXPECT_EQ(Text().size(), 159u) << "no room for an extension character";
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 45), codes.end()) << "refused";
    Tap(0xA062);
    EXPECT_EQ(Text().size(), 160u);
    EXPECT_EQ(LastSize(), OocWord{160} << 16 | 160);
    ClearNotes();
    Tap(0xA062);
    EXPECT_EQ(Text().size(), 160u) << "the 161st character";
    Close();
}

TEST_F(TextEntryTask, HelloInSentenceCase) { dialog_test::Run(HelloInSentenceCase); }
TEST_F(TextEntryTask, HeldDigitAndNavigation) { dialog_test::Run(HeldDigitAndNavigation); }
TEST_F(TextEntryTask, CursorWraps) { dialog_test::Run(CursorWraps); }
TEST_F(TextEntryTask, NumbersAreDrawn) { dialog_test::Run(NumbersAreDrawn); }
TEST_F(TextEntryTask, HashKey) { dialog_test::Run(HashKey); }
TEST_F(TextEntryTask, ClearKey) { dialog_test::Run(ClearKey); }
TEST_F(TextEntryTask, MultiTapRow) { dialog_test::Run(MultiTapRow); }
TEST_F(TextEntryTask, MessageStore) { dialog_test::Run(MessageStore); }

}  // namespace
