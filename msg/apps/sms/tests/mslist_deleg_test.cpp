// The multiple-selection list on the running UI task with the real panel
// server, the real options list and the real confirmation query, driven by
// the user's keys: the corrected request, the marks, fixed items, single
// choice, accept with and without a change, the confirmation's answers,
// back, the options list's entries and exit, and a list dismissed with its
// confirmation open. The marked list is compared with a golden picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "mslist_deleg.h"
#include "opt_app.h"
#include "row_panel.h"
#include "text.h"

namespace mslist_cases {

using namespace dialog_test;

constexpr std::uint16_t kLeft = 0xE003, kRight = 0xE004, kSelectKey = 0xE005, kDown = 0xE008, kUp = 0xE007,
                        kOptionsKey = 0xE00C, kClear = 0xE006, kEnd = 0xE002;

const char16_t* const kNames[] = {u"Apples", u"Bananas", u"Cherries", u"Dates", u"Elderberries"};
const ucs2_char kTitle[] = {'F', 'r', 'u', 'i', 't', 0};

MSLIST_REQUEST g_request;
mslist_delegApplication* g_m = nullptr;
std::vector<MSLIST_RESULT> g_got;

void Request(std::uint32_t count, std::uint32_t focus, std::uint32_t mask, bool confirm = false,
             std::uint32_t options = 0) {
    g_request = MSLIST_REQUEST{};
    g_request.count = count;
    g_request.focus = focus;
    g_request.mask = mask;
    g_request.options = options;
    for (unsigned i = 0; i < MSLIST_ITEMS; ++i)
        g_request.items[i] = reinterpret_cast<const ucs2_char*>(kNames[i % std::size(kNames)]);
    g_request.title = kTitle;
    g_request.confirm = confirm ? 1 : 0;
}

bool Shown() {
    return g_m && g_m->g.state == MSL_ST_LIST && g_m->g.panel_state == SM_PANEL_OPEN_REPLACEABLE &&
           g_m->pending == 0;
}

void Start() {
    ClearResults();
    g_got.clear();
    OnResult([](const Result& r) {
        if (r.event == MSLIST_ANSWER) g_got.push_back(*ooc_as<MSLIST_RESULT>(r.a1));
    });
    InUi([] {
        g_m = static_cast<mslist_delegApplication*>(mslist_delegApplication_create(0, Caller()));
        ASSERT_NE(g_m, nullptr);
        ooc_send1(g_m, MSLIST_START, ooc_ptr(&g_request));
        // A second start is not taken.
        ooc_send1(g_m, MSLIST_START, ooc_ptr(&g_request));
    });
    Watch(g_m);
    ASSERT_TRUE(SettleUntil(Shown));
}

bool Gone() { return mslist_deleg_live() == 0 && confq_test::Alive() == 0; }

MSLIST_RESULT Ended() {
    EXPECT_TRUE(SettleUntil(Gone));
    EXPECT_EQ(g_got.size(), 1u);
    g_m = nullptr;
    return g_got.empty() ? MSLIST_RESULT{99, 99, 99} : g_got.back();
}

void Expect(const MSLIST_RESULT& r, std::uint32_t focus, std::uint32_t mask, std::uint8_t result) {
    EXPECT_EQ(r.focus, focus);
    EXPECT_EQ(r.mask, mask);
    EXPECT_EQ(r.result, result);
}

std::u16string Label(std::uint16_t child) {
    std::u16string s;
    InUi([&] {
        void* w = ChildOf(g_m, child);
        if (!w) return;
        const auto* t = ooc_as<const ucs2_char>(ooc_send1(w, WGT_GET_ATTRIBUTE, ATTR_TEXT));
        for (t = t ? text_get(t, text_current_language) : nullptr; t && *t; ++t) s += static_cast<char16_t>(*t);
    });
    return s;
}

std::u16string Text(std::uint16_t id) { return confq_test::Text(id); }

// Count 40 and focus 35 come back as 32 and 0 in the caller's block; the
// list shows 32 rows with the first focused.
void CorrectedRequest() {
    Request(40, 35, 0);
    Start();
    EXPECT_EQ(g_request.count, 32u);
    EXPECT_EQ(g_request.focus, 0u);
    EXPECT_EQ(g_m->focus, 0u);
    EXPECT_EQ(g_m->next_item, 32u) << "the panel made 32 rows and asked for them all";
    Key(kClear);
    Expect(Ended(), 0, 0, MSLIST_RESULT_CANCELLED);
    // One step inside the limits: taken as given.
    Request(32, 31, 0);
    Start();
    EXPECT_EQ(g_request.count, 32u);
    EXPECT_EQ(g_request.focus, 31u);
    Key(kEnd);
    Expect(Ended(), 31, 0, MSLIST_RESULT_CANCELLED);
}

// Marks by the select key: accept reports 1 with the new marks; the left
// key's label is "Back" while the marks are the initial ones and the
// changed label once they differ; the right key names what select does.
void MarkAndAccept() {
    Request(5, 0, 0b00100);
    Start();
    EXPECT_EQ(Label(ROW_PANEL_CHILD_LEFT), Text(MSLIST_TXT_UNCHANGED));
    EXPECT_EQ(Label(ROW_PANEL_CHILD_RIGHT), Text(2757));
    Key(kSelectKey);
    EXPECT_EQ(g_m->mask, 0b00101u);
    EXPECT_EQ(Label(ROW_PANEL_CHILD_LEFT), Text(MSLIST_TXT_CHANGED));
    EXPECT_EQ(Label(ROW_PANEL_CHILD_RIGHT), Text(2792));
    Key(kDown);
    Key(kDown);
    EXPECT_EQ(g_m->focus, 2u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_m->number_text)), u"3");
    Key(kRight);  // unmarks item 2
    Key(kDown);
    Key(kRight);  // marks item 3
    EXPECT_EQ(g_m->mask, 0b01001u);
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("mslist_marked", gdi_lcd_disp));
    Key(kLeft);
    Expect(Ended(), 3, 0b01001, MSLIST_RESULT_ACCEPTED);
}

// Accepting unchanged marks reports 2 with the initial mask, even with a
// confirmation asked for: no question comes.
void AcceptUnchanged() {
    const unsigned asked = confq_test::Started();
    Request(3, 1, 0b010, true);
    Start();
    Key(kSelectKey);
    Key(kSelectKey);  // marked and unmarked again
    Key(kLeft);
    Expect(Ended(), 1, 0b010, MSLIST_RESULT_UNCHANGED);
    EXPECT_EQ(confq_test::Started(), asked);
}

// A changed selection with confirmation: the question shows "Yes" on key
// A and "No" on key B; yes reports 1 with the new marks, no 2 with the
// initial ones, the End key 3.
void Confirmation() {
    struct Case {
        unsigned long answer;
        std::uint32_t mask;
        std::uint8_t result;
    } cases[] = {{CONFQ_ANSWER_YES, 0b011, MSLIST_RESULT_ACCEPTED},
                 {CONFQ_ANSWER_NO, 0b001, MSLIST_RESULT_UNCHANGED},
                 {CONFQ_END_KEY, 0b011, MSLIST_RESULT_CANCELLED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Request(3, 1, 0b001, true);
        Start();
        Key(kSelectKey);
        Key(kLeft);
        confq_test::Shown shown;
        ASSERT_TRUE(confq_test::WaitShowing(&shown));
        EXPECT_EQ(shown.prompt, Text(MSLIST_TXT_PROMPT));
        EXPECT_EQ(shown.key_a, Text(MSLIST_TXT_YES));
        EXPECT_EQ(shown.key_b, Text(MSLIST_TXT_NO));
        EXPECT_EQ(g_m->g.state, MSL_ST_CONFIRM);
        ASSERT_TRUE(confq_test::AnswerResult(c.answer));
        Expect(Ended(), 1, c.mask, c.result);
    }
}

// Single choice: select reports 4 with the focused item and the marks as
// given.
void SingleChoice() {
    Request(4, 0, 0b1000, false, MSLIST_OPTION_SINGLE_CHOICE);
    Start();
    Key(kDown);
    Key(kSelectKey);
    Expect(Ended(), 1, 0b1000, MSLIST_RESULT_CHOSEN);
}

// Back reports 3 with the marks as they are; a fixed item keeps its mark
// and shows no select label.
void BackAndFixed() {
    Request(3, 0, 0b100);
    g_request.item_flags[1] = MSLIST_ITEM_FIXED;
    Start();
    Key(kSelectKey);
    Key(kDown);
    EXPECT_EQ(Label(ROW_PANEL_CHILD_RIGHT), u"");
    Key(kSelectKey);
    EXPECT_EQ(g_m->mask, 0b101u) << "the fixed item keeps its mark";
    Key(kClear);
    Expect(Ended(), 1, 0b101, MSLIST_RESULT_CANCELLED);
}

// The select key changes only items of the list: an empty list keeps its
// marks.
void SelectOutsideTheList() {
    Request(0, 0, 0);
    Start();
    Key(kSelectKey);
    EXPECT_EQ(g_m->mask, 0u);
    Key(kLeft);
    Expect(Ended(), 0, 0, MSLIST_RESULT_UNCHANGED);
}

opt_delegApplication* Options() { return g_m ? static_cast<opt_delegApplication*>(g_m->options) : nullptr; }
bool OptionsShown() {
    return Options() && Options()->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && g_m->g.state == MSL_ST_OPTIONS;
}

// The options list: "mark all" marks every item but the fixed one, "unmark
// all" clears them, back returns to the list, the End key ends it with 3.
void OptionsList() {
    Request(4, 0, 0b0001);
    g_request.item_flags[2] = MSLIST_ITEM_FIXED;
    Start();
    Key(kOptionsKey);
    ASSERT_TRUE(SettleUntil(OptionsShown));
    Key(kLeft);  // mark all
    ASSERT_TRUE(SettleUntil(Shown));
    EXPECT_EQ(g_m->mask, 0b1011u);
    EXPECT_EQ(Label(ROW_PANEL_CHILD_LEFT), Text(MSLIST_TXT_CHANGED));
    Key(kOptionsKey);
    ASSERT_TRUE(SettleUntil(OptionsShown));
    Key(kDown);
    Key(kLeft);  // unmark all
    ASSERT_TRUE(SettleUntil(Shown));
    EXPECT_EQ(g_m->mask, 0u);
    Key(kOptionsKey);
    ASSERT_TRUE(SettleUntil(OptionsShown));
    Key(kRight);  // back
    ASSERT_TRUE(SettleUntil(Shown));
    EXPECT_EQ(g_m->mask, 0u);
    Key(kOptionsKey);
    ASSERT_TRUE(SettleUntil(OptionsShown));
    Key(kEnd);
    Expect(Ended(), 0, 0, MSLIST_RESULT_CANCELLED);
}

// Dismissed by its owner while its confirmation or options list is open:
// no result, and the sub-dialog goes with it.
void DismissedWithItsSubDialog() {
    Request(2, 0, 0, true);
    Start();
    Key(kSelectKey);
    Key(kLeft);
    ASSERT_TRUE(confq_test::WaitShowing());
    InUi([] { ooc_send0(g_m, GEN_APP_TERMINATE); });
    EXPECT_TRUE(SettleUntil(Gone));
    Request(2, 0, 0);
    Start();
    Key(kOptionsKey);
    ASSERT_TRUE(SettleUntil(OptionsShown));
    InUi([] { ooc_send0(g_m, GEN_APP_TERMINATE); });
    EXPECT_TRUE(SettleUntil(Gone));
    Settle();
    bool options_left = true;
    InUi([&] { options_left = DialogOfClass(&opt_delegApplication_Class) != nullptr; });
    EXPECT_FALSE(options_left);
    EXPECT_TRUE(g_got.empty());
    g_m = nullptr;
}

void Cases() {
    CorrectedRequest();
    MarkAndAccept();
    AcceptUnchanged();
    Confirmation();
    SingleChoice();
    BackAndFixed();
    SelectOutsideTheList();
    OptionsList();
    DismissedWithItsSubDialog();
    Settle();
}

void Scenario() {
    ASSERT_TRUE(confq_test::WarmUp());
    Cases();
    const unsigned blocks = LiveBlocks();
    Cases();
    EXPECT_EQ(LiveBlocks(), blocks);
}

}  // namespace mslist_cases

TEST(MsListDeleg, OnTheUiTaskByItsKeys) { dialog_test::Run(mslist_cases::Scenario); }
