/*
 * Exchanges 16-bit words with the DSP through two rings in shared memory, one for each direction,
 * and gives access to the control words kept beside them. In each ring the writer moves the in
 * offset and the reader the out offset, and the ring functions reach both through a replaceable
 * cell access. Writing and reading do not check room or content, so a caller asks
 * hw_mdi_m2d_free_get or hw_mdi_d2m_count_get first and signals the DSP separately. The rest
 * covers semaphores, the switching of memory banks between the two processors, and a frame number
 * that is estimated while the DSP sleeps.
 */
#include "hw_mdi.h"

#include <atomic>
#include <cstring>

#include "ctsi.h"
#include "dspmif.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "simulation.h"

namespace {

hw_mdi_shared g_shared;
hw_mdi_link_state g_link;
std::uint8_t g_sems[MAX_APIRAM_SEMAPHORES];

// Filled by position, so the order must follow the struct's members. Its pointers lead into
// g_shared, which means that a write through the api and one to g_shared reach the same cell.
const hw_mdi_api kApi = {
    1,
    g_shared.m2d_mbx,
    g_shared.d2m_mbx,
    &g_shared.mcu_in_offset,
    &g_shared.dsp_out_offset,
    &g_shared.dsp_in_offset,
    &g_shared.mcu_out_offset,
    &g_shared.audio_ctrl_index,
    &g_shared.ctrl2,
    g_shared.audio_ctrl,
    g_shared.swr,
    g_shared.mu,
    &g_shared.spare,
    &g_shared.swr9,
    &g_shared.swr10,
    &g_shared.ctrl,
    0x07F0,
    HW_MDI_MBX_SIZE,
    HW_MDI_MBX_SIZE,
    HW_MDI_READ_IRQ_SOURCE,
    HW_MDI_DATA_IRQ_SOURCE,
    HW_MDI_IRQ_SOURCE_1063,
    HW_MDI_IRQ_SOURCE_1064,
    HW_MDI_FIQ_SOURCE,
    1,
    CTSISSSR,
    CTSISSCR,
};

std::uint16_t NoRead(const std::uint16_t*) { return 0; }
void NoWrite(std::uint16_t*, std::uint16_t) {}
// Until another access is installed, every offset reads 0 and offset writes are dropped: the
// outgoing ring looks empty with size - 1 words free, and nothing waits in the incoming one.
const hw_mdi_cell_access kRegisterLike = {NoRead, NoWrite};
// Atomic so that the access can be exchanged while another thread uses the rings; each call picks
// up one complete table.
std::atomic<const hw_mdi_cell_access*> g_access{&kRegisterLike};

std::uint16_t Cell(const std::uint16_t* c) { return g_access.load()->read(c); }
void CellSet(std::uint16_t* c, std::uint16_t v) { g_access.load()->write(c, v); }

std::uint32_t NoClock() { return 0; }
std::atomic<hw_mdi_clock_fn> g_clock{NoClock};

// The last frame number read while the DSP was awake and the clock value at that moment, the base
// for estimates during sleep.
struct FrameState {
    bool known = false;
    std::uint32_t frame = 0;
    std::uint32_t time = 0;
};
FrameState g_frame;

// One memory bank as each processor addresses it. Its control bit is clear while the MCU has the
// bank and set while the DSP has it.
struct Bank {
    std::uint32_t mcu;
    std::uint32_t dsp;
    std::uint16_t bit;
};
// Starts with bank 2, so bank n is entry n - 2.
constexpr Bank kBanks[7] = {
    {0x0C0000, 0x420000, 0x0004}, {0x7F8100, 0x040100, 0x0008}, {0x7FA000, 0x042000, 0x0010},
    {0x7FC000, 0x044000, 0x0020}, {0x7FE000, 0x046000, 0x0040}, {0x0E0000, 0x410000, 0x0080},
    {0x0F0100, 0x400100, 0x0100},
};

// A ring offset read from the DSP's side: one at or past the end is
// reported, and the ring then counts as unusable (no room, nothing waiting).
bool OffsetOk(std::uint16_t value, std::uint16_t size, const char* text) {
    if (value < size) return true;
    host::assert_report(text, __FILE__, __LINE__);
    return false;
}

}  // namespace

const hw_mdi_api* hw_mdi_api_get() { return &kApi; }
hw_mdi_shared* hw_mdi_shared_get() { return &g_shared; }
hw_mdi_link_state* hw_mdi_link_state_get() { return &g_link; }

// Empties both rings and forgets semaphores and link state. The offsets are zeroed directly in
// memory and not through the cell access, so an installed access does not see these writes.
void hw_mdi_init(const hw_mdi_api* api) {
    *api->mcu_in_offset = 0;
    *api->dsp_out_offset = 0;
    *api->dsp_in_offset = 0;
    *api->mcu_out_offset = 0;
    std::memset(g_sems, 0, sizeof g_sems);
    g_link = {};
    *api->ctrl2 = 0;
    *api->ctrl = 0;
    g_shared.ctrl_next |= 1;
    // All four sources are off while old requests are sorted out; of these, just the data source
    // is enabled again here.
    hw_irq_disable(api->source_1064);
    hw_irq_disable(api->source_1063);
    hw_irq_disable(api->read_source);
    hw_irq_disable(api->data_source);
    if (!hw_irq_pending(api->read_source)) hw_irq_clear(api->source_1063);
    if (hw_irq_pending(api->data_source)) hw_irq_clear(api->data_source);
    hw_irq_enable(api->data_source);
    // Last, so that the DSP is signalled after the rings and control words have been reset.
    simulation_reg_write16(api->signal_set, api->signal_value);
}

// One cell always stays free, because equal offsets have to mean empty. With a ring of 8, in = 5
// and out = 2, there is room for 8 + 2 - 5 - 1 = 4 words. A bad offset gives 0.
std::uint16_t hw_mdi_m2d_free_get(const hw_mdi_api* api) {
    const std::uint16_t size = api->max_m2d_mbx_size;
    const std::uint16_t in = Cell(api->mcu_in_offset);
    const std::uint16_t out = Cell(api->dsp_out_offset);
    if (!OffsetOk(in, size, "mcu_in_offset < apidef->max_m2d_mbx_size") ||
        !OffsetOk(out, size, "dsp_out_offset < apidef->max_m2d_mbx_size")) {
        return 0;
    }
    if (in == out) return static_cast<std::uint16_t>(size - 1);
    if (out < in) return static_cast<std::uint16_t>(size + out - in - 1);
    return static_cast<std::uint16_t>(out - in - 1);
}

bool hw_mdi_m2d_write(const hw_mdi_api* api, const std::uint16_t* words, std::uint16_t n) {
    const std::uint16_t size = api->max_m2d_mbx_size;
    // A ring holds at most size - 1 words, so a block of the full size could never fit.
    if (n >= size) {
        host::assert_report("wd16s_to_wrt < apidef->max_m2d_mbx_size", __FILE__, __LINE__);
        return false;
    }
    const std::uint16_t in = Cell(api->mcu_in_offset);
    if (!OffsetOk(in, size, "mcu_in_offset < apidef->max_m2d_mbx_size")) return false;
    // A block that crosses the end is copied in two parts: with a ring of 8, in = 6 and n = 5, two
    // words go to cells 6 and 7, three to cells 0 to 2, and the new offset is 11 - 8 = 3.
    if (in + n > size) {
        const unsigned first = size - in;
        std::memcpy(api->m2d_mbx + in, words, first * 2);
        std::memcpy(api->m2d_mbx, words + first, (n - first) * 2u);
    } else {
        std::memcpy(api->m2d_mbx + in, words, n * 2u);
    }
    unsigned next = in + n;
    if (next >= size) next -= size;
    // Moved after the copy, since this offset is what tells the DSP that the words are there.
    CellSet(api->mcu_in_offset, static_cast<std::uint16_t>(next));
    return true;
}

std::uint16_t hw_mdi_d2m_count_get(const hw_mdi_api* api) {
    const std::uint16_t size = api->max_d2m_mbx_size;
    const std::uint16_t in = Cell(api->dsp_in_offset);
    const std::uint16_t out = Cell(api->mcu_out_offset);
    if (!OffsetOk(out, size, "mcu_out_offset < apidef->max_d2m_mbx_size") ||
        !OffsetOk(in, size, "dsp_in_offset < apidef->max_d2m_mbx_size")) {
        return 0;
    }
    if (in == out) return 0;
    if (out < in) return static_cast<std::uint16_t>(in - out);
    // The waiting words run past the end: with a ring of 8, out = 6 and in = 1, these are cells 6,
    // 7 and 0, and 1 + 8 - 6 = 3.
    return static_cast<std::uint16_t>(in + size - out);
}

// Takes n words whether or not that many are waiting. `words` must have room for n.
bool hw_mdi_d2m_read(const hw_mdi_api* api, std::uint16_t* words, std::uint16_t n) {
    const std::uint16_t size = api->max_d2m_mbx_size;
    if (n > size) {
        host::assert_report("wd16s_to_rd <= apidef->max_d2m_mbx_size", __FILE__, __LINE__);
        return false;
    }
    const std::uint16_t out = Cell(api->mcu_out_offset);
    if (!OffsetOk(out, size, "mcu_out_offset < apidef->max_d2m_mbx_size")) return false;
    if (out + n > size) {
        const unsigned first = size - out;
        std::memcpy(words, api->d2m_mbx + out, first * 2);
        std::memcpy(words + first, api->d2m_mbx, (n - first) * 2u);
    } else {
        std::memcpy(words, api->d2m_mbx + out, n * 2u);
    }
    // Moved after the copy, because it hands the cells back to the DSP for new words.
    CellSet(api->mcu_out_offset, static_cast<std::uint16_t>((out + n) % size));
    return true;
}

std::uint16_t hw_mdi_audio_ctrl_read(const hw_mdi_api* api, std::uint16_t index) {
    if (!api->audio_ctrl) {
        host::assert_report("macwg:Wrong API supplied or Configuration err", __FILE__, __LINE__);
        return 0;
    }
    if (index >= NUM_AUDIO_CTRL_WDS) {
        host::assert_report("ctrl_wd_index < NUM_AUDIO_CTRL_WDS", __FILE__, __LINE__);
        return 0;
    }
    // The next hw_mdi_audio_ctrl_write goes to this index, so a read has to come first to choose
    // the word that is written. A refused read leaves the earlier choice in place.
    g_link.audio_ctrl_remembered = index;
    return api->audio_ctrl[index];
}

void hw_mdi_audio_ctrl_write(const hw_mdi_api* api, std::uint16_t a, std::uint16_t b) {
    if (!api->audio_ctrl) {
        host::assert_report("mfams:Wrong API supplied or Configuration err", __FILE__, __LINE__);
        return;
    }
    const std::uint16_t index = g_link.audio_ctrl_remembered;
    if (index >= NUM_AUDIO_CTRL_WDS) {
        host::assert_report("au_ctrl_index < NUM_AUDIO_CTRL_WDS", __FILE__, __LINE__);
        return;
    }
    // The word is stored before the index cell is set and bit 0 of ctrl is cleared. `a` goes to
    // the index cell as given and does not choose the word written here.
    api->audio_ctrl[index] = b;
    *api->audio_ctrl_index = a;
    *api->ctrl &= 0xFFFE;
}

std::uint16_t hw_mdi_swr_read(const hw_mdi_api* api, unsigned n) {
    if (!api->swr) {
        host::assert_report("swr:Wrong API supplied or Configuration err", __FILE__, __LINE__);
        return 0;
    }
    // Words 0 to 8 lie in one array, while 9 and 10 are cells of their own. hw_mdi_sww_write
    // accepts just the array, so those two can be read here but not written there.
    if (n <= 8) return api->swr[n];
    if (n == 9) return *api->swr9;
    if (n == 10) return *api->swr10;
    host::assert_report("swr:Unknown Enum", __FILE__, __LINE__);
    return 0;
}

void hw_mdi_sww_write(const hw_mdi_api* api, unsigned n, std::uint16_t value) {
    if (!api->swr) {
        host::assert_report("swr:Wrong API supplied or Configuration err", __FILE__, __LINE__);
        return;
    }
    if (n > 8) {
        host::assert_report("sww:Unknown Enum", __FILE__, __LINE__);
        return;
    }
    api->swr[n] = value;
}

std::uint16_t hw_mdi_mu_read(const hw_mdi_api* api, unsigned n) {
    if (!api->mu) {
        host::assert_report("muwr:Wrong API supplied or Configuration err", __FILE__, __LINE__);
        return 0;
    }
    // A refused read returns 0, which a caller cannot tell from a stored 0; the assertion report
    // is the difference.
    if (n >= HW_MDI_MU_COUNT) {
        host::assert_report("muwr: Unknown enum", __FILE__, __LINE__);
        return 0;
    }
    return api->mu[n];
}

void hw_mdi_mu_write(const hw_mdi_api* api, unsigned n, std::uint16_t value) {
    if (!api->mu) {
        host::assert_report("muww:Wrong API supplied or Configuration err", __FILE__, __LINE__);
        return;
    }
    if (n >= HW_MDI_MU_COUNT) {
        host::assert_report("muww: Unknown enum", __FILE__, __LINE__);
        return;
    }
    api->mu[n] = value;
}

void hw_mdi_dsp_signal(const hw_mdi_api* api) { simulation_reg_write16(api->signal_set, api->signal_value); }
void hw_mdi_dsp_signal_clear(const hw_mdi_api* api) { simulation_reg_write16(api->signal_clear, api->signal_value); }

void hw_mdi_sem_take(unsigned index) {
    if (index >= MAX_APIRAM_SEMAPHORES) {
        host::assert_report("idx < MAX_APIRAM_SEMAPHORES", __FILE__, __LINE__);
        return;
    }
    // Both kinds of interrupt stay off after the return, until hw_mdi_sem_give. Each take
    // therefore needs its give, with little work between them. A bad index returns before this
    // point and leaves interrupts as they were.
    hw_int_disable();
    hw_fiq_disable();
    // The OS's test-and-set hook on the byte is an empty operation here.
}

void hw_mdi_sem_give(unsigned index) {
    if (index >= MAX_APIRAM_SEMAPHORES) {
        host::assert_report("idx < MAX_APIRAM_SEMAPHORES", __FILE__, __LINE__);
        return;
    }
    // The byte is cleared before interrupts return, and they come back in the reverse order of the
    // take.
    g_sems[index] = 0;
    hw_fiq_enable();
    hw_int_enable();
}

std::uint8_t hw_mdi_sem_get(unsigned index) { return index < MAX_APIRAM_SEMAPHORES ? g_sems[index] : 0; }

// Hands a bank to one side and returns its address as that side sees it. 0 means the request was
// refused, as no bank has that address.
std::uint32_t hw_mdi_pdram_bank_set(std::uint8_t side, std::uint8_t bank) {
    simulation_reg_read16(dspmif::DSP_ZMCIdR);
    if (side != HW_MDI_PDRAM_BANK_MCU && side != HW_MDI_PDRAM_BANK_DSP) {
        host::assert_report("(device == HW_MDI_PDRAM_BANK_MCU) || (device == HW_MDI_PDRAM_BANK_DSP)", __FILE__,
                            __LINE__);
        return 0;
    }
    if (bank < HW_MDI_PDRAM_BANK_2 || bank > HW_MDI_PDRAM_BANK_8) {
        host::assert_report("(bank >= HW_MDI_PDRAM_BANK_2) && (bank <= HW_MDI_PDRAM_BANK_8)", __FILE__, __LINE__);
        return 0;
    }
    const Bank& b = kBanks[bank - 2];
    // The other banks' bits are written back unchanged, so one call moves a single bank.
    const std::uint16_t ctrl = simulation_reg_read16(dspmif::DSP_DMIfCtrlR2);
    if (side == HW_MDI_PDRAM_BANK_MCU) {
        simulation_reg_write16(dspmif::DSP_DMIfCtrlR2, static_cast<std::uint16_t>(ctrl & ~b.bit));
        // Bank 8 appears to the MCU at 0x0C0100 instead of 0x0F0100 while banks 2 and 7, bits 0x04
        // and 0x80, are both with the DSP.
        if (bank == 8 && (ctrl & 0x84) == 0x84) return 0x0C0100;
        return b.mcu;
    }
    simulation_reg_write16(dspmif::DSP_DMIfCtrlR2, static_cast<std::uint16_t>(ctrl | b.bit));
    return b.dsp;
}

// Both bits must be set; one alone counts as awake.
int hw_dsp_sleeping() { return (simulation_reg_read16(CTSIARR) & 0x0180) == 0x0180 ? 1 : 0; }

std::uint32_t hw_mdi_frame_number_get() {
    const hw_mdi_api* api = &kApi;
    const std::uint32_t now = g_clock.load()();
    if (!hw_dsp_sleeping()) {
        g_frame.time = now;
        // The number comes in two 16-bit halves that the DSP may change between the reads: going
        // from 0x0001FFFF to 0x00020000 could be seen as 0x00010000. Reading repeats until two
        // results in a row agree.
        std::uint32_t value = static_cast<std::uint32_t>(hw_mdi_swr_read(api, 9)) << 16 | hw_mdi_swr_read(api, 10);
        for (;;) {
            const std::uint32_t again =
                static_cast<std::uint32_t>(hw_mdi_swr_read(api, 9)) << 16 | hw_mdi_swr_read(api, 10);
            if (again == value) break;
            value = again;
        }
        g_frame.frame = value;
        g_frame.known = true;
        return value;
    }
    // Asleep with no earlier reading, there is nothing to count from, and all ones says so.
    if (!g_frame.known) return 0xFFFFFFFFu;
    const std::uint32_t elapsed = now >= g_frame.time ? now - g_frame.time : 0xFFFFFFFFu - g_frame.time + now;
    // A clock tick counts as 5 / 4.615 frames, and 0.5 rounds to the nearest: 100 ticks give
    // 108.34 + 0.5, cut to 108. The stored reading is not changed, so rounding does not add up
    // over repeated calls.
    const float frames = static_cast<float>(elapsed) * 5.0f / 4.615f + 0.5f;
    return g_frame.frame + static_cast<std::uint32_t>(frames);
}

// Null brings back the clock that stays at 0, with which no time passes and the estimate remains
// at the last frame read.
void hw_mdi_clock_set(hw_mdi_clock_fn clock) { g_clock.store(clock ? clock : NoClock); }

// The table is kept by pointer and must outlive its use; null restores the default access.
void hw_mdi_cell_access_set(const hw_mdi_cell_access* access) { g_access.store(access ? access : &kRegisterLike); }

// Afterwards a sleeping DSP yields 0xFFFFFFFF until the number has been read once with it awake.
void hw_mdi_frame_reset_for_test() { g_frame = {}; }
