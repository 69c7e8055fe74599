// The CTSI and UIF register blocks as the drivers see them: reset values,
// register behaviour, interrupts and timer commands, and the register trace.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "SimOS.h"
#include "kavo_ports.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "kavo_trace.h"
#include "simulation.h"
#include "trace_capture.h"
#include "uif.h"

namespace {

// Atomic because one test moves the clock from a second thread while the fixture's thread also
// uses it.
std::atomic<std::uint32_t> fake_runtime_ms{0};
// Stands in for the millisecond clock behind CTSIMTCR. The counter keeps the low 16 bits of what
// this returns, so 70000 ms reads as 70000 - 65536 = 4464.
std::uint32_t fake_runtime_clock() { return fake_runtime_ms.load(); }

// Anything still queued from an earlier test or from the reset would otherwise appear in the next
// timer_messages() result.
void drain_timer_mailbox() { OSMboxPurge(MCUTimerMailbox); }

// One command from the timer mailbox: the location says which timer to start or stop, and the
// message length carries the span in ticks. The defaulted comparison lets whole lists be checked
// with EXPECT_EQ.
struct TimerMsg {
    SimWord location;
    std::uint16_t ticks;
    bool operator==(const TimerMsg&) const = default;
};

// Takes the messages out in queue order until a read returns something other than SIM_OK. Reading
// empties the mailbox, so a second call returns only what was posted since the first.
std::vector<TimerMsg> timer_messages() {
    std::vector<TimerMsg> out;
    for (;;) {
        SimWord location = 0;
        std::uint16_t length = 0;
        std::uint32_t stamp = 0;
        std::uint16_t priority = 0;
        std::uint16_t code = 0;
        std::uint16_t sender = 0;
        if (OSMboxRead(MCUTimerMailbox, 0, &location, &length, &stamp, &priority, &code, &sender) != SIM_OK) break;
        out.push_back({location, length});
    }
    return out;
}

// Every test starts from the state after the reset broadcast, with both
// trace switches off.
class Registers : public ::testing::Test {
protected:
    // googletest runs this once per suite. Registers, Trace and EdgeCases are separate suites
    // built on this fixture, so both calls have to tolerate being repeated within one process.
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    // The order matters. The trace switches go off and the fake clock goes in at 0 before the
    // reset, the mailbox is emptied after it, and the capture starts last. A test therefore sees
    // only the trace lines and timer commands that it causes itself.
    void SetUp() override {
        trace_buttons_release();
        ctsi_clocks_set(fake_runtime_clock, nullptr);
        fake_runtime_ms = 0;
        simulation_access(ASIC_RESET, nullptr, 0);
        drain_timer_mailbox();
        trace_capture_start(&lines);
    }
    // The capture holds a pointer to lines, so it has to stop before the fixture object and its
    // vector are destroyed.
    void TearDown() override {
        trace_capture_stop();
        trace_buttons_release();
        ctsi_clocks_set(nullptr, nullptr);
    }
    // Filled by the trace capture while a test runs; a test may clear it between phases.
    std::vector<TraceLine> lines;
};

// ---- Reset ----

TEST_F(Registers, ResetLoadsEveryRegisterAndLeavesOtherCells) {
    // A recognisable pattern in every cell separates the two outcomes: a register must change to
    // its reset value, and a cell the reset has no business with must still hold 0x5A5A.
    for (AsicCell& cell : asic_register_file) cell.store(0x5A5A);
    // The raise and assert counters run on from test to test, so the checks compare against a
    // snapshot and not against zero.
    const unsigned long irqs = kavo_interrupt_raise_count(IRQInterruptHandle);
    const unsigned long asserts = host::assert_report_count();

    simulation_access(ASIC_RESET, nullptr, 0);

    for (const AsicRegisterInfo& r : kCtsiRegisters) {
        EXPECT_EQ(asic_cell_get(ctsi_register(r.offset)), r.reset) << r.name;
    }
    for (const AsicRegisterInfo& r : kUifRegisters) {
        EXPECT_EQ(asic_cell_get(uif_register(r.offset)), r.reset) << r.name;
    }
    // Slots without a register and the cells between blocks are not written.
    EXPECT_EQ(asic_cell_get(ctsi_register(0x072)), 0x5A5A);
    EXPECT_EQ(asic_cell_get(ctsi_register(0x0B0)), 0x5A5A);
    EXPECT_EQ(asic_cell_get(ctsi_register(0x110)), 0x5A5A);
    // The very first cell of the file and the one just below the CTSI block catch a reset that
    // writes too low.
    EXPECT_EQ(asic_cell_get(&asic_register_file[0]), 0x5A5A);
    EXPECT_EQ(asic_cell_get(&asic_register_file[CTSI_FIRST_CELL - 1]), 0x5A5A);
    // The reset raises nothing and starts or stops no timer.
    EXPECT_EQ(kavo_interrupt_raise_count(IRQInterruptHandle), irqs);
    EXPECT_EQ(asserts, host::assert_report_count());
    EXPECT_TRUE(timer_messages().empty());
    // The reset leaves the holes alone, so the pattern would stay in them for later tests; the
    // ReadOfHole row expects 0 there. Clearing the file wipes the register values too, hence the
    // second reset.
    asic_register_file_clear();
    simulation_access(ASIC_RESET, nullptr, 0);
}

// The counts agree with each other: offsets 0x072 to 0x0B0 are 32 slots, 0x110 is one more, and
// 147 - 33 = 114 registers.
TEST_F(Registers, MapShapeAndResetValuesTheDriversRelyOn) {
    // 147 slots with 114 registers; the holes are 0x072 to 0x0B0 and 0x110.
    EXPECT_EQ(kCtsiRegisterCount, 114u);
    EXPECT_EQ(kUifRegisterCount, 32u);
    // Indexed by slot, not by byte offset. Registers are two bytes apart, so offset 0x110 is slot
    // 136.
    std::vector<bool> used(CTSI_SLOTS);
    for (const AsicRegisterInfo& r : kCtsiRegisters) used[r.offset / 2] = true;
    for (std::size_t slot = 0; slot < CTSI_SLOTS; ++slot) {
        const unsigned offset = static_cast<unsigned>(slot * 2);
        const bool hole = (offset >= 0x072 && offset <= 0x0B0) || offset == 0x110;
        EXPECT_EQ(used[slot], !hole) << std::hex << offset;
    }
    // Every register has its own behaviour and trace entry; the holes have none.
    for (std::size_t slot = 0; slot < CTSI_SLOTS; ++slot) {
        // The behaviour table and the trace table share one index scheme, so a register added to
        // one but not to the other shows up here as a mismatch with the register list.
        EXPECT_EQ(simulation_ctsi_table[ASIC_ENTRY_FIRST_REGISTER + slot] != nullptr, used[slot]) << slot;
        EXPECT_EQ(kavo_ctsi_table[ASIC_ENTRY_FIRST_REGISTER + slot] != nullptr, used[slot]) << slot;
    }
    for (std::size_t slot = 0; slot < UIF_SLOTS; ++slot) {
        EXPECT_NE(simulation_uif_table[ASIC_ENTRY_FIRST_REGISTER + slot], nullptr) << slot;
        EXPECT_NE(kavo_uif_table[ASIC_ENTRY_FIRST_REGISTER + slot], nullptr) << slot;
    }
    // Every set/clear pair resets to complements.
    for (std::size_t i = 0; i + 1 < kCtsiRegisterCount; ++i) {
        // Relies on the list order: the clear register of a pair comes directly after its set
        // register. The loop stops one entry early so that i + 1 stays inside the list.
        const AsicRegisterInfo& set = kCtsiRegisters[i];
        if (set.behaviour != AsicBehaviour::kPairSet) continue;
        const AsicRegisterInfo& clear = kCtsiRegisters[i + 1];
        ASSERT_EQ(clear.behaviour, AsicBehaviour::kPairClear) << set.name;
        EXPECT_EQ(clear.offset, set.offset + 2) << set.name;
        // The cast is needed because ~ works on an int: ~0xFFFF is 0xFFFF0000 there, and only its
        // low 16 bits give the expected 0. Writes keep the pair complementary too. After 0x00F0 to
        // CTSIMCUIMCR1 and 0x0030 to CTSIMCUIMSR1, the set side goes 0xFFFF, 0xFF0F, 0xFF3F and
        // the clear side reads 0x00C0.
        EXPECT_EQ(static_cast<std::uint16_t>(~set.reset), clear.reset) << set.name;
    }
    EXPECT_EQ(simulation_reg_read16(CTSIARR) & 0x0200, 0) << "busy bit clear";
    EXPECT_EQ(simulation_reg_read16(CTSISSSR) & 0x0040, 0x0040) << "GSM";
    EXPECT_EQ(simulation_reg_read16(CTSIMCUIMMR), 0x0002);
    EXPECT_EQ(simulation_reg_read16(CTSICTCWCR), 0x2A51);
    EXPECT_EQ(simulation_reg_read16(CTSIMTITR), 0xFFFF);
    // All ones in the set registers means that every interrupt source is masked after the reset.
    for (AsicCell* sr : {CTSIMCUIMSR1, CTSIMCUIMSR2, CTSIMCUIMSR3, CTSIMCUIMSR4, CTSIMCUIMSR5, CTSIMCUIMSR6,
                         CTSIMCUIMSR7, CTSIDSPIMSR1, CTSIDSPIMSR7}) {
        EXPECT_EQ(simulation_reg_read16(sr), 0xFFFF);
    }
    EXPECT_STREQ(asic_register_name(CTSIMFICLKOFFTXTR), "CTSIMFICLKOFFTXTR");
    // A hole has no name, so callers must be ready for a null pointer.
    EXPECT_EQ(asic_register_name(ctsi_register(0x110)), nullptr);
    EXPECT_STREQ(asic_register_name(UIFCSTR), "UIFCSTR");
}

// ---- Register behaviour, interrupts and timer commands: one table ----

enum class Op { kWrite, kRead, kPoke, kClock, kOr, kWrite32, kButton };
// One action of an edge case. The register is null for kClock and kButton, which do not use it.
// For kButton the value 0x0101 is button 1 with state 1, and 0x0001 is button 0 with state 1.
struct Step {
    Op op;
    AsicCell* reg;
    std::uint32_t value;  // the value written, poked, expected or ORed; the clock in ms;
                          // for kButton the button number times 256 plus its new state
};
// An expected cell content. It is compared with the raw cell after the last step, so the check
// itself triggers no register behaviour and adds no trace line.
struct Cell {
    AsicCell* reg;
    std::uint16_t value;
};
// One row of the table, run from the state that SetUp leaves. All the expectations are exact, so a
// row with empty lists also states that no timer command and no trace line may appear.
struct EdgeCase {
    const char* name;
    std::vector<Step> steps;
    // Only the listed cells are checked. In McuAckHandsBitToIidr3 the acknowledged bits move up
    // nine places, 0x0002 to 0x0400 and 0x0001 to 0x0200, so CTSIIIDR3 ends at 0x0600.
    std::vector<Cell> cells;  // expected afterwards
    // Reports added by the steps, not the number of faulty accesses: one access to a hole or one
    // write of the prescaler counts two, a write of a read-only register counts one.
    unsigned long asserts;
    // Raises added by the steps. Unmasking the single software source 0x0800 raises once, while
    // unmasking 0x1800, two sources in one write, sets both status bits but raises nothing.
    unsigned long irqs;
    std::vector<TimerMsg> timer;
    // The length is one more than the number of characters: "UIFP0DR (=0x1f)" has 15 and is sent
    // with 16. The default lets rows that leave the trace off omit the field.
    std::vector<std::string> trace = {};  // "W:" or "R:", the text, ":" and the length sent
};

// googletest finds this by argument-dependent lookup and prints the row's name in place of a byte
// dump of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Posted by each write of CTSIMTITR, with compare minus counter modulo 65536 as its span: 0x0010 -
// 0xFFF0 gives 32 ticks, and a compare equal to the counter gives 0.
constexpr SimWord kStartMcu = 0x0001;
// Posted when exactly 0x0800 is written to CTSIMCUCCSR1; 0x0810 starts nothing. The span comes
// from CTSICTCWCR: its reset value 0x2A51 gives 2 ticks, 1082 gives 0.
constexpr SimWord kStartCall = 0x0101;
// Posted when 0x0800 is written to the clear side, CTSIMCUCCCR1; its span is 0.
constexpr SimWord kStopCall = 0x0103;

// googletest calls this while it registers the tests, before any SetUpTestSuite, so a row may hold
// register addresses but must not depend on simulation state. Steps within a row build on each
// other. In NestingTakeTakeGive two writes of 16 raise the level to 2, 8 lowers it to 1 and 4
// lowers it to 0. A give at level 0 wraps to 0xFFFF, and an unknown command such as 0 or 3 leaves
// the level alone but sets 0x0020 in the command register, where it stays.
std::vector<EdgeCase> edge_cases() {
    return {
        // The register trace.
        {"TraceOffReadsReturnTheCell", {{Op::kRead, CTSIARR, 0x0001}, {Op::kWrite, UIFP0DR, 0x1F}}, {}, 0, 0, {}, {}},
        {"TraceOfAWrite",
         {{Op::kButton, nullptr, 0x0001}, {Op::kWrite, UIFP0DR, 0x1F}, {Op::kRead, UIFP0DR, 0x1F}},
         {},
         0, 0, {},
         {"W:UIFP0DR (=0x1f):16"}},
        {"TraceOfReadModifyWrite",
         {{Op::kButton, nullptr, 0x0001}, {Op::kButton, nullptr, 0x0101}, {Op::kOr, CTSIMCUIMCR1, 0x0010}},
         {{CTSIMCUIMCR1, 0x0010}},
         0, 0, {},
         {"R:CTSIMCUIMCR1 (=0x0):20", "W:CTSIMCUIMCR1 (=0x10):21"}},
        {"TraceOf32BitWrite",
         {{Op::kButton, nullptr, 0x0001}, {Op::kWrite32, CTSIGUBRSR, 0x00020001}},
         {{CTSIGUBRSR, 1}, {CTSIMUBRSR, 2}},
         0, 0, {},
         {"W:CTSIGUBRSR (=0x1):18", "W:CTSIMUBRSR (=0x2):18"}},
        {"CounterReadTracesTheValueBefore",
         {{Op::kButton, nullptr, 0x0101}, {Op::kClock, nullptr, 0x1234}, {Op::kRead, CTSIMTCR, 0x1234},
          {Op::kClock, nullptr, 0x1300}, {Op::kRead, CTSIMTCR, 0x1300}},
         {{CTSIMTCR, 0x1300}},
         0, 0, {},
         {"R:CTSIMTCR (=0x0):16", "R:CTSIMTCR (=0x1234):19"}},
        // Set/clear pairs.
        {"PairAfterReset",
         {{Op::kRead, CTSIMCUIMSR3, 0xFFFF}, {Op::kRead, CTSIMCUIMCR3, 0x0000}, {Op::kWrite, CTSIMCUIMCR3, 0x0081}},
         {{CTSIMCUIMSR3, 0xFF7E}, {CTSIMCUIMCR3, 0x0081}, {CTSIIIDR3, 0}},
         0, 0, {}},
        {"PairZeroWriteChangesNothing",
         {{Op::kWrite, CTSIMCUIMSR1, 0}, {Op::kWrite, CTSIMCUIMCR1, 0}},
         {{CTSIMCUIMSR1, 0xFFFF}, {CTSIMCUIMCR1, 0x0000}},
         0, 0, {}},
        {"PairClearAll", {{Op::kWrite, CTSISSCR, 0xFFFF}}, {{CTSISSSR, 0x0000}, {CTSISSCR, 0xFFFF}}, 0, 0, {}},
        {"PairSetMasksAgain",
         {{Op::kWrite, CTSIMCUIMCR1, 0x00F0}, {Op::kWrite, CTSIMCUIMSR1, 0x0030}},
         {{CTSIMCUIMSR1, 0xFF3F}, {CTSIMCUIMCR1, 0x00C0}},
         0, 0, {}},
        // Status registers: cleared by writing ones.
        {"ClearByOnes",
         {{Op::kPoke, CTSIIIDR4, 0x0003}, {Op::kWrite, CTSIIIDR4, 0x0001}, {Op::kRead, CTSIIIDR4, 0x0002},
          {Op::kWrite, CTSIIIDR4, 0x0000}},
         {{CTSIIIDR4, 0x0002}},
         0, 0, {}},
        // Programming errors: reported, no effect.
        {"ReadOfHole", {{Op::kRead, ctsi_register(0x080), 0}}, {{ctsi_register(0x080), 0}}, 2, 0, {}},
        {"WriteOfHole", {{Op::kWrite, ctsi_register(0x110), 0x55}}, {{ctsi_register(0x110), 0}}, 2, 0, {}},
        {"WriteOfNestingLevel",
         {{Op::kWrite, CTSIMCUIMMR, 16}, {Op::kWrite, CTSIMCUIMMCVR, 0x1234}},
         {{CTSIMCUIMMCVR, 1}},
         1, 0, {}},
        {"WriteOfReadOnly",
         {{Op::kWrite, CTSISCCHR, 5}, {Op::kWrite, CTSISCFMR, 5}, {Op::kWrite, CTSIMTCR, 5}},
         {{CTSISCCHR, 0}, {CTSISCFMR, 0}, {CTSIMTCR, 0}},
         3, 0, {}},
        {"WriteOfPrescalerReportsTwice", {{Op::kWrite, CTSIMTPCR, 5}}, {{CTSIMTPCR, 0x001F}}, 2, 0, {}},
        {"BusyBitClear", {{Op::kRead, CTSIARR, 0x0001}}, {}, 0, 0, {}},
        // Nesting levels.
        {"NestingTakeTakeGive",
         {{Op::kWrite, CTSIMCUIMMR, 16}, {Op::kWrite, CTSIMCUIMMR, 16}, {Op::kWrite, CTSIMCUIMMR, 8},
          {Op::kRead, CTSIMCUIMMCVR, 1}, {Op::kWrite, CTSIMCUIMMR, 4}},
         {{CTSIMCUIMMCVR, 0}, {CTSIMCUIMMR, 0x0002}},
         0, 0, {}},
        {"NestingGiveAtZeroWraps", {{Op::kWrite, CTSIMCUIMMR, 8}}, {{CTSIMCUIMMCVR, 0xFFFF}}, 0, 0, {}},
        {"NestingNoOpCommands",
         {{Op::kWrite, CTSIMCUIMMR, 16}, {Op::kWrite, CTSIMCUIMMR, 1}, {Op::kWrite, CTSIMCUIMMR, 2}},
         {{CTSIMCUIMMCVR, 1}, {CTSIMCUIMMR, 0x0002}},
         0, 0, {}},
        {"NestingBadCommandSetsBit5",
         {{Op::kWrite, CTSIMCUIMMR, 16}, {Op::kWrite, CTSIMCUIMMR, 0}, {Op::kRead, CTSIMCUIMMR, 0x0022},
          {Op::kWrite, CTSIMCUIMMR, 3}, {Op::kWrite, CTSIMCUIMMR, 4}},
         {{CTSIMCUIMMCVR, 0}, {CTSIMCUIMMR, 0x0022}},
         0, 0, {}},
        {"FiqNestingIsSeparate",
         {{Op::kWrite, CTSIMCUFMMR, 16}, {Op::kWrite, CTSIMCUFMMR, 32}},
         {{CTSIMCUFMMCVR, 1}, {CTSIMCUFMMR, 0x0022}, {CTSIMCUIMMCVR, 0}, {CTSIMCUIMMR, 0x0002}},
         0, 0, {}},
        // Software interrupts.
        {"UnmaskOneSoftwareSourceRaises", {{Op::kWrite, CTSIMCUIMCR3, 0x0800}}, {{CTSIIIDR3, 0x0800}}, 0, 1, {}},
        {"UnmaskTwoSoftwareSourcesRaisesNothing",
         {{Op::kWrite, CTSIMCUIMCR3, 0x1800}, {Op::kWrite, CTSIMCUIMSR3, 0x0800}},
         {{CTSIIIDR3, 0x1000}, {CTSIMCUIMCR3, 0x1000}},
         0, 0, {}},
        {"StatusWriteEndsSoftwareSource",
         {{Op::kWrite, CTSIMCUIMCR3, 0x4000}, {Op::kWrite, CTSIIIDR3, 0x4000}},
         {{CTSIIIDR3, 0}, {CTSIMCUIMCR3, 0x4000}},
         0, 1, {}},
        // MCU-DSP handshake.
        {"DspAckHandsBitToIidr5",
         {{Op::kPoke, CTSIIIDR3, 0x0400}, {Op::kWrite, CTSIIIDR3, 0x0400}},
         {{CTSIIIDR3, 0}, {CTSIIIDR5, 0x0002}},
         0, 0, {}},
        {"DspAckOtherBit", {{Op::kWrite, CTSIIIDR3, 0x0200}}, {{CTSIIIDR5, 0x0001}}, 0, 0, {}},
        {"DspAckTwoBitsOnlyClears",
         {{Op::kPoke, CTSIIIDR3, 0x0600}, {Op::kWrite, CTSIIIDR3, 0x0600}},
         {{CTSIIIDR3, 0}, {CTSIIIDR5, 0}},
         0, 0, {}},
        {"McuAckZeroRaisesOnly",
         {{Op::kPoke, CTSIIIDR5, 0x0001}, {Op::kWrite, CTSIIIDR5, 0x0000}},
         {{CTSIIIDR5, 0x0001}, {CTSIIIDR3, 0}},
         0, 1, {}},
        {"McuAckHandsBitToIidr3",
         {{Op::kPoke, CTSIIIDR5, 0x0003}, {Op::kWrite, CTSIIIDR5, 0x0002}, {Op::kWrite, CTSIIIDR5, 0x0001}},
         {{CTSIIIDR5, 0}, {CTSIIIDR3, 0x0600}},
         0, 2, {}},
        // Keyboard acknowledgement.
        {"KeyboardAckClearsUifStatus",
         {{Op::kPoke, UIFP0ISR, 0x001F}, {Op::kPoke, UIFP1ISR, 0x003F}, {Op::kPoke, CTSIIIDR3, 0x0004},
          {Op::kWrite, CTSIIIDR3, 0x0004}},
         {{UIFP0ISR, 0}, {UIFP1ISR, 0x0020}, {CTSIIIDR3, 0}},
         0, 0, {}},
        {"KeyboardAckWithOtherBitsClearsStatusOnly",
         {{Op::kPoke, UIFP0ISR, 0x001F}, {Op::kPoke, CTSIIIDR3, 0x0005}, {Op::kWrite, CTSIIIDR3, 0x0005}},
         {{UIFP0ISR, 0x001F}, {CTSIIIDR3, 0}},
         0, 0, {}},
        {"UifStatusIsReadOnly",
         {{Op::kPoke, UIFP0ISR, 0x001F}, {Op::kWrite, UIFP0ISR, 0}},
         {{UIFP0ISR, 0x001F}},
         1, 0, {}},
        // Call timer.
        {"CallTimerResetPeriod",
         {{Op::kWrite, CTSIMCUCCSR1, 0x0800}},
         {{CTSIMCUCCSR1, 0x0818}, {CTSIMCUCCCR1, 0xF7E7}},
         0, 0, {{kStartCall, 2}}},
        {"CallTimerShortPeriod",
         {{Op::kWrite, CTSICTCWCR, 1082}, {Op::kWrite, CTSIMCUCCSR1, 0x0800}},
         {},
         0, 0, {{kStartCall, 0}}},
        {"CallTimerOtherBitsStartNothing",
         {{Op::kWrite, CTSIMCUCCSR1, 0x0810}},
         {{CTSIMCUCCSR1, 0x0818}},
         0, 0, {}},
        {"CallTimerStop",
         {{Op::kWrite, CTSIMCUCCSR1, 0x0800}, {Op::kWrite, CTSIMCUCCCR1, 0x0800}},
         {{CTSIMCUCCSR1, 0x0018}, {CTSIMCUCCCR1, 0xFFE7}},
         0, 0, {{kStartCall, 2}, {kStopCall, 0}}},
        // MCU timer.
        {"CounterIsMillisecondsModulo65536",
         {{Op::kClock, nullptr, 70000}, {Op::kRead, CTSIMTCR, 4464}},
         {{CTSIMTCR, 4464}},
         0, 0, {}},
        {"CompareMinusCounterAcrossTheWrap",
         {{Op::kClock, nullptr, 0xFFF0}, {Op::kRead, CTSIMTCR, 0xFFF0}, {Op::kWrite, CTSIMTITR, 0x0010},
          {Op::kWrite, CTSIMTITR, 0xFFF0}},
         {{CTSIMTITR, 0xFFF0}},
         0, 0, {{kStartMcu, 32}, {kStartMcu, 0}}},
        {"CompareUsesLastCounterRead",
         {{Op::kClock, nullptr, 100}, {Op::kRead, CTSIMTCR, 100}, {Op::kClock, nullptr, 500},
          {Op::kWrite, CTSIMTITR, 110}},
         {},
         0, 0, {{kStartMcu, 10}}},
        {"UifCommandRegisters",
         {{Op::kWrite, UIFLCDCR, 0x1234}, {Op::kWrite, UIFCBAR, 0x0040}, {Op::kRead, UIFCBAR, 0x0440},
          {Op::kWrite, UIFCBAR, 0x0120}},
         {{UIFLCDCR, 0}, {UIFCBAR, 0x0520}, {UIFCBLDR, 0}},
         0, 0, {}},
    };
}

// Inherits SetUp and TearDown from Registers, so each row gets a fresh reset, an empty mailbox and
// its own trace capture.
class EdgeCases : public Registers, public ::testing::WithParamInterface<EdgeCase> {};

// Plays the steps in order, then compares everything they left behind: cells, reports, interrupts,
// timer commands and trace lines.
TEST_P(EdgeCases, Run) {
    const EdgeCase& c = GetParam();
    const unsigned long asserts = host::assert_report_count();
    const unsigned long irqs = kavo_interrupt_raise_count(IRQInterruptHandle);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        switch (s.op) {
            case Op::kWrite: simulation_reg_write16(s.reg, static_cast<std::uint16_t>(s.value)); break;
            // A read can change state. Reading CTSIMTCR copies the clock into the cell, which is
            // why its trace line shows the value from before the read.
            case Op::kRead: EXPECT_EQ(simulation_reg_read16(s.reg), s.value) << "step " << i; break;
            // Puts the value straight into the cell, past the register behaviour. Status bits have
            // to be set up this way, since a normal write of ones would clear them.
            case Op::kPoke: asic_cell_put(s.reg, static_cast<std::uint16_t>(s.value)); break;
            case Op::kClock: fake_runtime_ms = s.value; break;
            // Runs as a read followed by a write, so with both switches on it leaves an R line and
            // then a W line.
            case Op::kOr: simulation_reg_or16(s.reg, static_cast<std::uint16_t>(s.value)); break;
            // Split into two 16-bit writes, low half first: 0x00020001 to CTSIGUBRSR puts 1 there
            // and 2 into CTSIMUBRSR.
            case Op::kWrite32: simulation_reg_write32(s.reg, s.value); break;
            case Op::kButton:
                // The button number is in the upper bits and the state in the low byte. A refused
                // press ends the test here, because the trace expectations would mean nothing.
                ASSERT_TRUE(kavo_test_button_press(s.value >> 8, static_cast<std::uint8_t>(s.value & 0xFF)));
                break;
        }
    }
    for (const Cell& cell : c.cells) {
        const char* name = asic_register_name(cell.reg);
        // The rows that touch holes check cells without a name, so the message needs a substitute
        // text.
        EXPECT_EQ(asic_cell_get(cell.reg), cell.value) << (name ? name : "(no register)");
    }
    EXPECT_EQ(host::assert_report_count() - asserts, c.asserts);
    EXPECT_EQ(kavo_interrupt_raise_count(IRQInterruptHandle) - irqs, c.irqs);
    // Compares order and number as well as content, so an extra or missing command fails the row.
    // This also empties the mailbox.
    EXPECT_EQ(timer_messages(), c.timer);
    std::vector<std::string> trace;
    for (const TraceLine& line : lines) trace.push_back(line.brief());
    EXPECT_EQ(trace, c.trace);
}

// The row name becomes part of the test name, so it must be unique and may use only letters,
// digits and underscores. Reordering the rows then leaves test filters valid.
INSTANTIATE_TEST_SUITE_P(Ctsi, EdgeCases, ::testing::ValuesIn(edge_cases()),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// The kernel reads the counter and writes the compare from what it read; a
// read on another thread in between (a clock read of the host or a test)
// must not move the span: measured from that read it wrapped to some 65 s.
TEST_F(Registers, CompareIsMeasuredFromTheWritersOwnCounterRead) {
    fake_runtime_ms = 100;
    ASSERT_EQ(simulation_reg_read16(CTSIMTCR), 100);
    // Joined at once, so the foreign read has certainly finished before the compare is written.
    // Measured from it, the span would be 110 - 500 modulo 65536 = 65146 ticks; from this thread's
    // own read it is 110 - 100 = 10.
    std::thread([] {
        fake_runtime_ms = 500;
        EXPECT_EQ(simulation_reg_read16(CTSIMTCR), 500);
    }).join();
    simulation_reg_write16(CTSIMTITR, 110);
    EXPECT_EQ(timer_messages(), (std::vector<TimerMsg>{{kStartMcu, 10}}));
    // The stored arming and the mailbox command have to carry the same span.
    EXPECT_EQ(ctsi_mcu_timer_arming().ticks, 10);
}

// ---- Register trace ----

using Trace = Registers;

// Each phase sets both switches and then makes one write and one read of the same register, so the
// lines seen depend on the switches alone.
TEST_F(Trace, FollowsTestButtonsZeroAndOne) {
    struct Phase {
        std::uint8_t writes, reads;  // the two buttons
        std::vector<std::string> expected;
    };
    const Phase phases[] = {
        {0, 0, {}},
        {1, 0, {"W:CTSIMTPLR (=0x21)"}},
        {0, 1, {"R:CTSIMTPLR (=0x21)"}},
        {1, 1, {"W:CTSIMTPLR (=0x21)", "R:CTSIMTPLR (=0x21)"}},
        {2, 2, {}},  // only the state 1 switches the trace on
    };
    for (const Phase& p : phases) {
        ASSERT_TRUE(kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, p.writes));
        ASSERT_TRUE(kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_READS, p.reads));
        EXPECT_EQ(kavo_test_button_state(KAVO_TEST_BUTTON_TRACE_WRITES), p.writes);
        EXPECT_EQ(kavo_test_button_state(KAVO_TEST_BUTTON_TRACE_READS), p.reads);
        // Drops the lines of the phase before; the list would otherwise grow across phases.
        lines.clear();
        simulation_reg_write16(CTSIMTPLR, 0x21);
        EXPECT_EQ(simulation_reg_read16(CTSIMTPLR), 0x21);
        std::vector<std::string> seen;
        // The port a line was sent to tells its direction. The length is left out here, unlike in
        // the table rows.
        for (const TraceLine& line : lines) seen.push_back((line.port == ASICTraceWrite ? "W:" : "R:") + line.text);
        // The casts make the button states print as numbers; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(seen, p.expected) << int(p.writes) << int(p.reads);
    }
}

TEST_F(Trace, FailedOutputIsReportedAndTheAccessStands) {
    ASSERT_TRUE(kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 1));
    const SimHandle port = ASICTraceWrite;
    // An output handle of 0 makes the trace output fail. The handle is global, so it is put back
    // before the checks, and no ASSERT stands in between that could return early and leave it at
    // 0.
    ASICTraceWrite = 0;
    const unsigned long asserts = host::assert_report_count();
    simulation_reg_write16(CTSIMTPLR, 0x0033);
    ASICTraceWrite = port;
    EXPECT_EQ(host::assert_report_count() - asserts, 1u);
    EXPECT_EQ(asic_cell_get(CTSIMTPLR), 0x0033);
}

// ---- Cells shared with other threads ----

// Each write of the compare register is an arming of the MCU timer, kept
// apart from its start command: once the mailbox is full (the idle wait that
// reads it has had no turn) the command is refused, and the arming still
// holds the last span written, under a new number.
TEST_F(Registers, TheLastMcuArmingIsKeptWhenTheMailboxRefusesItsCommand) {
    fake_runtime_ms = 100;
    // The value is not needed, but the read is: later compare writes measure their span from it,
    // so 100 + 7 gives 7 ticks.
    simulation_reg_read16(CTSIMTCR);
    simulation_reg_write16(CTSIMTITR, 100 + 7);
    const CtsiMcuArming first = ctsi_mcu_timer_arming();
    EXPECT_EQ(first.ticks, 7);
    EXPECT_NE(first.number, 0u);
    // Fills the mailbox with a location that no timer command here uses, so fillers and commands
    // can be told apart.
    unsigned accepted = 0;
    while (OSMboxWrite(MCUTimerMailbox, 0x0201, 0, 0) == SIM_OK) ++accepted;
    EXPECT_GT(accepted, 0u);
    simulation_reg_write16(CTSIMTITR, 100 + 3);
    const CtsiMcuArming last = ctsi_mcu_timer_arming();
    EXPECT_EQ(last.ticks, 3);
    // The number goes up by exactly one even though the command was refused, so a reader can tell
    // a new arming from an old one with the same span.
    EXPECT_EQ(last.number, first.number + 1);
    const std::vector<TimerMsg> queued = timer_messages();
    // The first command went in before the fillers and is still at the front, so the refused write
    // pushed nothing out.
    EXPECT_EQ(queued.front(), (TimerMsg{0x0001, 7}));
    EXPECT_EQ(queued.back(), (TimerMsg{0x0201, 0})) << "the refused command is not in the mailbox";
}

// Three threads use the same cells at once. The final values come out right only if no bit change
// and no nesting step is lost between them.
TEST_F(Registers, StatusAndNestingCellsAreSafeAcrossThreads) {
    constexpr int kRounds = 20000;
    std::atomic<bool> stop{false};
    // A device simulation sets status bits and raises the IRQ.
    std::thread device([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Works on the same cell as the phone task's acknowledgement below. If either side did
            // a plain read, change and store, it could write back an old value and undo the
            // other's change.
            asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_KEYBOARD);
            kavo_interrupt_raise(IRQInterruptHandle, 1);
        }
    });
    // The interrupt side reads the nesting level and the access state.
    std::atomic<unsigned long> sink{0};
    std::thread irq([&] {
        while (!stop.load()) {
            // The sum only gives the loads a use; its value is not checked.
            sink += asic_cell_get(CTSIMCUIMMCVR) + asic_cell_get(CTSIIIDR3) + kavo_register_access_flag.load() +
                    kavo_irq_pending.load();
        }
    });
    // The phone task locks, acknowledges and unlocks.
    for (int i = 0; i < kRounds; ++i) {
        // Each round takes one level with 16 and gives it back with 8, so the level must end at 0.
        // A lost take would make a give wrap to 0xFFFF.
        simulation_reg_write16(CTSIMCUIMMR, 16);
        // Clears by ones, so only the bit 0x0080 may be affected; the keyboard bit set by the
        // device thread has to survive.
        simulation_reg_write16(CTSIIIDR3, 0x0080);
        simulation_reg_write16(CTSIMCUIMMR, 8);
    }
    // The device thread ends by itself after its rounds, while the reader runs until stop is set,
    // so joining the reader first would never return. Both threads refer to local variables and
    // must be finished before the function ends.
    device.join();
    stop = true;
    irq.join();
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    EXPECT_EQ(asic_cell_get(CTSIIIDR3), CTSI_IIDR3_KEYBOARD);
}

}  // namespace
