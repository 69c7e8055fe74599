// APPL_PROT_TASK with its servers started through their groups: the timers
// on the task's one OS timer, the HTTP server's dispatch, the WDP server's
// front end (its short messages through the real SMS server to the network
// simulation) and push reception through the WSP server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "appl_prot_harness.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "coding.h"
#include "http_server.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_road_support.h"
#include "sms_server_msg.h"
#include "wdp_core.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "wsp_server.h"

namespace appl_prot_task_test {

namespace {

using apt::c1;
using apt::c2;
using apt::key_count;
using apt::msg;
using apt::send;
using apt::send_as;

constexpr std::uint16_t kPushInd = WSP_RESOURCE << 8 | WSP_PUSH_IND;
// The network simulation answers a submit after 20 ticks in place of its
// 600, and its result of RP cause 38 refuses one.
constexpr std::uint16_t kAnswerTicks = 20;
constexpr std::uint8_t kNetworkOutOfOrder = 0x26;
constexpr std::uint16_t kPushResp = WSP_RESOURCE << 8 | WSP_INIT_PUSH_RECEIVE_RESP;

std::uint8_t* Registration(std::uint16_t port) {
    std::uint8_t* m = msg(WSP_INIT_PUSH_RECEIVE_REQ, {0, 0});
    std::memcpy(m + 2, &port, 2);  // host byte order
    return m;
}

// A datagram from the WDP server to the WSP server: WDP_UNITDATA_IND with
// its data by reference.
void Datagram(std::initializer_list<std::uint8_t> pdu) {
    WDP_UnitdataRecord r{};
    r.dataLength = static_cast<std::uint16_t>(pdu.size());
    r.data = static_cast<std::uint8_t*>(os_block_alloc(r.dataLength));
    std::copy(pdu.begin(), pdu.end(), r.data);
    send_as(&c2, WSP_RESOURCE, WDP_RESOURCE, wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r));
}

// The last push the client received.
WSPPushInd LastPush(const std::vector<apt::Got>& got) {
    WSPPushInd ind{};
    for (const apt::Got& g : got) {
        if (g.key == kPushInd) std::memcpy(&ind, g.bytes.data(), std::min(sizeof ind, g.bytes.size()));
    }
    return ind;
}

void HttpServerDispatch() {
    // The supervision timer runs on OS timer 134.
    HTTPServer* http = http_server_get();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(CM_Timer_OsTimerOf(http->timer), 134);
    EXPECT_GT(CM_Timer_Remaining(http->timer), 0u);

    // Socket and SSL answers reach the network interface with their payload,
    // which takes them over: answers for no socket of its own are freed.
    apt::HttpSeen& seen = apt::http_seen();
    send_as(&c1, ZN_HTTP, 0x2B, msg(0x04, {0x5A}));  // (the first look-up makes the server's proxy)
    ASSERT_TRUE(apt::settle());
    const std::uint32_t before = apt::live_blocks();
    seen.nifKeys.clear();
    seen.nifData.clear();
    send_as(&c1, ZN_HTTP, 0x2B, msg(0x04, {0x5A}));
    send_as(&c1, ZN_HTTP, 0x6C, msg(0x01, {0x5C}));
    send_as(&c1, ZN_HTTP, 0x2B, msg(0x05, {0x5D}));  // not an answer the server takes
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(seen.nifKeys, (std::vector<std::uint16_t>{0x2B04, 0x6C01}));
    EXPECT_EQ(seen.nifData, (std::vector<std::uint8_t>{0x5A, 0x5C}));
    EXPECT_EQ(apt::live_blocks(), before);

    // An HTTP_SEND_REQ goes to its handler and is freed afterwards, with
    // everything it carried (the load fails: it names no context).
    ASSERT_TRUE(apt::settle());
    const std::uint32_t base = apt::live_blocks();
    seen.handledPayloads.clear();
    std::uint8_t* load = msg(HTTP_SEND_REQ, {}, sizeof(HttpSendReq));
    auto* req = reinterpret_cast<HttpSendReq*>(load);
    req->url = static_cast<char*>(os_block_alloc(8));
    std::strcpy(req->url, "http://");
    send(&c1, ZN_HTTP, load);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, ZN_HTTP << 8 | HTTP_SEND_RESP) == 1; }));
    EXPECT_EQ(c1.got.back().bytes[3], 0);  // no such context
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(seen.handledPayloads, (std::vector<const void*>{load}));
    EXPECT_EQ(apt::live_blocks(), base);

    // A reference that names no live block: dropped before any handler.
    static char not_a_block[8] = "http://";
    std::uint8_t* bad = msg(HTTP_SEND_REQ, {}, sizeof(HttpSendReq));
    reinterpret_cast<HttpSendReq*>(bad)->url = not_a_block;
    send(&c1, ZN_HTTP, bad);
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(seen.handledPayloads.size(), 1u);
    EXPECT_EQ(key_count(c1.got, ZN_HTTP << 8 | HTTP_SEND_RESP), 1u);
    EXPECT_EQ(apt::live_blocks(), base);
}

void WdpServer() {
    // Mode byte 3 reaches the core as 1: the answer carries the mode. The
    // handle names a number and a message centre, which the SMS server
    // needs to send.
    WDP_HandleReqRecord h{};
    h.mode = 3;
    code_number_to_address(h.field12, "358401234567");
    h.addressLen = static_cast<std::uint8_t>(code_number_to_address(h.address, "358405202000"));
    send(&c1, WDP_RESOURCE, wdp_handle_req_pack(WDP_HANDLE_REQ, &h));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, 0x2600 | WDP_HANDLE_OK_RESP) == 1; }));
    const std::uint8_t handle = c1.got.back().bytes[2];
    EXPECT_EQ(c1.got.back().bytes[3], 1);

    // An inline send on a handle never opened: status 5, its data freed.
    ASSERT_TRUE(apt::settle());
    const std::uint32_t base = apt::live_blocks();
    send(&c1, WDP_RESOURCE, msg(WDP_UNITDATA_INLINE_REQ, {9, 0, 0, 3, 'a', 'b', 'c'}));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, 0x2600 | WDP_UNITDATA_FAIL_RESP) == 1; }));
    EXPECT_EQ(c1.got.back().bytes[2], 9);
    EXPECT_EQ(c1.got.back().bytes[3], 5);
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(apt::live_blocks(), base);

    // A request cut short is answered as not identified.
    send(&c1, WDP_RESOURCE, msg(WDP_HANDLE_RELEASE_REQ));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, 0x26F0) == 1; }));
    EXPECT_EQ(c1.got.back().bytes[2], 1);
    EXPECT_EQ(c1.got.back().bytes[3], WDP_HANDLE_RELEASE_REQ);

    // On an open handle a short message the network refuses (RP cause 38,
    // network out of order) starts the retry timer on OS timer 134; its
    // expiry sends the message again, marked repeated, and the network
    // takes it.
    sms_road::AnswerAfter(kAnswerTicks);
    sms_road::FailNext(1, kNetworkOutOfOrder);
    send(&c1, WDP_RESOURCE, msg(WDP_UNITDATA_INLINE_REQ, {handle, 0, 0, 1, 'a'}));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, 0x2600 | WDP_UNITDATA_OK_RESP) == 1; }));
    EXPECT_TRUE(apt::poll([] { return CM_Timer_OsTimerOf(WDPServer_Timer()) == 134; }));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, 0x2600 | WDP_UNITDATA_SENT_IND) == 1; }));
    const auto requests = sms_road::TrafficOf(SMS_RESOURCE << 8 | SMS_SEND_REQ, true);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes[SMS_TX_REPEATED], 0);
    EXPECT_EQ(requests[1].bytes[SMS_TX_REPEATED], 1);
    EXPECT_EQ(sms_road::Submits().size(), 2u) << "both reached the network";
    // The server's send results: the network's refusal, then its
    // acknowledgement.
    const auto results = sms_road::TrafficOf(SMS_RESOURCE << 8 | SMS_SEND_RESULT, false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].bytes[SMS_RESULT_CLASS], SMS_CAUSE_KIND_NETWORK);
    EXPECT_EQ(results[0].bytes[SMS_RESULT_VALUE], kNetworkOutOfOrder);
    EXPECT_EQ(results[1].bytes[SMS_RESULT_CLASS], SMS_CAUSE_KIND_SERVER);
    EXPECT_EQ(results[1].bytes[SMS_RESULT_VALUE], SMS_CAUSE_SENT);
}

void PushReception() {
    // Port 80: no WDP handle, but answered. Port 2948: one handle of the
    // short-message bearer.
    send(&c1, WSP_RESOURCE, Registration(80));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, kPushResp) == 1; }));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(wdp_handle_for_port(80), nullptr);
    send(&c1, WSP_RESOURCE, Registration(2948));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, kPushResp) == 2; }));
    ASSERT_TRUE(apt::settle());
    const WdpHandle* push = wdp_handle_for_port(2948);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->bearer, 1);

    // A Push PDU reaches the client as WSPPushInd with headers and body.
    Datagram({0x01, 0x06, 0x02, 0xC4, 0xAF, 'h', 'i'});
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, kPushInd) == 1; }));
    const WSPPushInd ind = LastPush(c1.got);
    ASSERT_EQ(ind.headersLen, 2);
    EXPECT_EQ(ind.headers[0], 0xC4);
    EXPECT_EQ(ind.headers[1], 0xAF);
    ASSERT_EQ(ind.bodyLength, 2u);
    EXPECT_EQ(std::memcmp(ind.body, "hi", 2), 0);
    os_block_dealloc(ind.headers);
    os_block_dealloc(ind.body);

    // A second client replaces the first (whose reference is released);
    // one data byte gives no push and leaves nothing behind.
    ASSERT_TRUE(apt::settle());
    const std::uint32_t base = apt::live_blocks();
    send(&c2, WSP_RESOURCE, Registration(80));
    ASSERT_TRUE(apt::pump([] { return key_count(c2.got, kPushResp) == 1; }));
    Datagram({0x01});
    Datagram({0x01, 0x06, 0x00});
    ASSERT_TRUE(apt::pump([] { return key_count(c2.got, kPushInd) == 1; }));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(key_count(c1.got, kPushInd), 1u);
    const WSPPushInd empty = LastPush(c2.got);
    EXPECT_EQ(empty.headersLen, 0);
    EXPECT_EQ(empty.bodyLength, 0u);
    EXPECT_EQ(apt::live_blocks(), base);
}

// The common messages of the WSP and WDP servers.
void CommonMessages() {
    const auto answer = [](std::uint8_t resource, std::initializer_list<std::uint8_t> rest) {
        const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | 0xF0);
        const std::size_t before = key_count(c1.got, key);
        send(&c1, resource, msg(0xF0, rest));
        EXPECT_TRUE(apt::pump([&] { return key_count(c1.got, key) == before + 1; }));
        return c1.got.back().bytes;
    };
    std::vector<std::uint8_t> a = answer(WSP_RESOURCE, {0x02});
    ASSERT_EQ(a.size(), 137u);
    EXPECT_EQ(a[2], 0x03);
    EXPECT_EQ(std::vector<std::uint8_t>(a.begin() + 3, a.begin() + 9), (std::vector<std::uint8_t>{2, 0, 0, 2, 10, 7}));
    EXPECT_EQ(a[9], 65);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&a[10])), 64u);
    a = answer(WDP_RESOURCE, {0x02});
    EXPECT_EQ(std::vector<std::uint8_t>(a.begin() + 3, a.begin() + 9), (std::vector<std::uint8_t>{1, 0, 0, 0, 6, 9}));
    EXPECT_EQ(a[9], 95);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&a[10])), 94u);
    a = answer(WDP_RESOURCE, {0x12});
    EXPECT_EQ(a, (std::vector<std::uint8_t>{0, 0xF0, 0x13, 1, 0, 0, 0, 0}));
    a = answer(WDP_RESOURCE, {0x55});
    EXPECT_EQ(a, (std::vector<std::uint8_t>{0, 0xF0, 0x01, 0xF0, 0, 0x55, 0, 0}));

    // Common ids 1, 4 and 8 of the WDP server get no answer.
    const std::size_t wdp = key_count(c1.got, 0x26F0);
    for (std::uint8_t id : {0x01, 0x04, 0x08}) send(&c1, WDP_RESOURCE, msg(0xF0, {id}));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(key_count(c1.got, 0x26F0), wdp);

    // A message id 0xF2 followed by 0xF2 0xF2 0x05: the count 2 and 0x05.
    const std::size_t before = key_count(c1.got, 0x29F0);
    send(&c1, WSP_RESOURCE, msg(0xF2, {0xF2, 0xF2, 0x05}));
    ASSERT_TRUE(apt::pump([before] { return key_count(c1.got, 0x29F0) == before + 1; }));
    EXPECT_EQ(c1.got.back().bytes, (std::vector<std::uint8_t>{0, 0xF0, 0x01, 0xF2, 2, 0x05, 0, 0}));
}

void ServersScenario() {
    HttpServerDispatch();
    WdpServer();
    PushReception();
    CommonMessages();
}

TEST(ApplProtTask, TimersDispatchWdpAndPush) { EXPECT_EQ(apt::run(ServersScenario), 0); }

TEST(HttpServer, StatusToMessage) {
    const struct {
        std::uint32_t status;
        std::uint8_t byte;
    } cases[] = {{0, 0},   {1, 1},   {2, 0},   {3, 2},   {4, 4},   {9, 9},   {10, 0},  {40, 54}, {41, 50},
                 {42, 52}, {43, 53}, {44, 51}, {45, 0},  {46, 28}, {48, 30}, {50, 40}, {53, 43}, {55, 19},
                 {63, 27}, {64, 0},  {65, 60}, {66, 61}, {70, 70}, {73, 73}, {74, 0}};
    for (const auto& c : cases) EXPECT_EQ(http_srv_status_to_msg(c.status), c.byte) << c.status;
}

// The credentials of a user's answer reach a trace blanked; other answers
// and short messages of the same id stay as they are.
TEST(HttpServer, TraceBlanksInteractionCredentials) {
    auto traced = [](std::uint16_t kind, std::size_t size) {
        std::vector<std::uint8_t> m(KMF_HEADER_SIZE + size, 0);
        m[3] = ZN_HTTP;
        std::uint8_t* p = m.data() + KMF_HEADER_SIZE;
        p[1] = HTTP_USER_INTERACTION_RESULT_REQ;
        if (size >= 23) {
            http_be16_put(p + 16, kind);
            p[21] = 2;
            p[22] = 3;
            std::memcpy(p + 23, "abxyz", std::min<std::size_t>(5, size - 23));
        }
        http_msg_trace_blank(m.data(), static_cast<std::uint32_t>(m.size()));
        return std::string(m.begin() + KMF_HEADER_SIZE + std::min<std::size_t>(23, size), m.end());
    };
    EXPECT_EQ(traced(8, 28), std::string(5, '\0'));
    EXPECT_EQ(traced(8, 26), std::string(3, '\0'));  // cut short: what is there
    EXPECT_EQ(traced(9, 26), "abx");
    EXPECT_EQ(traced(8, 4), "");
}

TEST(HttpServer, BookkeepingFinds) {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    // No server, no context: none, and the node is cleared.
    HTTP_ListNode* node = reinterpret_cast<HTTP_ListNode*>(1);
    EXPECT_EQ(http_srv_ctx_find(42, &node), nullptr);
    EXPECT_EQ(node, nullptr);

    HTTP_List* list = HTTP_List_New();
    HTTP_SrvTrans* t[3];
    HttpCoreTrans* core[6];
    for (int i = 0; i < 6; ++i) core[i] = reinterpret_cast<HttpCoreTrans*>(std::uintptr_t{0x1000} + 0x100 * i);
    for (int i = 0; i < 3; ++i) {
        t[i] = http_srv_trans_new();
        ASSERT_NE(t[i], nullptr);
        EXPECT_EQ(t[i]->streaming, 1);
        t[i]->clientLoadId = 10 + i;
        t[i]->coreTrans = core[i];
        HTTP_List_Append(list, HTTP_List_NewNode(t[i]));
    }
    EXPECT_EQ(http_srv_trans_find_by_id(list, 11, &node), t[1]);
    EXPECT_EQ(node->item, t[1]);
    EXPECT_EQ(http_srv_trans_find(list, core[2], &node), t[2]);
    EXPECT_EQ(node, HTTP_List_Tail(list));
    EXPECT_EQ(http_srv_trans_find_by_id(list, 99, &node), nullptr);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(http_srv_trans_find(list, core[5], &node), nullptr);
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(list)) {
        http_srv_trans_delete(static_cast<HTTP_SrvTrans*>(n->item));
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(list);
}

}  // namespace

}  // namespace appl_prot_task_test
