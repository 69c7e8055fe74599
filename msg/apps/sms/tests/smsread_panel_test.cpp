// The reader's message panel on the running phone, started with a prepared
// item list (0x8843): the moves between items with and without wrapping,
// the reports of the current item, the exits by their labels.
#include <gtest/gtest.h>

#include <cstring>

#include "sms_ui_params.h"
#include "smsread_test_support.h"
#include "text.h"

namespace smsread_panel_test {
namespace {

using namespace smsread_test;
using dialog_test::InUi;
using dialog_test::Key;

constexpr std::uint16_t kLeftKey = 0xE003, kRightKey = 0xE004;

ItemList* g_list = nullptr;

// A list of text items with these ids (their texts "item <id>").
void MakeList(const std::vector<std::uint8_t>& ids) {
    InUi([&] {
        g_list = udd_item_list_new(0);
        for (std::uint8_t id : ids) {
            const ucs2_char text[] = {'i', 't', 'e', 'm', ' ', static_cast<ucs2_char>('0' + id), 0};
            g_list = udd_item_list_add_text(g_list, text, id, 2);
        }
    });
}

void FreeList() {
    InUi([] { udd_item_list_free(g_list); });
    g_list = nullptr;
}

SmsreadListParams g_params;

void StartList(std::uint8_t no_wrap, std::uint8_t report, std::uint8_t first, OocWord label_b) {
    g_params = SmsreadListParams{no_wrap, report, 0, first, 0, g_list, ooc_ptr(TEXT_ID(SMSREAD_TXT_OPTIONS)), label_b,
                                 0, ooc_ptr(TEXT_ID(SMSREAD_TXT_MESSAGE))};
    Start(SMSREAD_START_LIST, &g_params);
    ASSERT_TRUE(Shown());
    ClearCommands();
}

// Position commands (0xBD) since the last clear, with their second value.
std::vector<OocWord> Positions() {
    std::vector<OocWord> out;
    for (const Command& c : Commands())
        if (c.code == SMSREAD_CMD_POSITION) out.push_back(c.a2);
    return out;
}

bool Refilled() {
    for (const Command& c : Commands())
        if (c.code == SMSREAD_CMD_ITEM_TEXT) return true;
    return false;
}

// One item: next and previous both come back to it, each with the
// wrap-around's position command.
void OneItemWrapsToItself() {
    Begin();
    MakeList({2});
    StartList(0, 0, 0, ooc_ptr(TEXT_ID(SMSREAD_TXT_BACK)));
    EXPECT_EQ(ItemText(), u"item 2");
    Key('#');
    EXPECT_EQ(g_reader->item_index, 0);
    EXPECT_EQ(Positions(), (std::vector<OocWord>{1}));
    EXPECT_EQ(ItemText(), u"item 2");
    ClearCommands();
    Key('*');
    EXPECT_EQ(g_reader->item_index, 0);
    EXPECT_EQ(Positions(), (std::vector<OocWord>{g_reader->position_count}));
    Key(kLeftKey);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0].event, SMSREAD_ANSWER_LIST);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_A);
    FreeList();
}

// Option 0x0010: at either end only the position command comes; the
// item stays. Without it the list wraps; option 0x0100 reports every
// change of the item to the owner.
void NoWrapAndReports() {
    struct Case {
        const char* what;
        std::uint8_t no_wrap, report, first;
        std::uint16_t key;
        std::uint8_t index;
        bool moved;
        std::vector<std::uint16_t> reports;
    } cases[] = {
        {"no wrap, next at the last", 1, 1, 2, '#', 2, false, {}},
        {"no wrap, previous at the first", 1, 1, 0, '*', 0, false, {}},
        {"no wrap, next inside", 1, 1, 0, '#', 1, true, {1}},
        {"wrap, next at the last", 0, 1, 2, '#', 0, true, {0}},
        {"wrap, previous at the first", 0, 1, 0, '*', 2, true, {2}},
        {"wrap without reports", 0, 0, 2, '#', 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        MakeList({2, 3, 6});
        StartList(c.no_wrap, c.report, c.first, ooc_ptr(TEXT_ID(SMSREAD_TXT_BACK)));
        Key(c.key);
        EXPECT_EQ(g_reader->item_index, c.index);
        EXPECT_EQ(ItemReports(), c.reports);
        EXPECT_EQ(Refilled(), c.moved);
        if (!c.moved) {
            const OocWord expected = c.key == '#' ? g_reader->position_count : 1;
            EXPECT_EQ(Positions(), (std::vector<OocWord>{expected}));
            ASSERT_EQ(Commands().size(), 1u);
        }
        Key(0xE006);
        ASSERT_TRUE(Gone());
        ASSERT_EQ(Outcomes().size(), 1u);
        EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_BACK);
        FreeList();
    }
}

// Label B unset: its key does nothing; label C unset likewise.
void UnsetLabelsDoNothing() {
    Begin();
    MakeList({1});
    StartList(0, 0, 0, 0);
    Key(kRightKey);
    Key(0xE005);
    dialog_test::Settle();
    EXPECT_EQ(g_reader->g.state, SMSREAD_ST_SHOWN);
    EXPECT_TRUE(Outcomes().empty());
    for (const Command& c : Commands()) EXPECT_NE(c.code, SMSREAD_CMD_LABEL_B);
    Key(0xE006);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_BACK);
    FreeList();
}

// The position count: items other than the message text and the picture
// count; a count of 0 is kept as 1.
void PositionCount() {
    Begin();
    MakeList({1, 2, 3, 4});
    StartList(0, 0, 0, 0);
    InUi([] { smsread_panel_notified(g_reader, SMSREAD_NTF_POSITIONS, 0, 5); });
    std::vector<OocWord> counts;
    for (const Command& c : Commands())
        if (c.code == SMSREAD_CMD_POSITIONS) counts.push_back(c.a2);
    EXPECT_EQ(counts, (std::vector<OocWord>{7}));
    EXPECT_EQ(g_reader->position_count, 7);
    Key(0xE006);
    ASSERT_TRUE(Gone());
    FreeList();
    // Select on the message text: the text selected, nothing counted.
    Begin();
    MakeList({1});
    StartList(0, 0, 0, 0);
    Key(0xE009);
    bool selected = false, counted = false;
    for (const Command& c : Commands()) {
        selected |= c.code == SMSREAD_CMD_TEXT_SELECT;
        counted |= c.code == SMSREAD_CMD_POSITIONS;
    }
    EXPECT_TRUE(selected);
    EXPECT_FALSE(counted);
    Key(0xE006);
    ASSERT_TRUE(Gone());
    FreeList();
}

// Scrolling: within the message text the panel scrolls (0xBB, then 0xAA
// at its end); on another text item the scroll goes on to the next item.
// Label C leaves with 5; the owner ending the reader inside its result
// handler ends it at once, with its one result.
void ScrollAndLabelC() {
    Begin();
    MakeList({2, 1});
    g_params = SmsreadListParams{0, 0, 0, 0, 0, g_list, 0, 0, ooc_ptr(TEXT_ID(SMSREAD_TXT_OPTIONS)), 0};
    Start(SMSREAD_START_LIST, &g_params);
    ASSERT_TRUE(Shown());
    ClearCommands();
    Key(0xE008);
    EXPECT_EQ(g_reader->item_index, 1);
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands()[0].code, SMSREAD_CMD_SCROLL_DOWN);
    ClearCommands();
    Key(0xE008);
    EXPECT_EQ(g_reader->item_index, 1);
    std::vector<std::uint16_t> codes;
    for (const Command& c : Commands()) codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{SMSREAD_CMD_SCROLL_DOWN, SMSREAD_CMD_SCROLL_DOWN_END}));
    g_end_in_handler = true;
    Key(0xE005);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_C);
    FreeList();
}

void Scenario() {
    ServersUp();
    OneItemWrapsToItself();
    NoWrapAndReports();
    UnsetLabelsDoNothing();
    PositionCount();
    ScrollAndLabelC();
    ServersDown();
}

TEST(SmsReaderPanel, ItemsPositionsAndLabels) {
    UseServers();
    dialog_test::Run(Scenario);
}

}  // namespace
}  // namespace smsread_panel_test
