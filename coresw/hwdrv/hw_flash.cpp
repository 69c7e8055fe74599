// Flash identification block.
#include "hw_flash.h"

#include <array>
#include <cstring>

#include "ebusc.h"
#include "host/fatal.h"
#include "hw_delay.h"
#include "hw_dma.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "simulation.h"

namespace {

constexpr std::uint16_t kBlank = 0xFFFF;
constexpr std::uint32_t kEnableWaitUs = 10;

// The block's place in flash device 0: blank.
std::array<std::uint16_t, HW_PMM_ID_BLOCK_WORDS> id_block = [] {
    std::array<std::uint16_t, HW_PMM_ID_BLOCK_WORDS> words{};
    words.fill(kBlank);
    return words;
}();

// Runs `step` with bit 0x0100 of MIfMemSizeR cleared when it was set.
template <class Step>
void with_memory_bit_clear(Step step) {
    const bool set = hw_mif_bit8_get() != 0;
    if (set) hw_mif_bit8_clear();
    step();
    if (set) hw_mif_bit8_restore();
}

}  // namespace

hw_flash_device hw_pmm_device[HW_FLASH_DEVICES] = {{id_block.data(), nullptr}};

std::uint8_t hw_pmm_id_block_read(std::uint8_t* block) {
    bool readable = false;
    for (std::uint8_t reg = 27; reg <= 30; ++reg) readable |= hw_kxp_bits_read(hw_kxp_field(reg, 0xFFFF)) != 0;
    if (!readable) return 2;
    with_memory_bit_clear([block] { std::memcpy(block, id_block.data(), HW_PMM_ID_BLOCK_SIZE); });
    for (std::uint16_t w : id_block) {
        if (w != kBlank) return 0;
    }
    return 1;
}

std::uint8_t hw_pmm_id_block_write(const std::uint8_t* block) {
    hw_flash_device& device = hw_pmm_device[FLASH0];
    if (!HOST_CHECK(hw_pmm_device[FLASH0].hw_pmm_write != NULL)) return 2;
    std::uint16_t words[HW_PMM_ID_BLOCK_WORDS];
    std::memcpy(words, block, sizeof words);
    hw_int_disable();
    hw_fiq_disable();
    hw_flash_write_enable(FLASH0);
    std::uint8_t failed = 0;
    with_memory_bit_clear([&] { failed = device.hw_pmm_write(&device, device.id_block, words, HW_PMM_ID_BLOCK_WORDS); });
    hw_flash_write_disable(FLASH0);
    hw_fiq_enable();
    hw_int_enable();
    return failed != 0 ? 2 : 0;
}

void hw_flash_write_enable(std::uint8_t device) {
    simulation_reg_write16(ebusc::EBCFWER, device != 0 ? 0x200 : 0x100);
    hw_delay_us(kEnableWaitUs);
}

void hw_flash_write_disable(std::uint8_t device) { simulation_reg_write16(ebusc::EBCFWER, device != 0 ? 2 : 1); }

hw_flash_device* hw_flash_device_get(std::uint8_t index) {
    if (!HOST_CHECK(index < FLASH_DEVICE_NBR)) return nullptr;
    return &hw_pmm_device[index];
}

std::uint8_t hw_flash_device_of(const void*) { return 0; }
void hw_flash_hook_a() {}
void hw_flash_hook_b() {}

std::uint16_t hw_flash_id_word_read() {
    std::uint16_t word = kBlank;
    with_memory_bit_clear([&word] { word = kBlank; });
    return word;
}

void hw_flash_reset_for_test() {
    id_block.fill(kBlank);
    hw_pmm_device[FLASH0].hw_pmm_write = nullptr;
}
