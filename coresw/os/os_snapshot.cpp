// The kernel state snapshot and the monitor records.
#include "os_snapshot.h"

#include <cstring>

#include "host/fatal.h"
#include "os.h"

namespace {

os_state_snapshot snapshot;
os_mon_record records[2][3];  // [0] previous, [1] current

void bit_set(std::uint8_t* bits, unsigned index) {
    bits[index / 8] = static_cast<std::uint8_t>(bits[index / 8] | (0x80u >> (index % 8)));
}
bool bit_get(const std::uint8_t* bits, unsigned index) { return bits[index / 8] & (0x80u >> (index % 8)); }

const os_mon_record* record_get(int number, int which) {
    if (which != 0 && which != 1) {
        HOST_CHECK(0);
        return nullptr;
    }
    return &records[which][number];
}

void record_set(int number, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                std::uint32_t z) {
    os_mon_record& r = records[1][number];
    r = os_mon_record{{a, b, c}, 0, {x, y, z}};
}

}  // namespace

void os_state_snapshot_take() {
    os_mon_records_rotate();
    std::memset(&snapshot, 0, sizeof snapshot);
    for (unsigned id = 0; id < OS_TIMER_AMOUNT; ++id) {
        if (os_timer_records[id].state != OS_TIMER_IDLE) bit_set(snapshot.timers, id);
    }
    for (unsigned id = 0; id < OS_TASK_AMOUNT; ++id) snapshot.task_states[id] = os_task_records[id].state;
    for (unsigned id = 0; id < OS_SEM_AMOUNT; ++id) {
        if (os_sem_count_get(static_cast<os_sem_id>(id)) != 0) bit_set(snapshot.semaphores, id);
    }
    for (int set = 0; set < OS_BLOCK_SET_COUNT; ++set) snapshot.block_sets[set] = os_block_free_list_count(set);
    for (unsigned area = 0; area < OS_STACK_AREAS; ++area) {
        if (os_hw_stack_area_first_word(area) != static_cast<std::uint16_t>(OS_STACK_FILL)) {
            bit_set(snapshot.stacks, area);
        }
    }
}

const os_state_snapshot& os_state_snapshot_get() { return snapshot; }

void os_block_statistics_get(std::uint8_t* stack_flags, std::uint16_t* block_sets, std::uint8_t* running_task) {
    if (stack_flags) {
        for (unsigned i = 0; i < 51; ++i) stack_flags[i] = bit_get(snapshot.stacks, i) ? 1 : 0;
    }
    if (block_sets) std::memcpy(block_sets, snapshot.block_sets, sizeof snapshot.block_sets);
    if (running_task) {
        *running_task = 255;
        for (unsigned id = 0; id < OS_TASK_AMOUNT; ++id) {
            if (snapshot.task_states[id] == OS_TASK_RUNNING) {
                *running_task = static_cast<std::uint8_t>(id);
                break;
            }
        }
    }
}

const os_mon_record* os_mon_record1_get(int which) { return record_get(0, which); }
const os_mon_record* os_mon_record2_get(int which) { return record_get(1, which); }
const os_mon_record* os_mon_record3_get(int which) { return record_get(2, which); }

void os_mon_record1_set(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                        std::uint32_t z) {
    record_set(0, a, b, c, x, y, z);
}
void os_mon_record2_set(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                        std::uint32_t z) {
    record_set(1, a, b, c, x, y, z);
}
void os_mon_record3_set(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                        std::uint32_t z) {
    record_set(2, a, b, c, x, y, z);
}

void os_mon_records_rotate() {
    std::memcpy(records[0], records[1], sizeof records[1]);
    std::memset(records[1], 0, sizeof records[1]);
}
