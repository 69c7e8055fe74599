// The STI medium on a booted kernel: media control activates it at start
// through the real STI_SEND_TASK; the test task is STI_RECEIVE_TASK and
// serves its own queue. Bytes of the trace link come from a test line in
// place of the receive registers, one receive interrupt per raise; the link
// messages they carry reach a recording task in MONITOR_TASK's place
// (object 0x09). Messages routed to the medium are caught in the trace
// output.
#include <deque>
#include <mutex>
#include <string>

#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "hw_sti.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "link_task_support.h"
#include "mdi_media.h"
#include "os_cpu.h"
#include "os_fast_trace.h"
#include "sti.h"
#include "sti_media.h"
#include "tasks.h"

namespace sti_media_test {

namespace {

using namespace lt;

constexpr std::uint8_t kTool = 0x10;  // the test tool's device byte
constexpr std::uint16_t kSourceBit = 0x80;  // source 1071 in CTSIIIDR6

std::mutex g_lock;
std::vector<Bytes> g_control;    // media-control messages through zn_send
std::vector<Bytes> g_spied;      // message-spy records
std::vector<std::string> g_texts;

// ---- The line ----

struct LineByte {
    std::uint8_t value;
    bool error;
};
std::deque<LineByte> g_line;
bool g_drained = true;  // the last status read found the line empty

std::uint16_t LineRead(AsicCell* reg) {
    std::lock_guard<std::mutex> g(g_lock);
    if (reg == sti::STIUSRR) {
        if (g_line.empty()) {
            g_drained = true;
            return STI_STATUS_EMPTY;
        }
        return g_line.front().error ? STI_STATUS_ERROR : 0;
    }
    if (g_line.empty()) return 0;
    const std::uint8_t b = g_line.front().value;
    g_line.pop_front();
    // Each byte taken leaves the source pending: while bytes wait, as the
    // receiver does, and once more after the last, so that a handler that
    // returned at a frame's end reads the empty line and marks it drained.
    asic_cell_set_bits(CTSIIIDR6, kSourceBit);
    return b;
}

bool Drained() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_drained && g_line.empty();
}

// Serves the test task's queue (wake markers, sleep timer, frames) until
// the condition holds, offering scheduling points when it is empty.
template <class Pred>
bool Serve(Pred done) {
    return kt::wait_until([&] {
        while (os_msg_count_read() != 0) sti_receive_task_msg(os_msg_receive());
        os_schedule();
        return done();
    }, 20000);
}

// Puts bytes on the line and raises one receive interrupt; returns once the
// handler has read them all.
void Feed(const Bytes& bytes, int error_at = -1) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (std::size_t i = 0; i < bytes.size(); ++i) g_line.push_back({bytes[i], static_cast<int>(i) == error_at});
        g_drained = false;
    }
    asic_cell_set_bits(CTSIIIDR6, kSourceBit);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
    ASSERT_TRUE(Serve(Drained));
}

// ---- Frames and messages ----

// A link message from the tool to object 0x09: length field big-endian.
Bytes Content(const Bytes& tail, int length = -1) {
    const unsigned n = length >= 0 ? static_cast<unsigned>(length) : static_cast<unsigned>(tail.size() + 2);
    Bytes m = {0, 0x00, kTool, 0x77, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), kSelf, 0x01};
    m.insert(m.end(), tail.begin(), tail.end());
    return m;
}

// The content on the line: 0xC0, escaped content, 0xC1.
Bytes Frame(const Bytes& content) {
    Bytes f = {0xC0};
    for (std::uint8_t b : content) {
        if (b == 0xC0 || b == 0xC1 || b == 0x7D) {
            f.push_back(0x7D);
            f.push_back(b ^ 0x20);
        } else {
            f.push_back(b);
        }
    }
    f.push_back(0xC1);
    return f;
}

// The message as delivered: media 0x10, length in host order.
Bytes Delivery(const Bytes& content) {
    Bytes m = content;
    m[0] = ZN_MEDIA_STI;
    const std::uint16_t n = static_cast<std::uint16_t>(m[4] << 8 | m[5]);
    std::memcpy(m.data() + 4, &n, 2);
    return m;
}

void ControlTrace(std::uint8_t* m) {
    if (zn_resource(m) != ZN_MEDIA_CONTROL || zn_media(m) != ZN_MEDIA_CONTROL_BYTE) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_control.emplace_back(m, m + zn_size(m));
}

void Spy(std::uint32_t id, std::uint32_t length, const void* data, std::uint8_t) {
    if (id != HW_VEXO_MSG_UJX_CL_SPY_DATA) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> g(g_lock);
    g_spied.emplace_back(p, p + length);
}

void Text(const char* text, std::uint8_t) {
    std::lock_guard<std::mutex> g(g_lock);
    g_texts.emplace_back(text);
}

struct RxCase {
    const char* name;
    Bytes line;
    int error_at;
    std::vector<Bytes> expect;
};

std::vector<RxCase> RxCases() {
    Bytes thirty(22);
    for (unsigned i = 0; i < thirty.size(); ++i) thirty[i] = static_cast<std::uint8_t>(0x40 + i);
    Bytes kept = Content(Bytes(thirty.begin(), thirty.begin() + 18), 20);
    // The escaped first byte stands for 0xC0, which the medium overwrites.
    Bytes escaped_first = Frame(Content({0x7D, 0xC0, 0xC1, 1}));
    escaped_first[1] = 0xE0;
    escaped_first.insert(escaped_first.begin() + 1, 0x7D);
    Bytes zero_length = Frame(Content({1, 2, 3, 4}, 0));
    Bytes short_frame = Frame(Content({1, 2, 3}, 20));
    Bytes noise = {0x11, 0x22, 0xC1, 0x33};
    const Bytes nine = Frame(Content({9, 9, 9}));
    noise.insert(noise.end(), nine.begin(), nine.end());
    return {
        {"one message", Frame(Content({1, 2, 3})), -1, {Delivery(Content({1, 2, 3}))}},
        {"escaped bytes", escaped_first, -1, {Delivery(Content({0x7D, 0xC0, 0xC1, 1}))}},
        {"length 20 carrying 30 bytes", Frame(Content(thirty, 20)), -1, {Delivery(kept)}},
        {"zero length field", zero_length, -1, {}},
        {"length field 2", Frame(Content({}, 2)), -1, {}},
        {"ends before its length", short_frame, -1, {}},
        {"ten bytes", Frame(Content({1, 2})), -1, {}},
        {"eleven bytes", Frame(Content({1, 2, 3})), -1, {Delivery(Content({1, 2, 3}))}},
        {"receive error", Frame(Content({1, 2, 3, 4, 5})), 6, {}},
        {"bytes outside a frame", noise, -1, {Delivery(Content({9, 9, 9}))}},
        {"two frames in a row", [] {
             Bytes b = Frame(Content({1, 2, 3}));
             const Bytes c = Frame(Content({4, 5, 6}));
             b.insert(b.end(), c.begin(), c.end());
             return b;
         }(), -1, {Delivery(Content({1, 2, 3})), Delivery(Content({4, 5, 6}))}},
    };
}

// A media-control request for the medium from the tool: id, bytes from 11.
void Control(std::uint8_t id, std::initializer_list<std::uint8_t> tail = {}) {
    Bytes r = {ZN_MEDIA_CONTROL_BYTE, 0, 0, ZN_MEDIA_CONTROL, 0, 0, 0, kSelf, 0x5C, id, ZN_MEDIA_STI};
    r.insert(r.end(), tail);
    if (r.size() < 13) r.resize(13);
    zn_size_set(r.data(), static_cast<std::uint32_t>(r.size()));
    ASSERT_EQ(zn_sti_send(Block(r)), ZN_OK);
}

std::size_t ControlCount() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_control.size();
}

// The answer to the next request: its response id and status.
std::pair<int, int> Answer(std::uint8_t id, std::initializer_list<std::uint8_t> tail = {}) {
    const std::size_t before = ControlCount();
    Control(id, tail);
    EXPECT_TRUE(Serve([&] { return ControlCount() > before; }));
    std::lock_guard<std::mutex> g(g_lock);
    const Bytes& a = g_control.back();
    EXPECT_EQ(a.size(), 14u);
    EXPECT_EQ(a[8], 0x5C);
    EXPECT_EQ(a[10], ZN_MEDIA_STI);
    return {a[9], a[11]};
}

void MediumTask() {
    sti_reg_read_set(LineRead);
    hw_vexo_write_hook_set(Spy);
    hw_vexo_trace_init();
    hw_vexo_puts_hook_set(Text);
    // Media control's start-up activates the medium.
    zn_init();
    ASSERT_TRUE(Serve([] { return sti_media_state_get().active; }));
    zn_set_trace_hook(ControlTrace);
    const std::uint32_t live = fwt::live_blocks();

    for (const RxCase& c : RxCases()) {
        SCOPED_TRACE(c.name);
        RecordedClear();
        Feed(c.line, c.error_at);
        // A frame after the case's bytes: once it is here, so is the rest.
        const Bytes marker = Content({0xEE, 0xEE, 0xEE});
        Feed(Frame(marker));
        ASSERT_TRUE(Serve([&] { return RecordedCount() >= c.expect.size() + 1; }));
        std::vector<Bytes> expect = c.expect;
        expect.push_back(Delivery(marker));
        EXPECT_EQ(RecordedMessages(), expect);
        EXPECT_FALSE(sti_media_state_get().in_frame);
    }
    EXPECT_EQ(fwt::live_blocks(), live);

    // The first received byte keeps the phone awake until the sleep timer
    // expires.
    EXPECT_TRUE(sti_media_state_get().awake);
    const std::uint8_t forbidden = sleep_forbid_count_get();
    sti_receive_task_msg(OS_TIMER_MSG_BASE + STI_SLEEP_TIMER);
    EXPECT_FALSE(sti_media_state_get().awake);
    EXPECT_EQ(sleep_forbid_count_get(), forbidden - 1);
    sti_receive_task_msg(OS_TIMER_MSG_BASE + STI_SLEEP_TIMER);
    sti_receive_task_msg(STI_WAKE_MARKER);
    sti_receive_task_msg(STI_WAKE_MARKER);
    EXPECT_EQ(sleep_forbid_count_get(), forbidden);

    // Media control: a second activation answers 4 and registers nothing.
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_texts.clear();
    }
    EXPECT_EQ(Answer(3), std::make_pair(4, 4));
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (const std::string& t : g_texts) EXPECT_EQ(t.find("Duplicate"), std::string::npos) << t;
    }
    EXPECT_EQ(Answer(5), std::make_pair(6, 0));
    EXPECT_FALSE(sti_media_state_get().active);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR6) & kSourceBit, kSourceBit);  // reception stopped
    EXPECT_EQ(Answer(5), std::make_pair(6, 1));
    EXPECT_EQ(Answer(3), std::make_pair(4, 0));
    EXPECT_EQ(Answer(7), std::make_pair(8, 0));
    // Reception runs again after the restart.
    RecordedClear();
    Feed(Frame(Content({7, 7, 7})));
    ASSERT_TRUE(Serve([] { return RecordedCount() == 1; }));

    // Request 9: a trace command; any other setup kind is refused.
    EXPECT_EQ(Answer(9, {1, 9}), std::make_pair(10, 11));
    asic_cell_put(sti::STITER0, 0);
    EXPECT_EQ(Answer(9, {0, 9}), std::make_pair(10, 0));
    EXPECT_EQ(asic_cell_get(sti::STITER0), 0x0100);
    // Command 18 hands the link to the DSP: the request goes on to it.
    zn_device_learn(0x7C, ZN_MEDIA_MDI);
    EXPECT_EQ(Answer(9, {0, 18, 0x12, 0x34}), std::make_pair(10, 0));
    EXPECT_EQ(asic_cell_get(sti::STIRBSR), 0x1234);
    ASSERT_TRUE(Serve([] { return !fwt::media_queue_log(OS_TASK_ID_MDI_SEND).empty(); }));
    const Bytes to_dsp = fwt::media_queue_log(OS_TASK_ID_MDI_SEND).back();
    ASSERT_EQ(to_dsp.size(), 15u);
    EXPECT_EQ(Bytes(to_dsp.begin(), to_dsp.begin() + 4), (Bytes{ZN_MEDIA_MDI, 0x7C, 0, ZN_MEDIA_CONTROL}));
    EXPECT_EQ(Bytes(to_dsp.begin() + 6, to_dsp.end()), (Bytes{0, 0, 0x5C, 9, ZN_MEDIA_STI, 0, 18, 0x12, 0x34}));

    // A message routed to the medium is traced with a big-endian length and
    // goes nowhere else.
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_spied.clear();
    }
    zn_device_learn(0x20, ZN_MEDIA_STI);
    const std::uint32_t before = fwt::live_blocks();
    ASSERT_EQ(Send(Msg(0, 0x20, 0, 0x77, 0x05, kSelf, {1, 2, 3})), ZN_OK);
    EXPECT_EQ(fwt::live_blocks(), before);
    {
        std::lock_guard<std::mutex> g(g_lock);
        ASSERT_EQ(g_spied.size(), 1u);
        EXPECT_EQ(g_spied[0], (Bytes{ZN_MEDIA_STI, 0x20, 0, 0x77, 0, 5, 0x05, kSelf, 1, 2, 3}));
    }
    zn_set_trace_hook(nullptr);
    hw_vexo_write_hook_set(nullptr);
    hw_vexo_puts_hook_set(nullptr);
    sti_reg_read_set(nullptr);
    kt::finish();
}

TEST(StiMedium, FramesFromTheLineMediaControlAndTrace) {
    kt::Tables t;
    PhoneTables(t, RecorderTask, 50);
    fwt::media_queue_add(t, OS_TASK_ID_MDI_SEND, "MDI_SEND_TASK");
    t.task(OS_TASK_ID_STI_SEND, "STI_SEND_TASK", STI_SEND_TASK_entry, 44, 40, 10, 1);
    // The test task waits by offering scheduling points: every other task is
    // more urgent.
    t.task(OS_TASK_ID_STI_RECEIVE, "STI_RECEIVE_TASK", MediumTask, 60, 40, 10);
    t.timer(STI_SLEEP_TIMER, "STI_SLEEP_TIMER", OS_TASK_ID_STI_RECEIVE);
    kt::resume_order({OS_TASK_ID_YBUS, OS_TASK_ID_MDI_SEND, OS_TASK_ID_STI_SEND, kZnTask, kMonitorTask,
                      OS_TASK_ID_STI_RECEIVE});
    EXPECT_EQ(kt::run_phone(t, 2 * kLimitMs), 0);
}

}  // namespace

}  // namespace sti_media_test
