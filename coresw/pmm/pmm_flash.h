// The simulated flash of the permanent memory and the tables that find
// records on it.
//
// Each category has a flash area of PMM_FLASH_PAGES pages of
// PMM_FLASH_PAGE_SIZE bytes at its own base address; address 0 is "no
// address". Flash bits only go from 1 to 0 (programming ANDs); erasing a page
// sets it to 0xFF.
//
// Record header (12 bytes, little-endian):
//   0 state byte (the highest 0 bit is the state; 32 = moving mark)
//   1 group id   2-3 record index   4 0xFF   5 fragment link (255 none)
//   6-7 data length of this fragment   8-11 sequence number
//
// Location tables: per group table index (none for the internal group) and
// record index, a location word (bits 0-2 type, 8-15 page) and a place word
// (offset in the page; the handle index for type 2). Types: 0 no record,
// 2 through a handle, 1/3/4/5 page and offset in the category's area,
// 6/7 no address. Handle table: PMM_HANDLES handles of three addresses:
// A (lookups), B (a copy in state 4), C (a copy in state 16).
//
// All of this is guarded by the manager's semaphore; the clean-up holds it.
#pragma once

#include <cstdint>

constexpr std::uint32_t PMM_FLASH_PAGE_SIZE = 0x1000;
constexpr std::uint32_t PMM_FLASH_PAGES = 64;
constexpr std::uint32_t PMM_ADDRESS_NONE = 0;
constexpr unsigned PMM_HANDLES = 31;
constexpr std::uint8_t PMM_LINK_NONE = 255;

constexpr std::uint8_t PMM_LOC_NONE = 0;
constexpr std::uint8_t PMM_LOC_HANDLE = 2;
constexpr std::uint16_t PMM_LOC_TYPE_MASK = 0x0007;

// Header states (value of the highest 0 bit of the state byte).
constexpr std::uint8_t PMM_STATE_MOVING = 32;

struct pmm_handle {
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
};

// Base address of a category's flash area.
std::uint32_t pmm_flash_area_base(std::uint8_t category);
// Pointer to the flash byte at `address` with at least `length` bytes in the
// same area, or null.
std::uint8_t* pmm_flash_at(std::uint32_t address, std::uint32_t length);
// Programs bytes (bits only go 1 -> 0); false outside the areas.
bool pmm_flash_program(std::uint32_t address, const void* data, std::uint32_t length);
void pmm_flash_page_erase(std::uint8_t category, std::uint32_t page);
// Erases every area and empties the location and handle tables.
void pmm_flash_reset();

// Copies the header at `address` into `header`; byte 1 becomes the group's
// table index (255 stays 255). An address outside the areas reads all ones.
std::uint8_t* pmm_header_read(std::uint32_t address, std::uint8_t* header);
std::uint8_t pmm_header_state(const std::uint8_t* header);

// Raw access to the location tables (false for the internal group, an
// unknown table index or a record index beyond the group's maximum).
bool pmm_location_words_get(std::uint8_t group_index, std::uint16_t record, std::uint16_t* location,
                            std::uint16_t* place);
bool pmm_location_words_set(std::uint8_t group_index, std::uint16_t record, std::uint16_t location,
                            std::uint16_t place);
pmm_handle* pmm_handle_get(std::uint8_t handle);

std::uint8_t pmm_record_location_get(std::uint8_t group_index, std::uint16_t record, std::uint32_t* address);
// Stores `address` relative to the area of the group's own category; keeps
// the type bits 0-2 of the location word, clears bits 3-7.
void pmm_record_location_set(std::uint8_t group_index, std::uint16_t record, std::uint32_t address);

// The clean-up's record move: copies the header (and its fragment data) at
// `old_address` to `new_address`; a header carrying the moving mark then has
// its record's tables pointed at the copy.
void pmm_cleanup_record_move(std::uint8_t category, std::uint32_t old_address, std::uint32_t new_address);
void pmm_cleanup_relocate(std::uint8_t category, std::uint32_t old_address, std::uint32_t new_address);
