// HTTP core contexts: defaults, ids, the transaction limit, cancel-all and
// permanent redirects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_http_cm.h"
#include "http_trans.h"
#include "http_core_ctx.h"
#include "http_test_support.h"

namespace core_ctx_test {

namespace {

using namespace http_test;

// Builds settings on the library's heap, with zero in the fields that are not given. Tests hand
// the result to HTTP_Core_Ctx_Create and do not free it themselves.
HttpCoreCtxSettings* Settings(std::uint32_t limit = 0, const char* proxy = nullptr) {
    auto* s = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
    *s = HttpCoreCtxSettings{};
    s->transLimit = limit;
    s->proxyHost1 = HTTP_Str_Dup(proxy);
    return s;
}

class CoreCtx : public ::testing::Test {
protected:
    // Contexts and transactions are global, so leftovers would reach the next test. Transactions
    // go first, because ending one updates the count in its context; they are copied to an array
    // beforehand, since disposing changes what is live. The record of closed contexts is cleared
    // last, as destroying contexts adds to it.
    void TearDown() override {
        HttpCoreTrans* live[256];
        const unsigned n = HTTP_Core_Trans_Live(live, 256);
        for (unsigned i = 0; i < n; ++i) HTTP_Core_Trans_Dispose(live[i], 8);
        HTTP_Core_Ctx_Destroy(nullptr);
        http_cm_fake_closed_contexts().clear();
    }
};

// Zeros in the settings become defaults: a limit of 100, a receive size of 1200 and port 8080 for
// both proxies, while a given limit of 5 stays.
TEST_F(CoreCtx, CreationFillsTheDefaultsAndCountsIdsFromOne) {
    TraceCapture capture;
    HttpCoreCtx* a = HTTP_Core_Ctx_Create(Settings(0, "proxy.example.com"), 7, 9);
    HttpCoreCtx* b = HTTP_Core_Ctx_Create(Settings(5), 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Compared with each other and not with fixed numbers, because ids go on counting across the
    // tests of one process.
    EXPECT_EQ(HTTP_Core_Ctx_GetId(b), HTTP_Core_Ctx_GetId(a) + 1);
    EXPECT_EQ(HTTP_Core_Ctx_GetId(nullptr), 0u);
    const HttpCoreCtxSettings* s = HTTP_Core_Ctx_GetSettings(a);
    EXPECT_EQ(s->transLimit, 100u);
    EXPECT_EQ(s->receiveSize, 1200u);
    EXPECT_EQ(s->proxyPort1, 8080);
    EXPECT_EQ(s->proxyPort2, 8080);
    EXPECT_EQ(HTTP_Core_Ctx_GetSettings(b)->transLimit, 5u);
    EXPECT_EQ(a->user1, 7u);
    EXPECT_EQ(a->user2, 9u);
    EXPECT_EQ(HTTP_Core_Ctx_Find(b->id), b);
    EXPECT_EQ(HTTP_Core_Ctx_Find(b->id + 1), nullptr);

    // Copied now, because the contexts are gone when the ids are needed.
    const std::uint32_t ida = a->id, idb = b->id;
    HTTP_Core_Ctx_Destroy(a);
    EXPECT_EQ(HTTP_Core_Ctx_Find(ida), nullptr);
    EXPECT_EQ(HTTP_Core_Ctx_Find(idb), b);
    HttpCoreCtx* c = HTTP_Core_Ctx_Create(Settings(), 0, 0);
    EXPECT_EQ(c->id, idb + 1);  // ids are not reused
    // Null destroys all contexts that are left, here b and then c, in the order of their creation.
    HTTP_Core_Ctx_Destroy(nullptr);
    EXPECT_EQ(HTTP_Core_Ctx_Find(idb), nullptr);
    // Destroying a context closes its connections by id through the fake manager, so this list
    // also gives the order of the destructions.
    EXPECT_EQ(http_cm_fake_closed_contexts(), (std::vector<std::uint32_t>{ida, idb, idb + 1}));
    const auto id = [](std::uint32_t n) { return std::to_string(n); };
    EXPECT_EQ(capture.Take(),
              (std::vector<std::string>{"HTTP.Core.Ctx(" + id(ida) + ").Create()", "HTTP.Core.Ctx(" + id(idb) + ").Create()",
                                        "HTTP.Core.Ctx(" + id(ida) + ").Destroy()",
                                        "HTTP.Core.Ctx(" + id(idb + 1) + ").Create()",
                                        "HTTP.Core.Ctx(" + id(idb) + ").Destroy()",
                                        "HTTP.Core.Ctx(" + id(idb + 1) + ").Destroy()"}));
}

TEST_F(CoreCtx, ALimitOfZeroCountsAHundredTransactions) {
    HttpCoreCtx* c = HTTP_Core_Ctx_Create(Settings(0), 0, 0);
    std::vector<HttpCoreTrans*> live;
    for (int i = 0; i < 100; ++i) {
        HttpCoreTrans* t = HTTP_Core_Trans_Create(c);
        ASSERT_NE(t, nullptr) << i;
        live.push_back(t);
    }
    // The 101st is refused. A direct AddTrans returns 0 too and leaves the count at 100, so a
    // refusal takes up no place.
    EXPECT_EQ(HTTP_Core_Trans_Create(c), nullptr);
    EXPECT_EQ(HTTP_Core_Ctx_AddTrans(c), 0u);
    EXPECT_EQ(c->transCount, 100u);
    // Ending one transaction frees its place for another; the new one below is left for TearDown
    // to dispose.
    HTTP_Core_Trans_Dispose(live.back(), 1);
    EXPECT_EQ(c->transCount, 99u);
    EXPECT_NE(HTTP_Core_Trans_Create(c), nullptr);
    HTTP_Core_Ctx_RemoveTrans(nullptr);
}

TEST_F(CoreCtx, CancelAllEndsTheOwnedTransactionsOfItsContextOnly) {
    TraceCapture capture;
    HttpCoreCtx* a = HTTP_Core_Ctx_Create(Settings(), 0, 0);
    HttpCoreCtx* b = HTTP_Core_Ctx_Create(Settings(), 0, 0);
    HttpCoreTrans* a1 = HTTP_Core_Trans_Create(a);
    HttpCoreTrans* a2 = HTTP_Core_Trans_Create(a);
    HttpCoreTrans* taken = HTTP_Core_Trans_Create(a);
    taken->ownedByContext = 0;  // the client took it over
    HttpCoreTrans* b1 = HTTP_Core_Trans_Create(b);
    capture.Take();

    // A cancel-all already running for the context returns at once.
    a->cancelAll = 1;
    HTTP_Core_Ctx_CancelAll(a, 8);
    EXPECT_NE(HTTP_Core_Trans_Find(a1), nullptr);
    a->cancelAll = 0;

    HTTP_Core_Ctx_CancelAll(a, 8);
    // a1 and a2 have ended and must not be read any more; their pointers serve only as search
    // keys.
    EXPECT_EQ(HTTP_Core_Trans_Find(a1), nullptr);
    EXPECT_EQ(HTTP_Core_Trans_Find(a2), nullptr);
    EXPECT_EQ(HTTP_Core_Trans_Find(taken), taken);
    EXPECT_EQ(HTTP_Core_Trans_Find(b1), b1);
    EXPECT_EQ(a->cancelAll, 0);
    EXPECT_EQ(a->transCount, 1u);  // the taken one still counts until it ends
    const std::string line = "HTTP.Core.Ctx(" + std::to_string(a->id) + ").CancelAll()";
    std::vector<std::string> cancels;
    for (const std::string& l : capture.Take()) {
        if (l.find("CancelAll") != std::string::npos) cancels.push_back(l);
    }
    // Two equal lines: the call that returned at once was traced as well.
    EXPECT_EQ(cancels, (std::vector<std::string>{line, line}));
}

TEST_F(CoreCtx, TheEleventhPermanentRedirectEvictsTheLeastUsed) {
    HttpCoreCtx* c = HTTP_Core_Ctx_Create(Settings(), 0, 0);
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(HTTP_Core_Ctx_AddPermanentRedirect(c, ("http://old/" + n).c_str(), ("http://new/" + n).c_str()), 1u);
    }
    // Use every entry but the fourth, some twice.
    for (int i = 0; i < 10; ++i) {
        if (i == 3) continue;
        // An entry starts at 1 and gains 1 per successful lookup: even entries reach 2, odd ones
        // 3, and entry 3 stays at 1, so the next insertion evicts it.
        for (int k = 0; k < 1 + i % 2; ++k) {
            char* to = nullptr;
            ASSERT_EQ(HTTP_Core_Ctx_FindPermanentRedirect(c, ("http://old/" + std::to_string(i)).c_str(), &to), 1u);
            EXPECT_EQ(Take(to), "http://new/" + std::to_string(i));
        }
    }
    ASSERT_EQ(HTTP_Core_Ctx_AddPermanentRedirect(c, "http://old/10", "http://new/10"), 1u);
    char* to = nullptr;
    EXPECT_EQ(HTTP_Core_Ctx_FindPermanentRedirect(c, "http://old/3", &to), 0u);
    EXPECT_EQ(to, nullptr);
    // This lookup raises the new entry from 1 to 2, level with 0, 2, 4, 6 and 8. Without it the
    // new entry would be the lowest and the next to go.
    EXPECT_EQ(HTTP_Core_Ctx_FindPermanentRedirect(c, "http://old/10", &to), 1u);
    EXPECT_EQ(Take(to), "http://new/10");
    EXPECT_EQ(HTTP_Core_Ctx_FindPermanentRedirect(c, "HTTP://old/0", &to), 0u);  // case matters
    // Now the new entry and the ones used once tie at 2; the first of them goes.
    ASSERT_EQ(HTTP_Core_Ctx_AddPermanentRedirect(c, "http://old/11", "http://new/11"), 1u);
    EXPECT_EQ(HTTP_Core_Ctx_FindPermanentRedirect(c, "http://old/0", &to), 0u);
    EXPECT_EQ(HTTP_Core_Ctx_FindPermanentRedirect(c, "http://old/2", &to), 1u);
    // Not passed to Take here, so the string is freed directly.
    HTTP_Str_Free(&to);
    int count = 0;
    for (HttpPermanentRedirect* r = c->redirects; r; r = r->next) ++count;
    EXPECT_EQ(count, 10);
}

TEST_F(CoreCtx, ARedirectThatCannotBeStoredLeavesTheContextAsItWas) {
    TraceCapture capture;
    HttpCoreCtx* c = HTTP_Core_Ctx_Create(Settings(), 0, 0);
    ASSERT_EQ(HTTP_Core_Ctx_AddPermanentRedirect(c, "http://a/", "http://b/"), 1u);
    capture.Take();
    // One insertion needs more than two blocks, so budgets 0, 1 and 2 all fail. The returned 3 is
    // also the code in the traced error, and live() at 0 shows that blocks taken before the
    // failure were given back.
    for (long budget = 0; budget < 3; ++budget) {
        BlockBudget heap(budget);
        EXPECT_EQ(HTTP_Core_Ctx_AddPermanentRedirect(c, "http://x/", "http://y/"), 3u) << budget;
        EXPECT_EQ(BlockBudget::live(), 0) << budget;
    }
    ASSERT_NE(c->redirects, nullptr);
    EXPECT_EQ(c->redirects->next, nullptr);
    const std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 3u);
    // Checked in two parts, which leaves the text between the file name and the error code open.
    EXPECT_NE(lines[0].find("http_core_ctx.cpp("), std::string::npos);
    EXPECT_NE(lines[0].find(") : HTTP.Core.Error(3)"), std::string::npos);
}

}  // namespace

}  // namespace core_ctx_test
