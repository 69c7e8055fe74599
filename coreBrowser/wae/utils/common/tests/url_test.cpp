// URL utilities: parsing and the parts, scheme codes, resolution over RFC
// 3986's examples, making relative, the access check and escaping.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"
#include "rfc3986_examples.h"

namespace {

using bt::P;
using bt::S;
using bt::U;

using BrowserUrl = bt::BrowserTest;

// A null start marks a part the URL does not have. It becomes "<absent>", so it stays distinct
// from a part that is there but empty, which becomes "".
std::string Part(const RZ_Ucs2* start, const RZ_Ucs2* end) {
    if (!start) return "<absent>";
    return S(std::u16string(reinterpret_cast<const char16_t*>(start), reinterpret_cast<const char16_t*>(end)));
}

// A getter's status and text.
template <class Getter>
std::pair<RZ_Status_t, std::string> Get(Getter getter, const char* url) {
    const std::u16string u = U(url);
    // The address 1 is neither null nor a string, so a getter that leaves its result unwritten
    // cannot pass for one that gave null.
    RZ_Ucs2* out = reinterpret_cast<RZ_Ucs2*>(1);
    const RZ_Status_t status = getter(P(u), &out);
    // The text is copied before the getter's string is deleted.
    std::string text = out ? S(out) : "<null>";
    RZ_Str_Delete(out);
    return {status, text};
}

// The ranges leave the delimiters out: the scheme ends before ":", the query starts after "?" and
// the fragment after "#". The path keeps its leading slash and its parameters, and the authority
// covers host and port together.
TEST_F(BrowserUrl, ParseTakesTheUrlApart) {
    const std::u16string url = U("http://sub.shop.test:8080/x/y;p?q=1#f");
    RZ_Url_Parts parts;
    ASSERT_TRUE(RZ_Url_Parse(P(url), &parts));
    EXPECT_EQ(Part(parts.schemeStart, parts.schemeEnd), "http");
    EXPECT_EQ(Part(parts.authorityStart, parts.authorityEnd), "sub.shop.test:8080");
    EXPECT_EQ(Part(parts.hostStart, parts.hostEnd), "sub.shop.test");
    EXPECT_EQ(Part(parts.portStart, parts.portEnd), "8080");
    EXPECT_EQ(Part(parts.pathStart, parts.pathEnd), "/x/y;p");
    EXPECT_EQ(Part(parts.queryStart, parts.queryEnd), "q=1");
    EXPECT_EQ(Part(parts.fragmentStart, parts.fragmentEnd), "f");
    EXPECT_EQ(Part(parts.userinfoStart, parts.userinfoEnd), "<absent>");
    EXPECT_EQ(parts.isIpAddress, 0);
    EXPECT_EQ(Get(RZ_Url_GetPathNoParams, "http://sub.shop.test:8080/x/y;p?q=1#f").second, "/x/y");
    // Parameters are cut from every segment, each from its first ";" up to the next slash:
    // "/a;1/b;2;3/c" becomes "/a/b/c".
    EXPECT_EQ(Get(RZ_Url_GetPathNoParams, "http://h/a;1/b;2;3/c").second, "/a/b/c");
    EXPECT_EQ(Get(RZ_Url_GetParameters, "http://sub.shop.test:8080/x/y;p?q=1#f").second, "p");
    // Only the last segment's parameters are returned: ";b" belongs to an earlier segment and is
    // passed over, and "d;e" comes back whole. When just an earlier segment has some, as in the
    // next check, the call succeeds with null.
    EXPECT_EQ(Get(RZ_Url_GetParameters, "http://h/a;b/c;d;e").second, "d;e");
    EXPECT_EQ(Get(RZ_Url_GetParameters, "http://h/a;b/c"), std::make_pair(RZ_STAT_SUCCESS, std::string("<null>")));
}

TEST_F(BrowserUrl, ParseCases) {
    // A row that parses must fill all five texts, with the absent marker where needed, because the
    // loop compares each with a std::string and a null pointer there is undefined. Rows that fail
    // leave them null and are never compared.
    struct Case {
        const char* url;
        bool parses;
        const char* scheme = nullptr;
        const char* host = nullptr;
        const char* path = nullptr;
        const char* query = nullptr;
        const char* opaque = nullptr;
        bool ip = false;
    };
    const char* absent = "<absent>";
    // A host that is no valid name, such as "a_b.test" or "ab-.test", does not fail the parse:
    // scheme and path are still given and just the host is absent. A port with a letter in it does
    // fail. A colon after "?" starts no scheme, so "x?y:z" is a path with a query. For
    // "mailto:a?b" the opaque part ends at "?", yet no query is reported.
    const Case cases[] = {
        {"http://10.0.0.1/", true, "http", "10.0.0.1", "/", absent, absent, true},
        {"http://10.0.0.1:80/", true, "http", "10.0.0.1", "/", absent, absent, true},
        {"http://10.0..1/", true, "http", "10.0..1", "/", absent, absent, false},  // numeric: stays
        {"http://1.2.3/", true, "http", absent, "/", absent, absent, false},
        {"http://a_b.test/", true, "http", absent, "/", absent, absent, false},
        {"http://a-b.test/", true, "http", "a-b.test", "/", absent, absent, false},
        {"http://ab-.test/", true, "http", absent, "/", absent, absent, false},
        {"http://user@h.test/", true, "http", "h.test", "/", absent, absent, false},
        {"http://host:/", true, "http", absent, "/", absent, absent, false},  // "host:" is no name
        {"http://host:8x/", false},
        {"mailto:someone", true, "mailto", absent, absent, absent, "someone", false},
        {"mailto:", false},
        {"mailto:a?b", true, "mailto", absent, absent, absent, "a", false},
        {"a:b", true, "a", absent, absent, absent, "b", false},
        {"1a:b", false},
        {"x/a b", false},
        {"x?y:z", true, absent, absent, "x", "y:z", absent, false},
        {"?y", true, absent, absent, absent, "y", absent, false},
        {"#s", true, absent, absent, absent, absent, absent, false},
        {"/path", true, absent, absent, "/path", absent, absent, false},
        {"scheme:/path", true, "scheme", absent, "/path", absent, absent, false},
        {"a#b#c", false},
        {"a?b#c?d", true, absent, absent, "a", "b", absent, false},
        {"%41%2f", true, absent, absent, "%41%2f", absent, absent, false},
        {"%4g", false},
        {"a<b", false},
        {"é", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::u16string url = U(c.url);
        RZ_Url_Parts parts;
        // A wrong outcome ends the whole test here, as the parts below would mean nothing.
        ASSERT_EQ(RZ_Url_Parse(P(url), &parts), c.parses);
        // The check without parts has to agree with the full parse on each URL of the table.
        EXPECT_EQ(RZ_Url_ParseOnly(P(url)), c.parses);
        if (!c.parses) continue;
        EXPECT_EQ(Part(parts.schemeStart, parts.schemeEnd), c.scheme);
        EXPECT_EQ(Part(parts.hostStart, parts.hostEnd), c.host);
        EXPECT_EQ(Part(parts.pathStart, parts.pathEnd), c.path);
        EXPECT_EQ(Part(parts.queryStart, parts.queryEnd), c.query);
        EXPECT_EQ(Part(parts.opaqueStart, parts.opaqueEnd), c.opaque);
        EXPECT_EQ(parts.isIpAddress, c.ip ? 1 : 0);
    }
    RZ_Url_Parts parts;
    EXPECT_FALSE(RZ_Url_Parse(nullptr, &parts));
    EXPECT_TRUE(RZ_Url_IsRelative(P(U("a/b"))));
    EXPECT_FALSE(RZ_Url_IsRelative(P(U("http://h/"))));
    // A text that does not parse also gives false, so false alone does not mean that the URL is
    // absolute.
    EXPECT_FALSE(RZ_Url_IsRelative(P(U("a b"))));
}

// A scheme outside the known ones, like "foo", still succeeds and gets code 1. A relative URL
// gives status 0 and one that does not parse gives 17, both with code 0.
TEST_F(BrowserUrl, SchemeCodes) {
    struct Case {
        const char* url;
        RZ_Status_t status;
        int code;
    };
    const Case cases[] = {{"HTTP://h/", 1, 11},  {"https://h/", 1, 2},  {"/a", 0, 0},          {"mailto:x", 1, 5},
                          {"wtai://x", 1, 13},   {"tel:123", 1, 14},    {"foo:bar", 1, 1},     {"a b", 17, 0},
                          {"File:///x", 1, 10},  {"prospero://x", 1, 12}, {"nntp://x", 1, 7}};
    for (const Case& c : cases) {
        // No row expects -1, so a call that fails without writing the code is noticed.
        int code = -1;
        EXPECT_EQ(RZ_Url_GetScheme(P(U(c.url)), &code), c.status) << c.url;
        EXPECT_EQ(code, c.code) << c.url;
    }
    int code = -1;
    EXPECT_EQ(RZ_Url_GetSchemeQuick(P(U("HtTp://whatever")), &code), RZ_STAT_SUCCESS);
    EXPECT_EQ(code, 11);
    // The quick form answers with a plain failure although the text has a space, where
    // RZ_Url_GetScheme reports 17 for "a b". The code is set to 0 all the same.
    EXPECT_EQ(RZ_Url_GetSchemeQuick(P(U("no colon")), &code), RZ_STAT_FAILURE);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(RZ_Url_SchemeCode(P(U("HTTP"))), 1) << "exact: upper case counts only lowered";
}

TEST_F(BrowserUrl, Getters) {
    using R = std::pair<RZ_Status_t, std::string>;
    // RZ_Url_GetFragment takes a third argument, so it is wrapped to fit the two that Get passes.
    // The flag is captured by value because the inner lambda outlives this call.
    auto fragment = [](int withHash) {
        return [withHash](const RZ_Ucs2* u, RZ_Ucs2** out) { return RZ_Url_GetFragment(u, out, withHash); };
    };
    EXPECT_EQ(Get(RZ_Url_GetSchemeString, "HTTP://h/"), R(1, "HTTP"));
    EXPECT_EQ(Get(RZ_Url_GetSchemeString, "/rel"), R(1, "<null>"));
    EXPECT_EQ(Get(RZ_Url_GetAuthority, "http://u@h:1/"), R(1, "u@h:1"));
    EXPECT_EQ(Get(RZ_Url_GetAuthority, "/rel"), R(0, "<null>"));
    EXPECT_EQ(Get(RZ_Url_GetHost, "http://a_b/"), R(0, "<null>"));
    EXPECT_EQ(Get(RZ_Url_GetPath, "http://h"), R(0, "<null>"));
    EXPECT_EQ(Get(RZ_Url_GetQuery, "http://h/?"), R(1, ""));
    EXPECT_EQ(Get(RZ_Url_GetQuery, "http://h/"), R(0, "<null>"));
    EXPECT_EQ(Get(fragment(1), "http://h/#top"), R(1, "#top"));
    EXPECT_EQ(Get(fragment(0), "http://h/#top"), R(1, "top"));
    EXPECT_EQ(Get(fragment(0), "http://h/"), R(0, "<null>"));
    EXPECT_EQ(Get(RZ_Url_GetStrippedUrl, "http://h/a?b#c"), R(1, "http://h/a?b"));
    EXPECT_EQ(Get(RZ_Url_GetStrippedUrl, "http://h/a"), R(1, "http://h/a"));
    // The scheme specific part runs to the end of the URL, fragment included.
    EXPECT_EQ(Get(RZ_Url_GetSchemeSpecificPart, "mailto:x@y#z"), R(1, "x@y#z"));
    EXPECT_EQ(Get(RZ_Url_GetSchemeSpecificPart, "/no/scheme").first, RZ_STAT_BAD_URL);
    // The braces need getters of one and the same function type.
    for (auto getter : {RZ_Url_GetHost, RZ_Url_GetPath, RZ_Url_GetQuery, RZ_Url_GetStrippedUrl})
        EXPECT_EQ(Get(getter, "bad url"), R(17, "<null>"));

    bool valid = false;
    RZ_Ucs2* port = nullptr;
    EXPECT_EQ(RZ_Url_GetPort(P(U("http://h:81/")), &valid, &port), RZ_STAT_SUCCESS);
    EXPECT_TRUE(valid);
    EXPECT_EQ(S(port), "81");
    RZ_Str_Delete(port);
    // A URL without a port also succeeds, so callers have to look at the port pointer and not just
    // at the status.
    EXPECT_EQ(RZ_Url_GetPort(P(U("http://h/")), &valid, &port), RZ_STAT_SUCCESS);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(RZ_Url_GetPort(P(U("http://h:8x/")), &valid, &port), RZ_STAT_BAD_URL);
    EXPECT_FALSE(valid);

    const std::u16string withFragment = U("a#frag");
    // This result is used without a delete, unlike the strings from the getters above.
    EXPECT_EQ(S(RZ_Url_FindFragment(P(withFragment))), "frag");
    EXPECT_EQ(RZ_Url_FindFragment(P(U("a"))), nullptr);
    // Null comes back both for no fragment and for a URL that does not parse, so the caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(RZ_Url_FindFragment(P(U("a b"))), nullptr) << "a URL that does not parse is reported";
}

// Each successful call stores a new string in out, which has to be deleted before out is used
// again. The build adds the delimiters itself and leaves them out along with a null part, so "p"
// alone stays "p".
TEST_F(BrowserUrl, Building) {
    RZ_Ucs2* out = nullptr;
    EXPECT_EQ(RZ_Url_Build(P(U("http")), P(U("h")), P(U("/p")), P(U("q")), P(U("f")), &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "http://h/p?q#f");
    RZ_Str_Delete(out);
    EXPECT_EQ(RZ_Url_Build(nullptr, nullptr, P(U("p")), nullptr, nullptr, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "p");
    RZ_Str_Delete(out);

    EXPECT_EQ(RZ_Url_BuildWithScheme(P(U("http://h/p?q#f")), RZ_URL_SCHEME_HTTPS, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "https://h/p?q#f");
    RZ_Str_Delete(out);
    EXPECT_EQ(RZ_Url_BuildWithScheme(P(U("/p")), RZ_URL_SCHEME_FILE, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "file:///p");
    RZ_Str_Delete(out);
    for (int code : {0, 1, 13, 15}) EXPECT_EQ(RZ_Url_BuildWithScheme(P(U("/p")), code, &out), RZ_STAT_BAD_INPUT_PARAM);
    // out still held the deleted string's address before the loop, so null here shows that a
    // refused call clears it.
    EXPECT_EQ(out, nullptr);

    // The query has to go in front of the fragment: appended at the very end, "?a=1" would become
    // part of "#f".
    EXPECT_EQ(RZ_Url_AppendQuery(P(U("http://h/p#f")), P(U("a=1")), &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "http://h/p?a=1#f");
    RZ_Str_Delete(out);
    EXPECT_EQ(RZ_Url_AppendQuery(P(U("bad url")), P(U("a")), &out), RZ_STAT_BAD_URL);

    EXPECT_EQ(RZ_Url_SetFragment(P(U("http://h/p?q#old")), P(U("new")), &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "http://h/p?q#new");
    RZ_Str_Delete(out);
    // A null fragment removes the old one together with its "#".
    EXPECT_EQ(RZ_Url_SetFragment(P(U("http://h/p?q#old")), nullptr, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(out), "http://h/p?q");
    RZ_Str_Delete(out);

    // Results beyond 65,535 characters are refused as URLs.
    const std::u16string longPath = U("/") + std::u16string(40000, u'a');
    EXPECT_EQ(RZ_Url_Build(P(U("http")), P(U("h")), P(longPath), P(longPath), nullptr, &out), RZ_STAT_BAD_URL);
    EXPECT_EQ(out, nullptr);
}

// RFC 3986 section 5.4 against the base "http://a/b/c/d;p?q", with the
// browser's RFC 2396 results. The empty reference is a bad URL; the other
// failures are excess "..".
TEST_F(BrowserUrl, ResolveRelativeOverTheRfcExamples) {
    // The shared table is copied into a vector so that a further case can be added.
    std::vector<url_examples::Resolution> cases(std::begin(url_examples::kRfc3986), std::end(url_examples::kRfc3986));
    // The base path without its last segment is "/b/c/", and both "." segments drop out, which
    // leaves "/b/c/g".
    cases.push_back({"././g", "http://a/b/c/g"});  // and the browser's own
    const std::u16string base = U(url_examples::kBase);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // Starting from a non-null address makes the null check below prove that a failing call
        // writes its result.
        RZ_Ucs2* out = reinterpret_cast<RZ_Ucs2*>(1);
        const RZ_Status_t status = RZ_Url_ResolveRelative(P(base), P(U(c.reference)), &out);
        if (c.result) {
            EXPECT_EQ(status, RZ_STAT_SUCCESS);
            EXPECT_EQ(S(out), c.result);
        } else {
            EXPECT_EQ(status, *c.reference ? RZ_STAT_FAILURE : RZ_STAT_BAD_URL);
            EXPECT_EQ(out, nullptr);
        }
        RZ_Str_Delete(out);
    }
    RZ_Ucs2* out = nullptr;
    // A null reference is treated like an empty one, and a base that does not parse gives the same
    // status.
    EXPECT_EQ(RZ_Url_ResolveRelative(P(base), nullptr, &out), RZ_STAT_BAD_URL);
    EXPECT_EQ(RZ_Url_ResolveRelative(P(U("bad base")), P(U("g")), &out), RZ_STAT_BAD_URL);
}

TEST_F(BrowserUrl, MergePaths) {
    struct Case {
        const char* base;
        const char* rel;
        const char* result;
    };
    // The base loses what follows its last slash, the relative path is added, and then the dot
    // segments are resolved. So "/a/b" with "c" gives "/a/c". For "/a//b" the joined "/a//../c"
    // loses just the empty segment between the slashes and becomes "/a/c". A base without a slash,
    // or a null one, counts as "/", while a null relative path leaves the base as it is.
    const Case cases[] = {{"/a/b", "c", "/a/c"}, {"a", "b", "/b"},     {nullptr, "x", "/x"},
                          {"/a/", nullptr, "/a/"}, {"a/b", "../c", "c"}, {"a/b", "..", ""},
                          {"/a//b", "../c", "/a/c"}, {"/x/y/", "./././z", "/x/y/z"}};
    for (const Case& c : cases) {
        RZ_Ucs2* out = nullptr;
        // The empty strings only fill the variables; the call below still passes null itself, so
        // null and empty stay different inputs.
        const std::u16string base = c.base ? U(c.base) : u"", rel = c.rel ? U(c.rel) : u"";
        EXPECT_EQ(RZ_Url_MergePaths(c.base ? P(base) : nullptr, c.rel ? P(rel) : nullptr, &out), RZ_STAT_SUCCESS)
            << (c.base ? c.base : "-") << " + " << (c.rel ? c.rel : "-");
        EXPECT_EQ(S(out), c.result);
        RZ_Str_Delete(out);
    }
}

TEST_F(BrowserUrl, MakeRelative) {
    struct Case {
        const char* base;
        const char* url;
        RZ_Status_t status;
        const char* result;
    };
    // Paths are compared by whole segments: "/ab/c" and "/ac/d" share the letters "/a" but no
    // directory, so the result climbs with "../". Another scheme or host gives the URL back whole.
    // A directory relative to itself is "./", as an empty reference would not resolve. A base
    // without a path or without a scheme fails.
    const Case cases[] = {
        {"http://h/ab/c", "http://h/ac/d?x#y", 1, "../ac/d?x#y"},
        {"http://h/a/b", "http://h/a/b", 1, "b"},
        {"http://h/a/", "http://h/a/", 1, "./"},
        {"http://h/a/b", "http://other/a/b", 1, "http://other/a/b"},
        {"http://h/a/b", "https://h/a/b", 1, "https://h/a/b"},
        {"http://h/a/", "http://h/a/x/y", 1, "x/y"},
        {"http://h/a/b/c", "http://h/a/d", 1, "../d"},
        {"http://h", "http://h/a", 0, nullptr},
        {"/rel", "http://h/a", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.url);
        RZ_Ucs2* out = nullptr;
        EXPECT_EQ(RZ_Url_MakeRelative(P(U(c.base)), P(U(c.url)), &out), c.status);
        if (c.result) {
            EXPECT_EQ(S(out), c.result);
        } else {
            EXPECT_EQ(out, nullptr);
        }
        RZ_Str_Delete(out);
    }
    RZ_Ucs2* out = nullptr;
    EXPECT_EQ(RZ_Url_MakeRelative(nullptr, P(U("http://h/")), &out), RZ_STAT_FAILURE);
}

TEST_F(BrowserUrl, AccessCheck) {
    struct Case {
        const char* domain;
        const char* path;  // null: none
        const char* url;
        RZ_Status_t result;
        // The labels in front of the domain: "a.sub.shop.test" against "shop.test" has 2.
        RZ_Uint32 dots;
    };
    // The domain has to match from a label boundary, so "xshop.test" is refused although it ends
    // in "shop.test". The path likewise matches whole segments: "/x" admits "/x" and "/x/y" but
    // not "/xy", nor a URL with no path at all. Case is ignored in both, and a port on either side
    // does not count.
    const Case cases[] = {
        {"shop.test", nullptr, "http://sub.shop.test/x", 1, 1},
        {"shop.test", nullptr, "http://a.sub.shop.test/x", 1, 2},
        {"shop.test", nullptr, "http://shop.test/x", 1, 0},
        {"shop.test", nullptr, "http://xshop.test/x", 0, 0},
        {"SHOP.test", nullptr, "http://sub.Shop.TEST:8080/x", 1, 1},
        {"shop.test:80", nullptr, "http://shop.test/", 1, 0},
        {".shop.test", nullptr, "http://xshop.test/", 0, 0},
        {"shop.test", "/x", "http://shop.test/x", 1, 0},
        {"shop.test", "/x", "http://shop.test/x/y", 1, 0},
        {"shop.test", "/x", "http://shop.test/xy", 0, 0},
        {"shop.test", "/X/", "http://shop.test/x/y", 1, 0},
        {"shop.test", "/x", "http://shop.test", 0, 0},
        {"shop.test", nullptr, "/relative", 0, 0},
        {"shop.test", nullptr, "bad url", 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + (c.path ? c.path : "-") + " " + c.url);
        RZ_Uint32 dots = 0;
        const std::u16string path = c.path ? U(c.path) : u"";
        EXPECT_EQ(RZ_Url_IsAccessAllowed(P(U(c.domain)), c.path ? P(path) : nullptr, P(U(c.url)), &dots), c.result);
        // The count is compared just for allowed URLs; the zeros in the other rows claim nothing.
        if (c.result == 1) {
            EXPECT_EQ(dots, c.dots);
        }
    }
}

TEST_F(BrowserUrl, Escaping) {
    // The escaping calls take no buffer size, so the caller must provide the room: up to three
    // units a character and the terminator. The longest text below has 23 characters, all escaped,
    // and needs 70.
    RZ_Ucs2 out[128];
    const std::u16string s = U("a b/c");
    // Five characters with two escaped, each growing by two, make 9. The terminator is not
    // counted. The query form keeps the slash and needs 7.
    EXPECT_EQ(RZ_Url_GetEscapedLength(P(s)), 9u);
    EXPECT_TRUE(RZ_Url_Escape(P(s), out));
    EXPECT_EQ(S(out), "a%20b%2Fc");
    EXPECT_EQ(RZ_Url_GetEscapedLengthQuery(P(s)), 7u);
    RZ_Url_EscapeQuery(P(s), out);
    EXPECT_EQ(S(out), "a%20b/c");
    // A character up to 0xFF is escaped as a single byte, so "é" becomes "%E9" and not its UTF-8
    // pair. A larger one has no such form: it is copied as it is and the call returns false, with
    // the output still written in full.
    EXPECT_FALSE(RZ_Url_Escape(P(U("é中")), out));
    EXPECT_EQ(S(out), "%E9中");
    RZ_Url_Escape(P(U("\"#%<>;?:@&=+$,{}|\\^[]`\x7f")), out);
    EXPECT_EQ(S(out), "%22%23%25%3C%3E%3B%3F%3A%40%26%3D%2B%24%2C%7B%7D%7C%5C%5E%5B%5D%60%7F");
    // The query form leaves "%" alone, so escapes already in the text are not doubled.
    RZ_Url_EscapeQuery(P(U("\"#%<>;?{")), out);
    EXPECT_EQ(S(out), "\"#%<>;?%7B");
    EXPECT_EQ(RZ_Url_GetEscapedLength(nullptr), 0u);
    RZ_Ucs2* dup = RZ_Url_EscapeQueryDup(P(U("x y")));
    EXPECT_EQ(S(dup), "x%20y");
    RZ_Str_Delete(dup);

    // One malformed escape stops all decoding: even the valid "%41" stays, and the length is that
    // of the input.
    EXPECT_FALSE(RZ_Url_Unescape(P(U("%41%4")), out));
    EXPECT_EQ(S(out), "%41%4") << "copied unchanged";
    EXPECT_EQ(RZ_Url_GetUnescapedLength(P(U("%41%4"))), 5u);
    EXPECT_TRUE(RZ_Url_Unescape(P(U("%41b%2f")), out));
    EXPECT_EQ(S(out), "Ab/");
    EXPECT_EQ(RZ_Url_GetUnescapedLength(P(U("%41b%2f"))), 3u);
    // Here false comes with decoded output: each escape becomes one character of its own, 0xC3 and
    // 0xA9, and they are not joined into "é". False therefore does not tell whether the text was
    // changed.
    EXPECT_FALSE(RZ_Url_Unescape(P(U("%C3%A9")), out)) << "bytes, not UTF-8";
    EXPECT_EQ(out[0], 0xC3);
    EXPECT_EQ(out[1], 0xA9);
    RZ_Ucs2* plain = RZ_Url_UnescapeDup(P(U("a%20b")));
    EXPECT_EQ(S(plain), "a b");
    RZ_Str_Delete(plain);
}

}  // namespace
