// Stand-in for the permanent settings service: items kept in memory for the
// life of the process.
#pragma once

#include <cstddef>
#include <cstdint>

// Request block: item (32-bit) at byte 0, index (16-bit, -1) at byte 4,
// length (16-bit) at byte 6, the item's data from byte 12.
constexpr std::size_t SETTINGS_REQUEST_SIZE = 35;
constexpr std::size_t SETTINGS_REQUEST_DATA = 12;
constexpr std::size_t SETTINGS_ITEM_MAX = SETTINGS_REQUEST_SIZE - SETTINGS_REQUEST_DATA;

constexpr int SETTINGS_OP_WRITE = 1;
constexpr int SETTINGS_OP_READ = 2;

// Reads (operation 2) or writes (1) the item the request names; 0 done,
// non-zero failed (no such item on a read, a bad length or operation).
int settings_item_access(int operation, std::uint8_t* request);

// Test hook: forgets every item.
void settings_items_clear_for_test();
