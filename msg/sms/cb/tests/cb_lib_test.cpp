// The cell broadcast library's plain parts: languages and their codes, the
// topics request, topic lists and sets, page parameters, reception context
// comparison, the sub-block search, the page message's bounds and the text
// helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cb_lib.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "sms_msg.h"
#include "sms_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using sms_test::Of;

// Takes over the message: its bytes are copied up to the length it reports and the message is
// freed, so the caller must not use it again.
Bytes MessageBytes(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// Counts the failed assertions a statement reports.
template <class F>
unsigned long Asserts(F f) {
    // Compares the counter before and after the call, so assertions reported earlier in the same
    // process do not disturb the result.
    const unsigned long before = host::assert_report_count();
    f();
    return host::assert_report_count() - before;
}

// Index k is bit k % 8 of byte k / 8, so 16 is the lowest bit of the third byte. The count is
// given separately and may differ from the number of bits set, which some cases rely on. Indexes
// must stay below 24.
CbLanguageSelection Selection(std::uint8_t count, std::initializer_list<unsigned> indexes) {
    CbLanguageSelection s{count, {0, 0, 0}};
    for (unsigned k : indexes) s.bitmap[k / 8] = static_cast<std::uint8_t>(s.bitmap[k / 8] | 1u << (k % 8));
    return s;
}

TEST(CbLanguages, IndexesTextsAndCodes) {
    // The position in this table is the language index: index 7 has code 1 and index 16 has code
    // 32.
    const std::uint8_t codes[17] = {15, 9, 10, 6, 7, 5, 0, 1, 3, 2, 4, 8, 11, 12, 14, 13, 32};
    for (std::uint8_t i = 0; i < 17; ++i) {
        // No code or index expected here equals 0xEE, so a function that returned true without
        // writing its result would be noticed.
        std::uint8_t code = 0xEE, index = 0xEE;
        std::uint16_t text = 0;
        ASSERT_TRUE(cb_lang_index_to_code(i, &code));
        EXPECT_EQ(code, codes[i]) << int(i);
        ASSERT_TRUE(cb_lang_index_to_text(i, &text));
        // The 17 texts run from 703 to 719 without a gap, which is why 702 and 720 are refused
        // below.
        EXPECT_EQ(text, 703 + i);
        ASSERT_TRUE(cb_lang_text_to_index(text, &index));
        EXPECT_EQ(index, i);
    }
    std::uint8_t byte = 0;
    std::uint16_t text = 0;
    EXPECT_FALSE(cb_lang_index_to_code(17, &byte));
    EXPECT_FALSE(cb_lang_index_to_text(17, &text));
    EXPECT_FALSE(cb_lang_text_to_index(702, &byte));
    EXPECT_FALSE(cb_lang_text_to_index(720, &byte));
}

TEST(CbLanguages, CodesOfASelection) {
    // Unused places are filled with 15, the code of index 0. Index 0 overrules other marked
    // languages and gives filter 0. A count of 0 gives the same result although bit 7 is set. With
    // five languages the filter stays 5, but the codes end after the first four.
    struct Case {
        const char* name;
        CbLanguageSelection selection;
        std::uint8_t filter;
        Bytes codes;
    } cases[] = {
        {"all languages", Selection(0, {0}), 0, {15, 15, 15, 15}},
        {"all languages with others marked", Selection(1, {0, 7}), 0, {15, 15, 15, 15}},
        {"English and Czech", Selection(2, {7, 16}), 2, {1, 32, 15, 15}},
        {"a fifth language ends the scan", Selection(5, {1, 2, 3, 4, 5}), 5, {9, 10, 6, 7}},
        {"none chosen", Selection(0, {7}), 0, {15, 15, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t filter = 0xEE;
        std::uint8_t* codes = nullptr;
        // The function allocates the four codes, so each round has to free them.
        ASSERT_TRUE(cb_lang_codes_get(&c.selection, &filter, &codes));
        EXPECT_EQ(filter, c.filter);
        EXPECT_EQ(Bytes(codes, codes + 4), c.codes);
        sms_buf_free(codes);
    }
}

TEST(CbRequests, RoutingOffIsElevenBytes) {
    EXPECT_EQ(MessageBytes(cb_routing_off_build()), (Bytes{0, 0x0B, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CbRequests, RoutingOnCarriesHighBytesThenLowBytesThenLanguages) {
    // The high bytes 01 03 come first and then the low bytes 02 04. Byte 5 holds the number of
    // topics and byte 6 the number of languages, and the lists start at byte 8.
    const std::uint16_t topics[2] = {0x0102, 0x0304};
    const std::uint8_t languages[2] = {1, 32};
    EXPECT_EQ(MessageBytes(cb_routing_on_build(topics, 2, languages, 2)),
              (Bytes{0, 0x0B, 1, 8, 0, 2, 2, 0, 0x01, 0x03, 0x02, 0x04, 1, 32}));
}

TEST(CbRequests, RoutingOnTakesAtMost48TopicsAndFourLanguages) {
    std::uint16_t topics[50];
    // All high bytes are 1 and each low byte equals the topic's position, so the last low byte
    // shows how many topics were taken.
    for (std::uint16_t i = 0; i < 50; ++i) topics[i] = static_cast<std::uint16_t>(0x100 + i);
    const std::uint8_t languages[5] = {1, 2, 3, 4, 5};
    for (std::uint16_t count : {47, 48, 49, 50}) {
        SCOPED_TRACE(count);
        const Bytes m = MessageBytes(cb_routing_on_build(topics, count, languages, 5));
        // For 49 topics n is 48: the message has 8 + 96 + 4 = 108 bytes, and its last low byte is
        // 47.
        const std::size_t n = std::min<std::size_t>(count, 48);
        ASSERT_EQ(m.size(), 8 + 2 * n + 4);
        EXPECT_EQ(m[5], n);
        EXPECT_EQ(m[6], 4);
        EXPECT_EQ(m[8 + n - 1], 0x01);
        EXPECT_EQ(m[8 + 2 * n - 1], static_cast<std::uint8_t>(n - 1));
        EXPECT_EQ(Bytes(m.end() - 4, m.end()), (Bytes{1, 2, 3, 4}));
        // The length function has to apply the same limits as the builder, as it is given the
        // uncut counts here.
        EXPECT_EQ(cb_routing_on_length(count, 5), m.size());
    }
}

TEST(CbLists, ThirtyEntriesWithoutDuplicates) {
    CbTopicList list{};
    // The values run down from 100 to 71, which puts 95 at position 5.
    for (std::uint16_t i = 0; i < 30; ++i) ASSERT_TRUE(cb_list_add(&list, static_cast<std::uint16_t>(100 - i)));
    // A value already present succeeds even in a full list, because nothing has to be added.
    EXPECT_TRUE(cb_list_add(&list, 100)) << "present";
    EXPECT_FALSE(cb_list_add(&list, 1)) << "a 31st";
    EXPECT_EQ(list.count, 30);
    std::uint16_t position = 0;
    EXPECT_TRUE(cb_list_find(&list, 95, &position));
    EXPECT_EQ(position, 5);
    // The position is input as well as output: the search starts there, so it has to be set before
    // each call. When nothing is found it ends up at the count, here 30.
    position = 6;
    EXPECT_FALSE(cb_list_find(&list, 95, &position)) << "searched from the position";
    EXPECT_EQ(position, 30);

    CbTopicList sorted{};
    // The second 7 is accepted but not stored again, so six calls leave five entries.
    for (std::uint16_t v : {50, 7, 300, 7, 0, 49}) ASSERT_TRUE(cb_list_insert_sorted(&sorted, v));
    EXPECT_EQ(std::vector<std::uint16_t>(sorted.ids, sorted.ids + sorted.count),
              (std::vector<std::uint16_t>{0, 7, 49, 50, 300}));
    for (std::uint16_t v = 1000; sorted.count < 30; ++v) ASSERT_TRUE(cb_list_insert_sorted(&sorted, v));
    EXPECT_FALSE(cb_list_insert_sorted(&sorted, 1));
    EXPECT_TRUE(cb_list_insert_sorted(&sorted, 49));
}

TEST(CbLists, PairsAndTheirEqualCounts) {
    CbTopicList ids{}, codes{};
    EXPECT_TRUE(cb_pair_add(&ids, 50, &codes, 1));
    EXPECT_TRUE(cb_pair_add(&ids, 50, &codes, 2));
    // A pair is a duplicate when both its values match. The pair (50, 2) was new, while this one
    // repeats the first.
    EXPECT_TRUE(cb_pair_add(&ids, 50, &codes, 1));
    EXPECT_EQ(ids.count, 2);
    std::uint16_t position = 0;
    EXPECT_TRUE(cb_pair_find(&ids, 50, &codes, 2, &position));
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(cb_pair_find(&ids, 51, &codes, 2, &position));
    EXPECT_EQ(position, 2);
    for (std::uint16_t i = 0; ids.count < 30; ++i) ASSERT_TRUE(cb_pair_add(&ids, 7, &codes, i));
    EXPECT_FALSE(cb_pair_add(&ids, 8, &codes, 0));
    // Both lists must have the same count. With 30 against 29 the call reports one assertion,
    // returns false and leaves the first list alone.
    codes.count = 29;
    EXPECT_EQ(Asserts([&] { EXPECT_FALSE(cb_pair_add(&ids, 9, &codes, 0)); }), 1u);
    EXPECT_EQ(ids.count, 30);
}

TEST(CbLists, RequestTopicsStopAt48) {
    std::uint16_t topics[48];
    std::uint16_t count = 0;
    for (std::uint16_t i = 0; i < 48; ++i) ASSERT_TRUE(cb_request_topic_add(topics, &count, i));
    // As with the lists, a topic already present succeeds at the limit of 48, while a new one is
    // refused.
    EXPECT_TRUE(cb_request_topic_add(topics, &count, 47));
    EXPECT_FALSE(cb_request_topic_add(topics, &count, 48));
    EXPECT_EQ(count, 48);
}

TEST(CbSets, BitsWithinTheSize) {
    CbTopicSet set;
    // Nine entries need two bytes, and entry 8 is the lowest bit of the second.
    cb_set_init(&set, 9);
    ASSERT_NE(set.bits, nullptr);
    EXPECT_EQ(set.size, 9);
    cb_set_add(&set, 8);
    cb_set_add(&set, 0);
    EXPECT_EQ(set.bits[0], 1);
    EXPECT_EQ(set.bits[1], 1);
    EXPECT_TRUE(cb_set_test(&set, 8));
    cb_set_remove(&set, 8);
    EXPECT_FALSE(cb_set_test(&set, 8));
    // The size counts entries and not bytes: 9 is refused although the second byte would have a
    // bit for it.
    EXPECT_EQ(Asserts([&] { EXPECT_FALSE(cb_set_test(&set, 9)); }), 1u);
    EXPECT_EQ(Asserts([&] { cb_set_add(&set, 9); }), 1u);
    EXPECT_EQ(set.bits[1], 0);
    cb_set_free(&set);
    EXPECT_EQ(set.bits, nullptr);
    EXPECT_EQ(set.size, 0);
    cb_set_init(&set, 0);
    EXPECT_EQ(set.bits, nullptr);
    EXPECT_EQ(set.size, 0);
}

TEST(CbPages, PageParameter) {
    // The high half is the current page, counted from 1, and the low half the total, so 0x23 gives
    // index 1 of 3. If either half is zero, the page counts as the only one. The two halves are
    // not checked against each other: 0xF1 gives index 14 with a total of 1.
    struct Case {
        std::uint8_t parameter, index, total;
    } cases[] = {{0x23, 1, 3}, {0x00, 0, 1}, {0x11, 0, 1}, {0x10, 0, 1}, {0x03, 0, 1}, {0xFF, 14, 15}, {0xF1, 14, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(cb_page_index(c.parameter), c.index) << std::hex << int(c.parameter);
        EXPECT_EQ(cb_page_total(c.parameter), c.total) << std::hex << int(c.parameter);
    }
}

TEST(CbPages, PositionComparison) {
    const std::uint8_t here[12] = {1, 2, 3, 4, 0x10, 0x20, 0x62, 0xF2, 0x10, 9, 9, 9};
    struct Case {
        int byte;
        std::uint8_t result;
    } cases[] = {{-1, 3}, {9, 3}, {11, 3}, {0, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 0}, {8, 0}};
    for (const Case& c : cases) {
        std::uint8_t there[12];
        std::memcpy(there, here, 12);
        // Flips one bit of a single byte. A change in bytes 0 to 3 gives 2, in 4 or 5 gives 1, and
        // in 6 to 8 gives 0. Bytes 9 to 11 play no part, so the result stays 3, as for equal
        // positions.
        if (c.byte >= 0) there[c.byte] ^= 0x01;
        EXPECT_EQ(cb_position_compare(here, there), c.result) << c.byte;
    }
}

TEST(CbPages, MessageBoundsAndSubBlockCount) {
    Bytes m(96, 0);
    m[1] = 0x0D;
    m[3] = 1;
    m[4] = 0x0E;
    m[5] = 92;
    m[6] = 0x12;
    m[7] = 0x34;
    m[8] = 0x00;
    m[9] = 0x32;
    m[10] = 0x0F;
    m[11] = 0x23;
    // Each content byte holds its place plus one, so the 82 at index 81 proves that the copy
    // reached the last byte.
    for (int i = 0; i < 82; ++i) m[12 + i] = static_cast<std::uint8_t>(i + 1);
    // The content ends at byte 93: 94 bytes are enough, 93 are not.
    CbPage* page = cb_page_from_bytes(m.data(), 94);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->serial, 0x1234);
    EXPECT_EQ(page->message_id, 50);
    EXPECT_EQ(page->dcs, 0x0F);
    EXPECT_EQ(page->page, 0x23);
    EXPECT_EQ(page->content[81], 82);
    sms_buf_free(page);
    EXPECT_EQ(cb_page_from_bytes(m.data(), 93), nullptr);
    // The number of sub-blocks in byte 3 has to be exactly 1 for a page message, so both
    // neighbours are refused.
    for (std::uint8_t count : {0, 2}) {
        Bytes other = m;
        other[3] = count;
        EXPECT_EQ(cb_page_from_bytes(other.data(), other.size()), nullptr) << int(count);
    }
    Bytes other = m;
    other[4] = 0x0D;
    EXPECT_EQ(cb_page_from_bytes(other.data(), other.size()), nullptr);
    // The KMF message's own length bounds the read.
    std::uint8_t* k = CM_KMFMes_Alloc(93);
    std::memcpy(k, m.data(), 93);
    // The buffer holds 93 bytes, one fewer than the content needs, and setting a length of 96 must
    // not change the refusal.
    CM_KMFMes_SetLength(k, 96);
    EXPECT_EQ(cb_page_from_kmf(k), nullptr);
    CM_KMFMes_Free(k);
}

TEST(CbPages, SubBlockSearch) {
    // Count at byte 3, sub-blocks from byte 4: 0x82 (8 bytes), 0x80 (4), 0x0A (4).
    const Bytes m = {0, 0x04, 0, 3, 0x82, 8, 1, 2, 3, 4, 5, 6, 0x80, 4, 0, 0, 0x0A, 4, 0, 0};
    // The descriptor gives the offset of the count and that of the first sub-block. Each
    // sub-block's second byte is its whole length, so the walk goes from 4 over 12 to 16.
    const std::uint8_t descriptor[2] = {3, 4};
    EXPECT_EQ(cb_subblock_find_in(m.data(), m.size(), descriptor, 0x0A), m.data() + 16);
    EXPECT_EQ(cb_subblock_find_in(m.data(), m.size(), descriptor, 0x82), m.data() + 4);
    EXPECT_EQ(cb_subblock_find_in(m.data(), m.size(), descriptor, 0x81), nullptr);
    Bytes fewer = m;
    fewer[3] = 2;
    EXPECT_EQ(cb_subblock_find_in(fewer.data(), fewer.size(), descriptor, 0x0A), nullptr) << "beyond the count";
    Bytes broken = m;
    // The 0x80 sub-block now has length 0, from which the walk could not advance, so the search
    // ends before it reaches 0x0A.
    broken[13] = 0;
    EXPECT_EQ(cb_subblock_find_in(broken.data(), broken.size(), descriptor, 0x0A), nullptr) << "a zero length";
    Bytes longer = m;
    // The last sub-block would now end at 16 + 8 = 24 in a message of 20 bytes, so it is not
    // returned although its type matches.
    longer[17] = 8;
    EXPECT_EQ(cb_subblock_find_in(longer.data(), longer.size(), descriptor, 0x0A), nullptr) << "past the message";
    EXPECT_EQ(cb_subblock_find_in(m.data(), 16, descriptor, 0x0A), nullptr) << "outside the size";
}

TEST(CbTexts, NumbersAndStrings) {
    ucs2_char text[16];
    cb_number_to_text(5, 3, '0', text);
    EXPECT_EQ(Of(text), u"005");
    // The width is a minimum: a longer number is not cut, and zero still gives one digit at width
    // 0.
    cb_number_to_text(1234, 3, '0', text);
    EXPECT_EQ(Of(text), u"1234");
    cb_number_to_text(0, 0, ' ', text);
    EXPECT_EQ(Of(text), u"0");
    cb_number_to_text(4294967295u, 12, ' ', text);
    EXPECT_EQ(Of(text), u"  4294967295");

    ucs2_char* part = cb_text_dup_n(sms_test::U(u"Weather"), 4);
    EXPECT_EQ(Of(part), u"Weat");
    ucs2_char* whole = cb_text_dup_n(sms_test::U(u"Sun"), 10);
    EXPECT_EQ(Of(whole), u"Sun");
    // The test frees just the final text: `part`, `whole` and `joined` are handed to cb_text_join
    // and not touched again. A null second text leaves the first as it was.
    ucs2_char* joined = cb_text_join(part, whole);
    EXPECT_EQ(Of(joined), u"WeatSun");
    ucs2_char* more = cb_text_join(joined, nullptr);
    EXPECT_EQ(Of(more), u"WeatSun");
    sms_buf_free(more);

    void* holder = nullptr;
    void* first = sms_buf_alloc(8);
    cb_state_attach(&holder, first);
    EXPECT_EQ(holder, first);
    void* second = sms_buf_alloc(8);
    // A second attach replaces the pointer in the holder, and attaching null empties it.
    cb_state_attach(&holder, second);
    EXPECT_EQ(holder, second);
    cb_state_attach(&holder, nullptr);
    EXPECT_EQ(holder, nullptr);
}

}  // namespace
