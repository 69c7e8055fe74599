// The loader's URL functions.
#include <gtest/gtest.h>

#include <string>

#include "http_test_support.h"
#include "http_url.h"
#include "rfc3986_examples.h"

namespace url_test {

namespace {

using namespace http_test;

std::string Part(const HttpUrlPart& p) { return p.begin ? std::string(p.begin, p.end) : "<absent>"; }

TEST(HttpUrl, PartsOfAFullUrl) {
    const char* url = "http://user:pw@www.example.com:8080/a;x=1/b;y/c.html?q=1&r=2#frag";
    HttpUrlParts p;
    ASSERT_EQ(HTTP_Url_Parse(url, &p), 1u);
    EXPECT_EQ(Part(p.scheme), "http");
    EXPECT_EQ(Part(p.opaque), "<absent>");
    EXPECT_EQ(Part(p.authority), "user:pw@www.example.com:8080");
    EXPECT_EQ(Part(p.userInfo), "user:pw");
    EXPECT_EQ(Part(p.host), "www.example.com");
    EXPECT_EQ(Part(p.port), "8080");
    EXPECT_EQ(Part(p.path), "/a;x=1/b;y/c.html");
    EXPECT_EQ(Part(p.query), "q=1&r=2");
    EXPECT_EQ(Part(p.fragment), "frag");
    EXPECT_EQ(p.ipv4, 0);

    char* text = nullptr;
    std::int32_t port = 0;
    EXPECT_EQ(HTTP_Url_GetPort(url, &port), 1u);
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(HTTP_Url_GetPathNoParams(url, &text), 1u);
    EXPECT_EQ(Take(text), "/a/b/c.html");
    EXPECT_EQ(HTTP_Url_GetFragment(url, &text, 1), 1u);
    EXPECT_EQ(Take(text), "#frag");
    EXPECT_EQ(HTTP_Url_GetFragment(url, &text, 0), 1u);
    EXPECT_EQ(Take(text), "frag");
    EXPECT_EQ(HTTP_Url_GetHost(url, &text), 1u);
    EXPECT_EQ(Take(text), "www.example.com");
    EXPECT_EQ(HTTP_Url_GetAuthority(url, &text), 1u);
    EXPECT_EQ(Take(text), "user:pw@www.example.com:8080");
    EXPECT_EQ(HTTP_Url_GetQuery(url, &text), 1u);
    EXPECT_EQ(Take(text), "q=1&r=2");
    EXPECT_EQ(HTTP_Url_GetPortText(url, &text), 1u);
    EXPECT_EQ(Take(text), "8080");
    EXPECT_EQ(HTTP_Url_GetScheme(url, &text), 1u);
    EXPECT_EQ(Take(text), "http");
}

TEST(HttpUrl, ValidityAndMissingParts) {
    const struct {
        const char* url;
        std::uint32_t valid;
        const char* host;  // null: absent
        const char* path;  // of HTTP_Url_GetPath
        std::int32_t port;
    } cases[] = {
        {"http://host:80a/", 0, nullptr, nullptr, -1},     // a letter in the port
        {"http://host:8 0/", 0, nullptr, nullptr, -1},     // a blank
        {"http://ho st/", 0, nullptr, nullptr, -1},
        {"http://host/a b", 0, nullptr, nullptr, -1},
        {"", 0, nullptr, nullptr, -1},
        {"http://a/b#c#d", 0, nullptr, nullptr, -1},       // a second number sign
        {"http://a/%zz", 0, nullptr, nullptr, -1},         // not an escape
        {"http:", 0, nullptr, nullptr, -1},                // empty opaque part
        {"http://a/%41b", 1, "a", "/%41b", -1},
        {"http://host", 1, "host", "/", -1},               // no path
        {"http://host:/x", 1, "host", "/x", -1},           // an empty port
        {"http://10.0.0.1:9/", 1, "10.0.0.1", "/", 9},
        {"http://_bad_/p", 1, nullptr, "/p", -1},          // not a host name: dropped
        {"http://a@b@c/p", 1, nullptr, "/p", -1},
        {"http://-a.com/", 1, nullptr, "/", -1},
        {"http://a.1b/", 1, nullptr, "/", -1},             // the last label starts with a digit
        {"http://www.example.com./", 1, "www.example.com.", "/", -1},
        {"http://host:99999999999/", 1, "host", "/", -1},  // too large to read
        {"mailto:a@b.c", 1, nullptr, "/", -1},
        {"//host/p", 1, "host", "/p", -1},
        {"file:///c/d", 1, nullptr, "/c/d", -1},
        {"g;x?y#s", 1, nullptr, "g;x", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HTTP_Url_IsValid(c.url), c.valid) << c.url;
        char* text = nullptr;
        if (!c.valid) {
            EXPECT_EQ(HTTP_Url_GetHost(c.url, &text), HTTP_URL_INVALID) << c.url;
            continue;
        }
        EXPECT_EQ(HTTP_Url_GetHost(c.url, &text), c.host ? 1u : 0u) << c.url;
        EXPECT_EQ(Take(text), c.host ? c.host : "<null>") << c.url;
        EXPECT_EQ(HTTP_Url_GetPath(c.url, &text), 1u) << c.url;
        EXPECT_EQ(Take(text), c.path) << c.url;
        std::int32_t port = 0;
        EXPECT_EQ(HTTP_Url_GetPort(c.url, &port), 1u) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
    HttpUrlParts p;
    ASSERT_EQ(HTTP_Url_Parse("http://10.0.0.1/", &p), 1u);
    EXPECT_EQ(p.ipv4, 1);
    ASSERT_EQ(HTTP_Url_Parse("http://10.0.0/", &p), 1u);
    EXPECT_EQ(p.ipv4, 0);
    char* text = nullptr;
    EXPECT_EQ(HTTP_Url_GetScheme("//host/p", &text), 1u);  // absent: no text, still 1
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(HTTP_Url_GetQuery("http://a/", &text), 0u);
    EXPECT_EQ(HTTP_Url_GetFragment("http://a/", &text, 1), 0u);
    EXPECT_EQ(HTTP_Url_GetPathNoParams("http://a", &text), 0u);
}

TEST(HttpUrl, SchemeCodes) {
    const struct {
        const char* url;
        std::uint32_t code;
    } cases[] = {{"http://a/", 5}, {"HTTPS://a/", 2}, {"mailto:x@y", 3}, {"file:///x", 4}, {"wtai://wp/mc;1", 6},
                 {"tel:123", 7},   {"ftp://a/", 1},   {"/relative", 0}, {"httpx://a", 1}};
    for (const auto& c : cases) {
        std::uint32_t code = 99;
        EXPECT_EQ(HTTP_Url_GetSchemeCode(c.url, &code), 1u) << c.url;
        EXPECT_EQ(code, c.code) << c.url;
    }
    std::uint32_t code = 99;
    EXPECT_EQ(HTTP_Url_GetSchemeCode("bad url", &code), HTTP_URL_INVALID);

    char* text = nullptr;
    EXPECT_EQ(HTTP_Url_SetScheme("http://a/b", HTTP_SCHEME_HTTPS, &text), 1u);
    EXPECT_EQ(Take(text), "https://a/b");
    EXPECT_EQ(HTTP_Url_SetScheme("//a/b", HTTP_SCHEME_HTTP, &text), 1u);
    EXPECT_EQ(Take(text), "http://a/b");
    EXPECT_EQ(HTTP_Url_SetScheme("http://a/b", HTTP_SCHEME_WTAI, &text), 5u);
    EXPECT_EQ(HTTP_Url_SetScheme("http://a/b", HTTP_SCHEME_OTHER, &text), 5u);
    EXPECT_EQ(text, nullptr);
}

TEST(HttpUrl, CookieDomainOfAHost) {
    const struct {
        const char* host;
        const char* domain;
    } cases[] = {{"www.example.com", ".example.com"},
                 {"example.com", ".com"},
                 {"192.168.0.1", "192.168.0.1"},
                 {".example.com", ".example.com"},
                 {"localhost", ".local"}};
    for (const auto& c : cases) {
        char* text = nullptr;
        EXPECT_EQ(HTTP_Url_HostDomain(c.host, &text), 1u) << c.host;
        EXPECT_EQ(Take(text), c.domain) << c.host;
    }
}

TEST(HttpUrl, ComposeAndMerge) {
    char* text = nullptr;
    EXPECT_EQ(HTTP_Url_Compose("http", "a", "/p", "q", "f", &text), 1u);
    EXPECT_EQ(Take(text), "http://a/p?q#f");
    EXPECT_EQ(HTTP_Url_Compose(nullptr, nullptr, "p", nullptr, "", &text), 1u);
    EXPECT_EQ(Take(text), "p#");
    const struct {
        const char* base;
        const char* relative;
        std::uint32_t status;
        const char* merged;
    } cases[] = {
        {"/b/c/d", "g", 1, "/b/c/g"},        {"/b/c/d", "../g", 1, "/b/g"},
        {"/a", "../../g", 0, "<null>"},      {"/a/b/c", "..", 1, "/a/"},
        {"", "g", 1, "/g"},                  {"/b/c/", "./g/.", 1, "/b/c/g/"},
        {"/b/c/", "../..", 1, "/"},          {"/b/c/", "x//../y", 1, "/b/c/x/y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HTTP_Url_MergePath(c.base, c.relative, &text), c.status) << c.base << " + " << c.relative;
        EXPECT_EQ(Take(text), c.merged) << c.base << " + " << c.relative;
    }
}

// Every example of RFC 3986 section 5.4. Resolution follows RFC 2396 with
// this splitter, so six of them differ from RFC 3986's results; a failed
// resolution gives 7.
TEST(HttpUrl, ResolvesTheExamplesOfRfc3986) {
    for (const auto& c : url_examples::kRfc3986) {
        char* text = nullptr;
        const std::uint32_t status = HTTP_Url_Resolve(url_examples::kBase, c.reference, &text);
        EXPECT_EQ(status, c.result ? 1u : HTTP_URL_INVALID) << '"' << c.reference << '"';
        EXPECT_EQ(Take(text), c.result ? c.result : "<null>") << '"' << c.reference << '"';
    }
}

TEST(HttpUrl, ResolutionEdges) {
    const struct {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"http://a", "/", "http://a/"},
        {"http://a/x", "../../g", nullptr},
        {"http://a/b/c/d", "../g", "http://a/b/g"},
        {"http://a/b?q#f", "#s", "http://a/b?q#s"},
        {"http://a/b#f", "#g", "http://a/b#g"},
        {"mailto:x@y", "#s", "mailto:x@y#s"},
        {"a/b", "..", nullptr},  // a relative base merged down to nothing
        {"bad base", "g", nullptr},
        {"http://a/", "bad ref", nullptr},
    };
    for (const auto& c : cases) {
        char* text = nullptr;
        EXPECT_EQ(HTTP_Url_Resolve(c.base, c.reference, &text), c.expected ? 1u : HTTP_URL_INVALID)
            << c.base << " + " << c.reference;
        EXPECT_EQ(Take(text), c.expected ? c.expected : "<null>") << c.base << " + " << c.reference;
    }
}

}  // namespace

}  // namespace url_test
