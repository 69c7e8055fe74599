// Stored cookies on the real permanent memory in a fresh data folder and on
// the test clock: the domain iterator, the cookie manager's request and
// response headers, the per-group limit, overriding and removal, session
// cookies at shutdown and at start, damaged groups and the 32767-byte limit
// of a group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "http_cache_mgr.h"
#include "http_cache_store.h"
#include "http_cookie_mgr.h"
#include "http_cookie_store.h"
#include "http_store_fixture.h"
#include "http_str.h"
#include "http_test_support.h"

namespace cookie_store_test {

namespace {

using Strings = std::vector<std::string>;

// The limit of five keeps an iterator that does not end from hanging the test. After Reset the
// first domain must come again, or null again if there was none.
Strings Domains(const char* host) {
    Strings out;
    HTTP_Cookie_DomainIter* it = HTTP_Cookie_DomainIter_New(host, nullptr);
    for (int i = 0; i < 5; ++i) {
        char* d = HTTP_Cookie_DomainIter_Next(it);
        if (!d) break;
        out.push_back(http_test::Take(d));
    }
    HTTP_Cookie_DomainIter_Reset(it);
    char* again = HTTP_Cookie_DomainIter_Next(it);
    EXPECT_EQ(http_test::Take(again), out.empty() ? "<null>" : out[0]);
    HTTP_Cookie_DomainIter_Delete(it);
    return out;
}

// The parent is the host less exactly one label, so a.b.example.co.uk gives .b.example.co.uk and
// goes no higher. A host without a dot gets .local, while a numeric address and a name that
// already starts with a dot have no parent.
TEST(HttpCookieDomains, HostThenParentDomain) {
    const struct {
        const char* host;
        Strings domains;
    } cases[] = {
        {"www.example.com", {"www.example.com", ".example.com"}},
        {"a.b.example.co.uk", {"a.b.example.co.uk", ".b.example.co.uk"}},
        {"localhost", {"localhost", ".local"}},
        {"10.1.2.3", {"10.1.2.3"}},
        {".example.com", {".example.com"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Domains(c.host), c.domains);
    }
}

class HttpCookieStore : public HttpStoreTest {
protected:
    // The manager works on the storage the base fixture prepares, so it is created after the base
    // SetUp and destroyed before the base TearDown. A test that destroys the manager midway has to
    // create it again and refresh `m`.
    void SetUp() override {
        HttpStoreTest::SetUp();
        ASSERT_TRUE(HTTP_CookieMgr_Create());
        m = HTTP_CookieMgr_Get();
    }
    void TearDown() override {
        HTTP_CookieMgr_Destroy();
        HttpStoreTest::TearDown();
    }
    // The request's header lines after the cookies are added.
    Strings Request(const char* url, std::uint32_t expect = 1) {
        // The lock is taken and released in here, so a test must not hold it when it calls
        // Request, Cookie or Respond: a second Lock returns 0.
        HTTP_Headers* h = HTTP_List_New();
        EXPECT_EQ(HTTP_CookieMgr_Lock(m), 1u);
        EXPECT_EQ(HTTP_CookieMgr_AddRequestCookies(m, url, h), expect);
        EXPECT_EQ(HTTP_CookieMgr_Unlock(m), 1u);
        Strings lines = http_test::Lines(h);
        HTTP_Headers_Delete(h);
        return lines;
    }
    // Only the Cookie line ("" without one).
    std::string Cookie(const char* url) {
        for (const std::string& l : Request(url)) {
            if (l.rfind("Cookie: ", 0) == 0) return l;
        }
        return "";
    }
    // One call stands for one response, which matters for the limit per response. `expect` is the
    // result for the whole response, and that stays 1 when single cookies in it are refused.
    void Respond(const char* url, std::initializer_list<std::string> headers, std::uint32_t expect = 1) {
        HTTP_Headers* h = http_test::List(headers);
        EXPECT_EQ(HTTP_CookieMgr_Lock(m), 1u);
        EXPECT_EQ(HTTP_CookieMgr_TakeResponseCookies(m, url, h), expect);
        EXPECT_EQ(HTTP_CookieMgr_Unlock(m), 1u);
        HTTP_Headers_Delete(h);
    }
    // The group's data begins with its cookie count in 16 bits, low byte first, so two cookies
    // read as 2, 0. This looks at the stored bytes and not at what the manager would report.
    std::uint16_t StoredCount(const char* domain) {
        const std::vector<std::uint8_t> d = Data(1, domain);
        return U16(d, 0);
    }
    HTTP_CookieMgr* m = nullptr;
};

// The trailing separator means that an expected line built on this prefix has at least one cookie
// after it.
constexpr const char* kV = "Cookie: $Version=\"1\"; ";

TEST_F(HttpCookieStore, RequestAndResponseHeaders) {
    const char* www = "http://www.example.com/dir/page.wml";
    // The Cookie2 line goes out even when no cookie is stored for the host.
    EXPECT_EQ(Request("http://other.example.org/"), (Strings{"Cookie2: $Version=\"1\""}));
    // Three of these are not kept: v is a Set-Cookie with Version=1, m has Max-Age without a
    // Version, and `bad` has no equals sign. The single Set-Cookie2 header holds two cookies, x
    // and y, parted by a comma.
    Respond(www, {"Content-Type: text/plain", "Set-Cookie: h=1", "Set-Cookie: p=2; Domain=.example.com; Path=/",
                  "Set-Cookie: e=3; Expires=Wed, 09 Jun 2060 10:18:14 GMT",
                  "Set-Cookie2: x=4; Version=1, y=5; Version=\"1\"; Path=/dir",
                  "Set-Cookie: v=6; Version=1", "Set-Cookie: m=7; Max-Age=100", "Set-Cookie: s=8; Secure",
                  "Set-Cookie: bad"});
    // $Path and $Domain appear only where the response named them. h, e, x and s take their path
    // from the page, /dir/, and so carry no $Path, and they are not sent for the root page.
    const struct {
        const char* url;
        std::string cookie;
    } cases[] = {
        // Host cookies first, deeper paths ("/dir/" has two slashes, "/dir"
        // one) first; then the parent domain's.
        {"http://www.example.com/dir/next.wml",
         std::string(kV) + "h=1; e=3; x=4; y=5; $Path=\"/dir\"; p=2; $Path=\"/\"; $Domain=\".example.com\""},
        {"https://www.example.com/dir/",
         std::string(kV) + "h=1; e=3; x=4; s=8; y=5; $Path=\"/dir\"; p=2; $Path=\"/\"; $Domain=\".example.com\""},
        {"http://www.example.com/", std::string(kV) + "p=2; $Path=\"/\"; $Domain=\".example.com\""},
        {"http://img.example.com/dir/a.png", std::string(kV) + "p=2; $Path=\"/\"; $Domain=\".example.com\""},
        {"http://www.example.org/dir/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Cookie(c.url), c.cookie);
    }
    const Strings lines = Request("http://www.example.com/dir/");
    ASSERT_EQ(lines.size(), 2u);
    // Cookie2 comes before the Cookie line.
    EXPECT_EQ(lines[0], "Cookie2: $Version=\"1\"");
}

TEST_F(HttpCookieStore, OverridingAndExpiry) {
    const char* url = "http://o.example.com/x/page";
    // Name and path together decide what is overridden: a=2 replaces a=1 on "/", while a=3 on "/x"
    // is a cookie of its own. That leaves four records: two of a, one b and one c.
    Respond(url, {"Set-Cookie: a=1; Path=/", "Set-Cookie: a=2; Path=/", "Set-Cookie: a=3; Path=/x",
                  "Set-Cookie: b=1; Path=/", "Set-Cookie2: c=1; Version=1; Path=/"});
    // "/x" and "/" are of one depth, so the order is that of storing: a=2 before a=3.
    EXPECT_EQ(Cookie(url), std::string(kV) + "a=2; $Path=\"/\"; a=3; $Path=\"/x\"; b=1; $Path=\"/\"; c=1; $Path=\"/\"");
    EXPECT_EQ(StoredCount("o.example.com"), 4u);
    // Max-Age=0 and an Expires in the past remove the cookie they override.
    Respond(url, {"Set-Cookie2: c=9; Version=1; Max-Age=0; Path=/",
                  "Set-Cookie: b=9; Path=/; Expires=Sat, 01 Jan 2000 00:00:01 GMT"});
    EXPECT_EQ(Cookie(url), std::string(kV) + "a=2; $Path=\"/\"; a=3; $Path=\"/x\"");
    EXPECT_EQ(StoredCount("o.example.com"), 2u);
    // A cookie expires on the test clock.
    Respond(url, {"Set-Cookie2: t=1; Version=1; Max-Age=60; Path=/"});
    // Tests the edge of Max-Age=60: after 59 seconds the cookie is still sent, and at 60 it is
    // gone.
    Advance(59);
    EXPECT_NE(Cookie(url).find("t=1"), std::string::npos);
    Advance(1);
    EXPECT_EQ(Cookie(url).find("t=1"), std::string::npos);
    // The expired cookie has left the stored data too, not just the request line.
    EXPECT_EQ(StoredCount("o.example.com"), 2u);
    // The last cookie gone: the group goes at the next start.
    Respond(url, {"Set-Cookie2: a=0; Version=1; Max-Age=0; Path=/", "Set-Cookie2: a=0; Version=1; Max-Age=0; Path=/x"});
    // It took two headers to get here, since a Max-Age=0 cookie removes only the one with its own
    // path: "/" and "/x" each needed theirs.
    EXPECT_EQ(Cookie(url), "");
    EXPECT_EQ(StoredCount("o.example.com"), 0u);
    HTTP_CookieMgr_Destroy();
    // The empty group has already gone once Destroy returns, before a manager is created again.
    EXPECT_FALSE(HTTP_Cookie_DomainGroup_Exists("o.example.com"));
    // TearDown destroys a manager, so a new one is put in place for it.
    ASSERT_TRUE(HTTP_CookieMgr_Create());
    m = HTTP_CookieMgr_Get();
}

TEST_F(HttpCookieStore, TwentyCookiesPerGroupAndPerResponse) {
    const char* url = "http://l.example.com/";
    for (int i = 0; i < 20; ++i) {
        // A second between the responses gives the cookies distinct ages, which makes it definite
        // which one must yield.
        Advance(1);
        Respond(url, {"Set-Cookie: c" + std::to_string(i) + "=v"});
    }
    EXPECT_EQ(StoredCount("l.example.com"), 20u);
    Advance(1);
    Respond(url, {"Set-Cookie: c20=v"});
    // The count stays at 20 because c0, the oldest, made way for c20; the line expected below
    // therefore runs from c1 to c20.
    EXPECT_EQ(StoredCount("l.example.com"), 20u);
    std::string expected = "Cookie: $Version=\"1\"";
    for (int i = 1; i <= 20; ++i) expected += "; c" + std::to_string(i) + "=v";
    EXPECT_EQ(Cookie(url), expected);
    // One response of 22 cookie texts stores the first 20.
    std::string many = "Set-Cookie2: ";
    // Builds one header, `r0=v; Version=1, r1=v; Version=1` and so on up to r21.
    for (int i = 0; i < 22; ++i) many += (i ? ", r" : "r") + std::to_string(i) + "=v; Version=1";
    Respond("http://r.example.com/", {many});
    EXPECT_EQ(StoredCount("r.example.com"), 20u);
    // This tells the two limits apart: within one response the surplus is ignored, whereas the
    // limit per group would have let r20 in at the cost of an older cookie.
    EXPECT_EQ(Cookie("http://r.example.com/").find("r20="), std::string::npos);
}

TEST_F(HttpCookieStore, SecureCookiesGoOnlyOverHttps) {
    Respond("https://s.example.com/", {"Set-Cookie: bare=1; Secure", "Set-Cookie: valued=1; Secure=yes",
                                        "Set-Cookie: plain=1"});
    // Only the Secure attribute keeps a cookie off http, with or without a value; `plain` was also
    // set over https and is sent all the same.
    EXPECT_EQ(Cookie("http://s.example.com/"), std::string(kV) + "plain=1");
    EXPECT_EQ(Cookie("https://s.example.com/"), std::string(kV) + "bare=1; valued=1; plain=1");
}

TEST_F(HttpCookieStore, SessionCookiesAtShutdownAndAtStart) {
    const char* url = "http://p.example.com/";
    Respond(url, {"Set-Cookie: session=1", "Set-Cookie: kept=1; Expires=Wed, 09 Jun 2060 10:18:14 GMT"});
    // Both cookies are sent while the run lasts; they differ only in that `session` has no expiry.
    EXPECT_EQ(Cookie(url), std::string(kV) + "session=1; kept=1");
    HTTP_CookieMgr_Destroy();
    Restart();
    ASSERT_TRUE(HTTP_CookieMgr_Create());
    m = HTTP_CookieMgr_Get();
    EXPECT_EQ(Cookie(url), std::string(kV) + "kept=1");
    // A run that ended without the shutdown left a session cookie behind:
    // the next start drops it.
    HTTP_CookieMgr_Destroy();
    std::uint32_t status = 0;
    // With the manager destroyed, the test writes to the group directly, so no shutdown step gets
    // to see the cookie `left`.
    HTTP_Cookie_DomainGroup* g = HTTP_Cookie_DomainGroup_Open("p.example.com", nullptr, &status);
    ASSERT_NE(g, nullptr);
    HTTP_Cookie* c = HTTP_Cookie_Parse(HTTP_COOKIE_KIND_NETSCAPE, "left=1", url);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(HTTP_Cookie_DomainGroup_AddCookie(g, c), 1u);
    // The cookie object remains the test's to delete after AddCookie.
    HTTP_Cookie_Delete(c);
    HTTP_Cookie_DomainGroup_Close(g, false);
    // Shows that `left` really was in the storage before the restart; without this the last check
    // could pass for the wrong reason.
    EXPECT_EQ(StoredCount("p.example.com"), 2u);
    Restart();
    ASSERT_TRUE(HTTP_CookieMgr_Create());
    m = HTTP_CookieMgr_Get();
    EXPECT_EQ(Cookie(url), std::string(kV) + "kept=1");
}

TEST_F(HttpCookieStore, RemovalsAreErasedFromTheEndAndTheRestReadsBack) {
    const char* url = "http://e.example.com/";
    Respond(url, {"Set-Cookie: a=1", "Set-Cookie: bb=22", "Set-Cookie: ccc=333", "Set-Cookie: dddd=4444"});
    // The bytes before the removal are kept so that the surviving records can be compared with
    // them one by one.
    const std::vector<std::uint8_t> before = Data(1, "e.example.com");
    ASSERT_EQ(HTTP_CookieMgr_Lock(m), 1u);
    HTTP_Cookie_DomainGroup* g = HTTP_CookieMgr_GetGroup(m, "e.example.com");
    ASSERT_NE(g, nullptr);
    // The cookies are removed while the reader is still walking the group, and it must still
    // deliver all four.
    HTTP_Cookie_Reader* r = HTTP_Cookie_Reader_New(g, nullptr, g->removals);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> spans;
    while (HTTP_Cookie* c = HTTP_Cookie_Reader_Next(r)) {
        // Offset and length are noted for removed cookies as well, so that an index into `spans`
        // matches the order of storing.
        spans.emplace_back(c->recordOffset, c->recordLength);
        if (c->nameValue[0] == 'a' || c->nameValue[0] == 'c') EXPECT_EQ(HTTP_Cookie_DomainGroup_RemoveCookie(g, c), 1u);
        HTTP_Cookie_Delete(c);
    }
    HTTP_Cookie_Reader_Delete(r);
    ASSERT_EQ(spans.size(), 4u);
    // Offsets count from behind the 2-byte cookie count. The first record is 41 bytes long, so the
    // second begins at byte 43 of the data.
    EXPECT_EQ(spans[0], (std::pair<std::uint16_t, std::uint16_t>{0, 35 + 3 + 1 + 2}));
    // The group counts the removals at once, although the stored bytes are compared only after
    // Unlock.
    EXPECT_EQ(HTTP_Cookie_DomainGroup_GetCount(g), 2u);
    EXPECT_EQ(HTTP_CookieMgr_Unlock(m), 1u);
    std::vector<std::uint8_t> expected = {2, 0};
    // Indexes 1 and 3 are bb and dddd. Their records must have moved up unchanged, right behind
    // the new count of 2 and with nothing left over at the end.
    for (int i : {1, 3}) {
        expected.insert(expected.end(), before.begin() + 2 + spans[i].first,
                        before.begin() + 2 + spans[i].first + spans[i].second);
    }
    EXPECT_EQ(Data(1, "e.example.com"), expected);
    EXPECT_EQ(Cookie(url), std::string(kV) + "bb=22; dddd=4444");
}

TEST_F(HttpCookieStore, DamagedGroupsAreDropped) {
    const char* url = "http://d.example.com/";
    // Offsets include the 2-byte count, so 2 is the first record's marker and 3 its length. The
    // bytes 0x40, 0 claim a record of 64 bytes where it has 41, and 2 + 41 is the marker of the
    // second record.
    const struct {
        const char* name;
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"wrong marker", 2, {0x55}},
        {"record length", 3, {0x40, 0}},
        {"string length past the area", 2 + 7, {0xFF, 0xFF, 0xFF, 0}},
        {"second record's marker", 2 + 41, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Respond(url, {"Set-Cookie: a=1", "Set-Cookie: b=2"});
        Poke(1, "d.example.com", c.offset, c.bytes);
        const std::string cookie = Cookie(url);
        // Only b=2 is looked for. In the last case the first record is intact, and the test leaves
        // open whether a=1 is still sent.
        EXPECT_EQ(cookie.find("b=2"), std::string::npos);
        EXPECT_FALSE(HTTP_Cookie_DomainGroup_Exists("d.example.com"));
        // Dropping the group must not block the domain: the next response starts a new group
        // there.
        Respond(url, {"Set-Cookie: z=1"});
        EXPECT_EQ(Cookie(url), std::string(kV) + "z=1");
        // Clears z=1, so the next case builds its two records at the same offsets again.
        HTTP_CookieMgr_Clear(m);
    }
}

TEST_F(HttpCookieStore, AGroupStaysWithin32767Bytes) {
    const char* url = "http://big.example.com/";
    for (int i = 0; i < 9; ++i) {
        // Each text such as `k0=vvv...` has 3903 bytes. Eight of them make 31224 and fit, while
        // nine would make 35127, over the limit with the record overhead not even counted.
        Respond(url, {"Set-Cookie: k" + std::to_string(i) + "=" + std::string(3900, 'v')});
    }
    EXPECT_EQ(StoredCount("big.example.com"), 8u);
    EXPECT_LE(Data(1, "big.example.com").size(), 32767u);
    const std::string cookie = Cookie(url);
    // The ninth cookie is refused and no earlier one is evicted for it, unlike at the limit of
    // twenty. The response still gives 1.
    EXPECT_NE(cookie.find("k7="), std::string::npos);
    EXPECT_EQ(cookie.find("k8="), std::string::npos);
}

TEST_F(HttpCookieStore, LockAndClear) {
    // The lock does not nest: a second Lock gives 0, and so does an Unlock without a lock held.
    EXPECT_EQ(HTTP_CookieMgr_Lock(m), 1u);
    EXPECT_EQ(HTTP_CookieMgr_Lock(m), 0u);
    EXPECT_EQ(HTTP_CookieMgr_Unlock(m), 1u);
    EXPECT_EQ(HTTP_CookieMgr_Unlock(m), 0u);
    Respond("http://a.example.com/", {"Set-Cookie: a=1; Expires=Wed, 09 Jun 2060 10:18:14 GMT"});
    // The Domain attribute puts b into the group .example.com and not into that of its host, which
    // is why three names are checked below.
    Respond("http://b.example.com/", {"Set-Cookie: b=1; Domain=.example.com"});
    // Clear is called without the lock held, and it takes cookies with an expiry as well as
    // session cookies.
    EXPECT_EQ(HTTP_CookieMgr_Clear(m), 1u);
    for (const char* d : {"a.example.com", ".example.com", "b.example.com"}) EXPECT_FALSE(HTTP_Cookie_DomainGroup_Exists(d));
    // A request to this host also looks in .example.com, so an empty line covers both cookies.
    EXPECT_EQ(Cookie("http://a.example.com/"), "");
}

// A cookie that finds the storage full: the cookie slimdown has nothing to
// give, a cached page is evicted and the cookie stored. Other data has taken
// the group's bytes while records are left: the storage reports no room.
TEST_F(HttpCookieStore, AFullStorageEvictsACachedPageForACookie) {
    ASSERT_EQ(HTTP_CacheMgr_Create(), 1u);
    HTTP_CacheMgr* cache = HTTP_CacheMgr_Get();
    const char* page = "http://pages.example.com/big";
    HTTP_Headers* h = http_test::List({"Cache-Control: max-age=600"});
    // Only the address of `tr` is used: it ties the three calls for this page together.
    static int tr;
    ASSERT_EQ(HTTP_CacheMgr_ResourceArrived(cache, &tr, 200, page, 3, h, "OK"), 1u);
    HTTP_Headers_Delete(h);
    HTTP_Buffer* body = http_test::Line(std::string(2000, 'p'));
    EXPECT_EQ(HTTP_CacheMgr_AddChunk(cache, &tr, body), 1u);
    HTTP_Buffer_Delete(body);
    ASSERT_EQ(HTTP_CacheMgr_Complete(cache, &tr, 1), 1u);
    // Makes sure the page is there to begin with, so that its absence at the end can only come
    // from an eviction.
    ASSERT_TRUE(HTTP_Cache_Storage_Exists(page));
    // The storage is filled only after the page is in it.
    ASSERT_TRUE(FillGroupBytes(0));
    std::uint32_t reported = 0;
    EXPECT_EQ(HTTP_PS_GetFreeSpace(&reported), 1u);
    EXPECT_EQ(reported, 0u);

    const char* url = "http://full.example.org/";
    Respond(url, {"Set-Cookie: kept=1; Expires=Wed, 09 Jun 2060 10:18:14 GMT"});
    // The cookie must be readable, not merely accepted, and the page must have gone to make room
    // for it.
    EXPECT_EQ(Cookie(url), std::string(kV) + "kept=1");
    EXPECT_FALSE(HTTP_Cache_Storage_Exists(page));
    HTTP_CacheMgr_Destroy();
}

}  // namespace

}  // namespace cookie_store_test
