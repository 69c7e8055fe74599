// Three small drivers on the Kestle and CTSI blocks: the two-channel DMA,
// the bus-abort sources with their nesting counters, and the memory
// interface's bit 0x0100 switch of MIfMemSizeR.
#pragma once

#include <cstdint>

// ---- DMA ----

constexpr std::uint8_t HW_DMA_CH0 = 0;
constexpr std::uint8_t HW_DMA_CH1 = 1;
constexpr std::uint8_t HW_DMA_IO_TO_MEMORY = 1;
constexpr std::uint8_t HW_DMA_MEMORY_TO_IO = 2;
constexpr std::uint8_t HW_DMA_LCD = 6;
constexpr std::uint8_t HW_DMA_ACC_LPRF = 10;
// The most units one start moves.
constexpr std::uint16_t HW_DMA_MAX_COUNT = 0x3FFF;
// Channel 0 completes on IRQ source 1033 (slot 2), channel 1 on FIQ source 0
// (slot 9).
constexpr int HW_DMA_CH0_SOURCE = 1033;
constexpr int HW_DMA_CH0_IRQ_SLOT = 2;
constexpr int HW_DMA_CH1_SOURCE = 0;
constexpr int HW_DMA_CH1_FIQ_SLOT = 9;

using hw_dma_handler = void (*)();

// Programs a channel: device row, direction, unit size (1 or 2 bytes), count
// of units (at most 0x3FFF; larger counts are refused), the memory side's
// address, the completion handler; flag 1 selects control bit 0x100, any
// other 0x200. A bad channel, device, size, direction or count is reported
// and nothing is started.
void hw_dma_start(std::uint8_t channel, std::uint8_t device, std::uint8_t dir, std::uint8_t size,
                  std::uint16_t count, const void* address, hw_dma_handler handler, std::uint8_t flag);
// Stops a channel and masks and clears its interrupt source; returns 1.
std::uint8_t hw_dma_stop(std::uint8_t channel);
// The channel's count register.
std::uint16_t hw_dma_count_get(std::uint8_t channel);
// The completion handlers of the two sources.
void hw_dma_ch0_complete();
void hw_dma_ch1_complete(int slot);

// ---- Bus-abort sources ----

constexpr int EBCAbort = 0;
constexpr int MAX_ABORT_IDS = 10;

using hw_abort_handler = void (*)();

// Sets the handler of abort source `id` (0 to 9); returns the previous one.
hw_abort_handler hw_abort_handler_set(int ignored, hw_abort_handler handler, int id);
// Ids 1 to 9: disable counts up, enable counts down (never below 0) and
// enables the source again at 0 when it was enabled at start.
void hw_abort_disable(int id);
void hw_abort_enable(int id);
// Ids 0 to 9: clears the source's identification bit.
void hw_abort_clear(int id);
// The nesting counter of an abort source (tests and diagnostics).
std::uint8_t hw_abort_nesting_get(int id);

// ---- Memory interface bit 0x0100 ----

// 3 when bit 0x0100 of MIfMemSizeR is set, else 0.
std::uint8_t hw_mif_bit8_get();
void hw_mif_bit8_clear();
void hw_mif_bit8_restore();

// Test hook: forgets the handlers and counters and the first start.
void hw_dma_reset_for_test();
