// The SS server with the network simulation behind it: a test client
// sends its requests on resource 6 (from this device or another), a small
// phonebook on resource 3 answers the fixed dialling check from its list,
// and the network's answers come back as the UI-task events they are
// posted as. The framework timer is the port's: the tests see the ticks it
// is started with and expire it themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "ss_msg_test_support.h"
#include "ss_server.h"
#include "ss_server_net.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where a message went.
enum class To { Indication, Wdp, Sender, Resource };
struct Out {
    To to;
    std::uint8_t resource;  // To::Resource
    Bytes bytes;
};

constexpr std::uint32_t kTimer = 77;
constexpr std::uint16_t kWdpAddress = 0x0123;
constexpr std::uint16_t kClientAddress = 0x0045;

struct Harness {
    std::vector<Out> out;
    std::deque<std::pair<std::uint16_t, void*>> events;
    bool wdp_registered = true;
    int wdp_object = 0;
    int client_object = 0;
    int timer_running = 0;
    std::vector<std::uint16_t> timer_ticks;
    std::vector<std::string> fdn_listed;
    bool phonebook_answers = true;
};
Harness* h = nullptr;

Bytes BytesOf(std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }

void Indicate(void*, std::uint8_t* m) {
    h->out.push_back({To::Indication, 0, BytesOf(m)});
    CM_KMFMes_Free(m);
}
void ToObject(void*, void* receiver, std::uint8_t* m) {
    h->out.push_back({receiver == &h->wdp_object ? To::Wdp : To::Sender, 0, BytesOf(m)});
    CM_KMFMes_Free(m);
}
void ToResource(void*, std::uint8_t resource, std::uint8_t* m) {
    h->out.push_back({To::Resource, resource, BytesOf(m)});
    CM_KMFMes_Free(m);
}
void* FindServer(std::uint8_t resource) {
    return resource == SS_WDP_RESOURCE && h->wdp_registered ? &h->wdp_object : nullptr;
}
std::uint32_t TimerCreate(void*) { return kTimer; }
void TimerStart(std::uint32_t t, std::uint16_t ticks) {
    EXPECT_EQ(t, kTimer);
    h->timer_running = 1;
    h->timer_ticks.push_back(ticks);
}
void TimerStop(std::uint32_t) { h->timer_running = 0; }
void TimerDelete(std::uint32_t) { h->timer_running = 0; }
std::uint16_t AddressOf(void* o) { return o == &h->wdp_object ? kWdpAddress : 0; }
const SsServerPort kPort = {Indicate, ToObject, ToResource, FindServer, TimerCreate,
                            TimerStart, TimerStop, TimerDelete, AddressOf};

bool Post(std::uint16_t event, void* record) {
    h->events.emplace_back(event, record);
    return true;
}

// The text of a fixed dialling check request (number sub-block 11).
std::string CheckText(const Bytes& request) {
    kmf_msg_node* tree = nullptr;
    std::string text;
    // The parse reads the message's header too.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    if (kmf_msg_parse(m, &tree)) {
        if (kmf_sb_node* sb = kmf_sb_find(tree, 11, nullptr)) {
            const std::uint8_t* b = kmf_sb_bytes(sb);
            const unsigned n = b[9] >= 2 ? (b[9] - 2) / 2 : 0;
            for (unsigned i = 0; i < n; ++i) {
                ucs2_char c;
                std::memcpy(&c, b + 10 + 2 * i, sizeof c);
                text.push_back(static_cast<char>(c));
            }
        }
    }
    kmf_msg_node_free(tree);
    CM_KMFMes_Free(m);
    return text;
}

// The phonebook's answer: a record reference for a listed string, else a
// status sub-block.
std::uint8_t* PhonebookAnswer(bool listed) {
    kmf_msg_node* msg = kmf_msg_node_new(0x08);
    kmf_sb_append(msg, kmf_sb_new(listed ? 0x04 : 0x0F));
    std::uint8_t* payload = nullptr;
    EXPECT_TRUE(kmf_msg_build(msg, &payload));
    kmf_msg_node_free(msg);
    return payload;
}

std::uint8_t* Message(const Bytes& b, std::uint8_t resource, std::uint8_t device, std::uint16_t sender) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    auto* header = reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m));
    zn_resource_set(header, resource);
    zn_sender_set(header, zn_address_make(device, sender));
    return m;
}

Bytes ServiceReq(std::uint8_t tid, std::uint8_t op, std::uint16_t code, std::uint8_t bs = 0) {
    SsRequest r{};
    r.operation = op, r.ss_code = code, r.basic_service = bs;
    Bytes b(SS_SERVICE_REQ_LEN);
    ss_msg_service_req_pack(tid, b.data(), &r);
    return b;
}

Bytes UssdReq(std::uint8_t tid, const char* text, std::uint8_t op = 2, std::uint8_t dcs = 0x0F) {
    UssdStringBlock* block = gsm_ussd_string_pack(op, text, dcs);
    Bytes b(SS_USSD_REQ_LEN);
    ss_msg_ussd_req_pack(tid, b.data(), block);
    os_block_dealloc(block);
    return b;
}

class SsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ss_msg_test::alphabet_load();
        harness = Harness{};
        h = &harness;
        ss_server_port_set(&kPort);
        ss_net_post_set(Post);
        ss_sim_reset();
        SS_Server_init(&server, nullptr);
    }
    void TearDown() override {
        Pump();
        ooc_send0(&server, OOC_FINALIZE);
        ss_server_port_set(nullptr);
        ss_net_post_set(nullptr);
        ss_sim_reset();
        h = nullptr;
    }

    // The UI task's turn: the network's events, and the phonebook's answer
    // to a check, until nothing is left.
    void Pump() {
        for (;;) {
            if (!h->events.empty()) {
                auto [event, record] = h->events.front();
                h->events.pop_front();
                ooc_send1(&server, event, ooc_ptr(record));
                continue;
            }
            bool answered = false;
            for (Out& o : h->out) {
                if (o.to != To::Resource || o.resource != 3 || o.bytes.empty() || !h->phonebook_answers) continue;
                const std::string text = CheckText(o.bytes);
                o.bytes.clear();  // answered
                checked.push_back(text);
                bool listed = false;
                for (const std::string& l : h->fdn_listed) listed = listed || l == text;
                Deliver(PhonebookAnswer(listed), 0x0308);
                answered = true;
                break;
            }
            if (!answered) return;
        }
    }
    void Deliver(std::uint8_t* m, std::uint16_t key) {
        ooc_send(&server, CL_MESSAGE_IN, ooc_ptr(&h->client_object), ooc_ptr(m), key);
    }
    // A client's request, from this device (0) or another, then the UI
    // task's turn.
    void Send(const Bytes& b, std::uint8_t device = 0, std::uint16_t sender = kClientAddress) {
        Deliver(Message(b, SS_RESOURCE, device, sender), static_cast<std::uint16_t>(0x0600 | b[1]));
        Pump();
    }
    void Sim(const Bytes& b) {
        Deliver(Message(b, 9, 0, 50), static_cast<std::uint16_t>(0x0900 | b[1]));
        Pump();
    }
    void FdnOn() {
        Sim({0, 0x59, 9, 0x2E});
        ASSERT_EQ(server.fdn_active, 1);
    }
    void Expire() {
        ASSERT_EQ(h->timer_running, 1);
        h->timer_running = 0;
        ooc_send(&server, CM_TIMER_EXPIRY, kTimer, SS_TIMER_USER, 0);
        Pump();
    }
    // The answers to clients since the last call (phonebook and call server
    // requests left out).
    std::vector<Out> Answers() {
        std::vector<Out> a;
        for (Out& o : h->out)
            if (o.to != To::Resource) a.push_back(o);
        h->out.clear();
        return a;
    }
    static std::vector<std::uint8_t> Ids(const std::vector<Out>& a) {
        std::vector<std::uint8_t> ids;
        for (const Out& o : a) ids.push_back(o.bytes.at(1));
        return ids;
    }
    static SsError ErrorOf(const Out& o, std::uint8_t* tid) {
        SsError e{};
        EXPECT_TRUE(ss_msg_error_resp_unpack(o.bytes.data(), static_cast<std::uint32_t>(o.bytes.size()), tid, &e));
        return e;
    }

    Harness harness;
    SS_Server server{};
    std::vector<std::string> checked;
};

// The fixed dialling check: 0xFB skips it only from this device; a listed
// string goes on, an unlisted one is refused with kind 2, code 13.
TEST_F(SsServerTest, FixedDiallingCheck) {
    struct Row {
        const char* name;
        std::uint8_t tid, device;
        std::vector<std::string> listed;
        bool checked, accepted;
    };
    const Row rows[] = {
        {"0xFB from this device", SS_TID_FDN_EXEMPT, 0, {}, false, true},
        {"0xFB from another device", SS_TID_FDN_EXEMPT, 0x04, {}, true, false},
        {"listed", 0x21, 0, {"*#43#"}, true, true},
        {"unlisted", 0x22, 0, {"*#21#"}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FdnOn();
        h->fdn_listed = r.listed;
        checked.clear();
        Answers();
        Send(ServiceReq(r.tid, SS_REQ_OP_INTERROGATE, 43), r.device);
        EXPECT_EQ(checked, r.checked ? std::vector<std::string>{"*#43#"} : std::vector<std::string>{});
        const std::vector<Out> a = Answers();
        if (r.accepted) {
            // The network's information text comes before its result.
            EXPECT_EQ(Ids(a), (Bytes{SS_ACCEPTED_RESP, SS_RAW_RESULT_IND, SS_SERVICE_RESP}));
            for (const Out& o : a) EXPECT_EQ(o.bytes[0], r.tid);
        } else {
            ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP}));
            std::uint8_t tid = 0;
            const SsError e = ErrorOf(a[0], &tid);
            EXPECT_EQ(tid, r.tid);
            EXPECT_EQ(e.kind, SS_ERR_NOT_ALLOWED);
            EXPECT_EQ(e.detail1, SS_FDN_REFUSED_CODE);
        }
        EXPECT_EQ(server.pending_check, SS_CHECK_NONE);
        EXPECT_EQ(server.saved_request, nullptr);
        EXPECT_EQ(h->timer_running, 0);
    }
}

// A USSD string of a coding the decoder does not take is checked with an
// empty text, which no list holds.
TEST_F(SsServerTest, UssdOfAnUnsupportedCodingIsCheckedEmpty) {
    FdnOn();
    h->fdn_listed = {"*701#"};
    for (const std::uint8_t dcs : {0x0F, 0x60}) {
        checked.clear();
        Answers();
        Send(UssdReq(0x31, "*701#", 2, dcs));
        ASSERT_EQ(checked.size(), 1u) << int(dcs);
        EXPECT_EQ(checked[0], dcs == 0x0F ? "*701#" : "") << int(dcs);
        const std::vector<Out> a = Answers();
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a[0].bytes[1], dcs == 0x0F ? SS_ACCEPTED_RESP : SS_ERROR_RESP) << int(dcs);
    }
}

// A check whose answer never comes ends with kind 11 after the 6000 ticks
// and clears the pending check; the answer that comes after finds nothing.
TEST_F(SsServerTest, CheckWithoutAnswerEndsByTheSupervision) {
    FdnOn();
    h->phonebook_answers = false;
    Send(ServiceReq(0x41, SS_REQ_OP_INTERROGATE, 43));
    EXPECT_EQ(server.pending_check, SS_CHECK_SERVICE);
    EXPECT_EQ(h->timer_ticks, (std::vector<std::uint16_t>{6000}));
    Answers();
    // Refused meanwhile, with its own transaction.
    Send(ServiceReq(0x42, SS_REQ_OP_INTERROGATE, 43));
    std::vector<Out> a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP}));
    EXPECT_EQ(a[0].bytes[0], 0x42);
    Expire();
    a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP}));
    std::uint8_t tid = 0;
    EXPECT_EQ(ErrorOf(a[0], &tid).kind, SS_ERR_TIMEOUT);
    EXPECT_EQ(tid, 0x41);
    EXPECT_EQ(server.pending_check, SS_CHECK_NONE);
    EXPECT_EQ(server.saved_request, nullptr);
    Deliver(PhonebookAnswer(true), 0x0308);
    Pump();
    EXPECT_TRUE(Answers().empty());
    // The server takes the next request.
    h->phonebook_answers = true;
    h->fdn_listed = {"*#43#"};
    Send(ServiceReq(0x43, SS_REQ_OP_INTERROGATE, 43));
    EXPECT_EQ(Ids(Answers()), (Bytes{SS_ACCEPTED_RESP, SS_RAW_RESULT_IND, SS_SERVICE_RESP}));
}

// Refusals while busy carry the refused request's transaction and the busy
// value; a release while idle still answers kind 14.
TEST_F(SsServerTest, BusyRefusalsAndRelease) {
    // A USSD step of an operation the network does not take stays under way.
    Send(UssdReq(0x51, "*100#", 3));
    EXPECT_EQ(ss_net_busy_get(), SS_NET_BUSY_USSD);
    Answers();
    struct Row {
        std::uint8_t busy;
    };
    for (const std::uint8_t busy : {SS_NET_BUSY_USSD, SS_NET_BUSY_SS}) {
        ss_net_state().busy = busy;  // the network still at its step
        Send(ServiceReq(0x52, SS_REQ_OP_INTERROGATE, 43));
        const std::vector<Out> a = Answers();
        ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP})) << int(busy);
        EXPECT_EQ(a[0].bytes[0], 0x52);
        EXPECT_EQ(a[0].bytes[3], SS_ERR_BUSY);
        EXPECT_EQ(a[0].bytes[4], busy);
        EXPECT_EQ(server.transaction, 0x51);
    }
    // The release ends the step; a second one, idle, answers as well.
    for (const std::uint8_t tid : {0x53, 0x54}) {
        Send({tid, SS_RELEASE_REQ});
        const std::vector<Out> a = Answers();
        ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP}));
        std::uint8_t got = 0;
        EXPECT_EQ(ErrorOf(a[0], &got).kind, SS_ERR_RELEASED);
        EXPECT_EQ(got, tid);
        EXPECT_EQ(ss_net_busy_get(), SS_NET_IDLE);
        EXPECT_EQ(h->timer_running, 0);
    }
}

// 6000 ticks without the network's answer give kind 11.
TEST_F(SsServerTest, NetworkWithoutAnswerTimesOut) {
    Send(UssdReq(0x61, "*7097#"));
    EXPECT_EQ(h->timer_ticks, (std::vector<std::uint16_t>{6000}));
    EXPECT_EQ(Ids(Answers()), (Bytes{SS_ACCEPTED_RESP}));
    Expire();
    const std::vector<Out> a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP}));
    std::uint8_t tid = 0;
    const SsError e = ErrorOf(a[0], &tid);
    EXPECT_EQ(e.kind, SS_ERR_TIMEOUT);
    EXPECT_EQ(e.origin, SS_ORIGIN_CLIENT);
    EXPECT_EQ(tid, 0x61);
    EXPECT_EQ(ss_net_busy_get(), SS_NET_IDLE);
}

// Network requests and notifications carry 0xFD; the reply the client's
// transaction. From the WDP server a step is answered to it only; data in
// the WAP coding group goes to it whatever the origin.
TEST_F(SsServerTest, UssdAnswersAndTheirReceivers) {
    struct Row {
        const char* text;
        std::uint16_t sender;
        std::uint8_t dcs;
        std::uint8_t tid_out;  // of SS_USSD_IND
        std::uint8_t kind;
        To to;
    };
    const Row rows[] = {
        {"*701#", kClientAddress, 0x0F, SS_TID_UNSOLICITED, 3, To::Indication},
        {"*702#", kClientAddress, 0x0F, SS_TID_UNSOLICITED, 1, To::Indication},
        {"*703#", kClientAddress, 0x0F, 0x71, 2, To::Indication},
        {"*703#", kWdpAddress, 0x0F, 0x71, 2, To::Indication},
        {"*703#", kClientAddress, 0xE4, 0x71, 2, To::Wdp},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " from " + std::to_string(r.sender) + " coding " + std::to_string(r.dcs));
        ss_sim_reset();
        Answers();
        Send(UssdReq(0x71, r.text, 2, r.dcs), 0, r.sender);
        std::vector<Out> a = Answers();
        // The raw result goes to every client; the accepted answer to the
        // WDP server only when it asked.
        ASSERT_EQ(Ids(a), (Bytes{SS_ACCEPTED_RESP, SS_RAW_RESULT_IND, SS_USSD_IND}));
        EXPECT_EQ(a[0].to, r.sender == kWdpAddress ? To::Wdp : To::Indication);
        EXPECT_EQ(a[0].bytes[0], 0x71);
        EXPECT_EQ(a[1].to, To::Indication);
        UssdData d{};
        std::uint8_t tid = 0;
        ASSERT_TRUE(ss_msg_ussd_ind_unpack(a[2].bytes.data(), SS_USSD_IND_LEN, &tid, &d));
        EXPECT_EQ(tid, r.tid_out);
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_EQ(a[2].to, r.to);
    }
    // An error of a step from the WDP server goes to it only.
    ss_sim_reset();
    Send(UssdReq(0x72, "*32202#"), 0, kWdpAddress);
    const std::vector<Out> a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_ACCEPTED_RESP, SS_ERROR_RESP}));
    EXPECT_EQ(a[0].to, To::Wdp);
    EXPECT_EQ(a[1].to, To::Wdp);
    // With no WDP server the answer for it is dropped.
    h->wdp_registered = false;
    server.wdp_server = nullptr;
    ss_net_ussd_result(new (os_block_alloc(sizeof(UssdRecord))) UssdRecord{0xE0, USSD_TYPE_NOTIFY, nullptr, 0});
    Pump();
    EXPECT_TRUE(Answers().empty());
}

// An SS answer through the network: the request's transaction; the call
// event's notification goes out with 0xFF.
TEST_F(SsServerTest, ServiceResultAndNotification) {
    Send(ServiceReq(0x81, SS_REQ_OP_ACTIVATE, 43, 11));
    std::vector<Out> a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_ACCEPTED_RESP, SS_RAW_RESULT_IND, SS_SERVICE_RESP}));
    EXPECT_EQ(a[1].bytes[0], 0x81);
    SsResult r{};
    std::uint8_t tid = 0;
    ASSERT_TRUE(ss_msg_service_resp_unpack(a[2].bytes.data(), SS_SERVICE_RESP_LEN, &tid, &r));
    EXPECT_EQ(tid, 0x81);
    EXPECT_EQ(r.operation, SS_REQ_OP_ACTIVATE);
    EXPECT_EQ(r.ss_code, 43);
    EXPECT_EQ(r.origin, SS_ORIGIN_CLIENT);
    EXPECT_EQ(ss_sim_state().waiting & 1, 1);
    // An operation not possible for the code: kind 10, idle again.
    Send(ServiceReq(0x82, SS_REQ_OP_REGISTER, 43));
    a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_ACCEPTED_RESP, SS_ERROR_RESP}));
    EXPECT_EQ(ErrorOf(a[1], &tid).kind, SS_ERR_NOT_POSSIBLE);
    EXPECT_EQ(ss_net_busy_get(), SS_NET_IDLE);
    kavo_ss_notify_cfu();
    Pump();
    a = Answers();
    ASSERT_EQ(Ids(a), (Bytes{SS_NOTIFY_IND}));
    EXPECT_EQ(a[0].bytes[0], SS_TID_NOTIFY);
}

// The SIM server's and the network server's states that refuse a request
// with kind 0, and the ones that let it through again.
TEST_F(SsServerTest, SimAndNetworkStatesGateRequests) {
    // Registration status with a sub-block 9 whose bytes 14 and 15 are 3, 0.
    Bytes registration = {0, 0x02, 0, 2, 1, 4, 0, 0};
    Bytes sb9(16, 0);
    sb9[0] = 9, sb9[1] = 16, sb9[14] = 3, sb9[15] = 0;
    registration.insert(registration.end(), sb9.begin(), sb9.end());
    Bytes back = registration;
    back[8 + 15] = 1;
    struct Row {
        const char* name;
        std::uint8_t resource;
        Bytes message;
        bool refused;
    };
    const Row rows[] = {
        {"SIM not usable (1, 2)", 9, {0, 0xEF, 1, 2}, true},
        {"SIM ready again (9, 11)", 9, {0, 0xEF, 9, 11}, false},
        {"SIM status 6", 9, {0, 0xEF, 4, 6}, true},
        {"SIM status 11", 9, {0, 0xEF, 4, 11}, false},
        {"no network service", 0x0A, registration, true},
        {"network service back", 0x0A, back, false},
        {"a broken sub-block changes nothing", 0x0A, {0, 0x02, 0, 3, 9, 40, 1}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Deliver(Message(r.message, r.resource, 0, 50), static_cast<std::uint16_t>(r.resource << 8 | r.message[1]));
        Pump();
        Answers();
        Send(ServiceReq(0x91, SS_REQ_OP_INTERROGATE, 43));
        const std::vector<Out> a = Answers();
        ASSERT_FALSE(a.empty());
        if (r.refused) {
            ASSERT_EQ(Ids(a), (Bytes{SS_ERROR_RESP}));
            std::uint8_t tid = 0;
            EXPECT_EQ(ErrorOf(a[0], &tid).kind, 0);
            EXPECT_EQ(tid, 0x91);
        } else {
            EXPECT_EQ(a[0].bytes[1], SS_ACCEPTED_RESP);
        }
    }
    // Status 11 of the fixed dialling detail asks the SIM server for the
    // fixed dialling state.
    h->out.clear();
    Deliver(Message({0, 0xEF, 9, 11}, 9, 0, 50), 0x09EF);
    ASSERT_EQ(h->out.size(), 1u);
    EXPECT_EQ(h->out[0].resource, 9);
    EXPECT_EQ(h->out[0].bytes, (Bytes{0, 0x58, 9}));
}

// ss_call_count follows the call server's status answer, not its
// indications.
TEST_F(SsServerTest, CallCountAfterTheStatusAnswer) {
    ss_call_count = 0;
    Deliver(Message({0, 0x02, 1}, 1, 0, 0x40), 0x0102);
    ASSERT_EQ(h->out.size(), 1u);
    EXPECT_EQ(h->out[0].resource, 1);
    EXPECT_EQ(h->out[0].bytes, (Bytes{0xFF, 0x20}));
    EXPECT_EQ(ss_call_count, 0);
    Deliver(Message({0xFF, 0x21, 2}, 1, 0, 0x40), 0x0121);
    EXPECT_EQ(ss_call_count, 2);
    ss_call_count = 0;
}

// The SS strings of the check.
TEST(SsStringBuild, Strings) {
    struct Row {
        const char* name;
        SsRequest r;
        std::string expected;
    };
    SsRequest noreply{};
    noreply.operation = SS_REQ_OP_REGISTER, noreply.ss_code = 61, noreply.info_kind = SS_INFO_FORWARDING;
    noreply.info[0] = 0x81, noreply.info[1] = 0x10, noreply.info[2] = 0x02;
    noreply.info[SS_REQ_NUMBER_SIZE] = 3;
    noreply.info[SS_INFO_SIZE - 1] = 5;
    SsRequest cnap{};
    cnap.operation = SS_REQ_OP_INTERROGATE, cnap.ss_code = 300;
    // '+' and 38 digits, a 3-digit code, a basic service and a no-reply
    // time: the longest string, 52 characters.
    SsRequest longest{};
    longest.operation = SS_REQ_OP_REGISTER, longest.ss_code = 4, longest.basic_service = 11;
    longest.info_kind = SS_INFO_FORWARDING;
    longest.info[0] = 0x91;
    for (unsigned i = 1; i < SS_REQ_NUMBER_SIZE; ++i) longest.info[i] = 0x21;
    longest.info[SS_REQ_NUMBER_SIZE] = SS_REQ_NUMBER_SIZE;
    longest.info[SS_INFO_SIZE - 1] = 30;
    std::string digits;
    for (unsigned i = 1; i < SS_REQ_NUMBER_SIZE; ++i) digits += "12";
    SsRequest password{};
    password.operation = SS_REQ_OP_REGISTER_PASSWORD, password.ss_code = 330, password.info_kind = 3;
    std::memcpy(password.info, "111122222222", 12);
    // A client's record out of its ranges, written whole: the longest of
    // any record.
    SsRequest widest = longest;
    widest.operation = SS_REQ_OP_REGISTER_PASSWORD, widest.basic_service = 184;
    widest.info[SS_INFO_SIZE - 1] = 255;
    const Row rows[] = {
        {"no reply", noreply, "**61*0120**5#"},
        {"CNAP", cnap, "*#300#"},
        {"38 digits", longest, "**004*+" + digits + "*11*30#"},
        {"password", password, "*03*330*1111*2222*2222#"},
        {"out of range", widest, "*03*004*+" + digits + "*184*255#"},
    };
    for (const Row& row : rows) {
        char* s = ss_string_build(&row.r);
        ASSERT_NE(s, nullptr) << row.name;
        EXPECT_EQ(std::string(s), row.expected) << row.name;
        EXPECT_LE(std::strlen(s), &row.r == &rows[4].r ? SS_STRING_ANY_MAX : SS_STRING_MAX) << row.name;
        os_block_dealloc(s);
    }
    EXPECT_EQ(std::string("**004*+" + digits + "*11*30#").size(), SS_STRING_MAX);
    EXPECT_EQ(std::string("*03*004*+" + digits + "*184*255#").size(), SS_STRING_ANY_MAX);
    EXPECT_EQ(ss_string_build(nullptr), nullptr);
}

// The check request: 23 characters at most go to the phonebook.
TEST(SsFdnCheckRequest, CutsAt23Characters) {
    for (const std::string& text : {std::string(23, '1'), std::string(24, '2')}) {
        std::uint8_t* m = ss_fdn_check_request(text.c_str());
        ASSERT_NE(m, nullptr);
        const Bytes b(m, m + kmf_payload_available(m));
        EXPECT_EQ(b[1], 0x07);
        EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 15), (Bytes{1, 3, 0, 0, 1, 7, 0, 0, 0, 0, 0xFF, 0xFF, 0}));
        EXPECT_EQ(b[15], 1);
        EXPECT_EQ(CheckText(b), text.substr(0, 23));
        CM_KMFMes_Free(m);
    }
}

}  // namespace
