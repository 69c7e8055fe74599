// The service inbox store on a fresh data folder each: the stored SI and SL
// layouts, the SI list's links through appends and deletes, the string
// limits, expiry, the si-id rules, the SL add and eviction rules, the list
// items, the dates, the store check and reset, stored bytes that are no
// record, and the two inbox settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inbox_fuzz.h"
#include "inbox_lib.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

ucs2_char* Block(const std::u16string& s) {
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    std::memcpy(b, s.data(), s.size() * 2);
    b[s.size()] = 0;
    return b;
}

std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

InboxDate Date(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour = 0,
               std::uint8_t minute = 0, std::uint8_t second = 0) {
    return InboxDate{day, month, year, hour, minute, second, 0};
}

struct SiSpec {
    std::u16string text, href, siId;
    InboxDate created{}, expires{};
    std::uint8_t action = INBOX_SI_SIGNAL_MEDIUM;
    std::uint8_t isNew = 1;
};

InboxSi* MakeSi(const SiSpec& s) {
    InboxSi* si = InboxSi_New();
    si->isNew = s.isNew;
    si->action = s.action;
    si->created = s.created;
    si->expires = s.expires;
    if (!s.text.empty()) si->text = Block(s.text);
    if (!s.href.empty()) si->href = Block(s.href);
    if (!s.siId.empty()) si->siId = Block(s.siId);
    return si;
}

std::uint16_t AppendSi(const SiSpec& s) {
    InboxSi* si = MakeSi(s);
    std::uint16_t index = INBOX_SI_END;
    EXPECT_EQ(InboxSi_Append(si, &index), INBOX_OK);
    InboxSi_Free(si);
    return index;
}

// The texts of the stored SIs in list order.
std::vector<std::u16string> ListTexts() {
    std::vector<std::u16string> out;
    std::uint16_t at = INBOX_SI_END;
    InboxSi_HeadGet(&at);
    for (int i = 0; at != INBOX_SI_END && i < 20; ++i) {
        InboxSi* si = nullptr;
        if (InboxSi_Read(at, &si) != INBOX_OK) break;
        out.push_back(Text(si->text));
        at = si->next;
        InboxSi_Free(si);
    }
    return out;
}

Bytes Raw(std::uint8_t group, std::uint16_t index) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, index, &size) != PMM_OK) return {};
    Bytes b(size);
    pmm_record_read(group, index, 0, static_cast<std::int32_t>(size), b.data());
    return b;
}

void WriteRaw(std::uint8_t group, std::uint16_t index, const Bytes& bytes) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(b, bytes.data(), bytes.size());
    ASSERT_EQ(pmm_record_write(group, index, b, static_cast<std::int32_t>(bytes.size())), PMM_OK);
}

std::uint16_t AddSl(std::uint8_t action, const std::u16string& url, InboxDate date, std::uint8_t* result = nullptr) {
    InboxSl* sl = InboxSl_New();
    sl->action = action;
    sl->date = date;
    sl->isNew = 1;
    if (!url.empty()) sl->url = Block(url);
    std::uint16_t index = INBOX_SI_END;
    const std::uint8_t r = InboxSl_Add(sl, &index);
    if (result) *result = r;
    InboxSl_Free(sl);
    return index;
}

struct SlSeen {
    std::uint8_t action;
    std::u16string url;
    bool operator==(const SlSeen&) const = default;
};

std::vector<SlSeen> Sls() {
    std::vector<SlSeen> out;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(INBOX_SL_GROUP, &cursor) == PMM_OK && cursor != PMM_CURSOR_NONE) {
        InboxSl* sl = nullptr;
        if (InboxSl_Read(cursor, &sl) != INBOX_OK) continue;
        out.push_back({sl->action, Text(sl->url)});
        InboxSl_Free(sl);
    }
    return out;
}

class InboxStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        ASSERT_EQ(Inbox_StoreCheck(), INBOX_OK);
    }
    void TearDown() override { pmm_stop(); }
};

// ---- Stored layouts ----

TEST_F(InboxStoreTest, SiRecordLayoutAndRoundTrip) {
    SiSpec s;
    s.text = u"Hi";
    s.href = u"h";
    s.siId = u"id";
    s.created = Date(2003, 12, 25, 1, 2, 3);
    s.expires = Date(0x0102, 4, 5, 6, 7, 8);
    s.action = INBOX_SI_SIGNAL_HIGH;
    const std::uint16_t first = AppendSi(s);
    ASSERT_EQ(first, 1);  // SIs are created from 1
    // next (big-endian), new, created, 0, expiry, 0, action, href, text, si-id.
    const Bytes expected = {0xFF, 0xFF, 1, 25, 12, 0x07, 0xD3, 1, 2, 3, 0, 5, 4, 0x01, 0x02, 6, 7, 8, 0, 8,
                            'h', 0, 0, 0, 'H', 0, 'i', 0, 0, 0, 'i', 0, 'd', 0, 0, 0};
    EXPECT_EQ(Raw(INBOX_SI_GROUP, first), expected);
    EXPECT_EQ(expected.size(), 26u + 2 * (1 + 2 + 2));

    // The list head in host byte order.
    std::uint16_t head = 0;
    ASSERT_EQ(pmm_record_read(INBOX_SI_GROUP, 0, 0, 2, &head), PMM_OK);
    EXPECT_EQ(head, first);

    InboxSi* si = nullptr;
    ASSERT_EQ(InboxSi_Read(first, &si), INBOX_OK);
    EXPECT_EQ(si->next, INBOX_SI_END);
    EXPECT_EQ(si->isNew, 1);
    EXPECT_EQ(si->action, INBOX_SI_SIGNAL_HIGH);
    EXPECT_EQ(InboxDate_Compare(&si->created, &s.created), 2);
    EXPECT_EQ(InboxDate_Compare(&si->expires, &s.expires), 2);
    EXPECT_EQ(Text(si->text), u"Hi");
    EXPECT_EQ(Text(si->href), u"h");
    EXPECT_EQ(Text(si->siId), u"id");
    InboxSi_Free(si);

    // Absent strings are written empty and read back absent.
    const std::uint16_t second = AppendSi(SiSpec{});
    EXPECT_EQ(Raw(INBOX_SI_GROUP, second).size(), 26u);
    ASSERT_EQ(InboxSi_Read(second, &si), INBOX_OK);
    EXPECT_EQ(si->text, nullptr);
    EXPECT_EQ(si->href, nullptr);
    EXPECT_EQ(si->siId, nullptr);
    InboxSi_Free(si);
}

TEST_F(InboxStoreTest, SlRecordLayoutAndRoundTrip) {
    std::uint8_t result = 0;
    const std::uint16_t index = AddSl(INBOX_SL_EXECUTE_HIGH, u"ab", Date(2004, 2, 29, 23, 59, 58), &result);
    EXPECT_EQ(result, INBOX_SL_ADD_STORED);
    EXPECT_EQ(index, 0);  // SLs are created from 0
    const Bytes expected = {6, 1, 29, 2, 0x07, 0xD4, 23, 59, 58, 0, 'a', 0, 'b', 0, 0, 0};
    EXPECT_EQ(Raw(INBOX_SL_GROUP, index), expected);

    ASSERT_EQ(InboxSl_NewFlagSet(index, 0), INBOX_OK);
    InboxSl* sl = nullptr;
    ASSERT_EQ(InboxSl_Read(index, &sl), INBOX_OK);
    EXPECT_EQ(sl->action, INBOX_SL_EXECUTE_HIGH);
    EXPECT_EQ(sl->isNew, 0);
    EXPECT_EQ(sl->date.year, 2004);
    EXPECT_EQ(sl->date.second, 58);
    EXPECT_EQ(Text(sl->url), u"ab");
    InboxSl_Free(sl);
}

// ---- SI list ----

TEST_F(InboxStoreTest, ListKeepsArrivalOrderThroughDeletes) {
    std::uint16_t head = 0;
    EXPECT_EQ(InboxSi_HeadGet(&head), INBOX_END);
    EXPECT_EQ(head, INBOX_SI_END);
    const std::uint16_t a = AppendSi({u"a"});
    const std::uint16_t b = AppendSi({u"b"});
    const std::uint16_t c = AppendSi({u"c"});
    EXPECT_EQ(InboxSi_Count(), 3);
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    std::uint16_t next = 0;
    ASSERT_EQ(InboxSi_NextGet(a, &next), INBOX_OK);
    EXPECT_EQ(next, b);

    // A middle one: its predecessor takes its next.
    ASSERT_EQ(InboxSi_Delete(b), INBOX_OK);
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"a", u"c"}));
    ASSERT_EQ(InboxSi_NextGet(a, &next), INBOX_OK);
    EXPECT_EQ(next, c);
    // The first: the second becomes the head.
    ASSERT_EQ(InboxSi_Delete(a), INBOX_OK);
    ASSERT_EQ(InboxSi_HeadGet(&head), INBOX_OK);
    EXPECT_EQ(head, c);
    // The only one: the head is 0xFFFF again.
    ASSERT_EQ(InboxSi_Delete(c), INBOX_OK);
    EXPECT_EQ(InboxSi_HeadGet(&head), INBOX_END);
    EXPECT_EQ(head, INBOX_SI_END);
    EXPECT_EQ(InboxSi_Count(), 0);
    // Deleted records, the head and the end are not found.
    EXPECT_EQ(InboxSi_Delete(c), INBOX_END);
    InboxSi* si = nullptr;
    EXPECT_EQ(InboxSi_Read(0, &si), INBOX_END);
    EXPECT_EQ(InboxSi_Read(INBOX_SI_END, &si), INBOX_END);
    EXPECT_EQ(InboxSi_Read(c, &si), INBOX_END);
    EXPECT_EQ(si, nullptr);
    // An index freed by a delete is reused, at the end of the list.
    AppendSi({u"d"});
    AppendSi({u"e"});
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"d", u"e"}));
}

TEST_F(InboxStoreTest, RewriteKeepsThePlaceInTheList) {
    AppendSi({u"a"});
    const std::uint16_t b = AppendSi({u"b"});
    AppendSi({u"c"});
    InboxSi* si = nullptr;
    ASSERT_EQ(InboxSi_Read(b, &si), INBOX_OK);
    si->isNew = 0;
    si->next = INBOX_SI_END;  // not what is stored: the stored next stays
    ASSERT_EQ(InboxSi_Rewrite(b, si), INBOX_OK);
    InboxSi_Free(si);
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    ASSERT_EQ(InboxSi_Read(b, &si), INBOX_OK);
    EXPECT_EQ(si->isNew, 0);
    InboxSi_Free(si);
}

TEST_F(InboxStoreTest, TenOfTheLongestFitAndAnEleventhDoesNot) {
    SiSpec longest;
    longest.text = std::u16string(INBOX_SI_TEXT_MAX, u't');
    longest.href = std::u16string(INBOX_HREF_MAX, u'h');
    longest.siId = std::u16string(INBOX_SI_ID_MAX, u'i');
    for (int i = 0; i < INBOX_SI_MAX; ++i) {
        InboxSi* si = MakeSi(longest);
        ASSERT_EQ(InboxSi_Append(si), INBOX_OK) << i;
        InboxSi_Free(si);
    }
    EXPECT_EQ(Raw(INBOX_SI_GROUP, 10).size(), INBOX_SI_RECORD_MAX);
    InboxSi* si = MakeSi({u"x"});
    std::uint16_t index = 0;
    EXPECT_EQ(InboxSi_Append(si, &index), INBOX_NO_SPACE);
    EXPECT_EQ(index, INBOX_SI_END);
    InboxSi_Free(si);
    EXPECT_EQ(InboxSi_Count(), INBOX_SI_MAX);
    EXPECT_EQ(ListTexts().size(), 10u);
}

TEST_F(InboxStoreTest, StringsAreCutToTheirLimits) {
    struct Case {
        std::size_t text, href, siId;
        std::size_t keptText, keptHref, keptId;
    };
    const Case cases[] = {
        {160, 255, 255, 160, 255, 255},
        {161, 256, 256, 160, 255, 255},
        {200, 1, 1, 160, 1, 1},
    };
    for (const Case& c : cases) {
        SiSpec s;
        s.text = std::u16string(c.text, u'a');
        s.href = std::u16string(c.href, u'b');
        s.siId = std::u16string(c.siId, u'c');
        const std::uint16_t index = AppendSi(s);
        InboxSi* si = nullptr;
        ASSERT_EQ(InboxSi_Read(index, &si), INBOX_OK);
        EXPECT_EQ(Text(si->text).size(), c.keptText) << c.text;
        EXPECT_EQ(Text(si->href).size(), c.keptHref) << c.href;
        EXPECT_EQ(Text(si->siId).size(), c.keptId) << c.siId;
        InboxSi_Free(si);
    }
    for (std::size_t n : {255u, 256u}) {
        InboxSl* sl = InboxSl_New();
        sl->action = INBOX_SL_CACHE;
        sl->url = Block(std::u16string(n, n == 255 ? u'x' : u'y'));
        std::uint16_t index = 0;
        ASSERT_EQ(InboxSl_Add(sl, &index), INBOX_SL_ADD_STORED);
        InboxSl_Free(sl);
        ASSERT_EQ(InboxSl_Read(index, &sl), INBOX_OK);
        EXPECT_EQ(Text(sl->url).size(), 255u) << n;
        InboxSl_Free(sl);
    }
}

TEST_F(InboxStoreTest, PurgeDeletesOnlySetExpiriesBeforeNow) {
    const InboxDate now = Date(2005, 6, 15, 12, 0, 0);
    SiSpec none{u"none"}, before{u"before"}, equal{u"equal"}, after{u"after"}, secondBefore{u"second before"};
    before.expires = Date(2005, 6, 15, 11, 59, 59);
    equal.expires = now;
    after.expires = Date(2005, 6, 15, 12, 0, 1);
    secondBefore.expires = Date(2004, 12, 31);
    for (const SiSpec* s : {&before, &none, &equal, &secondBefore, &after}) AppendSi(*s);
    ASSERT_EQ(InboxSi_PurgeExpired(&now), INBOX_OK);
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"none", u"equal", u"after"}));
}

TEST_F(InboxStoreTest, SiIdRules) {
    struct Case {
        const char* name;
        std::uint8_t action;
        InboxDate created;
        std::vector<std::u16string> kept;  // the list afterwards
        bool discarded;
    };
    // Stored: "x1" id A created 2004-01-01, "y" id B, "x2" id A without a
    // created date, "x3" id A created 2004-06-01.
    const Case cases[] = {
        {"delete removes every dated and undated one", INBOX_SI_DELETE, Date(2000, 1, 1), {u"y"}, false},
        {"later replaces the first dated one and stops", INBOX_SI_SIGNAL_LOW, Date(2004, 1, 2),
         {u"y", u"x2", u"x3"}, false},
        {"equal is discarded", INBOX_SI_SIGNAL_LOW, Date(2004, 1, 1), {u"x1", u"y", u"x2", u"x3"}, true},
        {"earlier is discarded", INBOX_SI_SIGNAL_LOW, Date(2003, 1, 1), {u"x1", u"y", u"x2", u"x3"}, true},
        {"no created date is earlier", INBOX_SI_SIGNAL_LOW, InboxDate{}, {u"x1", u"y", u"x2", u"x3"}, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Inbox_StoreReset(), INBOX_OK);
        SiSpec x1{u"x1", {}, u"A"}, y{u"y", {}, u"B"}, x2{u"x2", {}, u"A"}, x3{u"x3", {}, u"A"};
        x1.created = Date(2004, 1, 1);
        y.created = Date(2004, 1, 1);
        x3.created = Date(2004, 6, 1);
        for (const SiSpec* s : {&x1, &y, &x2, &x3}) AppendSi(*s);
        SiSpec n{u"new", {}, u"A"};
        n.action = c.action;
        n.created = c.created;
        InboxSi* si = MakeSi(n);
        ASSERT_EQ(InboxSi_ReplaceById(si), INBOX_OK) << c.name;
        EXPECT_EQ(ListTexts(), c.kept) << c.name;
        EXPECT_EQ(si->action == INBOX_SI_DISCARDED, c.discarded) << c.name;
        InboxSi_Free(si);
    }
    // Without an si-id nothing happens.
    ASSERT_EQ(Inbox_StoreReset(), INBOX_OK);
    AppendSi({u"a"});
    InboxSi* si = MakeSi({u"b"});
    si->action = INBOX_SI_DELETE;
    EXPECT_EQ(InboxSi_ReplaceById(si), INBOX_OK);
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"a"}));
    InboxSi_Free(si);
}

TEST_F(InboxStoreTest, ListItems) {
    struct Case {
        std::u16string text, href;
        std::u16string title;
        std::uint8_t openable;
    };
    const Case cases[] = {
        {u"Mail", u"http://a.b/c", u"Mail", 1},
        {u"", u"http://a.b/c//d", u"a.b/c//d", 1},
        {u"", u"a.b/c", u"a.b/c", 1},
        {u"", u"", u"", 0},
        {u"Text", u"", u"Text", 0},
    };
    for (const Case& c : cases) {
        SiSpec s{c.text, c.href};
        s.created = Date(2003, 12, 25);
        s.action = INBOX_SI_SIGNAL_LOW;
        InboxSi* si = MakeSi(s);
        InboxListItem item{};
        ASSERT_EQ(InboxSi_SummaryMake(si, 7, &item), INBOX_OK);
        EXPECT_EQ(item.index, 7);
        EXPECT_EQ(item.isNew, 1);
        EXPECT_EQ(item.openable, c.openable) << std::string(c.href.begin(), c.href.end());
        EXPECT_EQ(item.action, INBOX_SI_SIGNAL_LOW);
        EXPECT_EQ(item.isSl, 0);
        EXPECT_EQ(item.date.year, 2003);
        ASSERT_NE(item.text, nullptr);  // a null text would end a list
        EXPECT_EQ(Text(item.text), c.title);
        os_block_dealloc(item.text);
        InboxSi_Free(si);
    }
    InboxSl* sl = InboxSl_New();
    sl->action = INBOX_SL_CACHE;
    sl->date = Date(2004, 1, 1);
    sl->url = Block(u"http://x/");
    auto* list = static_cast<InboxListItem*>(os_block_alloc(2 * sizeof(InboxListItem)));
    std::memset(list, 0, 2 * sizeof(InboxListItem));
    ASSERT_EQ(InboxSl_SummaryMake(sl, 3, &list[0]), INBOX_OK);
    EXPECT_EQ(list[0].isSl, 1);
    EXPECT_EQ(list[0].openable, 1);
    EXPECT_EQ(list[0].action, INBOX_SL_CACHE);
    EXPECT_EQ(Text(list[0].text), u"http://x/");
    InboxList_Free(list);
    InboxSl_Free(sl);
}

// ---- SL store ----

TEST_F(InboxStoreTest, SlSameUrlRules) {
    struct Case {
        std::uint8_t stored, added;
        std::uint8_t result;
        std::vector<SlSeen> after;
    };
    constexpr std::uint8_t L = INBOX_SL_EXECUTE_LOW, H = INBOX_SL_EXECUTE_HIGH, C = INBOX_SL_CACHE;
    const Case cases[] = {
        {H, L, INBOX_SL_ADD_NOT_STORED, {{H, u"u"}}},
        {L, H, INBOX_SL_ADD_REPLACED, {{H, u"u"}}},
        {L, L, INBOX_SL_ADD_REPLACED, {{L, u"u"}}},
        {H, H, INBOX_SL_ADD_REPLACED, {{H, u"u"}}},
        {C, C, INBOX_SL_ADD_REPLACED, {{C, u"u"}}},
        {C, L, INBOX_SL_ADD_STORED, {{C, u"u"}, {L, u"u"}}},
        {H, C, INBOX_SL_ADD_STORED, {{H, u"u"}, {C, u"u"}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Inbox_StoreReset(), INBOX_OK);
        AddSl(c.stored, u"u", Date(2004, 1, 1));
        AddSl(c.added, u"other", Date(2004, 1, 1));
        std::uint8_t result = 0;
        AddSl(c.added, u"u", Date(2004, 1, 2), &result);
        EXPECT_EQ(result, c.result) << int(c.stored) << " then " << int(c.added);
        std::vector<SlSeen> after;
        for (const SlSeen& s : Sls())
            if (s.url == u"u") after.push_back(s);
        EXPECT_EQ(after, c.after) << int(c.stored) << " then " << int(c.added);
    }
}

TEST_F(InboxStoreTest, SlFullStoreEvictsByTheNewOnesRow) {
    constexpr std::uint8_t L = INBOX_SL_EXECUTE_LOW, H = INBOX_SL_EXECUTE_HIGH, C = INBOX_SL_CACHE;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stored;  // dated 1..10 January in this order
        std::uint8_t added;
        std::uint8_t result;
        int evicted;  // position in `stored`, -1 none
    };
    const std::vector<std::uint8_t> allHigh(10, H);
    const std::vector<std::uint8_t> mixed = {H, L, H, C, L, C, H, H, H, H};
    const std::vector<std::uint8_t> noCache = {H, H, L, H, L, H, H, H, H, H};
    const std::vector<std::uint8_t> allLow(10, L);
    const Case cases[] = {
        {"low among high only", allHigh, L, INBOX_SL_ADD_NOT_STORED, -1},
        {"high among high evicts the oldest high", allHigh, H, INBOX_SL_ADD_STORED, 0},
        {"low evicts the oldest cache first", mixed, L, INBOX_SL_ADD_STORED, 3},
        {"high evicts the oldest cache first", mixed, H, INBOX_SL_ADD_STORED, 3},
        {"cache evicts the oldest cache", mixed, C, INBOX_SL_ADD_STORED, 3},
        {"low without cache evicts the oldest low", noCache, L, INBOX_SL_ADD_STORED, 2},
        {"high without cache evicts the oldest low", noCache, H, INBOX_SL_ADD_STORED, 2},
        {"cache without cache", noCache, C, INBOX_SL_ADD_NOT_STORED, -1},
        {"high among low evicts the oldest low", allLow, H, INBOX_SL_ADD_STORED, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Inbox_StoreReset(), INBOX_OK);
        std::vector<SlSeen> expected;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            const std::u16string url = u"u" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            std::uint8_t result = 0;
            AddSl(c.stored[i], url, Date(2004, 1, static_cast<std::uint8_t>(i + 1)), &result);
            ASSERT_EQ(result, INBOX_SL_ADD_STORED) << c.name;
            if (static_cast<int>(i) != c.evicted) expected.push_back({c.stored[i], url});
        }
        std::uint8_t result = 0;
        AddSl(c.added, u"new", Date(2004, 2, 1), &result);
        EXPECT_EQ(result, c.result) << c.name;
        if (c.result == INBOX_SL_ADD_STORED) expected.push_back({c.added, u"new"});
        std::vector<SlSeen> seen = Sls();
        // Records are reused: compare as sets of (action, url).
        for (const SlSeen& e : expected)
            EXPECT_NE(std::find(seen.begin(), seen.end(), e), seen.end()) << c.name;
        EXPECT_EQ(seen.size(), expected.size()) << c.name;
        EXPECT_EQ(InboxSl_Count(), expected.size()) << c.name;
    }
}

TEST_F(InboxStoreTest, SlQueries) {
    constexpr std::uint8_t L = INBOX_SL_EXECUTE_LOW, H = INBOX_SL_EXECUTE_HIGH, C = INBOX_SL_CACHE;
    const std::uint16_t c1 = AddSl(C, u"c1", Date(2004, 3, 1));
    const std::uint16_t l1 = AddSl(L, u"l1", Date(2004, 2, 1));
    const std::uint16_t h1 = AddSl(H, u"h1", Date(2004, 2, 1));
    const std::uint16_t c2 = AddSl(C, u"c2", Date(2004, 1, 1));
    const std::uint16_t c3 = AddSl(C, u"c3", Date(2004, 1, 1));
    EXPECT_EQ(InboxSl_Count(), 5);
    EXPECT_EQ(InboxSl_CountByAction(C), 3);
    EXPECT_EQ(InboxSl_CountByAction(L), 1);
    std::uint16_t indexes[10] = {};
    ASSERT_EQ(InboxSl_IndexList(1, indexes, 10), 3);
    EXPECT_EQ(std::vector<std::uint16_t>(indexes, indexes + 3), (std::vector<std::uint16_t>{c1, c2, c3}));
    ASSERT_EQ(InboxSl_IndexList(0, indexes, 10), 2);
    EXPECT_EQ(std::vector<std::uint16_t>(indexes, indexes + 2), (std::vector<std::uint16_t>{l1, h1}));
    EXPECT_EQ(InboxSl_IndexList(1, indexes, 2), 2);

    // The earliest, the first found among equal dates.
    InboxSl* sl = nullptr;
    std::uint16_t index = 0;
    ASSERT_EQ(InboxSl_OldestByAction(C, &sl, &index), INBOX_OK);
    EXPECT_EQ(index, c2);
    EXPECT_EQ(Text(sl->url), u"c2");
    InboxSl_Free(sl);
    ASSERT_EQ(InboxSl_Delete(l1), INBOX_OK);
    EXPECT_EQ(InboxSl_OldestByAction(L, &sl, &index), INBOX_END);
    EXPECT_EQ(sl, nullptr);

    // By action and URL: the action must match too.
    EXPECT_EQ(InboxSl_DeleteByUrl(L, reinterpret_cast<const ucs2_char*>(u"h1")), INBOX_END);
    EXPECT_EQ(InboxSl_DeleteByUrl(H, reinterpret_cast<const ucs2_char*>(u"h1")), INBOX_OK);
    EXPECT_EQ(InboxSl_Read(h1, &sl), INBOX_END);
    EXPECT_EQ(InboxSl_Delete(h1), INBOX_END);
    EXPECT_EQ(InboxSl_NewFlagSet(h1, 0), INBOX_END);
    EXPECT_EQ(InboxSl_Count(), 3);
}

// ---- Dates ----

TEST(InboxDateTest, CompareAndValidity) {
    struct Cmp {
        InboxDate a, b;
        std::uint8_t result;
    };
    const Cmp cmps[] = {
        {Date(2004, 1, 1), Date(2004, 1, 1), 2},
        {Date(2003, 12, 31, 23, 59, 59), Date(2004, 1, 1), 0},
        {Date(2004, 2, 1), Date(2004, 1, 31), 1},
        {Date(2004, 1, 2), Date(2004, 1, 1, 23), 1},
        {Date(2004, 1, 1, 1), Date(2004, 1, 1, 0, 59), 1},
        {Date(2004, 1, 1, 0, 1), Date(2004, 1, 1, 0, 0, 59), 1},
        {Date(2004, 1, 1, 0, 0, 1), Date(2004, 1, 1, 0, 0, 2), 0},
    };
    for (const Cmp& c : cmps) EXPECT_EQ(InboxDate_Compare(&c.a, &c.b), c.result);

    struct Valid {
        InboxDate date;
        bool valid;
    };
    const Valid valids[] = {
        {Date(2050, 12, 31, 23, 59, 59), true}, {Date(2051, 1, 1), false},
        {Date(2004, 2, 29), true},              {Date(2003, 2, 29), false},
        {Date(2000, 2, 29), true},              {Date(2100 - 200, 2, 29), false},
        {Date(2003, 2, 28), true},              {Date(2003, 4, 31), false},
        {Date(2003, 12, 31), true},             {Date(2003, 13, 1), false},
        {Date(2003, 0, 1), false},              {Date(2003, 1, 0), false},
        {Date(2003, 1, 1, 24), false},          {Date(2003, 1, 1, 0, 60), false},
        {Date(2003, 1, 1, 0, 0, 60), false},
    };
    for (const Valid& v : valids)
        EXPECT_EQ(InboxDate_IsValid(&v.date), v.valid)
            << v.date.year << "-" << int(v.date.month) << "-" << int(v.date.day) << " " << int(v.date.hour) << ":"
            << int(v.date.minute) << ":" << int(v.date.second);
}

// ---- Whole store and stored bytes ----

TEST_F(InboxStoreTest, CheckResetsOnlyAStoreWithoutList) {
    // The fixture's check wrote the empty head.
    EXPECT_EQ(Raw(INBOX_SI_GROUP, 0), (Bytes{0xFF, 0xFF}));
    AppendSi({u"kept"});
    AddSl(INBOX_SL_CACHE, u"c", Date(2004, 1, 1));
    ASSERT_EQ(Inbox_StoreCheck(), INBOX_OK);
    EXPECT_EQ(ListTexts(), (std::vector<std::u16string>{u"kept"}));
    EXPECT_EQ(InboxSl_Count(), 1);

    // A head that cannot be read: both groups start empty.
    ASSERT_EQ(pmm_record_delete(INBOX_SI_GROUP, 0), PMM_OK);
    ASSERT_EQ(Inbox_StoreCheck(), INBOX_OK);
    EXPECT_EQ(InboxSi_Count(), 0);
    EXPECT_EQ(InboxSl_Count(), 0);
    EXPECT_EQ(Raw(INBOX_SI_GROUP, 0), (Bytes{0xFF, 0xFF}));

    AppendSi({u"a"});
    AddSl(INBOX_SL_CACHE, u"c", Date(2004, 1, 1));
    ASSERT_EQ(Inbox_StoreReset(), INBOX_OK);
    EXPECT_EQ(InboxSi_Count(), 0);
    EXPECT_EQ(InboxSl_Count(), 0);
}

TEST_F(InboxStoreTest, StoredBytesThatAreNoRecord) {
    const std::uint16_t si = AppendSi({u"ok", u"h", u"i"});
    const std::uint16_t sl = AddSl(INBOX_SL_CACHE, u"u", Date(2004, 1, 1));
    Bytes good = Raw(INBOX_SI_GROUP, si);
    struct Case {
        const char* name;
        Bytes bytes;
        bool readable;
    };
    Bytes lastUnterminated = good;
    lastUnterminated.resize(good.size() - 2);  // the si-id without its terminator
    Bytes oddEnd = good;
    oddEnd.resize(good.size() - 1);
    const Case cases[] = {
        {"whole", good, true},
        {"fixed part only, no strings", Bytes(good.begin(), good.begin() + 20), false},
        {"25 bytes", Bytes(good.begin(), good.begin() + 25), false},
        {"last string unterminated", lastUnterminated, false},
        {"odd length", oddEnd, false},
    };
    for (const Case& c : cases) {
        InboxSi decoded{};
        EXPECT_EQ(InboxSi_Decode(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), &decoded), c.readable)
            << c.name;
        EXPECT_EQ(decoded.href == nullptr && decoded.text == nullptr && decoded.siId == nullptr, !c.readable)
            << c.name;
        for (ucs2_char* s : {decoded.href, decoded.text, decoded.siId})
            if (s) os_block_dealloc(s);
    }
    // A damaged record is reported, and a walk over it ends.
    WriteRaw(INBOX_SI_GROUP, si, lastUnterminated);
    InboxSi* record = nullptr;
    EXPECT_EQ(InboxSi_Read(si, &record), INBOX_PMM_ERROR);
    EXPECT_EQ(record, nullptr);
    const InboxDate now = Date(2005, 1, 1);
    EXPECT_EQ(InboxSi_PurgeExpired(&now), INBOX_PMM_ERROR);

    // An SL without its URL's terminator.
    Bytes slBytes = Raw(INBOX_SL_GROUP, sl);
    slBytes.resize(slBytes.size() - 2);
    InboxSl decoded{};
    EXPECT_FALSE(InboxSl_Decode(slBytes.data(), static_cast<std::uint32_t>(slBytes.size()), &decoded));
    EXPECT_EQ(decoded.url, nullptr);
    WriteRaw(INBOX_SL_GROUP, sl, slBytes);
    InboxSl* slRecord = nullptr;
    EXPECT_EQ(InboxSl_Read(sl, &slRecord), INBOX_PMM_ERROR);
    EXPECT_EQ(InboxSl_CountByAction(INBOX_SL_CACHE), 0);
}

TEST_F(InboxStoreTest, ALoopingListEndsItsWalks) {
    const std::uint16_t a = AppendSi({u"a"});
    const std::uint16_t b = AppendSi({u"b"});
    ASSERT_EQ(InboxSi_NextSet(b, a), INBOX_OK);
    InboxSi* si = MakeSi({u"c"});
    EXPECT_EQ(InboxSi_Append(si), INBOX_PMM_ERROR);
    si->siId = Block(u"x");
    EXPECT_EQ(InboxSi_ReplaceById(si), INBOX_OK);
    InboxSi_Free(si);
    const InboxDate now = Date(2005, 1, 1);
    EXPECT_EQ(InboxSi_PurgeExpired(&now), INBOX_OK);
}

// The record fuzz target's seeds through the store: whole records readable,
// cut ones not, nothing left allocated, the store empty afterwards.
TEST_F(InboxStoreTest, FuzzSeedsReplay) {
    struct Seed {
        const char* name;
        unsigned readable;  // bit 0 as SI, bit 1 as SL; 4 either
    };
    const Seed seeds[] = {
        {"si_full", 1}, {"si_empty", 1}, {"si_loop", 1}, {"si_cut", 0}, {"sl_high", 2}, {"sl_cache", 2}, {"sl_cut", 0},
    };
    for (const Seed& s : seeds) {
        std::ifstream file(std::string(R740_INBOX_SEED_DIR "/record/") + s.name, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty()) << s.name;
        const std::uint32_t before = inbox_fuzz_live_blocks();
        const unsigned readable = inbox_fuzz_record(bytes.data(), bytes.size());
        EXPECT_EQ(readable & s.readable, s.readable) << s.name;
        if (std::string(s.name).find("cut") != std::string::npos)
            EXPECT_EQ(readable & (std::string(s.name)[1] == 'i' ? 1u : 2u), 0u) << s.name;
        EXPECT_EQ(inbox_fuzz_live_blocks(), before) << s.name;
        EXPECT_EQ(InboxSi_Count(), 0) << s.name;
        EXPECT_EQ(InboxSl_Count(), 0) << s.name;
    }
}

// ---- Settings ----

TEST_F(InboxStoreTest, SettingsAreBytesFiveAndSixOfTheEnvironmentRecord) {
    std::uint8_t on = 9, autoSl = 9;
    ASSERT_EQ(InboxSett_Read(&on, &autoSl), 0);
    EXPECT_EQ(autoSl, 0);  // automatic handling is off by default
    ASSERT_EQ(InboxSett_Write(0x0001), 0);
    Bytes before = Raw(76, 0);
    ASSERT_EQ(before.size(), 522u);
    EXPECT_EQ(before[5], 1);
    EXPECT_EQ(before[6], 0);
    ASSERT_EQ(InboxSett_Write(0x0100), 0);
    ASSERT_EQ(InboxSett_Read(&on, &autoSl), 0);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(autoSl, 1);
    // The rest of the record stays.
    Bytes after = Raw(76, 0);
    before[5] = 0;
    before[6] = 1;
    EXPECT_EQ(after, before);
}

}  // namespace
