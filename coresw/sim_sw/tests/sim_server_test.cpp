// The SIM server on its own: the framework calls go to recording ports, the
// requesters are local proxy objects that keep their replies, the services
// that a case needs are small fake classes installed in their slots, and the
// upper layer's card data come from the case. Every case builds the server
// afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sim_server.h"
#include "srv_fuzz_support.h"

namespace sim_server_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using S = SimSrvSlot;

// ---- Recording ports ----

struct Sent {
    // Set by PortToResource and clear for an indication, which leaves resource at 0. Indications()
    // filters on it.
    bool to_resource;
    std::uint8_t resource;
    Bytes bytes;
};
std::vector<Sent> g_sent;       // indications and sends to resources, in order
std::vector<int> g_acks;        // state acknowledgements
std::vector<std::uint16_t> g_upl;  // messages to the upper layer
std::uint16_t g_registered = 0;
// Borrowed pointer to the lists that the server hands over at creation, not a copy. The outer
// array ends with a null pointer and each inner list with 0.
const std::uint16_t* const* g_subscriptions = nullptr;

// Copies the payload out, so that the log stays valid after the ports free the block. The length
// is what kmf_payload_available reports, so short and empty messages need no special case.
Bytes Payload(const std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }

// A port takes over the message, as the framework would: it must free the block once the payload
// is copied, or the case would leak it.
void PortInd(void*, std::uint8_t* m) {
    g_sent.push_back({false, 0, Payload(m)});
    CM_KMFMes_Free(m);
}
int PortToResource(std::uint8_t resource, void*, std::uint8_t* m) {
    g_sent.push_back({true, resource, Payload(m)});
    CM_KMFMes_Free(m);
    return 0;
}
void PortAck(void*, int ack) { g_acks.push_back(ack); }
// Packs both arguments into one word, the object number in the high byte and the resource in the
// low one, so that a case can check the registration with one comparison.
std::uint16_t PortRegister(void*, std::uint16_t number, std::uint8_t resource) {
    g_registered = static_cast<std::uint16_t>(number << 8 | resource);
    return 1;
}
void PortSubscriptions(void*, const std::uint16_t* const* lists) { g_subscriptions = lists; }
std::uint16_t PortUnregister(void*) { return 0; }
// The initialisers go by position, so their order must follow the members of SimSrvPorts.
const SimSrvPorts kPorts = {PortInd, PortToResource, PortAck, PortRegister, PortSubscriptions, PortUnregister};

void UplSend(std::uint16_t id) { g_upl.push_back(id); }

// ---- Card data of the upper layer ----

bool g_imsi_held = false, g_iccid_held = false;
// CardIdentity flips a bit in the last byte and flips it back at its end. SetUp does not restore
// this array, so a case that changes it must undo the change itself.
std::uint8_t g_imsi[9] = {8, 0x29, 0x62, 0x20, 0x00, 0x10, 0x32, 0x54, 0x76};
std::uint8_t g_iccid[10] = {0x98, 0x94, 0x20, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0xF2};
std::uint8_t g_comparison = 0;
// Returns 0 and leaves out untouched while no IMSI is held, which lets a case play a card that has
// not delivered its data. Iccid below works the same way.
int Imsi(std::uint8_t out[9]) {
    if (g_imsi_held) std::memcpy(out, g_imsi, 9);
    return g_imsi_held;
}
int Iccid(std::uint8_t out[10]) {
    if (g_iccid_held) std::memcpy(out, g_iccid, 10);
    return g_iccid_held;
}
std::uint8_t Comparison() { return g_comparison; }

// ---- Requesters ----

struct Requester {
    // Must stay the first member: the handlers get the object as a plain pointer and cast it to
    // Requester, while the server sees it as a ConnLayer.
    ConnLayer cl;
    std::vector<Bytes>* replies;
    // Duplicates minus releases. An ordinary request adds one when it is taken in and gives it
    // back with the answer, so 0 means balanced, a positive count means requests still parked, and
    // a negative one means a release without a duplicate.
    int references;
};
// Takes over the answer, keeps a copy and frees the block. The copy uses the message's set length,
// not the size of the block, so an answer built in a larger block must have been cut to its real
// length before it arrives here.
OocWord Req_Reply(void* o, std::uint16_t, OocWord from, OocWord msg, OocWord) {
    auto* r = static_cast<Requester*>(o);
    EXPECT_EQ(ooc_as<void>(from), sim_srv_server());
    auto* m = ooc_as<std::uint8_t>(msg);
    r->replies->push_back(Bytes(m, m + CM_KMFMes_GetLength(m)));
    CM_KMFMes_Free(m);
    return 0;
}
// Hands back the same object instead of a new proxy, so cases can compare the proxy they get from
// a queue with &requester.
OocWord Req_Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
// Just counts down. The requester is a member of the fixture and is not destroyed when the count
// reaches 0 or falls below it.
OocWord Req_Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
const OocEvent kReqEvents[] = {{CL_SEND_RESPONSE, Req_Reply},
                               {CL_DUPLICATE, Req_Duplicate},
                               {CL_RELEASE, Req_Release},
                               {0, nullptr}};
// The first member points to the descriptor itself, which makes the descriptor an object that can
// receive events too. Fake_Class below relies on the same form for its creation events.
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kReqEvents, 0, sizeof(Requester), "Req"};

// ---- Fake services ----

struct Call {
    // The object that got the event: a service instance, or &Fake_Class when the event was sent to
    // the class descriptor.
    const void* service;
    std::uint16_t event;
    OocWord a1, a2, a3;
    Bytes request;  // the payload of a2 when the call carries a request
};
std::vector<Call> g_calls;
// What a fake service does with a request: park it under this key (0: answer
// 0x01 at once).
std::uint16_t g_park_key = 0;
// While one of these is empty, the fake leaves the caller's answer pointer as it was, which plays
// a service that has nothing to tell.
Bytes g_language_answer, g_codes_answer;  // answers to 0x3320 and 0x3500

// The Service part comes first because the handlers cast the object pointer straight to Service or
// FakeService.
struct FakeService {
    Service base;
    int created;
};

// Tells whether a2 of an event is a request block that the service has to consume. It scans the
// server's own route table up to the row with request 0, so new rows are covered without a change
// here.
bool IsRequestEvent(std::uint16_t e) {
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (r->event == e) return true;
    }
    return false;
}
// Answers of other servers: the server frees them after the call.
bool IsAnswerEvent(std::uint16_t e) {
    for (const SimResRouteRow* r = SimResRoute; r->key != 0; ++r) {
        if (r->event == e) return true;
    }
    return false;
}

// Builds a block with exactly these bytes and passes its ownership to the caller.
std::uint8_t* Answer(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// Records each event, then plays the service. A query gets its answer through the pointer in a3, a
// request is parked or answered at once with status 0x01, and other events are just logged. For
// example, the request {3, 0x01, 0x01, ...} is answered with {3, 0x02, 0x01, 0x01}.
OocWord Fake_Any(void* o, std::uint16_t e, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<Service*>(o);
    Call c{o, e, a1, a2, a3, {}};
    // A nonzero a3 is the address of a message pointer to fill. With a3 zero the same event id
    // goes on to the request handling below, so the test must look at both.
    if ((e == SIM_PREFERRED_LANGUAGE_GET || e == SIM_COMMON_GSM_CODES_GET) && a3) {
        const Bytes& b = e == SIM_PREFERRED_LANGUAGE_GET ? g_language_answer : g_codes_answer;
        if (!b.empty()) *ooc_as<std::uint8_t*>(a3) = Answer(b);
        g_calls.push_back(c);
        return 0;
    }
    // The payload is copied now because the block may be parked or freed further down. The two
    // checks matter: for other events a2 can be a plain number, such as a cause, and must not be
    // read as a pointer.
    if (a2 && (IsRequestEvent(e) || IsAnswerEvent(e))) c.request = Payload(ooc_as<std::uint8_t>(a2));
    g_calls.push_back(c);
    // Answers of other servers end here, since freeing them again would be a double free. This
    // return also comes before the first use of s, which is needed because some answer events
    // arrive at the class descriptor, and that is no Service.
    if (!IsRequestEvent(e) || IsAnswerEvent(e) || !a2) return 0;
    auto* req = ooc_as<std::uint8_t>(a2);
    // A service created without a queue cannot park, so it answers at once even when a park key is
    // set.
    if (g_park_key != 0 && s->queue) {
        // The queue now holds both the proxy and the request under the key. Neither may be used or
        // freed here until someone takes them out again.
        ooc_send(s->queue, REQMSGQUEUE_PARK, a1, g_park_key, a2);
        return 0;
    }
    std::uint8_t* answer = CM_KMFMes_Alloc(4);
    // The header is filled from the request, so this has to happen before the request is freed two
    // lines below.
    sim_srv_answer_header(req, answer, sim_srv_answer_id(req[1]));
    answer[3] = 0x01;
    CM_KMFMes_Free(req);
    sim_srv_answer_send(s, ooc_as<void>(a1), answer, 4);
    return 0;
}
// Declared ahead because the event table names this function, while its body compares against the
// class that is built from the table.
OocWord Fake_Create(void*, std::uint16_t e, OocWord storage, OocWord queue, OocWord server);
// The numbered rows are creation events of single services. OOC_DEFAULT sends events without a row
// of their own to Fake_Any, so that a case sees them in g_calls, and the row with 0 ends the
// table.
const OocEvent kFakeEvents[] = {{0x3254, Fake_Create}, {0x3263, Fake_Create}, {0x3273, Fake_Create},
                                {0x3282, Fake_Create}, {0x3291, Fake_Create}, {0x32A1, Fake_Create},
                                {0x32B1, Fake_Create}, {0x32C1, Fake_Create}, {0x34B3, Fake_Create},
                                {SERVICE_HOOK_2, Fake_Any}, {OOC_DEFAULT, Fake_Any}, {0, nullptr}};
const OocClass Fake_Class = {&Fake_Class, &Service_Class, kFakeEvents, 0, sizeof(FakeService), "Fake"};
std::vector<std::uint16_t> g_creations;
// Plays the class's creation method: it fills the given storage with class, queue and server and
// returns it as the new object. Services made through the construct chain do not pass here, so
// they leave no entry in g_creations.
OocWord Fake_Create(void* desc, std::uint16_t e, OocWord storage, OocWord queue, OocWord server) {
    // An event with the same number that is sent to an instance is no creation, so it is logged
    // like other events.
    if (desc != &Fake_Class) return Fake_Any(desc, e, storage, queue, server);
    g_creations.push_back(e);
    auto* f = ooc_as<FakeService>(storage);
    f->base.cls = &Fake_Class;
    f->base.queue = ooc_as<ReqMsgQueue>(queue);
    f->base.server = ooc_as<SIM_Server>(server);
    f->created = 1;
    return storage;
}

// ---- Fixture ----

class SimServerTest : public ::testing::Test {
protected:
    // Resets the globals that outlive a case, but does not build the server. Each case installs
    // its fake classes first and then calls Create(), because a service takes its class when it is
    // created.
    void SetUp() override {
        g_sent.clear();
        g_acks.clear();
        g_upl.clear();
        g_calls.clear();
        g_creations.clear();
        g_park_key = 0;
        g_language_answer.clear();
        g_codes_answer.clear();
        g_imsi_held = g_iccid_held = false;
        g_comparison = 0;
        // Slot 0 and the server's own slot are left out. A slot with a null class still gets an
        // object at creation, one of the plain Service_Class.
        for (unsigned i = 1; i < static_cast<unsigned>(S::Server); ++i) {
            sim_srv_service_install(static_cast<S>(i), nullptr);
        }
        // The ports have to be in place before Create(), since creation already registers the
        // object and hands over the subscriptions.
        sim_srv_ports_set(&kPorts);
        sim_srv_upl_send_set(UplSend);
        sim_srv_card_data_set({Iccid, Imsi, Comparison});
        // The proxy points at the fixture's reply list, which Req_Reply uses without a check, so
        // this must be set before the first request.
        requester = Requester{{&Requester_Class, 0x31, 0, 0}, &replies, 0};
    }
    // The order matters: the rebuild and the finalising still need the ports and a living
    // requester to release, so the hooks are taken away after that.
    void TearDown() override {
        // Built again, the server lets go of what its queues still hold of
        // this case's requester; finalised, it keeps no memory block.
        Create();
        ooc_send0(server, OOC_FINALIZE);
        sim_srv_ports_set(nullptr);
        sim_srv_upl_send_set(nullptr);
        sim_srv_card_data_set({});
        for (unsigned i = 1; i < static_cast<unsigned>(S::Server); ++i) {
            sim_srv_service_install(static_cast<S>(i), nullptr);
        }
    }

    // May be called several times in one case. Each call starts again from the start-up state with
    // sending not enabled, and pointers to services should be fetched anew afterwards.
    void Create() {
        sim_srv_create(SIM_SRV_OBJECT);
        server = sim_srv_server();
    }
    // A message from the requester with the key's resource.
    // The block holds 0xEE after the payload, so that a read past the
    // payload's length shows in the answer.
    void Message(std::uint8_t resource, const Bytes& b) {
        // The block is eight bytes larger than the payload, and the length is then set back to the
        // payload's size. A request {9} thus has 0xEE right behind it, and the expected answer
        // with zeros shows that the server went by the length.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size() + 8));
        std::memset(m, 0xEE, b.size() + 8);
        if (!b.empty()) std::memcpy(m, b.data(), b.size());
        CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(b.size()));
        // The server takes over the block. The key is the resource in the high byte and the
        // message id in the low one: resource 0x15 with {0, 0xC0, 0, 4} gives 0x15C0. A message
        // too short to have an id uses 0.
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(m),
                 static_cast<OocWord>(resource << 8 | (b.size() > 1 ? b[1] : 0)));
    }
    void Request(const Bytes& b) { Message(SIM_SRV_RESOURCE, b); }
    void Event(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0) { ooc_send(server, id, a1, a2, 0); }
    void Status(std::uint16_t id, std::uint8_t cause) { Event(id, cause); }
    // Terminal control's state report, with the state in the fourth byte. State 4 is the one that
    // enables sending and lets the queued indications go.
    void MtcReport(std::uint8_t state) { Message(0x15, {0, 0xC0, 0, state}); }
    // Drops the first event's action out of the way.
    void FirstEventDone() {
        // The first event makes the server send the languages and emergency codes, which would get
        // in the way of exact comparisons. Calls to fake services stay logged, so a case that
        // counts calls may have to clear g_calls as well.
        Event(0x1290);
        g_sent.clear();
    }
    // Returns the oldest reply and removes it. With no reply it returns an empty vector, so a
    // missing answer shows up as a failed comparison.
    Bytes NextReply() {
        if (replies.empty()) return {};
        Bytes b = replies.front();
        replies.erase(replies.begin());
        return b;
    }
    // Returns what was indicated since the last call and empties the whole log, including sends to
    // resources. A case that wants to check those must read g_sent before it calls this.
    std::vector<Bytes> Indications() {
        std::vector<Bytes> out;
        for (const Sent& s : g_sent) {
            if (!s.to_resource) out.push_back(s.bytes);
        }
        g_sent.clear();
        return out;
    }

    SIM_Server* server = nullptr;
    std::vector<Bytes> replies;
    Requester requester{};
};

// ---- Tables ----

TEST_F(SimServerTest, TablesHoldTheirRowsAndAnswerIds) {
    unsigned n = 0;
    while (SimReqRoute[n].request != 0) ++n;
    // The end row is not counted. The number has to be changed together with the table.
    EXPECT_EQ(n, 152u);
    // The answer id of the first row with the request id, else the id itself.
    const struct {
        // 0x0F gives 0x10 from its row, and 0x4B has a row whose answer id is 0. 0x70 has no row
        // and comes back unchanged, while 0xF0 is a routed request that is answered under its own
        // id.
        std::uint8_t request, answer;
    } cases[] = {{0x01, 0x02}, {0x0F, 0x10}, {0x4B, 0x00}, {0xF0, 0xF0}, {0x70, 0x70}, {0x23, 0x24}};
    for (const auto& c : cases) EXPECT_EQ(sim_srv_answer_id(c.request), c.answer) << std::hex << +c.request;
}

TEST_F(SimServerTest, EventCauses) {
    // For the events that carry a cause it is the low byte of the argument, so 0x164 gives 0x64.
    // Event 0x070E ignores its argument and always means disconnected, and the remaining events
    // give 0xFE.
    const struct {
        std::uint16_t id;
        SimWord argument;
        std::uint8_t cause;
    } cases[] = {
        {0x0708, 0x164, 0x64}, {0x070D, 0x72, 0x72}, {0x070E, 0x12, UI_SIM_DISCONNECTED}, {0x0722, 0x81, 0x81},
        {0x0723, 0x81, 0xFE},  {0x0724, 0x05, 0x05}, {0x072A, 0x01, 0xFE}, {0x127B, 0xB6, 0xB6},
        {0x1281, 0x49, 0xFE},  {0x1773, 0x07, 0x07}, {0x177A, 0x07, 0xFE}, {0x4242, 0x01, 0xFE},
    };
    for (const auto& c : cases) EXPECT_EQ(sim_srv_event_cause(c.id, c.argument), c.cause) << std::hex << c.id;
}

TEST_F(SimServerTest, StatusTableLookups) {
    // The context selects which causes are known: cause 6 gives status 0x06 in context 1 but has
    // no row in context 2. A pair without a row gives 0xFF for status and type and still returns
    // 1, so the return value does not tell whether a row was found.
    const struct {
        std::uint8_t context, cause, status, success, type;
    } cases[] = {
        {0, UI_SIM_PIN_VERIFY_OK, 0x01, 1, 0x06},      {0, UI_SIM_INF_NBR_READ_OK, 0x01, 1, 0x0C},
        {0, UI_SIM_PERMANENTLY_BLOCKED, 0x05, 0, 0x05}, {0, 0xC6, 0x07, 0, 0x05},
        {0, UI_SIM_INIT_NOT_OK, 0x0C, 0, 0x05},        {0, 0xC1, 0x0B, 1, 0x49},
        {0, SIM_UPL_NOT_READY, 0xFB, 0, 0x01},         {0, 0xFE, 0xF9, 1, 0x06},
        {0, SIMUPL_SIM_CONNECTED_INDICATION, 0x37, 1, 0x63},
        {1, 6, 0x06, 1, 0x06},                         {2, 6, 0xFF, 1, 0xFF},
        {3, UI_SIM_LOCATION_EMPTY, 0x1A, 1, 0x06},     {3, UI_SIM_PIN_VERIFY_OK, 0xFF, 1, 0xFF},
        {4, 0, 0x24, 1, 0x06},                         {6, 0, 0x2F, 1, 0x06},
        {0, 0xA3, 0xFF, 1, 0xFF},                      {7, 1, 0xFF, 1, 0xFF},
    };
    for (const auto& c : cases) {
        std::uint8_t status = 0, type = 0;
        EXPECT_EQ(sim_srv_status_lookup(c.context, c.cause, &status, &type), c.success)
            << +c.context << " " << std::hex << +c.cause;
        EXPECT_EQ(status, c.status) << +c.context << " " << std::hex << +c.cause;
        EXPECT_EQ(type, c.type) << +c.context << " " << std::hex << +c.cause;
    }
}

// ---- Creation ----

TEST_F(SimServerTest, CreationFillsTheServerAndCreatesTheServices) {
    // Four fakes are installed, but three creation events are expected below, because SimImsi is
    // made through the construct chain.
    sim_srv_service_install(S::PINCodeReq, &Fake_Class);
    sim_srv_service_install(S::PINCodeResp, &Fake_Class);
    sim_srv_service_install(S::SimImsi, &Fake_Class);
    sim_srv_service_install(S::InfoNumService, &Fake_Class);
    Create();
    EXPECT_EQ(g_registered, SIM_SRV_OBJECT << 8 | SIM_SRV_RESOURCE);
    EXPECT_EQ(server->state, SIM_SRV_STATE_STARTUP);
    EXPECT_EQ(server->not_ready_event, SERVICE_NOT_READY);
    EXPECT_EQ(server->first_event_pending, 1);
    EXPECT_EQ(server->sending_enabled, 0);
    EXPECT_EQ(sim_srv_status_byte_get(), SIM_SRV_STATE_STARTUP);
    // Creation events of their own for the code services, 0xC003 (the
    // construct chain) for the rest.
    EXPECT_EQ(g_creations, (std::vector<std::uint16_t>{0x3254, 0x3263, 0x34B3}));
    auto* imsi = static_cast<Service*>(sim_srv_service(S::SimImsi));
    EXPECT_EQ(imsi->cls, &Fake_Class);
    EXPECT_EQ(imsi->server, server);
    // The construct chain fills in the server but no queue, so such a service cannot park
    // requests.
    EXPECT_EQ(imsi->queue, nullptr);
    EXPECT_NE(static_cast<Service*>(sim_srv_service(S::PINCodeReq))->queue, nullptr);
    // These two share one queue object, so the keys they park under have to be told apart within
    // it.
    EXPECT_EQ(static_cast<Service*>(sim_srv_service(S::PINCodeReq))->queue,
              static_cast<Service*>(sim_srv_service(S::InfoNumService))->queue);
    // No class was installed for this slot. The server still creates a working object with server
    // and queue, so routing to it needs no null check.
    auto* plain = static_cast<Service*>(sim_srv_service(S::AOCReq));
    EXPECT_EQ(plain->cls, &Service_Class);
    EXPECT_EQ(plain->server, server);
    EXPECT_NE(plain->queue, nullptr);
    EXPECT_EQ(static_cast<Service*>(sim_srv_service(S::Default))->cls, &Service_Class);

    // Subscriptions: three indication keys and 60 internal events.
    ASSERT_NE(g_subscriptions, nullptr);
    std::vector<std::uint16_t> keys, events;
    for (const std::uint16_t* k = g_subscriptions[0]; *k; ++k) keys.push_back(*k);
    for (const std::uint16_t* e = g_subscriptions[1]; *e; ++e) events.push_back(*e);
    EXPECT_EQ(g_subscriptions[2], nullptr);
    // 0x15C0 is the key of the report that MtcReport sends: resource 0x15, message id 0xC0.
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0xFFFF, 0x15C0, 0x033C, 0x3001}));
    EXPECT_EQ(events.size(), 60u);
    // Every subscribed event has a handler of the server.
    for (std::uint16_t e : events) {
        // 0x4242 has no handler of its own, so its lookup yields whatever serves unknown events. A
        // subscribed event that yields the same would have been forgotten in the server's event
        // table.
        EXPECT_NE(ooc_method_find(server, e), ooc_method_find(server, 0x4242)) << std::hex << e;
    }
}

// Deactivation takes two steps: the server acknowledges with 2 while the upper layer is still
// stopping, then with 0 when the stop report comes. The report clears the pending mark, so a
// second one adds no acknowledgement.
TEST_F(SimServerTest, StartAndDeactivation) {
    Create();
    Event(CL_START);
    EXPECT_EQ(g_upl, (std::vector<std::uint16_t>{0x119A}));
    // The upper layer's stop report without a pending deactivation does
    // nothing.
    Event(SIM_EVT_UPL_STOPPED);
    EXPECT_TRUE(g_acks.empty());
    Event(CL_DEACTIVATE);
    EXPECT_EQ(g_upl, (std::vector<std::uint16_t>{0x119A, 0x119B}));
    EXPECT_EQ(g_acks, (std::vector<int>{2}));
    Event(SIM_EVT_UPL_STOPPED);
    EXPECT_EQ(g_acks, (std::vector<int>{2, 0}));
    Event(SIM_EVT_UPL_STOPPED);
    EXPECT_EQ(g_acks, (std::vector<int>{2, 0}));
}

// ---- Routing ----

TEST_F(SimServerTest, RequestsWhileTheCardIsNotReady) {
    sim_srv_service_install(S::PINCodeReq, &Fake_Class);
    sim_srv_service_install(S::PUKCodeReq, &Fake_Class);
    sim_srv_service_install(S::SimRead, &Fake_Class);
    sim_srv_service_install(S::CommonGSM, &Fake_Class);
    sim_srv_service_install(S::SIM_COMMON_Class, &Fake_Class);
    Create();
    FirstEventDone();
    // Whether a request is served before the card is ready depends on the service type as well as
    // the id: 0xBA is served with 0x64 and 0x65 but not with 0x66.
    const struct {
        Bytes request;
        bool served;  // reaches its service in every state
    } cases[] = {
        {{7, 0x01, 0x01, 0x31}, true},  {{7, 0x07, 0x01, 0x31}, true},  {{7, 0x3D, 0xFA}, true},
        {{7, 0xC6, 0xFA}, true},        {{7, 0xDE, 0x01}, true},        {{7, 0xBA, 0x64}, true},
        {{7, 0xBA, 0x65}, true},        {{7, 0xBA, 0x66}, false},       {{7, 0xC0, 0x00}, true},
        {{7, 0xF0, 0x02}, true},        {{7, 0xF0, 0x04}, false},       {{7, 0x0F, 0x07}, false},
        {{7, 0x1D, 0x2D}, false},       {{7, 0x70, 0x01}, false},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        Request(c.request);
        if (c.served) {
            ASSERT_EQ(g_calls.size(), 1u) << std::hex << +c.request[1];
            EXPECT_EQ(g_calls[0].request, c.request);
            EXPECT_EQ(NextReply().at(3), 0x01);
        } else {
            EXPECT_TRUE(g_calls.empty()) << std::hex << +c.request[1];
            // The refusal repeats the request's first byte and service type and adds the status,
            // the server's state and a reason of 1. Request {7, 0x0F, 0x07} gives {7, 0x10, 0x07,
            // 0xFB, 1, 1}. Id 0x70, which has no row, gets the same refusal here, so the state is
            // judged before an unknown request is reported.
            const Bytes want = {7, sim_srv_answer_id(c.request[1]), c.request[2], SIM_SRV_STATUS_NOT_READY,
                                SIM_SRV_STATE_STARTUP, 1};
            EXPECT_EQ(NextReply(), want) << std::hex << +c.request[1];
        }
    }
    // Served and refused requests alike must have given back the reference taken on arrival.
    EXPECT_EQ(requester.references, 0);
}

// In state 3 the PIN request has to get through, as it is the way out of that state, while a
// phonebook read is refused with 0xFB and the state 3 in its fifth byte.
TEST_F(SimServerTest, PinVerificationInStateThreeAndPhonebookReadNotReady) {
    sim_srv_service_install(S::PINCodeReq, &Fake_Class);
    sim_srv_service_install(S::ADN_NumberReq, &Fake_Class);
    Create();
    Status(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    ASSERT_EQ(server->state, SIM_SRV_STATE_PIN_REQUIRED);
    g_calls.clear();
    Request({3, 0x01, 0x01, '1', '2', '3', '4', 0});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].service, sim_srv_service(S::PINCodeReq));
    EXPECT_EQ(g_calls[0].event, 0x3250);
    EXPECT_EQ(NextReply(), (Bytes{3, 0x02, 0x01, 0x01}));
    Request({4, 0x0F, 0x07, 0, 1});
    EXPECT_EQ(NextReply(), (Bytes{4, 0x10, 0x07, 0xFB, 3, 1}));
    EXPECT_EQ(requester.references, 0);
}

TEST_F(SimServerTest, UnknownRequests) {
    sim_srv_service_install(S::PINCodeReq, &Fake_Class);
    Create();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    ASSERT_EQ(server->state, SIM_SRV_STATE_READY);
    g_calls.clear();
    // In the ready state a request that no service takes is answered with 0xFA in four bytes,
    // without the state and reason that a not-ready answer carries.
    const struct {
        Bytes request, answer;
    } cases[] = {
        // A known request id with another service type: the first row's answer id.
        {{9, 0x01, 0x05, 1, 2, 3}, {9, 0x02, 0x05, 0xFA}},
        {{9, 0x0F, 0x00}, {9, 0x10, 0x00, 0xFA}},
        // An id of no row keeps its own id.
        {{9, 0x70, 0x01}, {9, 0x70, 0x01, 0xFA}},
        // A request whose service has no class yet: answered as unknown.
        {{9, 0x15, 0x12, 0, 0, 0, 1}, {9, 0x16, 0x12, 0xFA}},
        // Too short for its service type: the missing bytes read as 0.
        {{9, 0x13}, {9, 0x14, 0x00, 0xFA}},
        {{9}, {9, 0x00, 0x00, 0xFA}},
    };
    for (const auto& c : cases) {
        Request(c.request);
        EXPECT_EQ(NextReply(), c.answer) << std::hex << +c.request[c.request.size() > 1 ? 1 : 0];
    }
    // The request with id 0x01 and type 0x05 must not reach PINCodeReq just because the id matches
    // one of its rows.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(requester.references, 0);
}

TEST_F(SimServerTest, DisconnectedCardAnswersEveryOrdinaryRequestNotUsable) {
    Create();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    Status(SIM_EVT_INIT, UI_SIM_DISCONNECTED);
    ASSERT_EQ(server->state, SIM_SRV_STATE_DISCONNECTED);
    // The list includes 0x70, which has no row, and 0xBA with 0x66, the type that is not served in
    // every state. Each gets 0xFC with state 5 and reason 1.
    for (const Bytes& r : {Bytes{1, 0x0F, 0x07}, Bytes{2, 0x1D, 0x2D}, Bytes{3, 0x70, 0x00}, Bytes{4, 0xBA, 0x66}}) {
        Request(r);
        EXPECT_EQ(NextReply(), (Bytes{r[0], sim_srv_answer_id(r[1]), r[2], 0xFC, 5, 1}));
    }
}

TEST_F(SimServerTest, NotReadyEventFromTheLastRowOrFromTheState) {
    Create();
    mon_capture_begin();
    mon_capture_component(0x1F, true, false);
    // The cases run on one server and build on each other: the third finds state 7 because the
    // second left it there, and the fifth finds state 3 from the fourth. Rows cannot be moved or
    // removed singly.
    const struct {
        std::uint16_t event;
        std::uint8_t cause;
        std::uint8_t state, status;
        bool traced;
    } cases[] = {
        {SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED, 3, 0xFB, false},  // row's 0x3111
        {SIM_EVT_INIT, UI_SIM_BLOCKED, 7, 0xFC, false},              // row's 0x3114
        {SIM_EVT_SCM_INIT, SIM_SCM_INIT_OK, 7, 0xFC, true},          // row's 0: from state 7
        {SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED, 3, 0xFB, false},
        {SIM_EVT_FDN_INIT, UI_SIM_FDN_INIT_OK, 3, 0xFB, true},       // row's 0: from state 3
        {0x0726, 0x11, 3, 0xFB, true},                               // no row: stays 0
    };
    for (const auto& c : cases) {
        Status(c.event, c.cause);
        EXPECT_EQ(server->state, c.state);
        // Throws away what the status event itself traced, so that the search below sees the
        // request's traces alone.
        mon_capture_take();
        Request({1, 0x1D, 0x2D});
        EXPECT_EQ(NextReply(), (Bytes{1, 0x1E, 0x2D, c.status, c.state, 1})) << std::hex << c.event;
        bool traced = false;
        // Trace 0x1F0003 appears when the last status event named no not-ready event and the
        // server had to derive one from its state.
        for (const MonCaptured& t : mon_capture_take()) traced |= t.id == 0x1F0003;
        EXPECT_EQ(traced, c.traced) << std::hex << c.event;
    }
    mon_capture_end();
}

TEST_F(SimServerTest, ToolkitMessagesAreServedInEveryStateWithoutAReference) {
    sim_srv_service_install(S::ATKinf, &Fake_Class);
    Create();
    FirstEventDone();
    // With a key set the fake parks the message instead of answering it. An answer would release
    // the proxy and hide whether a reference had been taken on arrival.
    g_park_key = 0x1260;
    Message(0x5A, {0xB0, 0x4B, 0xFA, 1, 2});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].event, 0x39F0);
    EXPECT_EQ(requester.references, 0);
    // A 0x5A message without a row: the default service answers and
    // releases the (unreferenced) proxy.
    Message(0x5A, {0xB1, 0x4B, 0x00});
    EXPECT_EQ(NextReply(), (Bytes{0xB1, 0x00, 0x00, 0xFA}));
    EXPECT_EQ(requester.references, -1);
}

TEST_F(SimServerTest, AnswersOfOtherServersGoThroughTheAnswerRoutes) {
    sim_srv_service_install(S::SimFDNCheck, &Fake_Class);
    sim_srv_service_install(S::ATKinf, &Fake_Class);
    Create();
    FirstEventDone();
    // Resource 0x03 and id 0x08 form the key 0x0308, which is looked up in the answer routes, not
    // in the request routes.
    Message(0x03, {5, 0x08, 1, 2});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].service, sim_srv_service(S::SimFDNCheck));
    EXPECT_EQ(g_calls[0].event, 0xC111);
    // The toolkit's rows go to the class descriptor.
    g_calls.clear();
    Message(0x0A, {6, 0x33, 0, 1});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].service, &Fake_Class);
    EXPECT_EQ(g_calls[0].event, 0xC063);
    // A key without a row: freed; the reference goes back in every case.
    g_calls.clear();
    Message(0x0A, {6, 0x77, 0, 1});
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(requester.references, 0);
}

// ---- Internal events ----

TEST_F(SimServerTest, InternalEventsReachTheirServices) {
    sim_srv_service_install(S::PINCodeResp, &Fake_Class);
    sim_srv_service_install(S::ATKCons, &Fake_Class);
    Create();
    FirstEventDone();
    g_calls.clear();
    // The service gets the event id first and the event's own arguments moved up by one: the cause
    // becomes a2 and 0x55 becomes a3. One service method can thus serve several events.
    Event(0x0708, UI_SIM_PIN_VERIFY_OK, 0x55);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].event, 0x3260);
    EXPECT_EQ(g_calls[0].a1, 0x0708u);
    EXPECT_EQ(g_calls[0].a2, UI_SIM_PIN_VERIFY_OK);
    EXPECT_EQ(g_calls[0].a3, 0x55u);
    EXPECT_EQ(server->state, SIM_SRV_STATE_READY);  // the state step ran too
    g_calls.clear();
    Event(0x1778);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].event, 0x39EB);
    // A plain service drops its events; an event without a row only steps.
    g_calls.clear();
    // Neither event may reach a fake: the first belongs to a service that has no class here, and
    // the second has no row.
    Event(0x0722, UI_SIM_ACM_INC_OK);
    Event(0x1292, 1, 2);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SimServerTest, ParkedRequestsAreTakenByKey) {
    sim_srv_service_install(S::PINCodeReq, &Fake_Class);
    Create();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    auto* svc = static_cast<Service*>(sim_srv_service(S::PINCodeReq));
    // Two requests wait under 0x0708 and one between them under 0x0709. This shows that a take
    // goes by key and, within a key, by order of arrival.
    g_park_key = 0x0708;
    Request({1, 0x01, 0x01, '1', 0});
    g_park_key = 0x0709;
    Request({2, 0x03, 0x01, '1', 0, '2', 0});
    g_park_key = 0x0708;
    Request({3, 0x01, 0x01, '9', 0});
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 3);

    // The first of the key, with the answer's header and status filled.
    // An answer block larger than the answer: the reply has the given length.
    std::uint8_t* request = nullptr;
    std::uint8_t* answer = CM_KMFMes_Alloc(10);
    // Takes the oldest request of the key and fills the answer from it: first byte 1, answer id
    // 0x02, service type 0x01, and the status 0x0D looked up for the cause in context 0. The
    // caller then owns the request and the proxy's reference.
    void* proxy = sim_srv_answer_take(svc, &request, answer, 0x0708, 0, UI_SIM_WRONG_OLD_PIN, SIM_PIN_VERIFY_RESP);
    ASSERT_EQ(proxy, &requester);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request[0], 1);
    EXPECT_EQ((Bytes{answer, answer + 4}), (Bytes{1, 0x02, 0x01, 0x0D}));
    CM_KMFMes_Free(request);
    // Sends four bytes of the ten-byte block and gives back the proxy's reference, so no separate
    // release follows. Where a request is taken without sending an answer, as below, CL_RELEASE
    // has to be sent by hand.
    sim_srv_answer_send(svc, proxy, answer, 4);
    EXPECT_EQ(NextReply(), (Bytes{1, 0x02, 0x01, 0x0D}));

    proxy = ooc_as<void>(ooc_send2(svc->queue, REQMSGQUEUE_TAKE, ooc_ptr(&request), 0x0708));
    ASSERT_EQ(proxy, &requester);
    EXPECT_EQ(request[0], 3);
    CM_KMFMes_Free(request);
    ooc_send0(proxy, CL_RELEASE);
    // Nothing left under the key: no proxy, no request, the answer freed.
    const std::uint32_t live = srv_fuzz_live_blocks();
    answer = CM_KMFMes_Alloc(4);
    proxy = sim_srv_answer_take(svc, &request, answer, 0x0708, 0, UI_SIM_PIN_VERIFY_OK, SIM_PIN_VERIFY_RESP);
    EXPECT_EQ(proxy, nullptr);
    EXPECT_EQ(request, nullptr);
    sim_srv_answer_send(svc, proxy, answer, 4);
    EXPECT_EQ(srv_fuzz_live_blocks(), live);
    EXPECT_TRUE(replies.empty());

    // Without an answer block there is no header to fill, and the call just hands out the request
    // and the proxy.
    proxy = sim_srv_answer_take(svc, &request, nullptr, 0x0709, 0, 0, 0);
    EXPECT_EQ(proxy, &requester);
    EXPECT_EQ(request[0], 2);
    CM_KMFMes_Free(request);
    ooc_send0(proxy, CL_RELEASE);
    // Of the three references one went back with the answer and two through CL_RELEASE.
    EXPECT_EQ(requester.references, 0);
}

// ---- The state table ----

TEST_F(SimServerTest, StateTableRows) {
    // From state 1 (and from 8 for the rows that leave it): the new state and
    // the not-ready answer's status afterwards (0: served).
    const struct {
        // flag is the expected return value of sim_srv_state_step. It marks results whose
        // indication has to wait for the start-up report, and it can be 1 without a change of
        // state, as for 0x070D with cause 0x42 in state 3.
        std::uint16_t event;
        std::uint8_t cause;
        std::uint8_t from, to, flag;
    } cases[] = {
        {0x0722, UI_SIM_COMMUNICATION_ERROR, 8, 6, 0}, {0x0601, UI_SIM_UPDATE_IMPOSSIBLE, 8, 6, 0},
        {0x070D, UI_SIM_REJECTED, 1, 6, 0},            {0x070D, 0xC5, 1, 6, 0},
        {0x070D, 0xC6, 1, 6, 0},                       {0x070D, UI_SIM_PIN_REQUIRED, 1, 6, 0},
        {0x070D, UI_SIM_INIT_NOT_OK, 1, 6, 1},         {0x070D, UI_SIM_PERMANENTLY_BLOCKED, 1, 4, 0},
        {0x070D, UI_SIM_PIN_VERIFY_REQUIRED, 1, 3, 0}, {0x070D, UI_SIM_BLOCKED, 1, 7, 0},
        {0x070D, UI_SIM_DISCONNECTED, 1, 5, 0},        {0x0710, UI_SIM_INFO_INIT_OK, 1, 8, 1},
        {0x070D, UI_SIM_INIT_OK, 1, 8, 1},             {0x070E, 0x00, 8, 5, 0},
        {0x070C, UI_SIM_PERMANENTLY_BLOCKED, 7, 4, 0}, {0x070C, UI_SIM_UNBLOCKING_OK, 7, 8, 1},
        {0x0708, UI_SIM_PIN_VERIFY_OK, 3, 8, 1},       {0x0708, UI_SIM_PIN_DISABLED, 3, 8, 1},
        {0x0709, UI_SIM_PIN_CHANGE_OK, 1, 8, 1},       {0x0709, UI_SIM_PIN_DISABLED, 1, 8, 1},
        {0x070B, UI_SIM_BLOCKED, 8, 7, 0},             {0x070A, UI_SIM_BLOCKED, 8, 7, 0},
        {0x0708, UI_SIM_BLOCKED, 3, 7, 0},             {0x0709, UI_SIM_BLOCKED, 8, 7, 0},
        {0x0711, SIM_SCM_INIT_OK, 3, 3, 1},            {0x071D, UI_SIM_FDN_INIT_OK, 8, 8, 1},
        {0x072D, 0xC1, 8, 8, 1},                       {0x070D, 0x42, 3, 3, 1},
        {0x0708, SIM_UPL_NOT_READY, 3, 3, 1},          {0x070C, SIM_UPL_NOT_READY, 7, 7, 0},
        {0x0708, UI_SIM_WRONG_OLD_PIN, 3, 3, 0},       {0x070C, UI_SIM_WRONG_UNBLOCKING_KEY, 7, 7, 0},
        {0x070F, UI_SIM_INIT_OK, 3, 3, 0},
    };
    // The start-up result that reaches each starting state.
    const std::uint8_t reach[9] = {0, 0, 0, UI_SIM_PIN_VERIFY_REQUIRED, 0, 0, 0, UI_SIM_BLOCKED, UI_SIM_INIT_OK};
    // The step function is called directly, so the table is tested without routing or indications.
    for (const auto& c : cases) {
        Create();
        // A fresh server is already in state 1. The other starting states are reached by one
        // start-up result, and the table gives one for 3, 7 and 8. A row that starts elsewhere
        // needs a new entry, or the next line stops the test.
        if (c.from != 1) sim_srv_state_step(server, SIM_EVT_INIT, reach[c.from]);
        ASSERT_EQ(server->state, c.from);
        EXPECT_EQ(sim_srv_state_step(server, c.event, c.cause), c.flag) << std::hex << c.event << " " << +c.cause;
        EXPECT_EQ(server->state, c.to) << std::hex << c.event << " " << +c.cause;
    }
}

// A write the card refused reaches its service and leaves the server in
// service; a communication error puts it out of service.
TEST_F(SimServerTest, ARefusedUpdateIsTheRequestersAnswerOnly) {
    Create();
    FirstEventDone();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    ASSERT_EQ(server->state, SIM_SRV_STATE_READY);
    // The same cause does lead to state 6 when it comes with event 0x0601, so the table has to
    // look at the event and the cause together.
    for (std::uint16_t answer : {0x0722, 0x0717, 0x0718, 0x071A}) {
        Event(answer, UI_SIM_UPDATE_IMPOSSIBLE);
        EXPECT_EQ(server->state, SIM_SRV_STATE_READY) << std::hex << answer;
    }
    Event(0x0722, UI_SIM_COMMUNICATION_ERROR);
    EXPECT_EQ(server->state, SIM_SRV_STATE_FAILED);
}

TEST_F(SimServerTest, StateChangesAreIndicated) {
    Create();
    FirstEventDone();
    Status(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    // The status indication goes out before the state step and still carries state 1. The 0x27
    // indication follows the step and carries the new state 3.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x01, 0x02, 1, 1}, {0, 0xEF, 5, 0x27, 3, 1}}));
    // The same status again: no change, no state-change indication.
    Status(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    // The fifth byte is now 3, since the state was already reached when the event came in.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x01, 0x02, 3, 1}}));
    // Internal events step silently but indicate their state change.
    Event(0x0708, UI_SIM_PIN_VERIFY_OK);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x27, 8, 1}}));
    // The reason byte of causes 0xC5 and 0xC6.
    Status(SIM_EVT_INIT, 0xC5);
    // The last byte is the reason: 3 for cause 0xC5 and 2 for 0xC6, against 1 otherwise. The
    // state-change indication that follows carries the same reason.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x05, 0x07, 8, 3}, {0, 0xEF, 5, 0x27, 6, 3}}));
    Create();
    FirstEventDone();
    Status(SIM_EVT_INIT, 0xC6);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x05, 0x07, 1, 2}, {0, 0xEF, 5, 0x27, 6, 2}}));
}

TEST_F(SimServerTest, InitNotOkIndicatesTwiceAndInitOkOnceQueued) {
    Create();
    FirstEventDone();
    Status(SIM_EVT_INIT, UI_SIM_INIT_NOT_OK);
    // The state change to 6 appears twice, once from the change itself and once from the action of
    // this result, which does not wait for the report.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x0C, 1, 1},
                                                 {0, 0xEF, 5, 0x27, 6, 1},
                                                 {0, 0xEF, 5, 0x27, 6, 1}}));
    // Its flagged copy waits with the state after the step.
    EXPECT_EQ(ReqMsgQueue_Count(server->outgoing), 1u);

    Create();
    FirstEventDone();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    // Just one 0x27 goes out now. The one from the action is queued, together with a copy of the
    // status indication, until terminal control reports state 4.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x0B, 1, 1}, {0, 0xEF, 5, 0x27, 8, 1}}));
    MtcReport(4);
    // The queue is sent in the order it was filled, with the action's indication first. The copied
    // status shows state 8 where the direct one showed 1, because the copy is made after the step.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x27, 8, 1}, {0, 0xEF, 5, 0x0B, 8, 1}}));
    // Once sending is enabled the action's indication goes out at once.
    Status(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    Indications();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    // The last of these comes from the action. With sending enabled nothing is copied to the
    // queue, so the status indication appears once.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x0B, 3, 1},
                                                 {0, 0xEF, 5, 0x27, 8, 1},
                                                 {0, 0xEF, 5, 0x27, 8, 1}}));
    EXPECT_EQ(ReqMsgQueue_Count(server->outgoing), 0u);
}

TEST_F(SimServerTest, FlaggedIndicationsWaitForTheStartUpReport) {
    Create();
    FirstEventDone();
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);   // flagged
    Status(SIM_EVT_INIT, 0x42);             // flagged, no change
    Status(SIM_EVT_INIT, UI_SIM_REJECTED);  // not flagged
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x0B, 1, 1},
                                                 {0, 0xEF, 5, 0x27, 8, 1},
                                                 {0, 0xEF, 0xFF, 0xFF, 8, 1},
                                                 {0, 0xEF, 5, 0x07, 8, 1},
                                                 {0, 0xEF, 5, 0x27, 6, 1}}));
    // A report of another state changes nothing.
    MtcReport(3);
    MtcReport(0);
    EXPECT_TRUE(Indications().empty());
    // The action's state change and the copy for UI_SIM_INIT_OK make two, and the copy for cause
    // 0x42 is the third. UI_SIM_REJECTED is not flagged and adds nothing.
    EXPECT_EQ(ReqMsgQueue_Count(server->outgoing), 3u);
    EXPECT_EQ(server->sending_enabled, 0);
    MtcReport(4);
    // The copies carry state 8 although the server is in state 6 by now: the message is built when
    // it is queued, not when it is sent.
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, 0x27, 8, 1},
                                                 {0, 0xEF, 5, 0x0B, 8, 1},
                                                 {0, 0xEF, 0xFF, 0xFF, 8, 1}}));
    EXPECT_EQ(server->sending_enabled, 1);
    // After the report: at once, nothing queued.
    Status(SIM_EVT_INIT, 0x42);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0xFF, 0xFF, 6, 1}}));
    EXPECT_EQ(ReqMsgQueue_Count(server->outgoing), 0u);
    // Sending is already enabled and the queue is empty, so a repeated report must not bring out
    // anything a second time.
    MtcReport(4);
    EXPECT_TRUE(Indications().empty());
}

TEST_F(SimServerTest, QuietStartUpResultsOnlyGoOutAtTheReport) {
    // These results are held back altogether until the report, while other flagged results are
    // indicated at once and copied to the queue.
    const struct {
        std::uint16_t event;
        std::uint8_t cause;
        Bytes ind;
    } cases[] = {
        {SIM_EVT_SCM_INIT, SIM_SCM_INIT_OK, {0, 0xEF, 0x07, 0x0B, 1, 1}},
        {SIM_EVT_FDN_INIT, UI_SIM_FDN_INIT_OK, {0, 0xEF, 0x09, 0x0B, 1, 1}},
        {0x072D, 0xC1, {0, 0xEF, 0x49, 0x0B, 1, 1}},
    };
    for (const auto& c : cases) {
        Create();
        FirstEventDone();
        Status(c.event, c.cause);
        EXPECT_TRUE(Indications().empty()) << std::hex << c.event;
        MtcReport(4);
        EXPECT_EQ(Indications(), (std::vector<Bytes>{c.ind})) << std::hex << c.event;
        // With sending enabled it goes out at once.
        Status(c.event, c.cause);
        EXPECT_EQ(Indications(), (std::vector<Bytes>{c.ind})) << std::hex << c.event;
    }
    // The same cause on an event whose row does not flag it goes out at once.
    Create();
    FirstEventDone();
    Status(0x0726, SIM_SCM_INIT_OK);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x07, 0x0B, 1, 1}}));
}

TEST_F(SimServerTest, CardEventsAndTheToolkitStart) {
    Create();
    FirstEventDone();
    Status(SIM_EVT_CARD, SIMUPL_SIM_CONNECTED_INDICATION);
    // No CL_START was sent in this case, so the single start message comes from the card's
    // connection.
    EXPECT_EQ(g_upl, (std::vector<std::uint16_t>{0x119A}));
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEE, 0x63, 0x37, 1, 1}}));
    Status(SIM_EVT_CARD, SIMUPL_PIN_RIGHTS_GRANTED_I);
    Status(SIM_EVT_CARD, SIMUPL_INIT_STATUS_FAIL);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEE, 0x63, 0x3A, 1, 1}, {0, 0xEE, 0x63, 0x3C, 1, 1}}));
    // The other two card events are indicated with 0xEE but do not start the upper layer again.
    EXPECT_EQ(g_upl.size(), 1u);
    // The toolkit's start-up result in state 8 is followed by 0xED.
    Status(0x072D, 0xC2);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x49, 0x0C, 1, 1}}));
    // The 0xED message needs the ready state, so the server is brought to state 8 and the report
    // is given before the toolkit's result is repeated.
    Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
    MtcReport(4);
    Indications();
    Status(0x072D, 0xC1);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x49, 0x0B, 8, 1}, {0, 0xED, 5, 0x0B, 8, 1}}));
}

// ---- First event, card identity, ICCID ----

TEST_F(SimServerTest, FirstEventSendsLanguagesAndEmergencyCodes) {
    sim_srv_service_install(S::SimPreferredLanguage, &Fake_Class);
    sim_srv_service_install(S::CommonGSM, &Fake_Class);
    // Six languages announced: four are sent.
    g_language_answer = {0, 0x20, 0x2E, 0x01, 6, 'e', 'd', 'f', 'i', 's', 'n'};
    // Four header bytes and 40 bytes of codes. The indication puts the codes at offset 8, so byte
    // 4 of this answer lands at 8 and byte 43 at 47, which makes 48 bytes in all.
    g_codes_answer.assign(44, 0);
    g_codes_answer[3] = 0x01;
    for (unsigned i = 0; i < 40; ++i) g_codes_answer[4 + i] = static_cast<std::uint8_t>(i + 1);
    Create();
    // The card read event does not count as the first.
    Event(SIM_EVT_CARD_READ, 1, 2);
    EXPECT_TRUE(Indications().empty());
    Status(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    const auto inds = Indications();
    ASSERT_EQ(inds.size(), 4u);
    EXPECT_EQ(inds[0], (Bytes{0, 0xEF, 0x01, 0x02, 1, 1}));
    // The status 0x01 is taken over from the service's answer. The count at offset 8 is limited to
    // 4 although the answer announces 6, and just that many language bytes follow.
    EXPECT_EQ(inds[1], (Bytes{0, 0xEF, 0x46, 0x01, 1, 1, 0, 0, 4, 'e', 'd', 'f', 'i'}));
    ASSERT_EQ(inds[2].size(), 48u);
    EXPECT_EQ(Bytes(inds[2].begin(), inds[2].begin() + 6), (Bytes{0, 0xEF, 0x47, 0x01, 1, 1}));
    EXPECT_EQ(inds[2][8], 1);
    EXPECT_EQ(inds[2][47], 40);
    EXPECT_EQ(inds[3], (Bytes{0, 0xEF, 5, 0x27, 3, 1}));
    // Only once.
    Status(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    // What remains is the status indication: the state is already 3 and the first event is past.
    EXPECT_EQ(Indications().size(), 1u);

    // A short answer: what it lacks reads as 0.
    g_language_answer = {0, 0x20, 0x2E, 0x24};
    g_codes_answer = {0, 0x3E, 0xFA, 0x01, 0x11};
    Create();
    Event(0x0726, 0x11);
    const auto short_inds = Indications();
    ASSERT_EQ(short_inds.size(), 3u);  // the status indication first
    // The answer ends after its status 0x24, so the count and the four language bytes are 0. The
    // indication keeps its full length.
    EXPECT_EQ(short_inds[1], (Bytes{0, 0xEF, 0x46, 0x24, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(short_inds[2][8], 0x11);
    EXPECT_EQ(short_inds[2][9], 0);
}

TEST_F(SimServerTest, CardIdentity) {
    // The identity is kept in a persistent record, so the case works in a folder of its own and
    // starts the store itself.
    PmmTestFolder folder;
    pmm_init();
    sim_srv_service_install(S::ADN_NumberReq, &Fake_Class);
    sim_srv_service_install(S::FDN_NumberReq, &Fake_Class);

    // No IMSI held: another card, nothing stored.
    Create();
    FirstEventDone();
    Status(SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK);
    EXPECT_EQ(sim_srv_card_identity_get(), SIM_SRV_OTHER_CARD);
    std::uint8_t stored[8];
    EXPECT_NE(pmm_record_read(SIM_SRV_PMM_GROUP, SIM_SRV_IDENTITY_RECORD, 0, 8, stored), PMM_OK);
    // Both number services were told.
    unsigned told = 0;
    // Counts just the hook with a1 equal to 1, because the fakes log other events in the same
    // list.
    for (const Call& c : g_calls) told += c.event == SERVICE_HOOK_2 && c.a1 == 1;
    EXPECT_EQ(told, 2u);
    auto inds = Indications();
    ASSERT_EQ(inds.size(), 2u);
    EXPECT_EQ(inds[0], (Bytes{0, 0xEF, 0x0D, 0x0B, 1, 1}));
    EXPECT_EQ(inds[1], (Bytes{0, 0xEF, 5, 0x27, 8, 1}));
    MtcReport(4);
    inds = Indications();
    ASSERT_EQ(inds.size(), 2u);
    // The result of the card comparison waits for the report and comes ahead of the copied status
    // indication.
    EXPECT_EQ(inds[0], (Bytes{0, 0xEF, 5, SIM_SRV_OTHER_CARD, 8, 1}));
    EXPECT_EQ(inds[1], (Bytes{0, 0xEF, 0x0D, 0x0B, 8, 1}));

    // A card with IMSI and ICCID: stored; the next start-up finds it again,
    // also when the ready report comes in state 8.
    g_imsi_held = g_iccid_held = true;
    std::uint8_t value[8];
    ASSERT_TRUE(sim_srv_card_identity_value(value));
    // The first start finds no stored value, reports another card and stores this one. The second
    // start compares with that record and reports the same card.
    for (int start = 0; start < 2; ++start) {
        Create();
        FirstEventDone();
        Status(SIM_EVT_INIT, UI_SIM_INIT_OK);
        Indications();
        Status(SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK);
        EXPECT_EQ(sim_srv_card_identity_get(), start == 0 ? SIM_SRV_OTHER_CARD : SIM_SRV_SAME_CARD);
        // No state change: only the status indication at once.
        EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x0D, 0x0B, 8, 1}}));
        ASSERT_EQ(pmm_record_read(SIM_SRV_PMM_GROUP, SIM_SRV_IDENTITY_RECORD, 0, 8, stored), PMM_OK);
        EXPECT_EQ(Bytes(stored, stored + 8), Bytes(value, value + 8));
    }
    // Another IMSI: another card. Without an ICCID the value uses zeros.
    g_imsi[8] ^= 0x10;
    g_iccid_held = false;
    std::uint8_t other[8];
    ASSERT_TRUE(sim_srv_card_identity_value(other));
    // Two changes meet in this byte: the flipped IMSI bit gives 0x10, and the missing ICCID takes
    // away its byte 7, 0x98, so the values differ by 0x88. Bytes 0 and 3 differ by the ICCID's
    // bytes alone, 0x98 and 0x10.
    EXPECT_EQ(other[7] ^ value[7], 0x10 ^ 0x98);
    EXPECT_EQ(other[0] ^ value[0], 0x98);
    EXPECT_EQ(other[3] ^ value[3], 0x10);
    Create();
    FirstEventDone();
    Status(SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK);
    EXPECT_EQ(sim_srv_card_identity_get(), SIM_SRV_OTHER_CARD);
    // Restores the shared IMSI for later cases.
    g_imsi[8] ^= 0x10;
    pmm_stop();
}

TEST_F(SimServerTest, IccidComparison) {
    const struct {
        std::uint8_t held, sent;
    } cases[] = {{0x49, 0x49}, {0x4A, 0x4A}, {0, 0x24}};
    // A held result of 0 is sent as 0x24, and the other values pass unchanged. The first
    // indication waits for the report, and the second goes out at once because sending is enabled
    // by then.
    for (const auto& c : cases) {
        Create();
        FirstEventDone();
        g_comparison = c.held;
        Event(SIM_EVT_ICCID_COMPARISON);
        EXPECT_EQ(server->iccid_comparison, c.sent);
        EXPECT_TRUE(Indications().empty());
        MtcReport(4);
        EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, c.sent, 1, 1}}));
        Event(SIM_EVT_ICCID_COMPARISON);
        EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 5, c.sent, 1, 1}}));
    }
}

// ---- Helpers ----

TEST_F(SimServerTest, StatusIndicationAndSendOrQueue) {
    Create();
    FirstEventDone();
    auto* svc = static_cast<Service*>(sim_srv_service(S::Default));
    sim_srv_status_ind(svc, 0x0F, 0x0B);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x0F, 0x0B, 1, 1}}));
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    m[0] = 0, m[1] = 0x02, m[2] = 7;
    // The 1 selects a send to a resource, here 0x02, instead of an indication. The message then
    // belongs to the server, which holds it until the report.
    sim_srv_send_or_queue(server, 1, 0x02, m);
    EXPECT_TRUE(g_sent.empty());
    MtcReport(4);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(g_sent[0].to_resource);
    EXPECT_EQ(g_sent[0].resource, 0x02);
    EXPECT_EQ(g_sent[0].bytes, (Bytes{0, 0x02, 7}));
}

TEST_F(SimServerTest, StringsPackAndUnpack) {
    // The long entries test the limit of 254 characters. With the closing zero that makes 255, the
    // largest length a byte can hold, so the string of 300 is cut.
    const struct {
        std::string one, two;
    } cases[] = {{"", ""}, {"Operator", "Net"}, {std::string(254, 'a'), "b"}, {std::string(300, 'c'), ""}};
    for (const auto& c : cases) {
        const std::uint16_t n = sim_srv_strings_size(c.one.c_str(), c.two.c_str());
        std::uint8_t* m = CM_KMFMes_Alloc(n);
        // Filled with 0xEE so that a closing zero the packing left out would show when the strings
        // are unpacked.
        std::memset(m, 0xEE, n);
        sim_srv_strings_pack(m, c.one.c_str(), c.two.c_str());
        const std::size_t one = c.one.size() < 254 ? c.one.size() : 254;
        EXPECT_EQ(m[8], one + 1);
        EXPECT_EQ(m[9], c.two.size() + 1);
        // Ten bytes come before the text, and each character takes two. "Operator" and "Net" need
        // 10 + 2 * (9 + 4) = 36 bytes.
        EXPECT_EQ(n, 10 + 2 * (one + 1 + c.two.size() + 1));
        char a[300], b[300];
        ASSERT_EQ(sim_srv_strings_unpack(m, a, b, sizeof a), 1);
        EXPECT_EQ(std::string(a), c.one.substr(0, one));
        EXPECT_EQ(std::string(b), c.two);
        CM_KMFMes_Free(m);
    }
    // Lengths beyond the message and outputs smaller than the strings.
    std::uint8_t* m = CM_KMFMes_Alloc(14);
    std::memset(m, 0, 14);
    // Both lengths claim 200 characters, but the 14 bytes leave room for (14 - 10) / 2 = 2. The
    // first string takes both and becomes "xy", and nothing is left for the second.
    m[8] = 200;
    m[9] = 200;
    m[10] = 'x';
    m[12] = 'y';
    char a[4] = "zzz", b[4] = "zzz";
    ASSERT_EQ(sim_srv_strings_unpack(m, a, b, sizeof a), 1);
    EXPECT_EQ(std::string(a), "xy");
    EXPECT_EQ(std::string(b), "");
    const char small_two[] = "abcdef";
    CM_KMFMes_Free(m);
    m = CM_KMFMes_Alloc(sim_srv_strings_size("", small_two));
    sim_srv_strings_pack(m, "", small_two);
    ASSERT_EQ(sim_srv_strings_unpack(m, a, b, sizeof a), 1);
    // The output has four bytes, so three characters and the closing zero fit.
    EXPECT_EQ(std::string(b), "abc");
    CM_KMFMes_Free(m);
    // Nine bytes end before the second length byte at offset 9, so there is nothing to unpack and
    // the call returns 0.
    m = CM_KMFMes_Alloc(9);
    EXPECT_EQ(sim_srv_strings_unpack(m, a, b, sizeof a), 0);
    CM_KMFMes_Free(m);
}

TEST_F(SimServerTest, CodeRequestsAreWipedBeforeTheyAreFreed) {
    const struct {
        Bytes request;
        bool wiped;
    } cases[] = {
        {{1, 0x01, 0x01, '1', '2', '3', '4', 0}, true}, {{1, 0x03, 0x02, '1', 0, '2', 0}, true},
        {{1, 0x05, 0x01, '1', 0}, true},                {{1, 0x07, 0x01, '8', 0, '1', 0}, true},
        {{1, 0x09, 0x01, '1'}, false},                  {{1, 0x1D, 0x2D}, false},
        {{1}, false},
    };
    for (const auto& c : cases) {
        // Four extra bytes of 0xEE stand behind the payload, to show that the wipe stops at the
        // message's length.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(c.request.size() + 4));
        std::memset(m, 0xEE, c.request.size() + 4);
        std::memcpy(m, c.request.data(), c.request.size());
        CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(c.request.size()));
        EXPECT_EQ(sim_srv_request_wipe(m), c.wiped);
        const Bytes after(m, m + c.request.size());
        // The whole payload becomes 0, its first three bytes included, so whatever an answer needs
        // from the request has to be read before the wipe.
        EXPECT_EQ(after, c.wiped ? Bytes(c.request.size(), 0) : c.request);
        EXPECT_EQ(m[c.request.size()], 0xEE);  // nothing past the payload
        sim_srv_request_free(m);
    }
}

TEST_F(SimServerTest, MessageTracesKeepCodesOut) {
    sim_srv_service_install(S::PINCodeReq, &Fake_Class);
    Create();
    FirstEventDone();
    mon_capture_begin();
    mon_capture_component(0x24, true, true);
    Request({1, 0x01, 0x01, '4', '3', '2', '1', 0});
    Request({2, 0x07, 0x01, '1', '2', '3', '4', '5', '6', '7', '8', 0, '1', '1', 0});
    Request({3, 0x1D, 0x2D});
    std::vector<Bytes> in, out;
    for (const MonCaptured& t : mon_capture_take()) {
        if (t.id == 0x240000) in.push_back(t.data);
        if (t.id == 0x240001) out.push_back(t.data);
    }
    // The two code requests are traced with their first four bytes, while 0x1D is traced in full.
    EXPECT_EQ(in, (std::vector<Bytes>{{1, 0x01, 0x01, '4'}, {2, 0x07, 0x01, '1'}, {3, 0x1D, 0x2D}}));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (Bytes{1, 0x02, 0x01, 0x01}));
    EXPECT_EQ(out[2], (Bytes{3, 0x1E, 0x2D, 0xFB, 1, 1}));
    // Without the data trace: the message id and the next byte, or two.
    mon_capture_component(0x24, true, false);
    Request({4, 0x1D, 0x2D, 9});
    std::vector<Bytes> plain;
    for (const MonCaptured& t : mon_capture_take()) plain.push_back(t.data);
    // The first byte of the message is left out here. The request shows its id and service type,
    // and the answer shows its status 0xFB as well.
    EXPECT_EQ(plain, (std::vector<Bytes>{{0x1D, 0x2D}, {0x1E, 0x2D, 0xFB}}));
    mon_capture_end();
    NextReply();
}

}  // namespace

}  // namespace sim_server_test
