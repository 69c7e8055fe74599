// The tests' SIM server as a framework object on resource 9 in a phone
// task, asked by a real request-handler server of the same task: the read
// answer reaches the waiting handler by its transaction id, a held answer
// only once released, a failed record with its status.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_sim_server.h"
#include "isbc.h"
#include "kmf_msg.h"
#include "server_scenario.h"

namespace fake_sim_server_task_test {
namespace {

using srvt::Bytes;
using srvt::kClient;

constexpr std::uint8_t kResource = 0x62;
constexpr std::uint16_t kObject = 0x2A;
constexpr std::uint16_t kSimObject = 0x2B;

ISBC g_srv;
fakesim::Server* g_sim;
fakesim::ServerObject g_sim_object;

std::uint8_t* Make(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// 0x01 {tid, 0x01, list, index}: reads the record from resource 9 and
// answers {tid, 0x02, the SIM server's answer}.
OocWord ReadRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<IHandler*>(o);
    if (h->step == 0) {
        sbc_request_send(&g_srv, fakesim::kResource, Make(fakesim::ReadRequest(0, h->message[2], h->message[3])),
                         nullptr);
        return SBC_STEP_WAIT;
    }
    Bytes reply = {h->tid, 0x02};
    const std::uint32_t n = kmf_payload_available(h->message);
    reply.insert(reply.end(), h->message, h->message + n);
    sbc_response_send(&g_srv, h->requester, Make(reply));
    return SBC_STEP_DONE;
}
// 0x03: the fake's answers wait from now on; 0x05: the oldest is released.
OocWord Hold(void*, std::uint8_t*, std::uint16_t) {
    g_sim->answer_at_once(false);
    return 0;
}
OocWord Release(void*, std::uint8_t*, std::uint16_t) {
    g_sim->release();
    return 0;
}

const OocEvent kReadEvents[] = {{IHANDLER_RUN, ReadRun}, {0, nullptr}};
const OocClass kReadClass = {&kReadClass, &IHandler_Class, kReadEvents, 1, sizeof(IHandler), "Read"};
const PbReqRoute kRoutes[] = {
    {&kReadClass, kResource << 8 | 0x01, SBC_ROUTE_PER_REQUEST, 0},
    {reinterpret_cast<const void*>(Hold), kResource << 8 | 0x03, SBC_ROUTE_FUNCTION, 0},
    {reinterpret_cast<const void*>(Release), kResource << 8 | 0x05, SBC_ROUTE_FUNCTION, 0},
    {nullptr, 0, 0, 0},
};
const SbcRouteTable kTable = {{0, 0, 0, 0, 0, 0, kResource, kObject}, kRoutes};
const OocEvent kServerEvents[] = {{0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ISBC_Class, kServerEvents, 0, sizeof(ISBC), "TestSBC"};
const CM_StartEntry kStart[] = {{0, 0, nullptr}};

void Prepare() {
    g_sim = new fakesim::Server;
    g_sim->set(fakesim::kAdn, 2, u"Ann", u"123");
    g_sim->fail(fakesim::kAdn, 5, 44);
    g_sim->answer_at_once(true);
    fakesim::server_object_make(&g_sim_object, g_sim, kSimObject);
    g_srv = ISBC{};
    g_srv.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kServerClass, &g_srv, ooc_ptr(&kTable), 0);
    CM_ComMgr_SetReady(&g_srv);
}

Bytes Reply(std::uint8_t tid, const Bytes& answer) {
    Bytes b = {tid, 0x02};
    b.insert(b.end(), answer.begin(), answer.end());
    return b;
}

void Script() {
    srvt::send(kResource, {0x41, 0x01, fakesim::kAdn, 2});
    EXPECT_EQ(srvt::next_to(kClient).bytes, Reply(0x41, fakesim::Record(1, 0x10, 7, 1, 2, u"Ann", u"123")));
    srvt::send(kResource, {0x42, 0x01, fakesim::kAdn, 5});
    EXPECT_EQ(srvt::next_to(kClient).bytes, Reply(0x42, {2, 0x10, 7, 44, 0, 5, 0, 0, 0, 0}));

    // Held: nothing comes until the release.
    srvt::send(kResource, {0x43, 0x03});
    srvt::send(kResource, {0x44, 0x01, fakesim::kAdn, 2});
    srvt::wait_ticks(40);
    EXPECT_TRUE(srvt::pending().empty());
    srvt::send(kResource, {0x45, 0x05});
    EXPECT_EQ(srvt::next_to(kClient).bytes, Reply(0x44, fakesim::Record(3, 0x10, 7, 1, 2, u"Ann", u"123")));
    EXPECT_TRUE(srvt::pending().empty());
}

TEST(FakeSimOnResource9, AServerBaseInTheSameTaskGetsItsAnswersByTransactionId) {
    EXPECT_EQ(srvt::run(kStart, Script, Prepare), 0);
}

}  // namespace
}  // namespace fake_sim_server_task_test
