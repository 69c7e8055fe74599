// Pages made by libosmocore's gsm0341_build_msg: the page the library reads
// from the SMS server's page messages, its text, the decision whether a
// received page is new, and the reading view over the stored pages.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/core/talloc.h>
#include <osmocom/gsm/gsm0341.h>
}

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "cb_lib.h"
#include "cb_mm.h"
#include "cb_test_pages.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "sms_msg.h"
#include "sms_test_support.h"

namespace {

using cbt::PageFields;
using sms_test::Of;

// Widens char by char, one UTF-16 unit for each, so it suits the plain ASCII texts used here and
// not multi-byte ones.
std::u16string Text(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// For calls that hand their text over: the string is copied out first, then the buffer goes back
// through sms_buf_free. Text that the library keeps must not be passed here.
std::u16string Owned(ucs2_char* text) {
    std::u16string s = Of(text);
    sms_buf_free(text);
    return s;
}

class CbReceivedPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        cbmm_power_on();
    }
    void TearDown() override { pmm_stop(); }

    struct Accepted {
        std::uint8_t store, first;
        bool operator==(const Accepted& o) const { return store == o.store && first == o.first; }
    };
    // Both flags start at 9, a value no expectation uses, so a flag that cb_page_accept left
    // unwritten fails the comparison instead of passing as 0.
    static Accepted Accept(const PageFields& fields) {
        const CbPage page = cbt::Page(fields);
        Accepted a{9, 9};
        cb_page_accept(&page, &a.store, &a.first);
        return a;
    }
    static std::uint16_t Stored() {
        std::uint16_t count = 0;
        cbmm_arrival_order(&count);
        return count;
    }

    // As a member, the folder exists before SetUp runs and is destroyed after TearDown, so
    // pmm_stop still finds the permanent memory's files in place.
    PmmTestFolder folder;
    cbt::Texts texts;
};

TEST_F(CbReceivedPages, PageMessagesCarryWhatLibosmocoreBuilt) {
    // The columns follow PageFields: id, code, update, scope, dcs, total, current, text. Codes 682
    // and 0x3FF need more than 8 bits, and 0x3FF with 15 of 15 takes the code and page fields to
    // their highest values.
    const PageFields all_fields[] = {
        {50, 0x23, 1, 0, 0x0F, 1, 1, "Cell broadcast from the test"},
        {0x1234, 682, 15, 3, 0x01, 3, 2, "EI1\r\nA1 Weather\r\n"},
        {221, 0x3FF, 7, 2, 0x00, 15, 15, "221"},
    };
    for (const PageFields& fields : all_fields) {
        SCOPED_TRACE(fields.id);
        const std::vector<std::uint8_t> raw = cbt::Gsm0341(fields);
        const auto* osmo = reinterpret_cast<const gsm341_ms_message*>(raw.data());
        // The same 88 bytes go through both page messages, and both must give the same page.
        for (std::uint8_t message : {0x0D, 0x10}) {
            std::uint8_t* m = cbt::PageMessage(raw, message);
            CbPage* page = cb_page_from_kmf(m);
            // The message is freed before the page is looked at, so the page must hold its own
            // copy of the content and not point into the message.
            CM_KMFMes_Free(m);
            ASSERT_NE(page, nullptr);
            // The identifier is big-endian in the page as sent; the library's page has it in host
            // order, hence ntohs on libosmocore's side alone.
            EXPECT_EQ(page->message_id, ntohs(osmo->msg_id));
            EXPECT_EQ(cb_serial_code(page->serial), fields.code);
            EXPECT_EQ(cb_serial_scope(page->serial), osmo->serial.gs);
            EXPECT_EQ(page->serial & 0x0F, osmo->serial.update);
            EXPECT_EQ(page->dcs, fields.dcs);
            // The page byte has the current number in the high four bits and the total in the low
            // four: the second row, page 2 of 3, gives 0x23.
            EXPECT_EQ(page->page >> 4, osmo->page.current);
            EXPECT_EQ(page->page & 0x0F, osmo->page.total);
            EXPECT_EQ(std::memcmp(page->content, osmo->data, 82), 0);
            // The padding CRs are not part of the text.
            EXPECT_EQ(Owned(cb_page_text(page)), Text(fields.text));
            sms_buf_free(page);
        }
    }
    PageFields data = all_fields[0];
    data.dcs = 0x44;  // 8-bit data
    const CbPage page = cbt::Page(data);
    // Content that is not text gives the fixed text 2718 instead of its bytes read as characters.
    // Apart from the dcs the page equals the first row, so the coding alone makes the difference.
    EXPECT_EQ(Owned(cb_page_copy_text(&page)), texts[2718]);
}

TEST_F(CbReceivedPages, AcceptStoresAPageThatArrivesAsTheTopicsRoutingsPage) {
    PageFields fields{50, 0x23, 1, 0, 0x0F, 1, 1, "Traffic news"};
    std::uint8_t* m = cbt::PageMessage(cbt::Gsm0341(fields), 0x0D);
    CbPage* page = cb_page_from_kmf(m);
    CM_KMFMes_Free(m);
    ASSERT_NE(page, nullptr);
    std::uint8_t store = 0, first = 0;
    cb_page_accept(page, &store, &first);
    EXPECT_EQ(store, 1);
    EXPECT_EQ(first, 1);
    CbPage back{};
    ASSERT_EQ(cbmm_page_read(50, 0x23, 0, 0, &back), 1);
    // The whole struct is compared, so the stored copy must keep the serial, dcs and page byte as
    // well as the content.
    EXPECT_EQ(std::memcmp(&back, page, sizeof back), 0);
    sms_buf_free(page);
    EXPECT_EQ((Accept(fields)), (Accepted{0, 0})) << "the same page again";
    EXPECT_EQ(Stored(), 1);
}

TEST_F(CbReceivedPages, AnotherUpdateNumberRenewsTheMessage) {
    PageFields one{60, 5, 0, 3, 0x0F, 2, 1, "page one"};
    PageFields two = one;
    two.current = 2;
    two.text = "page two";
    EXPECT_EQ(Accept(one), (Accepted{1, 1}));
    EXPECT_EQ(Accept(two), (Accepted{1, 0})) << "a further page of a stored message";
    // Identifier and code stay the same and the update number alone goes from 0 to 1. That makes
    // the message new: both pages of update 0 go, and the count falls from 2 to 1.
    one.update = 1;
    EXPECT_EQ(Accept(one), (Accepted{1, 1}));
    EXPECT_EQ(Stored(), 1) << "the old pages are erased";
    // The page index counts from 0, so 1 is the former page two; page one of the new update is
    // present at index 0.
    EXPECT_EQ(cbmm_page_present(60, 5, 1), 0);
    EXPECT_EQ(Accept(one), (Accepted{0, 0}));
}

TEST_F(CbReceivedPages, PositionRulesByScope) {
    // The position context. The cases flip one of the bytes 0, 4, 6 or 10 and leave the others
    // alone, so each row tests a single part of the position.
    const std::uint8_t here[12] = {0, 0, 0x12, 0x34, 0x00, 0x01, 0x62, 0xF2, 0x10, 0, 0, 0};
    struct Case {
        int changed;                // byte of the context changed after storing, -1 none
        std::uint8_t scope;
        bool renews;
    } cases[] = {
        {6, 0, true},  {6, 1, true},  {6, 2, true},   {6, 3, true},    // another network
        {4, 0, true},  {4, 1, false}, {4, 2, true},   {4, 3, true},    // another area
        {0, 0, true},  {0, 1, false}, {0, 2, false},  {0, 3, true},    // another cell
        {-1, 0, false}, {-1, 1, false}, {-1, 2, false}, {-1, 3, false}, // the same cell
        {10, 3, false},                                                 // beyond the compared bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << c.changed << " scope " << int(c.scope));
        // Every round uses the same identifier and code, so a page left from the round before
        // would keep the first Accept from giving {1, 1}.
        cbmm_clear_all();
        cbmm_context_set(here);
        const PageFields fields{70, 9, 2, c.scope, 0x0F, 1, 1, "position"};
        ASSERT_EQ(Accept(fields), (Accepted{1, 1}));
        std::uint8_t there[12];
        std::memcpy(there, here, 12);
        // An exclusive or with a non-zero mask is sure to change the byte: 0x62 becomes 0x22 and
        // 0x00 becomes 0x40.
        if (c.changed >= 0) there[c.changed] ^= 0x40;
        cbmm_context_set(there);
        EXPECT_EQ(Accept(fields), (c.renews ? Accepted{1, 1} : Accepted{0, 0}));
        EXPECT_EQ(Stored(), 1);
        CbPageLookup found{};
        // 0x11 is the page byte of page 1 of 1. A renewed page must carry the new context, while a
        // page refused as known keeps the one it was first stored with.
        cbmm_page_lookup(70, 9, 0x11, &found);
        EXPECT_EQ(std::memcmp(found.context, c.renews ? there : here, 12), 0) << "the context it was stored in";
    }
}

TEST_F(CbReceivedPages, AFullStoreTakesAnOrdinaryPageOnlyInPlaceOfAReadOne) {
    // Identifiers 100 to 174 with one page each fill the 75 places. None of them is read in this
    // test, so an ordinary page finds nothing it may replace.
    for (std::uint16_t i = 0; i < 75; ++i) ASSERT_EQ(Accept(PageFields{static_cast<std::uint16_t>(100 + i), 1}).store, 1);
    ASSERT_EQ(cbmm_is_full(), 1);
    EXPECT_EQ(Accept(PageFields{300, 1}), (Accepted{0, 0}));
    PageFields class0{301, 1};
    // The data coding scheme 0x50 marks the page as class 0. It pushes out identifier 100, the
    // first one stored, and the count stays at 75.
    class0.dcs = 0x50;
    EXPECT_EQ(Accept(class0), (Accepted{1, 1})) << "a class-0 page makes room";
    EXPECT_EQ(cbmm_message_page_count(100, 1), 0) << "in place of the oldest";
    EXPECT_EQ(Stored(), 75);
}

// The reading view over messages of three pages with pages missing.
class CbReading : public CbReceivedPages {
protected:
    // Page numbers count from 1 and are stored in the order given, so a test can leave gaps or let
    // pages arrive out of order. Every page says it is one of three.
    void StorePages(std::uint16_t id, std::initializer_list<std::uint8_t> numbers) {
        for (std::uint8_t n : numbers) {
            PageFields fields{id, 4, 0, 0, 0x0F, 3, n, "page " + std::to_string(n)};
            ASSERT_EQ(Accept(fields).store, 1);
        }
    }
    // The state points at the fixture's two lists, so a second call changes what an earlier state
    // refers to. Use one state at a time.
    CbReadingState State(std::uint16_t id) {
        topics_ = CbTopicList{1, {id}};
        codes_ = CbTopicList{1, {4}};
        return CbReadingState{&topics_, &codes_, 0, 0, 0, 0};
    }
    std::u16string Read(CbReadingState& s) { return Owned(cb_read_page_text(&s, false)); }
    std::u16string End() { return u"\n" + texts[1699]; }

    CbTopicList topics_{}, codes_{};
};

TEST_F(CbReading, AMissingMiddlePageAndNextFromTheLastPage) {
    StorePages(80, {1, 3});
    CbReadingState s = State(80);
    ASSERT_TRUE(cb_read_first(&s));
    EXPECT_EQ(Read(s), u"page 1");
    EXPECT_EQ(s.shown, 1);
    ASSERT_TRUE(cb_read_next(&s));
    // The index counts from 0 and stops on the missing page 2 instead of skipping it; shown tells
    // whether the index has a stored page.
    EXPECT_EQ(s.page_index, 1);
    EXPECT_EQ(Read(s), texts[2654]) << "more pages follow";
    EXPECT_EQ(s.shown, 0);
    ASSERT_TRUE(cb_read_next(&s));
    EXPECT_EQ(s.page_index, 2);
    EXPECT_EQ(Read(s), u"page 3" + End());
    EXPECT_FALSE(cb_read_next(&s));
    EXPECT_EQ(s.page_index, 2) << "the last page is kept";
    ASSERT_TRUE(cb_read_previous(&s));
    EXPECT_EQ(s.page_index, 1);
    EXPECT_EQ(Read(s), texts[2654]);
    ASSERT_TRUE(cb_read_previous(&s)) << "to the nearest page before";
    EXPECT_EQ(s.page_index, 0);
    EXPECT_EQ(Read(s), u"page 1");
    EXPECT_FALSE(cb_read_previous(&s));
    EXPECT_EQ(s.page_index, 0);
    EXPECT_FALSE(cb_message_complete(80, 4));
    s.page_index = 0;
    // In the joined text the missing page is replaced by text 2654, and the end text follows the
    // last page once.
    EXPECT_EQ(Owned(cb_message_text_join(&s)), u"page 1" + texts[2654] + u"page 3" + End());
}

TEST_F(CbReading, MissingLastPagesEndTheMessage) {
    StorePages(81, {1});
    CbReadingState s = State(81);
    ASSERT_TRUE(cb_read_first(&s));
    EXPECT_EQ(Read(s), u"page 1");
    ASSERT_TRUE(cb_read_next(&s));
    EXPECT_EQ(Read(s), texts[1700]) << "no further page";
    // Pages 2 and 3 are both missing, with nothing stored after them, so next goes from index 0
    // straight to the last index, 2, and text 1700 stands there once for both.
    EXPECT_EQ(s.page_index, 2);
    EXPECT_FALSE(cb_read_next(&s));
    EXPECT_EQ(s.page_index, 2);
    ASSERT_TRUE(cb_read_last(&s));
    EXPECT_EQ(s.page_index, 2);
    EXPECT_EQ(Owned(cb_message_text_join(&s)), u"page 1" + texts[1700]);
}

TEST_F(CbReading, CompleteMessagesAndMarkingRead) {
    // The pages arrive as 2, 3, 1. The joined text below still runs from 1 to 3, so it follows
    // page numbers and not arrival.
    StorePages(82, {2, 3, 1});
    EXPECT_TRUE(cb_message_complete(82, 4));
    EXPECT_FALSE(cb_message_complete(82, 5));
    EXPECT_EQ(cbmm_has_unread(), 1);
    CbReadingState s = State(82);
    // The second argument marks the pages read as they are joined, which is why the unread flag
    // drops from 1 to 0 after this call.
    EXPECT_EQ(Owned(cb_message_text_join(&s, true)), u"page 1page 2page 3" + End());
    EXPECT_EQ(cbmm_has_unread(), 0);
    EXPECT_EQ(Owned(cb_page_read_text(82, 4, 1, false)), u"page 2");
    // A message of three pages has the indexes 0 to 2, so 3 is the first one beyond it.
    EXPECT_EQ(cb_page_read_text(82, 4, 3, false), nullptr);
    EXPECT_EQ(cb_page_read_text(82, 4, 15, false), nullptr);
    CbReadingState none = State(83);
    EXPECT_EQ(cb_read_page_text(&none, false), nullptr);
    EXPECT_FALSE(cb_read_first(&none));
}

TEST_F(CbReading, MessageListsStepToMessagesWithPages) {
    StorePages(84, {1});
    PageFields other{84, 6, 0, 0, 0x0F, 1, 1, "other"};
    ASSERT_EQ(Accept(other).store, 1);
    const CbTopicList ids{1, {84}};
    const CbTopicList codes{3, {4, 5, 6}};
    CbMessageList list{&ids, &codes, 0, 0, 0};
    // The search starts after the current position: code 4 at position 0 is where the list stands,
    // code 5 is skipped, and code 6 is found at position 2.
    EXPECT_EQ(cb_message_list_next(&list), 1);
    EXPECT_EQ(list.position, 2) << "code 5 has no pages";
    EXPECT_EQ(cb_message_list_next(&list), 0);
    EXPECT_EQ(list.position, 2);
    // Pairs: the identifier at the position's index.
    const CbTopicList pair_ids{3, {84, 90, 84}};
    // With the last field set, identifier and code are taken from the same index: 84 with 4, 90
    // with 5, 84 with 6. The middle pair has no pages, so both position and id_index go to 2.
    CbMessageList pairs{&pair_ids, &codes, 0, 0, 1};
    EXPECT_EQ(cb_message_list_next(&pairs), 1);
    EXPECT_EQ(pairs.position, 2);
    EXPECT_EQ(pairs.id_index, 2);
}

}  // namespace
