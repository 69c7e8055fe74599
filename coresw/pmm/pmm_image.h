// The image files in which earlier builds kept the permanent memory and the
// flash drive: read once, when a data folder made by such a build is first
// used (the stores are databases now, see pmm_store.h).
//
// An image: a 16-byte file header {8-byte magic, u32 version, u32 0}, then
// records, each a 24-byte record header and its data:
//   u32 tag 0x31524352 ("RCR1"), u32 key, u16 sub-key, u16 flags,
//   u32 data length, u32 CRC-32 of the data, u32 CRC-32 of the 20 bytes before
// All fields little-endian. Keys are numbers only (group and record index, or
// entry id and record type); no name from the phone side is ever a host path.
//
// A damaged image is read record by record: a record whose header or data
// fails its checks is dropped, and reading goes on at the next intact record
// header; an image with a wrong magic or version is searched for intact
// records the same way. An image that is not whole is moved aside by its
// owner (keeping every byte), which stores what could be read.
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
    bool found = false;       // something stands at the path
    bool unreadable = false;  // it could not be read (a folder, an I/O error): nothing read
    int error = 0;            // the system's error when unreadable
    bool bad_header = false;  // short, wrong magic or wrong version
    unsigned dropped = 0;     // damaged records or stretches skipped
    // The file was read and every byte of it belongs to intact records.
    bool whole() const { return found && !unreadable && !bad_header && dropped == 0; }
    bool damaged() const { return found && !whole(); }
};

// `magic`: 8 characters. Appends every intact record of the image bytes to
// `out` (found is set: the bytes are there).
pmm_image_load_result pmm_image_parse(const std::uint8_t* bytes, std::size_t size, const char* magic,
                                      std::vector<pmm_image_record>& out);
// Reads the file at `path` and parses it.
pmm_image_load_result pmm_image_load(const std::string& path, const char* magic, std::vector<pmm_image_record>& out);
// What is wrong with a damaged image, for a warning ("cannot be read (Is a
// directory)", "has no valid header, 3 damaged records").
std::string pmm_image_damage_text(const pmm_image_load_result& result);

// Moves whatever stands at `path` (a damaged file or a folder) aside as
// "<path>.<label>-<YYYYmmdd-HHMMSS>", with "-2", "-3" ... when that name is
// taken. The new path, or empty (errno set) when it could not be moved.
std::string pmm_set_aside(const std::string& path, const char* label = "damaged");
// Moves `path` to `target`, or to "<target>-2", "-3" ... when that name is
// taken; the new path, or empty (errno set).
std::string pmm_move_to_free_name(const std::string& path, const std::string& target);
// The image at `path` was damaged as `result` says and `recovered` records
// were read from it: moves it aside and warns (standard error and the log).
// False when it could not be moved: the caller must then leave it alone.
bool pmm_image_set_aside(const std::string& path, const char* owner, const pmm_image_load_result& result,
                         std::size_t recovered);

// False when the file is missing or unreadable.
bool pmm_file_read(const std::string& path, std::vector<std::uint8_t>& bytes);

std::uint32_t pmm_crc32(const void* data, std::size_t length);

// The fact by which a store names the image it imported: the image's size
// and CRC-32, little-endian (8 bytes).
std::vector<std::uint8_t> pmm_image_fact(const std::vector<std::uint8_t>& bytes);
