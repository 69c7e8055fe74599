// The image files of permanent memory and the flash drive.
//
// An image: a 16-byte file header {8-byte magic, u32 version, u32 0}, then
// records, each a 24-byte record header and its data:
//   u32 tag 0x31524352 ("RCR1"), u32 key, u16 sub-key, u16 flags,
//   u32 data length, u32 CRC-32 of the data, u32 CRC-32 of the 20 bytes before
// All fields little-endian. Keys are numbers only (group and record index, or
// entry id and record type); no name from the phone side is ever a host path.
//
// A new image is written as "<name>.new", synced, and renamed over the old
// one, so a crash keeps either image whole. A damaged image is read record by
// record: a record whose header or data fails its checks is dropped and
// logged, and reading goes on at the next intact record header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pmm_image_record {
    std::uint32_t key = 0;
    std::uint16_t sub = 0;
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> data;
};

constexpr std::uint32_t PMM_IMAGE_VERSION = 1;
constexpr std::uint32_t PMM_IMAGE_RECORD_TAG = 0x31524352;
constexpr std::size_t PMM_IMAGE_FILE_HEADER = 16;
constexpr std::size_t PMM_IMAGE_RECORD_HEADER = 24;

struct pmm_image_load_result {
    bool found = false;        // the file existed
    unsigned dropped = 0;      // damaged records skipped
    bool bad_header = false;   // wrong magic or version: nothing read
};

// `magic`: 8 characters. Reads every intact record into `out`.
pmm_image_load_result pmm_image_load(const std::string& path, const char* magic, std::vector<pmm_image_record>& out);
// Writes a whole new image and renames it over `path`; false on any failure
// (the old image is then unchanged).
bool pmm_image_save(const std::string& path, const char* magic, const std::vector<const pmm_image_record*>& records);

// Replaces a whole file the same way (new file, sync, rename, sync folder).
bool pmm_file_replace(const std::string& path, const std::uint8_t* data, std::size_t length);
// False when the file is missing or unreadable.
bool pmm_file_read(const std::string& path, std::vector<std::uint8_t>& bytes);

std::uint32_t pmm_crc32(const void* data, std::size_t length);
