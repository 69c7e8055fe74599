// The HTTP core over the stand-ins of the loader below it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_http_cm.h"
#include "http_core.h"
#include "http_core_ctx.h"
#include "http_filters.h"
#include "http_mem.h"
#include "http_str.h"
#include "http_url.h"
#include "os_mem.h"
#include "SimBrowserManager.h"

namespace core_test {

namespace {

// Runs the HTTP core against a fake connection manager and checks which connection each load asks
// for and how it ends. The callbacks handed to HTTP_Core_Init append to g_ended and g_cancel_all,
// and requests for connections land in http_cm_fake_calls(). The tests share these records: SetUp
// empties them, and a test empties them again where one step must be judged alone. A test makes a
// context first, then loads in it, and plays the connection manager's answers itself.
struct Ended {
    std::uint32_t ctx;
    HttpCoreTrans* trans;
    std::uint32_t status;
};
std::vector<Ended> g_ended;
std::vector<std::uint32_t> g_cancel_all;

void LoadReq(std::uint32_t ctx, HttpCoreTrans* t, std::uint32_t status) { g_ended.push_back({ctx, t, status}); }
void HeadResp(std::uint32_t ctx, HttpCoreTrans* t, HttpCoreHead* head, std::uint32_t status) {
    // The callback gets the head to dispose of, so it is freed here; only the status is kept.
    HTTP_Core_Head_Free(&head);
    g_ended.push_back({ctx, t, status});
}
void CancelAll(std::uint32_t ctx) { g_cancel_all.push_back(ctx); }
// One recorder fills the first three slots, so an entry in g_ended tells that a load ended and
// with which status, but not through which of those callbacks.
const HttpCoreCallbacks kCallbacks = {LoadReq, LoadReq, LoadReq, HeadResp, nullptr, nullptr, CancelAll, nullptr,
                                        nullptr};

class Core : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        g_ended.clear();
        g_cancel_all.clear();
        http_cm_fake_calls().clear();
        http_cm_fake_answer(1);
        // The browser manager can still hold a browser from an earlier test, so one is added only
        // when there is none.
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        ASSERT_EQ(HTTP_Core_Init(&kCallbacks), 1u);
        // The stores have tests of their own; these loads go past them.
        HTTP_CacheFilter_SetOff(1);
        HTTP_CookieFilter_SetOff(1);
    }
    // Googletest runs this even when the assertion in SetUp fails, so HTTP_Core_Done is also
    // called after a refused HTTP_Core_Init.
    void TearDown() override { HTTP_Core_Done(); }

    std::uint32_t Context(const char* proxy1 = nullptr, const char* proxy2 = nullptr) {
        // The context takes the settings over.
        auto* s = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
        *s = HttpCoreCtxSettings{};
        // The hosts are heap copies because they go to the context with the settings. The first
        // port stays 0, and a load through proxy1 is still expected at 8080.
        s->proxyHost1 = proxy1 ? HTTP_Str_Dup(proxy1) : nullptr;
        s->proxyHost2 = proxy2 ? HTTP_Str_Dup(proxy2) : nullptr;
        s->proxyPort2 = 9201;
        std::uint32_t id = 0;
        EXPECT_EQ(HTTP_Core_Api_CreateContext(s, 0, 0, &id), 1u);
        return id;
    }
    // Starts a GET and returns the core's status, 1 when the load is under way. The URL copy and
    // the options are allocated for each load and not freed here, while req and args live on the
    // stack and are good only during the call.
    std::uint32_t Load(std::uint32_t ctx, const char* url, HttpCoreTrans** t) {
        HttpCoreLoadParams req{HTTP_Str_Dup(url), HTTP_CORE_METHOD_GET, nullptr, 0, nullptr};
        auto* options = static_cast<HttpCoreLoadOptions*>(HTTP_Mem_Alloc(sizeof(HttpCoreLoadOptions)));
        *options = HttpCoreLoadOptions{0, 0, 0};
        HTTP_Core_LoadArgs args{ctx, t, &req, options};
        return HTTP_Core_Api_LoadReq(&args);
    }
};

TEST_F(Core, NextHopPathAndScheme) {
    const std::uint32_t ctx = Context();
    const struct {
        const char* url;
        std::uint32_t status;
        const char* host;
        std::uint16_t port;
        const char* sent;
        std::uint32_t secure;
    } cases[] = {
        {"http://example.org", 1, "example.org", 80, "http://example.org/", 0},
        {"http://example.org:8081/a?b", 1, "example.org", 8081, "http://example.org:8081/a?b", 0},
        // https asks for a secured connection, to 443 unless a port is given.
        {"https://example.org", 1, "example.org", 443, "https://example.org/", 1},
        {"https://example.org:8443/a", 1, "example.org", 8443, "https://example.org:8443/a", 1},
        // Every other scheme is still refused.
        {"mailto:someone", 7, nullptr, 0, nullptr, 0},
        {"ftp://example.org/f", 7, nullptr, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        http_cm_fake_calls().clear();
        g_ended.clear();
        HttpCoreTrans* t = nullptr;
        EXPECT_EQ(Load(ctx, c.url, &t), c.status) << c.url;
        if (c.status != 1) {
            // Ended before any connection was asked for; the status is the
            // caller's answer, no callback tells it again.
            EXPECT_TRUE(http_cm_fake_calls().empty()) << c.url;
            EXPECT_TRUE(g_ended.empty()) << c.url;
            // Refused cases have a null host and URL in the table, so the checks below must not be
            // reached for them.
            continue;
        }
        ASSERT_EQ(http_cm_fake_calls().size(), 1u);
        // A secure connection is always a new one.
        EXPECT_EQ(http_cm_fake_calls()[0].kind, c.secure ? 'n' : 'g') << c.url;
        EXPECT_EQ(http_cm_fake_calls()[0].host, c.host);
        EXPECT_EQ(http_cm_fake_calls()[0].port, c.port);
        EXPECT_EQ(http_cm_fake_calls()[0].value, c.secure) << c.url;
        EXPECT_STREQ(t->url, c.sent);
        // Ends the load so that it does not live on into the next case, which clears both records
        // first.
        HTTP_Core_Api_Cancel(t);
    }
}

// With status 51 the load moves on to proxy2 at 9201 and newConn returns 1. With 44 the second
// proxy is not tried: newConn returns 44 and the callback gets 44 too.
TEST_F(Core, SecondProxyOnlyForConnectionFailures) {
    const std::uint32_t ctx = Context("proxy1", "proxy2");
    for (std::uint32_t failure : {51u, 44u}) {
        http_cm_fake_calls().clear();
        g_ended.clear();
        HttpCoreTrans* t = nullptr;
        ASSERT_EQ(Load(ctx, "http://a.example/", &t), 1u);
        EXPECT_EQ(http_cm_fake_calls()[0].host, "proxy1");
        EXPECT_EQ(http_cm_fake_calls()[0].port, 8080);
        // No connection to reuse: a new one is asked for.
        EXPECT_EQ(HTTP_Core_ConnMgrCB_getConn(nullptr, t, nullptr), 1u);
        ASSERT_EQ(HTTP_Core_ConnMgrCB_getConn(nullptr, t, nullptr), 1u);
        // Drops what getConn asked for, so the single call expected below is the one newConn
        // makes.
        http_cm_fake_calls().clear();
        const std::uint32_t r = HTTP_Core_ConnMgrCB_newConn(nullptr, t, nullptr, failure);
        if (failure == 51) {
            EXPECT_EQ(r, 1u);
            ASSERT_EQ(http_cm_fake_calls().size(), 1u);
            EXPECT_EQ(http_cm_fake_calls()[0].kind, 'n');
            EXPECT_EQ(http_cm_fake_calls()[0].host, "proxy2");
            EXPECT_EQ(http_cm_fake_calls()[0].port, 9201);
            // The load is still alive on the second proxy and has to be cancelled; in the other
            // branch it has already ended, and t must not be used again.
            HTTP_Core_Api_Cancel(t);
        } else {
            EXPECT_EQ(r, 44u);
            ASSERT_EQ(g_ended.size(), 1u);
            EXPECT_EQ(g_ended[0].status, 44u);
        }
    }
}

TEST_F(Core, LoadRespCancelAllAndSupervision) {
    const std::uint32_t ctx = Context();
    HttpCoreTrans *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(Load(ctx, "http://h/1", &a), 1u);
    ASSERT_EQ(Load(ctx, "http://h/2", &b), 1u);
    ASSERT_EQ(Load(ctx, "http://h/3", &c), 1u);
    // A load waiting for a connection is not waiting for the client: 0.
    EXPECT_EQ(HTTP_Core_Api_LoadResp(ctx, a), 0u);
    ASSERT_EQ(g_ended.size(), 1u);
    EXPECT_EQ(g_ended[0].status, 0u);
    // A load still receiving is not waiting for the client: 0, and it ends.
    b->state = HTTP_TS_RECEIVING;
    EXPECT_EQ(HTTP_Core_Api_LoadResp(ctx, b), 0u);
    // From here b serves only as a key for the look-up and must not be dereferenced; the repeated
    // LoadResp gets 5 because the load is gone.
    EXPECT_EQ(HTTP_Core_Trans_Find(b), nullptr);
    EXPECT_EQ(HTTP_Core_Api_LoadResp(ctx, b), 5u);
    g_ended.clear();
    // Cancel-all skips the load whose ownership the client took.
    ASSERT_EQ(HTTP_Core_Api_TakeOwnership(ctx, c), 1u);
    HttpCoreTrans* d = nullptr;
    ASSERT_EQ(Load(ctx, "http://h/4", &d), 1u);
    EXPECT_EQ(HTTP_Core_Api_cancelAllCB(ctx), 1u);
    // One entry, for d with status 8, also proves that c was passed over.
    ASSERT_EQ(g_ended.size(), 1u);
    EXPECT_EQ(g_ended[0].trans, d);
    EXPECT_EQ(g_ended[0].status, 8u);
    EXPECT_EQ(g_cancel_all, std::vector<std::uint32_t>{ctx});
    EXPECT_EQ(HTTP_Core_Api_cancelAllCB(ctx + 100), 5u);
    // c waits on the connection manager: it ends with 4 at the second tick.
    g_ended.clear();
    // Ownership does not exempt c from supervision: the first tick leaves it alone and the second
    // ends it.
    HTTP_Core_TimerTick();
    EXPECT_TRUE(g_ended.empty());
    HTTP_Core_TimerTick();
    ASSERT_EQ(g_ended.size(), 1u);
    EXPECT_EQ(g_ended[0].trans, c);
    EXPECT_EQ(g_ended[0].status, 4u);
}

// Stands outside the fixture, whose SetUp passes callbacks, so it sets up the memory itself. The
// refused start leaves no callbacks registered, and HTTP_Core_Done is not called.
TEST(CoreInit, NoCallbacksEndsTheModules) {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    EXPECT_EQ(HTTP_Core_Init(nullptr), 5u);
    EXPECT_EQ(HTTP_Core_GetCallbacks(), nullptr);
}

}  // namespace

}  // namespace core_test
