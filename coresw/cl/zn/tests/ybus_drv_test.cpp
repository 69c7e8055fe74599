// The YBUS driver on a booted kernel, with the test task in the place of
// YBUS_TASK: frames come in through the accessory interface's injection
// (one byte per simulated FIQ, from a thread of their own) and leave as
// words written to ACCIFFTXR, one per transmit FIQ the test raises.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "accif.h"
#include "ctsi.h"
#include "fw_test_support.h"
#include "hw_irq.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "kavo_ybus_rx.h"
#include "kmf_msg.h"
#include "ybus_drv.h"
#include "ybus_test_support.h"

namespace ybus_drv_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kLimitMs = 60000;

std::uint8_t g_rx_ring[YBUS_RX_RING_SIZE];
std::uint8_t g_tx_ring[YBUS_TX_RING_SIZE];

void Start() {
    ybus_drv_rings_set(g_rx_ring, g_tx_ring);
    ybus_drv_counters_clear();
    ybus_drv_start();
}

// The next received frame in YBUS_TASK's queue (local messages skipped).
Bytes NextFrame() {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (ybus_local_msg(w)) continue;
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        const Bytes b(m, m + kmf_block_size(m));
        kmf_block_free(m);
        return b;
    }
}

// A caller's frame for the injection: bytes 1 to 3, the payload, room.
Bytes Caller(const Bytes& payload) {
    Bytes f = {0, 0x00, 0x0C, 0x10, static_cast<std::uint8_t>(payload.size() >> 8),
               static_cast<std::uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    f.resize(f.size() + 2);
    return f;
}

using ybt::Wire;

const Bytes kEmptyFrame = {0x1E, 0x00, 0x0C, 0x10, 0x00, 0x02, 0x01, 0xC1};
const Bytes kEmptyDelivered = {0x1E, 0x00, 0x0C, 0x10, 0x02, 0x80, 0x01, 0xC1};

struct RxCase {
    const char* name;
    std::function<bool()> inject;  // runs on a thread of its own
    std::vector<Bytes> expect;
    unsigned checksum_errors;
    unsigned dropped;
};

bool Deliver(Bytes caller) { return kavo_ybus_rx_deliver(0, caller.data()); }
bool Raw(const Bytes& bytes) { return kavo_ybus_rx_bytes(bytes.data(), static_cast<unsigned>(bytes.size())); }

std::vector<RxCase> RxCases() {
    Bytes payload120(120);
    for (unsigned i = 0; i < 120; ++i) payload120[i] = static_cast<std::uint8_t>(i);
    Bytes delivered120 = {0x1E, 0x00, 0x0C, 0x10, 122, 0x80};
    delivered120.insert(delivered120.end(), payload120.begin(), payload120.end());
    delivered120.insert(delivered120.end(), {0x01, 0xC1});
    Bytes bad = Wire(kEmptyFrame);
    bad.back() ^= 1;
    Bytes long_frame = {0x1E, 0x00, 0x0C, 0x10, 0x00, 123};
    long_frame.resize(6 + 124 + 2, 0x33);
    Bytes raw_good = {0x55, 0x33, 0x55};
    for (std::uint8_t b : Wire(kEmptyFrame)) raw_good.push_back(b);
    return {
        {"empty payload as a first frame", [] { return Deliver(Caller({})); }, {kEmptyDelivered}, 0, 0},
        {"one byte as a first frame", [] { return Deliver(Caller({0x55})); },
         {{0x1E, 0x00, 0x0C, 0x10, 0x03, 0x80, 0x55, 0x01, 0xC1, 0x00}}, 0, 0},
        {"three in a row",
         [] { return Deliver(Caller({1})) && Deliver(Caller({2})) && Deliver(Caller({3})); },
         {{0x1E, 0x00, 0x0C, 0x10, 0x03, 0x80, 1, 0x01, 0xC1, 0},
          {0x1E, 0x00, 0x0C, 0x10, 0x03, 0x80, 2, 0x01, 0xC2, 0},
          {0x1E, 0x00, 0x0C, 0x10, 0x03, 0x80, 3, 0x01, 0xC3, 0}},
         0, 0},
        {"120 payload bytes", [payload120] { return Deliver(Caller(payload120)); }, {delivered120}, 0, 0},
        {"fill and stray bytes between frames", [raw_good] { return Raw(raw_good); }, {kEmptyDelivered}, 0, 0},
        {"bad checksum, then a good frame", [bad] { return Raw(bad) && Raw(Wire(kEmptyFrame)); },
         {kEmptyDelivered}, 1, 0},
        {"length 123 read to its end, then a good frame",
         [long_frame] { return Raw(long_frame) && Raw(Wire(kEmptyFrame)); }, {kEmptyDelivered}, 0, 1},
        {"acknowledgement frame", [] { return Raw(Wire({0x1E, 0x00, 0x0C, 0x7F, 0x00, 0x02, 0x10, 0x01})); },
         {{0x1E, 0x00, 0x0C, 0x7F, 0x02, 0x80, 0x10, 0x01}}, 0, 0},
    };
}

void ReceiveTask() {
    Start();
    const std::uint32_t live = fwt::live_blocks();
    for (const RxCase& c : RxCases()) {
        SCOPED_TRACE(c.name);
        ybus_drv_counters_clear();
        kavo_ybus_rx_numbering_reset();
        bool injected = false;
        std::thread injector([&] { injected = c.inject(); });
        std::vector<Bytes> got;
        for (std::size_t i = 0; i < c.expect.size(); ++i) got.push_back(NextFrame());
        injector.join();
        EXPECT_TRUE(injected);
        EXPECT_EQ(got, c.expect);
        const ybus_drv_counters n = ybus_drv_counters_get();
        EXPECT_EQ(n.checksum_errors, c.checksum_errors);
        EXPECT_EQ(n.dropped, c.dropped);
    }
    // A caller payload of 121 bytes is refused before anything is sent.
    Bytes too_long = Caller(Bytes(121, 0x11));
    EXPECT_FALSE(kavo_ybus_rx_deliver(0, too_long.data()));
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

void YbusTables(kt::Tables& t, void (*test)()) {
    t.task(OS_TASK_ID_YBUS, "YBUS_TASK", test, 40, 32, 8);
    kt::resume_order({OS_TASK_ID_YBUS});
}

TEST(YbusDriver, ReceivesInjectedAndRawFrames) {
    kt::Tables t;
    YbusTables(t, ReceiveTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// One transmit FIQ: raised by the test and served at a scheduling point of
// this task. Another interrupt (the timer's) may be granted at the first one,
// so the task offers scheduling points until the dispatch has run.
void TransmitInterrupt() {
    const std::uint32_t before = fiq_dispatch_count();
    kavo_interrupt_raise(FIQInterruptHandle, 1);
    ASSERT_TRUE(kt::wait_until([before] {
        os_schedule();
        return fiq_dispatch_count() > before;
    }));
}

void TransmitTask() {
    Start();
    EXPECT_TRUE(ybus_tx_room(258));
    EXPECT_FALSE(ybus_tx_room(260));
    const Bytes frame = {0x1E, 0x00, 0x0C, 0x10, 0x00, 0x04, 0xAA, 0xBB, 0x01, 0xC1};
    std::uint8_t* block = kmf_block_alloc(static_cast<std::uint32_t>(frame.size()), true);
    std::copy(frame.begin(), frame.end(), block);
    ybus_frame_write(block);
    // Asleep: the word 0x5555 goes first.
    EXPECT_EQ(asic_cell_get(accif::ACCIFFTXR), 0x5555);
    EXPECT_FALSE(ybus_tx_room(260 - 12));
    const Bytes wire = Wire(frame);
    std::vector<std::uint16_t> expect;
    for (std::size_t i = 0; i < wire.size(); i += 2) expect.push_back(static_cast<std::uint16_t>(wire[i] << 8 | wire[i + 1]));
    // The handler writes one word per call.
    std::vector<std::uint16_t> words;
    for (int i = 0; i < 2; ++i) {
        ybus_tx_isr(8);
        words.push_back(asic_cell_get(accif::ACCIFFTXR));
    }
    EXPECT_EQ(words, std::vector<std::uint16_t>(expect.begin(), expect.begin() + 2));
    // Each word leaves the transmit source pending again: one raised FIQ
    // sends the rest of the frame and ends it.
    TransmitInterrupt();
    EXPECT_EQ(asic_cell_get(accif::ACCIFFTXR), expect.back());
    EXPECT_EQ(asic_cell_get(CTSIIIDR2) & 0x0002, 0);
    EXPECT_TRUE(ybus_tx_room(258));
    kt::finish();
}

TEST(YbusDriver, TransmitsFramesWordByWordAfterWaking) {
    kt::Tables t;
    YbusTables(t, TransmitTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

}  // namespace

}  // namespace ybus_drv_test
