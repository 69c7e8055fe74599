// The bookmark store on a fresh data folder each test, the permanent memory
// real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookmark_store.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "ucs2_block.h"

namespace {

const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

std::u16string TitleText(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

std::vector<std::uint8_t> Raw(std::uint16_t record) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(BOOKMARK_GROUP, record, &size) != PMM_OK) return {};
    std::vector<std::uint8_t> b(size);
    pmm_record_read(BOOKMARK_GROUP, record, 0, static_cast<std::int32_t>(size), b.data());
    return b;
}

class BookmarkStore : public ::testing::Test {
protected:
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        BookmarkStore_Init();
    }
    void TearDown() override { pmm_stop(); }

    static std::uint16_t Add(const std::u16string& url, const std::u16string& title,
                             std::uint16_t kind = BOOKMARK_KIND_BROWSER) {
        Bookmark* e = nullptr;
        EXPECT_EQ(Bookmark_NewWithKind(&e, U(url), U(title), kind), BOOKMARK_STORE_DONE);
        EXPECT_EQ(BookmarkStore_Append(e), BOOKMARK_STORE_DONE);
        std::uint16_t last = 0;
        EXPECT_EQ(BookmarkStore_FindLast(&last), BOOKMARK_STORE_DONE);
        return last;
    }
    // The titles in list order, walked from the head.
    static std::vector<std::u16string> Titles() {
        std::vector<std::u16string> out;
        std::uint16_t at = 0;
        if (BookmarkStore_GetFirst(&at) != BOOKMARK_STORE_DONE) return out;
        while (at != BOOKMARK_INDEX_END && out.size() < 64) {
            Bookmark* e = nullptr;
            if (BookmarkStore_ReadEntry(&e, at) != BOOKMARK_STORE_DONE) break;
            out.push_back(TitleText(e->title));
            at = e->next;
            Bookmark_Delete(e);
        }
        return out;
    }
};

TEST_F(BookmarkStore, AnEmptyStoreHoldsTheHeadAlone) {
    std::uint16_t count = 0;
    ASSERT_EQ(pmm_group_record_count_get(BOOKMARK_GROUP, &count), PMM_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Raw(0), (std::vector<std::uint8_t>{1, 0xFF, 0xFF}));
    std::uint16_t out = 7;
    EXPECT_EQ(BookmarkStore_GetFirst(&out), BOOKMARK_STORE_NOT_FOUND);
    EXPECT_EQ(BookmarkStore_FindLast(&out), BOOKMARK_STORE_NOT_FOUND);
    // A second start keeps what is stored.
    Add(u"http://a/", u"A");
    BookmarkStore_Init();
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A"}));
}

TEST_F(BookmarkStore, RemovingRelinksTheList) {
    const std::uint16_t a = Add(u"http://a/", u"A"), b = Add(u"http://b/", u"B"), c = Add(u"http://c/", u"C");
    EXPECT_EQ(a, 1u);  // entries are numbered from 1, the head is 0
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    ASSERT_EQ(BookmarkStore_Remove(b), BOOKMARK_STORE_DONE);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A", u"C"}));
    std::uint16_t next = 0;
    ASSERT_EQ(BookmarkStore_GetNext(a, &next), BOOKMARK_STORE_DONE);
    EXPECT_EQ(next, c);
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(BOOKMARK_GROUP, b, &size), PMM_MISSING) << "B's record deleted";
    ASSERT_EQ(BookmarkStore_Remove(a), BOOKMARK_STORE_DONE);
    std::uint16_t first = 0;
    ASSERT_EQ(BookmarkStore_GetFirst(&first), BOOKMARK_STORE_DONE);
    EXPECT_EQ(first, c) << "C is the head";
    ASSERT_EQ(BookmarkStore_Remove(c), BOOKMARK_STORE_DONE);
    EXPECT_EQ(Raw(0), (std::vector<std::uint8_t>{1, 0xFF, 0xFF}));
}

// The stored bytes: marker, next, kind, URL and title each with a 0 unit,
// little-endian; the strings cut to 255 and 50 units.
TEST_F(BookmarkStore, RecordsAndTheirLimits) {
    const std::uint16_t e = Add(u"h\u0101", u"T", 0x0110);
    EXPECT_EQ(Raw(e), (std::vector<std::uint8_t>{1, 0xFF, 0xFF, 0x10, 0x01, 'h', 0, 0x01, 0x01, 0, 0, 'T', 0, 0, 0}));
    const std::uint16_t f = Add(std::u16string(300, u'u'), std::u16string(60, u't'));
    EXPECT_EQ(Raw(f).size(), 9u + 2u * (255u + 50u));
    Bookmark* read = nullptr;
    ASSERT_EQ(BookmarkStore_ReadEntry(&read, f), BOOKMARK_STORE_DONE);
    EXPECT_EQ(TitleText(read->url), std::u16string(255, u'u'));
    EXPECT_EQ(TitleText(read->title), std::u16string(60 - 10, u't'));
    Bookmark_Delete(read);
    // One unit inside each limit is kept whole.
    const std::uint16_t g = Add(std::u16string(254, u'v'), std::u16string(49, u's'));
    ASSERT_EQ(BookmarkStore_ReadEntry(&read, g), BOOKMARK_STORE_DONE);
    EXPECT_EQ(TitleText(read->url).size(), 254u);
    EXPECT_EQ(TitleText(read->title).size(), 49u);
    Bookmark_Delete(read);
    EXPECT_EQ(Raw(e)[1], f) << "the old last entry points at the new one";
}

TEST_F(BookmarkStore, WalksAndLookUps) {
    const std::uint16_t a = Add(u"http://a/", u"A"), b = Add(u"http://b/", u"B", BOOKMARK_KIND_OTHER_USER),
                        c = Add(u"http://c/", u"C", BOOKMARK_KIND_BROWSER | BOOKMARK_KIND_OTHER_USER);
    struct Case {
        const char* what;
        std::uint8_t status, expected;
        std::uint16_t out, value;
    };
    std::uint16_t o[12] = {};
    const Case cases[] = {
        {"next of the head record", BookmarkStore_GetNext(0, &o[0]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"next of 0xFFFF", BookmarkStore_GetNext(0xFFFF, &o[1]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"next of a missing record", BookmarkStore_GetNext(40, &o[2]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"next of the last", BookmarkStore_GetNext(c, &o[3]), BOOKMARK_STORE_DONE, o[3], 0xFFFF},
        {"prev of the first", BookmarkStore_FindPrev(a, &o[4]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"prev of the last", BookmarkStore_FindPrev(c, &o[5]), BOOKMARK_STORE_DONE, o[5], b},
        {"prev of no entry", BookmarkStore_FindPrev(40, &o[6]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"at position 2", BookmarkStore_GetIndexAt(2, &o[7]), BOOKMARK_STORE_DONE, o[7], c},
        {"at position 3, past the end", BookmarkStore_GetIndexAt(3, &o[8]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"position of B", BookmarkStore_GetPosition(b, &o[9]), BOOKMARK_STORE_DONE, o[9], 1},
        {"position of no entry", BookmarkStore_GetPosition(40, &o[10]), BOOKMARK_STORE_NOT_FOUND, 0, 0},
        {"count except kind 32", BookmarkStore_CountExceptKind32(&o[11]), BOOKMARK_STORE_DONE, o[11], 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.status, k.expected);
        EXPECT_EQ(k.out, k.value);
    }
    std::uint16_t n = 0;
    EXPECT_EQ(BookmarkStore_Count(BOOKMARK_KIND_BROWSER, 1, &n), BOOKMARK_STORE_DONE);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(BookmarkStore_Count(BOOKMARK_KIND_BROWSER, 0, &n), BOOKMARK_STORE_DONE);
    EXPECT_EQ(n, 1u);
    // Removing what is no entry changes nothing.
    EXPECT_EQ(BookmarkStore_Remove(0), BOOKMARK_STORE_NOT_FOUND);
    EXPECT_EQ(BookmarkStore_Remove(0xFFFF), BOOKMARK_STORE_NOT_FOUND);
    EXPECT_EQ(BookmarkStore_Remove(40), BOOKMARK_STORE_NOT_FOUND);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
}

TEST_F(BookmarkStore, ReplaceKeepsTheLink) {
    const std::uint16_t a = Add(u"http://a/", u"A");
    Add(u"http://b/", u"B");
    Bookmark* e = nullptr;
    ASSERT_EQ(Bookmark_NewWithKind(&e, U(u"http://x/"), nullptr, BOOKMARK_KIND_OTHER_USER), BOOKMARK_STORE_DONE);
    ASSERT_EQ(BookmarkStore_Replace(a, e), BOOKMARK_STORE_DONE);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"", u"B"}));
    ucs2_char* title = ucs2_block_copy(u"old");
    ucs2_char* url = nullptr;
    std::uint16_t kind = 0;
    ASSERT_EQ(BookmarkStore_GetEntryFields(a, &title, &url, &kind), BOOKMARK_STORE_DONE);
    EXPECT_EQ(TitleText(url), u"http://x/");
    EXPECT_EQ(TitleText(title), u"");
    EXPECT_EQ(kind, BOOKMARK_KIND_OTHER_USER);
    os_block_dealloc(title);
    os_block_dealloc(url);
    ASSERT_EQ(Bookmark_New(&e, U(u"u"), U(u"t")), BOOKMARK_STORE_DONE);
    EXPECT_EQ(BookmarkStore_Replace(40, e), BOOKMARK_STORE_NOT_FOUND) << "no such record: the entry freed";
}

TEST_F(BookmarkStore, MenuLists) {
    BookmarkListItem* list = nullptr;
    std::uint8_t count = 9;
    // Only entries of other users: the placeholder.
    Add(u"http://o/", u"Other", BOOKMARK_KIND_OTHER_USER);
    ASSERT_EQ(BookmarkStore_BuildBookmarkList(&list, &count), BOOKMARK_STORE_DONE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(list[0].index, BOOKMARK_EMPTY_LIST_INDEX);
    EXPECT_EQ(list[0].text, TEXT_ID(BOOKMARK_EMPTY_LIST_TEXT));
    EXPECT_EQ(list[1].text, nullptr);
    EXPECT_EQ(list[1].index, 0u);
    BookmarkStore_FreeList(list);
    // An empty title is listed by its URL; a long title cut to 50.
    const std::uint16_t a = Add(u"http://a/", u""), b = Add(u"http://b/", std::u16string(50, u'b'));
    ASSERT_EQ(BookmarkStore_BuildBookmarkList(&list, &count), BOOKMARK_STORE_DONE);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(TitleText(list[0].text), u"http://a/");
    EXPECT_EQ(list[0].index, a);
    EXPECT_EQ(list[0].kind, BOOKMARK_KIND_BROWSER);
    EXPECT_EQ(TitleText(list[1].text), std::u16string(50, u'b'));
    EXPECT_EQ(list[1].index, b);
    EXPECT_EQ(list[2].text, nullptr);
    EXPECT_EQ(list[2].index, 0u);
    BookmarkStore_FreeList(list);
    ASSERT_EQ(BookmarkStore_BuildList(BOOKMARK_KIND_BROWSER, 0, &list, &count), BOOKMARK_STORE_DONE);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(TitleText(list[0].text), u"Other");
    BookmarkStore_FreeList(list);
}

TEST_F(BookmarkStore, BusyFlagAndClear) {
    EXPECT_TRUE(BookmarkStore_Lock());
    EXPECT_FALSE(BookmarkStore_Lock());
    BookmarkStore_Unlock();
    EXPECT_TRUE(BookmarkStore_Lock());
    BookmarkStore_Init();  // released at start-up
    EXPECT_TRUE(BookmarkStore_Lock());
    BookmarkStore_Unlock();
    Add(u"http://a/", u"A");
    Add(u"http://b/", u"B");
    BookmarkStore_Clear();
    EXPECT_TRUE(Titles().empty());
    std::uint16_t count = 0;
    ASSERT_EQ(pmm_group_record_count_get(BOOKMARK_GROUP, &count), PMM_OK);
    EXPECT_EQ(count, 1u);
}

// The group takes at least 40 of the longest entries; the first one it
// cannot take answers 2 and leaves the list as it was.
TEST_F(BookmarkStore, AFullGroupRefusesWithTwo) {
    const std::u16string url(255, u'u'), title(50, u't');
    unsigned stored = 0;
    std::uint8_t status = BOOKMARK_STORE_DONE;
    while (stored < 200) {
        Bookmark* e = nullptr;
        ASSERT_EQ(Bookmark_New(&e, U(url), U(title)), BOOKMARK_STORE_DONE);
        status = BookmarkStore_Append(e);
        if (status != BOOKMARK_STORE_DONE) break;
        ++stored;
    }
    EXPECT_EQ(status, BOOKMARK_STORE_FULL);
    EXPECT_GE(stored, 40u);
    EXPECT_EQ(Titles().size(), stored);
    std::uint16_t last = 0;
    ASSERT_EQ(BookmarkStore_FindLast(&last), BOOKMARK_STORE_DONE);
    EXPECT_EQ(Raw(last)[1], 0xFF);
}

}  // namespace
