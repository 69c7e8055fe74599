// The connection manager and the network interface layer over a scripted
// socket server and SSL server: links, connections, sockets, transactions,
// the limit of five connections and the layer's message rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_net.h"
#include "http_clock.h"
#include "http_cm.h"
#include "http_mem.h"
#include "http_nif.h"
#include "http_nif_internal.h"
#include "http_trace.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sckt_messages.h"

namespace cm_fake_test {

namespace {

using fake_net::net;

// One record of a callback from the manager. A field with no counterpart in the callback is filled
// with a fixed value: conn is null for transaction, link and application events, and data is empty
// except for an answer. The conn pointers may outlive their connections, so the tests compare them
// or hand them back to the manager, but do not read through them.
struct Event {
    std::string kind;
    HTTP_CM_Conn* conn;
    void* who;  // ctx, trId or appCtx
    std::uint32_t status;
    std::string data;
};
std::vector<Event> g_events;
bool g_reentered = false;

// This callback carries no status, so the record gets a constant 1. A lookup that found nothing
// shows up as a null conn, not as a different status.
std::uint32_t GetConn(HTTP_CM_Conn* c, void* ctx, void*) {
    g_events.push_back({"getConn", c, ctx, 1, ""});
    return 1;
}
std::uint32_t NewConn(HTTP_CM_Conn* c, void* ctx, void*, std::uint32_t s) {
    g_events.push_back({"newConn", c, ctx, s, ""});
    return 1;
}
std::uint32_t Request(void* tr, std::uint32_t s) {
    g_events.push_back({"request", nullptr, tr, s, ""});
    return 1;
}
// The callback owns the buffer, so the bytes are copied into the event before the free. Without
// the free, the block count in TearDown would not match. A null d is recorded as an empty string,
// so in the events an answer with no buffer looks the same as one with zero bytes.
std::uint32_t Response(void* tr, std::uint8_t* d, std::uint32_t n, std::uint32_t s) {
    g_events.push_back({"response", nullptr, tr, s, d ? std::string(reinterpret_cast<char*>(d), n) : ""});
    HTTP_Mem_Free(&d);
    return 1;
}
std::uint32_t LinkStatus(void* app, std::uint32_t s) {
    g_events.push_back({"linkStatus", nullptr, app, s, ""});
    return 1;
}
std::uint32_t ConnClosed(HTTP_CM_Conn* c, std::uint32_t s) {
    g_events.push_back({"connClosed", c, nullptr, s, ""});
    return 1;
}
// The info block belongs to the callback once it is delivered and is released here unread; the
// tests look only at the status and the context.
std::uint32_t Secured(HTTP_CM_Conn* c, void* ctx, HTTP_NIF_SecInfo* info, std::uint32_t s) {
    HTTP_NIF_SecInfo_Free(info);
    g_events.push_back({"secured", c, ctx, s, ""});
    return 1;
}
std::uint32_t CloseDone(void* app, std::uint32_t s) {
    g_events.push_back({"closeConnsDone", nullptr, app, s, ""});
    return 1;
}
// The initialisers are matched by position, so their order has to follow the field order of
// HTTP_CM_Callbacks.
const HTTP_CM_Callbacks kCallbacks = {GetConn, NewConn, Request, Response, LinkStatus, ConnClosed, Secured, CloseDone};

// Adds the blocks in use in the block sets to the live heap allocations. A leak shows up whichever
// of the two allocators the memory came from, but the sum cannot tell which one it was.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Makes an opaque handle from a number. The tests compare such handles and never dereference them.
// By convention small numbers are contexts and numbers from about 99 up are transactions, which
// keeps the two apart in the events.
void* Id(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
void* const kApp = Id(0xA1);

// Returns copies in the order in which the callbacks came, so a result stays valid after g_events
// is cleared or grows.
std::vector<Event> Of(const std::string& kind) {
    std::vector<Event> out;
    for (const Event& e : g_events) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

// Finds the first successful newConn of a context, not the latest. It depends on the event still
// being in g_events: after a clear it returns null even if the connection lives, and a connection
// closed since then is still returned.
HTTP_CM_Conn* ConnOf(void* ctx) {
    for (const Event& e : g_events) {
        if (e.kind == "newConn" && e.who == ctx && e.status == 1) return e.conn;
    }
    return nullptr;
}

class CM : public ::testing::Test {
protected:
    // The order matters. The settings are allocated before the block count is taken, so they
    // belong to the baseline; the manager is initialised after it, so whatever it allocates has to
    // be gone again by TearDown. The clock offset is set back here because a test may leave it
    // moved.
    void SetUp() override {
        fake_net::Reset();
        g_events.clear();
        HTTP_Time_SetOffsetForTest(0);
        settings = static_cast<HttpConnSettings*>(HTTP_Mem_Alloc(sizeof(HttpConnSettings)));
        HttpConnSettings_Init(settings);
        blocks = LiveBlocks();
        ASSERT_EQ(HTTP_CM_Init(0, &kCallbacks), 1u);
        for (int i = 1; i <= 8; ++i) net().hosts["h" + std::to_string(i)] = 0x7F000000u + static_cast<std::uint32_t>(i);
    }
    void TearDown() override {
        // The manager goes first, while the scripted servers are still installed. The settings are
        // freed only after the comparison, since they were part of the baseline: freeing them
        // earlier would make the count too low.
        HTTP_CM_Destroy();
        fake_net::Uninstall();
        EXPECT_EQ(LiveBlocks(), blocks) << "blocks left behind";
        HttpConnSettings_Free(settings);
        HTTP_Mem_Free(&settings);
    }
    // A ready connection of ctx to host:port.
    HTTP_CM_Conn* Open(void* ctx, const char* host, std::uint16_t port = 80) {
        // A return of 1 only means the request was accepted. Whether it led to a connection is
        // known after the pump, and null comes back if it failed or is still waiting. Use a fresh
        // ctx for each call, because ConnOf returns the first success of a context.
        EXPECT_EQ(HTTP_CM_NewConnection(ctx, kApp, host, port, 0, settings), 1u);
        fake_net::Pump();
        return ConnOf(ctx);
    }
    // One request and its whole answer on conn; the transaction is ended.
    void Exchange(HTTP_CM_Conn* conn, void* tr, const std::string& request, const std::string& answer) {
        const std::uint8_t pl = 0;
        ASSERT_EQ(HTTP_CM_Request(conn, tr, reinterpret_cast<const std::uint8_t*>(request.data()),
                                  static_cast<std::uint32_t>(request.size()), 0, &pl),
                  1u);
        fake_net::Pump();
        ASSERT_EQ(HTTP_CM_Receive(tr, 1000), 1u);
        fake_net::Pump();
        // The socket is found by the text sent on it, so requests that are alive together need
        // different texts. An id of 0 means that no socket carries the text.
        const std::uint8_t s = fake_net::SocketWith(request);
        ASSERT_NE(s, 0);
        fake_net::Serve(s, answer);
        fake_net::Pump();
        // Starts as a non-null value so that the null check below proves TransactionDone wrote to
        // it. With nothing pipelined behind this transaction there is no successor to hand out.
        void* next = Id(1);
        EXPECT_EQ(HTTP_CM_TransactionDone(tr, &next), 1u);
        EXPECT_EQ(next, nullptr);
        fake_net::Pump();
    }
    HttpConnSettings* settings = nullptr;
    std::uint32_t blocks = 0;
};

TEST_F(CM, InitTwiceKeepsTheFirstSetAndSecureOrLinklessGetsAnswerAtOnce) {
    // A set of null callbacks. If the second Init replaced the first set, the GetConnection calls
    // below could not record their events through GetConn.
    const HTTP_CM_Callbacks other{};
    EXPECT_EQ(HTTP_CM_Init(0, &other), 1u);
    // No link for the context yet; a secure request never reuses.
    for (std::uint8_t secure : {0, 1}) {
        g_events.clear();
        // There is no pump before the checks: the answer has to be there when the call returns,
        // and no message may have gone to a server.
        EXPECT_EQ(HTTP_CM_GetConnection(Id(1), kApp, "h1", 80, secure), 1u);
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].kind, "getConn");
        EXPECT_EQ(g_events[0].conn, nullptr);
    }
    EXPECT_TRUE(net().keys.empty());
}

TEST_F(CM, FirstConnectionGoesThroughLinkLookupSocketBindSslAndConnect) {
    // The blanks around the name must be dropped before the lookup, because the scripted server
    // knows the host only as "h1".
    HTTP_CM_Conn* c = Open(Id(1), "  h1  ", 8080);
    ASSERT_NE(c, nullptr);
    // A key has the server's resource number in its high byte and the message number in its low
    // byte. The six keys stand in the order the test's name gives: link, lookup, socket, bind,
    // SSL, connect. The SSL server is told of the socket even though this connection is a plain
    // one.
    EXPECT_EQ(net().keys, (std::vector<std::uint16_t>{0x2B26, 0x2B2F, 0x2B1E, 0x2B00, 0x6C00, 0x2B06}));
    EXPECT_EQ(net().sockets[1].ip, 0x7F000001u);
    EXPECT_EQ(net().sockets[1].port, 8080);
    EXPECT_EQ(HTTP_CM_Conn_State(c), 5u);

    Exchange(c, Id(100), "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_EQ(Of("request").size(), 1u);
    EXPECT_EQ(Of("request")[0].status, 1u);
    ASSERT_EQ(Of("response").size(), 1u);
    EXPECT_EQ(Of("response")[0].data, "HTTP/1.1 200 OK\r\n\r\n");

    // Keep-alive: the next request goes on the same socket, no new one.
    Exchange(c, Id(101), "GET /2 HTTP/1.1\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n");
    // Still one socket creation after two exchanges; the sent bytes of socket 1 hold both requests
    // back to back.
    EXPECT_EQ(net().Count(0x2B1E), 1u);
    EXPECT_EQ(net().sockets[1].sent, "GET / HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n");

    // A lookup-only connection finds it by address, even under another name.
    net().hosts["alias"] = 0x7F000001u;
    g_events.clear();
    // The answer has to wait for the name lookup, as the match is made on address and port. Until
    // the pump delivers it, the query is counted under lookups, and afterwards it must be gone
    // from the census.
    EXPECT_EQ(HTTP_CM_GetConnection(Id(2), kApp, "alias", 8080, 0), 1u);
    EXPECT_EQ(HTTP_CM_GetCensus().lookups, 1u);
    fake_net::Pump();
    ASSERT_EQ(Of("getConn").size(), 1u);
    EXPECT_EQ(Of("getConn")[0].conn, c);
    EXPECT_EQ(HTTP_CM_GetCensus().lookups, 0u);
    // Another port or context does not match.
    g_events.clear();
    HTTP_CM_GetConnection(Id(3), kApp, "alias", 8081, 0);
    fake_net::Pump();
    ASSERT_EQ(Of("getConn").size(), 1u);
    EXPECT_EQ(Of("getConn")[0].conn, nullptr);
}

TEST_F(CM, LookupFailuresReachTheCoreAsNewConnWithTheirStatus) {
    // Pairs of the name server's code and the status the core gets. Distinct codes may share a
    // status: 0x20 and 0x23 both give 50, while 0x30 gives the plain failure 0. The same context
    // serves all rows because the events are cleared before each one.
    const struct {
        std::uint8_t server;
        std::uint32_t status;
    } cases[] = {{0x21, 51}, {0x22, 52}, {0x24, 53}, {0x20, 50}, {0x23, 50}, {0x30, 0}};
    for (const auto& c : cases) {
        g_events.clear();
        net().lookupFailures["bad"] = c.server;
        EXPECT_EQ(HTTP_CM_NewConnection(Id(1), kApp, "bad", 80, 0, settings), 1u);
        fake_net::Pump();
        ASSERT_EQ(Of("newConn").size(), 1u) << int{c.server};
        EXPECT_EQ(Of("newConn")[0].status, c.status) << int{c.server};
        EXPECT_EQ(HTTP_CM_GetCensus().connections, 0u);
    }
}

TEST_F(CM, LookupThatCannotBeSentFailsTheConnectionWithThree) {
    Open(Id(1), "h1");  // the context's link is open
    g_events.clear();
    // The failure is switched on only around these two calls. The link had to be open beforehand:
    // otherwise the connection would wait for it and try its lookup after the rate was back at 0.
    // The checks follow without a pump, so both failures are reported from within the calls.
    HTTP_Debug_SetErrorRateForTest("nif/lookup", 1);
    EXPECT_EQ(HTTP_CM_NewConnection(Id(2), kApp, "h2", 80, 0, settings), 1u);
    EXPECT_EQ(HTTP_CM_GetConnection(Id(3), kApp, "h1", 80, 0), 1u);
    HTTP_Debug_SetErrorRateForTest("nif/lookup", 0);
    ASSERT_EQ(Of("newConn").size(), 1u);
    EXPECT_EQ(Of("newConn")[0].status, 3u);
    EXPECT_EQ(Of("newConn")[0].who, Id(2));
    ASSERT_EQ(Of("getConn").size(), 1u);  // a lookup-only one finds nothing
    EXPECT_EQ(Of("getConn")[0].conn, nullptr);
    // The one left is the connection opened at the start; the failed one and the lookup-only one
    // have both been removed.
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 1u);
    EXPECT_EQ(HTTP_CM_GetCensus().lookups, 0u);
}

TEST_F(CM, TwoConnectionsWaitingForTheLinkStartTogether) {
    // With this status the open answer only says that opening is in progress. Both connections
    // then wait on a single link request, and no lookup goes out until an indication reports the
    // link open.
    net().linkOpenStatus = 0x86;
    HTTP_CM_NewConnection(Id(1), kApp, "h1", 80, 0, settings);
    HTTP_CM_NewConnection(Id(2), kApp, "h2", 80, 0, settings);
    fake_net::Pump();
    EXPECT_EQ(net().Count(0x2B26), 1u);
    EXPECT_EQ(net().Count(0x2B2F), 0u);
    // The indication that the link is now open. It must carry the id of the link the server handed
    // out, so that it can be matched to the waiting link. Packing makes a separate message, so the
    // unpacked block is still the test's to release.
    ScktLinkMsg* ind = sckt_link_msg_new(0);
    ind->status = 0x80;
    ind->link_copy = net().linkId;
    fake_net::Inject(SCKT_RESOURCE << 8 | SCKT_NETWORKSTATUS_IND, sckt_link_msg_pack(SCKT_NETWORKSTATUS_IND, ind));
    os_block_dealloc(ind);
    fake_net::Pump();
    EXPECT_EQ(net().Count(0x2B2F), 2u);
    EXPECT_NE(ConnOf(Id(1)), nullptr);
    EXPECT_NE(ConnOf(Id(2)), nullptr);
}

TEST_F(CM, ConnectFailureOnTheOnlySocketEndsTheConnection) {
    net().connectStatus = 6;  // reset
    HTTP_CM_NewConnection(Id(1), kApp, "h1", 80, 0, settings);
    fake_net::Pump();
    ASSERT_EQ(Of("newConn").size(), 1u);
    // Socket status 6 becomes 40, the same pair that the StatusMappings test checks.
    EXPECT_EQ(Of("newConn")[0].status, 40u);
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 0u);
}

// Each of the five connections gets a request without an answer, which keeps it busy. An idle one
// could be evicted to make room, and the sixth would not have to wait.
TEST_F(CM, SixthBusyConnectionWaitsAndStartsWhenOneGoes) {
    HTTP_CM_Conn* conns[5];
    for (int i = 0; i < 5; ++i) {
        conns[i] = Open(Id(1 + i), ("h" + std::to_string(i + 1)).c_str());
        ASSERT_NE(conns[i], nullptr);
        const std::uint8_t pl = 0;
        HTTP_CM_Request(conns[i], Id(100 + i), reinterpret_cast<const std::uint8_t*>("GET"), 3, 0, &pl);
    }
    fake_net::Pump();
    EXPECT_EQ(HTTP_CM_NewConnection(Id(6), kApp, "h6", 80, 0, settings), 1u);
    fake_net::Pump();
    // Go by the value rather than the name: the result is 0 here, while one connection waits and
    // five are busy, and nonzero further down, once the waiting one has been started.
    EXPECT_FALSE(HTTP_CM_IsPendingConnection());
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 5u);
    EXPECT_EQ(HTTP_CM_GetCensus().pending, 1u);
    EXPECT_EQ(ConnOf(Id(6)), nullptr);
    // Asking for the oldest waiting one makes no sixth while all five are busy.
    EXPECT_EQ(HTTP_CM_NewConnection(nullptr, nullptr, nullptr, 0, 0, nullptr), 1u);
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 5u);
    EXPECT_EQ(HTTP_CM_GetCensus().pending, 1u);
    // Ending a transaction leaves its connection idle: it gives way at once.
    fake_net::Serve(fake_net::SocketWith("GET"), "x");
    HTTP_CM_Receive(Id(100), 100);
    fake_net::Pump();
    // The null second argument shows that the caller need not ask for the successor.
    HTTP_CM_TransactionDone(Id(100), nullptr);
    fake_net::Pump();
    EXPECT_TRUE(HTTP_CM_IsPendingConnection());
    ASSERT_NE(ConnOf(Id(6)), nullptr);
    ASSERT_EQ(Of("connClosed").size(), 1u);
    EXPECT_EQ(Of("connClosed")[0].conn, conns[0]);
    // 27 is the status of a connection that had to give way to another; the IdleKeepAlive test
    // gets the same one, while Destroy reports 28.
    EXPECT_EQ(Of("connClosed")[0].status, 27u);
    // A close of a busy one starts a waiting one too.
    HTTP_CM_Request(ConnOf(Id(6)), Id(106), reinterpret_cast<const std::uint8_t*>("GET"), 3, 0, nullptr);
    fake_net::Pump();
    HTTP_CM_NewConnection(Id(7), kApp, "h7", 80, 0, settings);
    fake_net::Pump();
    EXPECT_EQ(HTTP_CM_GetCensus().pending, 1u);
    EXPECT_EQ(HTTP_CM_CloseConnection(conns[1], 1), 1u);
    fake_net::Pump();
    EXPECT_NE(ConnOf(Id(7)), nullptr);
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 5u);
    // The pointer is stale by now, and the manager answers 5 instead of using it. Secure gives the
    // same answer for a connection that is gone, and SetAttributes for a null one.
    EXPECT_EQ(HTTP_CM_CloseConnection(conns[1], 1), 5u);  // gone
}

TEST_F(CM, IdleKeepAliveConnectionsAreEvictedLeastRecentlyUsedFirst) {
    HTTP_CM_Conn* conns[5];
    for (int i = 0; i < 5; ++i) {
        // The clock offset gives each connection its own time of last use: 10, 20, 30, 40, 50.
        // When the first is used again at 100, the oldest is the second with 20. Eviction by age
        // of creation would pick conns[0] instead, so the check on conns[1] tells the two rules
        // apart.
        HTTP_Time_SetOffsetForTest(10 * (i + 1));
        conns[i] = Open(Id(1 + i), ("h" + std::to_string(i + 1)).c_str());
        ASSERT_NE(conns[i], nullptr);
        Exchange(conns[i], Id(100 + i), "GET /" + std::to_string(i), "HTTP/1.1 200 OK\r\n\r\n");
    }
    // The first one is used again: the second is now the oldest.
    HTTP_Time_SetOffsetForTest(100);
    Exchange(conns[0], Id(200), "GET /again", "HTTP/1.1 200 OK\r\n\r\n");
    g_events.clear();
    HTTP_CM_Conn* sixth = Open(Id(6), "h6");
    ASSERT_NE(sixth, nullptr);
    ASSERT_EQ(Of("connClosed").size(), 1u);
    EXPECT_EQ(Of("connClosed")[0].conn, conns[1]);
    EXPECT_EQ(Of("connClosed")[0].status, 27u);
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 5u);
}

TEST_F(CM, ConnectionsBeingSetUpAndLookupsAreNeitherCountedNorEvicted) {
    // With the lookups held back, five connections stay in the middle of their setup. They fill
    // the limit but are not idle, so h6 has to wait and none of them is closed. The lookup-only
    // query is counted apart, which is why connections stays at 5 and not 6.
    net().holdLookups = true;
    for (int i = 0; i < 5; ++i) {
        HTTP_CM_NewConnection(Id(1 + i), kApp, ("h" + std::to_string(i + 1)).c_str(), 80, 0, settings);
    }
    fake_net::Pump();
    HTTP_CM_GetConnection(Id(9), kApp, "h1", 80, 0);  // a lookup-only connection besides
    fake_net::Pump();
    EXPECT_EQ(HTTP_CM_GetCensus().lookups, 1u);
    HTTP_CM_NewConnection(Id(6), kApp, "h6", 80, 0, settings);
    fake_net::Pump();
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 5u);
    EXPECT_EQ(HTTP_CM_GetCensus().pending, 1u);
    EXPECT_TRUE(Of("newConn").empty());
    EXPECT_TRUE(Of("connClosed").empty());
    fake_net::ReleaseLookups();
    fake_net::Pump();
    // Five and not six: that the others have become ready does not by itself start the waiting h6.
    EXPECT_EQ(Of("newConn").size(), 5u);
    ASSERT_EQ(Of("getConn").size(), 1u);
    // Answered after h1's own lookup: that connection has the address.
    EXPECT_EQ(Of("getConn")[0].conn, ConnOf(Id(1)));
}

TEST_F(CM, DeadKeepAliveSocketIsReplacedAndTheCoreSeesOneRequest) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    Exchange(c, Id(100), "GET /1", "HTTP/1.1 200 OK\r\n\r\n");
    // The server closed the idle socket: the next send on it moves nothing.
    net().sockets[1].peerClosed = true;
    g_events.clear();
    const std::uint8_t pl = 0;
    ASSERT_EQ(HTTP_CM_Request(c, Id(101), reinterpret_cast<const std::uint8_t*>("GET /2"), 6, 0, &pl), 1u);
    fake_net::Pump();
    ASSERT_EQ(Of("request").size(), 1u);
    EXPECT_EQ(Of("request")[0].status, 1u);
    EXPECT_EQ(net().Count(0x2B1E), 2u);  // a second socket
    EXPECT_TRUE(net().sockets[1].closed);
    EXPECT_EQ(net().sockets[2].sent, "GET /2");
    HTTP_CM_Receive(Id(101), 100);
    fake_net::Pump();
    fake_net::Serve(2, "ok");
    fake_net::Pump();
    ASSERT_EQ(Of("response").size(), 1u);
    EXPECT_EQ(Of("response")[0].data, "ok");
    HTTP_CM_TransactionDone(Id(101), nullptr);
}

TEST_F(CM, SendsThatAlwaysFailEndAfterThreeStarts) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    // Sends fail on new sockets as well, so replacing the socket does not help. The count of
    // 0x6C07 shows the bound: the first start and two repeats, then a single request event with
    // status 0.
    net().deadSends = true;
    const std::uint8_t pl = 0;
    HTTP_CM_Request(c, Id(100), reinterpret_cast<const std::uint8_t*>("GET"), 3, 0, &pl);
    fake_net::Pump();
    ASSERT_EQ(Of("request").size(), 1u);
    EXPECT_EQ(Of("request")[0].status, 0u);
    EXPECT_EQ(net().Count(0x6C07), 3u);
}

TEST_F(CM, ServerClosingBeforeAnsweringGetsTheRequestAgain) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    Exchange(c, Id(100), "GET /1", "x");
    const std::uint8_t pl = 0;
    HTTP_CM_Request(c, Id(101), reinterpret_cast<const std::uint8_t*>("GET /2"), 6, 0, &pl);
    HTTP_CM_Receive(Id(101), 100);
    fake_net::Pump();
    fake_net::PeerClose(1);  // closed with no byte of an answer
    fake_net::Pump();
    EXPECT_EQ(net().sockets[2].sent, "GET /2");
    fake_net::Serve(2, "late");
    fake_net::Pump();
    // The first answer belongs to the exchange at the start, the second to the repeated request.
    // The close itself must not appear between them.
    std::vector<Event> r = Of("response");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].data, "late");
    EXPECT_EQ(Of("request").size(), 2u);  // one for each transaction
    HTTP_CM_TransactionDone(Id(101), nullptr);
}

TEST_F(CM, AnswerToTheCloseIsReportedOnceAndTheSocketGoes) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    const std::uint8_t pl = 0;
    HTTP_CM_Request(c, Id(100), reinterpret_cast<const std::uint8_t*>("GET"), 3, 0, &pl);
    HTTP_CM_Receive(Id(100), 100);
    fake_net::Pump();
    fake_net::Serve(1, "HTTP/1.0 200 OK\r\n\r\nbody");
    fake_net::Pump();
    // Asks for more after the first piece. The answer had already begun, so the close is taken as
    // its normal end: an empty response with status 1, and no repeat. A close before the first
    // byte would give 24, as the next test shows.
    HTTP_CM_Receive(Id(100), 100);
    fake_net::Pump();
    fake_net::PeerClose(1);
    fake_net::Pump();
    std::vector<Event> r = Of("response");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].data, "");
    EXPECT_EQ(r[1].status, 1u);
    EXPECT_TRUE(net().sockets[1].closed);
    EXPECT_EQ(HTTP_CM_TransactionDone(Id(100), nullptr), 21u);  // no longer held
}

// A request that got no byte of answer before the server closed or reset
// the socket goes once more, on a new socket, only when the socket had
// carried another request before (the server's keep-alive time ran out)
// and the manager holds the request whole; a second close is reported.
TEST_F(CM, AnUnansweredRequestGoesOnceMoreOnlyAfterAReusedSocketCloses) {
    // The first four rows are repeated, the last three are not. The final status comes from the
    // last socket: "reused, reset then closed" gives 24, the close of the second socket, not the 0
    // that a reset gives in "fresh, reset".
    const struct {
        const char* what;
        bool reused;     // an exchange went before on the socket
        bool twoParts;   // the request came in two parts
        bool reset;      // a reset, else a close
        bool closeAgain; // the new socket closes too
        unsigned sends;  // of the request, on all sockets
        std::uint32_t status;
        const char* data;
    } cases[] = {
        {"reused, closed", true, false, false, false, 2, 1, "late"},
        {"reused, reset", true, false, true, false, 2, 1, "late"},
        {"reused, closed twice", true, false, false, true, 2, 24, ""},
        {"reused, reset then closed", true, false, true, true, 2, 24, ""},
        {"fresh, closed", false, false, false, false, 1, 24, ""},
        {"fresh, reset", false, false, true, false, 1, 0, ""},
        {"reused, sent in two parts", true, true, false, false, 1, 24, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The fixture is run by hand so that each row starts with a new manager and with socket
        // numbers from 1 again, which the check on socket 1 below relies on. It also applies the
        // block count to each row. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        HTTP_CM_Conn* c = Open(Id(1), "h1");
        if (k.reused) Exchange(c, Id(100), "GET /1", "x");
        g_events.clear();
        const std::uint8_t pl = 0;
        const std::string first = k.twoParts ? "POST /2 head" : "GET /2";
        // The fifth argument is 1 while more of the request is to follow and 0 on its last part.
        // Both parts name the same transaction.
        HTTP_CM_Request(c, Id(101), reinterpret_cast<const std::uint8_t*>(first.data()),
                        static_cast<std::uint32_t>(first.size()), k.twoParts ? 1 : 0, &pl);
        fake_net::Pump();
        if (k.twoParts) {
            HTTP_CM_Request(c, Id(101), reinterpret_cast<const std::uint8_t*>("body"), 4, 0, &pl);
            fake_net::Pump();
        }
        HTTP_CM_Receive(Id(101), 100);
        fake_net::Pump();
        const std::uint8_t on = fake_net::SocketWith(first);
        // Socket 1 in both situations: the one the exchange left open, or the one made when the
        // connection was opened.
        ASSERT_EQ(on, 1);
        k.reset ? fake_net::PeerReset(on) : fake_net::PeerClose(on);
        fake_net::Pump();
        const std::uint8_t again = fake_net::SocketWith(first);
        if (k.sends == 2) {
            ASSERT_GT(again, on);
            k.closeAgain ? fake_net::PeerClose(again) : fake_net::Serve(again, "late");
            fake_net::Pump();
        }
        unsigned sends = 0;
        // Closed sockets are included here, so a repeat counts as a second send. The sum adds at
        // most one for each socket.
        for (const auto& [id, sk] : net().sockets) sends += sk.sent.find(first) != std::string::npos;
        EXPECT_EQ(sends, k.sends);
        // The core heard of the request once, then of one answer or failure.
        EXPECT_EQ(Of("request").size(), k.twoParts ? 2u : 1u);
        const std::vector<Event> r = Of("response");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].status, k.status);
        EXPECT_EQ(r[0].data, k.data);
        if (k.status == 1) HTTP_CM_TransactionDone(Id(101), nullptr);
    }
}

// The server closes a pipelined socket after its first answer: the request
// sent behind it goes once more on a new socket.
TEST_F(CM, APipelinedRequestLeftUnansweredByACloseGoesOnceMore) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    ASSERT_EQ(HTTP_CM_SetAttributes(c, 1), 1u);
    const std::uint8_t pl = 1;
    // A holds the first socket (made before pipelining was allowed): B gets
    // a pipelining socket and C follows it there.
    for (std::uintptr_t tr : {99, 100, 101}) {
        // Transactions 99, 100 and 101 send "A", "B" and "C". The byte lives only for this pass of
        // the loop, and the pump in the same pass sends it.
        const char text = static_cast<char>('A' + (tr - 99));
        HTTP_CM_Request(c, Id(tr), reinterpret_cast<const std::uint8_t*>(&text), 1, 0, &pl);
        fake_net::Pump();
    }
    const std::uint8_t b = fake_net::SocketWith("B");
    ASSERT_NE(b, fake_net::SocketWith("A"));
    ASSERT_EQ(fake_net::SocketWith("C"), b);
    HTTP_CM_Receive(Id(100), 100);
    HTTP_CM_Receive(Id(101), 100);
    fake_net::Pump();
    fake_net::Serve(b, "for B");
    fake_net::Pump();
    HTTP_CM_Receive(Id(100), 100);  // B's body runs until the close
    fake_net::Pump();
    fake_net::PeerClose(b);
    fake_net::Pump();
    const std::uint8_t again = fake_net::SocketWith("C");
    ASSERT_NE(again, 0);
    ASSERT_NE(again, b);
    EXPECT_EQ(net().sockets[again].sent, "C");
    fake_net::Serve(again, "for C");
    fake_net::Pump();
    std::vector<Event> r = Of("response");
    ASSERT_EQ(r.size(), 3u);  // for B, the close after it, for C
    EXPECT_EQ(r[0].who, Id(100));
    EXPECT_EQ(r[1].who, Id(100));
    EXPECT_EQ(r[2].who, Id(101));
    EXPECT_EQ(r[2].data, "for C");
    // Transaction 100 is not ended here: the close that finished its answer already released it,
    // as in the AnswerToTheClose test.
    HTTP_CM_TransactionDone(Id(101), nullptr);
    HTTP_CM_TransactionDone(Id(99), nullptr);
}

TEST_F(CM, PipelinedTransactionsShareASocketAndACancelEndsBoth) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    ASSERT_EQ(HTTP_CM_SetAttributes(c, 1), 1u);
    const std::uint8_t pl = 1;
    auto send = [&](std::uintptr_t tr, const char* text) {
        HTTP_CM_Request(c, Id(tr), reinterpret_cast<const std::uint8_t*>(text), 1, 0, &pl);
        fake_net::Pump();
    };
    // The first socket was made before pipelining was allowed: A goes there
    // as on any idle persistent socket; B gets a pipelining socket of its
    // own and C follows B on it once B is sent whole.
    send(100, "A");
    send(101, "B");
    send(102, "C");
    const std::uint8_t a = fake_net::SocketWith("A");
    const std::uint8_t b = fake_net::SocketWith("B");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, a);
    // Socket b holds both bytes in order and a holds only "A", which gives the two live sockets
    // below.
    EXPECT_EQ(net().sockets[b].sent, "BC");
    EXPECT_EQ(HTTP_CM_Conn_LiveSockets(c), 2u);
    // Answers go to the first transaction on the socket; the next one's
    // receive starts when the first is done.
    HTTP_CM_Receive(Id(101), 100);
    HTTP_CM_Receive(Id(102), 100);
    fake_net::Pump();
    fake_net::Serve(b, "for B");
    fake_net::Pump();
    ASSERT_EQ(Of("response").size(), 1u);
    EXPECT_EQ(Of("response")[0].who, Id(101));
    void* next = nullptr;
    // Done hands back the transaction that moves to the front of the socket, so the caller knows
    // whose answer is next. In Exchange the same call gives null.
    EXPECT_EQ(HTTP_CM_TransactionDone(Id(101), &next), 1u);
    EXPECT_EQ(next, Id(102));
    fake_net::Pump();
    fake_net::Serve(b, "for C");
    fake_net::Pump();
    ASSERT_EQ(Of("response").size(), 2u);
    EXPECT_EQ(Of("response")[1].who, Id(102));
    // A cancel of one of two transactions on a socket ends both.
    send(103, "D");
    send(104, "E");
    const std::uint8_t d = fake_net::SocketWith("D");
    EXPECT_EQ(fake_net::SocketWith("E"), d);
    g_events.clear();
    // The cancel succeeds once. Both transactions are then unknown, so each further cancel gives
    // 21. E is not repeated either, as its text does not begin with a method that may be sent
    // twice; the next test covers that rule.
    EXPECT_EQ(HTTP_CM_TransCancel(Id(103)), 1u);
    EXPECT_EQ(HTTP_CM_TransCancel(Id(104)), 21u);
    EXPECT_EQ(HTTP_CM_TransCancel(Id(103)), 21u);
    EXPECT_EQ(HTTP_CM_SetAttributes(nullptr, 1), 5u);
    HTTP_CM_TransactionDone(Id(102), nullptr);
    HTTP_CM_TransactionDone(Id(100), nullptr);
}

// A cancel takes its socket with it: a request pipelined behind the cancelled
// one is not left to its time-out. One whose method may be sent twice (GET)
// goes once more on a new socket; a POST fails at once with the socket's
// status, told to the core.
TEST_F(CM, ARequestPipelinedBehindACancelledOneIsSentAgainOrFailsAtOnce) {
    // Whole request texts are needed here, unlike the single letters above, because the method
    // decides whether the request may be repeated.
    const struct {
        std::string request;
        bool again;
    } kCases[] = {
        {"GET /e HTTP/1.1\r\nHost: h1\r\n\r\n", true},
        {"POST /e HTTP/1.1\r\nHost: h1\r\nContent-Length: 0\r\n\r\n", false},
    };
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    ASSERT_EQ(HTTP_CM_SetAttributes(c, 1), 1u);
    const std::uint8_t pl = 1;
    auto send = [&](std::uintptr_t tr, const std::string& text) {
        HTTP_CM_Request(c, Id(tr), reinterpret_cast<const std::uint8_t*>(text.data()),
                        static_cast<std::uint32_t>(text.size()), 0, &pl);
        fake_net::Pump();
    };
    // A holds the first socket (made before pipelining was allowed).
    send(100, "A");
    std::uintptr_t tr = 101;
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.request);
        // The rows use transactions 101 and 102, then 103 and 104. The number is also part of the
        // cancelled request's path, /d101 and /d103, so that SocketWith cannot mix up the two
        // rows.
        const std::uintptr_t first = tr++, behind = tr++;
        const std::string cancelled = "GET /d" + std::to_string(first) + " HTTP/1.1\r\n\r\n";
        send(first, cancelled);
        send(behind, k.request);
        const std::uint8_t d = fake_net::SocketWith(cancelled);
        ASSERT_NE(d, 0);
        ASSERT_EQ(fake_net::SocketWith(k.request), d) << "pipelined behind the first";
        // Only the request behind has a receive outstanding, so it has someone waiting when the
        // cancel takes away its socket.
        HTTP_CM_Receive(Id(behind), 100);
        fake_net::Pump();
        g_events.clear();
        EXPECT_EQ(HTTP_CM_TransCancel(Id(first)), 1u);
        fake_net::Pump();
        std::vector<Event> answers;
        if (k.again) {
            const std::uint8_t again = fake_net::SocketWith(k.request);
            ASSERT_NE(again, 0) << "sent once more";
            EXPECT_NE(again, d);
            fake_net::Serve(again, "for E");
            fake_net::Pump();
            for (const Event& e : Of("response"))
                if (e.who == Id(behind)) answers.push_back(e);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].data, "for E");
            HTTP_CM_TransactionDone(Id(behind), nullptr);
        } else {
            // The POST had been sent on socket d, so a result of 0 relies on SocketWith passing
            // over closed sockets. It means both that d is closed and that no new socket carries
            // the request.
            EXPECT_EQ(fake_net::SocketWith(k.request), 0) << "not sent again";
            for (const Event& e : Of("response"))
                if (e.who == Id(behind)) answers.push_back(e);
            ASSERT_EQ(answers.size(), 1u) << "the core is told at once";
            EXPECT_EQ(answers[0].status, 8u);
            EXPECT_EQ(HTTP_CM_TransCancel(Id(behind)), 21u) << "gone";
        }
        for (const Event& e : Of("response")) EXPECT_NE(e.who, Id(first)) << "the cancelled one reports nothing";
    }
    HTTP_CM_TransactionDone(Id(100), nullptr);
}

TEST_F(CM, CloseConnsByAppCtxReportsAfterTheLinkHasClosed) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    ASSERT_NE(c, nullptr);
    g_events.clear();
    EXPECT_EQ(HTTP_CM_CloseConnsByAppCtx(kApp), 1u);
    // Two stages: the connections are reported closed within the call, but the overall answer
    // comes only once the servers have confirmed the closes.
    EXPECT_TRUE(Of("closeConnsDone").empty());
    EXPECT_EQ(Of("connClosed").size(), 1u);
    fake_net::Pump();
    ASSERT_EQ(Of("closeConnsDone").size(), 1u);
    EXPECT_EQ(Of("closeConnsDone")[0].status, 1u);
    EXPECT_EQ(net().Count(0x2B28), 1u);
    // A plain socket closes through the SSL server first; the link closes
    // only after the socket's close was confirmed.
    const auto& k = net().keys;
    // Gives the position of a key's first occurrence, or the size of the list if it is missing.
    // The last of the three comparisons therefore proves that the link close was sent, and through
    // the chain of "less than" that the other two were as well.
    const auto at = [&k](std::uint16_t key) { return std::find(k.begin(), k.end(), key) - k.begin(); };
    EXPECT_LT(at(0x6C04), at(0x2B03));
    EXPECT_LT(at(0x2B03), at(0x2B28));
    EXPECT_LT(at(0x2B28), static_cast<std::ptrdiff_t>(k.size()));
    EXPECT_EQ(HTTP_CM_GetCensus().links, 0u);
    // Without a link the answer comes at once.
    g_events.clear();
    // No link belongs to this application context, so there is nothing to wait for and the event
    // is expected without a pump.
    HTTP_CM_CloseConnsByAppCtx(Id(0xB2));
    EXPECT_EQ(Of("closeConnsDone").size(), 1u);
}

TEST_F(CM, RefusedLinkOpenFailsItsConnections) {
    net().linkOpenStatus = 0x84;
    HTTP_CM_NewConnection(Id(1), kApp, "h1", 80, 0, settings);
    HTTP_CM_NewConnection(Id(2), kApp, "h2", 80, 0, settings);
    // Checked before the pump: the second connection joins the link that is still being opened.
    // The one refusal then has to fail both connections, each with its own newConn event.
    EXPECT_EQ(net().Count(0x2B26), 1u);  // one link for the context
    fake_net::Pump();
    std::vector<Event> n = Of("newConn");
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].status, 55u);
    EXPECT_EQ(n[1].status, 55u);
    EXPECT_EQ(HTTP_CM_GetCensus().links, 0u);
}

TEST_F(CM, HandshakeThroughATunnelRefusedByTheServer) {
    HTTP_CM_Conn* c = Open(Id(1), "h1");
    // The handshake runs on the socket that is already open, towards a host other than the one it
    // is connected to. The result is reported with the context given here, 9, not with the
    // connection's own 1. A refusal takes the whole connection down, so the second call gets 5.
    EXPECT_EQ(HTTP_CM_Secure(c, "h2", 443, Id(9)), 1u);
    fake_net::Pump();
    ASSERT_EQ(Of("secured").size(), 1u);
    EXPECT_EQ(Of("secured")[0].status, 0u);
    EXPECT_EQ(Of("secured")[0].who, Id(9));
    EXPECT_TRUE(net().sockets[1].handshake);
    EXPECT_EQ(HTTP_CM_GetCensus().connections, 0u);
    EXPECT_EQ(HTTP_CM_Secure(c, "h2", 443, Id(9)), 5u);
}

// What a secured connection tells the SSL server, from the context's
// settings: the user-interaction mode and address at registration; the
// client identity, the WIM context selector, byte 5, the address and the
// access point identity with its length in the handshake request.
TEST_F(CM, SecureConnectionNamesClientWimSelectorAndUserInteraction) {
    // Bytes 3 to 5 are a mode byte and securityParam with its high byte first: 0x0195 becomes
    // 0x01, 0x95. The mode byte is not a plain copy: mode 0 gives 1, mode 1 gives 0, 2 stays 2 and
    // 3 gives 0. In securityOptions, bit 0 set makes byte4 zero and bit 1 set makes byte5 zero, so
    // 3 clears both.
    const struct {
        std::uint8_t securityMode;
        std::uint16_t securityParam;
        std::uint8_t options;
        std::uint16_t appId;
        std::vector<std::uint8_t> init;  // bytes 3-5
        std::uint8_t byte4, byte5;
    } cases[] = {
        // The browser's settings: the registered certificate UI.
        {1, 0, 0, 1, {0, 0, 0}, 1, 1},
        // Mode 0: the object at the address the settings give.
        {0, 0x0195, 1, 4, {1, 0x01, 0x95}, 0, 1},
        // Mode 2: no user interaction.
        {2, 0, 2, 4, {2, 0, 0}, 1, 0},
        {3, 0x1234, 3, 0x0105, {0, 0x12, 0x34}, 0, 0},
    };
    const std::string apn = "apn.test";
    // The packet settings have a five-byte head whose last byte is the length of the name that
    // follows, here 8, which makes 13 bytes in all.
    std::vector<std::uint8_t> packet(5, 0);
    packet[4] = static_cast<std::uint8_t>(apn.size());
    packet.insert(packet.end(), apn.begin(), apn.end());
    ASSERT_EQ(HttpConnSettings_SetSub(settings, HTTP_CONNSUB_PACKET, packet.data(),
                                      static_cast<std::uint16_t>(packet.size())),
              1u);
    std::uintptr_t ctx = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.securityMode));
        settings->securityMode = c.securityMode;
        settings->securityParam = c.securityParam;
        settings->securityOptions = c.options;
        settings->appId = c.appId;
        // Empties the server's records so that exactly one socket exists for each row. The host is
        // entered after the reset for that reason.
        fake_net::Reset();
        g_events.clear();
        net().hosts["s1"] = 0x7F000009u;
        ASSERT_EQ(HTTP_CM_NewConnection(Id(ctx), kApp, "s1", 443, 1, settings), 1u);
        fake_net::Pump();
        ASSERT_EQ(net().sockets.size(), 1u);
        // A reference into the server's records, so the checks have to come before the next reset.
        const fake_net::Socket& s = net().sockets.begin()->second;
        ASSERT_EQ(s.sslInit.size(), 8u);
        EXPECT_EQ(s.sslInit[1], 0x00);
        EXPECT_EQ(s.sslInit[2], s.id);
        EXPECT_EQ(std::vector<std::uint8_t>(s.sslInit.begin() + 3, s.sslInit.begin() + 6), c.init);
        ASSERT_TRUE(s.handshake);
        const std::vector<std::uint8_t>& h = s.sslHandshake;
        ASSERT_EQ(h.size(), 11u + 4u + apn.size());
        EXPECT_EQ(h[1], 0x02);
        EXPECT_EQ(h[2], s.id);
        // Only the low byte of appId fits: 0x0105 is sent as 0x05.
        EXPECT_EQ(h[3], static_cast<std::uint8_t>(c.appId));
        EXPECT_EQ(h[4], c.byte4);
        EXPECT_EQ(h[5], c.byte5);
        EXPECT_EQ(h[6], 0);
        EXPECT_EQ(h[7], 6);
        EXPECT_EQ(h[8], apn.size());
        // The six address bytes announced by h[7] are the port, high byte first, and the IPv4
        // address: 0x01BB is 443, followed by 127.0.0.9. The name comes after them from byte 15,
        // giving 11 + 4 + 8 = 23 bytes in total.
        EXPECT_EQ((std::vector<std::uint8_t>(h.begin() + 9, h.begin() + 15)),
                  (std::vector<std::uint8_t>{0x01, 0xBB, 127, 0, 0, 9}));
        EXPECT_EQ(std::string(h.begin() + 15, h.end()), apn);
        // A new manager for each row, so no link or connection carries over. The Init after the
        // last row leaves one for TearDown to destroy.
        HTTP_CM_Destroy();
        fake_net::Pump();
        ASSERT_EQ(HTTP_CM_Init(0, &kCallbacks), 1u);
        ++ctx;
    }
    // The baseline in SetUp was taken before this sub-block was stored, so it has to be dropped
    // here or TearDown would count it as left behind.
    HttpConnSettings_SetSub(settings, HTTP_CONNSUB_PACKET, nullptr, 0);
}

TEST_F(CM, DestroyDropsEverythingWithoutNetworkTraffic) {
    Open(Id(1), "h1");
    const std::uint8_t pl = 0;
    HTTP_CM_Request(ConnOf(Id(1)), Id(100), reinterpret_cast<const std::uint8_t*>("GET"), 3, 0, &pl);
    fake_net::Pump();
    // No pump follows Destroy before the comparison; the point is that the call itself sends no
    // close for the socket or the link. The core still hears of the connection, with status 28.
    const std::size_t sent = net().keys.size();
    HTTP_CM_Destroy();
    EXPECT_EQ(net().keys.size(), sent);
    ASSERT_EQ(Of("connClosed").size(), 1u);
    EXPECT_EQ(Of("connClosed")[0].status, 28u);
    // TearDown destroys the manager again, so one is set up for it.
    ASSERT_EQ(HTTP_CM_Init(0, &kCallbacks), 1u);
}

// ---- The network interface layer's own rules ----

TEST(Nif, TransactionIdsWrapPastZero) {
    HTTP_NIF_Init(nullptr);
    // The first id after Init is 2. The loop then uses up 3 to 254, so the next calls show the end
    // of the range: 255, then 1. Zero is skipped.
    EXPECT_EQ(HTTP_NIF_NextTid(), 2);
    for (int i = 3; i <= 254; ++i) HTTP_NIF_NextTid();
    EXPECT_EQ(HTTP_NIF_NextTid(), 255);
    EXPECT_EQ(HTTP_NIF_NextTid(), 1);
    EXPECT_EQ(HTTP_NIF_NextTid(), 2);
    HTTP_NIF_Done();
}

TEST(Nif, PhoneNumbersAndModemStrings) {
    const struct {
        const char* number;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {"+4815162", {5, 0x91, 0x84, 0x51, 0x61, 0xF2}},
        {"0123", {3, 0x81, 0x10, 0x32}},
        {"*#a1", {3, 0x81, 0xBA, 0x1C}},
        {"123456789012345678901234", {11, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}},
    };
    for (const auto& c : cases) {
        std::uint8_t out[16] = {};
        const std::uint32_t n = HTTP_NIF_PhoneNumber(c.number, static_cast<std::uint32_t>(std::strlen(c.number)), out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), c.out) << c.number;
    }
    EXPECT_STREQ(HTTP_NIF_ModemInit(5), "+CBST=81,0,1;+CHSN=6,0,0,0");
    EXPECT_EQ(std::strlen(HTTP_NIF_ModemInit(5)), 26u);
    EXPECT_EQ(HTTP_NIF_ModemInit(8), nullptr);
}

TEST(Nif, StatusMappings) {
    const struct {
        std::uint32_t (*map)(std::uint32_t);
        std::uint32_t in, out;
    } cases[] = {
        {HTTP_NIF_MapSocketStatus, 0, 1},    {HTTP_NIF_MapSocketStatus, 5, 42},  {HTTP_NIF_MapSocketStatus, 6, 40},
        {HTTP_NIF_MapSocketStatus, 11, 41},  {HTTP_NIF_MapSocketStatus, 18, 43}, {HTTP_NIF_MapSocketStatus, 19, 0},
        {HTTP_NIF_MapSslStatus, 0, 1},       {HTTP_NIF_MapSslStatus, 9, 45},     {HTTP_NIF_MapSslStatus, 11, 40},
        {HTTP_NIF_MapSslStatus, 1, 0},       {HTTP_NIF_MapLinkStatus, 0x87, 9},  {HTTP_NIF_MapLinkStatus, 0x82, 57},
        {HTTP_NIF_MapLinkStatus, 0x83, 46},  {HTTP_NIF_MapLinkStatus, 0x8A, 62}, {HTTP_NIF_MapLinkStatus, 0x92, 59},
        {HTTP_NIF_MapLinkStatus, 0x9E, 48},  {HTTP_NIF_MapLinkStatus, 0x9D, 49}, {HTTP_NIF_MapLinkStatus, 0x80, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.map(c.in), c.out) << c.in;
}

TEST(Nif, LinkOpenRequestSubBlocks) {
    HttpConnSettings s;
    HttpConnSettings_Init(&s);
    // Authentication: PAP and prompt, user "ab", password "cde".
    const std::uint8_t auth[] = {20, 0, 0, 17, 0x05, 0, 0x05, 0xDC, 0x81, 2, 3, 0, 'a', 'b', 'c', 'd', 'e'};
    const std::uint8_t apn[] = {14, 0, 0, 9, 4, 'w', 'e', 'b', '1'};
    HttpConnSettings_SetSub(&s, HTTP_CONNSUB_AUTH, auth, sizeof auth);
    HttpConnSettings_SetSub(&s, HTTP_CONNSUB_PACKET, apn, sizeof apn);
    s.appId = 0x33;
    std::uint8_t* m = HTTP_NIF_OpenLinkRequest(&s, 9);
    ASSERT_NE(m, nullptr);
    ScktLinkMsg* r = nullptr;
    ASSERT_EQ(sckt_link_msg_unpack(SCKT_OPENNWKLINK_REQ, m, kmf_payload_available(m), &r), SCKT_UNPACK_OK);
    EXPECT_EQ(r->tid, 9);
    EXPECT_EQ(r->bearer, 2);
    EXPECT_EQ(r->count_a, 4);
    EXPECT_EQ(r->count_b, 4);
    // The sizes of the sub-blocks in order. The pointers below are built from the same sums:
    // authentication at 8, client information at 28, PDP parameters at 32.
    EXPECT_EQ(r->sub_length, 8 + 12 + 8 + 4 + 148);
    const std::uint8_t* a = r->sub + 8;
    EXPECT_EQ(a[0], SCKT_SB_PPP_AUTH);
    EXPECT_EQ(a[1], 12);  // 2 + 3 + 6 rounded up to 12
    EXPECT_EQ(a[2], 0x81);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a + 5), 5), "abcde");
    const std::uint8_t* bcs = r->sub + 8 + 12 + 8;
    EXPECT_EQ(bcs[0], SCKT_SB_BCS_CLIENT_INFO);
    EXPECT_EQ(bcs[2], 0x33);
    const std::uint8_t* pdp = bcs + 4;
    EXPECT_EQ(pdp[0], SCKT_SB_PDP_PARAMETERS);
    EXPECT_EQ(pdp[2], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pdp + 3), 4), "web1");
    EXPECT_EQ(pdp[104 + 2], 0xFF);  // no compression sub-block
    os_block_dealloc(r);
    CM_KMFMes_Free(m);
    // A name longer than its sub-block holds is cut to what is there.
    const std::uint8_t liar[] = {14, 0, 0, 6, 200, 'x'};
    HttpConnSettings_SetSub(&s, HTTP_CONNSUB_PACKET, liar, sizeof liar);
    m = HTTP_NIF_OpenLinkRequest(&s, 1);
    ASSERT_EQ(sckt_link_msg_unpack(SCKT_OPENNWKLINK_REQ, m, kmf_payload_available(m), &r), SCKT_UNPACK_OK);
    EXPECT_EQ(r->sub[8 + 12 + 8 + 4 + 2], 1);
    os_block_dealloc(r);
    CM_KMFMes_Free(m);
    // The struct is on the stack, so only the sub-blocks it holds are released; the fixture frees
    // the struct as well.
    HttpConnSettings_Free(&s);
}

// Link machine: saved close, open in progress, suspension.
TEST_F(CM, LinkCloseWaitingForTheOpenAnswerIsTakenAfterIt) {
    net().linkOpenStatus = 0x86;  // open in progress
    HTTP_CM_NewConnection(Id(1), kApp, "h1", 80, 0, settings);
    // There is no pump before this, so the link has no answer yet and the close can only be
    // remembered. It goes out as soon as the answer arrives, even though that answer says the open
    // is still in progress; no indication is needed first.
    HTTP_CM_CloseConnsByAppCtx(kApp);  // close asked while the open answer is still out
    EXPECT_EQ(net().Count(0x2B28), 0u);
    fake_net::Pump();
    EXPECT_EQ(net().Count(0x2B28), 1u);  // taken once the open answer came
    EXPECT_EQ(Of("closeConnsDone").size(), 1u);
    EXPECT_EQ(HTTP_CM_GetCensus().links, 0u);
}

TEST_F(CM, LinkOpenInProgressWaitsForTheIndicationAndReportsSuspension) {
    net().linkOpenStatus = 0x86;
    HTTP_CM_NewConnection(Id(1), kApp, "h1", 80, 0, settings);
    fake_net::Pump();
    EXPECT_EQ(net().Count(0x2B2F), 0u);  // no lookup before the link is open
    // First a suspension, then the open. Only the suspension reaches the core as a link status,
    // with 48, and it does not fail the waiting connection, which goes ahead once 0x80 arrives.
    for (std::uint8_t status : {std::uint8_t{0x9A}, std::uint8_t{0x80}}) {
        ScktLinkMsg* ind = sckt_link_msg_new(0);
        ind->status = status;
        ind->link_copy = net().linkId;
        fake_net::Inject(SCKT_RESOURCE << 8 | SCKT_NETWORKSTATUS_IND, sckt_link_msg_pack(SCKT_NETWORKSTATUS_IND, ind));
        os_block_dealloc(ind);
        fake_net::Pump();
    }
    ASSERT_EQ(Of("linkStatus").size(), 1u);
    EXPECT_EQ(Of("linkStatus")[0].status, 48u);
    EXPECT_NE(ConnOf(Id(1)), nullptr);
}

}  // namespace

}  // namespace cm_fake_test
