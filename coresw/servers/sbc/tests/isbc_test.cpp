// A test server derived from the request-handler base in a server task,
// asked by a client of another task; the test's network server (resource
// 0x0A) gets the handlers' own requests and answers them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "isbc.h"
#include "kmf_msg.h"
#include "server_scenario.h"

namespace {

using srvt::Bytes;
using srvt::kClient;
using srvt::kNetwork;

constexpr std::uint8_t kResource = 0x62;
constexpr std::uint16_t kObject = 0x2A;
constexpr std::uint8_t kNet = srvt::kNetworkResource;

ISBC g_srv;
std::vector<std::string> g_log;  // what ran, in order

std::uint8_t* make(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}
void reply(IHandler* h, const Bytes& b) { sbc_response_send(&g_srv, h->requester, make(b)); }
std::string hex(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", v);
    return s;
}

// 0x01: asks the network (answer routed by transaction id), then replies
// with the answer's byte 2.
OocWord RequestRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<IHandler*>(o);
    if (h->step == 0) {
        EXPECT_EQ(sbc_request_send(&g_srv, kNet, make({0, 0x20, h->message[2]}), nullptr), 1u);
        return SBC_STEP_WAIT;
    }
    g_log.push_back("answer " + hex(h->message[2]) + " mode " + hex(g_srv.mode));
    reply(h, {h->tid, 0x02, h->message[2]});
    return SBC_STEP_DONE;
}
// 0x03: asks without an answer record; never woken.
OocWord NoAnswerRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<IHandler*>(o);
    if (h->step != 0) g_log.push_back("woken");
    sbc_request_send(&g_srv, kNet, make({0, 0x22}), SBC_NO_ANSWER);
    return SBC_STEP_WAIT;
}
// 0x05: expects message 0x12 from any resource with any transaction id.
OocWord ExpectRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<IHandler*>(o);
    if (h->step == 0) {
        EXPECT_EQ(sbc_message_expect(&g_srv, 0x100, 0x12, 0x400), 1u);
        return SBC_STEP_WAIT;
    }
    reply(h, {h->tid, 0x06, h->message[0], g_srv.mode});
    return SBC_STEP_DONE;
}
// 0x07 {tid, 7, release}: takes lock 5; the holder waits for message 0x13
// and then releases (release = 1) or just ends; a queued one runs on the
// lock notice.
struct Locking {
    IHandler h;
    std::uint8_t release;
};
OocWord LockRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* l = static_cast<Locking*>(o);
    IHandler* h = &l->h;
    if (h->step == 0) {
        l->release = h->message[2];
        const auto got = static_cast<std::uint8_t>(sbc_lock(&g_srv, 5, SBC_LOCK_ACQUIRE));
        reply(h, {h->tid, 0x08, got, g_srv.mode});
        if (got) sbc_message_expect(&g_srv, 0x100, 0x13, 0x400);
        return SBC_STEP_WAIT;
    }
    if (g_srv.mode == (SBC_ROUTE_PER_REQUEST | SBC_MODE_LOCK)) {
        const auto holds = static_cast<std::uint8_t>(sbc_lock(&g_srv, 5, SBC_LOCK_TEST));
        g_log.push_back("lock " + hex(h->tid) + " mode " + hex(g_srv.mode) + " holds " + std::to_string(holds));
        reply(h, {h->tid, 0x08, holds, g_srv.mode});
        return SBC_STEP_DONE;
    }
    if (l->release) g_log.push_back("release " + std::to_string(sbc_lock(&g_srv, 5, SBC_LOCK_RELEASE)));
    else g_log.push_back("end without release");
    return SBC_STEP_DONE;
}
// 0x0D: one persistent handler serves consecutive requests until the third.
struct Counting {
    IHandler h;
    int count;
};
OocWord PersistentRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* c = static_cast<Counting*>(o);
    ++c->count;
    sbc_response_send(&g_srv, c->h.sender, make({c->h.message[0], 0x0E, static_cast<std::uint8_t>(c->count),
                                                 g_srv.mode}));
    return c->count < 3 ? SBC_STEP_WAIT : SBC_STEP_DONE;
}
// 0x09: a function sending two requests without answer records.
OocWord TwoRequests(void*, std::uint8_t*, std::uint16_t) {
    sbc_request_send(&g_srv, kNet, make({0, 0x30}), SBC_NO_ANSWER);
    sbc_request_send(&g_srv, kNet, make({0, 0x30}), SBC_NO_ANSWER);
    return 0;
}
// 0x0B: a function whose request's answer goes to an answer function.
OocWord Answered(void*, std::uint8_t* m, std::uint16_t key) {
    g_log.push_back("answer function " + hex(key) + " " + hex(m[1]));
    return 0;
}
OocWord WithAnswer(void*, std::uint8_t*, std::uint16_t) {
    sbc_request_send(&g_srv, kNet, make({0, 0x32}), Answered);
    return 0;
}

const OocEvent kRequestEvents[] = {{IHANDLER_RUN, RequestRun}, {0, nullptr}};
const OocEvent kNoAnswerEvents[] = {{IHANDLER_RUN, NoAnswerRun}, {0, nullptr}};
const OocEvent kExpectEvents[] = {{IHANDLER_RUN, ExpectRun}, {0, nullptr}};
const OocEvent kLockEvents[] = {{IHANDLER_RUN, LockRun}, {0, nullptr}};
const OocEvent kPersistentEvents[] = {{IHANDLER_RUN, PersistentRun}, {0, nullptr}};
const OocClass kRequestClass = {&kRequestClass, &IHandler_Class, kRequestEvents, 1, sizeof(IHandler), "Request"};
const OocClass kNoAnswerClass = {&kNoAnswerClass, &IHandler_Class, kNoAnswerEvents, 1, sizeof(IHandler), "NoAnswer"};
const OocClass kExpectClass = {&kExpectClass, &IHandler_Class, kExpectEvents, 1, sizeof(IHandler), "Expect"};
const OocClass kLockClass = {&kLockClass, &IHandler_Class, kLockEvents, 1, sizeof(Locking), "Lock"};
const OocClass kPersistentClass = {&kPersistentClass, &IHandler_Class, kPersistentEvents, 1, sizeof(Counting),
                                   "Persistent"};

const PbReqRoute kRoutes[] = {
    {&kRequestClass, kResource << 8 | 0x01, SBC_ROUTE_PER_REQUEST, 0},
    {&kNoAnswerClass, kResource << 8 | 0x03, SBC_ROUTE_PER_REQUEST, 0},
    {&kExpectClass, kResource << 8 | 0x05, SBC_ROUTE_PER_REQUEST, 0},
    {&kLockClass, kResource << 8 | 0x07, SBC_ROUTE_PER_REQUEST, 0},
    {reinterpret_cast<const void*>(TwoRequests), kResource << 8 | 0x09, SBC_ROUTE_FUNCTION, 0},
    {reinterpret_cast<const void*>(WithAnswer), kResource << 8 | 0x0B, SBC_ROUTE_FUNCTION, 0},
    {&kPersistentClass, kResource << 8 | 0x0D, SBC_ROUTE_PERSISTENT, 0},
    {nullptr, 0, 0, 0},
};
const SbcRouteTable kTable = {{0, 0, 0, 0, 0, 0, kResource, kObject}, kRoutes};

const OocEvent kServerEvents[] = {{0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ISBC_Class, kServerEvents, 0, sizeof(ISBC), "TestSBC"};

void create(std::uint16_t) {
    g_srv = ISBC{};
    g_srv.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kServerClass, &g_srv, ooc_ptr(&kTable), 0);
    const std::uint8_t version[6] = {1, 2, 3, 4, 5, 6};
    sbc_version_set(&g_srv, version, nullptr);
    CM_ComMgr_SetReady(&g_srv);
}
// Its resource has no fixed name: the server is there before the client
// asks.
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
void prepare() { create(kObject); }

void ask(const Bytes& b) { srvt::send(kResource, b); }
Bytes client_gets() { return srvt::next_to(kClient).bytes; }
srvt::Got network_gets() { return srvt::next_to(kNetwork); }
void answer(const Bytes& b) { srvt::send(kResource, b, kNetwork, kNet); }

void script() {
    // Two handlers of one key; their answers come back in the other order
    // and each reaches its own handler by transaction id.
    ask({0x41, 0x01, 0xA1});
    ask({0x42, 0x01, 0xB2});
    const srvt::Got r1 = network_gets();
    const srvt::Got r2 = network_gets();
    EXPECT_EQ(r1.bytes, (Bytes{1, 0x20, 0xA1}));
    EXPECT_EQ(r2.bytes, (Bytes{2, 0x20, 0xB2}));
    EXPECT_EQ(r1.key, kNet << 8 | 0x20);
    answer({2, 0x21, 0xBB});
    answer({1, 0x21, 0xAA});
    EXPECT_EQ(client_gets(), (Bytes{0x42, 0x02, 0xBB}));
    EXPECT_EQ(client_gets(), (Bytes{0x41, 0x02, 0xAA}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"answer BB mode 21", "answer AA mode 21"}));
    g_log.clear();

    // Answer function -1: the answer goes to the unhandled method, which
    // answers the network as not identified; the handler stays asleep.
    ask({0x43, 0x03});
    EXPECT_EQ(network_gets().bytes, (Bytes{3, 0x22}));
    answer({3, 0x23, 0});
    srvt::Got n = network_gets();
    EXPECT_EQ(n.key, kResource << 8 | 0xF0);
    EXPECT_EQ(n.bytes, (Bytes{3, 0xF0, 0x01, 0x23, 0, 0, 0, 0}));
    EXPECT_TRUE(g_log.empty());

    // sbc_message_expect(0x100, 0x12, 0x400): message 0x12 of another
    // resource and transaction wakes it, once.
    ask({0x44, 0x05});
    answer({0x77, 0x12});
    EXPECT_EQ(client_gets(), (Bytes{0x44, 0x06, 0x77, 0x21}));
    answer({0x78, 0x12});
    EXPECT_EQ(network_gets().bytes, (Bytes{0x78, 0xF0, 0x01, 0x12, 0, 0, 0, 0}));

    // The lock handed on: A acquires (1), B queues (0); A releases (1) and B
    // runs with mode 1 + 0x60 as the holder.
    ask({0x45, 0x07, 1});
    EXPECT_EQ(client_gets(), (Bytes{0x45, 0x08, 1, 1}));
    ask({0x46, 0x07, 1});
    EXPECT_EQ(client_gets(), (Bytes{0x46, 0x08, 0, 1}));
    answer({0x79, 0x13});
    EXPECT_EQ(client_gets(), (Bytes{0x46, 0x08, 1, 0x61}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"release 1", "lock 46 mode 61 holds 1"}));
    g_log.clear();
    // The same when A ends without releasing.
    ask({0x47, 0x07, 0});
    EXPECT_EQ(client_gets(), (Bytes{0x47, 0x08, 1, 1}));
    ask({0x48, 0x07, 0});
    EXPECT_EQ(client_gets(), (Bytes{0x48, 0x08, 0, 1}));
    answer({0x7A, 0x13});
    EXPECT_EQ(client_gets(), (Bytes{0x48, 0x08, 1, 0x61}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"end without release", "lock 48 mode 61 holds 1"}));
    g_log.clear();

    // The transaction id after 255 is 1.
    g_srv.next_tid = 255;
    ask({0x49, 0x09});
    EXPECT_EQ(network_gets().bytes, (Bytes{255, 0x30}));
    EXPECT_EQ(network_gets().bytes, (Bytes{1, 0x30}));

    // An answer function takes its answer; nothing runs after it.
    ask({0x4A, 0x0B});
    EXPECT_EQ(network_gets().bytes, (Bytes{2, 0x32}));
    answer({2, 0x33});
    ask({0x4B, 0xF0, 0x01});  // a peer's not-identified answer: none
    // A version request without comment: length 0 and one zero byte.
    ask({0x4C, 0xF0, 0x02});
    Bytes version(137, 0);
    const Bytes head = {0x4C, 0xF0, 0x03, 1, 2, 3, 4, 5, 6, 0, 0};
    std::copy(head.begin(), head.end(), version.begin());
    EXPECT_EQ(client_gets(), version);
    EXPECT_EQ(g_log, (std::vector<std::string>{"answer function A33 33"}));
    // 0xF2 0xF2 0x05 that nobody handles: count 2.
    ask({0x4D, 0xF2, 0xF2, 0x05});
    EXPECT_EQ(client_gets(), (Bytes{0x4D, 0xF0, 0x01, 0xF2, 2, 0, 0, 0}));

    // One persistent handler serves consecutive requests until it is done;
    // the next request gets a new one.
    ask({0x50, 0x0D});
    EXPECT_EQ(client_gets(), (Bytes{0x50, 0x0E, 1, 0}));
    ask({0x51, 0x0D});
    EXPECT_EQ(client_gets(), (Bytes{0x51, 0x0E, 2, 0x20}));
    ask({0x52, 0x0D});
    EXPECT_EQ(client_gets(), (Bytes{0x52, 0x0E, 3, 0x20}));
    ask({0x53, 0x0D});
    EXPECT_EQ(client_gets(), (Bytes{0x53, 0x0E, 1, 0}));
    EXPECT_TRUE(srvt::pending().empty());
}

TEST(RequestHandlerBase, RoutesLocksAndCommonAnswersThroughTheFramework) {
    EXPECT_EQ(srvt::run(kStart, script, prepare), 0);
}

// ---- Lists ----

TEST(RequestHandlerBase, ListsAppendFindAndRemove) {
    int a = 1, b = 2, c = 3;
    SbcListNode* list = nullptr;
    // The lists use phone memory blocks: start the pools outside the kernel.
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    ASSERT_NE(sbc_list_append(&list, &a), nullptr);
    ASSERT_NE(sbc_list_append(&list, &b), nullptr);
    ASSERT_NE(sbc_list_append(&list, &c), nullptr);
    EXPECT_EQ(sbc_list_find(list, nullptr, &b)->data, &b);
    auto odd = [](const void* key, const void* data) { return *static_cast<const int*>(data) % 2 == *static_cast<const int*>(key); };
    const int one = 1, zero = 0;
    EXPECT_EQ(sbc_list_find(list, odd, &zero)->data, &b);
    EXPECT_EQ(sbc_list_remove(&list, SBC_MATCH_FIRST, nullptr), &a);
    EXPECT_EQ(sbc_list_remove(&list, odd, &one), &c);
    EXPECT_EQ(sbc_list_remove(&list, nullptr, &c), nullptr);
    EXPECT_EQ(sbc_list_remove(&list, nullptr, &b), &b);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
