// Replays the received-frame fuzz target's seeds on a running kernel: frames
// built with the test peer's own codec (supervisory, information frames
// carrying IrLMP, IAS and TinyTP PDUs, UI, XID, SNRM, UA, TEST, FRMR) for
// several link set-ups, whole and cut short at every length. With
// R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written there,
// as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "irda_frame_fuzz.h"
#include "irda_harness.h"
#include "irda_peer.h"
#include "kernel_harness.h"
#include "seed_replay.h"

namespace {

using irpeer::Bytes;
constexpr std::uint8_t C = IRDA_FUZZ_CONN;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::vector<Bytes> frames() {
    using namespace irpeer;
    Params p;
    p.baud = 0x3E;
    p.max_turnaround = 1;
    p.data_size = 7;
    p.window = 1;
    p.add_bofs = 0x80;
    p.min_turnaround = 0x80;
    p.disconnect = 1;
    Bytes long_class = {0x84, 200};
    long_class.insert(long_class.end(), 10, 'A');
    return {
        lap_s(C, true, S_RR, 0, true),
        lap_s(C, false, S_RNR, 1, true),
        lap_s(C, true, S_REJ, 0, false),
        // Data to LSAP 2 (TinyTP), credit only, a connect to LSAP 2 with a
        // parameter block, to the IAS, and to an LSAP nobody serves.
        lap_i(C, true, 0, 0, true, lm_data(2, 0x12, ttp_data(1, text("hello")))),
        lap_i(C, false, 0, 0, true, lm_data(2, 0x13, ttp_data(3, {}))),
        lap_i(C, true, 0, 0, true, lm_control(2, 0x12, LM_CONNECT, 0, ttp_connect(4, 0x100, text("u")))),
        lap_i(C, true, 0, 0, true, lm_control(2, 0x12, LM_CONNECT, 0, {0x81, 0x07, 0x01, 0x05, 1, 2, 3, 4, 5})),
        lap_i(C, true, 0, 0, true, lm_control(2, 0x12, LM_CONNECT, 0, {0x81, 0x20, 0x01})),
        lap_i(C, true, 0, 0, true, lm_control(0, 0x11, LM_CONNECT, 0)),
        lap_i(C, true, 0, 0, true, lm_control(6, 0x14, LM_CONNECT, 0)),
        lap_i(C, true, 0, 0, true, lm_control(2, 0x12, LM_DISCONNECT, 1, text("bye"))),
        lap_i(C, true, 0, 0, true, lm_control(2, 0x12, 0x03, 0)),
        // IAS queries to the phone, one with a class length past the end.
        lap_i(C, true, 0, 0, true, lm_data(0, 0x11, ias_query("IrDA:OBEX", "IrDA:TinyTP:LsapSel"))),
        lap_i(C, true, 0, 0, true, lm_data(0, 0x11, ias_query("Device", "DeviceName"))),
        lap_i(C, true, 0, 0, true, lm_data(0, 0x11, long_class)),
        // IAS answers to the phone's client: integer, user string and
        // octet sequence claiming more than they hold.
        lap_i(C, false, 0, 0, true, lm_data(1, 0, {0x84, 0, 0, 1, 0, 3, 1, 0, 0, 0, 2})),
        lap_i(C, false, 0, 0, true, lm_data(1, 0, {0x84, 0, 0, 1, 0, 0, 3, 0, 250, 'A', 'B'})),
        lap_i(C, false, 0, 0, true, lm_data(1, 0, {0x84, 0, 0, 1, 0, 0, 2, 0xFF, 0xFF, 1})),
        lap_i(C, false, 0, 0, true, lm_data(1, 0, {0xC4, 2})),
        // The echo LSAP.
        lap_i(C, true, 0, 0, true, lm_data(8, 0x15, text("echo"))),
        // Connectionless segments on LSAP 0x70: a first of two, a lone one.
        lap_u(kBroadcastAddr, true, U_UI, true, {0x70, 0x70, 0x01, 0x10, 'a', 'b'}),
        lap_u(kBroadcastAddr, true, U_UI, true, {0x70, 0x70, 0x01, 0x00, 'c'}),
        // Unnumbered frames.
        lap_u(kBroadcastAddr, true, U_XID_CMD, true, xid_info(IRDA_FUZZ_PEER, kBroadcastDevice, 1, 0)),
        lap_u(kBroadcastAddr, true, U_XID_CMD, true,
              xid_info(IRDA_FUZZ_PEER, kBroadcastDevice, 1, 0xFF, discovery_info({0x84, 0x20}, 0, "peer"))),
        lap_u(kBroadcastAddr, false, U_XID_RSP, true, xid_info(IRDA_FUZZ_PEER, IRDA_FUZZ_OWN, 1, 2)),
        lap_u(kBroadcastAddr, true, U_SNRM, true, snrm_info(IRDA_FUZZ_PEER, IRDA_FUZZ_OWN, 0x42, p)),
        lap_u(C, true, U_SNRM, true),
        lap_u(C, false, U_UA, true, ua_info(IRDA_FUZZ_PEER, IRDA_FUZZ_OWN, p)),
        lap_u(C, true, U_DISC, true),
        lap_u(kBroadcastAddr, true, U_TEST, true, {0x45, 0x23, 0xE1, 0x5E, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}),
        lap_u(C, true, U_TEST, true, {1, 2, 3}),
        lap_u(C, false, U_FRMR, true, {1, 2, 3}),
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
}

std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    // Secondary with the service connected, primary, credit 3, flow stopped,
    // and a service machine waiting for a connect.
    const std::uint8_t setups[] = {0x08, 0x09, 0x38, 0x88, 0x02};
    for (const Bytes& f : frames()) {
        for (std::uint8_t s : setups) {
            Bytes b = {s};
            b.insert(b.end(), f.begin(), f.end());
            out.push_back(b);
        }
        for (std::size_t n = 0; n < f.size(); ++n) {
            Bytes b = {0x08};
            b.insert(b.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
            out.push_back(b);
        }
    }
    return out;
}

unsigned g_classified = 0;
std::size_t g_seeds = 0;

void replay_task() {
    const std::uint32_t blocks = kt::live_blocks();
    const std::vector<Bytes> s = seeds();
    g_seeds = s.size();
    g_classified = fuzz_seeds_replay(s, "irda_frame", irda_frame_fuzz_one);
    // Nothing the layers built or copied stays behind.
    EXPECT_EQ(kt::live_blocks(), blocks);
    EXPECT_GT(g_classified, 0u);
    std::printf("%zu seeds, %u classified\n", g_seeds, g_classified);
    kt::finish();
    for (;;) (void)os_msg_receive();
}

void sink() {
    for (;;) (void)os_msg_receive();
}

TEST(IrdaFrameFuzzSeeds, ReplayOnAConnectedLink) {
    kt::Tables t;
    irda_test::timers(t);
    irda_test::tasks(t, sink, sink);
    t.task(IRDA_ZN_TASK, "IRDA_ZN_TASK", sink, 80);
    t.task(2, "IRDA_FRAME_REPLAY", replay_task, 90);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, 2});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace
