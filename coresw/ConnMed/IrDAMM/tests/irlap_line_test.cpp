// IrLAP's machine as IRDA_TASK in a started phone OS, with a primary of the
// test's own on the simulated infrared line: discovery answer, connection
// as secondary, numbered frames both ways and the peer's disconnection.
// The test answers each frame of the phone with the phone's clock held.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "irda_hal.h"
#include "irda_harness.h"
#include "irda_sir.h"
#include "irda_user_calls.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "kavo_irda_line.h"

namespace irlap_line_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPeer = 0x00C0FFEE;
constexpr std::uint8_t kConn = 0x42;

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The line as the peer sees it: the phone's frames, each holding the
// phone's clock from its end until the peer has put its answer.
std::mutex g_lock;
std::condition_variable g_cv;
Bytes g_raw;
std::deque<Bytes> g_frames;
std::unique_ptr<kt::ClockHold> g_hold;
std::vector<std::uint8_t> g_lm;

void tap(std::uint8_t byte, void*) {
    std::lock_guard<std::mutex> g(g_lock);
    g_raw.push_back(byte);
    if (byte != SIR_EOF) return;
    if (!g_hold) g_hold = std::make_unique<kt::ClockHold>();
    Bytes frame(600);
    const std::uint16_t n = sir_frame_decode(g_raw.data(), static_cast<std::uint16_t>(frame.size()), frame.data(),
                                             static_cast<std::uint16_t>(g_raw.size()));
    frame.resize(n);
    g_raw.clear();
    g_frames.push_back(frame);
    g_cv.notify_all();
}

void release_clock() {
    std::lock_guard<std::mutex> g(g_lock);
    g_hold.reset();
}

// The phone's next frame (empty after the bound).
Bytes next_frame(unsigned ms = 20000) {
    std::unique_lock<std::mutex> g(g_lock);
    if (!g_cv.wait_for(g, std::chrono::milliseconds(ms), [] { return !g_frames.empty(); })) return {};
    Bytes f = g_frames.front();
    g_frames.pop_front();
    return f;
}

// Puts one frame on the line once the phone's receive transfer is armed,
// then lets the phone's clock go on.
bool put(const Bytes& frame) {
    Bytes raw(2 * frame.size() + 32);
    const std::uint16_t n =
        sir_frame_encode(0, frame.data(), raw.data(), static_cast<std::uint16_t>(frame.size()));
    const bool carried = kt::wait_until([&] { return kavo_irda_line_put(raw.data(), n) == n; }, 20000);
    release_clock();
    return carried;
}

// The machine's state as the manager task last read it (phone tasks run one
// at a time, so the read is in order with IRDA_TASK's writes).
std::atomic<int> g_state{-1};

bool wait_state(int state) {
    return kt::wait_until([state] { return g_state.load() == state; });
}

// Puts a frame once the machine waits in `state` and takes the answer, which
// comes with the clock running. A phone still on its way there (the UA's
// after-transmit delay) needs its clock: it runs until the state is reached.
Bytes exchange(int state, const Bytes& frame) {
    if (g_state.load() != state) {
        release_clock();
        if (!wait_state(state)) return {};
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_hold) g_hold = std::make_unique<kt::ClockHold>();
    }
    if (!put(frame)) return {};
    return next_frame();
}

// Waits (bounded) until the stack has made this call of its users.
bool user_called(const std::string& call) {
    return kt::wait_until([&] {
        for (const auto& c : irda_users::calls())
            if (c == call) return true;
        return false;
    });
}

bool lm_seen(std::uint8_t e) {
    std::lock_guard<std::mutex> g(g_lock);
    for (const std::uint8_t x : g_lm)
        if (x == e) return true;
    return false;
}

// What the primary scenario's IrLMP does on data: one frame of its own and
// a disconnect request at once.
std::atomic<bool> g_primary{false};

// IrLMP's part, played in IRDA_TASK: accepts the connection and, on the
// first data, queues a frame of its own.
void watch(std::uint8_t event) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_lm.push_back(event);
    }
    if (event == 145) os_msg_send_no_wait(IRDA_TASK, IRDA_EV_ACCEPT);
    if (event == 148) {
        irda_frame* f = irlap_frame_alloc();
        if (f == nullptr) return;
        f->kind = g_primary ? IRLAP_LM_FRAME : IRLAP_LM_SECONDARY;
        f->data[0] = static_cast<std::uint8_t>(irlap_link.conn_address | (g_primary ? 1 : 0));
        f->data[1] = 0x10;
        f->data[2] = 0xAB;
        f->data[3] = 0xCD;
        f->length = 4;
        irlap_frame_dispatch(f);
        if (g_primary) os_msg_send_no_wait(IRDA_TASK, IRDA_EV_DISCONNECT);
    }
}

// The minimum turnaround our SNRM asks for (0: none; 0x01: 10 ms, which
// holds the phone's answers at its transmit gate for 3 ticks).
std::uint8_t g_min_turnaround = 0;

void peer_script() {
    // The link layer started: in state 0, the media module told status 0.
    ASSERT_TRUE(wait_state(0));
    if (irda_users::traced(irda_users::User::media)) ASSERT_TRUE(user_called("status_ind 0"));
    // Discovery of one slot: the phone answers in it.
    Bytes xid{0xFF, 0x3F, 0x01};
    put32(xid, kPeer);
    put32(xid, 0xFFFFFFFF);
    xid.insert(xid.end(), {0x00, 0x00, 0x00});
    const Bytes answer = exchange(0, xid);
    ASSERT_GE(answer.size(), 14u);
    EXPECT_EQ(answer[0], 0xFE);
    EXPECT_EQ(answer[1], 0xBF);
    EXPECT_EQ(le32(answer, 7), kPeer);
    EXPECT_EQ(answer[12], 0x00);
    const std::uint32_t phone = le32(answer, 3);

    // SNRM at 9600 bit/s: UA with the negotiated parameters.
    Bytes snrm{0xFF, 0x93};
    put32(snrm, kPeer);
    put32(snrm, phone);
    snrm.insert(snrm.end(), {kConn, 0x01, 0x01, 0x02, 0x82, 0x01, 0x01, 0x83, 0x01, 0x01, 0x08, 0x01, 0x01});
    if (g_min_turnaround != 0) snrm.insert(snrm.end(), {0x86, 0x01, g_min_turnaround});
    Bytes ua = exchange(0, snrm);
    Bytes want{kConn, 0x73};
    put32(want, phone);
    put32(want, kPeer);
    want.insert(want.end(), {0x01, 0x01, 0x02, 0x82, 0x01, 0x01, 0x83, 0x01, 0x01, 0x84, 0x01, 0x01, 0x85,
                             0x01, 0xFC, 0x86, 0x01, 0x07, 0x08, 0x01, 0x01});
    EXPECT_EQ(ua, want);
    EXPECT_TRUE(lm_seen(145));

    // A poll, once the UA is out and the phone in normal response mode: RR
    // with N(R) 0.
    Bytes rr = exchange(8, {kConn | 1, 0x11});
    EXPECT_EQ(rr, (Bytes{kConn, 0x11}));

    // Our I-frame N(S) 0: delivered; the phone answers with its own frame,
    // N(R) 1, N(S) 0.
    const Bytes data = exchange(8, {kConn | 1, 0x10, 0x80, 0x01, 0x55});
    EXPECT_EQ(data, (Bytes{kConn, 0x30, 0xAB, 0xCD}));
    EXPECT_TRUE(lm_seen(148));

    // Acknowledged with N(R) 1: RR, N(R) still 1.
    rr = exchange(8, {kConn | 1, 0x31});
    EXPECT_EQ(rr, (Bytes{kConn, 0x31}));

    // DISC: UA after the switch time, then the link is down.
    ua = exchange(8, {kConn | 1, 0x53});
    Bytes bare{kConn, 0x73};
    put32(bare, phone);
    put32(bare, kPeer);
    EXPECT_EQ(ua, bare);
    release_clock();
    EXPECT_TRUE(kt::wait_until([] { return lm_seen(146); }));
    EXPECT_TRUE(wait_state(0));
    if (irda_users::traced(irda_users::User::media)) EXPECT_TRUE(user_called("link_down"));
}

// The phone connects as primary: SNRM, our UA, its first poll (RNR), data
// both ways, then its disconnection once its queue has drained.
void primary_script() {
    const Bytes snrm = next_frame();
    ASSERT_GE(snrm.size(), 14u);
    EXPECT_EQ(snrm[0], 0xFF);
    EXPECT_EQ(snrm[1], 0x93);
    EXPECT_EQ(le32(snrm, 6), kPeer);
    const std::uint32_t phone = le32(snrm, 2);
    const std::uint8_t conn = snrm[10];
    EXPECT_EQ(conn & 1, 0);
    EXPECT_EQ(Bytes(snrm.begin() + 11, snrm.begin() + 14), (Bytes{0x01, 0x01, 0xBE}));
    const auto cmd = static_cast<std::uint8_t>(conn | 1);

    Bytes ua{conn, 0x73};
    put32(ua, kPeer);
    put32(ua, phone);
    ua.insert(ua.end(), {0x01, 0x01, 0x02, 0x82, 0x01, 0x01, 0x83, 0x01, 0x01, 0x08, 0x01, 0x01});
    ASSERT_TRUE(put(ua));
    EXPECT_EQ(next_frame(), (Bytes{cmd, 0x15}));  // the first poll: RNR
    // The machine gives LM event 147 after sending the RNR: waited for.
    EXPECT_TRUE(kt::wait_until([] { return lm_seen(147); }));

    ASSERT_TRUE(put({conn, 0x11}));
    EXPECT_EQ(next_frame(), (Bytes{cmd, 0x11}));  // RR poll, N(R) 0

    // Our I-frame N(S) 0 without information; the phone's data waits in its
    // queue with the disconnect request: the frame first, N(R) 1, N(S) 0.
    ASSERT_TRUE(put({conn, 0x10}));
    EXPECT_EQ(next_frame(), (Bytes{cmd, 0x30, 0xAB, 0xCD}));
    EXPECT_TRUE(lm_seen(148));

    // Acknowledged: the queue is empty, DISC follows.
    ASSERT_TRUE(put({conn, 0x31}));
    EXPECT_EQ(next_frame(), (Bytes{cmd, 0x53}));
    ASSERT_TRUE(put({conn, 0x73}));
    EXPECT_TRUE(kt::wait_until([] { return lm_seen(146); }));
    EXPECT_TRUE(wait_state(0));
}

void (*g_script)() = peer_script;

// The manager's part at start: the physical layer opened, then the second
// start message; then the peer runs on a host thread, and the manager reads
// the machine's state every tick.
void manager_entry() {
    irda_hal_power_up();
    os_msg_send_no_wait(IRDA_TASK, IRDA_MSG_START);
    if (g_primary) {
        // The connect request once the link layer runs.
        do {
            os_timer_start(IRDA_MGR_WATCHDOG_TIMER, 1);
            (void)os_msg_receive();
        } while (irlap_vars.state != 0);
        irlap_peer_address = kPeer;
        irlap_link.role = IRLAP_ROLE_PRIMARY;
        os_msg_send_no_wait(IRDA_TASK, IRDA_EV_CONNECT);
    }
    std::thread([] {
        g_script();
        release_clock();
        kt::finish();
    }).detach();
    for (;;) {
        os_timer_start(IRDA_MGR_WATCHDOG_TIMER, 1);
        (void)os_msg_receive();
        g_state.store(irlap_vars.state);
    }
}

int run_line(bool primary, std::uint8_t min_turnaround = 0) {
    g_primary = primary;
    g_min_turnaround = min_turnaround;
    g_script = primary ? primary_script : peer_script;
    kt::Tables t;
    irda_test::timers(t);
    irda_test::tasks(t, IRDA_TASK_entry, manager_entry);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK});
    irlap_lm_event_observer = watch;
    kavo_irda_line_attach(tap, nullptr);
    irda_users::clear();
    const int result = kt::run_phone(t, 120000);
    kavo_irda_line_detach();
    irlap_lm_event_observer = nullptr;
    return result;
}

TEST(IrlapLine, SecondaryOnTheLine) { EXPECT_EQ(run_line(false), 0); }

// The same with a turnaround: every answer waits at the gate and is numbered
// when it leaves.
TEST(IrlapLine, SecondaryAnswersAfterTheTurnaround) { EXPECT_EQ(run_line(false, 0x01), 0); }

TEST(IrlapLine, PrimaryOnTheLine) { EXPECT_EQ(run_line(true), 0); }

}  // namespace irlap_line_test
