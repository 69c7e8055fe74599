// Cookies: parsing one cookie of a response header, the check whether the
// response's URL may set it, its request text, overriding, expiry on the
// loader's test clock, and debug lines that never show a value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_clock.h"
#include "http_cookie.h"
#include "http_test_support.h"

namespace cookie_test {

namespace {

using namespace http_test;
using Lines = std::vector<std::string>;

// Puts the test clock back when a test ends.
class ClockOffset {
public:
    // The offset is process-wide, so a test that moves the clock holds one of these; the
    // destructor also runs when an ASSERT leaves the test early. It sets 0, not the former offset,
    // so guards do not nest.
    explicit ClockOffset(std::int64_t seconds) { HTTP_Time_SetOffsetForTest(seconds); }
    ~ClockOffset() { HTTP_Time_SetOffsetForTest(0); }
    ClockOffset(const ClockOffset&) = delete;
    ClockOffset& operator=(const ClockOffset&) = delete;
};

// The buffer starts empty and owned, so appending allocates its bytes. The struct is on the stack:
// only the bytes are freed, and only after Text has copied them into a string.
std::string RequestText(const HTTP_Cookie* c) {
    HTTP_Buffer buffer{nullptr, 0, 1};
    EXPECT_EQ(HTTP_Cookie_AppendText(c, &buffer), 1u);
    std::string text = Text(&buffer);
    HTTP_Mem_Free(&buffer.data);
    return text;
}

// Building a std::string from null is undefined. "<null>" is also what Take gives for a null
// string, so the two results can be compared directly.
std::string Str(const char* s) { return s ? s : "<null>"; }

constexpr std::uint32_t kNetscape = HTTP_COOKIE_KIND_NETSCAPE;
constexpr std::uint32_t kVersioned = HTTP_COOKIE_KIND_VERSIONED;
constexpr std::uint32_t kCookie2 = HTTP_COOKIE_KIND_COOKIE2;

TEST(HttpCookie, ParsedCookiesAndTheirRequestTexts) {
    const std::string big(4090, 'v');
    const struct {
        const char* name;
        std::uint32_t kind;
        // A std::string, as one row builds its text: "nam=" and 4092 value bytes make 4096, the
        // longest pair accepted. One byte more is refused in the next test.
        std::string text;
        const char* url;
        const char* path;
        const char* domain;
        const char* port;
        // depth is the number of slashes in the stored path: 1 for "/" and "/x", 3 for "/d/e/". A
        // Defaulted flag of 0 puts the matching $Path, $Domain or $Port into the request text. The
        // port flag is also 0 when the URL itself names 8080, so that port is sent although the
        // cookie had no Port attribute.
        int version, secure, depth, domainDefaulted, pathDefaulted, portDefaulted;
        std::string request;
    } cases[] = {
        {"path and parent domain", kNetscape, "a=b; Path=/x; Domain=.example.com", "http://www.example.com/x/y.html",
         "/x", ".example.com", "80", 0, 0, 1, 0, 0, 1, "a=b; $Path=\"/x\"; $Domain=\".example.com\"; "},
        {"all defaulted", kNetscape, "a=b", "http://www.example.com/d/e/f.html", "/d/e/", "www.example.com", "80", 0, 0,
         3, 1, 1, 1, "a=b; "},
        {"no path in the URL", kNetscape, "a=b", "http://www.example.com", "/", "www.example.com", "80", 0, 0, 1, 1, 1,
         1, "a=b; "},
        {"domain without its dot", kNetscape, "a=b; domain=example.com", "http://www.example.com/", "/",
         ".example.com", "80", 0, 0, 1, 0, 1, 1, "a=b; $Domain=\".example.com\"; "},
        {"domain in other case", kNetscape, "a=b; Domain=.EXAMPLE.com", "http://www.example.com/", "/",
         ".EXAMPLE.com", "80", 0, 0, 1, 0, 1, 1, "a=b; $Domain=\".EXAMPLE.com\"; "},
        {"path given as a URL is cut behind its last slash", kNetscape, "a=b; Path=http://www.example.com/x/y/z",
         "http://www.example.com/x/y/q", "/x/y/", "www.example.com", "80", 0, 0, 3, 1, 0, 1,
         "a=b; $Path=\"/x/y/\"; "},
        {"quoted values, blanks, empty value passed over", kNetscape, "a=b;  Path=;Path=\" /x \"", "http://h.example.com/x",
         "/x", "h.example.com", "80", 0, 0, 1, 1, 0, 1, "a=b; $Path=\"/x\"; "},
        {"port of the URL", kNetscape, "a=b", "http://www.example.com:8080/", "/", "www.example.com", "8080", 0, 0, 1,
         1, 1, 0, "a=b; $Port=\"8080\"; "},
        {"port attribute", kNetscape, "a=b; Port=81", "http://www.example.com/", "/", "www.example.com", "81", 0, 0,
         1, 1, 1, 0, "a=b; $Port=\"81\"; "},
        {"Set-Cookie2 with Version 1", kCookie2, "a=b; Version=1", "http://www.example.com/", "/", "www.example.com",
         "80", 2, 0, 1, 1, 1, 1, "a=b; "},
        {"Secure with a value", kNetscape, "a=b; Secure=1", "https://www.example.com/", "/", "www.example.com", "80",
         0, 1, 1, 1, 1, 1, "a=b; "},
        {"bare Secure", kNetscape, "a=b; path=/; secure", "https://www.example.com/", "/", "www.example.com", "80", 0,
         1, 1, 1, 0, 1, "a=b; $Path=\"/\"; "},
        {"an attribute after an empty piece is not read", kNetscape, "a=b;; Secure", "https://www.example.com/", "/",
         "www.example.com", "80", 0, 0, 1, 1, 1, 1, "a=b; "},
        {"empty name", kNetscape, "=b", "http://www.example.com/", "/", "www.example.com", "80", 0, 0, 1, 1, 1, 1,
         "=b; "},
        {"single-label host, .local", kNetscape, "a=b; Domain=.local", "http://intranet/", "/", ".local", "80", 0, 0,
         1, 0, 1, 1, "a=b; $Domain=\".local\"; "},
        {"numeric host", kNetscape, "a=b", "http://10.0.0.1/", "/", "10.0.0.1", "80", 0, 0, 1, 1, 1, 1, "a=b; "},
        {"name=value of 4096 bytes", kNetscape, "nam=" + std::string(4092, 'v'), "http://www.example.com/", "/",
         "www.example.com", "80", 0, 0, 1, 1, 1, 1, "nam=" + std::string(4092, 'v') + "; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP_Cookie* cookie = HTTP_Cookie_Parse(c.kind, c.text.c_str(), c.url);
        ASSERT_NE(cookie, nullptr);
        EXPECT_EQ(Str(cookie->path), c.path);
        EXPECT_EQ(Str(cookie->domain), c.domain);
        EXPECT_EQ(Str(cookie->port), c.port);
        EXPECT_EQ(cookie->version, c.version);
        EXPECT_EQ(cookie->secure, c.secure);
        EXPECT_EQ(cookie->pathDepth, c.depth);
        EXPECT_EQ(cookie->domainDefaulted, c.domainDefaulted);
        EXPECT_EQ(cookie->pathDefaulted, c.pathDefaulted);
        EXPECT_EQ(cookie->portDefaulted, c.portDefaulted);
        // No row has Max-Age or Expires, so these are session cookies: marked transient, with a
        // fixed expiry value instead of a time.
        EXPECT_EQ(cookie->transient, 1);
        EXPECT_EQ(cookie->expiry, HTTP_COOKIE_TRANSIENT_EXPIRY);
        EXPECT_NE(cookie->lastUse, 0u);
        EXPECT_EQ(RequestText(cookie), c.request);
        HTTP_Cookie_Delete(cookie);
    }
}

// Text without any "=" gives code 2 and no cookie details, as there is no name to show. The other
// refusals give code 0, the reason, the name and the length of the value.
TEST(HttpCookie, RejectionsTraceTheirReasonWithoutTheValue) {
    TraceCapture capture;
    const struct {
        const char* name;
        std::uint32_t kind;
        std::string text;
        const char* url;
        Lines trace;
    } cases[] = {
        {"no =", kNetscape, "novalue; Path=/", "http://www.example.com/", {"[Cookie-Debug-ERROR 2]  Rejected cookie"}},
        {"empty", kNetscape, "", "http://www.example.com/", {"[Cookie-Debug-ERROR 2]  Rejected cookie"}},
        {"name=value of 4097 bytes", kNetscape, "nam=" + std::string(4093, 'v'), "http://www.example.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Cookie too large; nam=<4093 bytes>; "}},
        {"Set-Cookie with Version", kVersioned, "sid=secret; Version=1", "http://www.example.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Version undefined; sid=<6 bytes>; "}},
        {"Set-Cookie2 without Version 1", kCookie2, "sid=secret; Version=2", "http://www.example.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Version undefined; sid=<6 bytes>; "}},
        {"other header kind", HTTP_COOKIE_KIND_OTHER, "sid=secret", "http://www.example.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Version undefined; sid=<6 bytes>; "}},
        {"path elsewhere", kNetscape, "sid=secret; Path=/other", "http://www.example.com/x/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Path matching failed; sid=<6 bytes>; $Path=\"/other\"; "}},
        {"path in other case", kNetscape, "sid=secret; Path=/X", "http://www.example.com/x/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Path matching failed; sid=<6 bytes>; $Path=\"/X\"; "}},
        {"unrelated domain", kNetscape, "sid=secret; Domain=.other.com", "http://www.example.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Donmain matching failed; sid=<6 bytes>; $Domain=\".other.com\"; "}},
        {"the host itself with a dot in front", kNetscape, "sid=secret; Domain=www.example.com",
         "http://www.example.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Donmain matching failed; sid=<6 bytes>; "
          "$Domain=\".www.example.com\"; "}},
        {"top-level domain", kNetscape, "sid=secret; Domain=.com", "http://foo.com/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Domain doesn't contain embedded dots; sid=<6 bytes>; "
          "$Domain=\".com\"; "}},
        {"domain of a numeric host", kNetscape, "sid=secret; Domain=.0.0.1", "http://10.0.0.1/",
         {"[Cookie-Debug-ERROR 0]  Rejected cookie: Donmain matching failed; sid=<6 bytes>; $Domain=\".0.0.1\"; "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HTTP_Cookie_Parse(c.kind, c.text.c_str(), c.url), nullptr);
        // Take also empties the capture, so a row sees only its own lines.
        const Lines lines = capture.Take();
        EXPECT_EQ(lines, c.trace);
        // Checked apart from the table, so an expected line that shows the value would still fail.
        for (const std::string& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    // A URL without a host cannot set a cookie.
    EXPECT_EQ(HTTP_Cookie_Parse(kNetscape, "a=b", "file:///x"), nullptr);
    EXPECT_EQ(HTTP_Cookie_Parse(kNetscape, nullptr, "http://h.example.com/"), nullptr);
    EXPECT_EQ(HTTP_Cookie_Parse(kNetscape, "a=b", nullptr), nullptr);
}

// Times are seconds since the start of 2000. A date in 1970 is therefore stored as 0, and dates or
// ages beyond 0x7FFFFFFF, which is reached in 2068, are stored as that value.
TEST(HttpCookie, ExpiryOnTheTestClock) {
    ClockOffset clock(1000);
    // Read after the offset is set: the parser adds Max-Age to the shifted clock, and the ranges
    // in the table are built from this value.
    const std::uint32_t now = static_cast<std::uint32_t>(HTTP_Time_Now());
    const char* url = "http://www.example.com/";
    const struct {
        const char* name;
        std::uint32_t kind;
        const char* text;
        std::uint32_t lowest, highest;  // expected expiry range (the clock may tick once)
        // Max-Age=0 gives an expiry equal to the current second and must already be expired, so
        // equality counts. The second flag is for a clock 7200 seconds later, when an age of 3600
        // has passed. In the last row 631620000 is 6 January 2020, 10:00: 7310 days of 86400
        // seconds plus 36000.
        bool expiredNow, expiredIn2Hours;
    } cases[] = {
        {"Max-Age=0 is expired at once", kCookie2, "a=b; Version=1; Max-Age=0", now, now + 2, true, true},
        {"Max-Age=3600", kCookie2, "a=b; Version=1; Max-Age=3600", now + 3600, now + 3602, false, true},
        {"Max-Age before Expires", kCookie2, "a=b; Version=1; Expires=Fri, 01 Jan 2055 00:00:00 GMT; Max-Age=10",
         now + 10, now + 12, false, true},
        {"Max-Age past the latest time", kCookie2, "a=b; Version=1; Max-Age=99999999999", 0x7FFFFFFF, 0x7FFFFFFF,
         false, false},
        {"Expires in the past", kNetscape, "a=b; Expires=Thu, 01 Jan 1970 00:00:00 GMT", 0, 0, true, true},
        {"Expires after 2068", kNetscape, "a=b; expires=Sat, 01 Jan 2101 00:00:00 GMT", 0x7FFFFFFF, 0x7FFFFFFF, false,
         false},
        {"Expires with a comma", kNetscape, "a=b; Expires=Mon, 06 Jan 2020 10:00:00 GMT",
         static_cast<std::uint32_t>(HTTP_Date_ToSeconds(2020, 0, 6, 10, 0, 0)),
         static_cast<std::uint32_t>(HTTP_Date_ToSeconds(2020, 0, 6, 10, 0, 0)), now >= 631620000u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP_Cookie* cookie = HTTP_Cookie_Parse(c.kind, c.text, url);
        ASSERT_NE(cookie, nullptr);
        EXPECT_EQ(cookie->transient, 0);
        EXPECT_GE(cookie->expiry, c.lowest);
        EXPECT_LE(cookie->expiry, c.highest);
        EXPECT_EQ(HTTP_Cookie_IsExpired(cookie), c.expiredNow);
        HTTP_Time_SetOffsetForTest(1000 + 7200);
        EXPECT_EQ(HTTP_Cookie_IsExpired(cookie), c.expiredIn2Hours);
        // Must go back before the next row, whose Max-Age would otherwise start from a clock two
        // hours past now.
        HTTP_Time_SetOffsetForTest(1000);
        HTTP_Cookie_Delete(cookie);
    }
    // A session cookie never expires by time.
    HTTP_Cookie* session = HTTP_Cookie_Parse(kNetscape, "a=b", url);
    ASSERT_NE(session, nullptr);
    // Moves the clock past the greatest expiry that can be stored, where a dated cookie would be
    // expired. The guard's destructor undoes this offset as well.
    HTTP_Time_SetOffsetForTest(std::int64_t{0x7FFFFFFF});
    EXPECT_FALSE(HTTP_Cookie_IsExpired(session));
    HTTP_Cookie_Delete(session);
}

// Status 1 is a cookie header, 0 another header, 3 a line without a name. Case and a blank before
// the colon do not matter. Set-Cookie with Version is the versioned kind; with Max-Age but no
// Version it becomes the other kind, which the parser refuses.
TEST(HttpCookie, HeaderKinds) {
    const struct {
        std::string line;
        std::uint32_t status, kind;
    } cases[] = {
        {"Set-Cookie: a=b; path=/", 1, kNetscape},
        {"set-cookie: a=b; version=1", 1, kVersioned},
        {"Set-Cookie: a=b; Max-Age=10", 1, HTTP_COOKIE_KIND_OTHER},
        {"Set-Cookie: a=b; Max-Age=10; Version=1", 1, kVersioned},
        {"SET-COOKIE2: a=b; Version=1", 1, kCookie2},
        {"Set-Cookie : a=b", 1, kNetscape},
        {"Cookie: a=b", 0, HTTP_COOKIE_KIND_OTHER},
        {"Set-Cookies: a=b", 0, HTTP_COOKIE_KIND_OTHER},
        {"no name here", 3, HTTP_COOKIE_KIND_OTHER},
        {"", 3, HTTP_COOKIE_KIND_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string copy = c.line;
        // The buffer needs writable bytes, so it views a copy of the row's line; owned is 0
        // because the string keeps the memory.
        HTTP_Buffer line{reinterpret_cast<std::uint8_t*>(copy.data()), static_cast<std::uint32_t>(copy.size()), 0};
        // Preset so that a call returning 0 or 3 without writing the kind is noticed.
        std::uint32_t kind = 99;
        EXPECT_EQ(HTTP_Cookie_HeaderKind(&line, &kind), c.status);
        EXPECT_EQ(kind, c.kind);
    }
}

// The first piece is the cookie's own pair and is not searched, so "Path=/first; a=b" has no Path.
// An empty value is passed over for a later one of the same name. A piece matches when its name
// starts with the sought text, as "Pathology=1" does for "Path".
TEST(HttpCookie, AttributesAndSplitter) {
    const struct {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=b; Path=/x", "Path", "/x"},
        {"a=b; path = /x ", "Path", "/x"},
        {"a=b; Path=\"/x y\"; Path=/z", "Path", "/x y"},
        {"a=b; Path=\"\"; Path=/z", "Path", "/z"},
        {"Path=/first; a=b", "Path", nullptr},
        {"a=b; Secure", "Secure", nullptr},
        {"a=b; =x", "", nullptr},
        {"a=b; Domain", "Domain", nullptr},
        {"a=b; Pathology=1", "Path", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HTTP_Cookie_Splitter s;
        HTTP_Cookie_Splitter_Init(&s, c.text, static_cast<std::uint32_t>(std::strlen(c.text)));
        std::uint32_t status = 0;
        char* value = HTTP_Cookie_FindAttribute(&s, c.name, &status);
        // Status is 1 for a missing attribute too: null with status 1 means not found, not a
        // failure.
        EXPECT_EQ(status, 1u);
        EXPECT_EQ(Take(value), Str(c.value));
    }
    // Blanks and tabs in front of a piece are dropped, those behind it stay, so the second piece
    // is "c=d " with its blank.
    const char text[] = " a=b;\tc=d ;;e";
    HTTP_Cookie_Splitter s;
    HTTP_Cookie_Splitter_Init(&s, text, sizeof text - 1);
    std::uint32_t status = 0;
    EXPECT_EQ(Take(HTTP_Cookie_Splitter_NextString(&s, &status)), "a=b");
    EXPECT_EQ(Take(HTTP_Cookie_Splitter_NextString(&s, &status)), "c=d ");
    // The empty piece between two semicolons reads as null, just like the end, though one more
    // call still gives "e". A caller that stops at the first null misses the rest, which fits the
    // "a=b;; Secure" row above.
    EXPECT_EQ(Take(HTTP_Cookie_Splitter_NextString(&s, &status)), "<null>");
    EXPECT_EQ(Take(HTTP_Cookie_Splitter_NextString(&s, &status)), "e");
    EXPECT_EQ(Take(HTTP_Cookie_Splitter_NextString(&s, &status)), "<null>");
    EXPECT_EQ(status, 1u);
}

// Both cookies come from one URL, so only name and path decide here. The value plays no part, as
// "a=1" over "a=" shows. A name ends at the first "=": "a=b=2" is named "a" and is not replaced by
// "ab".
TEST(HttpCookie, Overriding) {
    const char* url = "http://www.example.com/x/y/";
    const struct {
        const char* fresh;
        const char* stored;
        bool overrides;
    } cases[] = {
        {"a=1; Path=/x", "a=2; Path=/x", true},
        {"a=1; Path=/x", "a=2; Path=/x/y", false},
        {"a=1; Path=/x", "A=2; Path=/x", false},
        {"a=1; Path=/x", "ab=2; Path=/x", false},
        {"ab=1; Path=/x", "a=b=2; Path=/x", false},
        {"a=1", "a=", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fresh) + " over " + c.stored);
        HTTP_Cookie* fresh = HTTP_Cookie_Parse(kNetscape, c.fresh, url);
        HTTP_Cookie* stored = HTTP_Cookie_Parse(kNetscape, c.stored, url);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(HTTP_Cookie_Overrides(fresh, stored), c.overrides);
        HTTP_Cookie_Delete(fresh);
        HTTP_Cookie_Delete(stored);
    }
}

// The capture starts before the parse, so the two expected lines also show that accepting a cookie
// traces nothing by itself. "TopSecret123" appears as its length, 12.
TEST(HttpCookie, TraceLinesShowNamesAndLengths) {
    TraceCapture capture;
    HTTP_Cookie* c = HTTP_Cookie_Parse(kNetscape, "session=TopSecret123; Path=/x", "http://www.example.com/x/");
    ASSERT_NE(c, nullptr);
    HTTP_Cookie_Trace(c, "Adding cookie to Storage");
    HTTP_Cookie_TraceError(c, "Cookie NOT added", 84);
    EXPECT_EQ(capture.Take(), (Lines{"[Cookie-Debug]  Adding cookie to Storage; session=<12 bytes>; $Path=\"/x\"; ",
                                     "[Cookie-Debug-ERROR 84]  Cookie NOT added; session=<12 bytes>; $Path=\"/x\"; "}));
    HTTP_Cookie_Delete(c);
}

TEST(HttpCookie, ShortMemoryLeavesNothingBehind) {
    std::string problem;
    for (const char* text : {"a=b; Path=/x; Domain=.example.com; Max-Age=5; Version=1; Port=81; Secure",
                             "a=b; Path=http://www.example.com/x/y", "a=b; Path=/other"}) {
        SCOPED_TRACE(text);
        problem.clear();
        // A null result alone does not mean that memory ran out: the last two texts lack
        // Version=1, so a Set-Cookie2 parse refuses them with ample memory as well. exhausted()
        // tells the two cases apart.
        const int needed = EveryBudget([&] { return HTTP_Cookie_Parse(kCookie2, text, "http://www.example.com:8080/x/y"); },
                    [](HTTP_Cookie* c) { return c == nullptr && BlockBudget::exhausted(); },
                    [](HTTP_Cookie* c) { HTTP_Cookie_Delete(c); }, &problem);
        EXPECT_EQ(problem, "") << problem;
        EXPECT_GT(needed, 3);
    }
}

}  // namespace

}  // namespace cookie_test
