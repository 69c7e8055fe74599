#include "BoardDrivers.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "ctsi.h"
#include "host/fatal.h"
#include "host/sync.h"
#include "simulation.h"

namespace {

std::mutex guard;
std::uint16_t startup_flags = 1;
std::uint8_t acc_start_byte = 0;
std::uint8_t id_answer = 0;
std::uint8_t id_bytes[HW_PMM_ID_BLOCK_SIZE] = {};
std::uint8_t id_write_answer = 0;
std::vector<std::uint8_t> id_written;
unsigned id_write_count = 0;
std::vector<std::string> call_log;
std::atomic<BoardPowerOffHook> power_off_hook{nullptr};
std::atomic<int> power_off_mode{-1};
std::atomic<std::uint8_t> system_type{0};
std::atomic<std::uint8_t> light_ratio{0};

std::uint16_t system_bits(std::uint8_t system) {
    switch (system) {
        case 1:
        case 5: return 0x40;
        case 2: return 0x20;
        case 3:
        case 6: return 0x10;
        case 4: return 0x08;
        default: return 0;
    }
}

}  // namespace

void board_call_log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(guard);
    call_log.push_back(entry);
}

std::vector<std::string> board_call_log_get() {
    std::lock_guard<std::mutex> lock(guard);
    return call_log;
}

void hw_init(std::uint8_t phase) {
    HOST_ASSERT(phase <= 2);
    board_call_log("hw_init(" + std::to_string(phase) + ")");
}

void hw_startup_confirm() { board_call_log("hw_startup_confirm"); }
void hw_delay_calibrate() { board_call_log("hw_delay_calibrate"); }
void hw_irq_service_start() { board_call_log("hw_irq_service_start"); }
void hw_power_key_poll_start() { board_call_log("hw_power_key_poll_start"); }

std::uint16_t hw_startup_flags_get() {
    std::lock_guard<std::mutex> lock(guard);
    return startup_flags;
}

std::uint8_t hw_acc_start_byte_get() {
    std::lock_guard<std::mutex> lock(guard);
    const std::uint8_t value = acc_start_byte;
    acc_start_byte = 0;
    return value;
}

std::uint8_t hw_pmm_id_block_read(std::uint8_t* block) {
    std::lock_guard<std::mutex> lock(guard);
    if (id_answer == 0) std::memcpy(block, id_bytes, HW_PMM_ID_BLOCK_SIZE);
    return id_answer;
}

std::uint8_t hw_pmm_id_block_write(const std::uint8_t* block) {
    std::lock_guard<std::mutex> lock(guard);
    ++id_write_count;
    if (id_write_answer != 0) return id_write_answer;
    id_written.assign(block, block + HW_PMM_ID_BLOCK_SIZE);
    std::memcpy(id_bytes, block, HW_PMM_ID_BLOCK_SIZE);
    id_answer = 0;
    return 0;
}

void hw_power_off(std::uint8_t mode) {
    board_call_log("hw_power_off(" + std::to_string(mode) + ")");
    power_off_mode.store(mode);
    if (BoardPowerOffHook hook = power_off_hook.load()) hook(mode);
    host::Event never(true);
    for (;;) never.wait();
}

std::uint8_t hw_system_type_set(std::uint8_t system) {
    HOST_ASSERT(system >= 1 && system <= 6);
    system_type.store(system);
    // The driver does this under the interrupt lock; the stand-in sits below
    // the interrupt driver and only rewrites the register.
    const std::uint16_t old = simulation_reg_read16(CTSISSSR);
    simulation_reg_write16(CTSISSSR, static_cast<std::uint16_t>((old & 0xFF87) | system_bits(system)));
    return 1;
}

std::uint8_t hw_system_type_get() { return system_type.load(); }

std::uint8_t hw_light_set(std::uint8_t ratio) {
    light_ratio.store(ratio);
    board_call_log("hw_light_set(" + std::to_string(ratio) + ")");
    return 1;
}

void board_standin_reset() {
    std::lock_guard<std::mutex> lock(guard);
    startup_flags = 1;
    acc_start_byte = 0;
    id_answer = 0;
    std::memset(id_bytes, 0, sizeof id_bytes);
    id_write_answer = 0;
    id_written.clear();
    id_write_count = 0;
    call_log.clear();
    power_off_hook.store(nullptr);
    power_off_mode.store(-1);
    light_ratio.store(0);
}

void board_startup_flags_set(std::uint16_t flags) {
    std::lock_guard<std::mutex> lock(guard);
    startup_flags = flags;
}

void board_acc_start_byte_set(std::uint8_t value) {
    std::lock_guard<std::mutex> lock(guard);
    acc_start_byte = value;
}

void board_id_block_set(std::uint8_t answer, const std::uint8_t* bytes) {
    std::lock_guard<std::mutex> lock(guard);
    id_answer = answer;
    if (bytes) std::memcpy(id_bytes, bytes, HW_PMM_ID_BLOCK_SIZE);
}

void board_id_block_write_answer_set(std::uint8_t answer) {
    std::lock_guard<std::mutex> lock(guard);
    id_write_answer = answer;
}

std::vector<std::uint8_t> board_id_block_written() {
    std::lock_guard<std::mutex> lock(guard);
    return id_written;
}

unsigned board_id_block_write_count() {
    std::lock_guard<std::mutex> lock(guard);
    return id_write_count;
}

void board_power_off_hook_set(BoardPowerOffHook hook) { power_off_hook.store(hook); }
int board_power_off_mode() { return power_off_mode.load(); }
std::uint8_t board_light_ratio() { return light_ratio.load(); }
