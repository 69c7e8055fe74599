// The MCU-DSP interface driver's mailbox arithmetic, registers and frame
// counter, with the offset cells read through a test accessor that keeps
// them as a DSP would; and the serial trace commands as register writes.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "ctsi.h"
#include "dspmif.h"
#include "host/fatal.h"
#include "hw_mdi.h"
#include "hw_sti.h"
#include "kavo_ports.h"
#include "kestle.h"
#include "simulation.h"
#include "sti.h"

namespace {

std::uint16_t CellRead(const std::uint16_t* c) { return *c; }
void CellWrite(std::uint16_t* c, std::uint16_t v) { *c = v; }
const hw_mdi_cell_access kCells = {CellRead, CellWrite};

std::uint32_t g_now = 0;
std::uint32_t Clock() { return g_now; }

class MdiDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        hw_mdi_cell_access_set(&kCells);
        hw_mdi_clock_set(Clock);
        hw_mdi_frame_reset_for_test();
        api = hw_mdi_api_get();
        shared = hw_mdi_shared_get();
        hw_mdi_init(api);
    }
    void TearDown() override {
        hw_mdi_cell_access_set(nullptr);
        hw_mdi_clock_set(nullptr);
    }
    const hw_mdi_api* api = nullptr;
    hw_mdi_shared* shared = nullptr;
};

TEST_F(MdiDriver, FreeAndWaitingWordsFromTheOffsets) {
    const struct {
        std::uint16_t in, out, free_words, waiting;
    } cases[] = {{10, 10, 249, 0}, {200, 10, 59, 190}, {10, 200, 189, 60}, {0, 249, 248, 1}, {249, 0, 0, 249}};
    for (const auto& c : cases) {
        shared->mcu_in_offset = c.in;
        shared->dsp_out_offset = c.out;
        EXPECT_EQ(hw_mdi_m2d_free_get(api), c.free_words) << c.in << " " << c.out;
        shared->dsp_in_offset = c.in;
        shared->mcu_out_offset = c.out;
        EXPECT_EQ(hw_mdi_d2m_count_get(api), c.waiting) << c.in << " " << c.out;
    }
}

TEST_F(MdiDriver, WritesAndReadsWrapAtTheRingsEnd) {
    std::vector<std::uint16_t> words(50);
    std::iota(words.begin(), words.end(), std::uint16_t{1000});
    shared->mcu_in_offset = 230;
    shared->dsp_out_offset = 100;
    ASSERT_TRUE(hw_mdi_m2d_write(api, words.data(), 50));
    EXPECT_EQ(shared->mcu_in_offset, 30);
    EXPECT_EQ(shared->m2d_mbx[230], 1000);
    EXPECT_EQ(shared->m2d_mbx[249], 1019);
    EXPECT_EQ(shared->m2d_mbx[0], 1020);
    EXPECT_EQ(shared->m2d_mbx[29], 1049);
    // Ending exactly at the end leaves the offset at 0.
    shared->mcu_in_offset = 200;
    ASSERT_TRUE(hw_mdi_m2d_write(api, words.data(), 50));
    EXPECT_EQ(shared->mcu_in_offset, 0);

    for (unsigned i = 0; i < 50; ++i) shared->d2m_mbx[(240 + i) % 250] = static_cast<std::uint16_t>(i);
    shared->mcu_out_offset = 240;
    shared->dsp_in_offset = 40;
    EXPECT_EQ(hw_mdi_d2m_count_get(api), 50);
    std::vector<std::uint16_t> read(50);
    ASSERT_TRUE(hw_mdi_d2m_read(api, read.data(), 50));
    std::vector<std::uint16_t> expect(50);
    std::iota(expect.begin(), expect.end(), std::uint16_t{0});
    EXPECT_EQ(read, expect);
    EXPECT_EQ(shared->mcu_out_offset, 40);
    EXPECT_EQ(hw_mdi_d2m_count_get(api), 0);
}

// Offsets past the ring's end (the DSP's side is outside input) and counts
// larger than a mailbox are reported and change nothing.
TEST_F(MdiDriver, BadOffsetsAndCountsAreRefused) {
    const unsigned long before = host::assert_report_count();
    shared->dsp_out_offset = 250;
    EXPECT_EQ(hw_mdi_m2d_free_get(api), 0);
    shared->dsp_out_offset = 0;
    shared->dsp_in_offset = 300;
    EXPECT_EQ(hw_mdi_d2m_count_get(api), 0);
    std::vector<std::uint16_t> words(251);
    EXPECT_FALSE(hw_mdi_m2d_write(api, words.data(), 250));
    EXPECT_FALSE(hw_mdi_d2m_read(api, words.data(), 251));
    shared->mcu_out_offset = 250;
    EXPECT_FALSE(hw_mdi_d2m_read(api, words.data(), 1));
    EXPECT_EQ(host::assert_report_count() - before, 5u);
    EXPECT_EQ(shared->mcu_in_offset, 0);
}

// Without a DSP the offset cells read 0 and writes to them are lost: the
// mailbox always looks empty.
TEST_F(MdiDriver, WithoutADspTheOffsetsReadZero) {
    hw_mdi_cell_access_set(nullptr);
    std::uint16_t w[3] = {1, 2, 3};
    ASSERT_TRUE(hw_mdi_m2d_write(api, w, 3));
    EXPECT_EQ(hw_mdi_m2d_free_get(api), 249);
    EXPECT_EQ(hw_mdi_d2m_count_get(api), 0);
    EXPECT_EQ(shared->m2d_mbx[2], 3);
}

TEST_F(MdiDriver, InitMasksTheSourcesAndSignalsTheDsp) {
    asic_cell_put(CTSISSSR, 0);
    shared->mcu_in_offset = 7;
    hw_mdi_init(api);
    EXPECT_EQ(shared->mcu_in_offset, 0);
    EXPECT_EQ(asic_cell_get(CTSISSSR) & 1, 1);
    // 1029 (group 2, bit 0x0400) enabled, 1030 (0x0200) masked.
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x0600, 0x0200);
    hw_mdi_dsp_signal_clear(api);
    EXPECT_EQ(asic_cell_get(CTSISSSR) & 1, 0);
}

TEST_F(MdiDriver, RegistersAndTheirRefusals) {
    hw_mdi_sww_write(api, 3, 0x1234);
    EXPECT_EQ(hw_mdi_swr_read(api, 3), 0x1234);
    shared->swr9 = 7;
    EXPECT_EQ(hw_mdi_swr_read(api, 9), 7);
    hw_mdi_mu_write(api, 9, 0x55);
    EXPECT_EQ(hw_mdi_mu_read(api, 9), 0x55);
    shared->audio_ctrl[17] = 0xAB;
    shared->ctrl = 0xFF;
    EXPECT_EQ(hw_mdi_audio_ctrl_read(api, 17), 0xAB);
    hw_mdi_audio_ctrl_write(api, 5, 0xCD);
    EXPECT_EQ(shared->audio_ctrl[17], 0xCD);
    EXPECT_EQ(shared->audio_ctrl_index, 5);
    EXPECT_EQ(shared->ctrl, 0xFE);
    const unsigned long before = host::assert_report_count();
    hw_mdi_sww_write(api, 9, 1);
    EXPECT_EQ(hw_mdi_swr_read(api, 11), 0);
    EXPECT_EQ(hw_mdi_mu_read(api, 10), 0);
    hw_mdi_mu_write(api, 10, 1);
    EXPECT_EQ(hw_mdi_audio_ctrl_read(api, 18), 0);
    EXPECT_EQ(host::assert_report_count() - before, 5u);
}

TEST_F(MdiDriver, ProgramRamBanksChangeSides) {
    const struct {
        std::uint8_t side, bank;
        std::uint16_t before;
        std::uint32_t address;
        std::uint16_t after;
    } cases[] = {
        {HW_MDI_PDRAM_BANK_DSP, 2, 0x0000, 0x420000, 0x0004}, {HW_MDI_PDRAM_BANK_MCU, 2, 0x0004, 0x0C0000, 0x0000},
        {HW_MDI_PDRAM_BANK_MCU, 5, 0x0020, 0x7FC000, 0x0000}, {HW_MDI_PDRAM_BANK_DSP, 8, 0x0000, 0x400100, 0x0100},
        {HW_MDI_PDRAM_BANK_MCU, 8, 0x0184, 0x0C0100, 0x0084}, {HW_MDI_PDRAM_BANK_MCU, 8, 0x0104, 0x0F0100, 0x0004},
    };
    for (const auto& c : cases) {
        asic_cell_put(dspmif::DSP_DMIfCtrlR2, c.before);
        EXPECT_EQ(hw_mdi_pdram_bank_set(c.side, c.bank), c.address) << int(c.side) << " " << int(c.bank);
        EXPECT_EQ(asic_cell_get(dspmif::DSP_DMIfCtrlR2), c.after) << int(c.side) << " " << int(c.bank);
    }
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(hw_mdi_pdram_bank_set(5, 2), 0u);
    EXPECT_EQ(hw_mdi_pdram_bank_set(HW_MDI_PDRAM_BANK_MCU, 9), 0u);
    EXPECT_EQ(host::assert_report_count() - before, 2u);
}

TEST_F(MdiDriver, FrameNumberAwakeAndAsleep) {
    asic_cell_put(CTSIARR, 0x0180);  // asleep
    EXPECT_EQ(hw_dsp_sleeping(), 1);
    EXPECT_EQ(hw_mdi_frame_number_get(), 0xFFFFFFFFu);  // nothing read yet
    asic_cell_put(CTSIARR, 0x0080);
    EXPECT_EQ(hw_dsp_sleeping(), 0);
    shared->swr9 = 0;
    shared->swr10 = 1000;
    g_now = 500;
    EXPECT_EQ(hw_mdi_frame_number_get(), 1000u);
    asic_cell_put(CTSIARR, 0x0180);
    const struct {
        std::uint32_t now, frame;
    } cases[] = {{600, 1108}, {500, 1000}, {501, 1001}, {1500, 1000 + 1083}};
    for (const auto& c : cases) {
        g_now = c.now;
        EXPECT_EQ(hw_mdi_frame_number_get(), c.frame) << c.now;
    }
    // The tick counter wrapped since the read.
    g_now = 0xFFFFFFF0u;
    asic_cell_put(CTSIARR, 0);
    shared->swr9 = 1;
    shared->swr10 = 0;
    EXPECT_EQ(hw_mdi_frame_number_get(), 0x10000u);
    asic_cell_put(CTSIARR, 0x0180);
    g_now = 84;  // 0xFFFFFFFF - 0xFFFFFFF0 + 84 = 99 ticks
    EXPECT_EQ(hw_mdi_frame_number_get(), 0x10000u + 107);
}

TEST_F(MdiDriver, SemaphoresHoldTheInterruptsUntilGiven) {
    const std::uint16_t nesting = asic_cell_get(CTSIMCUIMMCVR);
    hw_mdi_sem_take(29);
    EXPECT_GT(asic_cell_get(CTSIMCUIMMCVR), nesting);
    hw_mdi_sem_give(29);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), nesting);
    EXPECT_EQ(hw_mdi_sem_get(29), 0);
    const unsigned long before = host::assert_report_count();
    hw_mdi_sem_take(30);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), nesting);
    EXPECT_EQ(host::assert_report_count() - before, 1u);
}

// ---- Serial trace commands ----

using Cells = std::vector<std::pair<AsicCell*, std::uint16_t>>;

class StiCommands : public MdiDriver {};

TEST_F(StiCommands, TraceCommandsAsRegisterWrites) {
    struct Case {
        std::vector<std::uint8_t> data;
        Cells expect;
    };
    // Bytes 2..19: flag, address, address, flag, address, address.
    const std::vector<std::uint8_t> addresses = {0, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF, 0x56, 0x78,
                                                 1, 0xFF, 0xFF, 0x9A, 0xBC, 0xFF, 0xFF, 0xDE, 0xF0};
    auto with = [&](std::uint8_t command) {
        std::vector<std::uint8_t> d = {0, command};
        d.insert(d.end(), addresses.begin(), addresses.end());
        return d;
    };
    const std::vector<Case> cases = {
        {{0, 0, 5}, {{sti::STICR0, 4}}},
        {with(1),
         {{kestle::MIfMatchCtl1R, 2}, {kestle::MIfStartR, 0x1234}, {kestle::MIfEndR, 0x5678},
          {kestle::MIfStart1R, 0x9ABC}, {kestle::MIfEnd1R, 0xDEF0}, {sti::STITER0, 0x8000}}},
        {with(2), {{sti::STITER0, 0x4000}}},
        {{0, 4}, {{sti::STITER0, 0x2000}}},
        {{0, 9}, {{sti::STITER0, 0x0100}}},
        {{0, 17}, {{sti::STITER0, 0x0001}}},
        {{0, 18, 0xAB, 0xCD}, {{sti::STIRBSR, 0xABCD}, {sti::STITER1, 0x400}}},
        {{0, 19}, {{sti::STITER1, 0x200}}},
        {{0, 20, 0x01, 0x02}, {{sti::STIDBWR, 0x0102}, {sti::STITER1, 0x100}}},
        {{0, 21}, {{sti::STITER1, 4}}},
        {{0, 22}, {{sti::STITER1, 2}}},
        {{0, 23}, {{sti::STITER1, 1}}},
    };
    for (const Case& c : cases) {
        SetUp();
        asic_cell_put(sti::STITER0, 0x7777);
        asic_cell_put(sti::STITER1, 0x7777);
        ASSERT_TRUE(hw_sti_trace_command(c.data.data(), static_cast<unsigned>(c.data.size()))) << int(c.data[1]);
        for (const auto& [cell, value] : c.expect) EXPECT_EQ(asic_cell_get(cell), value) << int(c.data[1]);
    }
}

// Commands 18 and 21 hand source 1071 (group 5, bit 0x80) to the DSP and
// back; commands 3 and 24 change nothing.
TEST_F(StiCommands, TheTraceLinksSourceChangesHands) {
    const std::uint8_t give[] = {0, 18, 0, 0};
    const std::uint8_t take[] = {0, 21};
    asic_cell_put(CTSIMCUIMSR6, 0);
    hw_sti_trace_command(give, sizeof give);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR6) & 0x80, 0x80);
    EXPECT_EQ(asic_cell_get(CTSIDSPIMSR6) & 0x80, 0);
    hw_sti_trace_command(take, sizeof take);
    EXPECT_EQ(asic_cell_get(CTSIDSPIMSR6) & 0x80, 0x80);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR6) & 0x80, 0);
    for (std::uint8_t c : {3, 24, 33}) {
        SetUp();
        const std::uint16_t t0 = asic_cell_get(sti::STITER0), t1 = asic_cell_get(sti::STITER1);
        const std::uint8_t d[] = {0, c};
        EXPECT_TRUE(hw_sti_trace_command(d, sizeof d));
        EXPECT_EQ(asic_cell_get(sti::STITER0), t0) << int(c);
        EXPECT_EQ(asic_cell_get(sti::STITER1), t1) << int(c);
    }
}

TEST_F(StiCommands, BadCommandsAreRefusedWithoutWrites) {
    const std::vector<std::vector<std::uint8_t>> cases = {
        {1, 4}, {0, 34}, {0, 0}, {0, 18, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}, {0},
    };
    for (const auto& d : cases) {
        SetUp();
        const std::uint16_t t0 = asic_cell_get(sti::STITER0), c0 = asic_cell_get(sti::STICR0);
        const unsigned long before = host::assert_report_count();
        EXPECT_FALSE(hw_sti_trace_command(d.data(), static_cast<unsigned>(d.size())));
        EXPECT_EQ(host::assert_report_count() - before, 1u);
        EXPECT_EQ(asic_cell_get(sti::STITER0), t0);
        EXPECT_EQ(asic_cell_get(sti::STICR0), c0);
    }
}

TEST_F(StiCommands, ModeCommandsAndTheTransmitRelease) {
    const struct {
        std::uint8_t kind, command, result;
        std::uint16_t stiter0;
    } cases[] = {{1, 0, 0, 0x100}, {1, 1, 0, 1}, {1, 2, 0, 0x100}, {1, 3, 2, 0x7777}, {1, 6, 2, 0x7777},
                 {2, 1, 0, 0x7777}, {2, 2, 2, 0x7777}, {2, 4, 2, 0x7777}, {3, 0, 2, 0x7777}};
    for (const auto& c : cases) {
        asic_cell_put(sti::STITER0, 0x7777);
        const std::uint8_t d[] = {c.kind, c.command};
        EXPECT_EQ(hw_sti_mode_command(d), c.result) << int(c.kind) << " " << int(c.command);
        EXPECT_EQ(asic_cell_get(sti::STITER0), c.stiter0) << int(c.kind) << " " << int(c.command);
    }
    asic_cell_put(sti::STITER0, 0);
    hw_sti_tx_release();
    EXPECT_EQ(asic_cell_get(sti::STITER0), 0x100);
}

}  // namespace
