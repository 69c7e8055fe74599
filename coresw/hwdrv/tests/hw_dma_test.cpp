// The DMA driver, the bus-abort sources and the memory interface switch on
// the Kestle and CTSI registers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ctsi.h"
#include "host/fatal.h"
#include "hw_dma.h"
#include "hw_irq.h"
#include "kavo_ports.h"
#include "kestle.h"
#include "simulation.h"
#include "trace_capture.h"

namespace {

int g_done = 0;
void on_done() { ++g_done; }

class Dma : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        hw_irq_tables_clear_for_test();
        hw_dma_reset_for_test();
        g_done = 0;
        trace_capture_start(&lines);
        kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 1);
    }
    void TearDown() override {
        trace_buttons_release();
        trace_capture_stop();
        hw_irq_tables_clear_for_test();
        hw_dma_reset_for_test();
    }
    // The writes of the channel, request and interrupt source registers.
    std::vector<std::string> Writes() const {
        static const std::set<std::string> kShown = {"MIfCh0SizeR", "MIfCh0CtlR",   "MIfCh1SizeR",  "MIfCh1CtlR",
                                                     "CTSIMCUDMAIRSR1", "CTSIMCUDMAIRSR2", "CTSIMCUIMCR3", "CTSIMCUIMSR3",
                                                     "CTSIMCUIMCR1", "CTSIMCUIMSR1", "CTSIIIDR3",    "CTSIIIDR1"};
        std::vector<std::string> out;
        for (const TraceLine& line : lines) {
            if (kShown.count(line.text.substr(0, line.text.find(' ')))) out.push_back(line.text);
        }
        return out;
    }
    std::vector<TraceLine> lines;
};

const void* Address(std::uintptr_t a) { return reinterpret_cast<const void*>(a); }

TEST_F(Dma, StartsProgramTheChannelAndTheRequest) {
    struct Start {
        const char* name;
        std::uint8_t channel, device, dir, size;
        std::uint16_t count;
        std::uintptr_t address;
        std::uint8_t flag;
        std::vector<std::string> writes;
        unsigned long asserts = 0;
    };
    const Start starts[] = {
        {"LCD, below 0x800000",
         0, 6, HW_DMA_MEMORY_TO_IO, 1, 0x3FFF, 0x1000, 0,
         {"MIfCh0SizeR (=0x3fff)", "MIfCh0CtlR (=0x259)", "CTSIMCUDMAIRSR1 (=0x8000)", "CTSIMCUDMAIRSR1 (=0x8200)",
          "CTSIMCUDMAIRSR1 (=0x200)", "CTSIMCUIMCR3 (=0x40)"}},
        {"device 2 out on channel 1: the second cell",
         1, 2, HW_DMA_MEMORY_TO_IO, 2, 5, 0x900000, 1,
         {"MIfCh1SizeR (=0x5)", "MIfCh1CtlR (=0x1a9)", "CTSIMCUDMAIRSR2 (=0x8000)", "CTSIMCUDMAIRSR2 (=0x0)",
          "CTSIMCUIMCR1 (=0x800)"}},
        {"device 10 in: the second cell",
         0, 10, HW_DMA_IO_TO_MEMORY, 1, 1, 0x1000, 0,
         {"MIfCh0SizeR (=0x1)", "MIfCh0CtlR (=0x255)", "CTSIMCUDMAIRSR1 (=0x8000)", "CTSIMCUDMAIRSR1 (=0x0)",
          "CTSIMCUIMCR3 (=0x40)"}},
        {"camera in", 0, 5, HW_DMA_IO_TO_MEMORY, 2, 7, 0x1000, 0,
         {"MIfCh0SizeR (=0x7)", "MIfCh0CtlR (=0x295)", "CTSIMCUDMAIRSR1 (=0x8000)", "CTSIMCUDMAIRSR1 (=0x8100)",
          "CTSIMCUDMAIRSR1 (=0x100)", "CTSIMCUIMCR3 (=0x40)"}},
        {"channel 2", 2, 6, HW_DMA_MEMORY_TO_IO, 1, 1, 0x1000, 0, {}, 1},
        {"device 11", 0, 11, HW_DMA_MEMORY_TO_IO, 1, 1, 0x1000, 0, {}, 1},
        {"size 3", 0, 6, HW_DMA_MEMORY_TO_IO, 3, 1, 0x1000, 0, {}, 1},
        {"direction 3", 0, 6, 3, 1, 1, 0x1000, 0, {}, 1},
        {"count above 0x3FFF", 0, 6, HW_DMA_MEMORY_TO_IO, 1, 0x4000, 0x1000, 0, {}, 1},
    };
    for (const Start& s : starts) {
        lines.clear();
        const unsigned long asserts = host::assert_report_count();
        hw_dma_start(s.channel, s.device, s.dir, s.size, s.count, Address(s.address), on_done, s.flag);
        EXPECT_EQ(Writes(), s.writes) << s.name;
        EXPECT_EQ(host::assert_report_count() - asserts, s.asserts) << s.name;
    }
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0) << "interrupts enabled again";
    EXPECT_EQ(g_done, 0);
}

// A completion stops the channel, masks and clears its source, then calls
// the handler; without a handler it does nothing.
TEST_F(Dma, CompletionStopsTheChannelThenCallsTheHandler) {
    hw_dma_start(0, HW_DMA_LCD, HW_DMA_MEMORY_TO_IO, 1, 10, Address(0x1000), on_done, 0);
    lines.clear();
    // The source 1033 through the dispatcher: IRQ slot 2.
    asic_cell_set_bits(CTSIIIDR3, 0x0040);
    hw_irq_dispatch();
    EXPECT_EQ(g_done, 1);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"MIfCh0SizeR (=0x0)", "MIfCh0CtlR (=0x2)",
                                                  "CTSIMCUDMAIRSR1 (=0x8000)", "CTSIMCUDMAIRSR1 (=0x0)",
                                                  "CTSIMCUIMSR3 (=0x40)", "CTSIIIDR3 (=0x40)"}));
    EXPECT_EQ(asic_cell_get(CTSIIIDR3) & 0x0040, 0);

    hw_dma_reset_for_test();
    lines.clear();
    const unsigned long asserts = host::assert_report_count();
    hw_dma_ch0_complete();
    hw_dma_ch1_complete(HW_DMA_CH1_FIQ_SLOT);
    EXPECT_EQ(host::assert_report_count() - asserts, 2u);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(g_done, 1);
    EXPECT_EQ(hw_dma_count_get(0), 0);
}

TEST_F(Dma, AbortSourcesNestAndStoreStraightIntoTheCells) {
    const unsigned long asserts = host::assert_report_count();
    hw_abort_disable(5);
    hw_abort_disable(5);
    hw_abort_enable(5);
    EXPECT_EQ(hw_abort_nesting_get(5), 1);
    EXPECT_EQ(asic_cell_get(kestle::MIfAbortEnR), 0x0400);  // bit 0x04 in the high byte
    hw_abort_disable(9);
    EXPECT_EQ(asic_cell_get(kestle::MIfAbortEnR1), 0x0200);
    hw_abort_clear(1);
    EXPECT_EQ(asic_cell_get(kestle::MIfAbortIdR1), 0x0001);
    EXPECT_TRUE(lines.empty()) << "no register access";
    EXPECT_EQ(host::assert_report_count(), asserts);

    // Refused: enable at 0 (it stays 0), ids outside their ranges.
    hw_abort_enable(3);
    EXPECT_EQ(hw_abort_nesting_get(3), 0);
    hw_abort_disable(0);
    hw_abort_enable(10);
    hw_abort_clear(10);
    EXPECT_EQ(hw_abort_handler_set(0, on_done, 10), nullptr);
    EXPECT_EQ(host::assert_report_count() - asserts, 5u);

    EXPECT_EQ(hw_abort_handler_set(0, on_done, 0), nullptr);
    EXPECT_EQ(hw_abort_handler_set(0, nullptr, 0), &on_done);
}

TEST_F(Dma, MemoryInterfaceBit0x0100) {
    EXPECT_EQ(asic_cell_get(kestle::MIfMemSizeR), 0x0203);
    EXPECT_EQ(hw_mif_bit8_get(), 0);
    asic_cell_put(kestle::MIfMemSizeR, 0x03C3);
    EXPECT_EQ(hw_mif_bit8_get(), 3);
    hw_mif_bit8_clear();
    EXPECT_EQ(asic_cell_get(kestle::MIfMemSizeR), 0x02C3);
    hw_mif_bit8_restore();
    EXPECT_EQ(asic_cell_get(kestle::MIfMemSizeR), 0x0343);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUFMMCVR), 0);
}

}  // namespace
