// Stand-in for the board drivers that the phone software's start and the
// product configuration call: driver start phases, start-up flags, the
// flash identification block, power-off, the system type, the power-key poll
// and the lights. Every call takes the normal path unless a test steers it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t HW_PMM_ID_BLOCK_SIZE = 40;

void hw_init(std::uint8_t phase);
void hw_startup_confirm();
void hw_delay_calibrate();
void hw_irq_service_start();
// The board's start-up flags: 1 (normal start).
std::uint16_t hw_startup_flags_get();
// The stored accessory start byte (0); reading it clears it.
std::uint8_t hw_acc_start_byte_get();
// Copies the flash identification block: 0 read, 1 blank, 2 not readable.
std::uint8_t hw_pmm_id_block_read(std::uint8_t* block);
// Writes the identification block: 0 done, 2 write failure.
std::uint8_t hw_pmm_id_block_write(const std::uint8_t* block);
// Records the mode, tells the test hook and parks the calling thread for good.
[[noreturn]] void hw_power_off(std::uint8_t mode);
// Stores the system type (1..6) and puts its bits into CTSISSSR; returns 1.
std::uint8_t hw_system_type_set(std::uint8_t system);
// The system type last set (0 before).
std::uint8_t hw_system_type_get();
void hw_power_key_poll_start();
// Sets the lights to the ratio; returns 1.
std::uint8_t hw_light_set(std::uint8_t ratio);

// ---- Test hooks ----

// Back to the normal path: flags 1, accessory byte 0, an identification
// block that reads with answer 0 and all-zero bytes, writes that succeed;
// forgets the recorded calls.
void board_standin_reset();
void board_startup_flags_set(std::uint16_t flags);
void board_acc_start_byte_set(std::uint8_t value);
void board_id_block_set(std::uint8_t answer, const std::uint8_t* bytes);
void board_id_block_write_answer_set(std::uint8_t answer);
// The bytes of the last successful identification block write.
std::vector<std::uint8_t> board_id_block_written();
unsigned board_id_block_write_count();
// Called on the powering-off thread before it parks.
using BoardPowerOffHook = void (*)(std::uint8_t mode);
void board_power_off_hook_set(BoardPowerOffHook hook);
// The mode of the last hw_power_off, -1 when none.
int board_power_off_mode();
std::uint8_t board_light_ratio();
// The calls of this stand-in and of the other start-up stand-ins, in order
// (names such as "hw_init(0)").
void board_call_log(const std::string& entry);
std::vector<std::string> board_call_log_get();
