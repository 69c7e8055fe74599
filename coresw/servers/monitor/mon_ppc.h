// The product parameter store: lifetime counters, histories, bit sets and
// low-water marks, 83 items in permanent memory group 0x0B and the rest in a
// RAM area saved as record 83; the product mode query and the production
// data block.
#pragma once

#include <cstdint>
#include <vector>

#include "mon_prod.h"

constexpr std::uint8_t MON_PPC_GROUP = 0x0B;
constexpr std::uint16_t MON_PPC_RAM_RECORD = 83;
constexpr std::uint32_t MON_PPC_RAM_SIZE = 507;
constexpr std::uint16_t MON_PPC_NONE = 0xFFFF;
constexpr std::uint16_t MON_PPC_RAM_INDEX = 0xF000;

enum : std::uint8_t { MON_PPC_OK = 0, MON_PPC_BAD = 2, MON_PPC_FAIL = 3, MON_PPC_UNKNOWN = 4 };

struct MonPpcItem {
    std::uint16_t id;
    std::uint8_t size;   // element size
    std::uint8_t count;  // element count
    std::uint8_t type;
    std::uint8_t level;
};

std::uint8_t mon_ppc_increment(std::uint16_t id);
std::uint8_t mon_ppc_decrement(std::uint16_t id);
std::uint8_t mon_ppc_write(std::uint16_t id, std::uint8_t size, const void* value);
void mon_ppc_ram_layout();
void mon_ppc_init();
std::uint8_t mon_ppc_ram_save();
std::uint8_t mon_ppc_defaults_restore();
// Reset by level 0..3 with the three stamp bytes: 0 done, 3 failure.
std::uint8_t mon_ppc_reset_level(std::uint8_t level, const std::uint8_t* stamp);
std::uint16_t mon_ppc_item_find(std::uint16_t id);
const MonPpcItem* mon_ppc_item_def(std::uint16_t index);
// The stored bytes of an item; false for an unknown id or a failed read.
bool mon_ppc_item_bytes(std::uint16_t id, std::vector<std::uint8_t>& out);
std::uint32_t mon_ppc_item_read_sb(std::uint8_t* sub_block);
std::vector<std::uint8_t> mon_ppc_item_record(std::uint16_t id);
std::uint16_t mon_ppc_item_count();
std::uint16_t mon_ppc_item_next(std::uint16_t id);
std::vector<std::uint8_t> mon_ppc_item_format(std::uint16_t id);

// ---- Messages of resource 0x38 (payloads, transaction id first) ----
// Each answers the reply payload, or an empty vector when none is sent.
std::vector<std::uint8_t> mon_ppc_msg_read(const std::uint8_t* request, std::uint32_t length);
std::vector<std::uint8_t> mon_ppc_msg_write(const std::uint8_t* request, std::uint32_t length);
std::vector<std::uint8_t> mon_ppc_msg_decrement(const std::uint8_t* request, std::uint32_t length);
std::vector<std::uint8_t> mon_ppc_msg_reset(const std::uint8_t* request, std::uint32_t length);
std::vector<std::uint8_t> mon_ppc_msg_paired(const std::uint8_t* request, std::uint32_t length);

// Takes the kernel's error counters into the store (and clears them).
void mon_heap_counters_flush();
