// The flash hardware layer: the 20-word flash identification block, the
// flash write enable of the external bus controller and the flash device
// lookup.
#pragma once

#include <cstdint>

constexpr std::uint32_t HW_PMM_ID_BLOCK_WORDS = 20;
constexpr std::uint32_t HW_PMM_ID_BLOCK_SIZE = 2 * HW_PMM_ID_BLOCK_WORDS;  // bytes
constexpr std::uint8_t FLASH_DEVICE_NBR = 1;
constexpr std::uint8_t HW_FLASH_DEVICES = 1;
constexpr std::uint8_t FLASH0 = 0;

struct hw_flash_device;
// Writes `count` words at `address` of the device; 0 done, another value a
// failure.
using hw_pmm_write_operation = std::uint8_t (*)(hw_flash_device* device, std::uint16_t* address,
                                                const std::uint16_t* words, std::uint32_t count);
struct hw_flash_device {
    std::uint16_t* id_block;              // the identification block's words
    hw_pmm_write_operation hw_pmm_write;  // installed by the flash set-up: none in this system
};
extern hw_flash_device hw_pmm_device[HW_FLASH_DEVICES];

// Copies the block's 40 bytes: 1 when it is blank (all words 0xFFFF), 0
// otherwise; 2, copying nothing, when KXP registers 27 to 30 all read 0.
std::uint8_t hw_pmm_id_block_read(std::uint8_t* block);
// Writes the block's 40 bytes through the device's write operation: 0 done,
// 2 when the operation failed or none is installed (a failed assertion).
std::uint8_t hw_pmm_id_block_write(const std::uint8_t* block);
void hw_flash_write_enable(std::uint8_t device);
void hw_flash_write_disable(std::uint8_t device);
// The device record (index 0 only; null for another, a failed assertion).
hw_flash_device* hw_flash_device_get(std::uint8_t index);
std::uint8_t hw_flash_device_of(const void* address);
void hw_flash_hook_a();
void hw_flash_hook_b();
// The identification word the info server reads through the flash's alias
// window: no memory lies behind that window here, so 0xFFFF.
std::uint16_t hw_flash_id_word_read();

// Test hook: the block blank again, no write operation.
void hw_flash_reset_for_test();
