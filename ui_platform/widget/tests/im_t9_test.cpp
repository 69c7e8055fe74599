// The predictive method on an editor of type 30 in American English with the
// run directory's language pack and its generated word database: words,
// candidates and their soft keys, no match and its tone, spelling a word
// with the query dialog and learning it, predictive text off, held digits,
// sentence case, the reader's bounds, and the composing word drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "opt_deleg_double.h"
#include "cm_timer.h"
#include "font.h"
#include "golden.h"
#include "im_fixture.h"
#include "im_t9.h"
#include "input_settings.h"
#include "language_pack.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "text_store_sms.h"
#include "txl.h"

namespace im_t9_test {

namespace {

int g_tones = 0;
std::vector<std::uint32_t> g_states;
OocWord Tone(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_tones;
    return 0;
}
OocWord State(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kEvents[] = {{T9_IM_ERROR_TONE, Tone}, {T9_IM_STATE, State}, {0, nullptr}};
// PT9IM with the error tone and the states recorded.
const WidgetClass RecordingT9_Class = {
    {&RecordingT9_Class.base, &PT9IM_Class.base, kEvents, 2, sizeof(PT9IM), "RecordingT9"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};
OocWord State(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_states.push_back(static_cast<std::uint32_t>(a1));
    return ooc_send_super(&RecordingT9_Class.base, o, id, a1, a2, a3);
}

class Predictive : public im_test::ImFixture {
protected:
    void SetUp() override {
        pmm_init();
        ASSERT_TRUE(pmm_started());
        // The key handler's one-tick timer needs the task's timer set; the
        // tests deliver its expiry themselves.
        im_test::UseTaskTimers();
        pack_test::PackFile::UseRunDirectoryPack();
        text_current_language = 35;
        g_tones = 0;
        g_states.clear();
    }
    void TearDown() override {
        ImFixture::TearDown();
        pmm_stop();
        text_current_language = 1;
    }
    void MakeT9(std::map<std::uint16_t, std::uint32_t> more = {}) {
        more.emplace(ATTR_IM_EDITOR_TYPE, 30);
        more.emplace(0xC05B, 1);
        more.emplace(0xC04D, 2);
        Make(RecordingT9_Class, 160, more);
        events_.clear();
        seen_.clear();
    }
    PT9IM* M() { return reinterpret_cast<PT9IM*>(im_); }
    T9KEventHandler* H() { return static_cast<T9KEventHandler*>(M()->key_handler); }
    void Soft(std::uint16_t key, std::uint8_t type) { ooc_send(im_, T9_IM_SOFT_KEY, key, 0, type); }
    void SoftTap(std::uint16_t key) {
        Soft(key, KEY_EV_PRESS);
        Soft(key, KEY_EV_RELEASE);
    }
    // The deferred action of the key handler (its one-tick timer).
    void Deferred() { ooc_send0(M()->key_handler, CM_TIMER_EXPIRY); }
    std::uint32_t State() const { return const_cast<Predictive*>(this)->M()->engine_state; }
    // Soft keys added to the input panel since the last call, by widget id.
    std::vector<OocWord> Added() {
        std::vector<OocWord> ids;
        for (const auto& e : events_)
            if (e.first == PANEL_ADD_CHILD) ids.push_back(e.second);
        events_.clear();
        return ids;
    }
    std::vector<OocWord> Removed() {
        std::vector<OocWord> ids;
        for (const auto& e : events_)
            if (e.first == PANEL_REMOVE_CHILD) ids.push_back(e.second);
        return ids;
    }
    std::uint16_t StoredCounter() {
        std::uint8_t store[T9_USER_STORE_SIZE] = {};
        if (pmm_record_read(T9_LEARNT_GROUP, T9_LEARNT_RECORD, 0, T9_USER_STORE_SIZE, store) != PMM_OK) return 0xFFFF;
        return static_cast<std::uint16_t>(store[4] | store[5] << 8);
    }
    PmmTestFolder folder_;
};

// Soft keys carry their id in the creation record, the first argument.
std::vector<std::uint16_t> Ids(const std::vector<std::pair<std::uint16_t, OocWord>>& events, std::uint16_t what) {
    std::vector<std::uint16_t> ids;
    for (const auto& e : events)
        if (e.first == what) ids.push_back(static_cast<std::uint16_t>(e.second));
    return ids;
}

TEST_F(Predictive, WordsAndSentenceCase) {
    struct Case {
        const char* name;
        const char* keys;
        const char16_t* text;
    };
    const Case cases[] = {
        {"hello at the start is a capital word", "43556", u"Hello"},
        {"0 commits the word and a space", "435560", u"Hello "},
        {"the next word in lower case", "4355608447", u"Hello this"},
        {"after a full stop and a space a capital", "4355610843", u"Hello. The"},
        {"a full stop directly after a word", "435561", u"Hello."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeT9();
        EXPECT_EQ(State(), 3u);
        Type(c.keys);
        EXPECT_EQ(Text(), c.text);
        ImFixture::TearDown();
    }
}

TEST_F(Predictive, TheComposingWordIsTheMarkedRange) {
    MakeT9();
    Type("43556");
    EXPECT_TRUE(H()->composing);
    std::uint16_t mark = 0;
    ooc_send2(editor_, VE_MARK, VE_OP_READ_POSITION, ooc_ptr(&mark));
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(Cursor(), 5);
    Type("0");
    EXPECT_FALSE(H()->composing);
}

TEST_F(Predictive, StarStepsThroughTheCandidatesWithTheirSoftKeys) {
    MakeT9();
    Type("4663");
    const std::u16string first = Text();
    EXPECT_EQ(first, u"Good");
    Added();
    Type("*");
    EXPECT_EQ(Text(), u"Home");
    EXPECT_EQ(State(), 4u);
    EXPECT_EQ(Ids(events_, PANEL_ADD_CHILD).size(), 1u);  // previous
    events_.clear();
    // On to the last: state 6 with previous and spell.
    const std::uint32_t count = H()->field->candidates_a + H()->field->candidates_b;
    ASSERT_GE(count, 3u);
    for (std::uint32_t i = 2; i < count; ++i) Type("*");
    EXPECT_EQ(State(), 6u);
    EXPECT_EQ(H()->field->candidate, count);
    EXPECT_EQ(Ids(events_, PANEL_ADD_CHILD).size(), 1u);  // spell
    const std::u16string last = Text();
    // The right soft key steps back one candidate.
    SoftTap(KEY_CLEAR);
    EXPECT_EQ(State(), 4u);
    EXPECT_EQ(H()->field->candidate, count - 1);
    Type("*");
    EXPECT_EQ(Text(), last);
    // '*' on the last wraps to the first.
    Type("*");
    EXPECT_EQ(State(), 7u);
    EXPECT_EQ(Text(), first);
}

TEST_F(Predictive, NoMatchShowsTheMarkAndPlaysTheErrorTone) {
    MakeT9();
    Type("43556");
    Key('6', KEY_EV_PRESS);
    EXPECT_EQ(Text(), u"Hello?");
    EXPECT_EQ(State(), 5u);
    EXPECT_EQ(g_tones, 0);
    Key('6', KEY_EV_RELEASE);
    EXPECT_EQ(g_tones, 1);
    // A further digit is ignored; the clear key takes the mark away.
    Type("2");
    EXPECT_EQ(Text(), u"Hello?");
    SoftTap(KEY_CLEAR);
    EXPECT_EQ(Text(), u"Hello");
}

TEST_F(Predictive, TwoHashesSwitchPredictiveTextOff) {
    MakeT9();
    Type("##");
    Deferred();
    WRITING_LANG_RECORD_DATA r{};
    ASSERT_EQ(pmm_record_read(WRITING_LANG_GROUP, WRITING_LANG_RECORD, 0, 5, &r), PMM_OK);
    EXPECT_EQ(r.predictive[0], 0);
    bool default_mode = false;
    for (const auto& n : seen_)
        if (n.code == IM_NOTE_187 && n.a == 30) default_mode = true;
    EXPECT_TRUE(default_mode);
}

// Writing language 25 (engine language 13, Hebrew) runs right to left: the
// view's paragraph runs right to left, the left key steps on through the
// text and the right key back, the
// clear key deletes through the method, and the symbols selector marks
// right-to-left text at the cursor. In American English the keys keep
// their sides.
TEST_F(Predictive, RightToLeftWritingLanguages) {
    struct Case {
        std::uint8_t language;
        const char16_t* text;
        std::uint8_t rtl;
        std::uint8_t direction;
        bool wrap;
        std::uint16_t after_left;   // from the cursor at 1
        std::uint16_t after_right;  // from there
        OocWord lower_selector;
        OocWord upper_selector;
    };
    const char16_t hebrew[] = {0x05D0, 0x05D1, 0x05D2, 0};
    const Case cases[] = {
        {25, hebrew, 1, 2, false, 3, 0, 6 + 512, 0x306},
        {35, u"abc", 0, 1, true, 0, 3, 0, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        text_current_language = c.language;
        // The writing language set for the editor's slot, whether or not a
        // database for it is in the pack.
        ASSERT_TRUE(WritingLang_Set(1, c.language));
        MakeT9();
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(c.text));
        // Without a database the engine does not start; the text stays whole.
        EXPECT_EQ(Text(), c.text);
        im_test::DrawOnWhite(im_);
        ASSERT_NE(M()->view, nullptr);
        EXPECT_EQ(M()->rtl, c.rtl);
        EXPECT_EQ(im_->layout, M()->view);
        EXPECT_EQ(im_->direction, c.direction);
        EXPECT_EQ(txl_view_control(M()->view, 38, 0, nullptr), c.rtl ? 4u : 1u);
        EXPECT_EQ((editor_->flags & VE_FLAG_WRAP) != 0, c.wrap);
        // From inside the word: Hebrew's left key goes on through the text
        // and takes the word up (the right key then goes back to its start),
        // English's left key steps back and the right key takes it up.
        SetCursor(1);
        Tap(KEY_LEFT);
        EXPECT_EQ(Cursor(), c.after_left);
        Tap(KEY_RIGHT);
        EXPECT_EQ(Cursor(), c.after_right);
        ooc_send1(im_, IM_3617, 1);
        M()->case_mode = 0;
        ooc_send0(im_, IM_SPECIAL);
        EXPECT_EQ(panel_attributes_[ATTR_IM_SPECIAL], c.lower_selector);
        M()->case_mode = 1;
        ooc_send0(im_, IM_SPECIAL);
        EXPECT_EQ(panel_attributes_[ATTR_IM_SPECIAL], c.upper_selector);
        // The clear key deletes the character before the cursor.
        SetCursor(3);
        Soft(KEY_CLEAR, KEY_EV_PRESS);
        Soft(KEY_CLEAR, KEY_EV_RELEASE);
        EXPECT_EQ(Text(), std::u16string(c.text, 2));
        EXPECT_EQ(im_->mark_pending, 1);
        ImFixture::TearDown();
    }
}

TEST_F(Predictive, AHeldDigitReplacesTheLastLetterAndEndsTheWord) {
    MakeT9();
    Type("43");
    Key('5', KEY_EV_PRESS);
    EXPECT_EQ(Text(), u"Gel");  // the word of 4 3 5
    ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
    Key('5', KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"Ge5");
    EXPECT_FALSE(H()->composing);
    // Holding 0 types 0 in place of the space.
    Key('0', KEY_EV_PRESS);
    ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
    Key('0', KEY_EV_RELEASE);
    EXPECT_EQ(Text(), u"Ge50");
}

TEST_F(Predictive, TheCaseKey) {
    MakeT9();
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"a "));
    ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_END, 0);
    Type("4663");
    EXPECT_EQ(Text(), u"a good");
    Type("#");
    ooc_send1(im_, IM_COMMAND, T9_TIMER_HASH);
    Type("*");
    EXPECT_EQ(Text(), u"a HOME");
}

// The reader copies only from inside the database's chunk.
TEST_F(Predictive, TheDatabaseReaderStaysInsideItsChunk) {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, LANGUAGE_DB_SECTION, nullptr, 35, PPM_NEXT_SECTION);
    ASSERT_NE(chunk, nullptr);
    const std::uint32_t size = ppm_chunk_length(chunk) - 16;
    t9_host_set_language(35);
    std::vector<std::uint8_t> out(64, 0xEE);
    EXPECT_EQ(t9_host_read_database(nullptr, 0, out.data(), 16), 16u);
    EXPECT_EQ(std::memcmp(out.data(), chunk + 16, 16), 0);
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(t9_host_read_database(nullptr, size - 4, out.data(), 32), 4u);
    EXPECT_EQ(out[4], 0xEE);
    EXPECT_EQ(t9_host_read_database(nullptr, size, out.data(), 8), 0u);
    EXPECT_EQ(t9_host_read_database(nullptr, 0xFFFFFFF0u, out.data(), 32), 0u);
    // A language without a database reads nothing.
    t9_host_set_language(16);
    EXPECT_EQ(t9_host_read_database(nullptr, 0, out.data(), 16), 0u);
}

class PredictiveDrawing : public Predictive {
protected:
    void SetUp() override {
        Predictive::SetUp();
        ASSERT_GT(font_load_all(), 0);
    }
    void DrawFresh() { im_test::DrawOnWhite(im_); }
};

TEST_F(PredictiveDrawing, TheComposingWordIsUnderlined) {
    MakeT9();
    Type("43556");
    DrawFresh();
    EXPECT_TRUE(golden::MatchesGolden("t9_hello_composing", gdi_lcd_disp));
    Type("0");
    DrawFresh();
    EXPECT_TRUE(golden::MatchesGolden("t9_hello_committed", gdi_lcd_disp));
}

}  // namespace

namespace {

// The match list: the candidates in an options list; a choice shows it, a
// cancel keeps the word.
TEST_F(Predictive, TheMatchList) {
    opt_deleg_reset();
    MakeT9();
    Type("4663");
    ooc_send1(im_, MT_OPTION, 8);
    const auto seen = opt_deleg_seen();
    ASSERT_EQ(seen.size(), 1u);
    const OptListDelegStart& r = seen.back().record;
    ASSERT_GE(r.count, 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.items[0])), u"Good");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.items[2])), u"Gone");
    EXPECT_EQ(r.flags, OPT_LIST_FLAGS);
    ASSERT_TRUE(opt_deleg_answer(OPT_DELEG_CHOSEN, 2));
    EXPECT_EQ(Text(), u"Gone");
    EXPECT_EQ(M()->match_list, nullptr);
    // Cancelled: the word stays.
    ImFixture::TearDown();
    MakeT9();
    Type("4663");
    ooc_send1(im_, MT_OPTION, 8);
    ASSERT_TRUE(opt_deleg_answer(OPT_DELEG_KEY));
    EXPECT_EQ(Text(), u"Good");
    // One candidate: no list.
    ImFixture::TearDown();
    opt_deleg_reset();
    MakeT9();
    Type("43556");
    ooc_send1(im_, MT_OPTION, 8);
    EXPECT_TRUE(opt_deleg_seen().empty());
}

}  // namespace

namespace {

// A method over a text of the test's own, the cursor at `cursor`.
class PredictiveCursor : public Predictive {
protected:
    void Start(const char16_t* text, std::uint16_t cursor) {
        MakeT9();
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(text));
        im_test::DrawOnWhite(im_);
        ASSERT_NE(M()->view, nullptr);
        SetCursor(cursor);
        g_states.clear();
    }
    // The mark's position, 0xFFFF without one.
    std::uint16_t Mark() {
        std::uint16_t mark = 0;
        if (ooc_send2(editor_, VE_MARK, VE_OP_READ_POSITION, ooc_ptr(&mark)) >= TXL_NOTHING) return 0xFFFF;
        return mark;
    }
    // The composing word: the display copy up to its first space.
    std::u16string Composing() {
        std::u16string w;
        for (std::uint32_t i = 0; i < T9_MAX_LETTERS && H()->display[i] != u' ' && H()->display[i]; ++i)
            w += H()->display[i];
        return w;
    }
};

// Left to right, no word composed: back to just after a word, or forward
// into or onto one, makes it the composing word again (marked, cursor at its
// end); elsewhere the cursor steps one place; a run longer than 32 letters
// is jumped over.
TEST_F(PredictiveCursor, CursorKeysTakeUpWordsAgain) {
    const char16_t* long_run = u"a bcdefghijklmnopqrstuvwxyzbcdefghijklmnop q";  // 40 letters after 2
    struct Case {
        const char* name;
        const char16_t* text;
        std::uint16_t cursor;
        std::uint16_t key;
        std::uint16_t after;
        const char16_t* word;  // null: nothing composed
    };
    const Case cases[] = {
        {"back just after a word", u"a hello", 7, KEY_LEFT, 7, u"hello"},
        {"back inside a word", u"a hello", 5, KEY_LEFT, 7, u"hello"},
        {"back after a space steps", u"a hello ", 8, KEY_LEFT, 7, nullptr},
        {"forward at a word's start", u"a hello", 2, KEY_RIGHT, 7, u"hello"},
        {"forward inside a word", u"a hello b", 4, KEY_RIGHT, 7, u"hello"},
        {"forward before a space steps", u"a hello", 1, KEY_RIGHT, 2, nullptr},
        {"back over a long run", long_run, 42, KEY_LEFT, 2, nullptr},
        {"forward at a long run's start steps", long_run, 2, KEY_RIGHT, 3, nullptr},
        {"forward inside a long run", long_run, 3, KEY_RIGHT, 42, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text, c.cursor);
        Tap(c.key);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Cursor(), c.after);
        EXPECT_EQ(H()->composing != 0, c.word != nullptr);
        ASSERT_FALSE(g_states.empty());
        EXPECT_EQ(g_states.front(), 10u);
        if (c.word) {
            EXPECT_EQ(Composing(), c.word);
            const std::u16string w = c.word;
            EXPECT_EQ(Mark(), c.after - w.size());  // the word is the marked range
        } else {
            EXPECT_EQ(Mark(), 0xFFFF);
        }
        ImFixture::TearDown();
    }
}

// A word taken up again is the engine's word: '*' offers its next candidate,
// and back while composing leaves the word at its start.
TEST_F(PredictiveCursor, ATakenUpWordGoesOnWithTheEngine) {
    Start(u"a good", 6);
    Tap(KEY_LEFT);
    ASSERT_EQ(Composing(), u"good");
    Type("*");
    EXPECT_EQ(Text(), u"a home");
    EXPECT_EQ(Cursor(), 6);
    EXPECT_EQ(Mark(), 2);
    // Back while composing: to the word's start, the word ended and kept.
    Tap(KEY_LEFT);
    EXPECT_EQ(Text(), u"a home");
    EXPECT_EQ(Cursor(), 2);
    EXPECT_FALSE(H()->composing);
    EXPECT_EQ(Mark(), 0xFFFF);
    // Typed and composing: back goes to the start of the typed word.
    ImFixture::TearDown();
    Start(u"a ", 2);
    Type("4663");
    ASSERT_EQ(Text(), u"a good");
    ASSERT_TRUE(H()->composing);
    Tap(KEY_LEFT);
    EXPECT_EQ(Cursor(), 2);
    EXPECT_FALSE(H()->composing);
    EXPECT_EQ(Text(), u"a good");
    // Forward while composing ends the word where it is.
    ImFixture::TearDown();
    Start(u"a ", 2);
    Type("4663");
    Tap(KEY_RIGHT);
    EXPECT_EQ(Cursor(), 6);
    EXPECT_FALSE(H()->composing);
}

// A word with the no-match mark ends, without the mark, where it stands when
// the cursor moves.
TEST_F(PredictiveCursor, ANoMatchWordEndsWithAMove) {
    for (const std::uint16_t key : {KEY_LEFT, KEY_RIGHT, KEY_DOWN}) {
        SCOPED_TRACE(key);
        Start(u"", 0);
        Type("435566");
        ASSERT_EQ(State(), 5u);
        ASSERT_EQ(Text(), u"Hello?");
        g_states.clear();
        Tap(key);
        EXPECT_EQ(Text(), u"Hello");
        EXPECT_EQ(Cursor(), 5);
        EXPECT_FALSE(H()->composing);
        EXPECT_EQ(Mark(), 0xFFFF);
        ASSERT_FALSE(g_states.empty());
        EXPECT_EQ(g_states.back(), 10u);
        ImFixture::TearDown();
    }
}

// Up and down move the cursor a line through the layout object, and end the
// word composed.
TEST_F(PredictiveCursor, UpAndDownMoveALine) {
    // The first line holds at least "one two three ": a line down is past it.
    Start(u"one two three four five six seven eight nine ten eleven twelve", 2);
    Tap(KEY_DOWN);
    const std::uint16_t down = Cursor();
    EXPECT_GE(down, 14);
    EXPECT_EQ(g_states.front(), 10u);
    Tap(KEY_UP);
    EXPECT_EQ(Cursor(), 2);
    // A word composed ends with the move and stays in the text.
    Type("0843");
    ASSERT_TRUE(H()->composing);
    const std::u16string text = Text();
    Tap(KEY_DOWN);
    EXPECT_FALSE(H()->composing);
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(Mark(), 0xFFFF);
}

}  // namespace

namespace {

// Writing language 25 over the run directory's word list relabelled as its
// database (engine language 13, Hebrew): the engine starts, the text is
// Hebrew and runs right to left.
class PredictiveHebrew : public PredictiveCursor {
protected:
    void SetUp() override {
        PredictiveCursor::SetUp();
        pack_test::Bytes pack = pack_test::RunDirectoryPack();
        const std::size_t at = pack_test::SectionOffset(pack, 0x4C444200);
        ASSERT_NE(at, 0u);
        pack_test::SetU32(pack, at + 20, 25);  // the chunk's tag: the writing language
        pack_test::SetU32(pack, at + 40, 13);  // the database's engine language
        pack_test::FixChecksum(pack, at);
        pack_.Use(pack);
        text_current_language = 25;
        ASSERT_TRUE(WritingLang_Set(1, 25));
    }
    pack_test::PackFile pack_;
};

// Two Hebrew words: the first at 1 to 3, a space at 4, the second at 5 to 7.
const char16_t kHebrew[] = {0x05D0, 0x05D1, 0x05D2, u' ', 0x05D3, 0x05D4, 0x05D5, 0};

// The cursor keys in right-to-left text (the left key goes on through the
// text): a word is taken up again where the cursor comes to it, with the
// drawing asked to re-place the cursor; elsewhere the cursor steps once.
TEST_F(PredictiveHebrew, CursorKeysInRightToLeftText) {
    const std::u16string second = {0x05D3, 0x05D4, 0x05D5};
    struct Case {
        const char* name;
        std::uint16_t cursor;
        std::uint16_t key;
        std::uint16_t after;
        bool taken;  // the second word taken up
    };
    const Case cases[] = {
        {"right (back) at a word's end takes it up", 7, KEY_RIGHT, 7, true},
        {"right (back) after a space steps back", 4, KEY_RIGHT, 3, false},
        {"left (on) at a word's end steps on", 3, KEY_LEFT, 4, false},
        {"left (on) inside a word takes it up", 5, KEY_LEFT, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kHebrew, c.cursor);
        ASSERT_EQ(M()->field.language, 13u);
        ASSERT_EQ(M()->rtl, 1);
        ASSERT_EQ(txl_view_control(M()->view, 38, 0, nullptr), 4u);
        Tap(c.key);
        EXPECT_EQ(Text(), kHebrew);
        EXPECT_EQ(Cursor(), c.after);
        EXPECT_EQ(H()->composing != 0, c.taken);
        EXPECT_EQ(H()->rtl_correction != 0, c.taken);
        if (c.taken) {
            EXPECT_EQ(Composing(), second);
            EXPECT_EQ(Mark(), 4);
        }
        ImFixture::TearDown();
    }
}

// The drawing after a word was taken up applies the layout object's cursor
// correction once: the cursor's side is settled, selection and cursor stay.
TEST_F(PredictiveHebrew, TheDrawingCorrectsTheCursorOnce) {
    Start(kHebrew, 7);
    Tap(KEY_RIGHT);
    ASSERT_EQ(H()->rtl_correction, 1);
    txl_source* s = editor_->buffer;
    s->direction = 1;  // the cursor shown on the other side of the run
    im_test::DrawOnWhite(im_);
    EXPECT_EQ(H()->rtl_correction, 0);
    EXPECT_EQ(s->direction, 0);
    EXPECT_EQ(Cursor(), 7);
    EXPECT_EQ(Mark(), 4);
    // Without a request the drawing leaves the cursor's side alone.
    s->direction = 1;
    im_test::DrawOnWhite(im_);
    EXPECT_EQ(s->direction, 1);
    EXPECT_EQ(Cursor(), 7);
}

// Back while composing in right-to-left text goes to the word's start.
TEST_F(PredictiveHebrew, BackWhileComposing) {
    Start(kHebrew, 7);
    Tap(KEY_RIGHT);
    ASSERT_TRUE(H()->composing);
    Tap(KEY_RIGHT);
    EXPECT_EQ(Cursor(), 4);
    EXPECT_FALSE(H()->composing);
    EXPECT_EQ(Text(), kHebrew);
}

}  // namespace

namespace {

// The word patterns tell letters by the classifier of their script: Hebrew
// letters by classifier 4, Arabic ones by 5, Latin ones by 1; a letter of
// another script is no letter there.
TEST(PredictiveWordPatterns, LettersOfEachScript) {
    struct Case {
        int classifier;
        txl_char ch;
        std::uint32_t letter_bits;  // 0: no letter for this classifier
    };
    const Case cases[] = {
        {4, 0x05D0, 0x20}, {4, 0x0628, 0}, {4, u'a', 0},
        {5, 0x0628, 0x20}, {5, 0xFE8F, 0x20}, {5, 0x05D0, 0}, {5, u'A', 0},
        {1, u'a', 0x1020}, {1, 0x05D0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        const std::uint32_t cls = text_classifiers[c.classifier](nullptr, c.ch);
        if (c.letter_bits) {
            EXPECT_EQ(cls & c.letter_bits, c.letter_bits);
        } else {
            EXPECT_EQ(cls & 1, 1u);  // the patterns' "no letter"
        }
    }
}

}  // namespace

}  // namespace im_t9_test
