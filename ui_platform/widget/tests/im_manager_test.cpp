// The input mode manager in an owner that records what it is asked: mode
// cycling, predictive rows, one-mode tables, the history and the apply
// sequence.
#include <gtest/gtest.h>

#include "im_fixture.h"
#include "im_manager.h"
#include "input_settings.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace im_manager_test {

namespace {

using im_test::NewOwner;
using im_test::TestOwner;

// Drives one InputModeManager by messages and checks what reaches its owner: attributes, mode
// notes and child panel events. NewOwner receives pointers to the fixture's three containers, so
// the owner's records land directly in members the tests can read. Notes and events pile up until
// they are drained. Reported() empties the notes and Created() the events, so an expectation
// covers only what happened since the last drain. Rows are loaded by editor type and language, and
// later loads reuse the same manager.
class ModeManager : public ::testing::Test {
protected:
    // The block pools and heaps come up before pmm_init and the first ooc_new. The manager is
    // created directly instead of through the owner's child list, so its parent has to be set by
    // hand.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        ASSERT_TRUE(pmm_started());
        owner_ = NewOwner(20, &attributes_, &seen_, &events_);
        // The leading 6 returns later as the kind of the mode note in the apply test.
        const PANEL_CHILD_ENTRY entry{6, 0, &InputModeManager_Class.base, 0, 0, nullptr, nullptr, 0};
        m_ = static_cast<InputModeManager*>(ooc_new(&InputModeManager_Class.base, nullptr, ooc_ptr(&entry), 0));
        m_->core.parent = owner_;
    }
    // The manager goes before the owner it points to as parent. The language is a global and is
    // set back to 1 so that it does not carry over into the next test.
    void TearDown() override {
        ooc_send0(m_, OOC_DELETE);
        ooc_send0(owner_, OOC_DELETE);
        pmm_stop();
        text_current_language = 1;
    }
    // The mode ids reported since the last call.
    std::vector<OocWord> Reported() {
        std::vector<OocWord> modes;
        for (const auto& r : seen_)
            if (r.code == IMM_NOTE_MODE) modes.push_back(r.a);
        // Drops the other notes too, so a test that checks IMM_NOTE_TABLES has to read seen_
        // before calling this.
        seen_.clear();
        return modes;
    }
    std::size_t Created() {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise. Clearing events_ afterwards leaves
        // seen_ alone, so Created() and Reported() can be called in either order.
        for (const auto& e : events_) n += e.first == PANEL_ADD_CHILD;
        events_.clear();
        return n;
    }

    PmmTestFolder folder_;
    std::map<std::uint16_t, std::uint32_t> attributes_;
    std::vector<UI_EVENT_REC> seen_;
    std::vector<std::pair<std::uint16_t, OocWord>> events_;
    TestOwner* owner_ = nullptr;
    InputModeManager* m_ = nullptr;
};

using Modes = std::vector<OocWord>;

TEST_F(ModeManager, CyclesTheModesOfARowBothWays) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint16_t language;
        Modes first;
        Modes next;      // five nexts
        Modes previous;  // two previous from there
    };
    // The lists show the wrap at both ends. Type 1 with language 16 has five modes, so the fifth
    // next is back at 17 and the two previous steps give 21 and 22. With the four modes of type
    // 10, five nexts end at 19, and going back gives 18, then 22 from the end of the row.
    const Case cases[] = {
        {"type 1, language 16", 1, 16, {17}, {19, 20, 22, 21, 17}, {21, 22}},
        {"type 1, language 35", 1, 35, {1}, {2, 1, 2, 1, 2}, {1, 2}},
        {"type 10, language 25", 10, 25, {18}, {19, 20, 22, 18, 19}, {18, 22}},
        {"type 9, language 33", 9, 33, {26}, {19, 26, 19, 26, 19}, {26, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the mode wanted at the start. No row here has a mode 99, so the
        // load falls back to the row's first mode; the apply test passes 20 and starts there.
        ooc_send(m_, IMM_LOAD_ROW, c.type, c.language, 99);
        EXPECT_EQ(Reported(), c.first);
        for (int i = 0; i < 5; ++i) ooc_send0(m_, IMM_NEXT);
        EXPECT_EQ(Reported(), c.next);
        ooc_send0(m_, IMM_PREVIOUS);
        ooc_send0(m_, IMM_PREVIOUS);
        EXPECT_EQ(Reported(), c.previous);
        // Seven mode changes later the type and language are still those of the load: stepping
        // changes the mode, not the row.
        EXPECT_EQ(attributes_[0xC049], c.type);
        EXPECT_EQ(attributes_[ATTR_IMM_LANGUAGE], c.language);
    }
}

TEST_F(ModeManager, PredictiveRowsFollowTheSetting) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint8_t predictive;  // of slot 1
        std::uint32_t switch_on;  // 0xC05B
        std::uint16_t loaded_type;
        Modes modes;
    };
    // The type written to 0xC049 can differ from the one asked for, in both directions: 31 falls
    // back to 2 when the slot's predictive flag is off, and 1 rises to 30 when both the flag and
    // the editor's switch are on.
    const Case cases[] = {
        {"31 with predictive text off", 31, 0, 1, 2, {1}},
        {"31 with predictive text on", 31, 1, 1, 31, {7}},
        {"1 with predictive text on", 1, 1, 1, 30, {7}},
        {"1 without the editor's switch", 1, 1, 0, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text_current_language = 1;
        ASSERT_EQ(WritingLang_Set(1, 1), 1);
        ASSERT_EQ(WritingLang_SetPredictive(1, c.predictive), 1);
        attributes_[ATTR_IMM_PREDICTIVE] = c.switch_on;
        // Names the writing language slot whose predictive flag was set just above; flag, switch
        // and slot must all be in place before the type is loaded.
        attributes_[ATTR_PREDICTIVE_SLOT] = 1;
        ooc_send1(m_, IMM_LOAD_TYPE, c.type);
        EXPECT_EQ(attributes_[0xC049], c.loaded_type);
        EXPECT_EQ(Reported(), c.modes);
    }
}

TEST_F(ModeManager, OneModeAndMissingRowsChangeNothing) {
    ooc_send(m_, IMM_LOAD_ROW, 7, 35, 99);
    EXPECT_EQ(Created(), 1u);
    EXPECT_EQ(Reported(), Modes{1});
    // With a single mode both steps still return 1, yet nothing is reported or rebuilt. Without a
    // row they return 0, as checked further down.
    EXPECT_EQ(ooc_send0(m_, IMM_NEXT), 1u);
    EXPECT_EQ(ooc_send0(m_, IMM_PREVIOUS), 1u);
    ooc_send1(m_, IMM_SELECT, 2);
    EXPECT_EQ(Created(), 0u);
    EXPECT_TRUE(Reported().empty());
    // No row: the attributes are still written, the mode events do nothing.
    ooc_send(m_, IMM_LOAD_ROW, 99, 35, 99);
    EXPECT_EQ(attributes_[0xC049], 99u);
    EXPECT_EQ(m_->list, nullptr);
    EXPECT_EQ(ooc_send0(m_, IMM_NEXT), 0u);
    EXPECT_EQ(ooc_send0(m_, IMM_APPLY), 0u);
    EXPECT_EQ(Created(), 0u);
}

TEST_F(ModeManager, ApplyReplacesTheModePanelAndReports) {
    ooc_send(m_, IMM_LOAD_ROW, 1, 16, 20);
    std::vector<std::pair<std::uint16_t, OocWord>> order;
    // The owner records other events as well, so only the four kinds that make up an apply are
    // kept, in the order they came.
    for (const auto& e : events_) {
        if (e.first == PANEL_REMOVE_CHILD || e.first == WGT_SET_ATTRIBUTES || e.first == PANEL_ADD_CHILD ||
            e.first == PANEL_CHANGE_ORDER)
            order.push_back(e);
    }
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].first, PANEL_REMOVE_CHILD);
    EXPECT_EQ(order[0].second, IMM_MODE_PANEL_ID);
    EXPECT_EQ(order[1].first, WGT_SET_ATTRIBUTES);
    EXPECT_EQ(order[2].first, PANEL_ADD_CHILD);
    EXPECT_EQ(order[3].first, PANEL_CHANGE_ORDER);
    EXPECT_EQ(order[3].second, 1u);
    EXPECT_EQ(CoreWidget_GetAttribute(owner_, 0xC062), 34u);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].code, IMM_NOTE_TABLES);
    EXPECT_EQ(seen_[1].code, IMM_NOTE_MODE);
    EXPECT_EQ(seen_[1].a, 20u);
    EXPECT_EQ(seen_[1].kind, 6);
    // Drops the notes of the load, so that Reported() below sees just the select and the two steps
    // back.
    seen_.clear();
    // Back to the previous mode swaps the two.
    ooc_send1(m_, IMM_SELECT, 22);
    ooc_send0(m_, IMM_BACK);
    ooc_send0(m_, IMM_BACK);
    EXPECT_EQ(Reported(), (Modes{22, 20, 22}));
}

TEST_F(ModeManager, HistoryKeepsTheThreeNewest) {
    const std::pair<std::uint16_t, std::uint16_t> loads[] = {{1, 16}, {2, 25}, {9, 33}, {1, 35}};
    for (const auto& l : loads) {
        ooc_send(m_, IMM_LOAD_ROW, l.first, l.second, 99);
        // Moves off the first mode before saving, so a restored mode can be told from a freshly
        // loaded row: type 9 is saved at 19 instead of 26, type 1 with language 35 at 2 instead of
        // 1.
        ooc_send0(m_, IMM_NEXT);
        ooc_send2(m_, IMM_HISTORY_OP, 0, l.first);
    }
    // Newest first. Of the four loads, type 1 with language 16 is no longer held; the type 1 in
    // front is the one with language 35, as the return to mode 2 shows.
    EXPECT_EQ(m_->history[0].row->editor_type, 1);
    EXPECT_EQ(m_->history[1].row->editor_type, 9);
    EXPECT_EQ(m_->history[2].row->editor_type, 2);
    ooc_send(m_, IMM_LOAD_ROW, 7, 35, 99);
    seen_.clear();
    ooc_send0(m_, IMM_RETURN);
    EXPECT_EQ(Reported(), Modes{2});
    EXPECT_EQ(attributes_[0xC049], 1u);
    IMM_HISTORY_ANSWER answer{};
    // The return took the newest entry out of the history, so type 9 is now in front. The argument
    // 9 is the value handed over when it was saved.
    ooc_send2(m_, IMM_HISTORY_QUERY, 0, ooc_ptr(&answer));
    EXPECT_EQ(answer.row->editor_type, 9);
    EXPECT_EQ(answer.mode, 19);
    EXPECT_EQ(answer.argument, 9);
    // Query 1 is not an index into the history: it answers with the loaded row and its current
    // mode 2, which is why its row equals the one from IMM_ROW_QUERY.
    ooc_send2(m_, IMM_HISTORY_QUERY, 1, ooc_ptr(&answer));
    EXPECT_EQ(answer.mode, 2);
    EXPECT_EQ(ooc_send0(m_, IMM_ROW_QUERY), ooc_ptr(answer.row));
    // Operation 1 drops the newest entry, type 9, and brings type 2 to the front. Operation 2
    // empties the history, after which a return reports no mode.
    ooc_send2(m_, IMM_HISTORY_OP, 1, 0);
    EXPECT_EQ(m_->history[0].row->editor_type, 2);
    ooc_send2(m_, IMM_HISTORY_OP, 2, 0);
    EXPECT_EQ(m_->history[0].row, nullptr);
    seen_.clear();
    ooc_send0(m_, IMM_RETURN);
    EXPECT_TRUE(Reported().empty());
}

}  // namespace

}  // namespace im_manager_test
