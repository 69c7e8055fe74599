// The input-method base class on an editor: room after a filling insertion,
// deleting ranges, line-feed stand-ins, cursor reports, the options list
// through the dialog stand-in, the writing-language list and the
// indicators.
#include <gtest/gtest.h>

#include "opt_deleg_double.h"
#include "im_fixture.h"
#include "input_settings.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace im_abstr_test {

namespace {

using im_test::ImFixture;
using Codes = std::vector<std::uint16_t>;

using InputMethod = ImFixture;

// The room value is 1 while characters fit, 2 right after the insertion that filled the editor,
// and 0 once a further insertion was turned away. A deletion brings it back to 1.
TEST_F(InputMethod, RoomAfterAnInsertionThatFillsTheEditor) {
    Make(AbstrIM_Class, 3);
    EXPECT_EQ(im_->room, 1);
    Edit(IM_OP_INSERT, 'a');
    Edit(IM_OP_INSERT, 'b');
    EXPECT_EQ(Edit(IM_OP_INSERT, 'c'), TXL_DONE_FULL);
    EXPECT_EQ(im_->room, 2);
    // The last character may still be replaced.
    EXPECT_LT(Edit(IM_OP_REPLACE_TYPED, 'C'), TXL_NOTHING);
    EXPECT_EQ(Text(), u"abC");
    // TXL_DONE does not mean that the character went in: the text is still "abC" after both of
    // these insertions.
    EXPECT_EQ(Edit(IM_OP_INSERT, 'd'), TXL_DONE);
    EXPECT_EQ(im_->room, 0);
    EXPECT_EQ(Edit(IM_OP_INSERT_BIDI, 'd'), TXL_DONE);
    EXPECT_EQ(Text(), u"abC");
    EXPECT_LT(Edit(IM_OP_DELETE), TXL_NOTHING);
    EXPECT_EQ(im_->room, 1);
    EXPECT_EQ(Text(), u"ab");
    // Every edit reports the length to the owner.
    const Codes codes = Taken();
    // Three insertions, the replacement, the two insertions without effect and the deletion make
    // seven, so an edit that changes nothing reports as well.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), IM_NOTE_LENGTH), 7);
    ASSERT_FALSE(seen_.empty() && codes.empty());
}

// The arguments 2 and 1 take "bc" out of "abcde". A cursor behind the range moves back by two (4
// to 2, 5 to 3), one inside it goes to its start (2 to 1), and one at its start stays. "ab" is too
// short for the range and stays whole.
TEST_F(InputMethod, DeleteRangeKeepsTheCursorInPlace) {
    struct Case {
        const char16_t* text;
        std::uint16_t cursor;
        const char16_t* after;
        std::uint16_t cursor_after;
    };
    const Case cases[] = {
        {u"abcde", 4, u"ade", 2},
        {u"abcde", 2, u"ade", 1},
        {u"abcde", 1, u"ade", 1},
        {u"abcde", 5, u"ade", 3},
        {u"ab", 2, u"ab", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        Make(AbstrIM_Class, 10);
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(c.text));
        SetCursor(c.cursor);
        ooc_send2(im_, IM_DELETE_RANGE, 2, 1);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Cursor(), c.cursor_after);
        // Ends the method and editor of this case before the next Make. The framework calls
        // TearDown once more after the test, so it has to bear being called twice.
        TearDown();
    }
}

TEST_F(InputMethod, LineFeedStandInsAndCursorReports) {
    struct Case {
        char16_t ch;
        char16_t after;
    };
    const Case cases[] = {{0xF707, 0x0A}, {0xF706, 0x0A}, {0xE125, 0x0A}, {0xE126, 0x0A}, {'x', 'x'}, {0xF708, 0xF708}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        Make(AbstrIM_Class, 10);
        const char16_t text[] = {'a', c.ch, 0};
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(text));
        // Emptied after the text is set, so that the one record expected below comes from the
        // submission.
        panel_seen_.clear();
        ooc_send0(im_, IM_SUBMIT);
        EXPECT_EQ(Text()[1], c.after);
        ASSERT_EQ(panel_seen_.size(), 1u);
        EXPECT_EQ(panel_seen_[0].code, 5);  // the editor submits to its owner
        panel_seen_.clear();
        TearDown();
    }
    // Reports only while reporting is on, once per changed position.
    for (std::uint32_t reporting : {0u, 1u}) {
        Make(AbstrIM_Class, 10, {{ATTR_IM_CURSOR_REPORTS, reporting}});
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"abc"));
        seen_.clear();
        // Repeats are left out of the report: 1, 1, 2, 2, 2, 0 gives 1, 2, 0. With reporting off
        // the same moves give nothing.
        for (std::uint16_t p : {1, 1, 2, 2, 2, 0}) {
            SetCursor(p);
            ooc_send0(im_, IM_CURSOR_REPORT);
        }
        std::vector<OocWord> reported;
        for (const auto& r : seen_)
            if (r.code == IM_NOTE_CURSOR) reported.push_back(r.a);
        EXPECT_EQ(reported, reporting ? (std::vector<OocWord>{1, 2, 0}) : std::vector<OocWord>{});
        TearDown();
    }
}

TEST_F(InputMethod, NavigationAndCursorPlacement) {
    Make(AbstrIM_Class, 10);
    ooc_send1(im_, IM_SET_TEXT, ooc_ptr(u"abcd"));
    SetCursor(2);
    EXPECT_EQ(ooc_send2(im_, IM_NAVIGATE, IM_NAV_FORWARD, 1), TXL_DONE);
    EXPECT_EQ(Cursor(), 3);
    ooc_send2(im_, IM_NAVIGATE, IM_NAV_BACK, 1);
    ooc_send2(im_, IM_NAVIGATE, IM_NAV_BACK, 1);
    EXPECT_EQ(Cursor(), 1);
    // A position past the text leaves the cursor.
    ooc_send1(im_, IM_SET_CURSOR, 9);
    EXPECT_EQ(Cursor(), 1);
    ooc_send1(im_, IM_SET_CURSOR, 4);
    EXPECT_EQ(Cursor(), 4);
    // The editor state bytes survive the input method.
    im_->insertion_state = 1;
    im_->direction = 2;
    im_->mark_pending = 0;
    ooc_send0(im_, OOC_DELETE);
    // The object is gone, so the pointer is cleared to keep TearDown from using it.
    im_ = nullptr;
    EXPECT_EQ(editor_->option[0], 1);
    EXPECT_EQ(editor_->option[1], 0);
    EXPECT_EQ(editor_->option[2], 2);
}

TEST_F(InputMethod, SpecialCharactersAskTheOwner) {
    Make(AbstrIM_Class, 10, {{ATTR_IM_SPECIAL, 1}});
    ooc_send0(im_, IM_SPECIAL);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].code, IM_NOTE_189);
    EXPECT_EQ(seen_[1].code, IM_NOTE_187);
    EXPECT_EQ(seen_[1].a, 33u);
    // The attribute was 1 at the start; the request clears it.
    EXPECT_EQ(panel_attributes_[ATTR_IM_SPECIAL], 0u);
}

// ---- The options list ----

class OptionsList : public ImFixture {
protected:
    void SetUp() override {
        pmm_init();
        ASSERT_TRUE(pmm_started());
        opt_deleg_reset();
        ppmgen::PackWriter w("test", "0000");
        w.begin_section(LANGUAGE_DB_SECTION, "LDB");
        // The chunk numbers are the language codes that the list is later built from, in this
        // order.
        for (std::uint8_t c : {1, 22, 7, 16, 15, 35}) w.add_chunk(c, ppmgen::Bytes(4, c));
        pack_.Use(w.finish());
        text_current_language = 1;
    }
    void TearDown() override {
        // The method is taken down first, while pmm is still running.
        ImFixture::TearDown();
        pmm_stop();
        text_current_language = 1;
    }
    PmmTestFolder folder_;
    pack_test::PackFile pack_;
};

// Records the items that a method applies.
std::vector<OocWord> g_applied;
// Stands in for the base class's handler of IM_APPLY_ITEM, so a choice is recorded and not carried
// out.
OocWord Apply(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g_applied.push_back(a1);
    return 0;
}
const OocEvent kApplyEvents[] = {{IM_APPLY_ITEM, Apply}, {0, nullptr}};
// Derives from AbstrIM_Class and keeps its instance size, because it replaces one event and adds
// no fields.
const WidgetClass ApplyIM_Class = {
    {&ApplyIM_Class.base, &AbstrIM_Class.base, kApplyEvents, 1, sizeof(AbstrIM), "ApplyIM"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};

TEST_F(OptionsList, AListOfTheCallersRecordAnswersThroughTheMethod) {
    struct Case {
        const char* name;
        std::uint16_t answer;
        OocWord item;
        std::vector<OocWord> applied;
        Codes codes;
    };
    const Case cases[] = {
        {"chosen", OPT_DELEG_CHOSEN, 3, {3}, {}},
        {"back", OPT_DELEG_BACK, 0, {}, {}},
        {"ended by a key", OPT_DELEG_KEY, 0, {}, {IM_NOTE_CANCELLED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is global and would otherwise still hold the item of the case before.
        g_applied.clear();
        Make(ApplyIM_Class, 10);
        OptListDelegStart record{};
        record.count = 4;
        // Here the caller supplies the list's record; the writing-language tests pass 0 for it and
        // get the method's own list.
        ooc_send2(im_, IM_OPEN_OPTIONS, ooc_ptr(&record), 0);
        ASSERT_FALSE(opt_deleg_seen().empty());
        EXPECT_EQ(opt_deleg_seen().back().record.count, 4);
        ASSERT_TRUE(opt_deleg_answer(c.answer, c.item));
        EXPECT_EQ(g_applied, c.applied);
        EXPECT_EQ(Taken(), c.codes);
        // After each of the three answers the method has let go of its list.
        EXPECT_EQ(im_->options, nullptr);
        // The base version is named on purpose: the override of this class would also stop pmm,
        // which the next case still needs.
        ImFixture::TearDown();
    }
}

TEST_F(OptionsList, TheWritingLanguageListAndItsChoice) {
    // The writing language is kept in slot 1 and the predictive setting in slot 2; the calls below
    // and the checks at the end use the same numbers.
    Make(AbstrIM_Class, 10, {{ATTR_IM_EDITOR_TYPE, 1}, {ATTR_WRITING_LANG_SLOT, 1}, {ATTR_PREDICTIVE_SLOT, 2}});
    ASSERT_EQ(WritingLang_Set(1, 7), 1);
    ASSERT_EQ(WritingLang_SetPredictive(2, 1), 1);
    ooc_send2(im_, IM_OPEN_OPTIONS, 0, 1);
    ASSERT_EQ(opt_deleg_seen().size(), 1u);
    // A copy, because opening the list again further down adds to the record of seen lists.
    const OptListDelegStart r = opt_deleg_seen()[0].record;
    EXPECT_EQ(r.flags, OPT_LIST_FLAGS);
    EXPECT_EQ(r.title, TEXT_ID(2129));
    EXPECT_EQ(r.texts[0], TEXT_ID(2776));
    EXPECT_EQ(r.texts[1], TEXT_ID(2731));
    // Predictive text is on: the switch-off entry first, then the languages
    // of the pack except 22 and 16 (not the user interface language).
    ASSERT_EQ(r.count, 5);
    const std::vector<std::uint8_t> codes(im_->list_codes, im_->list_codes + 5);
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{53, 1, 7, 15, 35}));
    EXPECT_EQ(r.items[0], TEXT_ID(2873));
    EXPECT_EQ(r.items[2], TEXT_ID(0x77));
    // The selected entry is an index into the list: language 7, set above, stands at place 2 after
    // 53 and 1.
    EXPECT_EQ(r.selected, 2);
    // Choosing 35 stores it and switches predictive text on; the switch-off
    // entry turns it off.
    ASSERT_TRUE(opt_deleg_answer(OPT_DELEG_CHOSEN, 4));
    EXPECT_EQ(WritingLang_Get(1), 35);
    EXPECT_EQ(Taken(), (Codes{IM_NOTE_187}));
    ooc_send2(im_, IM_OPEN_OPTIONS, 0, 1);
    ASSERT_TRUE(opt_deleg_answer(OPT_DELEG_CHOSEN, 0));
    EXPECT_EQ(WritingLang_PredictiveOn(2, 1), 0);
    // The switch-off entry changes the predictive setting alone; the language chosen before stays.
    EXPECT_EQ(WritingLang_Get(1), 35);
}

TEST_F(OptionsList, ClosingTheMethodClosesItsOwnList) {
    Make(AbstrIM_Class, 10);
    ooc_send2(im_, IM_OPEN_OPTIONS, 0, 1);
    ooc_send0(im_, OOC_DELETE);
    im_ = nullptr;
    ASSERT_EQ(opt_deleg_seen().size(), 1u);
    EXPECT_TRUE(opt_deleg_seen()[0].closed);
    // With its method deleted, the closed list no longer takes an answer.
    EXPECT_FALSE(opt_deleg_answer(OPT_DELEG_BACK));
}

// ---- Indicators and labels ----

// Records the indicator events of a method.
struct IndicatorEvent {
    std::uint16_t event;
    OocWord spec;
    OocWord list;
};
std::vector<IndicatorEvent> g_indicators;
// Serves three events, which is why the event number is recorded too.
OocWord Indicator(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    g_indicators.push_back({id, a1, a2});
    return 0;
}
std::vector<std::pair<OocWord, OocWord>> g_requests;
OocWord Request(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_requests.push_back({a1, a2});
    return 0;
}
// The request event is caught here as well, so the label test can use the same class. The count 4
// in the class leaves out the closing row.
const OocEvent kIndicatorEvents[] = {{IM_INDICATOR_SHOW, Indicator}, {IM_INDICATOR_REPLACE, Indicator},
                                     {IM_INDICATOR_REMOVE, Indicator}, {IM_PANEL_REQUEST, Request},
                                     {0, nullptr}};
const WidgetClass IndicatorIM_Class = {
    {&IndicatorIM_Class.base, &AbstrIM_Class.base, kIndicatorEvents, 4, sizeof(AbstrIM), "IndicatorIM"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};

std::uint32_t ImageOf(OocWord list) { return static_cast<std::uint32_t>(ooc_as<const AttrWord>(list)[2]); }

// Seven calls give six events. The repeated image and the one that is no indicator image send
// nothing, and a different image replaces the first. Hiding forgets the image, so showing
// 0x80000004 again sends a new show event. The second indicator sends two events: a removal,
// though it was not shown before, and then its image.
TEST_F(InputMethod, IndicatorsAreSentOncePerImage) {
    g_indicators.clear();
    Make(IndicatorIM_Class, 10);
    InputIndicator_Show(im_, 0x80000002, 0);
    InputIndicator_Show(im_, 0x80000002, 1);
    InputIndicator_Show(im_, 0x80000004, 1);
    InputIndicator_Show(im_, 0x80000001, 1);  // not an indicator image
    InputIndicator_Hide(im_);
    InputIndicator_Show(im_, 0x80000004, 0);
    SecondIndicator_Show(im_, 1, 2);
    ASSERT_EQ(g_indicators.size(), 6u);
    EXPECT_EQ(g_indicators[0].event, IM_INDICATOR_SHOW);
    EXPECT_EQ(ImageOf(g_indicators[0].list), 0x80000002u);
    EXPECT_EQ(g_indicators[0].spec, ooc_ptr(&input_indicator_spec));
    EXPECT_EQ(g_indicators[1].event, IM_INDICATOR_REPLACE);
    EXPECT_EQ(ImageOf(g_indicators[1].list), 0x80000004u);
    EXPECT_EQ(g_indicators[2].event, IM_INDICATOR_REMOVE);
    EXPECT_EQ(g_indicators[3].event, IM_INDICATOR_SHOW);
    EXPECT_EQ(g_indicators[4].event, IM_INDICATOR_REMOVE);
    EXPECT_EQ(g_indicators[4].spec, ooc_ptr(&second_indicator_spec));
    EXPECT_EQ(ImageOf(g_indicators[5].list), 0x8000001Au);
}

TEST_F(InputMethod, SoftAndInputLabels) {
    g_requests.clear();
    Make(IndicatorIM_Class, 10);
    SoftLabel_Show(im_, 1, 2);
    SoftLabel_Show(im_, 3, 0);
    // Two calls, one request. The text number stands at index 2 of the attribute list, where
    // ImageOf finds the image of an indicator.
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(ooc_as<const AttrWord>(g_requests[0].second)[2], 2869u);
    InputLabel_Show(im_, 1, 2734, 40);
    InputLabel_Show(im_, 2, 2734, 40);
    InputLabel_Show(im_, 0, 0xFFFF, 40);
    InputLabel_Show(im_, 3, 2734, 40);
    // Of the four calls one adds a child to the panel and two notify the owner, so the first
    // argument decides what a label call does. The first notification carries the last argument,
    // 40, as its kind and the text number as its value.
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].first, PANEL_ADD_CHILD);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].code, INPUT_LABEL_NOTE);
    EXPECT_EQ(seen_[0].kind, 40);
    EXPECT_EQ(seen_[0].a, 2734u);
}

}  // namespace

}  // namespace im_abstr_test
