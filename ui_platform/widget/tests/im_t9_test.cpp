// The predictive method on an editor of type 30 in American English with the
// run directory's language pack and its generated word database: words,
// candidates and their soft keys, no match and its tone, spelling a word
// with the query dialog and learning it, predictive text off, held digits,
// sentence case, the reader's bounds, and the composing word drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "opt_deleg_double.h"
#include "QueryDialog.h"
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
#include "txl.h"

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
        query_deleg_reset();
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

TEST_F(Predictive, SpellingAWordLearnsItAndANewEditorOffersIt) {
    const std::uint16_t before = StoredCounter();
    MakeT9();
    Type("99999");  // no word: the longest start and the mark
    ASSERT_EQ(State(), 5u);
    Soft(0xE003, KEY_EV_PRESS);
    EXPECT_EQ(Text(), u"");
    Deferred();
    ASSERT_NE(query_deleg_open(), nullptr);
    EXPECT_EQ(query_deleg_open()->prompt, 2877u);
    ASSERT_TRUE(query_deleg_answer(u"zork"));
    EXPECT_EQ(Text(), u"zork");
    ImFixture::TearDown();
    const std::uint16_t after = StoredCounter();
    EXPECT_NE(after, before);
    // A close without learning writes nothing.
    MakeT9();
    Type("43556");
    ImFixture::TearDown();
    EXPECT_EQ(StoredCounter(), after);
    // The learnt word comes first for its keys.
    MakeT9();
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"a "));
    ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_END, 0);
    ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_FORWARD, 1);
    Type("9675");
    EXPECT_EQ(Text(), u"a zork");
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
// text and the right key back (visual steps of the layout object), the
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
        {25, hebrew, 1, 2, false, 2, 1, 6 + 512, 0x306},
        {35, u"abc", 0, 1, true, 0, 1, 0, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        text_current_language = c.language;
        // The writing language set for the editor's slot, whether or not a
        // database for it is in the pack.
        ASSERT_TRUE(WritingLang_Set(1, c.language));
        MakeT9();
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(c.text));
        im_test::DrawOnWhite(im_);
        ASSERT_NE(M()->view, nullptr);
        EXPECT_EQ(M()->rtl, c.rtl);
        EXPECT_EQ(im_->layout, M()->view);
        EXPECT_EQ(im_->direction, c.direction);
        EXPECT_EQ(txl_view_control(M()->view, 38, 0, nullptr), c.rtl ? 4u : 1u);
        EXPECT_EQ((editor_->flags & VE_FLAG_WRAP) != 0, c.wrap);
        SetCursor(1);
        Tap(KEY_LEFT);
        EXPECT_EQ(Cursor(), c.after_left);
        Tap(KEY_RIGHT);
        EXPECT_EQ(Cursor(), c.after_right);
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
    ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_FORWARD, 1);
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
