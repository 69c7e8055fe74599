// The interrupt controller driver on the CTSI registers, without the
// interrupt threads: source numbering, slot registration, the dispatcher's
// pass rules and the lock commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_ports.h"
#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "simulation.h"

namespace {

std::vector<std::string> calls;
std::vector<std::string> texts;
void on_puts(const char* text, std::uint8_t channel) {
    texts.push_back(std::string(text) + "@" + std::to_string(channel));
}

class IrqDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        hw_irq_tables_clear_for_test();
        calls.clear();
        texts.clear();
        hw_vexo_trace_init();
        hw_vexo_puts_hook_set(on_puts);
    }
    void TearDown() override {
        hw_vexo_puts_hook_set(nullptr);
        hw_irq_tables_clear_for_test();
    }
};

TEST_F(IrqDriver, SourceNumbering) {
    struct Case {
        int id;
        std::uint8_t group;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {0, 0, 0x0800},    {11, 0, 0x0001},   {12, 1, 0x0800},   {23, 1, 0x0001},   {1024, 2, 0x8000},
        {1032, 2, 0x0080}, {1039, 2, 0x0001}, {1040, 3, 0x0100}, {1048, 3, 0x0001}, {1049, 4, 0x8000},
        {1064, 4, 0x0001}, {1065, 5, 0x2000}, {1076, 5, 0x0004}, {1077, 5, 0x0001}, {1078, 6, 0x2000},
        {1091, 6, 0x0001},
    };
    for (const Case& c : cases) {
        const hw_irq_source* s = hw_irq_source_get(c.id);
        ASSERT_NE(s, nullptr) << c.id;
        EXPECT_EQ(s->group, c.group) << c.id;
        EXPECT_EQ(s->mask, c.mask) << c.id;
    }
    // No id uses bit 0x0002 of group 5.
    for (int id = 1065; id <= 1077; ++id) EXPECT_NE(hw_irq_source_get(id)->mask, 0x0002u) << id;
    EXPECT_EQ(hw_irq_source_get(24), nullptr);
    EXPECT_EQ(hw_irq_source_get(1092), nullptr);
}

void handler_a() {
    calls.push_back("a");
    hw_irq_clear(1032);
}
void handler_b() {
    calls.push_back("b");
    hw_irq_clear(1037);
}
void handler_c() { calls.push_back("c"); }

TEST_F(IrqDriver, LowerSlotRunsFirstAndEveryPassRereadsTheController) {
    hw_irq_handler_register(16, handler_b, 1037);
    hw_irq_handler_register(11, handler_a, 1032);
    hw_irq_enable(1032);
    hw_irq_enable(1037);
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_MCU_TIMER | CTSI_IIDR3_KEYBOARD);
    hw_irq_dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(asic_cell_get(CTSIIIDR3), 0);
}

TEST_F(IrqDriver, PendingButMaskedSourceNeverReachesItsHandler) {
    hw_irq_handler_register(5, handler_c, 1033);
    asic_cell_set_bits(CTSIIIDR3, 0x0040);  // source 1033, masked since the reset
    hw_irq_dispatch();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(hw_irq_pending(1033), 1);
    EXPECT_EQ(hw_irq_pending(1032), 0);
    hw_irq_disable(1033);
    EXPECT_NE(asic_cell_get(CTSIMCUIMSR3) & 0x0040, 0);
}

TEST_F(IrqDriver, RegisteringOnAUsedSlotReplacesAndReports) {
    EXPECT_EQ(hw_irq_handler_register(3, handler_a, 1024), nullptr);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(hw_irq_handler_register(3, handler_c, 1091), handler_a);
    EXPECT_EQ(texts, (std::vector<std::string>{"Duplicate IRQ handler registration?@238"}));
    EXPECT_EQ(hw_fiq_handler_register(15, nullptr, 15), nullptr);
}

TEST_F(IrqDriver, LockCommandsNestInTheController) {
    hw_int_lock();
    hw_int_lock();
    hw_int_lock();
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 3);
    hw_int_unlock();
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    hw_int_disable();
    hw_int_disable();
    hw_int_disable();
    hw_int_enable();
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 2);
    hw_int_unlock();
    hw_fiq_disable();
    EXPECT_EQ(asic_cell_get(CTSIMCUFMMCVR), 1);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    hw_fiq_unlock();
    EXPECT_EQ(asic_cell_get(CTSIMCUFMMCVR), 0);
}

using IrqDriverDeathTest = IrqDriver;

TEST_F(IrqDriverDeathTest, RegistrationRangeIsAsserted) {
    EXPECT_DEATH(hw_irq_handler_register(0, handler_a, 1023), "int_id > \\(int\\)HW_IRQ_ID_OFFSET");
    EXPECT_DEATH(hw_irq_handler_register(0, handler_a, 1092), "int_id < HW_IRQ_AMOUNT");
    EXPECT_DEATH(hw_irq_handler_register(26, handler_a, 1024), "priority < MAX_IRQ_HANDLERS");
    EXPECT_DEATH(hw_fiq_handler_register(16, nullptr, 0), "priority < MAX_FIQ_HANDLERS");
    EXPECT_EQ(hw_irq_handler_register(0, handler_a, 1024), nullptr);
    EXPECT_EQ(hw_irq_handler_register(25, handler_a, 1091), nullptr);
}

TEST_F(IrqDriver, HandlerThatLeavesItsBitRunsAgainUntilItClears) {
    static int runs = 0;
    runs = 0;
    hw_irq_handler_register(16, [] {
        if (++runs == 3) hw_irq_clear(1037);
    }, 1037);
    hw_irq_enable(1037);
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_KEYBOARD);
    hw_irq_dispatch();
    EXPECT_EQ(runs, 3);
}

std::vector<int> fiq_slots;
void fiq_handler_5(int slot) {
    fiq_slots.push_back(slot);
    hw_irq_clear(5);
}
void fiq_handler_8(int slot) {
    fiq_slots.push_back(slot);
    hw_irq_clear(8);
}

// Two sources of group 0 in slots 3 and 7 (both pending), and one of group 1
// that is pending but masked: the lower slot runs first, each handler gets
// its slot index, the masked source is never served.
TEST_F(IrqDriver, FastInterruptDispatchServesPendingSlotsInOrder) {
    fiq_slots.clear();
    const std::uint32_t before = fiq_dispatch_count();
    fiq_dispatch();  // nothing registered
    EXPECT_EQ(fiq_dispatch_count(), before);

    hw_fiq_handler_register(7, fiq_handler_8, 8);
    hw_fiq_handler_register(3, fiq_handler_5, 5);
    hw_fiq_handler_register(1, [](int slot) { fiq_slots.push_back(100 + slot); }, 14);
    hw_irq_enable(5);
    hw_irq_enable(8);
    asic_cell_set_bits(CTSIIIDR1, static_cast<std::uint16_t>(hw_irq_source_get(5)->mask | hw_irq_source_get(8)->mask));
    asic_cell_set_bits(CTSIIIDR2, static_cast<std::uint16_t>(hw_irq_source_get(14)->mask));  // masked
    fiq_dispatch();
    EXPECT_EQ(fiq_slots, (std::vector<int>{3, 7}));
    EXPECT_EQ(fiq_dispatch_count(), before + 2);
    EXPECT_EQ(asic_cell_get(CTSIIIDR1), 0);
    EXPECT_EQ(hw_irq_pending(14), 1);
}

}  // namespace
