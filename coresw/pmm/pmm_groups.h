// The static group table: every record group, its reservation, record
// numbering and the flash area (category) it lives in.
#pragma once

#include <cstdint>

struct pmm_group_def {
    std::uint8_t id;
    std::uint8_t category;
    std::uint16_t fixed_records;      // indexes 0 .. fixed - 1 written by number
    std::uint16_t creatable_records;  // created at free indexes from first_creatable
    std::uint16_t max_records;        // indexes 0 .. max - 1
    std::uint16_t first_creatable;
    std::uint32_t reserved_bytes;     // records cost length + 12 against this
};

constexpr std::uint8_t PMM_CATEGORY_COUNT = 4;
constexpr std::uint8_t PMM_GROUP_INDEX_NONE = 255;
constexpr std::uint8_t PMM_INTERNAL_GROUP = 0;

// Table index of a group id (PMM_GROUP_INDEX_NONE for an unknown group).
std::uint8_t pmm_group_index(std::uint8_t group);
// The row of a table index, or null.
const pmm_group_def* pmm_group_at(std::uint8_t index);
std::uint8_t pmm_group_count();
