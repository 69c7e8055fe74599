// The information numbers service's stand-in in the SIM server: the server
// creates it in its slot with 0x34B3, routes a request for an entry to it in
// the ready state and it answers 0x38 with status 0x24; the upper layer's
// reports reach it and nothing answers them. The server runs on the
// framework calls of the case (a requester that keeps its replies), in a
// phone task so that it has the phone's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "InfoNumService.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "sim_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> g_sent;  // indications and sends to resources

Bytes Payload(const std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }
void PortInd(void*, std::uint8_t* m) {
    g_sent.push_back(Payload(m));
    CM_KMFMes_Free(m);
}
int PortToResource(std::uint8_t, void*, std::uint8_t* m) {
    g_sent.push_back(Payload(m));
    CM_KMFMes_Free(m);
    return 0;
}
void PortAck(void*, int) {}
std::uint16_t PortRegister(void*, std::uint16_t, std::uint8_t) { return 1; }
void PortSubscriptions(void*, const std::uint16_t* const*) {}
std::uint16_t PortUnregister(void*) { return 0; }
const SimSrvPorts kPorts = {PortInd, PortToResource, PortAck, PortRegister, PortSubscriptions, PortUnregister};
void UplSend(std::uint16_t) {}

struct Requester {
    ConnLayer cl;
    std::vector<Bytes> replies;
    int references;
};
Requester g_requester;
OocWord ReqReply(void* o, std::uint16_t, OocWord from, OocWord msg, OocWord) {
    EXPECT_EQ(ooc_as<void>(from), sim_srv_server());
    auto* m = ooc_as<std::uint8_t>(msg);
    static_cast<Requester*>(o)->replies.push_back(Bytes(m, m + CM_KMFMes_GetLength(m)));
    CM_KMFMes_Free(m);
    return 0;
}
OocWord ReqDuplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
OocWord ReqRelease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
const OocEvent kReqEvents[] = {
    {CL_SEND_RESPONSE, ReqReply}, {CL_DUPLICATE, ReqDuplicate}, {CL_RELEASE, ReqRelease}, {0, nullptr}};
const OocClass kRequesterClass = {&kRequesterClass, &ConnLayer_Class, kReqEvents, 0, sizeof(Requester), "Req"};

void Request(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ooc_send(sim_srv_server(), CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m),
             static_cast<OocWord>(SIM_SRV_RESOURCE << 8 | b[1]));
}

void Scenario() {
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(UplSend);
    info_num_service_standin_install();
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    auto* service = static_cast<InfoNumService*>(sim_srv_service(SimSrvSlot::InfoNumService));
    EXPECT_EQ(service->cl.cls, &InfoNumService_Class);
    EXPECT_EQ(service->server, server);
    EXPECT_NE(service->queue, nullptr) << "the service shares the request queue";
    g_requester.cl = ConnLayer{&kRequesterClass, 0x31, 0, 0};

    // The upper layer's first report out of the way (the server's first
    // event sends its own indications).
    ooc_send(server, 0x1290, 0, 0, 0);
    server->state = SIM_SRV_STATE_READY;
    g_sent.clear();
    const std::uint32_t blocks = kt::live_blocks();

    const struct {
        const char* what;
        Bytes request;
    } requests[] = {
        {"next entry", {7, 0x37, 0x0C, 0, 3, 0x01, 1, 0}},
        {"parent of the first", {0x80, 0x37, 0x0C, 0, 0, 0x10, 0, 1}},
        {"the header only", {9, 0x37, 0x0C}},
    };
    for (const auto& c : requests) {
        Request(c.request);
        ASSERT_EQ(g_requester.replies.size(), 1u) << c.what;
        EXPECT_EQ(g_requester.replies[0], (Bytes{c.request[0], 0x38, 0x0C, 0x24, 0, 0, 0, 0, 0})) << c.what;
        g_requester.replies.clear();
        EXPECT_EQ(g_requester.references, 0) << c.what << ": the proxy released";
        EXPECT_EQ(kt::live_blocks(), blocks) << c.what;
    }
    // The read completion and the file report: taken, nothing goes out.
    ooc_send(server, 0x0729, 0xAA, 0, 0);
    ooc_send(server, 0x0728, 0x0B, 0, 0);
    EXPECT_TRUE(g_requester.replies.empty());
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(kt::live_blocks(), blocks);

    ooc_send0(server, OOC_FINALIZE);
    sim_srv_service_install(SimSrvSlot::InfoNumService, nullptr);
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    kt::finish();
}

TEST(InfoNumServiceStandin, AnswersEveryEntryRequestNotAvailable) {
    kt::Tables t;
    t.task(fwt::kTaskX, "TASK_X", Scenario, 10, 16, 4);
    kt::resume_order({fwt::kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
