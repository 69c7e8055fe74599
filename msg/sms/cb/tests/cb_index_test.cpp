// The cell broadcast index over stored pages made by libosmocore: its
// validity, the line reader and parser, the children of a branch, the
// topics of reachable index messages and the names of topics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cb_lib.h"
#include "cb_mm.h"
#include "cb_test_pages.h"
#include "pmm.h"
#include "sms_msg.h"
#include "sms_test_support.h"

namespace {

using cbt::PageFields;
using sms_test::Of;
using sms_test::U;

// Copies the text and then frees the buffer, so the string returned outlives it. It suits results
// that the caller has to free, and the pointer passed in must not be used again afterwards.
std::u16string OwnedLine(ucs2_char* text) {
    std::u16string s = Of(text);
    sms_buf_free(text);
    return s;
}

// Widens one char at a time without decoding, so the expected texts given to it have to stay plain
// ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// An index: the version line, the branch A with its topics, its branch AB,
// and the branch B; 69 characters cut into two pages in the middle of a
// line.
const std::string kIndex =
    "EI1\r\nA Heading\r\nA1 Weather\r\nA2 Sport\r\nAB Local\r\nAB1 Traffic\r\nB News\r\n";
// The first three lines take 5 + 11 + 12 = 28 characters, so page 1 ends with the "A2" of "A2
// Sport" and page 2 starts with the space. The reader has to join both pages to return that line.
constexpr std::size_t kCut = 30;

class CbIndex : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, while TearDown still runs. The page store is
    // powered on after the fresh phone is set up.
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        cbmm_power_on();
    }
    void TearDown() override { pmm_stop(); }

    // The pages of an index message of `topic` cut from `text`, only those
    // numbered in `stored` kept.
    static void StoreIndex(std::uint16_t topic, const std::vector<std::string>& pages,
                           std::vector<std::uint8_t> stored = {}) {
        // An empty list stands for all pages, which are numbered from 1 and not from 0.
        if (stored.empty())
            for (std::size_t i = 0; i < pages.size(); ++i) stored.push_back(static_cast<std::uint8_t>(i + 1));
        for (std::uint8_t n : stored) {
            // The total comes from the whole list of pages even when some are left out, so a page
            // not in `stored` is a real gap in the message. Each number must lie between 1 and the
            // number of pages, as it also picks the text at n - 1.
            const PageFields fields{topic, CB_INDEX_CODE, 0, 0, 0x0F, static_cast<std::uint8_t>(pages.size()), n, pages[n - 1]};
            const CbPage page = cbt::Page(fields);
            std::uint8_t store = 0, first = 0;
            cb_page_accept(&page, &store, &first);
            // A failure returns from this helper but not from the calling test, which goes on with
            // the pages stored so far.
            ASSERT_EQ(store, 1) << topic << " page " << int(n);
        }
    }
    static void StoreTheIndex(std::vector<std::uint8_t> stored = {}) {
        StoreIndex(0, {kIndex.substr(0, kCut), kIndex.substr(kCut)}, stored);
    }

    // Returns copies of the lines found directly below `prefix`, so that the list and the reader
    // can be released before the result is compared.
    static std::vector<std::u16string> Children(const char16_t* prefix) {
        CbIndexReader* reader = cb_index_reader_new(0, false);
        // This call has to come first: it takes the version line off the reader, and the children
        // cannot be read while that line is still ahead.
        EXPECT_TRUE(cb_index_version_ok(reader));
        CbIndexList list{};
        EXPECT_TRUE(cb_index_children(reader, U(prefix), &list));
        std::vector<std::u16string> lines;
        for (std::uint8_t i = 0; i < list.count; ++i) lines.push_back(Of(list.lines[i]));
        cb_index_list_clear(&list);
        cb_index_reader_free(reader);
        return lines;
    }

    // As a member, the folder is destroyed after TearDown has run, so it still exists while
    // pmm_stop is called.
    PmmTestFolder folder;
    cbt::Texts texts;
};

TEST_F(CbIndex, ValidOnceEveryPageIsStored) {
    // The pages arrive in reverse order. The second call adds page 1 to the page 2 already stored,
    // and the index becomes valid without page 2 being sent again.
    StoreTheIndex({2});
    EXPECT_FALSE(cb_index_valid(0, CB_INDEX_CODE)) << "page 1 missing";
    StoreTheIndex({1});
    EXPECT_TRUE(cb_index_valid(0, CB_INDEX_CODE));
    EXPECT_FALSE(cb_index_valid(0, 681));
    StoreIndex(9, {"EI2\r\nA1 Weather\r\n"});
    EXPECT_FALSE(cb_index_valid(9, CB_INDEX_CODE)) << "another version";
    StoreIndex(10, {"EI1 A1 Weather\r\n"});
    EXPECT_FALSE(cb_index_valid(10, CB_INDEX_CODE));

    // The state starts with topic_index 1, which selects topic 0 from {7, 0}. Setting it to 0
    // selects topic 7, and the index is no longer available although the code list is unchanged.
    const CbTopicList topics{2, {7, 0}};
    const CbTopicList codes{2, {5, CB_INDEX_CODE}};
    CbReadingState state{&topics, &codes, 1, 0, 0, 0};
    EXPECT_TRUE(cb_index_available(&state));
    state.topic_index = 0;
    EXPECT_FALSE(cb_index_available(&state)) << "the current topic is not 0";
    // Topic 0 is current here, but its code list lacks CB_INDEX_CODE.
    const CbTopicList other_codes{1, {5}};
    CbReadingState without{&topics, &other_codes, 1, 0, 0, 0};
    EXPECT_FALSE(cb_index_available(&without));
}

TEST_F(CbIndex, LineEntries) {
    // After the number a space makes a topic and a dot a reference, while letters without a number
    // make a branch. One separator is dropped, so "x99. " keeps the text " ". A number too large
    // for 32 bits stays at 0xFFFFFFFF. Type and number are compared for rejected lines too: "A1
    // Weather" without its line break gives CB_INDEX_LAST and the number 1.
    struct Case {
        const char* line;
        bool parsed;
        std::int32_t type;
        std::uint32_t number;
        const char* prefix;
        const char* text;
    } cases[] = {
        {"A1 Weather\r\n", true, CB_INDEX_TOPIC, 1, "A", "Weather"},
        {"A1.Weather\r\n", true, CB_INDEX_REFERENCE, 1, "A", "Weather"},
        {"AB Local news\r\n", true, CB_INDEX_BRANCH, 0, "AB", "Local news"},
        {"123 Numbers\r\n", true, CB_INDEX_TOPIC, 123, "", "Numbers"},
        {"x99. \r\n", true, CB_INDEX_REFERENCE, 99, "x", " "},
        {"EI1\r\n", false, CB_INDEX_NONE, 1, "", ""},
        {"A1 Weather", false, CB_INDEX_LAST, 1, "", ""},
        {"A.Weather\r\n", false, CB_INDEX_NONE, 0, "", ""},
        {"A1-Weather\r\n", false, CB_INDEX_NONE, 1, "", ""},
        {"\r\n", false, CB_INDEX_NONE, 0, "", ""},
        {"99999999999 Big\r\n", true, CB_INDEX_TOPIC, 0xFFFFFFFFu, "", "Big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::u16string line = Wide(c.line);
        CbIndexEntry entry{};
        EXPECT_EQ(cb_index_entry_parse(U(line.c_str()), &entry), c.parsed);
        EXPECT_EQ(entry.type, c.type);
        EXPECT_EQ(entry.number, c.number);
        if (c.parsed) {
            EXPECT_EQ(Of(entry.prefix), Wide(c.prefix));
            EXPECT_EQ(Of(entry.text), Wide(c.text));
        } else {
            EXPECT_EQ(entry.prefix, nullptr);
            EXPECT_EQ(entry.text, nullptr);
        }
        // The entry is freed after a rejected line as well, when both of its pointers are null.
        cb_index_entry_free(&entry);
    }
    CbIndexEntry entry{};
    EXPECT_TRUE(cb_index_item_parse(U(u"B2 Sun\r\n"), &entry));
    cb_index_entry_free(&entry);
}

TEST_F(CbIndex, ChildrenOfABranchAndTheTopLevel) {
    StoreTheIndex();
    // A child is the prefix plus a number or one more letter. "AB1 Traffic" is therefore missing
    // below A, and so is the branch's own line "A Heading".
    EXPECT_EQ(Children(u"A"), (std::vector<std::u16string>{u"A1 Weather\r\n", u"A2 Sport\r\n", u"AB Local\r\n"}));
    EXPECT_EQ(Children(u""), (std::vector<std::u16string>{u"A Heading\r\n", u"B News\r\n"}));
    EXPECT_EQ(Children(u"AB"), (std::vector<std::u16string>{u"AB1 Traffic\r\n"}));

    CbIndexReader* reader = cb_index_reader_new(0, false);
    ASSERT_TRUE(cb_index_version_ok(reader));
    CbIndexList list{};
    EXPECT_FALSE(cb_index_read_level(reader, U(u"A1"), &list)) << "no branch A1";
    EXPECT_EQ(list.count, 0);
    cb_index_reader_free(reader);
    // A new reader is needed because the first has already moved on. This one still stands at the
    // version line, since cb_index_version_ok was not called.
    reader = cb_index_reader_new(0, false);
    EXPECT_FALSE(cb_index_children(reader, U(u"A"), &list)) << "the version line does not parse";
    cb_index_reader_free(reader);
}

TEST_F(CbIndex, ReadingLinesAcrossPagesAndItsEnds) {
    StoreTheIndex();
    CbIndexReader* reader = cb_index_reader_new(0, true);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->page_count, 2);
    std::u16string all;
    while (ucs2_char* line = cb_index_read_line(reader)) all += OwnedLine(line);
    EXPECT_EQ(all, Wide(kIndex));
    // A null line alone does not tell why the reading ended. At the true end no_more and ok are
    // both 1, while a missing page leaves both at 0.
    EXPECT_EQ(reader->no_more, 1);
    EXPECT_EQ(reader->ok, 1);
    cb_index_reader_free(reader);
    EXPECT_EQ(cbmm_has_unread(), 0) << "the pages were read with the mark";

    // A missing middle page: the reading stops and the reader is no longer ok.
    StoreIndex(3, {"EI1\r\nA1 One\r\nA2 T", "wo\r\n", "A3 Three\r\n"}, {1, 3});
    reader = cb_index_reader_new(3, false);
    EXPECT_EQ(OwnedLine(cb_index_read_line(reader)), u"EI1\r\n");
    EXPECT_EQ(OwnedLine(cb_index_read_line(reader)), u"A1 One\r\n");
    // Page 1 still holds the fragment "A2 T", but the page with its rest is missing, so the
    // fragment is not returned as a line.
    EXPECT_EQ(cb_index_read_line(reader), nullptr);
    EXPECT_EQ(reader->ok, 0);
    EXPECT_EQ(reader->no_more, 0);
    cb_index_reader_free(reader);
}

// Pages handed to a reader directly.
struct Texts {
    std::vector<std::u16string> pages;
    // Page source for a reader: `context` is the Texts object, which has to live as long as the
    // reader. An index past the last page gives null.
    static ucs2_char* Page(void* context, std::uint16_t, std::uint8_t index, bool) {
        const auto* t = static_cast<const Texts*>(context);
        return index < t->pages.size() ? cb_text_dup(U(t->pages[index].c_str())) : nullptr;
    }
};

TEST_F(CbIndex, FortyCharactersWithoutALineBreakAtMost) {
    // With 40 characters carried over, page 2 is joined and the line is 43 characters long. With
    // 41 the reader gives up before it fetches page 2, so pages_read stays 1 and neither flag
    // reports an end or an error.
    for (std::size_t kept : {40u, 41u}) {
        SCOPED_TRACE(kept);
        Texts texts{{std::u16string(kept, u'x'), u"y\r\n"}};
        CbIndexReader* reader = cb_index_reader_new_from(0, false, 2, CbIndexPageSource{Texts::Page, &texts});
        ucs2_char* line = cb_index_read_line(reader);
        if (kept == 40) {
            EXPECT_EQ(OwnedLine(line), std::u16string(40, u'x') + u"y\r\n");
        } else {
            EXPECT_EQ(line, nullptr);
            EXPECT_EQ(reader->ok, 1);
            EXPECT_EQ(reader->no_more, 0);
            EXPECT_EQ(reader->pages_read, 1);
        }
        cb_index_reader_free(reader);
    }
}

TEST_F(CbIndex, TopicsOfReachableIndexMessages) {
    // Topic 0 refers to 12 and 40, and 12 refers to 40 again and to 55. C7 is a topic line and not
    // a reference, so 7 is not collected. Topics 55 (one page of two) and 40 (another version) are
    // listed themselves, but their references 77 and 79 are not followed.
    StoreIndex(0, {"EI1\r\nA12.More\r\nB40.Other\r\nC Branch\r\nC7 Seven\r\n"});
    StoreIndex(12, {"EI1\r\nD40.Again\r\nE55.Fifty\r\n"});
    StoreIndex(55, {"EI1\r\nF77.Late\r\n", "G78.Later\r\n"}, {1});
    StoreIndex(40, {"EI2\r\nH79.None\r\n"});
    CbTopicList list{};
    cb_index_topics_collect(&list);
    EXPECT_EQ(std::vector<std::uint16_t>(list.ids, list.ids + list.count), (std::vector<std::uint16_t>{0, 12, 40, 55}));
    // The list still holds the four topics from the call before, and they must not be counted
    // twice.
    cb_index_topic_ids(&list);
    EXPECT_EQ(list.count, 4);
}

TEST_F(CbIndex, TopicNamesAndLabels) {
    EXPECT_EQ(OwnedLine(cb_topic_name(5)), u"005");
    EXPECT_EQ(OwnedLine(cb_topic_name(1234)), u"1234");
    EXPECT_EQ(OwnedLine(cb_topic_label(5)), u"005:");
    // Topic 0 takes its name and label from the phone's texts and not from its number.
    EXPECT_EQ(OwnedLine(cb_topic_name(0)), texts[1703]);
    EXPECT_EQ(OwnedLine(cb_topic_label(0)), texts[1702]);
    // The record starts out zeroed, so the characters after the copied name are zero. Once it is
    // created, the name replaces the digits "005" in both the name and the label.
    CbTopicRecord record{};
    record.topic = 5;
    const std::u16string name = u"Ten chars!";
    for (std::size_t i = 0; i < name.size(); ++i) record.name[i] = name[i];
    ASSERT_EQ(cb_topic_create(&record), 1);
    EXPECT_EQ(OwnedLine(cb_topic_name(5)), name);
    EXPECT_EQ(OwnedLine(cb_topic_label(5)), name + u":");
}

}  // namespace
