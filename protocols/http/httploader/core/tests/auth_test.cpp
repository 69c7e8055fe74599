// Basic authentication: the challenge and realm readers, the header, and the
// filter's rounds over a transaction: ask on a 401 or 407, send again with
// the answer, reuse it for the directory, not for another port, give up
// after three rounds, pass a refusal on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_auth.h"
#include "http_str.h"
#include "http_test_support.h"

namespace auth_test {

namespace {

using http_test::Lines;
using http_test::List;
using http_test::Take;
using Strings = std::vector<std::string>;

TEST(HttpAuthChallenge, BasicChallengeAndRealm) {
    const struct {
        const char* name;
        Strings headers;
        const char* header;
        const char* challenge;
        const char* realm;
    } cases[] = {
        {"Digest and Basic", {"WWW-Authenticate: Digest realm=\"d\", nonce=\"n\", Basic realm=\"b\""},
         "WWW-Authenticate", "Basic realm=\"b\"", "\"b\""},
        {"Basic first", {"WWW-Authenticate: Basic realm=\"first\", Digest realm=\"d\""}, "WWW-Authenticate",
         "Basic realm=\"first\"", "\"first\""},
        {"two lines", {"WWW-Authenticate: Digest realm=\"d\"", "WWW-Authenticate: basic Realm=\"x, y\""},
         "WWW-Authenticate", "basic Realm=\"x, y\"", "\"x, y\""},
        {"name in other case", {"www-authenticate: Basic realm=\"b\""}, "WWW-Authenticate", nullptr, nullptr},
        {"only Digest", {"WWW-Authenticate: Digest realm=\"d\""}, "WWW-Authenticate", nullptr, nullptr},
        {"proxy", {"Proxy-Authenticate: Basic realm=\"p\""}, "Proxy-Authenticate", "Basic realm=\"p\"", "\"p\""},
        {"no realm", {"WWW-Authenticate: Basic charset=x"}, "WWW-Authenticate", "Basic charset=x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP_Headers* h = HTTP_List_New();
        for (const std::string& l : c.headers) HTTP_Headers_Add(h, http_test::Line(l));
        char* challenge = HTTP_Auth_FindBasicChallenge(h, c.header);
        EXPECT_EQ(Take(HTTP_Auth_GetRealm(challenge)), c.realm ? c.realm : "<null>");
        EXPECT_EQ(Take(challenge), c.challenge ? c.challenge : "<null>");
        HTTP_Headers_Delete(h);
    }
}

HTTP_Auth_Answer* Answer(const char* user, const char* password, bool refused = false) {
    auto* a = static_cast<HTTP_Auth_Answer*>(HTTP_Mem_Alloc(sizeof(HTTP_Auth_Answer)));
    *a = HTTP_Auth_Answer{refused ? nullptr : HTTP_Str_Dup(user), refused ? nullptr : HTTP_Str_Dup(password),
                          refused ? 0u : 1u, static_cast<std::uint8_t>(refused ? 1 : 0)};
    return a;
}

class HttpAuthFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HTTP_AuthCache_Init(10), 1u); }
    void TearDown() override {
        HTTP_Auth_Free(&data);
        HTTP_AuthCache_Done();
    }
    // The request headers the filter adds for the URL (a new send).
    Strings Send(const char* url, const char* proxy = nullptr, std::uint16_t proxyPort = 0) {
        HTTP_Auth_Reset(&data);
        HTTP_Headers* h = HTTP_List_New();
        HTTP_Auth_Trans t{};
        t.url = url;
        t.proxyHost = proxy;
        t.proxyPort = proxyPort;
        t.requestHeaders = h;
        std::uint32_t out = 9;
        EXPECT_EQ(HTTP_Auth_Request(&data, &t, &out), 1u);
        EXPECT_EQ(out, 0u);
        EXPECT_EQ(HTTP_Auth_Request(&data, &t, &out), 1u);  // once per send
        Strings lines = Lines(h);
        HTTP_Headers_Delete(h);
        return lines;
    }
    // One response; the question asked is returned in `asked`.
    std::uint32_t Receive(const char* url, std::uint32_t status, Strings headers, bool complete, std::uint32_t* out,
                          std::string* asked = nullptr, HTTP_Auth_Answer* answer = nullptr,
                          const char* proxy = nullptr) {
        HTTP_Headers* h = HTTP_List_New();
        for (const std::string& l : headers) HTTP_Headers_Add(h, http_test::Line(l));
        HTTP_Auth_Trans t{};
        t.url = url;
        t.proxyHost = proxy;
        t.proxyPort = 3128;
        t.statusCode = status;
        t.responseComplete = complete;
        t.responseHeaders = h;
        t.interaction = answer;
        const std::uint32_t r = HTTP_Auth_Response(&data, &t, out);
        if (auto* q = static_cast<HTTP_Auth_Question*>(t.interaction); q && *out == HTTP_AUTH_OUT_ASK_USER) {
            EXPECT_EQ(t.interactionKind, 0u);
            if (asked) *asked = std::string(q->host) + " " + q->realm;
            HTTP_Auth_Question_Delete(q);
        }
        EXPECT_EQ(t.resetResponse, *out == HTTP_AUTH_OUT_RESEND);
        HTTP_Headers_Delete(h);
        return r;
    }
    HTTP_Auth_FilterData data{};
};

const Strings kChallenge = {"WWW-Authenticate: Digest realm=\"d\", Basic realm=\"Members\""};

TEST_F(HttpAuthFilter, AskOnceThenReuseForTheDirectory) {
    const char* url = "http://auth.example.com:8080/club/index.wml";
    EXPECT_EQ(Send(url), Strings{});
    std::uint32_t out = 9;
    std::string asked;
    EXPECT_EQ(Receive(url, 401, kChallenge, false, &out), 1u);
    EXPECT_EQ(out, HTTP_AUTH_OUT_READ_ON);
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out, &asked), 1u);
    EXPECT_EQ(out, HTTP_AUTH_OUT_ASK_USER);
    EXPECT_EQ(asked, "auth.example.com \"Members\"");
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out, nullptr, Answer("Aladdin", "open sesame")), 1u);
    EXPECT_EQ(out, HTTP_AUTH_OUT_RESEND);
    const Strings header = {"Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="};
    EXPECT_EQ(Send(url), header);
    EXPECT_EQ(Receive(url, 200, {}, true, &out), 1u);
    EXPECT_EQ(out, 0u);
    const struct {
        const char* url;
        bool sent;
    } next[] = {
        {"http://auth.example.com:8080/club/other.wml", true},
        {"http://AUTH.example.com:8080/club/sub/deep.wml", true},
        {"http://auth.example.com:8080/index.wml", false},   // parent directory
        {"http://auth.example.com/club/index.wml", false},   // another port
        {"https://auth.example.com:8080/club/", false},      // another scheme
        {"http://other.example.com:8080/club/", false},
    };
    for (const auto& n : next) {
        SCOPED_TRACE(n.url);
        EXPECT_EQ(Send(n.url), n.sent ? header : Strings{});
    }
}

TEST_F(HttpAuthFilter, ThreeRoundsThenTheFourth401GoesThrough) {
    const char* url = "http://auth.example.com/p";
    std::uint32_t out = 9;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Receive(url, 401, kChallenge, true, &out), 1u);
        ASSERT_EQ(out, HTTP_AUTH_OUT_ASK_USER);
        EXPECT_EQ(Receive(url, 401, kChallenge, true, &out, nullptr, Answer("u", "wrong")), 1u);
        EXPECT_EQ(out, HTTP_AUTH_OUT_RESEND);
        EXPECT_EQ(HTTP_AuthCache_Count(), 1u);  // the realm's old record was dropped
    }
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out), 1u);
    EXPECT_EQ(out, 0u);
}

TEST_F(HttpAuthFilter, RefusalEmptyPasswordAndNoChallenge) {
    const char* url = "http://auth.example.com/p";
    std::uint32_t out = 9;
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out), 1u);
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out, nullptr, Answer(nullptr, nullptr, true)), 1u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(HTTP_AuthCache_Count(), 0u);
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out), 1u);
    EXPECT_EQ(Receive(url, 401, kChallenge, true, &out, nullptr, Answer("user", "")), 1u);
    EXPECT_EQ(Send(url), (Strings{"Authorization: Basic dXNlcjo="}));  // "user:"
    EXPECT_EQ(Receive(url, 401, {"WWW-Authenticate: Digest realm=\"d\""}, true, &out), 1u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(Receive(url, 403, kChallenge, true, &out), 1u);
    EXPECT_EQ(out, 0u);
}

TEST_F(HttpAuthFilter, ProxyCredentialsGoToTheProxy) {
    const char* url = "http://far.example.com/x";
    std::uint32_t out = 9;
    std::string asked;
    const Strings proxyChallenge = {"Proxy-Authenticate: Basic realm=\"gate\""};
    EXPECT_EQ(Receive(url, 407, proxyChallenge, true, &out, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(out, 0u);  // a 407 without a proxy of ours
    EXPECT_EQ(Receive(url, 407, proxyChallenge, true, &out, &asked, nullptr, "proxy.test"), 1u);
    EXPECT_EQ(out, HTTP_AUTH_OUT_ASK_USER);
    EXPECT_EQ(Receive(url, 407, proxyChallenge, true, &out, nullptr, Answer("p", "q"), "proxy.test"), 1u);
    EXPECT_EQ(out, HTTP_AUTH_OUT_RESEND);
    ASSERT_EQ(HTTP_AuthCache_Count(), 1u);
    EXPECT_EQ(HTTP_AuthCache_At(0)->proxy, 1u);
    EXPECT_EQ(Send("http://elsewhere.example.net/", "proxy.test", 3128), (Strings{"Proxy-Authorization: Basic cDpx"}));
    EXPECT_EQ(Send("http://elsewhere.example.net/", "proxy.test", 8080), Strings{});
    EXPECT_EQ(Send("http://elsewhere.example.net/"), Strings{});
}

TEST(HttpAuthHeader, SetHeaderReplacesTheLine) {
    HTTP_Auth_Credentials* c = HTTP_Auth_Credentials_New();
    c->user = HTTP_Str_Dup("a");
    c->password = HTTP_Str_Dup("b");
    HTTP_Headers* h = List({"Authorization: Basic old", "Accept: */*"});
    EXPECT_EQ(HTTP_Auth_SetHeader(h, c), 1u);
    EXPECT_EQ(Lines(h), (Strings{"Accept: */*", "Authorization: Basic YTpi"}));
    EXPECT_EQ(HTTP_Auth_SetHeader(h, nullptr), HTTP_AUTH_NO_CREDENTIALS);
    HTTP_Headers_Delete(h);
    HTTP_Auth_Credentials_Delete(c);
}

}  // namespace

}  // namespace auth_test
