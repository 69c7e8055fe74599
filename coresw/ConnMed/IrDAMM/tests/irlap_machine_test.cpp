// The IrLAP link machine one event at a time: received frames go through the
// classifier, the frames the machine sends are taken at the closed transmit
// gate, its LM events are watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "irda_user_calls.h"
#include "irda_hal.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "os.h"
#include "os_mem.h"

namespace irlap_machine_test {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> g_lm;
void watch_lm(std::uint8_t e) { g_lm.push_back(e); }

constexpr std::uint32_t kPeer = 0x0000BEEF;
constexpr std::uint32_t EV_SLOT = 208, EV_FRAME = 209, EV_SENSE = 210, EV_POLL = 211, EV_WATCHDOG = 212,
                        EV_SWITCH = 213;

class IrlapMachine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
    void SetUp() override {
        irlap_random_seed(7);
        irda_hal_tx_gate_set(0);
        irlap_frame_free(irlap_waiting_frame_take());
        irlap_vars = irlap_state{};
        irlap_link = irlap_link_record{};
        irlap_count = irlap_counters{};
        irlap_lm_event_observer = watch_lm;
        irlap_vars.state = 7;
        irlap_step(IRDA_MSG_START);
        irlap_step(IRDA_MSG_START);
        g_lm.clear();
        irda_users::clear();
    }
    void TearDown() override {
        irlap_lm_event_observer = nullptr;
        irlap_frame_free(irlap_waiting_frame_take());
        irlap_txq_flush();
        irlap_discovery_log_clear();
    }
    static std::uint16_t state() { return irlap_vars.state; }
    // A received frame: classified, its event given to the machine.
    static std::uint16_t receive(const Bytes& f) {
        const std::uint16_t code = irlap_frame_classify(f.data(), static_cast<std::uint16_t>(f.size()));
        if (code != 0) irlap_step(code);
        return code;
    }
    // The frame the machine sent last (empty when none).
    static Bytes sent() {
        irda_frame* f = irlap_waiting_frame_take();
        if (f == nullptr) return {};
        Bytes b(f->data, f->data + f->length);
        // Queued I-frames stay in the queue; everything else is ours to free.
        if ((b.size() < 2 || (b[1] & 1) != 0)) irlap_frame_free(f);
        return b;
    }
    static Bytes xid_command(std::uint32_t source, std::uint8_t slot, std::uint8_t flags = 1) {
        Bytes b{0xFF, 0x3F, 0x01};
        put32(b, source);
        put32(b, 0xFFFFFFFF);
        b.push_back(flags);
        b.push_back(slot);
        b.push_back(0x00);
        return b;
    }
    static Bytes xid_answer(std::uint8_t slot, std::uint32_t source) {
        Bytes b{0xFE, 0xBF, 0x01};
        put32(b, source);
        put32(b, irlap_own_address);
        b.insert(b.end(), {0x01, slot, 0x00, 0x04, 0x00, 'P', 'e', 'e', 'r'});
        return b;
    }
    static bool lm_seen(std::uint8_t e) { return std::find(g_lm.begin(), g_lm.end(), e) != g_lm.end(); }
    static void queue_iframe(std::uint8_t byte) {
        irda_frame* f = irlap_frame_alloc();
        ASSERT_NE(f, nullptr);
        f->kind = IRLAP_LM_FRAME;
        f->data[0] = static_cast<std::uint8_t>(irlap_link.conn_address | (irlap_link.role == 1 ? 1 : 0));
        f->data[1] = 0x10;
        f->data[2] = byte;
        f->length = 3;
        irlap_frame_dispatch(f);
    }

    // As primary: SNRM, the peer's UA with its parameters, the first poll.
    void connect_as_primary() {
        irlap_peer_address = kPeer;
        irlap_step(IRDA_EV_CONNECT);
        const Bytes snrm = sent();
        ASSERT_EQ(state(), 15);
        ASSERT_GE(snrm.size(), 11u);
        Bytes ua{snrm[10], 0x73};
        put32(ua, kPeer);
        put32(ua, irlap_own_address);
        ua.insert(ua.end(), {0x01, 0x01, 0x02, 0x82, 0x01, 0x01, 0x83, 0x01, 0x01, 0x08, 0x01, 0x01});
        ASSERT_EQ(receive(ua), IRLAP_C_UA);
        ASSERT_EQ(state(), 16);
        irlap_step(EV_SLOT);
        ASSERT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(irlap_link.conn_address | 1), 0x15}));
        ASSERT_EQ(state(), 12);
        ASSERT_TRUE(lm_seen(147));
        g_lm.clear();
    }
    // As secondary: the peer's SNRM, accepted, the UA sent.
    void connect_as_secondary() {
        Bytes snrm{0xFF, 0x93};
        put32(snrm, kPeer);
        put32(snrm, irlap_own_address);
        snrm.push_back(0x42);
        snrm.insert(snrm.end(), {0x01, 0x01, 0x02, 0x83, 0x01, 0x01});
        ASSERT_EQ(receive(snrm), IRLAP_C_SNRM);
        ASSERT_EQ(state(), 20);
        ASSERT_TRUE(lm_seen(145));
        irlap_step(IRDA_EV_ACCEPT);
        const Bytes ua = sent();
        ASSERT_GE(ua.size(), 10u);
        EXPECT_EQ(ua[0], 0x42);
        EXPECT_EQ(ua[1], 0x73);
        irlap_step(IRDA_EV_TX_DELAY_DONE);
        ASSERT_EQ(state(), 8);
        g_lm.clear();
    }
};

// Another station's discovery of six slots: we answer once, in the first
// slot at or after our random one; a lower slot number begins a new round.
TEST_F(IrlapMachine, AnswersEachDiscoveryOnceInItsSlot) {
    struct Case {
        std::vector<std::uint8_t> slots;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 0xFF}},
        {{3, 4, 5, 0xFF}},  // joined late
        {{0, 5}},           // slots missed
        {{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}},  // two rounds
        {{2, 3, 4, 1, 2, 3, 4, 5}},              // the lower slot 1 starts the second round
    };
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (const auto& c : cases) {
            SetUp();
            irlap_random_seed(seed);
            int answers = 0;
            std::uint8_t last = 127;
            bool answered_round = false;
            for (const std::uint8_t slot : c.slots) {
                if (slot < last) answered_round = false;
                last = slot;
                receive(xid_command(kPeer, slot));
                const Bytes b = sent();
                ASSERT_EQ(state(), 0);
                if (b.empty()) {
                    // Not yet: our slot lies ahead (or this round is answered).
                    EXPECT_TRUE(answered_round || slot < irlap_vars.answer_slot || slot == 0xFF)
                        << "seed " << seed << " slot " << int(slot);
                    continue;
                }
                ++answers;
                EXPECT_FALSE(answered_round) << "seed " << seed;
                answered_round = true;
                EXPECT_GE(slot, irlap_vars.answer_slot);
                EXPECT_LT(irlap_vars.answer_slot, 6);
                ASSERT_GE(b.size(), 14u);
                EXPECT_EQ(b[0], 0xFE);
                EXPECT_EQ(b[1], 0xBF);
                EXPECT_EQ(b[12], slot);  // the slot of the command answered
            }
            int rounds = 0;
            last = 127;
            for (const std::uint8_t slot : c.slots) {
                if (slot < last) ++rounds;
                last = slot;
            }
            // A round is answered unless its last slot lies before our random slot.
            EXPECT_LE(answers, rounds) << "seed " << seed;
        }
    }
}

TEST_F(IrlapMachine, FullRoundIsAlwaysAnsweredOnce) {
    std::set<std::uint8_t> answer_slots;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SetUp();
        irlap_random_seed(seed);
        int answers = 0;
        for (std::uint8_t slot = 0; slot < 6; ++slot) {
            receive(xid_command(kPeer, slot));
            if (!sent().empty()) {
                ++answers;
                EXPECT_EQ(slot, irlap_vars.answer_slot);
            }
        }
        receive(xid_command(kPeer, 0xFF));
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(answers, 1) << "seed " << seed;
        answer_slots.insert(irlap_vars.answer_slot);
        EXPECT_EQ(irlap_vars.last_slot_seen, 127);
    }
    EXPECT_GT(answer_slots.size(), 3u);  // the slot is drawn, not fixed
}

TEST_F(IrlapMachine, BusyMediumEndsOurDiscoveryAtOnceWithAnEmptyLog) {
    receive(xid_answer(2, 0x1234));  // something in the log from before
    irlap_rx.slot = 2;
    irlap_discovery_log_store();
    ASSERT_EQ(irlap_discovery_log[2].address, 0x1234u);

    irlap_step(IRDA_EV_DISCOVER);
    ASSERT_EQ(state(), 18);
    receive({0x22, 0x11});  // a frame on the medium while sensing (not ours)
    irlap_step(EV_SENSE);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(g_lm, (std::vector<std::uint8_t>{144}));
    EXPECT_TRUE(sent().empty());
    for (const auto& e : irlap_discovery_log) EXPECT_EQ(e.address, 0u);
}

TEST_F(IrlapMachine, OwnDiscoveryRunsItsSlotsAndLogsTheAnswers) {
    irlap_step(IRDA_EV_DISCOVER);
    irlap_step(EV_SENSE);
    EXPECT_EQ(state(), 17);
    EXPECT_EQ(g_lm, (std::vector<std::uint8_t>{152}));
    EXPECT_EQ(irlap_vars.link_mode, 1);
    Bytes b = sent();
    ASSERT_EQ(b.size(), 14u);
    EXPECT_EQ(b[11], 0x01);  // six slots
    EXPECT_EQ(b[12], 0);
    receive(xid_answer(0, 0x4444));
    for (std::uint8_t slot = 1; slot < 6; ++slot) {
        irlap_step(EV_SLOT);
        b = sent();
        ASSERT_EQ(b.size(), 14u);
        EXPECT_EQ(b[12], slot);
        if (slot == 3) receive(xid_answer(3, 0x5555));
    }
    irlap_step(EV_SLOT);
    b = sent();
    ASSERT_GE(b.size(), 14u);
    EXPECT_EQ(b[12], 0xFF);
    EXPECT_EQ(state(), 19);
    irlap_step(EV_SLOT);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(g_lm, (std::vector<std::uint8_t>{152, 144}));
    EXPECT_EQ(irlap_discovery_log[0].address, 0x4444u);
    EXPECT_EQ(irlap_discovery_log[3].address, 0x5555u);
    EXPECT_STREQ(irlap_discovery_log[3].nickname, "Peer");
    EXPECT_EQ(irlap_vars.link_mode, 2);
}

// During our discovery a station with a higher address discovering too
// ends ours; one with a lower address is ignored.
TEST_F(IrlapMachine, HigherAddressAbortsOurDiscovery) {
    for (const std::int64_t delta : {-1, 1}) {
        SetUp();
        irlap_step(IRDA_EV_DISCOVER);
        irlap_step(EV_SENSE);
        sent();
        receive(xid_answer(0, 0x4444));
        ASSERT_EQ(state(), 17);
        receive(xid_command(static_cast<std::uint32_t>(irlap_own_address + delta), 1));
        if (delta > 0) {
            EXPECT_EQ(state(), 0);
            EXPECT_EQ(g_lm.back(), 144);
            EXPECT_EQ(irlap_discovery_log[0].address, 0u);
        } else {
            EXPECT_EQ(state(), 17);
            EXPECT_EQ(g_lm.back(), 152);
            EXPECT_EQ(irlap_discovery_log[0].address, 0x4444u);
        }
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(IrlapMachine, ConnectionAddressAvoidsReservedValues) {
    std::set<std::uint8_t> seen;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        SetUp();
        irlap_random_seed(seed);
        irlap_step(IRDA_EV_CONNECT);
        const Bytes b = sent();
        ASSERT_GE(b.size(), 11u);
        const std::uint8_t a = irlap_link.conn_address;
        EXPECT_EQ(b[10], a);
        EXPECT_EQ(a & 1, 0);
        EXPECT_NE(a, 0x00);
        EXPECT_NE(a, 0x7C);
        EXPECT_NE(a, 0xC0);
        EXPECT_NE(a, 0xFE);
        seen.insert(a);
    }
    // Every even value but the four reserved ones turns up.
    EXPECT_EQ(seen.size(), 124u);
}

// The SNRM to a DeskJet 340 of the discovery log offers 9600 bit/s only,
// whether the manager named its entry or not.
TEST_F(IrlapMachine, ConnectToADeskJet340OffersOnly9600) {
    for (const std::uint8_t named : {std::uint8_t{2}, std::uint8_t{0xFF}, std::uint8_t{4}}) {
        SetUp();
        Bytes answer = xid_answer(2, kPeer);
        answer.resize(answer.size() - 4);
        for (const char c : std::string("DeskJet 340")) answer.push_back(static_cast<std::uint8_t>(c));
        receive(answer);
        irlap_discovery_log_store();
        irlap_peer_address = kPeer;
        irlap_connect_entry = named;
        irlap_step(IRDA_EV_CONNECT);
        const Bytes snrm = sent();
        ASSERT_GE(snrm.size(), 14u);
        EXPECT_EQ(Bytes(snrm.begin() + 11, snrm.begin() + 14), (Bytes{0x01, 0x01, 0x02})) << int(named);
        EXPECT_EQ(irlap_connect_entry, 2);
    }
}

// The peer sends an I-frame out of sequence: it is not delivered, and the
// primary disconnects at once when nothing waits in its queue.
TEST_F(IrlapMachine, PrimaryDisconnectsOnIFrameOutOfSequence) {
    connect_as_primary();
    const std::uint8_t conn = irlap_link.conn_address;
    ASSERT_EQ(receive({conn, 0x10 | (1 << 1), 0xAA}), IRLAP_C_I_RSP);  // N(S) 1, V(R) 0
    EXPECT_FALSE(lm_seen(148));
    EXPECT_EQ(irlap_link.vr, 0);
    EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x53}));
    EXPECT_EQ(state(), 14);
    // DISC answered by UA ends the link.
    Bytes ua{conn, 0x73};
    receive(ua);
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(lm_seen(146));
}

// The same with data waiting: the polls go on until the queue has drained,
// then DISC.
TEST_F(IrlapMachine, DiscOnlyAfterTheQueueDrains) {
    connect_as_primary();
    const std::uint8_t conn = irlap_link.conn_address;
    queue_iframe(0x11);
    ASSERT_EQ(receive({conn, 0x10 | (1 << 1), 0xAA}), IRLAP_C_I_RSP);  // N(S) 1 out of sequence
    EXPECT_FALSE(lm_seen(148));
    EXPECT_EQ(state(), 13);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(irlap_vars.disconnect_requested, 1);
    irlap_step(EV_POLL);
    Bytes b = sent();
    ASSERT_EQ(b.size(), 3u);  // the queued I-frame, not DISC
    EXPECT_EQ(b[2], 0x11);
    EXPECT_EQ(state(), 12);
    // Not acknowledged (N(R) 0): polled again.
    receive({conn, 0x11});
    EXPECT_EQ(state(), 13);
    EXPECT_EQ(irlap_txq_count(), 1);
    irlap_step(EV_WATCHDOG);
    EXPECT_EQ(state(), 13);
    EXPECT_TRUE(sent().empty());
    irlap_step(EV_POLL);
    EXPECT_EQ(sent().size(), 3u);
    // Acknowledged (N(R) 1): the queue is empty and DISC follows.
    irlap_link.outstanding = 1;
    receive({conn, 0x11 | (1 << 5)});
    EXPECT_EQ(irlap_txq_count(), 0);
    EXPECT_EQ(irlap_link.vs, 1);
    EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x53}));
    EXPECT_EQ(state(), 14);
}

// A connectionless frame in the queue of a connected primary leaves the
// queue when the poll sends it (only I-frames wait for acknowledgement).
TEST_F(IrlapMachine, PollSendsAQueuedUiFrameOnce) {
    connect_as_primary();
    const std::uint8_t conn = irlap_link.conn_address;
    receive({conn, 0x11});
    ASSERT_EQ(state(), 13);
    irda_frame* ui = irlap_frame_alloc();
    ASSERT_NE(ui, nullptr);
    ui->kind = IRLAP_LM_FRAME;
    ui->length = 5;
    const std::uint8_t bytes[] = {0xFF, 0x13, 0x70, 0x70, 0x01};
    std::copy(bytes, bytes + 5, ui->data);
    irlap_frame_dispatch(ui);
    irlap_step(EV_POLL);
    EXPECT_EQ(irlap_txq_count(), 0);
    EXPECT_EQ(sent(), Bytes(bytes, bytes + 5));
    receive({conn, 0x11});
    irlap_step(EV_POLL);
    EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x11}));
}

TEST_F(IrlapMachine, DisconnectRequestWaitsForTheQueue) {
    connect_as_primary();
    const std::uint8_t conn = irlap_link.conn_address;
    receive({conn, 0x11});  // RR response
    ASSERT_EQ(state(), 13);
    queue_iframe(0x22);
    irlap_step(IRDA_EV_DISCONNECT);
    irlap_step(EV_WATCHDOG);
    EXPECT_EQ(state(), 13);
    EXPECT_TRUE(sent().empty());
    irlap_step(EV_POLL);
    EXPECT_EQ(sent().size(), 3u);
    irlap_link.outstanding = 1;
    receive({conn, 0x11 | (1 << 5)});
    EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x53}));
    EXPECT_EQ(state(), 14);
    // No answer: DISC four times in all, then the link is down.
    for (int i = 0; i < 3; ++i) {
        irlap_step(EV_FRAME);
        EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x53}));
        EXPECT_EQ(state(), 14);
    }
    irlap_step(EV_FRAME);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(lm_seen(146));
}

TEST_F(IrlapMachine, PrimaryDeliversInSequenceAndLosesTheLinkAfterN2) {
    connect_as_primary();
    const std::uint8_t conn = irlap_link.conn_address;
    ASSERT_EQ(receive({conn, 0x10, 0x55}), IRLAP_C_I_RSP);  // N(S) 0
    EXPECT_TRUE(lm_seen(148));
    EXPECT_EQ(irlap_link.vr, 1);
    EXPECT_EQ(state(), 13);
    irlap_step(EV_POLL);
    EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x11}));
    ASSERT_EQ(state(), 12);
    const std::uint16_t n2 = irlap_vars.n2;
    EXPECT_EQ(n2, 6);  // 3 s in 500 ms periods
    for (std::uint16_t i = 0; i < n2; ++i) {
        irlap_step(EV_FRAME);
        EXPECT_EQ(sent(), (Bytes{static_cast<std::uint8_t>(conn | 1), 0x11}));
        ASSERT_EQ(state(), 12);
    }
    irlap_step(EV_FRAME);
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(lm_seen(146));
}

TEST_F(IrlapMachine, SecondaryIgnoresSnrmAndAnswersBareSnrmWithRd) {
    connect_as_secondary();
    const std::uint8_t conn = irlap_link.conn_address;
    Bytes snrm{0xFF, 0x93};
    put32(snrm, 0x7777);
    put32(snrm, irlap_own_address);
    snrm.push_back(0x66);
    ASSERT_EQ(receive(snrm), IRLAP_C_SNRM);
    EXPECT_EQ(state(), 8);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(irlap_link.conn_address, conn);
    EXPECT_EQ(irlap_peer_address, kPeer);

    ASSERT_EQ(receive({static_cast<std::uint8_t>(conn | 1), 0x93}), IRLAP_C_SNRM_CONN);
    EXPECT_EQ(sent(), (Bytes{conn, 0x53}));
    EXPECT_EQ(state(), 9);
    // The peer's DISC: UA after the switch time, then the link is down.
    ASSERT_EQ(receive({static_cast<std::uint8_t>(conn | 1), 0x53}), IRLAP_C_DISC);
    EXPECT_EQ(state(), 10);
    irlap_step(EV_SWITCH);
    const Bytes ua = sent();
    ASSERT_EQ(ua.size(), 10u);
    EXPECT_EQ(ua[1], 0x73);
    irlap_step(IRDA_EV_TX_DELAY_DONE);
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(lm_seen(146));
}

TEST_F(IrlapMachine, SecondaryDataExchange) {
    connect_as_secondary();
    const std::uint8_t conn = irlap_link.conn_address;
    // In sequence: delivered, answered with RR.
    ASSERT_EQ(receive({static_cast<std::uint8_t>(conn | 1), 0x10, 0x01}), IRLAP_C_I_CMD);
    EXPECT_EQ(g_lm, (std::vector<std::uint8_t>{148}));
    EXPECT_EQ(irlap_link.vr, 1);
    EXPECT_EQ(sent(), (Bytes{conn, 0x11}));
    // A repeat (N(S) 0 again): not delivered, RR without data.
    queue_iframe(0x99);
    ASSERT_EQ(receive({static_cast<std::uint8_t>(conn | 1), 0x10, 0x01}), IRLAP_C_I_CMD);
    EXPECT_EQ(g_lm.size(), 1u);
    EXPECT_EQ(sent(), (Bytes{conn, 0x11}));
    // A poll gets the queued frame.
    ASSERT_EQ(receive({static_cast<std::uint8_t>(conn | 1), 0x11}), IRLAP_C_RR_CMD);
    Bytes b = sent();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], 0x99);
    // A wrong N(R) (neither V(S) nor V(S) + 1): RD.
    irlap_link.outstanding = 1;
    ASSERT_EQ(receive({static_cast<std::uint8_t>(conn | 1), 0x11 | (5 << 5)}), IRLAP_C_RR_CMD);
    EXPECT_EQ(sent(), (Bytes{conn, 0x53}));
    EXPECT_EQ(state(), 9);
}

// 1000 link-test frames end the test and reset the link.
TEST_F(IrlapMachine, LinkTestEndsAfterAThousandFrames) {
    irlap_step(IRDA_EV_LINK_TEST);
    ASSERT_EQ(state(), 1);
    irlap_step(EV_SENSE);
    int frames = 0;
    for (int guard = 0; guard < 3000 && state() != 3; ++guard) {
        const Bytes b = sent();
        if (!b.empty()) {
            ++frames;
            ASSERT_EQ(b.size(), 12u);
            EXPECT_EQ(b[1], 0xF3);
        }
        if (state() == 4) {
            irlap_step(EV_SLOT);
        } else if (frames % 2 == 0) {
            Bytes reply{0xFE, 0xF3};
            put32(reply, 0x3333);
            put32(reply, irlap_own_address);
            receive(reply);
        } else {
            irlap_step(EV_SENSE);
        }
    }
    frames += sent().empty() ? 0 : 1;
    EXPECT_EQ(frames, 1000);
    EXPECT_EQ(irlap_count.test_sent, 1000);
    EXPECT_EQ(irlap_vars.test_sent, 1000);
    EXPECT_EQ(irlap_count.test_answered, 500);
    ASSERT_EQ(state(), 3);
    irlap_step(EV_SENSE);
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(IrlapMachine, CommonHandlerKeepsTheState) {
    connect_as_secondary();
    for (const std::uint32_t e : {0u, 40u, 100u, 223u, 225u}) {
        irlap_step(e);
        EXPECT_EQ(state(), 8) << e;
    }
    irlap_step(IRDA_EV_RESET);
    EXPECT_EQ(state(), 7);
    irlap_step(IRDA_MSG_START);
    irlap_step(IRDA_MSG_START);
    EXPECT_EQ(state(), 0);
}

TEST_F(IrlapMachine, StatusIsIndicatedOnlyWhenItChanges) {
    connect_as_secondary();
    irda_users::clear();
    const std::uint8_t conn = irlap_link.conn_address;
    receive({static_cast<std::uint8_t>(conn | 1), 0x11});
    receive({static_cast<std::uint8_t>(conn | 1), 0x11});
    irlap_step(EV_FRAME);
    irlap_step(EV_FRAME);
    std::vector<std::string> status;
    for (const auto& c : irda_users::calls())
        if (c.rfind("status_ind", 0) == 0) status.push_back(c);
    // Seen through the media module's trace of the entry.
    if (!irda_users::traced(irda_users::User::media)) GTEST_SKIP() << "the media module's entries do not trace yet";
    ASSERT_EQ(status.size(), 2u);
    EXPECT_NE(status[0], status[1]);
}

}  // namespace irlap_machine_test
