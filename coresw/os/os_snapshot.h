// A compact picture of the kernel's state for post-mortem analysis, and
// three monitor records with a current and a previous copy.
#pragma once

#include <cstdint>

#include "os_mem.h"

struct os_state_snapshot {
    std::uint8_t timers[21];       // one bit per timer id, most significant bit first: not idle
    std::uint8_t task_states[49];  // state byte of each task id
    std::uint8_t semaphores[10];   // one bit per semaphore id: count not 0
    std::uint16_t block_sets[OS_BLOCK_SET_COUNT];  // free-list length, or its complement on a bad link
    std::uint8_t stacks[7];        // one bit per stack area: first word overwritten
};

struct os_mon_record {
    std::uint8_t value8[3];
    std::uint8_t reserved;
    std::uint32_t value32[3];
};
static_assert(sizeof(os_mon_record) == 16, "a monitor record is 16 bytes");

void os_state_snapshot_take();
const os_state_snapshot& os_state_snapshot_get();
// Each output may be null: the stack bits as 51 bytes of 1 or 0, the 17
// block-set words, and the first task whose saved state is 1 (255: none).
void os_block_statistics_get(std::uint8_t* stack_flags, std::uint16_t* block_sets, std::uint8_t* running_task);

// 0: the previous copy, 1: the current copy; any other value fails an
// assertion and gives null.
const os_mon_record* os_mon_record1_get(int which);
const os_mon_record* os_mon_record2_get(int which);
const os_mon_record* os_mon_record3_get(int which);
void os_mon_record1_set(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                        std::uint32_t z);
void os_mon_record2_set(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                        std::uint32_t z);
void os_mon_record3_set(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint32_t x, std::uint32_t y,
                        std::uint32_t z);
void os_mon_records_rotate();
