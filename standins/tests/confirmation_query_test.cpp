// The confirmation query stand-in shows a query on the display and waits
// for the user's key: the left soft key (key A) answers 2, the right (key
// B) 1, the End key 5, whatever the start event; no answer comes before a
// key. The labels are the caller's texts on the keys the start event gives
// them, the defaults for texts given as 0. A scripted answer goes out at
// once as given (CONFQ_ANSWER_CONFIRM: the yes of the start event); a held
// query is not shown. The last queries started are kept by their number.
#include <gtest/gtest.h>

#include "ConfirmationQuery.h"
#include "dialog_harness.h"
#include "text.h"

namespace {

using namespace dialog_test;

const ucs2_char kText[] = {'Q', 0};
const ucs2_char kArgText[] = {'Q', ' ', '%', 'U', '?', 0};
const ucs2_char kName[] = {'N', 0};
const ucs2_char kA[] = {'A', 0};
const ucs2_char kB[] = {'B', 0};

ConfqDelegStart g_full;
ConfqDelegQuestion g_question;
ConfqDelegArgQuestion g_arg;

// Starts a query with `start`; with `labels` the caller names key A "A"
// and key B "B" where the start event puts them, else they are 0. The
// query, not yet terminated.
void* StartQuery(std::uint16_t start, bool labels, std::uint32_t flags = 0) {
    g_full = ConfqDelegStart{};
    g_full.message = kText;
    g_full.flag = 1;
    g_full.flags = flags;
    g_question = ConfqDelegQuestion{};
    g_question.question = kText;
    g_question.reserved[1] = flags;
    g_arg = ConfqDelegArgQuestion{};
    g_arg.question = kArgText;
    g_arg.argument = kName;
    g_arg.style = 1;
    g_arg.reserved = flags;
    if (labels) {
        g_full.first = kA, g_full.second = kB;           // words 4 and 5
        g_question.second = kA, g_question.first = kB;   // words 3 and 2
        g_arg.first = kA, g_arg.second = kB;             // words 4 and 3
    }
    void* q = nullptr;
    InUi([&] {
        q = confq_delegApplication_create(0, Caller());
        if (!q) return;
        const void* block = start == CONFQ_DELEG_START          ? static_cast<const void*>(&g_full)
                            : start == CONFQ_DELEG_ARG_QUESTION ? static_cast<const void*>(&g_arg)
                                                                : static_cast<const void*>(&g_question);
        ooc_send1(q, start, ooc_ptr(block));
    });
    return q;
}

std::vector<OocWord> Answers() {
    std::vector<OocWord> answers;
    for (const Result& r : Results())
        if (r.event == CONFQ_DELEG_ANSWER) answers.push_back(r.a1);
    return answers;
}

// Terminates the query; `left` queries (each with its panel) stay.
void End(void* q, int left = 0) {
    InUi([q] { ooc_send0(q, DLG_TERMINATE); });
    EXPECT_TRUE(SettleUntil([left] {
        return confq_deleg_alive() == left && DialogFrame_LiveCount() == static_cast<unsigned>(left);
    }));
}

// The one answer the caller got for a scripted query started with `start`.
OocWord ScriptedAnswerTo(std::uint16_t start) {
    ClearResults();
    void* q = StartQuery(start, false);
    EXPECT_NE(q, nullptr);
    const std::vector<OocWord> answers = Answers();
    if (q) End(q);
    EXPECT_EQ(answers.size(), 1u) << "start 0x" << std::hex << start;
    return answers.empty() ? 0 : answers.front();
}

const std::uint16_t kStarts[] = {CONFQ_DELEG_START, CONFQ_DELEG_ARG_QUESTION, CONFQ_DELEG_QUESTION};

std::u16string Resolved(std::uint16_t id) {
    std::u16string s;
    for (const ucs2_char* t = text_get(TEXT_ID(id), text_current_language); t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

void WaitsForTheUsersKey() {
    confq_deleg_reset();
    struct Case {
        std::uint16_t key;
        OocWord answer;
    };
    const Case keys[] = {{0xE003, CONFQ_KEY_A}, {0xE004, CONFQ_KEY_B}, {0xE002, CONFQ_END_KEY}, {0xE006, CONFQ_END_KEY}};
    for (std::uint16_t start : kStarts) {
        for (const Case& k : keys) {
            ClearResults();
            void* q = StartQuery(start, true);
            ASSERT_NE(q, nullptr);
            // Open from its start, before its panel shows.
            EXPECT_TRUE(confq_deleg_open()) << "start 0x" << std::hex << start;
            ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); })) << "start 0x" << std::hex << start;
            // Shown, and nothing answered: not by itself, not by the other
            // keys of the keypad.
            Key('5');
            Key(0xE005);
            EXPECT_TRUE(Answers().empty()) << "start 0x" << std::hex << start;
            const ConfqShown shown = confq_deleg_last();
            EXPECT_EQ(shown.key_a, u"A") << "start 0x" << std::hex << start;
            EXPECT_EQ(shown.key_b, u"B") << "start 0x" << std::hex << start;
            EXPECT_EQ(shown.prompt, start == CONFQ_DELEG_ARG_QUESTION ? u"Q N?" : u"Q");
            Key(k.key);
            EXPECT_EQ(Answers(), std::vector<OocWord>{k.answer})
                << "start 0x" << std::hex << start << " key 0x" << k.key;
            // Off the display once answered.
            EXPECT_FALSE(confq_deleg_showing());
            EXPECT_FALSE(confq_deleg_open());
            EXPECT_TRUE(SettleUntil([q] { return PanelOf(q) == nullptr; }));
            End(q);
        }
    }
    // Labels given as 0: the defaults.
    for (std::uint16_t start : kStarts) {
        void* q = StartQuery(start, false);
        ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
        EXPECT_EQ(confq_deleg_last().key_a, Resolved(CONFQ_TXT_KEY_A)) << "start 0x" << std::hex << start;
        EXPECT_EQ(confq_deleg_last().key_b, Resolved(CONFQ_TXT_KEY_B)) << "start 0x" << std::hex << start;
        End(q);
    }
    // A key whose flag takes its label away answers nothing; the other and
    // the End key still do.
    ClearResults();
    void* q = StartQuery(CONFQ_DELEG_QUESTION, true, CONFQ_FLAG_NO_KEY_B);
    ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
    EXPECT_EQ(confq_deleg_last().key_b, u"");
    Key(0xE004);
    EXPECT_TRUE(Answers().empty());
    Key(0xE003);
    EXPECT_EQ(Answers(), std::vector<OocWord>{CONFQ_KEY_A});
    End(q);
    // Terminated while shown: no answer, the panel closes, nothing is left.
    ClearResults();
    q = StartQuery(CONFQ_DELEG_START, true);
    ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
    End(q);
    EXPECT_TRUE(Answers().empty());
    // The cancel event: 9.
    ClearResults();
    q = StartQuery(CONFQ_DELEG_QUESTION, true);
    ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
    InUi([q] { ooc_send0(q, CONFQ_DELEG_CANCEL); });
    EXPECT_EQ(Answers(), std::vector<OocWord>{CONFQ_CANCELLED});
    End(q);
    // A query shown over another: the keys answer the one on top, then the
    // one below, each once.
    ClearResults();
    void* below = StartQuery(CONFQ_DELEG_QUESTION, true);
    ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
    void* above = StartQuery(CONFQ_DELEG_START, true);
    ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
    Key(0xE003);
    EXPECT_EQ(Answers(), std::vector<OocWord>{CONFQ_KEY_A});
    End(above, 1);
    Key(0xE004);
    EXPECT_EQ(Answers(), (std::vector<OocWord>{CONFQ_KEY_A, CONFQ_KEY_B}));
    End(below);
    // A test answers the shown query in the user's place.
    ClearResults();
    q = StartQuery(CONFQ_DELEG_QUESTION, true);
    ASSERT_TRUE(SettleUntil([] { return confq_deleg_showing(); }));
    bool answered = false;
    InUi([&] { answered = confq_deleg_answer(CONFQ_KEY_B); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(Answers(), std::vector<OocWord>{CONFQ_KEY_B});
    End(q);
    confq_deleg_reset();
}

TEST(ConfirmationQueryStandIn, ShowsTheQueryAndWaitsForTheUsersKey) { dialog_test::Run(WaitsForTheUsersKey); }

void AnswersAsScripted() {
    confq_deleg_reset();
    confq_deleg_script(false, CONFQ_ANSWER_CONFIRM);
    EXPECT_EQ(ScriptedAnswerTo(CONFQ_DELEG_START), CONFQ_ANSWER_YES);
    EXPECT_EQ(ScriptedAnswerTo(CONFQ_DELEG_ARG_QUESTION), CONFQ_ARG_QUESTION_YES);
    EXPECT_EQ(ScriptedAnswerTo(CONFQ_DELEG_QUESTION), CONFQ_QUESTION_YES);
    // A scripted answer is sent as it is.
    confq_deleg_script(false, CONFQ_QUESTION_BACK);
    for (std::uint16_t start : kStarts) EXPECT_EQ(ScriptedAnswerTo(start), CONFQ_QUESTION_BACK);
    // Held: not shown, answered by the test alone.
    confq_deleg_script(true);
    ClearResults();
    void* q = StartQuery(CONFQ_DELEG_QUESTION, false);
    Settle();
    EXPECT_FALSE(confq_deleg_showing());
    EXPECT_EQ(PanelOf(q), nullptr);
    EXPECT_TRUE(Answers().empty());
    bool answered = false;
    InUi([&] { answered = confq_deleg_answer(CONFQ_END_KEY); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(Answers(), std::vector<OocWord>{CONFQ_END_KEY});
    End(q);
    confq_deleg_reset();
}

TEST(ConfirmationQueryStandIn, AnswersAsScriptedOrHeld) { dialog_test::Run(AnswersAsScripted); }

// One query more than are kept: the first is gone, the second is the
// oldest kept, the last is there, the next is not yet.
void KeepsTheLastQueries() {
    confq_deleg_reset();
    confq_deleg_script(false, CONFQ_ANSWER_CONFIRM);
    for (int i = 0; i <= kConfqKept; ++i) ScriptedAnswerTo(i % 2 ? CONFQ_DELEG_QUESTION : CONFQ_DELEG_START);
    const int last = kConfqKept + 1;
    ASSERT_EQ(confq_deleg_started(), last);
    ConfqShown shown;
    EXPECT_FALSE(confq_deleg_nth(1, &shown));
    ASSERT_TRUE(confq_deleg_nth(2, &shown));
    EXPECT_EQ(shown.message, u"Q");
    EXPECT_EQ(shown.flag, 0);  // a 0x9082 question
    ASSERT_TRUE(confq_deleg_nth(last, &shown));
    EXPECT_EQ(shown.message, u"Q");
    EXPECT_FALSE(confq_deleg_nth(last + 1, &shown));
    confq_deleg_reset();
    EXPECT_FALSE(confq_deleg_nth(last, &shown));
}

TEST(ConfirmationQueryStandIn, KeepsTheLastQueriesByTheirNumber) { dialog_test::Run(KeepsTheLastQueries); }

}  // namespace
