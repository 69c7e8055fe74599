// The register access paths: block lookup, handler choice, broadcasts, the
// 16- and 32-bit accessors and the interrupts held during an access.
#include <gtest/gtest.h>

#include <vector>

#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "simulation.h"
#include "uif.h"

namespace {

// A register file of the test's own: three blocks of four registers.
AsicCell cells[64];
AsicCell* const kLow = &cells[4];    // block L: cells 4..7
AsicCell* const kMid = &cells[20];   // block M: cells 20..23
AsicCell* const kHigh = &cells[40];  // block H: cells 40..43

struct Call {
    char block;
    char set;  // 'b' behaviour, 't' trace
    int entry;  // table entry that ran (0..3 broadcasts/default, 4.. registers)
    std::uint32_t type;
    AsicCell* address;
    std::uint32_t value;
    std::uint16_t access_flag;
};
std::vector<Call> calls;

template <char Block, char Set, int Entry>
void record(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    calls.push_back({Block, Set, Entry, type, address, *value, kavo_register_access_flag.load()});
    if (Set == 'b' && Entry >= 4) {
        if (type == ASIC_WRITE) address->store(static_cast<std::uint16_t>(*value));
        if (type == ASIC_READ) *value = address->load();
    }
}

// Behaviour: broadcasts 0 and 1, a default handler, registers 0, 1 and 3 (2 empty).
template <char B>
constexpr AsicRegisterHandler kBehaviour[8] = {record<B, 'b', 0>, record<B, 'b', 1>, nullptr, record<B, 'b', 3>,
                                               record<B, 'b', 4>, record<B, 'b', 5>, nullptr, record<B, 'b', 7>};
// Trace: broadcast 0 only, no default, registers 0, 1, 2 and 3.
template <char B>
constexpr AsicRegisterHandler kTrace[8] = {record<B, 't', 0>, nullptr, nullptr, nullptr,
                                           record<B, 't', 4>, record<B, 't', 5>, record<B, 't', 6>, record<B, 't', 7>};

AsicBlock test_table[3];

std::vector<SimHandle> raises;
void on_raise(SimHandle port) { raises.push_back(port); }

class Access : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kavo_simulation_ports_init(); }
    void SetUp() override {
        // Defined out of address order.
        test_table[0] = {kHigh, kHigh + 3, kBehaviour<'H'>, kTrace<'H'>};
        test_table[1] = {kLow, kLow + 3, kBehaviour<'L'>, kTrace<'L'>};
        test_table[2] = {kMid, kMid + 3, kBehaviour<'M'>, kTrace<'M'>};
        simulation_block_table_use(test_table, 3);
        simulation_block_table_sort();
        for (AsicCell& c : cells) c.store(0);
        calls.clear();
        raises.clear();
        kavo_interrupt_raise_hook_set(on_raise);
    }
    void TearDown() override {
        kavo_interrupt_raise_hook_set(nullptr);
        simulation_block_table_use(nullptr, 0);
    }
};

TEST_F(Access, SortFindsFirstAndLastRegisters) {
    EXPECT_EQ(test_table[0].first, kLow);
    EXPECT_EQ(test_table[1].first, kMid);
    EXPECT_EQ(test_table[2].first, kHigh);

    simulation_reg_write16(kHigh, 0x11);
    simulation_reg_write16(kLow + 3, 0x22);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].block, 'H');
    EXPECT_EQ(calls[0].entry, 4);
    EXPECT_EQ(calls[2].block, 'L');
    EXPECT_EQ(calls[2].entry, 7);
    EXPECT_EQ(kLow[3].load(), 0x22);
}

TEST_F(Access, AddressInNoBlockReachesNoHandler) {
    cells[10].store(0x1234);
    EXPECT_EQ(simulation_reg_read16(&cells[10]), 0);       // between L and M
    EXPECT_EQ(simulation_reg_read16(&cells[0]), 0);        // below every block
    EXPECT_EQ(simulation_reg_read16(&cells[63]), 0);       // above every block
    EXPECT_EQ(simulation_access(ASIC_WRITE, &cells[10], 0x77), 0x77);
    EXPECT_EQ(cells[10].load(), 0x1234);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(raises.empty());
}

TEST_F(Access, BehaviourThenTraceWithDefaultForEmptySlots) {
    // Register 2 has no behaviour handler: the default runs with the access
    // type; its trace handler runs as usual.
    EXPECT_EQ(simulation_access(ASIC_WRITE, kMid + 2, 0x10055), 0x0055);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].set, 'b');
    EXPECT_EQ(calls[0].entry, 3);
    EXPECT_EQ(calls[0].type, ASIC_WRITE);
    EXPECT_EQ(calls[0].address, kMid + 2);
    EXPECT_EQ(calls[1].set, 't');
    EXPECT_EQ(calls[1].entry, 6);
    // Both run with the access flag set; it is clear afterwards.
    EXPECT_EQ(calls[0].access_flag, 1);
    EXPECT_EQ(calls[1].access_flag, 1);
    EXPECT_EQ(kavo_register_access_flag.load(), 0);

    // The trace sees the value that the behaviour handler read.
    calls.clear();
    kMid[1].store(0xBEEF);
    EXPECT_EQ(simulation_reg_read16(kMid + 1), 0xBEEF);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, 0u);
    EXPECT_EQ(calls[1].type, ASIC_READ);
    EXPECT_EQ(calls[1].value, 0xBEEFu);
}

TEST_F(Access, BroadcastsVisitBlocksInAddressOrder) {
    simulation_access(ASIC_INIT, nullptr, 0);
    ASSERT_EQ(calls.size(), 6u);
    const char order[] = {'L', 'L', 'M', 'M', 'H', 'H'};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].block, order[i]);
        EXPECT_EQ(calls[i].set, i % 2 ? 't' : 'b');
        EXPECT_EQ(calls[i].type, ASIC_INIT);
        EXPECT_EQ(calls[i].address, nullptr);
        EXPECT_EQ(calls[i].value, 0u);
        EXPECT_EQ(calls[i].access_flag, 0);
    }
    // Only present entries run: the reset has no trace entry, the shutdown none at all.
    calls.clear();
    simulation_access(ASIC_RESET, nullptr, 0);
    EXPECT_EQ(calls.size(), 3u);
    calls.clear();
    simulation_access(ASIC_SHUTDOWN, nullptr, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Access, UnknownTypeIsReportedAndRunsNothing) {
    const unsigned long asserts = host::assert_report_count();
    EXPECT_EQ(simulation_access(3, kLow, 0x42), 0x42);
    EXPECT_EQ(simulation_access(16, kLow, 0x42), 0x42);
    EXPECT_EQ(host::assert_report_count() - asserts, 2u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Access, ReadModifyWriteAndWideAccessors) {
    struct Case {
        void (*op)(AsicCell*, std::uint16_t);
        std::uint16_t start, operand, written;
    };
    const Case table[] = {
        {simulation_reg_or16, 0x0203, 0x0010, 0x0213},
        {simulation_reg_and16, 0x0213, static_cast<std::uint16_t>(~0x0010), 0x0203},
        {simulation_reg_xor16, 0x0203, 0x0201, 0x0002},
    };
    for (const Case& c : table) {
        kLow[1].store(c.start);
        calls.clear();
        c.op(kLow + 1, c.operand);
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].type, ASIC_READ);
        EXPECT_EQ(calls[1].type, ASIC_READ);
        EXPECT_EQ(calls[2].type, ASIC_WRITE);
        EXPECT_EQ(calls[2].value, c.written);
        EXPECT_EQ(kLow[1].load(), c.written);
    }

    calls.clear();
    simulation_reg_write32(kMid, 0xA1B2C3D4u);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].address, kMid);
    EXPECT_EQ(calls[0].value, 0xC3D4u);
    EXPECT_EQ(calls[2].address, kMid + 1);
    EXPECT_EQ(calls[2].value, 0xA1B2u);

    std::uint32_t out = 0;
    EXPECT_EQ(simulation_reg_read32(kMid, &out), 0xA1B2C3D4u);
    EXPECT_EQ(out, 0xA1B2C3D4u);
}

// A counter whose high half moves while the first pair of halves is read.
int reads_until_stable = 0;
void moving_counter(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (type != ASIC_READ) return;
    if (address == kHigh && reads_until_stable > 0 && --reads_until_stable == 0) kHigh[1].store(0x0002);
    *value = address->load();
}

TEST_F(Access, Read32RepeatsUntilTwoReadsAgree) {
    static constexpr AsicRegisterHandler behaviour[6] = {nullptr, nullptr, nullptr, moving_counter, nullptr,
                                                         nullptr};
    test_table[2].behaviour = behaviour;
    test_table[2].trace = nullptr;
    kHigh[0].store(0xFFFF);
    kHigh[1].store(0x0001);
    reads_until_stable = 2;  // the second low read moves the high half
    EXPECT_EQ(simulation_reg_read32(kHigh, nullptr), 0x0002FFFFu);
}

// Marks both lines pending from inside an access, as the interrupt side does
// when it finds an access in progress.
void hold_interrupts(std::uint32_t, AsicCell*, std::uint32_t*) {
    kavo_irq_pending.store(1);
    kavo_fiq_pending.store(1);
    raises.push_back(0);  // nothing may be raised before the access ends
}

TEST_F(Access, InterruptsHeldDuringAnAccessAreRaisedAfterItFiqFirst) {
    static constexpr AsicRegisterHandler behaviour[8] = {nullptr, nullptr, nullptr, nullptr,
                                                         hold_interrupts, nullptr, nullptr, nullptr};
    test_table[0].behaviour = behaviour;
    simulation_reg_write16(kLow, 1);
    ASSERT_EQ(raises.size(), 3u);
    EXPECT_EQ(raises[0], 0);
    EXPECT_EQ(raises[1], FIQInterruptHandle);
    EXPECT_EQ(raises[2], IRQInterruptHandle);
    EXPECT_EQ(kavo_irq_pending.load(), 0);
    EXPECT_EQ(kavo_fiq_pending.load(), 0);

    // Without pending lines the end of an access raises nothing.
    raises.clear();
    simulation_reg_write16(kLow + 1, 1);
    EXPECT_TRUE(raises.empty());
}

TEST(RegisterFile, BlocksAreSortedAndGapsHoldNoRegister) {
    kavo_simulation_ports_init();
    simulation_block_table_sort();
    for (std::size_t i = 0; i + 1 < simulation_block_count; ++i) {
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(simulation_block_table[i].last),
                  reinterpret_cast<std::uintptr_t>(simulation_block_table[i + 1].first));
    }
    simulation_access(ASIC_RESET, nullptr, 0);
    const unsigned long asserts = host::assert_report_count();
    AsicCell* gap = &asic_register_file[CTSI_FIRST_CELL - 1];
    EXPECT_EQ(simulation_reg_read16(gap), 0);
    simulation_reg_write16(gap, 0x99);
    EXPECT_EQ(asic_cell_get(gap), 0);
    EXPECT_EQ(host::assert_report_count(), asserts);
    // The first and last register of each block are reached.
    EXPECT_EQ(simulation_reg_read16(UIFP0DDR - 1), 0x0000);  // UIFP0DR
    EXPECT_EQ(simulation_reg_read16(UIFCSTR), 0x0000);
    EXPECT_EQ(simulation_reg_read16(CTSIARR), 0x0001);
    simulation_reg_write16(CTSISCFMTR, 0x0042);
    EXPECT_EQ(simulation_reg_read16(CTSISCFMTR), 0x0042);
}

}  // namespace
