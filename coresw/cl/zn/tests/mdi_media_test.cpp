// The MDI medium on a booted kernel with the real MDI_SEND_TASK and
// MDI_RCV_TASK and a test DSP: the test task keeps the mailbox offset cells
// through the driver's accessor, reads what the MCU writes, writes messages
// of its own and raises the link's interrupts. Messages from the DSP reach a
// recording task in MONITOR_TASK's place (object 0x09).
#include <mutex>

#include "mon_trace_capture.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "hw_mdi.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "link_task_support.h"
#include "mdi_media.h"
#include "zn_mctrl.h"
#include "reset_exit.h"
#include "tasks.h"

namespace mdi_media_test {

namespace {

using namespace lt;

constexpr std::uint16_t kReadBit = 0x0200;  // source 1030 in CTSIIIDR3
constexpr std::uint16_t kDataBit = 0x0400;  // source 1029 in CTSIIIDR3

std::mutex g_lock;
std::vector<std::pair<std::uint32_t, Bytes>> g_traces;

std::uint16_t CellRead(const std::uint16_t* c) {
    std::lock_guard<std::mutex> g(g_lock);
    return *c;
}
void CellWrite(std::uint16_t* c, std::uint16_t v) {
    std::lock_guard<std::mutex> g(g_lock);
    *c = v;
}
const hw_mdi_cell_access kDspCells = {CellRead, CellWrite};

void Trace(std::uint32_t length, std::uint32_t id, const void* data) {
    if (id != MDI_TRACE_TO_DSP && id != MDI_TRACE_FROM_DSP) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> g(g_lock);
    g_traces.emplace_back(id, Bytes(p, p + length));
}

std::vector<Bytes> g_control;
void ControlTrace(std::uint8_t* m) {
    // Answers to the test's requests only (media control makes requests of
    // its own).
    if (zn_resource(m) != ZN_MEDIA_CONTROL || zn_media(m) != ZN_MEDIA_CONTROL_BYTE || zn_body(m)[0] != ZN_MEDIA_MDI ||
        zn_tid(m) != 0x5C) {
        return;
    }
    std::lock_guard<std::mutex> g(g_lock);
    g_control.emplace_back(m, m + zn_size(m));
}

template <class Pred>
bool Wait(Pred done) {
    return kt::wait_until([&] {
        os_schedule();
        return done();
    });
}

hw_mdi_shared* Dsp() { return hw_mdi_shared_get(); }

std::uint16_t In() { return CellRead(&Dsp()->mcu_in_offset); }

// What the MCU wrote since `from`, as bytes; the DSP then has read it.
Bytes ReadMailbox(std::uint16_t from) {
    Bytes b;
    const std::uint16_t to = In();
    for (std::uint16_t i = from; i != to; i = static_cast<std::uint16_t>((i + 1) % HW_MDI_MBX_SIZE)) {
        const std::uint16_t w = Dsp()->m2d_mbx[i];
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    CellWrite(&Dsp()->dsp_out_offset, to);
    return b;
}

// Raises one of the link's interrupts and waits until its handler ran.
void Raise(std::uint16_t bit) {
    asic_cell_set_bits(CTSIIIDR3, bit);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
    ASSERT_TRUE(Wait([bit] { return (asic_cell_get(CTSIIIDR3) & bit) == 0 || (asic_cell_get(CTSIMCUIMSR3) & bit); }));
}

// The DSP puts words into its mailbox and signals them.
void DspWrite(const Bytes& bytes) {
    std::uint16_t in = CellRead(&Dsp()->dsp_in_offset);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint16_t w = static_cast<std::uint16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
        Dsp()->d2m_mbx[in] = w;
        in = static_cast<std::uint16_t>((in + 1) % HW_MDI_MBX_SIZE);
    }
    CellWrite(&Dsp()->dsp_in_offset, in);
}

void DspRound(const Bytes& bytes) {
    const std::uint16_t rounds = mdi_media_state_get().rx_rounds;
    DspWrite(bytes);
    Raise(kDataBit);
    ASSERT_TRUE(Wait([&] { return mdi_media_state_get().rx_rounds != rounds && hw_mdi_d2m_count_get(hw_mdi_api_get()) == 0; }));
}

// A message for the DSP of `length` (payload + 2) bytes, as the medium takes it.
Bytes ToDsp(unsigned length) {
    Bytes m = {ZN_MEDIA_MDI, 0x7C, 0x00, 0x55, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
               0x01, kSelf};
    for (unsigned i = 2; i < length; ++i) m.push_back(static_cast<std::uint8_t>(i));
    return m;
}

Bytes BigEndianLength(Bytes m) {
    std::swap(m[4], m[5]);
    return m;
}

void Padded(Bytes& b) {
    if (b.size() % 2) b.push_back(0);
}

void DspTask() {
    hw_mdi_cell_access_set(&kDspCells);
    mon_capture_begin(Trace);
    const std::uint32_t live = fwt::live_blocks();

    // Sending: a message of 249 words goes as soon as the mailbox is empty.
    const struct {
        unsigned length;
    } sizes[] = {{2}, {3}, {491}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.length);
        const std::uint16_t from = In();
        const Bytes m = ToDsp(c.length);
        ASSERT_EQ(mdi_media_send(Block(m)), ZN_OK);
        ASSERT_TRUE(Wait([&] { return In() != from && !mdi_media_state_get().sending; }));
        Bytes expect = BigEndianLength(m);
        Padded(expect);
        EXPECT_EQ(ReadMailbox(from), expect);
        Raise(kReadBit);
        ASSERT_TRUE(Wait([] { return mdi_media_state_get().writes_since_notice == 0; }));
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        ASSERT_EQ(g_traces.size(), 3u);
        EXPECT_EQ(g_traces[0], std::make_pair(MDI_TRACE_TO_DSP, BigEndianLength(ToDsp(2))));
        g_traces.clear();
    }
    // While two words are not yet read, the 249 words wait for the notice.
    {
        const std::uint16_t start = In();
        ASSERT_EQ(mdi_media_send(Block(ToDsp(2))), ZN_OK);
        ASSERT_TRUE(Wait([&] { return In() != start && !mdi_media_state_get().sending; }));
        const std::uint16_t mid = In();
        ASSERT_EQ(mdi_media_send(Block(ToDsp(491))), ZN_OK);
        ASSERT_TRUE(Wait([] { return mdi_media_state_get().sending; }));
        EXPECT_EQ(mdi_media_state_get().words_left, 249);
        EXPECT_EQ(In(), mid);
        ReadMailbox(start);
        Raise(kReadBit);
        ASSERT_TRUE(Wait([&] { return In() != mid && !mdi_media_state_get().sending; }));
        Bytes big = BigEndianLength(ToDsp(491));
        Padded(big);
        EXPECT_EQ(ReadMailbox(mid), big);
        Raise(kReadBit);
        ASSERT_TRUE(Wait([] { return mdi_media_state_get().writes_since_notice == 0; }));
        std::lock_guard<std::mutex> g(g_lock);
        g_traces.clear();
    }

    // Six messages while the DSP reads nothing: the sixth waits for the
    // notice that the DSP read the mailbox.
    std::uint16_t from = In();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(mdi_media_send(Block(ToDsp(10))), ZN_OK);
    ASSERT_TRUE(Wait([] { return mdi_media_state_get().writes_since_notice == 5; }));
    EXPECT_EQ((In() + HW_MDI_MBX_SIZE - from) % HW_MDI_MBX_SIZE, 5 * 8);
    Bytes five = ReadMailbox(from);
    EXPECT_EQ(five.size(), 5u * 16);
    from = In();
    Raise(kReadBit);
    ASSERT_TRUE(Wait([&] { return In() != from; }));
    EXPECT_EQ(ReadMailbox(from), BigEndianLength(ToDsp(10)));
    EXPECT_EQ(mdi_media_state_get().writes_since_notice, 1);
    {
        std::lock_guard<std::mutex> g(g_lock);
        EXPECT_EQ(g_traces.size(), 6u);
        g_traces.clear();
    }

    // Receiving: a message split over two rounds arrives once and complete.
    Bytes from_dsp = {0, 0x00, 0x7C, 0x77, 0, 9, kSelf, 0x02, 1, 2, 3, 4, 5, 6, 7};
    Padded(from_dsp);
    DspRound(Bytes(from_dsp.begin(), from_dsp.begin() + 10));
    EXPECT_TRUE(mdi_media_state_get().partial);
    EXPECT_EQ(RecordedCount(), 0u);
    DspRound(Bytes(from_dsp.begin() + 10, from_dsp.end()));
    ASSERT_TRUE(Wait([] { return RecordedCount() == 1; }));
    Bytes expect(from_dsp.begin(), from_dsp.begin() + 15);
    expect[0] = ZN_MEDIA_MDI;
    std::swap(expect[4], expect[5]);
    EXPECT_EQ(RecordedMessages()[0], expect);
    {
        std::lock_guard<std::mutex> g(g_lock);
        ASSERT_EQ(g_traces.size(), 1u);
        EXPECT_EQ(g_traces[0].first, MDI_TRACE_FROM_DSP);
        EXPECT_EQ(Bytes(g_traces[0].second.begin() + 3, g_traces[0].second.end()),
                  Bytes(from_dsp.begin() + 3, from_dsp.begin() + 15));
    }
    EXPECT_FALSE(mdi_media_state_get().partial);
    // Two messages in one round.
    Bytes two = {0, 0x00, 0x7C, 0x77, 0, 4, kSelf, 0x02, 9, 9};
    two.insert(two.end(), two.begin(), two.end());
    DspRound(two);
    ASSERT_TRUE(Wait([] { return RecordedCount() == 3; }));

    // The watchdog: a check after receive rounds clears the strikes; a
    // silent check counts one and tells the DSP; a round between two
    // checks keeps the phone running.
    mdi_watchdog_check(1);
    EXPECT_EQ(mdi_media_state_get().strikes, 0);
    mdi_watchdog_check(2);  // other kinds do nothing
    from = In();
    mdi_watchdog_check(1);
    EXPECT_EQ(mdi_media_state_get().strikes, 1);
    ASSERT_TRUE(Wait([&] { return In() != from; }));
    Bytes notice = {ZN_MEDIA_MDI, 0x7C, 0, ZN_RES_RESET, 0, 4, 0, 0, 0, 0};
    EXPECT_EQ(ReadMailbox(from), notice);
    DspRound({});
    mdi_watchdog_check(1);
    EXPECT_EQ(mdi_media_state_get().strikes, 0);

    Raise(kReadBit);
    EXPECT_EQ(fwt::live_blocks(), live);

    // The DSP's FIQ: its pending bit is cleared; with the audio-control mark
    // set, semaphores 1, 4 and 3 are released through the FIQ function ring.
    // (Nothing in the phone unmasks the source: the DSP's audio side is not
    // part of it.)
    hw_irq_enable(HW_MDI_FIQ_SOURCE);
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark);
        if (mark) {
            // The audio side holds all three (3 is taken from the start).
            os_sem_reserve(1);
            os_sem_reserve(4);
        }
        hw_mdi_link_state_get()->audio_mark = mark;
        const std::uint8_t taken = os_sem_count_get(3);
        const std::uint32_t served = fiq_dispatch_count();
        asic_cell_set_bits(CTSIIIDR1, 0x0008);
        kavo_interrupt_raise(FIQInterruptHandle, 1);
        ASSERT_TRUE(Wait([&] { return fiq_dispatch_count() > served; }));
        EXPECT_EQ(asic_cell_get(CTSIIIDR1) & 0x0008, 0);
        EXPECT_FALSE(hw_mdi_link_state_get()->audio_mark);
        if (mark) {
            ASSERT_TRUE(Wait([&] { return os_sem_count_get(3) != taken; }));
            EXPECT_EQ(os_sem_count_get(1), 1);
            EXPECT_EQ(os_sem_count_get(4), 1);
        } else {
            EXPECT_EQ(os_sem_count_get(3), taken);
        }
    }
    hw_irq_disable(HW_MDI_FIQ_SOURCE);

    // Media control: activation at start answered, requests 3, 5 and 7
    // answered with status 0, others not at all.
    zn_init();
    ASSERT_TRUE(Wait([] {
        const zn_mctrl_instance* mdi = zn_mctrl_instance_find(0, ZN_MEDIA_MDI);
        return mdi && mdi->state == ZN_MCTRL_ACTIVE;
    }));
    zn_set_trace_hook(ControlTrace);
    const std::uint32_t live_now = fwt::live_blocks();
    for (const std::uint8_t id : {3, 5, 9, 11, 7}) {
        Bytes r = {ZN_MEDIA_CONTROL_BYTE, 0, 0, ZN_MEDIA_CONTROL, 0, 0, 0, kSelf, 0x5C, id, ZN_MEDIA_MDI, 0, 0};
        zn_size_set(r.data(), static_cast<std::uint32_t>(r.size()));
        ASSERT_EQ(mdi_media_send(Block(r)), ZN_OK);
    }
    // MDI_SEND_TASK takes its queue in order: once the last request is
    // answered, the others have been served.
    ASSERT_TRUE(Wait([&] {
        std::lock_guard<std::mutex> g(g_lock);
        return g_control.size() >= 3;
    }));
    ASSERT_TRUE(Wait([&] { return fwt::live_blocks() == live_now; }));
    zn_set_trace_hook(nullptr);
    {
        std::lock_guard<std::mutex> g(g_lock);
        // (Media control's own reaction to the unexpected answers may follow.)
        ASSERT_GE(g_control.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            Bytes a = {ZN_MEDIA_CONTROL_BYTE, 0, 0, ZN_MEDIA_CONTROL, 7, 0, kSelf, 0, 0x5C,
                       static_cast<std::uint8_t>(4 + 2 * i), ZN_MEDIA_MDI, 0, 0};
            EXPECT_EQ(g_control[i], a) << i;
        }
    }
    mon_capture_end();
    hw_mdi_cell_access_set(nullptr);
    kt::finish();
}

void Tables(kt::Tables& t, void (*test)()) {
    PhoneTables(t, RecorderTask, 50);
    t.task(OS_TASK_ID_MDI_RECEIVE, "MDI_RCV_TASK", MDI_RCV_TASK_entry, 10, 2, 2);
    t.task(OS_TASK_ID_MDI_SEND, "MDI_SEND_TASK", MDI_SEND_TASK_entry, 15, 20, 5, 1);
    // The test task waits by offering scheduling points: every other task
    // is more urgent.
    t.task(fwt::kTaskX, "DSP", test, 60, 8, 4);
    kt::resume_order({OS_TASK_ID_YBUS, OS_TASK_ID_MDI_RECEIVE, OS_TASK_ID_MDI_SEND, kZnTask, kMonitorTask, fwt::kTaskX});
}

TEST(MdiMedium, MessagesToAndFromATestDsp) {
    kt::Tables t;
    Tables(t, DspTask);
    EXPECT_EQ(kt::run_phone(t, 2 * kLimitMs), 0);
}

void SilentDsp() {
    mdi_watchdog_check(1);
    EXPECT_EQ(mdi_media_state_get().strikes, 1);
    mdi_watchdog_check(1);
    ADD_FAILURE() << "two silent checks in a row did not reset the phone";
    kt::finish();
}

void TooBig() {
    hw_mdi_cell_access_set(&kDspCells);
    ASSERT_EQ(mdi_media_send(Block(ToDsp(493))), ZN_OK);  // 250 words
    Wait([] { return false; });
    ADD_FAILURE() << "a message of 250 words did not reset the phone";
    kt::finish();
}

TEST(MdiMedium, ResetsOfTheWatchdogAndAMessageTooBigForTheMailbox) {
    const struct {
        const char* name;
        void (*test)();
        std::uint8_t reason;
    } cases[] = {{"two silent checks", SilentDsp, 9}, {"250 words", TooBig, 13}};
    for (const auto& c : cases) {
        kt::Tables t;
        Tables(t, c.test);
        EXPECT_EQ(kt::run_phone(t, kLimitMs), reset_exit_code(c.reason)) << c.name;
    }
}

}  // namespace

}  // namespace mdi_media_test
