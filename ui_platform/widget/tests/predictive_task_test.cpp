// Predictive text on a running UI task: the application of the text entry
// tests opens an editor of type 30 in writing language 35 with the word
// list the pack generator made, predictive text switched on in the
// writing-language settings; keys come from the keyboard server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "SimConfig.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "gdi.h"
#include "golden.h"
#include "im_manager.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "im_roman.h"
#include "im_t9.h"
#include "input_settings.h"
#include "kbd_server.h"
#include "pmm.h"
#include "query_deleg_driver.h"
#include "text.h"
#include "text_entry_app.h"
#include "wgt_label.h"

namespace {

using namespace dialog_test;
using namespace text_entry;

constexpr std::uint16_t kLeftSoft = 0xE003, kRightSoft = 0xE004;

// The settings and the learnt words live in permanent memory, in a data
// folder of each test's own.
class PredictiveTask : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::uint16_t t : kTimers) saved_.push_back(im_modes_timer_period(t));
        for (std::uint16_t t : kTimers) im_modes_set_timer_period(t, 60000);
        folder_ = (std::filesystem::temp_directory_path() / "r740-t9-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder_.c_str(), 0);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) im_modes_set_timer_period(kTimers[i], saved_[i]);
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string folder_;
    static constexpr std::uint16_t kTimers[] = {MT_TIMER_KEY,   MT_TIMER_CLEAR,  MT_TIMER_HASH, T9_TIMER_HASH,
                                                MT_TIMER_BLINK, MT_TIMER_REPEAT, MT_TIMER_ACCEL};
    std::vector<std::uint32_t> saved_;
};

// The engine state of the predictive method.
std::uint32_t EngineState() {
    std::uint32_t state = 0;
    InUi([&] {
        void* m = Method();
        if (m && widget_class_of(m) == &PT9IM_Class) state = static_cast<PT9IM*>(m)->engine_state;
    });
    return state;
}

std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// Predictive text on for slot 1 in writing language 35, and the learnt
// words forgotten; then the editor of type 30 opens in the predictive
// mode through the settings alone.
void StartMemory() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
}

void OpenPredictive(bool forget_learnt) {
    InUi([forget_learnt] {
        text_current_language = 35;
        ASSERT_EQ(WritingLang_Set(1, 35), 1);
        ASSERT_EQ(WritingLang_SetPredictive(1, 1), 1);
        if (forget_learnt) pmm_record_delete(T9_LEARNT_GROUP, T9_LEARNT_RECORD);
    });
    Open({{0xC049, 30}, {0xC04A, 160}, {0xC04D, 2}, {0xC05B, 1}});
    ASSERT_EQ(LastMode(), 7u) << "the predictive mode from the settings";
    bool predictive = false;
    InUi([&] { predictive = Method() && widget_class_of(Method()) == &PT9IM_Class; });
    ASSERT_TRUE(predictive);
}

// The soft key the method added to its panel: its label and key, or none.
struct SoftKeyView {
    bool present;
    const std::uint16_t* label;
    std::uint16_t key;
};
SoftKeyView SoftKeyOf(std::uint16_t id) {
    SoftKeyView v{false, nullptr, 0};
    InUi([&] {
        void* w = ModeChild(id);
        if (!w || widget_class_of(w) != &SoftButtonWidget_Class) return;
        const auto* b = static_cast<SoftButtonWidget*>(w);
        v = {true, b->label, b->key};
    });
    return v;
}

// The learnt-word record as permanent memory holds it; empty when missing.
std::vector<std::uint8_t> LearntRecord() {
    std::vector<std::uint8_t> out(T9_USER_STORE_SIZE);
    bool present = false;
    InUi([&] { present = pmm_record_read(T9_LEARNT_GROUP, T9_LEARNT_RECORD, 0, T9_USER_STORE_SIZE, out.data()) == PMM_OK; });
    if (!present) out.clear();
    return out;
}
std::uint16_t Counter(const std::vector<std::uint8_t>& store) {
    return store.size() > 5 ? static_cast<std::uint16_t>(store[4] | store[5] << 8) : 0;
}

// ---- Words, candidates and the soft keys of the candidate states ----

void CandidatesAndSoftKeys() {
    StartMemory();
    OpenPredictive(true);
    // 4 3 5 5 6 at the text's start shows "Hello" as the marked composing
    // word; 0 commits it with a space.
    Type("43556");
    EXPECT_EQ(Text(), u"Hello");
    EXPECT_TRUE(golden::MatchesGolden("predictive_hello", gdi_lcd_disp));
    Type("0");
    EXPECT_EQ(Text(), u"Hello ");
    EXPECT_EQ(Cursor(), 6);

    // 4 6 6 3 and '*' through every candidate: the next one (state 4, soft
    // key previous on the right), the last (state 6, previous and spell).
    Type("4663");
    std::vector<std::u16string> words{Text().substr(6)};
    EXPECT_EQ(words[0].size(), 4u);
    struct Expected {
        std::uint32_t state;
        bool previous, spell;
    };
    const Expected kSteps[] = {{4, true, false}, {6, true, true}};
    while (words.size() < 33) {
        Type("*");
        words.push_back(Text().substr(6));
        const std::uint32_t state = EngineState();
        ASSERT_TRUE(state == 4 || state == 6) << "state " << state << " at candidate " << words.size();
        for (const Expected& e : kSteps) {
            if (e.state != state) continue;
            const SoftKeyView previous = SoftKeyOf(T9_SOFT_PREVIOUS_ID), spell = SoftKeyOf(T9_SOFT_SPELL_ID);
            EXPECT_EQ(previous.present, e.previous) << "state " << state;
            EXPECT_EQ(spell.present, e.spell) << "state " << state;
            if (previous.present) {
                EXPECT_EQ(previous.label, TEXT_ID(2787));
                EXPECT_EQ(previous.key, kRightSoft);
            }
            if (spell.present) {
                EXPECT_EQ(spell.label, TEXT_ID(2785));
                EXPECT_EQ(spell.key, kLeftSoft);
            }
        }
        if (state == 6) break;
    }
    ASSERT_EQ(EngineState(), 6u) << "the last candidate";
    ASSERT_GE(words.size(), 2u);
    for (std::size_t i = 1; i < words.size(); ++i) EXPECT_NE(words[i], words[i - 1]) << "candidate " << i;

    // The right soft key steps back one candidate, '*' forward again.
    Tap(kRightSoft);
    EXPECT_EQ(Text().substr(6), words[words.size() - 2]) << "one candidate back";
    EXPECT_EQ(EngineState(), 4u);
    EXPECT_TRUE(SoftKeyOf(T9_SOFT_PREVIOUS_ID).present);
    Type("*");
    EXPECT_EQ(Text().substr(6), words.back());
    EXPECT_EQ(EngineState(), 6u);
    // Past the last: round to the first again (state 7).
    Type("*");
    EXPECT_EQ(EngineState(), 7u) << "wrapped";
    EXPECT_EQ(Text().substr(6), words[0]) << "back at the first candidate";

    // 1 puts a full stop after the word and 0 ends it: after ". " the next
    // letter is a capital.
    Type("1");
    EXPECT_EQ(Text(), u"Hello " + words[0] + u".");
    Type("0");
    const std::u16string sentence = Text();
    ASSERT_EQ(sentence.substr(sentence.size() - 2), u". ");
    Type("4663");
    const std::u16string capital = Text().substr(sentence.size());
    ASSERT_EQ(capital.size(), 4u);
    EXPECT_TRUE(capital[0] >= u'A' && capital[0] <= u'Z') << "a capital after \". \"";
    EXPECT_EQ(Lower(capital), Lower(words[0])) << "the same first candidate";

    // A held digit: the key time-out replaces the word's last letter by
    // the digit and ends the word; its release changes nothing and the
    // next key starts a new word after it.
    Type("0");
    Type("43");
    Press('5');
    const std::u16string held = Text();
    // The timer's expiry goes through the panel server's queue: wait for
    // the method to have handled it, not only for the timer to run out.
    ASSERT_TRUE(RunOut(MT_TIMER_KEY, [&] { return TextNow() != held; }));
    const std::u16string digit = held.substr(0, held.size() - 1) + u"5";
    EXPECT_EQ(Text(), digit) << "the last letter replaced";
    Release('5');
    EXPECT_EQ(Text(), digit) << "the release changes nothing";
    Type("2");
    const std::u16string after = Text();
    EXPECT_EQ(after.size(), digit.size() + 1);
    EXPECT_EQ(after.substr(0, digit.size()), digit) << "a new word after the digit";
    Close();
    pmm_stop();
}

TEST_F(PredictiveTask, CandidatesAndSoftKeys) { dialog_test::Run(CandidatesAndSoftKeys); }

// ---- No match, spelling a word and the learnt words ----

void SpellAndLearn() {
    StartMemory();
    srvtone_tunecontrol_requests_reset();
    InUi([] { srvtone_tunecontrol_create(SRVTONE_OBJECT); ASSERT_NE(srvtone_tunecontrol_instance(), nullptr); });
    OpenPredictive(true);
    const std::vector<std::uint8_t> fresh = LearntRecord();
    ASSERT_EQ(fresh.size(), T9_USER_STORE_SIZE) << "the method made the record";

    // No word goes on from "hello" with 9: the longest word stays, with the
    // no-match mark after it (state 5); the release asks for tone 12.
    Type("43556");
    Press('9');
    const ucs2_char* mark_text = text_get(TEXT_ID(2872), 35);
    const std::u16string mark(1, mark_text && mark_text[0] ? static_cast<char16_t>(mark_text[0]) : u'?');
    EXPECT_EQ(Text(), u"Hello" + mark);
    EXPECT_EQ(EngineState(), 5u);
    EXPECT_TRUE(srvtone_tunecontrol_requests().empty()) << "no tone before the release";
    // The long press and a repeat of the held key are no release: no tone.
    kbd_server_key_event('9', 2);
    Settle();
    kbd_server_key_event('9', 3);
    Settle();
    EXPECT_EQ(Text(), u"Hello" + mark);
    EXPECT_TRUE(srvtone_tunecontrol_requests().empty()) << "no tone while the key is held";
    Release('9');
    ASSERT_TRUE(SettleUntil([] { return !srvtone_tunecontrol_requests().empty(); }));
    // The tone server's view holds every message of resource 0x1F; the
    // release's is the one play request among them.
    const auto seen = srvtone_tunecontrol_requests();
    std::vector<std::vector<std::uint8_t>> tones;
    std::string all;
    for (const auto& r : seen) {
        if (r.size() >= 4 && r[1] == 0x01) tones.push_back(r);
        all += " {";
        for (std::uint8_t b : r) all += " " + std::to_string(b);
        all += " }";
    }
    ASSERT_EQ(tones.size(), 1u) << "what resource 0x1F received:" << all;
    EXPECT_EQ(tones[0][2] << 8 | tones[0][3], 12) << "tone 12";
    // A further key is refused while the mark shows.
    Type("2");
    EXPECT_EQ(Text(), u"Hello" + mark);
    EXPECT_TRUE(SoftKeyOf(T9_SOFT_SPELL_ID).present) << "spell offered in state 5";

    // The left soft key opens the query; its answer replaces the word and is
    // learnt, in memory only until the editor closes.
    EXPECT_EQ(query_driver::Open(), nullptr);
    Tap(kLeftSoft);
    ASSERT_TRUE(UntilInUi([] { return query_driver::Open() != nullptr; })) << "the query opened";
    InUi([] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(2877)) << "the spelling prompt";
    });
    bool answered = false;
    InUi([&] { answered = query_driver::Accept(u"zork"); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(Lower(Text()), u"zork");
    EXPECT_EQ(LearntRecord(), fresh) << "nothing written before the close";
    Close();
    const std::vector<std::uint8_t> learnt = LearntRecord();
    ASSERT_EQ(learnt.size(), T9_USER_STORE_SIZE);
    EXPECT_NE(Counter(learnt), Counter(fresh)) << "the close wrote the learnt word";

    // A new editor offers the learnt word first. Closing it without having
    // learnt anything writes nothing: the record, removed meanwhile, stays
    // missing.
    OpenPredictive(false);
    Type("9675");
    EXPECT_EQ(Lower(Text()), u"zork");
    Type("0");
    InUi([] { pmm_record_delete(T9_LEARNT_GROUP, T9_LEARNT_RECORD); });
    Close();
    EXPECT_TRUE(LearntRecord().empty()) << "a close without learning writes nothing";
    InUi([] { srvtone_tunecontrol_delete(); });
    pmm_stop();
}

TEST_F(PredictiveTask, SpellAndLearn) { dialog_test::Run(SpellAndLearn); }

// ---- The cursor keys take words up again ----

// Left after a word makes it the composing word again: '*' then offers its
// next candidate, and left while composing goes to the word's start.
void CursorTakesUpAWord() {
    constexpr std::uint16_t kLeft = 0xE00D, kRight = 0xE00E;
    StartMemory();
    OpenPredictive(true);
    Type("435560");
    Type("46630");
    ASSERT_EQ(Text(), u"Hello good ");
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 10) << "back over the space";
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 10) << "the word taken up where it ends";
    Type("*");
    EXPECT_EQ(Text(), u"Hello home ") << "its next candidate";
    Tap(kLeft);
    EXPECT_EQ(Cursor(), 6) << "at the word's start";
    EXPECT_EQ(Text(), u"Hello home ");
    Tap(kRight);
    EXPECT_EQ(Cursor(), 10) << "forward at a word's start takes it up to its end";
    Close();
    pmm_stop();
}

TEST_F(PredictiveTask, CursorTakesUpAWord) { dialog_test::Run(CursorTakesUpAWord); }

// ---- Two '#' within the window: predictive text off ----

void HashTwiceSwitchesOff() {
    StartMemory();
    OpenPredictive(true);
    Type("43");
    ASSERT_EQ(Text().size(), 2u) << "a word composing";
    ASSERT_EQ(LastMode(), 7u);
    ClearNotes();
    Type("##");
    ASSERT_TRUE(WaitForNote(102)) << "the manager applied another mode";
    WRITING_LANG_RECORD_DATA r{};
    InUi([&] { pmm_record_read(WRITING_LANG_GROUP, WRITING_LANG_RECORD, 0, sizeof r, &r); });
    EXPECT_EQ(r.predictive[0], 0) << "predictive text off in the settings";
    EXPECT_EQ(LastMode(), 1u) << "the default mode of the editor type";
    bool roman = false;
    InUi([&] { roman = Method() && widget_class_of(Method()) == &RomanIM_Class; });
    EXPECT_TRUE(roman);
    Close();
    pmm_stop();
}

TEST_F(PredictiveTask, HashTwiceSwitchesOff) { dialog_test::Run(HashTwiceSwitchesOff); }

}  // namespace
