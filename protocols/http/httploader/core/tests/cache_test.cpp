// The HTTP cache on the real permanent memory in a fresh data folder and on
// the test clock: the stored layout, header updates appended and then in
// place, large entries, chunks, freshness, the cacheability and usability
// rules, validators, the manager's whole store-and-serve cycle, eviction and
// damaged entries read back.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "http_cache_mgr.h"
#include "http_cache_store.h"
#include "http_store_fixture.h"
#include "http_test_support.h"
#include "http_trace.h"

namespace cache_test {

namespace {

using http_test::Lines;
using http_test::List;
using http_test::Take;

// An HTTP date of a time value.
std::string Date(std::int32_t t) {
    const std::time_t unix = static_cast<std::time_t>(t) + 946684800;
    std::tm tm{};
    gmtime_r(&unix, &tm);
    char out[64];
    std::strftime(out, sizeof out, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return out;
}

HTTP_Buffer* Chunk(const std::string& text) { return http_test::Line(text); }

std::string Text(HTTP_Buffer* b) {
    std::string t = http_test::Text(b);
    HTTP_Buffer_Delete(b);
    return t;
}

// Owned header lists freed at the end of a test.
struct Headers {
    HTTP_Headers* list;
    explicit Headers(std::initializer_list<std::string> lines) : list(List(lines)) {}
    ~Headers() { HTTP_Headers_Delete(list); }
    operator HTTP_Headers*() const { return list; }
};

int g_tr[4];  // transaction ids
const void* Tr(int i) { return &g_tr[i]; }

class HttpCache : public HttpStoreTest {
protected:
    void SetUp() override {
        HttpStoreTest::SetUp();
        ASSERT_EQ(HTTP_CacheMgr_Create(), 1u);
        m = HTTP_CacheMgr_Get();
    }
    void TearDown() override {
        HTTP_CacheMgr_Destroy();
        HttpStoreTest::TearDown();
    }
    // Stores a complete response through the manager.
    void Store(const char* url, std::initializer_list<std::string> headers, std::vector<std::string> chunks,
               std::uint32_t method = 3) {
        Headers h(headers);
        ASSERT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 200, url, method, h, "OK"), 1u);
        for (const std::string& c : chunks) {
            HTTP_Buffer* b = Chunk(c);
            EXPECT_EQ(HTTP_CacheMgr_AddChunk(m, Tr(0), b), 1u);
            HTTP_Buffer_Delete(b);
        }
        ASSERT_EQ(HTTP_CacheMgr_Complete(m, Tr(0), 1), 1u);
    }
    // The body served from the cache (empty with the lookup result when not 3).
    std::string Serve(const char* url, std::uint32_t* result, std::uint32_t mode = 0) {
        Headers request({});
        HTTP_Headers* stored = nullptr;
        *result = HTTP_CacheMgr_Lookup(m, Tr(1), url, 3, request, mode, &stored);
        if (*result != 3) return "";
        HTTP_Headers_Delete(stored);
        std::string body;
        for (int i = 0; i < 100; ++i) {
            HTTP_Buffer* c = nullptr;
            std::uint8_t done = 0;
            if (HTTP_CacheMgr_ReadChunk(m, Tr(1), &c, &done) != 1) break;
            body += Text(c);
            if (done) break;
        }
        EXPECT_EQ(HTTP_CacheMgr_ReadDone(m, Tr(1)), 1u);
        return body;
    }
    HTTP_CacheMgr* m = nullptr;
};

TEST_F(HttpCache, StoredLayoutOffsetsAndMethod) {
    const char* url = "http://cache.example.com/a/page.wml";
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(url));
    Store(url, {"Content-Type: text/vnd.wap.wml", "Cache-Control: max-age=60"}, {"<wml>", "</wml>"});
    const std::vector<std::uint8_t> d = Data(0, url);
    Headers h({"Content-Type: text/vnd.wap.wml", "Cache-Control: max-age=60"});
    HTTP_Buffer* block = HTTP_Headers_Serialize(h);
    const std::uint32_t H = block->length;
    HTTP_Buffer_Delete(block);
    EXPECT_EQ(d[4], 1);                         // complete
    EXPECT_EQ(U32(d, 5), 11u);                  // body length
    EXPECT_EQ(U32(d, 9), 23u);
    EXPECT_EQ(U32(d, 13), n + 28);
    EXPECT_EQ(U32(d, 17), n + H + 32);
    EXPECT_EQ(U16(d, 21), 3u);                  // GET
    EXPECT_EQ(U32(d, 23), n + 1);
    EXPECT_EQ(std::string(d.begin() + 27, d.begin() + 27 + n), url);
    EXPECT_EQ(U32(d, n + 28), H);
    EXPECT_EQ(U32(d, n + H + 32), 5u);          // first chunk
    EXPECT_EQ(d.size(), n + H + 32 + 4 + 5 + 4 + 6);
}

TEST_F(HttpCache, ChunksInOrderAndAcrossARestart) {
    const std::string date = "Date: " + Date(HTTP_Time_Now());
    Store("http://h.example.com/x", {date, "Cache-Control: max-age=600"}, {"one ", "two ", std::string(300, 'z')});
    HTTP_CacheMgr_Destroy();
    Restart();
    ASSERT_EQ(HTTP_CacheMgr_Create(), 1u);
    m = HTTP_CacheMgr_Get();
    Headers request({});
    HTTP_Headers* stored = nullptr;
    ASSERT_EQ(HTTP_CacheMgr_Lookup(m, Tr(1), "http://h.example.com/x", 3, request, 0, &stored), 3u);
    EXPECT_EQ(Lines(stored), (std::vector<std::string>{date, "Cache-Control: max-age=600"}));
    HTTP_Headers_Delete(stored);
    const std::vector<std::pair<std::string, int>> expected = {{"one ", 0}, {"two ", 0}, {std::string(300, 'z'), 1}};
    for (const auto& [text, last] : expected) {
        HTTP_Buffer* c = nullptr;
        std::uint8_t done = 9;
        ASSERT_EQ(HTTP_CacheMgr_ReadChunk(m, Tr(1), &c, &done), 1u);
        EXPECT_EQ(Text(c), text);
        EXPECT_EQ(done, last);
    }
    HTTP_Buffer* c = nullptr;
    std::uint8_t done = 0;
    EXPECT_EQ(HTTP_CacheMgr_ReadChunk(m, Tr(1), &c, &done), 0u);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(HTTP_CacheMgr_ReadDone(m, Tr(1)), 1u);
    EXPECT_EQ(HTTP_CacheMgr_ReadDone(m, Tr(1)), 2u);  // no longer tracked
}

TEST_F(HttpCache, HeaderUpdateAppendedThenInPlaceAlsoAbove32767Bytes) {
    const struct {
        const char* url;
        std::size_t body;
    } cases[] = {{"http://u.example.com/small", 10}, {"http://u.example.com/large", 33000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Store(c.url, {"ETag: \"v1\"", "X-Keep: 1"}, {std::string(c.body, 'b')});
        const std::uint32_t before = static_cast<std::uint32_t>(Data(0, c.url).size());
        HTTP_Cache_Entry* e = HTTP_Cache_Entry_Open(c.url);
        ASSERT_NE(e, nullptr);
        Headers first({"ETag: \"v2\"", "X-New: a"});
        ASSERT_EQ(HTTP_Cache_Entry_UpdateHeaders(e, first), 1u);
        EXPECT_EQ(e->headersOffset, before);  // appended behind the last chunk
        HTTP_Cache_Entry_Delete(e);
        const std::uint32_t afterFirst = static_cast<std::uint32_t>(Data(0, c.url).size());
        EXPECT_GT(afterFirst, before);
        e = HTTP_Cache_Entry_Open(c.url);
        ASSERT_NE(e, nullptr);
        Headers second({"ETag: \"v3\""});
        ASSERT_EQ(HTTP_Cache_Entry_UpdateHeaders(e, second), 1u);
        EXPECT_EQ(e->headersOffset, before);  // in place
        HTTP_Cache_Entry_Delete(e);
        const std::vector<std::uint8_t> d = Data(0, c.url);
        EXPECT_EQ(U32(d, 13), before);
        EXPECT_EQ(d.size(), afterFirst);  // same length: "v3" replaces "v2"
        e = HTTP_Cache_Entry_Open(c.url);
        HTTP_Headers* h = nullptr;
        ASSERT_EQ(HTTP_Cache_Entry_GetHeaders(e, &h), 1u);
        EXPECT_EQ(Lines(h), (std::vector<std::string>{"X-Keep: 1", "X-New: a", "ETag: \"v3\""}));
        HTTP_Headers_Delete(h);
        HTTP_Cache_Entry_Delete(e);
        std::uint32_t result = 0;
        EXPECT_EQ(Serve(c.url, &result, 1).size(), c.body);
    }
}

TEST_F(HttpCache, FailedFirstHeaderUpdateRemovesTheEntry) {
    // The update writes the new headers offset first; when the old block then
    // does not read back, the entry would point behind its data.
    const char* url = "http://f.example.com/";
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(url));
    Store(url, {"ETag: \"a\""}, {"body"});
    HTTP_Cache_Entry* e = HTTP_Cache_Entry_Open(url);
    ASSERT_NE(e, nullptr);
    HTTP_Cache_Entry_Delete(e);
    Poke(0, url, n + 28, {0xF0, 0xFF, 0, 0});  // the old block's length
    e = HTTP_Cache_Entry_Open(url);
    ASSERT_NE(e, nullptr);
    Headers fresh({"ETag: \"b\""});
    EXPECT_EQ(HTTP_Cache_Entry_UpdateHeaders(e, fresh), HTTP_PS_STAT_CORRUPT);
    HTTP_Cache_Entry_Delete(e);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists(url));
}

TEST_F(HttpCache, FreshnessOnTheTestClock) {
    const std::int32_t now = HTTP_Time_Now();
    const struct {
        const char* name;
        std::vector<std::string> response;
        std::vector<std::string> request;
        std::int64_t later;  // seconds the clock moves before asking
        bool fresh;
    } cases[] = {
        {"max-age 0 at age 0", {"Date: " + Date(now), "Cache-Control: max-age=0"}, {}, 0, true},
        {"max-age 0 at age 1", {"Date: " + Date(now), "Cache-Control: max-age=0"}, {}, 1, false},
        {"max-age 60 at 60", {"Date: " + Date(now), "Cache-Control: max-age=60"}, {}, 60, true},
        {"max-age 60 at 61", {"Date: " + Date(now), "Cache-Control: max-age=60"}, {}, 61, false},
        {"Age header counts", {"Date: " + Date(now), "Age: 50", "Cache-Control: max-age=60"}, {}, 11, false},
        {"max-stale any", {"Date: " + Date(now), "Cache-Control: max-age=0"}, {"Cache-Control: max-stale=2147483647"},
         100000000, true},
        {"max-stale 10", {"Date: " + Date(now), "Cache-Control: max-age=5"}, {"Cache-Control: max-stale=10"}, 15, true},
        {"max-stale 10 passed", {"Date: " + Date(now), "Cache-Control: max-age=5"}, {"Cache-Control: max-stale=10"},
         16, false},
        {"min-fresh", {"Date: " + Date(now), "Cache-Control: max-age=60"}, {"Cache-Control: min-fresh=30"}, 31, false},
        {"request max-age", {"Date: " + Date(now), "Cache-Control: max-age=60"}, {"Cache-Control: max-age=10"}, 11,
         false},
        {"Expires", {"Date: " + Date(now), "Expires: " + Date(now + 100)}, {}, 100, true},
        {"Expires passed", {"Date: " + Date(now), "Expires: " + Date(now + 100)}, {}, 101, false},
        {"Last-Modified 10 days back: 11 days", {"Date: " + Date(now), "Last-Modified: " + Date(now - 864000)}, {},
         950400, true},
        {"Last-Modified 10 days back: not 11 days and 1 s",
         {"Date: " + Date(now), "Last-Modified: " + Date(now - 864000)}, {}, 950401, false},
        {"no freshness information", {"Date: " + Date(now)}, {}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP_Headers* response = HTTP_List_New();
        for (const std::string& l : c.response) HTTP_Headers_Add(response, http_test::Line(l));
        HTTP_Headers* request = HTTP_List_New();
        for (const std::string& l : c.request) HTTP_Headers_Add(request, http_test::Line(l));
        HTTP_Time_SetOffsetForTest(c.later);
        EXPECT_EQ(HTTP_Cache_IsFresh(request, response, 0, 0), c.fresh);
        HTTP_Time_SetOffsetForTest(0);
        HTTP_Headers_Delete(request);
        HTTP_Headers_Delete(response);
    }
    Headers tenDays({"Date: " + Date(now), "Last-Modified: " + Date(now - 864000)});
    EXPECT_EQ(HTTP_Cache_FreshnessLifetime(tenDays, now, now), 950400);
}

TEST_F(HttpCache, Cacheability) {
    const std::int32_t now = HTTP_Time_Now();
    const struct {
        const char* name;
        std::uint32_t status;
        const char* url;
        std::uint32_t method;
        std::vector<std::string> headers;
        const char* reason;
        bool cacheable;
    } cases[] = {
        {"plain GET", 200, "http://a.example.com/x", 3, {}, "OK", true},
        {"304 OK", 304, "http://a.example.com/x", 3, {}, "OK", true},
        {"GET with query", 200, "http://a.example.com/x?q=1", 3, {}, "OK", false},
        {"GET with query and a directive", 200, "http://a.example.com/x?q=1", 3, {"Cache-Control: max-age=5"}, "OK",
         true},
        {"POST", 200, "http://a.example.com/x", 6, {}, "OK", false},
        {"POST with a directive", 200, "http://a.example.com/x", 6, {"Cache-Control: max-age=5"}, "OK", true},
        {"HEAD", 200, "http://a.example.com/x", 4, {"Cache-Control: max-age=5"}, "OK", false},
        {"reason Ok", 200, "http://a.example.com/x", 3, {}, "Ok", false},
        {"reason Not Modified", 304, "http://a.example.com/x", 3, {}, "Not Modified", false},
        {"404", 404, "http://a.example.com/x", 3, {}, "OK", false},
        {"max-age 0", 200, "http://a.example.com/x", 3, {"Cache-Control: max-age=0"}, "OK", false},
        {"Expires in the past", 200, "http://a.example.com/x", 3, {"Expires: " + Date(now - 10)}, "OK", false},
        {"no-cache", 200, "http://a.example.com/x", 3, {"Cache-Control: no-cache"}, "OK", false},
        {"no-store", 200, "http://a.example.com/x", 3, {"Cache-Control: no-store"}, "OK", false},
        {"unreadable directive", 200, "http://a.example.com/x", 3, {"Cache-Control: max-age=x"}, "OK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP_Headers* h = HTTP_List_New();
        for (const std::string& l : c.headers) HTTP_Headers_Add(h, http_test::Line(l));
        EXPECT_EQ(HTTP_CacheMgr_IsCacheable(c.status, c.url, c.method, h, c.reason), c.cacheable);
        // Through the manager: stored (1) or not (8), and the storage agrees.
        EXPECT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(2), c.status, c.url, c.method, h, c.reason),
                  c.cacheable ? 1u : 8u);
        EXPECT_EQ(HTTP_CacheMgr_Complete(m, Tr(2), 1), 1u);
        EXPECT_EQ(HTTP_Cache_Storage_Exists(c.url), c.cacheable);
        HTTP_CacheMgr_Clear(m);
        HTTP_Headers_Delete(h);
    }
    // A response that fails while it is written leaves nothing behind.
    Headers h({"Cache-Control: max-age=5"});
    ASSERT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(2), 200, "http://a.example.com/f", 3, h, "OK"), 1u);
    EXPECT_EQ(HTTP_CacheMgr_Complete(m, Tr(2), 140), 140u);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://a.example.com/f"));
}

TEST_F(HttpCache, LookupResultsAndValidators) {
    const std::int32_t now = HTTP_Time_Now();
    Store("http://v.example.com/must",
          {"Date: " + Date(now), "Cache-Control: max-age=600, must-revalidate", "Last-Modified: " + Date(now - 100),
           "ETag: \"tag-1\""},
          {"m"});
    Store("http://v.example.com/stale", {"Date: " + Date(now), "Cache-Control: max-age=10"}, {"s"});
    Store("http://v.example.com/pragma", {"Pragma: no-cache", "Expires: " + Date(now + 100)}, {"p"});
    const struct {
        const char* url;
        std::uint32_t mode;
        std::int64_t later;
        std::uint32_t result;
        std::vector<std::string> added;
    } cases[] = {
        {"http://v.example.com/must", 0, 0, 6,
         {"If-Modified-Since: " + Date(now - 100), "If-None-Match: \"tag-1\""}},
        {"http://v.example.com/must", 1, 0, 3, {}},
        {"http://v.example.com/must", 2, 0, 7, {}},
        {"http://v.example.com/stale", 0, 5, 3, {}},
        {"http://v.example.com/stale", 0, 11, 6, {}},
        {"http://v.example.com/stale", 1, 100000, 3, {}},  // cache mode 1: stale or not
        {"http://v.example.com/pragma", 0, 0, 4, {}},
        {"http://v.example.com/none", 0, 0, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " mode " + std::to_string(c.mode) + " +" + std::to_string(c.later));
        HTTP_Time_SetOffsetForTest(c.later);
        Headers request({});
        HTTP_Headers* stored = nullptr;
        EXPECT_EQ(HTTP_CacheMgr_Lookup(m, Tr(1), c.url, 3, request, c.mode, &stored), c.result);
        EXPECT_EQ(Lines(request), c.added);
        EXPECT_EQ(stored != nullptr, c.result == 3);
        HTTP_Headers_Delete(stored);
        if (c.result == 3) EXPECT_EQ(HTTP_CacheMgr_ReadDone(m, Tr(1)), 1u);
        EXPECT_EQ(HTTP_List_Count(m->open), 0u);
    }
}

TEST_F(HttpCache, NewResponsesAgainstTheStoredOne) {
    const std::int32_t now = HTTP_Time_Now();
    const char* url = "http://n.example.com/r";
    Store(url, {"Date: " + Date(now), "Cache-Control: max-age=600", "ETag: \"1\""}, {"first"});
    std::uint32_t result = 0;
    // An older Date keeps the stored entry.
    Headers older({"Date: " + Date(now - 60), "Cache-Control: max-age=600", "ETag: \"0\""});
    EXPECT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 200, url, 3, older, "OK"), 1u);
    EXPECT_EQ(HTTP_CacheMgr_AddChunk(m, Tr(0), nullptr), 1u);  // writes nothing
    EXPECT_EQ(Serve(url, &result), "first");
    // A busy entry is not replaced.
    Headers request({});
    HTTP_Headers* stored = nullptr;
    ASSERT_EQ(HTTP_CacheMgr_Lookup(m, Tr(1), url, 3, request, 0, &stored), 3u);
    HTTP_Headers_Delete(stored);
    Headers newer({"Date: " + Date(now + 1), "Cache-Control: max-age=600", "ETag: \"2\""});
    EXPECT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 200, url, 3, newer, "OK"), 8u);
    EXPECT_EQ(HTTP_CacheMgr_ReadDone(m, Tr(1)), 1u);
    // A newer one replaces it.
    Store(url, {"Date: " + Date(now + 1), "Cache-Control: max-age=600", "ETag: \"2\""}, {"second"});
    EXPECT_EQ(Serve(url, &result), "second");
    // A 304 merges its headers and stores nothing.
    Headers notModified({"Date: " + Date(now + 2), "ETag: \"2\"", "X-Seen: yes"});
    EXPECT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 304, url, 3, notModified, "OK"), 8u);
    HTTP_Cache_Entry* e = HTTP_Cache_Entry_Open(url);
    HTTP_Headers* h = nullptr;
    ASSERT_EQ(HTTP_Cache_Entry_GetHeaders(e, &h), 1u);
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"Cache-Control: max-age=600", "Date: " + Date(now + 2),
                                                  "ETag: \"2\"", "X-Seen: yes"}));
    HTTP_Headers_Delete(h);
    HTTP_Cache_Entry_Delete(e);
    EXPECT_EQ(Serve(url, &result), "second");
}

TEST_F(HttpCache, IncompleteEntriesClearAndSlimdown) {
    Headers h({"Date: " + Date(HTTP_Time_Now()), "Cache-Control: max-age=600"});
    ASSERT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 200, "http://s.example.com/w", 3, h, "OK"), 1u);
    std::uint32_t result = 0;
    EXPECT_EQ(Serve("http://s.example.com/w", &result), "");
    EXPECT_EQ(result, 5u);  // being written
    EXPECT_EQ(HTTP_CacheMgr_Complete(m, Tr(0), 1), 1u);
    Advance(10);
    Store("http://s.example.com/a", {"Date: " + Date(HTTP_Time_Now()), "Cache-Control: max-age=600"}, {"a"});
    Advance(10);
    Store("http://s.example.com/b", {"Date: " + Date(HTTP_Time_Now()), "Cache-Control: max-age=600"}, {"b"});
    Advance(10);
    EXPECT_EQ(Serve("http://s.example.com/w", &result), "");  // read (no body): used last
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(HTTP_CacheMgr_Slimdown(m), 1u);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://s.example.com/a"));
    EXPECT_TRUE(HTTP_Cache_Storage_Exists("http://s.example.com/b"));
    EXPECT_EQ(HTTP_Cache_Slimdown(), 1u);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://s.example.com/b"));
    EXPECT_TRUE(HTTP_Cache_Storage_Exists("http://s.example.com/w"));
    // Clear leaves an entry in use.
    Headers request({});
    HTTP_Headers* stored = nullptr;
    Store("http://s.example.com/c", {"Date: " + Date(HTTP_Time_Now()), "Cache-Control: max-age=600"}, {"c"});
    ASSERT_EQ(HTTP_CacheMgr_Lookup(m, Tr(1), "http://s.example.com/w", 3, request, 0, &stored), 3u);
    HTTP_Headers_Delete(stored);
    EXPECT_EQ(HTTP_CacheMgr_Clear(m), 1u);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://s.example.com/c"));
    EXPECT_EQ(HTTP_CacheMgr_ReadDone(m, Tr(1)), 1u);
    EXPECT_TRUE(HTTP_Cache_Storage_Exists("http://s.example.com/w"));
    EXPECT_EQ(HTTP_CacheMgr_Clear(m), 1u);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://s.example.com/w"));
    EXPECT_EQ(HTTP_CacheMgr_Slimdown(m), 0u);
}

TEST_F(HttpCache, DamagedEntriesAreDroppedNotFollowed) {
    const char* url = "http://d.example.com/p";
    const struct {
        const char* name;
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"URL offset", 9, {24, 0, 0, 0}},
        {"headers offset past the area", 13, {0xFF, 0xFF, 0, 0}},
        {"body offset past the area", 17, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"body length past the area", 5, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"complete flag", 4, {7}},
        {"header block length", 23 + 4 + 23, {0xFF, 0xFF, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(url, {"Cache-Control: max-age=600"}, {"body"});
        Poke(0, url, c.offset, c.bytes);
        std::uint32_t result = 0;
        EXPECT_EQ(Serve(url, &result), "");
        EXPECT_NE(result, 3u);
        EXPECT_FALSE(HTTP_Cache_Storage_Exists(url) && result == 3);
        HTTP_CacheMgr_Clear(m);
    }
}

}  // namespace

namespace {

TEST_F(HttpCache, AFullStorageEvictsTheLeastRecentlyUsedEntry) {
    const std::int32_t now = HTTP_Time_Now();
    Store("http://full.example.com/old", {"Date: " + Date(now), "Cache-Control: max-age=600"},
          {std::string(1000, 'o')});
    FillGroup(4);
    Advance(10);
    // The new entry's head fits; its body does not until the old entry goes.
    Headers h({"Date: " + Date(now + 10), "Cache-Control: max-age=600"});
    ASSERT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 200, "http://full.example.com/new", 3, h, "OK"), 1u);
    HTTP_Buffer* body = Chunk(std::string(900, 'n'));
    EXPECT_EQ(HTTP_CacheMgr_AddChunk(m, Tr(0), body), 1u);
    HTTP_Buffer_Delete(body);
    ASSERT_EQ(HTTP_CacheMgr_Complete(m, Tr(0), 1), 1u);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://full.example.com/old"));
    std::uint32_t result = 0;
    EXPECT_EQ(Serve("http://full.example.com/new", &result), std::string(900, 'n'));
    // With nothing left to evict, the append fails and the entry goes.
    ASSERT_EQ(HTTP_CacheMgr_ResourceArrived(m, Tr(0), 200, "http://full.example.com/big", 3, h, "OK"), 1u);
    body = Chunk(std::string(3000, 'b'));
    EXPECT_EQ(HTTP_CacheMgr_AddChunk(m, Tr(0), body), 2u);
    HTTP_Buffer_Delete(body);
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://full.example.com/big"));
    EXPECT_FALSE(HTTP_Cache_Storage_Exists("http://full.example.com/new"));
}

}  // namespace

}  // namespace cache_test
