// Predictive text on a running UI task: the application of the text entry
// tests opens an editor of type 30 in writing language 35 with the word
// list the pack generator made; keys come from the keyboard server.
#include <gtest/gtest.h>

#include "gdi.h"
#include "golden.h"
#include "im_manager.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "im_t9.h"
#include "text.h"
#include "text_entry_app.h"

namespace {

using namespace dialog_test;
using namespace text_entry;

class PredictiveTask : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::uint16_t t : kTimers) saved_.push_back(im_modes_timer_period(t));
        for (std::uint16_t t : kTimers) im_modes_set_timer_period(t, 60000);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) im_modes_set_timer_period(kTimers[i], saved_[i]);
    }
    static constexpr std::uint16_t kTimers[] = {MT_TIMER_KEY,   MT_TIMER_CLEAR,  MT_TIMER_HASH,
                                                MT_TIMER_BLINK, MT_TIMER_REPEAT, MT_TIMER_ACCEL};
    std::vector<std::uint32_t> saved_;
};

// The engine state of the predictive method.
std::uint32_t EngineState() {
    std::uint32_t state = 0;
    InUi([&] {
        if (auto* m = static_cast<PT9IM*>(Method())) state = m->engine_state;
    });
    return state;
}

// 4 3 5 5 6 at the text's start shows "Hello" as the marked composing word;
// 0 commits it with a space.
void HelloByWord() {
    InUi([] { text_current_language = 35; });
    Open({{0xC049, 30}, {0xC04A, 160}, {0xC04D, 2}, {0xC05B, 1}});
    if (LastMode() != 7) {
        // Predictive text off in the settings: the predictive row itself.
        ClearNotes();
        ToManager(IMM_LOAD_ROW, 30, 35, 99);
        ASSERT_TRUE(WaitForNote(102));
    }
    ASSERT_EQ(LastMode(), 7u) << "the predictive mode";
    Type("43556");
    EXPECT_EQ(Text(), u"Hello");
    EXPECT_TRUE(golden::MatchesGolden("predictive_hello", gdi_lcd_disp));
    Type("0");
    EXPECT_EQ(Text(), u"Hello ");
    EXPECT_EQ(Cursor(), 6);

    // 4 6 6 3 and '*': the next candidate (state 4), on to the last (state
    // 6), then round to the first again (state 7).
    Type("4663");
    const std::u16string first = Text().substr(6);
    EXPECT_EQ(first.size(), 4u);
    Type("*");
    EXPECT_EQ(EngineState(), 4u);
    EXPECT_NE(Text().substr(6), first) << "the next candidate";
    int steps = 0;
    while (EngineState() != 6 && steps < 32) {
        Type("*");
        ++steps;
    }
    ASSERT_EQ(EngineState(), 6u) << "the last candidate";
    Type("*");
    EXPECT_EQ(EngineState(), 7u) << "wrapped";
    EXPECT_EQ(Text().substr(6), first) << "back at the first candidate";
    Close();
}

TEST_F(PredictiveTask, HelloByWord) { dialog_test::Run(HelloByWord); }

}  // namespace
