// Basic credentials: the Base64 header value and the cache's best fit by
// scheme, host, port and directory, its eviction and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_auth_cache.h"
#include "http_str.h"
#include "http_test_support.h"

namespace auth_cache_test {

namespace {

using http_test::Take;

HTTP_Auth_Credentials* Make(const char* url, const char* realm = "\"r\"", std::uint32_t proxy = 0) {
    HTTP_Auth_Credentials* c = HTTP_Auth_Credentials_New();
    EXPECT_EQ(HTTP_Auth_Credentials_SetUrl(c, url), 1u);
    c->realm = HTTP_Str_Dup(realm);
    c->user = HTTP_Str_Dup(url);  // tells the records apart in the tests
    c->password = HTTP_Str_Dup("pw");
    c->proxy = proxy;
    return c;
}

class AuthCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HTTP_AuthCache_Init(10), 1u); }
    void TearDown() override { HTTP_AuthCache_Done(); }
    static std::string Best(const char* url) {
        const HTTP_Auth_Credentials* c = HTTP_AuthCache_FindBest(url);
        return c ? c->user : "<none>";
    }
};

TEST(HttpAuthBasic, Base64AndHeaderValue) {
    const struct {
        const char* text;
        const char* base64;
    } cases[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}, {"", "<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Take(HTTP_Auth_Base64(c.text)), c.base64) << c.text;
    EXPECT_EQ(Take(HTTP_Auth_Base64(std::string(100, 'a').c_str())).size(), 136u);

    HTTP_Auth_Credentials* c = HTTP_Auth_Credentials_New();
    c->user = HTTP_Str_Dup("Aladdin");
    c->password = HTTP_Str_Dup("open sesame");
    EXPECT_EQ(Take(HTTP_Auth_BasicValue(c)), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    HTTP_Str_Free(&c->password);
    c->password = HTTP_Str_Dup("");  // an empty password
    EXPECT_EQ(Take(HTTP_Auth_BasicValue(c)), "Basic QWxhZGRpbjo=");
    HTTP_Auth_Credentials_Delete(c);
}

TEST_F(AuthCache, BestFitByDirectorySchemeHostAndPort) {
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://www.example.com/a/page.html")), 1u);
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://www.example.com/a/b/page.html")), 1u);
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://www.example.com/x/exact")), 1u);
    ASSERT_EQ(HTTP_AuthCache_Add(Make("https://secure.example.com/")), 1u);
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://proxy.example.com:3128/", "\"p\"", 1)), 1u);
    const struct {
        const char* url;
        std::string best;
    } cases[] = {
        {"http://www.example.com/a/other.html", "http://www.example.com/a/page.html"},
        {"http://www.example.com/a/c/d.html", "http://www.example.com/a/page.html"},
        {"http://www.example.com/a/b/other.html", "http://www.example.com/a/b/page.html"},
        {"http://www.example.com/a/b/c/x.html", "http://www.example.com/a/b/page.html"},
        {"http://www.example.com/index.html", "<none>"},
        {"http://www.example.com/x/exact", "http://www.example.com/x/exact"},
        {"http://www.example.com/x/exact;p=1?q", "http://www.example.com/x/exact"},
        {"http://www.example.com/x/other", "http://www.example.com/x/exact"},
        {"http://WWW.EXAMPLE.COM/a/x", "http://www.example.com/a/page.html"},
        {"http://www.example.com/A/x", "<none>"},
        {"http://www.example.com:80/a/x", "http://www.example.com/a/page.html"},
        {"http://www.example.com:8080/a/x", "<none>"},
        {"https://www.example.com/a/x", "<none>"},
        {"http://secure.example.com/", "<none>"},
        {"https://secure.example.com:443/z", "https://secure.example.com/"},
        {"http://proxy.example.com:3128/", "<none>"},
        {"not a url", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Best(c.url), c.best) << c.url;
    const HTTP_Auth_Credentials* proxy = HTTP_AuthCache_FindProxy("PROXY.example.com", 3128);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->useCount, 2u);
    EXPECT_EQ(HTTP_AuthCache_FindProxy("proxy.example.com", 8080), nullptr);
}

TEST_F(AuthCache, TheTwelfthRecordEvictsTheLeastUsed) {
    std::vector<std::string> urls;
    for (int i = 0; i < 11; ++i) {
        urls.push_back("http://h" + std::to_string(i) + ".example.com/p");
        ASSERT_EQ(HTTP_AuthCache_Add(Make(urls.back().c_str())), 1u);
    }
    EXPECT_EQ(HTTP_AuthCache_Count(), 11u);
    for (int i = 0; i < 11; ++i) {
        if (i != 4 && i != 7) {
            EXPECT_EQ(Best(urls[i].c_str()), urls[i]);
        }
    }
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://h11.example.com/p")), 1u);
    EXPECT_EQ(HTTP_AuthCache_Count(), 11u);
    EXPECT_EQ(Best(urls[4].c_str()), "<none>");  // the first of the least used
    EXPECT_EQ(Best(urls[7].c_str()), urls[7]);
    EXPECT_EQ(HTTP_AuthCache_Add(nullptr), 5u);
}

TEST_F(AuthCache, Removal) {
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://www.example.com/a/", "\"One\"")), 1u);
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://www.example.com:81/a/", "\"One\"")), 1u);
    ASSERT_EQ(HTTP_AuthCache_Add(Make("http://www.example.com/b/", "\"Two\"")), 1u);
    HTTP_AuthCache_Remove("\"one\"", "http://WWW.example.com/zzz");
    EXPECT_EQ(HTTP_AuthCache_Count(), 2u);
    EXPECT_EQ(Best("http://www.example.com/a/x"), "<none>");
    EXPECT_EQ(Best("http://www.example.com:81/a/x"), "http://www.example.com:81/a/");
    HTTP_AuthCache_Remove("\"Three\"", "http://www.example.com/");
    EXPECT_EQ(HTTP_AuthCache_Count(), 2u);
    HTTP_AuthCache_RemoveAt(0);
    HTTP_AuthCache_RemoveAt(5);
    EXPECT_EQ(HTTP_AuthCache_Count(), 1u);
    EXPECT_EQ(std::string(HTTP_AuthCache_At(0)->user), "http://www.example.com/b/");
    EXPECT_EQ(HTTP_AuthCache_At(1), nullptr);
}

}  // namespace

}  // namespace auth_cache_test
