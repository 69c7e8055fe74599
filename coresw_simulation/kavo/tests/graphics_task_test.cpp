// The graphics task: its cycle on fakes of the semaphore, the sleep and the
// light mailbox, and once on a runtime thread with the real semaphore.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "kavo_lights.h"
#include "SimOS.h"
#include "SimulationStart.h"
#include "host/fatal.h"
#include "host/sync.h"
#include "kavo_display.h"
#include "kavo_ports.h"
#include "simulation.h"
#include "uif.h"

namespace {

// ---- The cycle on fakes ----

// What the task wrote, in order.
struct Written {
    enum Kind { kInit, kIndicator } kind;
    std::uint32_t entry255;  // kInit
    std::uint8_t indicator;  // kIndicator
    int cycle;
};
bool operator==(const Written& a, const Written& b) {
    return a.kind == b.kind && a.cycle == b.cycle &&
           (a.kind == Written::kInit ? a.entry255 == b.entry255 : a.indicator == b.indicator);
}
std::ostream& operator<<(std::ostream& os, const Written& w) {
    if (w.kind == Written::kInit) return os << "cycle " << w.cycle << ": 136 with entry 255 = " << std::hex << w.entry255;
    return os << "cycle " << w.cycle << ": indicator " << int(w.indicator);
}

struct Fake {
    int cycle = 0;
    int waits = 0;
    std::vector<std::uint32_t> sleeps;
    // The mailbox's answers, one per cycle: a status and, for SIM_OK, the
    // first word of the block (none: a message without a block).
    struct Answer {
        SimResult status;
        bool block;
        std::uint32_t word;
    };
    std::deque<Answer> answers;
    std::vector<SimWord> freed;
    std::vector<void*> allocated;
    std::vector<Written> written;
};
Fake* g_fake = nullptr;

SimResult fake_wait() {
    ++g_fake->waits;
    return SIM_OK;
}
SimResult fake_sleep(std::uint32_t ms) {
    ++g_fake->cycle;
    g_fake->sleeps.push_back(ms);
    return SIM_OK;
}
SimResult fake_read(std::uint32_t, SimWord* block) {
    if (g_fake->answers.empty()) return SIM_TIMEOUT;
    const Fake::Answer a = g_fake->answers.front();
    g_fake->answers.pop_front();
    if (a.status == SIM_OK && a.block) {
        auto* word = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t)));
        *word = a.word;
        g_fake->allocated.push_back(word);
        *block = reinterpret_cast<SimWord>(word);
    }
    return a.status;
}
void fake_free(SimWord block) {
    g_fake->freed.push_back(block);
    std::free(reinterpret_cast<void*>(block));
}
SimResult fake_display(std::uint32_t length, const void* data) {
    EXPECT_EQ(length, sizeof(KavoDisplayInitMessage));
    KavoDisplayInitMessage m;
    std::memcpy(&m, data, sizeof m);
    EXPECT_EQ(m.code, KAVO_DISPLAY_INIT);
    EXPECT_EQ(m.width, 128u);
    EXPECT_EQ(m.height, 128u);
    g_fake->written.push_back({Written::kInit, m.palette[255], 0, g_fake->cycle});
    return SIM_OK;
}
SimResult fake_indicator(std::uint32_t length, const void* data) {
    EXPECT_EQ(length, 1u);
    g_fake->written.push_back({Written::kIndicator, 0, *static_cast<const std::uint8_t*>(data), g_fake->cycle});
    return SIM_OK;
}
constexpr hw_graphics_io kFakeIo = {fake_wait, fake_sleep, fake_read, fake_free, fake_display, fake_indicator};

Written Init(int cycle, std::uint32_t entry255) { return {Written::kInit, entry255, 0, cycle}; }
Written Indicator(int cycle, std::uint8_t value) { return {Written::kIndicator, 0, value, cycle}; }
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kHighlight = 0xFFFF00;

struct CycleCase {
    const char* name;
    std::vector<Fake::Answer> answers;  // for cycles 1, 2, ...
    int cycles;
    std::vector<Written> written;
    unsigned long asserts = 0;
};

TEST(GraphicsTask, CyclesOnFakes) {
    constexpr Fake::Answer kQuiet = {SIM_TIMEOUT, false, 0};
    const auto light = [](std::uint32_t word) { return Fake::Answer{SIM_OK, true, word}; };
    const CycleCase cases[] = {
        {"the first message at once, white", {}, 0, {Init(0, kWhite)}},
        {"every 11th quiet cycle", {}, 22, {Init(0, kWhite), Init(11, kWhite), Init(22, kWhite)}},
        {"light 0: indicator 1 and the highlight in the same cycle",
         {kQuiet, kQuiet, light(0)}, 3, {Init(0, kWhite), Indicator(3, 1), Init(3, kHighlight)}},
        {"light 3 restores white",
         {light(0), light(3)}, 2,
         {Init(0, kWhite), Indicator(1, 1), Init(1, kHighlight), Indicator(2, 0), Init(2, kWhite)}},
        {"light 2 on, 1 off", {light(2), light(1)}, 2,
         {Init(0, kWhite), Indicator(1, 1), Init(1, kHighlight), Indicator(2, 0), Init(2, kWhite)}},
        {"light 7 is freed and changes nothing", {light(7)}, 11, {Init(0, kWhite), Init(11, kWhite)}},
        {"a change restarts the count",
         {kQuiet, kQuiet, kQuiet, kQuiet, kQuiet, light(0)}, 17,
         {Init(0, kWhite), Indicator(6, 1), Init(6, kHighlight), Init(17, kHighlight)}},
        {"a message without a block", {{SIM_OK, false, 0}}, 1, {Init(0, kWhite)}},
        {"another mailbox status is an assertion", {{SIM_UNKNOWN_HANDLE, false, 0}}, 1, {Init(0, kWhite)}, 1},
    };
    for (const CycleCase& c : cases) {
        Fake fake;
        fake.answers.assign(c.answers.begin(), c.answers.end());
        g_fake = &fake;
        const unsigned long asserts = host::assert_report_count();
        hw_graphics_state state{};
        hw_graphics_start(state, kFakeIo);
        for (int i = 0; i < c.cycles; ++i) hw_graphics_cycle(state, kFakeIo);
        EXPECT_EQ(fake.written, c.written) << c.name;
        EXPECT_EQ(fake.waits, c.cycles + 1) << c.name;
        EXPECT_EQ(fake.sleeps, std::vector<std::uint32_t>(static_cast<std::size_t>(c.cycles), 100u)) << c.name;
        // Every block read is freed once; a message without one frees null.
        std::vector<SimWord> blocks;
        for (void* p : fake.allocated) blocks.push_back(reinterpret_cast<SimWord>(p));
        std::vector<SimWord> freed_blocks;
        for (SimWord b : fake.freed)
            if (b != 0) freed_blocks.push_back(b);
        EXPECT_EQ(freed_blocks, blocks) << c.name;
        EXPECT_EQ(host::assert_report_count() - asserts, c.asserts) << c.name;
        g_fake = nullptr;
    }
}

TEST(GraphicsTask, InitialisationMessageFromTheModelsPalette) {
    UifDisplayModel model{};
    model.palette = kUifRgb332Palette.data();
    KavoDisplayInitMessage m;
    kavo_display_init_message_build(model, 0, &m);
    EXPECT_EQ(m.palette[0], 0u);
    EXPECT_EQ(m.palette[0xE0], 0xFF0000u);
    EXPECT_EQ(m.palette[0x1C], 0x00FF00u);
    EXPECT_EQ(m.palette[0x03], 0x0000FFu);
    EXPECT_EQ(m.palette[0x25], (36u << 16) | (36u << 8) | 85u);
    EXPECT_EQ(m.palette[255], kWhite);
    kavo_display_init_message_build(model, 1, &m);
    EXPECT_EQ(m.palette[255], kHighlight);
    EXPECT_EQ(m.palette[254], (255u << 16) | (255u << 8) | 170u) << "only white is highlighted";
}

// ---- On a runtime thread ----

// The real semaphore and mailbox; the sleep is a gate the test opens.
struct Gate {
    host::Semaphore open{0, 1000};
    host::Semaphore arrived{0, 1000};  // posted at every sleep
    host::Semaphore waiting{0, 1000};  // posted at every wait entered
    std::atomic<int> arrivals{0};
    std::atomic<int> waits_entered{0};
    std::atomic<bool> signal_expected{false};
    std::atomic<int> unexpected_returns{0};
};
// Lives as long as the process: the task stays blocked after the test.
Gate* const g_gate = new Gate;

SimResult gated_sleep(std::uint32_t) {
    g_gate->arrivals.fetch_add(1);
    g_gate->arrived.post();
    g_gate->open.wait(KAVO_FOREVER);
    return SIM_OK;
}
SimResult watched_wait() {
    g_gate->waits_entered.fetch_add(1);
    g_gate->waiting.post();
    const SimResult r = hw_graphics_runtime_io.semaphore_wait();
    if (!g_gate->signal_expected.load()) g_gate->unexpected_returns.fetch_add(1);
    return r;
}

std::mutex g_initsLock;
std::vector<std::uint32_t> g_inits;  // entry 255 of each 136
void capture_display(SimHandle, std::uint32_t length, const void* data) {
    if (length != sizeof(KavoDisplayInitMessage)) return;
    KavoDisplayInitMessage m;
    std::memcpy(&m, data, sizeof m);
    std::lock_guard<std::mutex> lock(g_initsLock);
    g_inits.push_back(m.palette[255]);
}
std::size_t inits() {
    std::lock_guard<std::mutex> lock(g_initsLock);
    return g_inits.size();
}

void gated_task(SimWord) {
    static const hw_graphics_io io = {watched_wait,
                                      gated_sleep,
                                      hw_graphics_runtime_io.light_read,
                                      hw_graphics_runtime_io.block_free,
                                      hw_graphics_runtime_io.display_write,
                                      hw_graphics_runtime_io.indicator_write};
    hw_graphics_state state{};
    hw_graphics_start(state, io);
    for (;;) hw_graphics_cycle(state, io);
}

constexpr std::uint32_t kMinute = 60000;

// The first wait passes at once (the semaphore is created signalled); ten
// accesses of UIFLCDTDR while the task sleeps leave one pending signal: one
// more cycle, and the wait after it blocks until the next access.
TEST(GraphicsTask, SignalsDuringACycleGiveOneMoreCycle) {
    SimStartupRun();
    kavo_simulation_ports_init();
    simulation_block_table_sort();
    kavo_lights_init();
    hw_graphics_objects_create();
    HWOutputHandlerSet("MatrixDisplay", capture_display);
    Gate& gate = *g_gate;
    gate.signal_expected = true;  // the first wait: the creation's signal
    SimHandle task = 0;
    ASSERT_EQ(OSTaskCreate("gated_graphics_task", gated_task, HW_GRAPHICS_TASK_PRIORITY, HW_GRAPHICS_TASK_STACK,
                           TASK_STATUS_READY, &task),
              SIM_OK);
    ASSERT_TRUE(gate.arrived.wait(kMinute));
    ASSERT_EQ(inits(), 1u);
    EXPECT_EQ(g_inits[0], kWhite);

    // Cycle 1 sleeps: ten accesses, then it goes on and waits once more.
    for (int i = 0; i < 5; ++i) simulation_reg_read16(UIFLCDTDR);
    for (int i = 0; i < 5; ++i) simulation_reg_write16(UIFLCDTDR, 0);
    gate.open.post();
    ASSERT_TRUE(gate.arrived.wait(kMinute)) << "one more cycle";
    EXPECT_EQ(gate.waits_entered.load(), 2);
    // Cycle 2: nothing pending, so its wait blocks until the next access.
    gate.signal_expected = false;
    gate.open.post();
    while (gate.waits_entered.load() < 3) ASSERT_TRUE(gate.waiting.wait(kMinute));
    gate.signal_expected = true;
    simulation_reg_read16(UIFLCDTDR);
    ASSERT_TRUE(gate.arrived.wait(kMinute));
    EXPECT_EQ(gate.arrivals.load(), 3);
    EXPECT_EQ(gate.unexpected_returns.load(), 0) << "the ten signals were kept as one";
    EXPECT_EQ(inits(), 1u) << "no resend within 10 cycles";
    HWOutputHandlerSet("MatrixDisplay", nullptr);
    // The task stays in its next wait until the process ends.
    gate.open.post();
}

}  // namespace
