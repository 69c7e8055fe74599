// The language pack: one read-only file of localisable resources (texts,
// fonts, palettes, tones, tables), loaded once into memory and walked in
// place.
//
// Container: a 44-byte header, then sections back to back, the last one the
// fixed 36-byte end section. A section is {checksum, length, id, 8-byte name}
// followed by chunks {tag, length, data padded to 4 bytes}; a chunk with tag
// 0 ends the section's list. All numbers are 32-bit little-endian; section
// ids and chunk tags are four-character codes with the first character in
// bits 31 to 24.
//
// Every length and offset is checked against the loaded pack: a walk that
// meets a zero or oversized length or an offset outside the pack ends there
// (returns none), and ppm_verify reports such a pack as broken (-1).
//
// The pack is loaded on the first walk. A file that cannot be opened, read or
// held whole leaves no pack (every walk returns none); the start-up's load
// (ppm_start_load) ends the emulator with the reason.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t ppm_fourcc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d));
}

constexpr std::uint32_t PPM_MAGIC = 0x50504D56u;      // "PPMV"
constexpr std::uint32_t PPM_MAGIC_OLD = 0x50504D00u;  // "PPM" and a zero byte
constexpr std::uint32_t PPM_ID_NEXT = ppm_fourcc('N', 'E', 'X', 'T');  // any section or chunk
constexpr std::uint32_t PPM_ID_TEXT = ppm_fourcc('T', 'E', 'X', 'T');
constexpr std::uint32_t PPM_ID_LPCS = ppm_fourcc('L', 'P', 'C', 'S');
constexpr std::uint32_t PPM_ID_FONT = ppm_fourcc('F', 'O', 'N', 'T');

constexpr std::size_t PPM_HEADER_SIZE = 44;
constexpr std::size_t PPM_VERSION_SIZE = 36;
constexpr std::size_t PPM_VARIANT_SIZE = 4;
constexpr std::size_t PPM_SECTION_HEADER_SIZE = 20;
constexpr std::size_t PPM_CHUNK_HEADER_SIZE = 8;
constexpr std::size_t PPM_END_SECTION_SIZE = 36;
constexpr std::size_t PPM_BUFFER_SIZE = 0xB0000;  // a pack is at most one byte less

// Walk flags.
constexpr std::uint32_t PPM_NEXT_PACK = 0x1;     // from the end section on to the next pack
constexpr std::uint32_t PPM_NEXT_SECTION = 0x2;  // from a chunk list's end on to the next section

struct PPM_FILE;  // the loaded pack (its first byte)

// A walk's cursor: the pack being walked, none at first.
struct PPM_CURSOR {
    const PPM_FILE* pack = nullptr;
};

// The pack after `previous`: with none, the loaded pack (loading the file on
// the first call) when its magic is right, else none; the list holds one pack.
const PPM_FILE* ppm_load_language_pack(const PPM_FILE* previous);
// The next section after `section` (the first when none) whose id is `id`
// (PPM_ID_NEXT: any).
const std::uint8_t* ppm_next_section(PPM_CURSOR* cursor, const std::uint8_t* section,
                                     std::uint32_t id, std::uint32_t flags);
// The next chunk after `chunk` (the first of the section when none) with tag
// `tag` (PPM_ID_NEXT: any) in sections of id `section_id`; `section_slot` is
// the caller's section pointer, updated as the walk moves on.
const std::uint8_t* ppm_find_chunk(PPM_CURSOR* cursor, const std::uint8_t** section_slot,
                                   std::uint32_t section_id, const std::uint8_t* chunk,
                                   std::uint32_t tag, std::uint32_t flags);
// Version text (36 bytes) and variant text (4 bytes) of pack `index`, or null.
const char* ppm_get_entry(int index);
const char* ppm_get_entry_data(int index);
// 0 when the pack is sound, the id of the first section whose checksum is
// wrong, or -1 when there is no pack (none loaded, too short, a wrong magic),
// the pack is structurally broken or its end section is not the fixed one.
std::int32_t ppm_verify();

// The start-up's load: reads and verifies the pack. A pack that cannot be
// opened, read or held whole, or that fails its verification, ends the
// emulator through the runtime's fatal path (message on standard error and in
// the log, exit code 1); the message begins with the system's text ("ERROR:
// can not open the language definition file", "ERROR: whole file not
// loaded!") and names the file and the reason.
void ppm_start_load();

// Field access (little-endian numbers).
std::uint32_t ppm_u32(const std::uint8_t* p);
inline std::uint32_t ppm_section_id(const std::uint8_t* section) { return ppm_u32(section + 8); }
inline std::uint32_t ppm_section_length(const std::uint8_t* section) { return ppm_u32(section + 4); }
inline std::uint32_t ppm_chunk_tag(const std::uint8_t* chunk) { return ppm_u32(chunk); }
inline std::uint32_t ppm_chunk_length(const std::uint8_t* chunk) { return ppm_u32(chunk + 4); }

// Bytes of the loaded pack (0 before loading or with a wrong magic).
std::size_t ppm_loaded_size();

// Test hook: forgets the loaded pack so that the next walk loads the file
// again (from the properties as they are then). Pointers into the old pack
// become meaningless.
void ppm_unload_for_test();
