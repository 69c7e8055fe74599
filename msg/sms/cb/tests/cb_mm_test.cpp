// The page store: making room in a full store, the class-0 order, pages of
// a message with gaps, read states and their counters, the lists, lookup,
// removal, and the records a restart leaves in group 0xA2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cb_lib.h"
#include "cb_mm.h"
#include "cb_test_pages.h"
#include "host/fatal.h"
#include "pmm.h"
#include "sms_msg.h"
#include "sms_test_support.h"

namespace {

using cbt::PageFields;

// Fixture for the page store. Its helpers put pages straight into the store, while tests that need
// room to be made go through cb_page_accept.
class CbStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        cbmm_power_on();
    }
    void TearDown() override { pmm_stop(); }

    // Builds a single page with message code 1. The coding byte 0x50 makes it a class-0 page and
    // 0x0F an ordinary one, and `current` counts from 1.
    static PageFields Fields(std::uint16_t id, bool class0 = false, std::uint8_t current = 1, std::uint8_t total = 1) {
        PageFields s{id, 1, 0, 0, static_cast<std::uint8_t>(class0 ? 0x50 : 0x0F), total, current, "page"};
        return s;
    }
    static void Store(const PageFields& fields) {
        const CbPage page = cbt::Page(fields);
        // Storing directly makes no room, so it fails once 75 pages are held. The failed assertion
        // leaves this helper but not the test.
        ASSERT_EQ(cbmm_page_store(&page), 1) << fields.id;
    }
    // Stores ordinary (o) or class-0 (c) pages, one identifier each from
    // `first`.
    static void Fill(std::uint16_t first, const std::string& kinds) {
        // Any letter other than c gives an ordinary page.
        for (std::size_t i = 0; i < kinds.size(); ++i) Store(Fields(static_cast<std::uint16_t>(first + i), kinds[i] == 'c'));
    }
    // Tops the store up with single-page messages of one class. After three pages, FillTo75(3,
    // false) adds 72 with the identifiers 3 to 74, so `first` has to lie above the identifiers
    // already in use.
    static void FillTo75(std::uint16_t first, bool class0) {
        std::uint16_t count = 0;
        cbmm_arrival_order(&count);
        Fill(first, std::string(75 - count, class0 ? 'c' : 'o'));
        ASSERT_EQ(cbmm_is_full(), 1);
    }
    static bool Has(std::uint16_t id, std::uint16_t code = 1) { return cbmm_message_page_count(id, code) != 0; }
    // Each identifier appears once, in ascending order, however many pages or codes it has. With
    // skip_read set, a topic whose pages are all read is left out.
    static std::vector<std::uint16_t> Ids(std::uint8_t skip_read) {
        CbTopicList list{};
        cbmm_topics_list(skip_read, &list);
        return std::vector<std::uint16_t>(list.ids, list.ids + list.count);
    }
    // Counts the records in persistent memory and not the store's own tables. The two differ after
    // a restart.
    static std::uint16_t GroupRecords() {
        std::uint16_t count = 0;
        EXPECT_EQ(pmm_group_record_count_get(CB_PAGE_GROUP, &count), PMM_OK);
        return count;
    }

    PmmTestFolder folder;
};

TEST_F(CbStore, SeventyFivePagesFitTheirGroup) {
    std::uint32_t reserved = 0;
    ASSERT_EQ(pmm_group_reserved_get(CB_PAGE_GROUP, &reserved), PMM_OK);
    // The reservation has to cover the header of every record besides its 100 bytes, or the store
    // could not reach 75 pages.
    EXPECT_GE(reserved, 75u * (100 + PMM_HEADER_SIZE));
    FillTo75(1000, false);
    EXPECT_EQ(GroupRecords(), 75);
    EXPECT_EQ(cbmm_unread_count(false), 75);
    // The refused page must leave the unread counter alone as well.
    const CbPage page = cbt::Page(Fields(2000));
    EXPECT_EQ(cbmm_page_store(&page), 0) << "no 76th record";
    EXPECT_EQ(cbmm_unread_count(false), 75);
}

TEST_F(CbStore, TheTenthStoredPageWhenReadMakesRoom) {
    FillTo75(100, false);
    // Identifiers start at 100, so 109 is the tenth page in arrival order. It is the one read
    // page, and accepting another removes it and no other.
    ASSERT_EQ(cbmm_message_mark_read(109, 1), 1);
    EXPECT_EQ(cbmm_unread_count(false), 74);
    const CbPage page = cbt::Page(Fields(500));
    std::uint8_t store = 0, first = 0;
    cb_page_accept(&page, &store, &first);
    EXPECT_EQ(store, 1);
    EXPECT_EQ(first, 1);
    for (std::uint16_t id = 100; id < 175; ++id) EXPECT_EQ(Has(id), id != 109) << id;
    EXPECT_TRUE(Has(500));
    std::uint16_t count = 0;
    const std::uint16_t* order = cbmm_arrival_order(&count);
    ASSERT_EQ(count, 75);
    EXPECT_EQ(cbmm_page_header(order[74])->message_id, 500) << "the new page last in arrival order";
    // The pages after the removed one move up a place, so 110 now stands tenth.
    EXPECT_EQ(cbmm_page_header(order[9])->message_id, 110);
}

TEST_F(CbStore, ClassZeroPagesMakeRoomInTheirOrder) {
    struct Case {
        const char* name;
        void (*fill)();
        // A position in arrival order before the new page comes, not an identifier.
        std::uint16_t removed;
    } cases[] = {
        {"the oldest seen ordinary page",
         [] {
             // Positions 1 and 2 are ordinary and seen. The class-0 page at position 0 is older
             // but stays, since seen ordinary pages go first.
             Fill(0, "coo");
             cbmm_mark_unread_seen(0);
             FillTo75(3, false);
         },
         1},
        {"the oldest ordinary page when none is seen",
         [] {
             Fill(0, "co");
             cbmm_mark_unread_seen(1);  // the class-0 page only
             FillTo75(2, false);
         },
         1},
        {"a seen ordinary page after unread ones",
         [] {
             // Position 0 is page 1 of message 0 and position 1 is message 1. Both are seen at
             // first, but the later page 2 turns message 0 unread again, which leaves position 1
             // as the oldest seen page.
             Store(Fields(0, false, 1, 2));
             Fill(1, "o");
             cbmm_mark_unread_seen(0);
             Store(Fields(0, false, 2, 2));  // page 2 of message 0 makes both its pages unread
             FillTo75(2, false);
         },
         1},
        {"the oldest seen class-0 page without ordinary ones",
         [] {
             Store(Fields(0, true, 1, 2));
             Fill(1, "cc");
             cbmm_mark_unread_seen(1);
             Store(Fields(0, true, 2, 2));
             FillTo75(3, true);
         },
         1},
        {"the oldest class-0 page",
         [] { FillTo75(0, true); },
         0},
        {"a read page first, whatever its class",
         [] {
             // Position 1 is a class-0 page between ordinary ones. Being read counts for more than
             // its class, so it goes before the older page at position 0.
             Fill(0, "oco");
             ASSERT_EQ(cbmm_message_mark_read(1, 1), 1);
             FillTo75(3, false);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the pages of the case before have to go first.
        cbmm_clear_all();
        c.fill();
        ASSERT_EQ(cbmm_is_full(), 1);
        std::uint16_t count = 0;
        const std::uint16_t* order = cbmm_arrival_order(&count);
        // The entry in arrival order is an index into the stored pages. It and the identifier are
        // saved now because accepting the page changes the order.
        const std::uint16_t removed_index = order[c.removed];
        const std::uint16_t removed_id = cbmm_page_header(removed_index)->message_id;
        const std::vector<std::uint16_t> before = Ids(0);
        PageFields incoming = Fields(900, true);
        const CbPage page = cbt::Page(incoming);
        std::uint8_t store = 0, first = 0;
        cb_page_accept(&page, &store, &first);
        EXPECT_EQ(store, 1);
        // The new page may take over the freed index, so a valid header there is fine as long as
        // it belongs to another message.
        EXPECT_FALSE(ph_is_valid(*cbmm_page_header(removed_index)) &&
                     cbmm_page_header(removed_index)->message_id == removed_id)
            << "page " << c.removed << " in arrival order removed";
        std::vector<std::uint16_t> after = Ids(0);
        std::vector<std::uint16_t> expected;
        for (std::uint16_t id : before)
            if (id != removed_id || Has(removed_id)) expected.push_back(id);
        // The identifiers are listed in ascending order and the filled ones end at 74, so 900
        // belongs at the end.
        expected.push_back(900);
        EXPECT_EQ(after, expected);
        EXPECT_EQ(GroupRecords(), 75);
    }
}

TEST_F(CbStore, WithoutReadPagesAnOrdinaryPageFindsNoRoom) {
    Fill(0, "coc");
    FillTo75(3, true);
    // The 0 asks for room for an ordinary page. Without a read page there is none, even though
    // class-0 pages fill most of the store.
    EXPECT_EQ(cbmm_make_room(0), 0);
    const CbPage page = cbt::Page(Fields(900));
    // Both results start at 9, so the zeros below show that they are written on refusal too.
    std::uint8_t store = 9, first = 9;
    cb_page_accept(&page, &store, &first);
    EXPECT_EQ(store, 0);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(Has(900));
    EXPECT_TRUE(Has(1));
}

TEST_F(CbStore, PageThreeWithoutPageTwo) {
    Store(Fields(40, false, 1, 3));
    Store(Fields(40, false, 3, 3));
    // The count is 3 although two pages are stored, so it does not prove that every page is there.
    // That takes cbmm_page_present for each one.
    EXPECT_EQ(cbmm_message_page_count(40, 1), 3);
    std::uint16_t index = CB_PAGE_NONE;
    // Pages are asked for by an index from 0, so 2 is the third page. Index 14 is just absent,
    // while 15 is out of range and reports an assertion.
    EXPECT_EQ(cbmm_page_present(40, 1, 2, &index), 1);
    EXPECT_EQ(cbmm_page_header(index)->message_id, 40);
    EXPECT_EQ(cbmm_page_present(40, 1, 1), 0);
    EXPECT_EQ(cbmm_page_present(40, 1, 0), 1);
    EXPECT_EQ(cbmm_page_present(40, 2, 0), 0) << "another message code";
    EXPECT_EQ(cbmm_page_present(40, 1, 14), 0);
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(cbmm_page_present(40, 1, 15), 0);
    EXPECT_EQ(host::assert_report_count() - before, 1u) << "a page of 15 or more";
}

TEST_F(CbStore, AFurtherPageMakesTheReadMessageUnreadAgain) {
    Store(Fields(41, false, 1, 2));
    Store(Fields(42, true));
    EXPECT_EQ(cbmm_unread_count(false), 1);
    EXPECT_EQ(cbmm_unread_count(true), 1);
    CbPage page{};
    // The fourth argument marks the page as read. Message 42 is class 0 and has its own counter,
    // so it stays unread.
    ASSERT_EQ(cbmm_page_read(41, 1, 0, 1, &page), 1);
    EXPECT_EQ(cbmm_has_unread(), 0);
    EXPECT_EQ(cbmm_has_unread_class0(), 1);
    Store(Fields(41, false, 2, 2));
    // Page 1 had been read, but the arrival of page 2 turns it unread again, which makes two.
    EXPECT_EQ(cbmm_unread_count(false), 2) << "both pages unread";
    cbmm_mark_unread_seen(1);
    EXPECT_EQ(cbmm_unread_count(true), 0);
    EXPECT_EQ(cbmm_unread_count(false), 2);
    cbmm_mark_unread_seen(0);
    EXPECT_EQ(cbmm_has_unread(), 0);
    // The read states are ordered unread, seen, read. Seen is later than unread but not later than
    // read.
    EXPECT_EQ(cbmm_rs_later(CBMM_RS_SEEN, CBMM_RS_UNREAD), 1);
    EXPECT_EQ(cbmm_rs_later(CBMM_RS_SEEN, CBMM_RS_READ), 0);
}

TEST_F(CbStore, ListsLookupAndRemoval) {
    const std::uint8_t context[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The reception context has to be set before the pages are stored, as the lookup below returns
    // it with the message.
    cbmm_context_set(context);
    PageFields a = Fields(70, false, 2, 2);
    a.code = 3;
    a.update = 5;
    PageFields b = Fields(70, true);
    b.code = 8;
    Store(b);
    Store(a);
    Store(Fields(20));
    Store(Fields(20, true));

    EXPECT_EQ(Ids(0), (std::vector<std::uint16_t>{20, 70}));
    CbTopicList codes{};
    // The codes come out ascending although 8 was stored first. The class-0 list below keeps
    // arrival order instead, with 70 before 20.
    cbmm_codes_list(70, 0, &codes);
    EXPECT_EQ(std::vector<std::uint16_t>(codes.ids, codes.ids + codes.count), (std::vector<std::uint16_t>{3, 8}));
    CbTopicList pair_ids{}, pair_codes{};
    cbmm_class0_unread_list(&pair_ids, &pair_codes);
    EXPECT_EQ(std::vector<std::uint16_t>(pair_ids.ids, pair_ids.ids + pair_ids.count), (std::vector<std::uint16_t>{70, 20}));
    EXPECT_EQ(pair_codes.ids[0], 8);

    CbPageLookup found{};
    // 0x22 is the second page of two, which is stored. The serial joins code and update as 3 * 16
    // + 5 = 53, and other_code is set because message 70 also exists with code 8.
    cbmm_page_lookup(70, 3, 0x22, &found);
    EXPECT_EQ(found.same_message, 1);
    EXPECT_EQ(found.page_present, 1);
    EXPECT_EQ(found.other_code, 1);
    EXPECT_EQ(found.serial, (3 << 4) | 5);
    EXPECT_EQ(found.context[11], 12);
    // 0x12 asks for the first page of the same message: the message is found but that page is not
    // stored.
    cbmm_page_lookup(70, 3, 0x12, &found);
    EXPECT_EQ(found.same_message, 1);
    EXPECT_EQ(found.page_present, 0);
    cbmm_page_lookup(71, 3, 0x12, &found);
    EXPECT_EQ(found.same_message + found.other_code + found.page_present, 0);

    ASSERT_EQ(cbmm_message_mark_read(20, 1), 1);
    EXPECT_EQ(Ids(1), (std::vector<std::uint16_t>{70}));
    // Removes one code of the topic and leaves code 8 in place, whereas cbmm_topic_remove takes
    // the whole topic.
    cbmm_message_remove(70, 3);
    EXPECT_EQ(cbmm_message_page_count(70, 3), 0);
    EXPECT_EQ(cbmm_message_page_count(70, 8), 1);
    cbmm_topic_remove(20);
    EXPECT_EQ(Ids(0), (std::vector<std::uint16_t>{70}));
    EXPECT_EQ(GroupRecords(), 1);
    EXPECT_EQ(cbmm_clear_all(), 1);
    EXPECT_EQ(GroupRecords(), 0);
    EXPECT_EQ(cbmm_unread_count(true) + cbmm_unread_count(false), 0);
    EXPECT_TRUE(Ids(0).empty());
}

TEST_F(CbStore, TheCurrentMessageFollowsStoresAndRemovals) {
    Store(Fields(30, false, 1, 2));
    ASSERT_EQ(cbmm_message_select(30, 1), 1);
    Store(Fields(30, false, 2, 2));
    EXPECT_EQ(cbmm_page_present(30, 1, 1), 1) << "a page of the current message goes into its table";
    // Removing the selected message has to empty its page table too. Otherwise page 1 would still
    // seem present after page 2 alone is stored again.
    cbmm_message_remove(30, 1);
    EXPECT_EQ(cbmm_message_select(30, 1), 0);
    Store(Fields(30, false, 2, 2));
    EXPECT_EQ(cbmm_page_present(30, 1, 1), 1);
    EXPECT_EQ(cbmm_page_present(30, 1, 0), 0);
}

TEST_F(CbStore, RecordsLeftByARestartAreDeletedAtTheFirstUse) {
    FillTo75(100, false);
    pmm_stop();
    // Starting again finds the records in the same folder, but the store's own tables begin empty.
    pmm_init();
    ASSERT_TRUE(pmm_started());
    cbmm_power_on();
    EXPECT_EQ(GroupRecords(), 75) << "the records of before the restart";
    EXPECT_EQ(cbmm_is_full(), 0) << "nothing reads them back";
    const CbPage page = cbt::Page(Fields(600));
    std::uint8_t store = 0, first = 0;
    // The first page accepted after the restart deletes all 75 old records and then stores its
    // own, leaving one.
    cb_page_accept(&page, &store, &first);
    EXPECT_EQ(store, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Ids(0), (std::vector<std::uint16_t>{600}));
    EXPECT_EQ(GroupRecords(), 1);
    CbPage back{};
    ASSERT_EQ(cbmm_page_read(600, 1, 0, 0, &back), 1);
    EXPECT_EQ(back.message_id, 600);
    // Once done, further pages keep the ones stored since.
    FillTo75(700, false);
    EXPECT_EQ(GroupRecords(), 75);
}

}  // namespace
