// The YBUS medium on a booted kernel: the test task is YBUS_TASK and serves
// its own queue; received frames come through the accessory interface's
// injection, and the link messages they carry reach a recording task in
// the place of MONITOR_TASK (object 0x09). Frames sent leave as the words
// the transmit handler writes to ACCIFFTXR.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "accif.h"
#include "ctsi.h"
#include "kavo_ybus_rx.h"
#include "link_task_support.h"
#include "ybus_drv.h"
#include "ybus_media.h"
#include "ybus_test_support.h"

namespace ybus_media_test {

namespace {

using namespace lt;

std::mutex g_lock;
std::vector<Bytes> g_delivered;   // link messages that reached object 0x09
std::vector<Bytes> g_control;     // media-control messages through zn_send

void Recorder() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_delivered.emplace_back(m, m + zn_size(m));
        }
        kmf_block_free(m);
        os_msg_send_no_wait(OS_TASK_ID_YBUS, YBUS_LOCAL_BASE + 1);  // wakes the medium's pump
    }
}

void ControlTrace(std::uint8_t* m) {
    if (zn_resource(m) != ZN_MEDIA_CONTROL) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_control.emplace_back(m, m + zn_size(m));
}

std::size_t Delivered() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_delivered.size();
}

// Serves YBUS_TASK's queue until the condition holds. The stuck-frame
// timer is held back: it measures how fast the injection feeds the bytes,
// which a loaded machine slows down.
template <class Pred>
void Pump(Pred done) {
    while (!done()) {
        const SimWord w = os_msg_receive();
        if (w != OS_TIMER_MSG_BASE + YBUS_STUCK_TIMER) ybus_task_msg(w);
    }
}

// Runs an injection on its own thread (which makes no phone call) while the
// queue is served, until `count` messages have been delivered in all; the
// last frame injected must be one of them.
void InjectAndServe(const std::function<bool()>& inject, std::size_t count) {
    bool ok = false;
    std::thread injector([&] { ok = inject(); });
    Pump([&] { return Delivered() >= count; });
    injector.join();
    EXPECT_TRUE(ok);
}

// A caller's frame for the injection: devices, resource, the link payload
// from byte 6 (receiver object 0x09, sender object 0x01, then the bytes).
Bytes Caller(const Bytes& tail) {
    Bytes payload = {kSelf, 0x01};
    payload.insert(payload.end(), tail.begin(), tail.end());
    Bytes f = {0, 0x00, 0x0C, 0x77, static_cast<std::uint8_t>(payload.size() >> 8),
               static_cast<std::uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    f.resize(f.size() + 2);
    return f;
}

// The link message a frame of Caller(tail) carries, as delivered.
Bytes Message(const Bytes& tail) {
    Bytes m = {0x1E, 0x00, 0x0C, 0x77, static_cast<std::uint8_t>(tail.size() + 2), 0, kSelf, 0x01};
    m.insert(m.end(), tail.begin(), tail.end());
    return m;
}

bool Inject(const Bytes& tail) {
    Bytes f = Caller(tail);
    return kavo_ybus_rx_deliver(0, f.data());
}

using ybt::Wire;

// A fragment frame: data, frames to go, sequence byte.
Bytes Fragment(const Bytes& data, std::uint8_t to_go, std::uint8_t seq) {
    Bytes f = {0x1E, 0x00, 0x0C, 0x77, 0, static_cast<std::uint8_t>(data.size() + 2)};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(to_go);
    f.push_back(seq);
    return Wire(f);
}

bool Raw(const std::vector<Bytes>& frames) {
    for (const Bytes& b : frames) {
        if (!kavo_ybus_rx_bytes(b.data(), static_cast<unsigned>(b.size()))) return false;
    }
    return true;
}

// A media-control request for the medium: id, then bytes from 11.
void Control(std::uint8_t id, std::initializer_list<std::uint8_t> tail = {}) {
    Bytes r = {ZN_MEDIA_CONTROL_BYTE, 0, 0, ZN_MEDIA_CONTROL, 0, 0, 0, kSelf, 0x5C, id, ZN_MEDIA_YBUS};
    r.insert(r.end(), tail);
    if (r.size() < 13) r.resize(13);
    zn_size_set(r.data(), static_cast<std::uint32_t>(r.size()));
    ASSERT_EQ(ybus_media_send(Block(r)), ZN_OK);
}

// The last media-control message for YBUS with message id `id` (the other
// media answer media control's start-up requests too).
Bytes ControlMessage(std::uint8_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    for (auto it = g_control.rbegin(); it != g_control.rend(); ++it) {
        if ((*it)[9] == id && (*it)[10] == ZN_MEDIA_YBUS) return *it;
    }
    return {};
}

// Words the transmit handler writes, one call each, until the ring is empty.
std::vector<std::uint16_t> SentWords() {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < 1000 && !ybus_tx_room(258); ++i) {
        asic_cell_clear_bits(CTSIIIDR2, 0x0002);
        ybus_tx_isr(8);
        if (asic_cell_get(CTSIIIDR2) & 0x0002) words.push_back(asic_cell_get(accif::ACCIFFTXR));
    }
    return words;
}

std::vector<std::uint16_t> Words(const Bytes& wire) {
    std::vector<std::uint16_t> w;
    for (std::size_t i = 0; i < wire.size(); i += 2) w.push_back(static_cast<std::uint16_t>(wire[i] << 8 | wire[i + 1]));
    return w;
}

void MediumTask() {
    zn_set_trace_hook(ControlTrace);
    zn_init();

    // Activation by media control at start: the driver starts asleep and the
    // announcement is the first frame (restart, first, no acknowledgement,
    // number 0); media control then holds the medium active.
    Pump([] { return !ControlMessage(4).empty(); });
    const Bytes answer = ControlMessage(4);
    ASSERT_EQ(answer.size(), 12u);
    EXPECT_EQ(answer[3], ZN_MEDIA_CONTROL);
    EXPECT_EQ(answer[10], ZN_MEDIA_YBUS);
    EXPECT_EQ(answer[11], 0);
    EXPECT_TRUE(ybus_media_state_get().active);
    EXPECT_EQ(asic_cell_get(accif::ACCIFFTXR), 0x5555);
    EXPECT_EQ(SentWords(), Words(Wire({0x1E, 0xFF, 0x00, 0xD0, 0x00, 0x03, 0x01, 0x01, 0xE0})));
    const std::uint32_t live = fwt::live_blocks();  // with the medium's two rings

    // A second activation is answered "already active" (4) to its sender.
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_control.clear();
    }
    Control(3);
    Pump([] { return !ControlMessage(4).empty(); });
    EXPECT_EQ(ControlMessage(4), (Bytes{2, 0, 0, 0xD7, 6, 0, kSelf, 0, 0x5C, 4, 0x1E, 4}));
    EXPECT_TRUE(ybus_media_state_get().active);

    // A message of 121 bytes to every device: two frames, numbers 1 and 2.
    {
        Bytes m(6 + 121);
        m[0] = 0x1E;
        m[1] = 0xFF;
        m[3] = 0x77;
        zn_length_set(m.data(), 121);
        for (unsigned i = 0; i < 121; ++i) m[6 + i] = static_cast<std::uint8_t>(i);
        ASSERT_EQ(ybus_media_send(Block(m)), ZN_OK);
        Pump([] { return !ybus_tx_room(258); });
        Bytes f1 = {0x1E, 0xFF, 0x00, 0x77, 0x00, 122};
        f1.insert(f1.end(), m.begin() + 6, m.begin() + 126);
        f1.insert(f1.end(), {2, 0xC1});
        Bytes f2 = {0x1E, 0xFF, 0x00, 0x77, 0x00, 3, 120, 1, 0x82};
        std::vector<std::uint16_t> expect = Words(Wire(f1));
        for (std::uint16_t w : Words(Wire(f2))) expect.push_back(w);
        EXPECT_EQ(SentWords(), expect);
        EXPECT_EQ(ybus_media_state_get().tx_frames, 0u);
    }

    // Received: three injected frames in a row all arrive; a repeat of the
    // last number does not; 120 payload bytes arrive whole.
    kavo_ybus_rx_numbering_reset();
    InjectAndServe([] { return Inject({1, 0x20}) && Inject({2, 0x20}) && Inject({3, 0x20}); }, 3);
    Bytes long_tail(118);
    for (unsigned i = 0; i < long_tail.size(); ++i) long_tail[i] = static_cast<std::uint8_t>(0x80 + i);
    InjectAndServe([&] {
        kavo_ybus_rx_numbering_reset();
        const bool first = Inject({4, 0x20});
        kavo_ybus_rx_numbering_reset();
        return first && Inject({5, 0x20}) && Inject(long_tail);
    }, 5);
    {
        std::lock_guard<std::mutex> g(g_lock);
        ASSERT_EQ(g_delivered.size(), 5u);
        EXPECT_EQ(g_delivered[0], Message({1, 0x20}));
        EXPECT_EQ(g_delivered[1], Message({2, 0x20}));
        EXPECT_EQ(g_delivered[2], Message({3, 0x20}));
        EXPECT_EQ(g_delivered[3], Message({4, 0x20}));  // number 1 after number 3: new
        EXPECT_EQ(g_delivered[4], Message(long_tail));   // number 1 again was a repeat
        g_delivered.clear();
    }
    Bytes refused = Caller(Bytes(119, 0));
    EXPECT_FALSE(kavo_ybus_rx_deliver(0, refused.data()));

    // Fragments: in order they are joined; one that does not count down
    // empties the list, and only the next whole message arrives.
    Bytes part1 = {kSelf, 0x01, 0x33, 0x20};
    part1.resize(120, 0x44);
    const Bytes part2 = {0x45, 0x46, 0x47};
    InjectAndServe([&] {
        return Raw({Fragment(part1, 2, 0xE0), Fragment(part2, 1, 0x81), Fragment(part1, 3, 0xC2),
                    Fragment(part2, 1, 0x83), Fragment({kSelf, 0x01, 0x34, 0x20}, 1, 0xC4)});
    }, 2);
    {
        std::lock_guard<std::mutex> g(g_lock);
        ASSERT_EQ(g_delivered.size(), 2u);
        Bytes joined = {0x1E, 0x00, 0x0C, 0x77, 123, 0};
        joined.insert(joined.end(), part1.begin(), part1.end());
        joined.insert(joined.end(), part2.begin(), part2.end());
        EXPECT_EQ(g_delivered[0], joined);
        EXPECT_EQ(g_delivered[1], Message({0x34, 0x20}));
        g_delivered.clear();
    }

    // Queries: the medium's data, loop-back set twice, an unknown query.
    struct Query {
        std::uint8_t what, value;
        Bytes answer;  // bytes 11 on
    };
    for (const Query& q : {Query{0, 0, {0, 1, 1, 0, 120, 0, 63, 1, 2, 0, 0, 0, 0}}, Query{4, 1, {0, 5, 0, 0, 0}},
                           Query{4, 1, {0, 5, 2, 0, 0}}, Query{4, 0, {0, 5, 0, 0, 0}}}) {
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_control.clear();
        }
        Control(9, {q.what, q.value});
        Pump([] { return !ControlMessage(10).empty(); });
        const Bytes r = ControlMessage(10);
        ASSERT_GE(r.size(), 11u);
        EXPECT_EQ(Bytes(r.begin() + 11, r.end()), q.answer) << int(q.what);
    }
    Control(9, {7, 0});
    Control(9, {0, 0});
    Pump([] { return !ControlMessage(10).empty(); });

    // Deactivation answers once both lists have drained.
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_control.clear();
    }
    Control(5);
    Pump([] { return !ControlMessage(6).empty(); });
    EXPECT_EQ(ControlMessage(6)[11], 0);
    EXPECT_FALSE(ybus_media_state_get().active);
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_control.clear();
    }
    Control(5);
    Pump([] { return !ControlMessage(6).empty(); });
    EXPECT_EQ(ControlMessage(6)[11], 1);
    zn_set_trace_hook(nullptr);
    EXPECT_EQ(fwt::live_blocks(), live - 2);  // the two rings went with deactivation
    kt::finish();
}

TEST(YbusMedium, FramesOutAndInAndMediaControl) {
    kt::Tables t;
    PhoneTables(t, Recorder, 50);
    t.task(OS_TASK_ID_YBUS, "YBUS_TASK", MediumTask, 55, 32, 8);
    for (os_timer_id id = YBUS_TX_ACK_TIMER; id <= YBUS_DEACTIVATE_TIMER; ++id) t.timer(id, "YBUS_TIMER", OS_TASK_ID_YBUS);
    kt::resume_order({kZnTask, kMonitorTask, OS_TASK_ID_YBUS});
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

}  // namespace

}  // namespace ybus_media_test
