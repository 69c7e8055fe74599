// The MCU side of the API RAM shared between the MCU and the DSP: the two
// 16-bit word mailboxes with their offset cells, the audio control words,
// the DSP software and mu registers, the API RAM semaphores, the switching
// of the DSP's program/data RAM banks and the DSP frame counter.
//
// No DSP runs here: the shared memory is ordinary memory, and the offset
// cells are reached through an accessor that reads 0 and drops writes, as
// register accesses outside the register blocks do. Tests put a DSP of their
// own in its place.
#pragma once

#include <cstdint>

#include "asic.h"

constexpr unsigned HW_MDI_MBX_SIZE = 250;
constexpr unsigned NUM_AUDIO_CTRL_WDS = 18;
constexpr unsigned MAX_APIRAM_SEMAPHORES = 30;
constexpr unsigned HW_MDI_SWR_COUNT = 11;  // 0..8 in a row, 9 and 10 on their own
constexpr unsigned HW_MDI_MU_COUNT = 10;

// Interrupt sources of the link: the DSP read the mailbox, data waiting,
// and the FIQ of the DSP's audio signal.
constexpr int HW_MDI_READ_IRQ_SOURCE = 1030;
constexpr int HW_MDI_DATA_IRQ_SOURCE = 1029;
constexpr int HW_MDI_IRQ_SOURCE_1063 = 1063;
constexpr int HW_MDI_IRQ_SOURCE_1064 = 1064;
constexpr int HW_MDI_FIQ_SOURCE = 8;
constexpr int HW_MDI_READ_IRQ_SLOT = 1;
constexpr int HW_MDI_DATA_IRQ_SLOT = 0;
constexpr int HW_MDI_FIQ_SLOT = 0;

// The shared memory as the MCU sees it.
struct hw_mdi_shared {
    std::uint16_t m2d_mbx[HW_MDI_MBX_SIZE];
    std::uint16_t d2m_mbx[HW_MDI_MBX_SIZE];
    // MCU-to-DSP input (the MCU writes here) and output (the DSP reads here),
    // DSP-to-MCU input (the DSP writes) and output (the MCU reads).
    std::uint16_t mcu_in_offset, dsp_out_offset, dsp_in_offset, mcu_out_offset;
    std::uint16_t audio_ctrl_index;
    std::uint16_t ctrl2;
    std::uint16_t audio_ctrl[NUM_AUDIO_CTRL_WDS];
    std::uint16_t swr[9];
    std::uint16_t mu[HW_MDI_MU_COUNT];
    std::uint16_t spare;
    std::uint16_t swr9, swr10;
    std::uint16_t ctrl, ctrl_next;
};

// The interface definition record.
struct hw_mdi_api {
    std::uint32_t one;
    std::uint16_t* m2d_mbx;
    std::uint16_t* d2m_mbx;
    std::uint16_t* mcu_in_offset;
    std::uint16_t* dsp_out_offset;
    std::uint16_t* dsp_in_offset;
    std::uint16_t* mcu_out_offset;
    std::uint16_t* audio_ctrl_index;
    std::uint16_t* ctrl2;
    std::uint16_t* audio_ctrl;
    std::uint16_t* swr;
    std::uint16_t* mu;
    std::uint16_t* spare;
    std::uint16_t* swr9;
    std::uint16_t* swr10;
    std::uint16_t* ctrl;
    std::uint16_t mark;  // 0x07F0
    std::uint16_t max_m2d_mbx_size;
    std::uint16_t max_d2m_mbx_size;
    int read_source, data_source, source_1063, source_1064, fiq_source;
    std::uint16_t signal_value;
    AsicCell* signal_set;
    AsicCell* signal_clear;
};

// The link state: cleared by hw_mdi_init.
struct hw_mdi_link_state {
    bool audio_mark;  // set only by an audio-control wrapper nothing calls
    std::uint16_t audio_ctrl_remembered;
};

// The phone's record and its shared memory.
const hw_mdi_api* hw_mdi_api_get();
hw_mdi_shared* hw_mdi_shared_get();
hw_mdi_link_state* hw_mdi_link_state_get();

void hw_mdi_init(const hw_mdi_api* api);
std::uint16_t hw_mdi_m2d_free_get(const hw_mdi_api* api);
// n words at the input offset; false (nothing written) when n does not fit
// the mailbox.
bool hw_mdi_m2d_write(const hw_mdi_api* api, const std::uint16_t* words, std::uint16_t n);
std::uint16_t hw_mdi_d2m_count_get(const hw_mdi_api* api);
bool hw_mdi_d2m_read(const hw_mdi_api* api, std::uint16_t* words, std::uint16_t n);
std::uint16_t hw_mdi_audio_ctrl_read(const hw_mdi_api* api, std::uint16_t index);
void hw_mdi_audio_ctrl_write(const hw_mdi_api* api, std::uint16_t a, std::uint16_t b);
std::uint16_t hw_mdi_swr_read(const hw_mdi_api* api, unsigned n);
void hw_mdi_sww_write(const hw_mdi_api* api, unsigned n, std::uint16_t value);
std::uint16_t hw_mdi_mu_read(const hw_mdi_api* api, unsigned n);
void hw_mdi_mu_write(const hw_mdi_api* api, unsigned n, std::uint16_t value);
// 1 to CTSISSSR; the second form 1 to CTSISSCR.
void hw_mdi_dsp_signal(const hw_mdi_api* api);
void hw_mdi_dsp_signal_clear(const hw_mdi_api* api);

// API RAM semaphores: a taken one keeps IRQ and FIQ disabled until given.
void hw_mdi_sem_take(unsigned index);
void hw_mdi_sem_give(unsigned index);
std::uint8_t hw_mdi_sem_get(unsigned index);

constexpr std::uint8_t HW_MDI_PDRAM_BANK_MCU = 3;
constexpr std::uint8_t HW_MDI_PDRAM_BANK_DSP = 4;
constexpr std::uint8_t HW_MDI_PDRAM_BANK_2 = 2;
constexpr std::uint8_t HW_MDI_PDRAM_BANK_8 = 8;
// Hands bank 2..8 to a side and returns its address there (0 when refused).
std::uint32_t hw_mdi_pdram_bank_set(std::uint8_t side, std::uint8_t bank);

std::uint32_t hw_mdi_frame_number_get();
int hw_dsp_sleeping();
// The OS time in 5-ms ticks that the frame counter runs on; the runtime's OS
// layer sets it at start.
using hw_mdi_clock_fn = std::uint32_t (*)();
void hw_mdi_clock_set(hw_mdi_clock_fn clock);

// The accessor of the four offset cells (see above); null restores the
// built-in one (reads 0, drops writes).
struct hw_mdi_cell_access {
    std::uint16_t (*read)(const std::uint16_t* cell);
    void (*write)(std::uint16_t* cell, std::uint16_t value);
};
void hw_mdi_cell_access_set(const hw_mdi_cell_access* access);
// Test hook: forgets the remembered frame number.
void hw_mdi_frame_reset_for_test();
