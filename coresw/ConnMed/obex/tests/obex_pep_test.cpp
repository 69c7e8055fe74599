// The OBEX pipe end point and the machines that make its pipe, in the
// started phone OS: the real server in OBEX_TASK, the link layer's pipe
// controller, and the test task playing the peer's pipe end point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "obex_harness.h"
#include "obex_pep.h"
#include "obex_server.h"
#include "os_mem.h"
#include "zn.h"

namespace {

using obh::Bytes;
using obh::Who;

constexpr std::uint16_t kFrame = 300;

// The first session of the list, read in OBEX_TASK.
ObexSession* First() { return obex_mhr() ? obex_mhr()->sessions : nullptr; }
ObexInstance* FirstInstance() { return First() ? First()->instance : nullptr; }

struct PepView {
    bool exists = false;
    std::uint16_t pep_state = 0, create_state = 0, left = 0, frame_size = 0;
    std::uint8_t handle = 0, wait = 0, flow_stopped = 0;
    bool buffer = false;
};
PepView View() {
    return obh::obex_read<PepView>([] {
        PepView v;
        ObexInstance* i = FirstInstance();
        if (!i) return v;
        v.exists = true;
        v.pep_state = i->pep.machine.current;
        v.create_state = i->kmf.machines[OBEX_SM_PIPE_CREATE].current;
        v.left = i->pep.left;
        v.frame_size = i->pep.frame_size;
        v.handle = i->pep.pipe_handle;
        v.wait = First()->wait;
        v.flow_stopped = i->pep.flow_stopped;
        v.buffer = i->pep.send_buffer != nullptr;
        return v;
    });
}

bool IsStatus(const obh::Received& r, std::uint8_t byte4, std::uint8_t byte7) {
    return r.key == 0xD960 && obh::pb(r.bytes, 3) == 5 && obh::pb(r.bytes, 4) == byte4 &&
           (byte4 == 1 || obh::pb(r.bytes, 7) == byte7);
}

// The peer's end point announced; the pipe created, its frame size asked and
// answered with `frame`, the peer stopped, the pipe enabled and the peer
// released. Returns the pipe handle (0xFF on failure).
std::uint8_t PipeUp(std::uint16_t frame) {
    if (!obh::peer_name_add(obh::kMediaModuleName)) return 0xFF;
    const auto query = obh::take(Who::Peer, [](const obh::Received& r) { return IsStatus(r, 1, 0); });
    if (!query) {
        ADD_FAILURE() << "no frame size query";
        return 0xFF;
    }
    const std::uint8_t h = obh::pb(query->bytes, 2);
    obh::peer_frame_size(h, frame);
    if (!obh::take(Who::Peer, [](const obh::Received& r) { return IsStatus(r, 0, 2); })) {
        ADD_FAILURE() << "the pipe was not released";
        return 0xFF;
    }
    obh::settle();
    obh::clear(Who::Peer);
    return h;
}

// A packet of `n` bytes in phone memory, byte i = i * 7 + 1.
std::uint8_t* Packet(std::uint16_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(n));
    for (std::uint16_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return p;
}
Bytes PacketBytes(std::uint16_t n) {
    Bytes b(n);
    for (std::uint16_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}
// Hands a packet to the first session's end point (in OBEX_TASK); its bytes
// left once the send has run.
std::uint16_t Hand(std::uint16_t n) {
    return obh::obex_read<std::uint16_t>([n] {
        ObexInstance* i = FirstInstance();
        if (!i) return std::uint16_t{0xFFFF};
        ooc_send(&i->pep, OBEX_PEP_SEND, ooc_ptr(Packet(n)), n, 0);
        return i->pep.left;
    });
}

// ---- The pipe-create sequence against the pipe controller ----

void CreateBody() {
    obh::start();
    ASSERT_TRUE(obh::peer_name_add(obh::kMediaModuleName));
    // What reaches the peer's end point, in order: the connect request, the
    // created notice, the frame size query.
    const auto connect = obh::take(Who::Peer, obh::key_is(0xD940));
    ASSERT_TRUE(connect);
    const std::uint8_t h = obh::pb(connect->bytes, 2);
    EXPECT_EQ(obh::pb(connect->bytes, 3), 0) << "the pipe is created disabled";
    const auto query = obh::take(Who::Peer, [](const obh::Received& r) { return IsStatus(r, 1, 0); });
    ASSERT_TRUE(query);
    EXPECT_EQ(obh::pb(query->bytes, 2), h);
    EXPECT_EQ(query->bytes[6], obh::kPeerObject) << "the query goes to the peer's end point";
    PepView v = View();
    EXPECT_EQ(v.pep_state, 2) << "ConDisabled";
    EXPECT_EQ(v.handle, h);
    EXPECT_EQ(v.create_state, 3) << "PC_WaitFrameSzInd";
    EXPECT_FALSE(zn_pipe_enabled_for_test(h));

    // The frame size: the peer is stopped, the pipe enabled (both end points
    // asked), then released; the pipe-create machine is back in PC_Idle.
    obh::peer_frame_size(h, kFrame);
    const auto stop = obh::take(Who::Peer, [](const obh::Received& r) { return IsStatus(r, 0, 1); });
    ASSERT_TRUE(stop);
    const auto enable = obh::take(Who::Peer, obh::key_is(0xD946));
    ASSERT_TRUE(enable);
    const auto go = obh::take(Who::Peer, [](const obh::Received& r) { return IsStatus(r, 0, 2); });
    ASSERT_TRUE(go);
    obh::settle();
    v = View();
    EXPECT_EQ(v.frame_size, kFrame);
    EXPECT_EQ(v.pep_state, 3) << "ConEnabled";
    EXPECT_EQ(v.create_state, 1) << "PC_Idle";
    EXPECT_EQ(v.wait, OBEX_WAIT_CLIENT_CONNECT_REQ) << "the session waits for its user's connect";
    EXPECT_TRUE(zn_pipe_enabled_for_test(h));
    // The order as the peer saw it.
    std::vector<std::uint8_t> order;
    for (const auto* r : {&*connect, &*query, &*stop, &*enable, &*go}) order.push_back(obh::id(r->bytes));
    EXPECT_EQ(order, (std::vector<std::uint8_t>{0x40, 0x60, 0x60, 0x46, 0x60}));
}

TEST(ObexPipeEnd, PipeCreateSequenceAgainstThePipeController) { EXPECT_EQ(obh::run(CreateBody), 0); }

// ---- Sending in frame-size parts, one per turn of the task ----

void PartsBody() {
    obh::start();
    const std::uint8_t h = PipeUp(kFrame);
    ASSERT_NE(h, 0xFF);
    // The first part goes out in the handing over's own turn, the others
    // each after a continuation message of their own.
    EXPECT_EQ(Hand(1000), 700);
    std::vector<std::uint16_t> seen;
    for (int turns = 0; turns < 20; ++turns) {
        const std::uint16_t left = View().left;
        if (seen.empty() || seen.back() != left) seen.push_back(left);
        if (left == 0) break;
    }
    for (std::uint16_t left : seen) {
        EXPECT_TRUE(left == 700 || left == 400 || left == 100 || left == 0) << left;
    }
    std::vector<std::size_t> sizes;
    Bytes all;
    while (all.size() < 1000) {
        const auto m = obh::take(Who::Peer, obh::key_is(0xD920));
        ASSERT_TRUE(m);
        EXPECT_EQ(obh::pb(m->bytes, 2), h);
        EXPECT_EQ(obh::pb(m->bytes, 0), 0) << "transaction 0";
        sizes.push_back(obh::payload_size(m->bytes) - 3);
        all.insert(all.end(), m->bytes.begin() + 11, m->bytes.end());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{300, 300, 300, 100}));
    EXPECT_EQ(all, PacketBytes(1000));
    const PepView v = View();
    EXPECT_FALSE(v.buffer);
    EXPECT_EQ(v.wait, OBEX_WAIT_NONE);

    // Limits of the frame size: one byte under, at and over it.
    for (std::uint16_t n : {std::uint16_t{kFrame - 1}, kFrame, std::uint16_t{kFrame + 1}}) {
        Hand(n);
        std::vector<std::size_t> got;
        std::size_t total = 0;
        while (total < n) {
            const auto m = obh::take(Who::Peer, obh::key_is(0xD920));
            ASSERT_TRUE(m);
            got.push_back(obh::payload_size(m->bytes) - 3);
            total += got.back();
        }
        std::vector<std::size_t> want{std::min<std::size_t>(n, kFrame)};
        if (n > kFrame) want.push_back(n - kFrame);
        EXPECT_EQ(got, want) << n;
    }
}

TEST(ObexPipeEnd, ThousandBytesGoAsFrameSizePartsOnePerTurn) { EXPECT_EQ(obh::run(PartsBody), 0); }

// ---- Report when sent, and the flow released after the last part ----

void ReportBody() {
    obh::start();
    const std::uint8_t h = PipeUp(kFrame);
    ASSERT_NE(h, 0xFF);
    const std::uint8_t id = obh::obex_read<std::uint8_t>([] { return First() ? First()->id : std::uint8_t{0}; });
    obh::record_active(id);
    obh::events_clear();
    obh::in_obex([] {
        ObexInstance* i = FirstInstance();
        if (!i) return;
        i->pep.release_after_send = 1;
        ooc_send(&i->pep, OBEX_PEP_REPORT_SENT, 0, 0, 0);
    });
    EXPECT_EQ(Hand(400), 100);
    for (int i = 0; i < 10 && obh::obex_read<int>([] { return FirstInstance() ? FirstInstance()->pep.left : -1; });
         ++i) {
    }
    obh::settle();
    // The release follows the last part; the active machine hears once that
    // the packet is out.
    std::vector<std::uint16_t> keys;
    for (const auto& r : obh::received(Who::Peer)) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0xD920, 0xD920, 0xD960}));
    EXPECT_EQ(obh::peer_data_taken(400), PacketBytes(400));
    const auto go = obh::take(Who::Peer, [](const obh::Received& r) { return IsStatus(r, 0, 2); });
    ASSERT_TRUE(go);
    EXPECT_EQ(obh::pb(go->bytes, 2), h);
    std::size_t reports = 0;
    for (const obh::Event& e : obh::events()) reports += !e.pep && e.event == OBEX_EV_DATA_SENT;
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(obh::obex_read<int>([] { return FirstInstance() ? FirstInstance()->pep.release_after_send : -1; }),
              0);
    // A second packet without the flags: no report, no release.
    obh::events_clear();
    Hand(10);
    EXPECT_EQ(obh::peer_data_taken(10).size(), 10u);
    obh::settle();
    for (const obh::Event& e : obh::events()) EXPECT_NE(e.event, OBEX_EV_DATA_SENT);
    for (const auto& r : obh::received(Who::Peer)) EXPECT_FALSE(IsStatus(r, 0, 2));
}

TEST(ObexPipeEnd, ReportWhenSentAndFlowReleasedAfterTheLastPart) { EXPECT_EQ(obh::run(ReportBody), 0); }

// ---- A stopped flow ----

void FlowBody() {
    obh::start();
    const std::uint8_t h = PipeUp(kFrame);
    ASSERT_NE(h, 0xFF);
    obh::peer_flow(h, 1);
    obh::settle();
    ASSERT_EQ(View().flow_stopped, 1);
    std::uint32_t released_at = 0;
    {
        kt::ClockHold hold;
        EXPECT_EQ(Hand(100), 100) << "nothing goes out while the peer holds the flow";
        PepView v = View();
        EXPECT_EQ(v.wait, OBEX_PEP_SEND_TIMER);
        EXPECT_EQ(obh::timer_left(OBEX_PEP_SEND_TIMER), 2u);
        // The peer releases the flow; the packet waits for the timer.
        obh::peer_flow(h, 2);
        obh::settle();
        v = View();
        EXPECT_EQ(v.flow_stopped, 0);
        EXPECT_EQ(v.left, 100);
        const std::uint32_t left = obh::timer_left(OBEX_PEP_SEND_TIMER);
        EXPECT_GE(left, 1u);
        EXPECT_LE(left, 2u) << "the packet leaves within 2 ticks of the release";
        EXPECT_TRUE(obh::received(Who::Peer).empty() ||
                    obh::received(Who::Peer).back().key != 0xD920);
        released_at = os_hw_time_ms_get();
    }
    const auto m = obh::take(Who::Peer, obh::key_is(0xD920));
    ASSERT_TRUE(m);
    EXPECT_GE(m->at_ms, released_at);
    EXPECT_EQ(Bytes(m->bytes.begin() + 11, m->bytes.end()), PacketBytes(100));
    EXPECT_EQ(View().wait, OBEX_WAIT_NONE);
}

TEST(ObexPipeEnd, PacketOnAStoppedFlowLeavesWithinTwoTicksOfTheRelease) { EXPECT_EQ(obh::run(FlowBody), 0); }

// ---- Status indications from strangers ----

// A flow-stop status delivered to the end point's message-in as if the
// handler had passed it on, with the given sender and handle.
std::uint8_t StopFrom(std::uint8_t device, std::uint8_t object, std::uint8_t handle, std::uint16_t length,
                      std::uint8_t kind) {
    return obh::obex_read<std::uint8_t>([=] {
        ObexInstance* i = FirstInstance();
        if (!i) return std::uint8_t{0xEE};
        i->pep.flow_stopped = 0;
        std::uint8_t* p = CM_KMFMes_Alloc(length);
        std::memset(p, 0, length);
        std::uint8_t* hd = p - KMF_HEADER_SIZE;
        zn_resource_set(hd, ZN_RES_PIPE);
        zn_sender_set(hd, zn_address_make(device, object));
        zn_receiver_set(hd, zn_address_make(ZN_DEV_OWN, OBEX_OBJECT));
        p[1] = 0x60;
        p[2] = handle;
        if (length > 3) p[3] = 5;
        if (length > 4) p[4] = kind;
        if (length > 7) p[7] = kind == 1 ? 0 : 1;
        if (length > 8) p[8] = kind == 1 ? 0x40 : 0;
        ooc_send(&i->pep, CL_MESSAGE_IN, 0, ooc_ptr(p), 0xD960);
        return kind == 1 ? static_cast<std::uint8_t>(i->pep.frame_size == 0x40) : i->pep.flow_stopped;
    });
}

void StrangerBody() {
    obh::start();
    const std::uint8_t h = PipeUp(kFrame);
    ASSERT_NE(h, 0xFF);
    const auto peer = static_cast<std::uint8_t>(obh::kPeerObject);
    struct Case {
        const char* what;
        std::uint8_t device, object, handle;
        std::uint16_t length;
        std::uint8_t kind;
        std::uint8_t taken;
    };
    const Case cases[] = {
        {"the peer", ZN_DEV_OWN, peer, h, 9, 0, 1},
        {"the peer, without byte 8", ZN_DEV_OWN, peer, h, 8, 0, 1},
        {"the peer, without the flow state", ZN_DEV_OWN, peer, h, 7, 0, 0},
        {"another device", ZN_DEV_PEER, peer, h, 9, 0, 0},
        {"another object", ZN_DEV_OWN, static_cast<std::uint8_t>(peer + 1), h, 9, 0, 0},
        {"another pipe", ZN_DEV_OWN, peer, static_cast<std::uint8_t>(h + 1), 9, 0, 0},
        {"the peer's frame size", ZN_DEV_OWN, peer, h, 9, 1, 1},
        {"a frame size without its value", ZN_DEV_OWN, peer, h, 8, 1, 0},
        {"a frame size from another device", ZN_DEV_PEER, peer, h, 9, 1, 0},
    };
    for (const Case& c : cases) {
        obh::obex_read<int>([] {
            if (ObexInstance* i = FirstInstance()) i->pep.frame_size = kFrame;
            return 0;
        });
        EXPECT_EQ(StopFrom(c.device, c.object, c.handle, c.length, c.kind), c.taken) << c.what;
    }
    // A stranger's stop leaves the flow going: a packet goes out at once.
    StopFrom(ZN_DEV_PEER, peer, h, 9, 0);
    obh::obex_read<int>([] {
        if (ObexInstance* i = FirstInstance()) i->pep.frame_size = kFrame;
        return 0;
    });
    EXPECT_EQ(Hand(10), 0);
    EXPECT_TRUE(obh::take(Who::Peer, obh::key_is(0xD920)));
}

TEST(ObexPipeEnd, StatusFromAnotherDeviceObjectOrPipeIsIgnored) { EXPECT_EQ(obh::run(StrangerBody), 0); }

// ---- A disconnect while a packet is in flight ----

void DisconnectBody() {
    obh::start();
    obh::settle();
    const std::uint32_t before = obh::obex_read<std::uint32_t>([] { return kt::live_blocks(); });
    const std::uint8_t h = PipeUp(kFrame);
    ASSERT_NE(h, 0xFF);
    obh::peer_flow(h, 1);
    obh::settle();
    EXPECT_EQ(Hand(1000), 1000);
    EXPECT_TRUE(View().buffer);
    // The peer's end point goes: the pipe is removed, the end point
    // disconnected (the packet freed), the session removed.
    ASSERT_TRUE(obh::peer_name_remove(obh::kMediaModuleName));
    EXPECT_TRUE(obh::take(Who::Peer, obh::key_is(0xD942)));
    for (int i = 0; i < 50 && View().exists; ++i) obh::settle();
    EXPECT_FALSE(View().exists);
    // The retry timer finds nobody waiting.
    obh::timer_post(OBEX_PEP_SEND_TIMER);
    obh::settle();
    EXPECT_TRUE(obh::received(Who::Peer).empty() || obh::received(Who::Peer).back().key != 0xD920);
    EXPECT_EQ(obh::obex_read<std::uint32_t>([] { return kt::live_blocks(); }), before);
}

TEST(ObexPipeEnd, DisconnectFreesAPacketInFlight) { EXPECT_EQ(obh::run(DisconnectBody), 0); }

// ---- Frame size 0: nothing goes out until the pipe reports one ----

void NoFrameSizeBody() {
    obh::start();
    const std::uint8_t h = PipeUp(kFrame);
    ASSERT_NE(h, 0xFF);
    obh::obex_read<int>([] {
        if (ObexInstance* i = FirstInstance()) i->pep.frame_size = 0;
        return 0;
    });
    EXPECT_EQ(Hand(400), 400);
    obh::settle();
    EXPECT_EQ(View().left, 400);
    obh::peer_frame_size(h, 256);
    const Bytes all = obh::peer_data_taken(400);
    EXPECT_EQ(all, PacketBytes(400));
    EXPECT_EQ(View().frame_size, 256);
}

TEST(ObexPipeEnd, PacketWaitsForAFrameSize) { EXPECT_EQ(obh::run(NoFrameSizeBody), 0); }

// ---- The infrared client connection fails ----

struct FailCase {
    std::uint16_t event;
    OocWord arg;
    std::uint8_t result;
};

FailCase g_fail;

void ClientFailBody() {
    obh::start();
    // A local user opens an infrared client connection.
    obh::user_send({0x31, 0x01, 0x14, 0, 0, 0, 0, 0});
    const auto accepted = obh::take(Who::User, obh::key_is(0x3602));
    ASSERT_TRUE(accepted);
    const std::uint8_t id = obh::pb(accepted->bytes, 2);
    const std::uint16_t state = obh::obex_read<std::uint16_t>([] {
        ObexInstance* i = FirstInstance();
        return i ? i->kmf.machines[OBEX_SM_IR_CLIENT_CONNECT].current : std::uint16_t{0};
    });
    ASSERT_EQ(state, 2) << "IRWaitDiscvResp";
    obh::in_obex([] {
        ObexInstance* i = FirstInstance();
        if (!i) return;
        ooc_send(i->kmf.active, g_fail.event, g_fail.arg, 0, 0);
    });
    const auto result = obh::take(Who::User, obh::key_is(0x3603));
    ASSERT_TRUE(result);
    EXPECT_EQ(obh::pb(result->bytes, 0), 0x31) << "the user's transaction";
    EXPECT_EQ(obh::pb(result->bytes, 2), id);
    EXPECT_EQ(obh::pb(result->bytes, 8), g_fail.result);
    EXPECT_EQ(obh::payload_size(result->bytes), 12u);
    for (int i = 0; i < 20 && View().exists; ++i) obh::settle();
    EXPECT_FALSE(View().exists) << "the session is removed";
}

class ObexIrClientFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(ObexIrClientFail, ConnectResultAndTheSessionRemoved) {
    g_fail = GetParam();
    EXPECT_EQ(obh::run(ClientFailBody), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObexIrClientFail,
                         ::testing::Values(FailCase{OBEX_EV_IR_CLIENT_FAILED, 0, 105},
                                           FailCase{OBEX_EV_IR_CLIENT_FAILED, 3, 101}));

}  // namespace
