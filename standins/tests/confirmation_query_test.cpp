// The confirmation query stand-in answers a query that no test holds with
// 2, the first button: yes only for 0x9080, no and back for 0x9081 and
// 0x9082, so that nothing runs without the user. Scripted with
// CONFQ_ANSWER_CONFIRM it answers the yes of the event that started it
// (0x9080 counts its first button as 2, 0x9081 and 0x9082 count yes as 1);
// another scripted answer goes out as given. The last queries started are
// kept by their number.
#include <gtest/gtest.h>

#include "ConfirmationQuery.h"
#include "dialog_harness.h"

namespace {

using namespace dialog_test;

const ucs2_char kText[] = {'Q', 0};

// The one answer the caller got for a query started with `start`.
OocWord AnswerTo(std::uint16_t start) {
    ClearResults();
    ConfqDelegStart full{};
    full.message = kText;
    full.flag = 1;
    ConfqDelegQuestion question{};
    question.question = kText;
    ConfqDelegArgQuestion arg{};
    arg.question = kText;
    arg.argument = kText;
    arg.style = 1;
    InUi([&] {
        void* q = confq_delegApplication_create(0, Caller());
        ASSERT_NE(q, nullptr);
        const void* block = start == CONFQ_DELEG_START          ? static_cast<const void*>(&full)
                            : start == CONFQ_DELEG_ARG_QUESTION ? static_cast<const void*>(&arg)
                                                                : static_cast<const void*>(&question);
        ooc_send1(q, start, ooc_ptr(block));
        ooc_send0(q, DLG_TERMINATE);
    });
    std::vector<OocWord> answers;
    for (const Result& r : Results())
        if (r.event == CONFQ_DELEG_ANSWER) answers.push_back(r.a1);
    EXPECT_EQ(answers.size(), 1u) << "start 0x" << std::hex << start;
    return answers.empty() ? 0 : answers.front();
}

void ConfirmsWithTheYesOfItsStart() {
    confq_deleg_reset();
    struct Case {
        std::uint16_t start;
        OocWord yes;
    };
    const Case cases[] = {{CONFQ_DELEG_START, CONFQ_ANSWER_YES},
                          {CONFQ_DELEG_ARG_QUESTION, CONFQ_ARG_QUESTION_YES},
                          {CONFQ_DELEG_QUESTION, CONFQ_QUESTION_YES}};
    // Unasked: the first button, which declines the two questions.
    EXPECT_EQ(AnswerTo(CONFQ_DELEG_START), CONFQ_ANSWER_YES);
    EXPECT_EQ(AnswerTo(CONFQ_DELEG_ARG_QUESTION), CONFQ_ARG_QUESTION_NO);
    EXPECT_EQ(AnswerTo(CONFQ_DELEG_QUESTION), CONFQ_QUESTION_BACK);

    // Scripted to confirm: the yes of each start.
    confq_deleg_script(false, CONFQ_ANSWER_CONFIRM);
    for (const Case& c : cases) EXPECT_EQ(AnswerTo(c.start), c.yes) << "start 0x" << std::hex << c.start;

    // A scripted answer is sent as it is.
    confq_deleg_script(false, CONFQ_QUESTION_BACK);
    for (const Case& c : cases) EXPECT_EQ(AnswerTo(c.start), CONFQ_QUESTION_BACK) << "start 0x" << std::hex << c.start;
    // The default again: the question backed out of.
    confq_deleg_script(false);
    EXPECT_EQ(AnswerTo(CONFQ_DELEG_QUESTION), CONFQ_QUESTION_BACK);
    confq_deleg_reset();
}

TEST(ConfirmationQueryStandIn, ConfirmsWithTheYesOfItsStartUnlessScripted) { dialog_test::Run(ConfirmsWithTheYesOfItsStart); }

// One query more than are kept: the first is gone, the second is the
// oldest kept, the last is there, the next is not yet.
void KeepsTheLastQueries() {
    confq_deleg_reset();
    for (int i = 0; i <= kConfqKept; ++i) AnswerTo(i % 2 ? CONFQ_DELEG_QUESTION : CONFQ_DELEG_START);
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
