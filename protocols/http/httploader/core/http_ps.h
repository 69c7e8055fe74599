// The HTTP loader's persistent storage: entries found by a key and an entry
// type, each a byte stream (a key area followed by a data area) kept in a
// chain of 128-byte block records of permanent-memory group 230. Records 0
// to 255 of the group are the entry table (16 bytes each, little-endian):
//   0  u16 entry type (0 cache, 1 cookies)
//   2  u16 bits 0-14 first block record (0x7FFF none), bit 15 slot free
//   4  u32 key hash, 8 u32 key area length, 12 u32 data area length
// A block record holds 126 stream bytes and a u16 link: the next block's
// record, or 0x8000 | bytes used in the last block.
//
// Everything runs in the HTTP server's task. Stored bytes come from earlier
// runs and are checked: a chain that leaves the group's block records, loops,
// or disagrees with its entry's lengths gives HTTP_PS_STAT_CORRUPT.
#pragma once

#include <cstdint>

#include "http_mem.h"

inline constexpr std::uint8_t HTTP_PS_GROUP = 230;
inline constexpr std::uint32_t HTTP_PS_SLOTS = 256;
inline constexpr std::uint32_t HTTP_PS_MAX_RECORDS = 1024;
inline constexpr std::uint32_t HTTP_PS_BLOCK_DATA = 126;
inline constexpr std::uint32_t HTTP_PS_BLOCK_SIZE = 128;
inline constexpr std::uint32_t HTTP_PS_ENTRY_SIZE = 16;
inline constexpr std::uint16_t HTTP_PS_NO_BLOCK = 0xFFFF;

inline constexpr std::uint32_t HTTP_PS_STAT_CORRUPT = 80;
inline constexpr std::uint32_t HTTP_PS_STAT_STORAGE_ERROR = 81;
inline constexpr std::uint32_t HTTP_PS_STAT_END = 82;
inline constexpr std::uint32_t HTTP_PS_STAT_NOT_WRITABLE = 83;
inline constexpr std::uint32_t HTTP_PS_STAT_FULL = 84;
inline constexpr std::uint32_t HTTP_PS_STAT_BAD_SLOT = 85;
inline constexpr std::uint32_t HTTP_PS_STAT_FREE_SLOT = 86;
inline constexpr std::uint32_t HTTP_PS_STAT_NO_SLOT = 87;
inline constexpr std::uint32_t HTTP_PS_STAT_NOT_FOUND = 88;
inline constexpr std::uint32_t HTTP_PS_STAT_BUSY = 89;

inline constexpr std::uint32_t HTTP_PS_MODE_READ = 1;
inline constexpr std::uint32_t HTTP_PS_MODE_WRITE = 2;

struct HTTP_PS_Stream;

// Operations on keys: compare (stored, caller's; true when equal), hash,
// write into a stream, read from a stream (allocated key).
struct HTTP_PS_KeyOps {
    bool (*compare)(const void* stored, const void* key);
    std::uint32_t (*hash)(const void* key);
    std::uint32_t (*write)(const void* key, HTTP_PS_Stream* stream);
    std::uint32_t (*read)(HTTP_PS_Stream* stream, void** key);
};
// NUL-terminated strings, compared without case; stored as a u32 length
// (with the NUL) and the bytes with the NUL.
extern const HTTP_PS_KeyOps HTTP_PS_StringKeyOps;

// An entry in memory.
struct HTTP_PS_Entry {
    std::uint32_t word;        // entry type, bit 31 free
    std::uint32_t hash;
    std::uint32_t keyLength;
    std::uint32_t dataLength;
    std::uint16_t slot;        // 0xFFFF when none
    std::uint16_t firstBlock;  // 0xFFFF when none
};

struct HTTP_PS_Block {
    std::uint8_t data[HTTP_PS_BLOCK_DATA];
    std::uint16_t link;
    std::uint16_t offset;
    std::uint16_t index;       // record held, 0xFFFF when not stored yet
    std::uint32_t ordinal;     // within the chain, from 0
    std::uint8_t dirty;
    std::uint16_t previous;    // record before it in the chain, 0xFFFF for none
};

struct HTTP_PS_Stream {
    std::uint32_t total;       // bytes of the whole chain
    std::uint32_t position;    // from the start of the key area
    HTTP_PS_Entry* entry;
    std::uint32_t mode;
    std::uint8_t keyArea;      // 1 key area, 0 data area
    HTTP_PS_Block block;
};

struct HTTP_PS_Iterator {
    std::uint16_t type;
    std::uint32_t cursor;
    HTTP_PS_KeyOps ops;
};

// Entries.
bool HTTP_PS_EntryExistsEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key);
bool HTTP_PS_EntryExists(std::uint16_t type, const char* key);
// Mode 1 opens an existing entry for reading (88 without one); mode 2 for
// writing, creating it when there is none. At the start of the data area.
std::uint32_t HTTP_PS_OpenStreamEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key, std::uint32_t mode,
                                   HTTP_PS_Stream** stream);
std::uint32_t HTTP_PS_OpenStream(std::uint16_t type, const char* key, std::uint32_t mode, HTTP_PS_Stream** stream);
// Stores what is pending, writes the entry record back and frees the stream.
std::uint32_t HTTP_PS_CloseStream(HTTP_PS_Stream* stream);
std::uint32_t HTTP_PS_DeleteEntryEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key);
std::uint32_t HTTP_PS_DeleteEntry(std::uint16_t type, const char* key);
std::uint32_t HTTP_PS_DeleteAll(std::uint16_t type);
std::uint32_t HTTP_PS_CreateIteratorEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, HTTP_PS_Iterator** iterator);
std::uint32_t HTTP_PS_CreateIterator(std::uint16_t type, HTTP_PS_Iterator** iterator);
std::uint32_t HTTP_PS_DestroyIterator(HTTP_PS_Iterator* iterator);
// The next entry's key (allocated); 88 after the last.
std::uint32_t HTTP_PS_Iterator_Next(HTTP_PS_Iterator* iterator, void** key);
// (1024 - records in the group) x 126, or less when the group's bytes
// leave room for fewer block records.
std::uint32_t HTTP_PS_GetFreeSpace(std::uint32_t* bytes);
// Forgets the slot table and the open uses (the loader's shutdown; tests
// restarting the permanent memory). The next operation loads them again.
void HTTP_PS_Shutdown();

// Streams. Positions given to Erase are relative to the stream's area.
std::uint32_t HTTP_PS_Stream_Read(HTTP_PS_Stream* stream, void* buffer, std::uint32_t* length);
std::uint32_t HTTP_PS_Stream_Write(HTTP_PS_Stream* stream, const void* bytes, std::uint32_t length);
std::uint32_t HTTP_PS_Stream_Rewind(HTTP_PS_Stream* stream);
std::uint32_t HTTP_PS_Stream_Advance(HTTP_PS_Stream* stream, std::uint32_t count);
std::uint32_t HTTP_PS_Stream_Flush(HTTP_PS_Stream* stream);
std::uint32_t HTTP_PS_Stream_Erase(HTTP_PS_Stream* stream, std::uint32_t offset, std::uint32_t count);

// Little-endian values; strings and buffers with a u32 length in front.
std::uint32_t HTTP_PS_Stream_WriteU8(HTTP_PS_Stream* stream, std::uint8_t value);
std::uint32_t HTTP_PS_Stream_WriteU16(HTTP_PS_Stream* stream, std::uint16_t value);
std::uint32_t HTTP_PS_Stream_WriteU32(HTTP_PS_Stream* stream, std::uint32_t value);
std::uint32_t HTTP_PS_Stream_WriteString(HTTP_PS_Stream* stream, const char* text);
std::uint32_t HTTP_PS_Stream_WriteBuffer(HTTP_PS_Stream* stream, const HTTP_Buffer* buffer);
std::uint32_t HTTP_PS_Stream_ReadU8(HTTP_PS_Stream* stream, std::uint8_t* value);
std::uint32_t HTTP_PS_Stream_ReadU16(HTTP_PS_Stream* stream, std::uint16_t* value);
std::uint32_t HTTP_PS_Stream_ReadU32(HTTP_PS_Stream* stream, std::uint32_t* value);
std::uint32_t HTTP_PS_Stream_ReadString(HTTP_PS_Stream* stream, char** text);
std::uint32_t HTTP_PS_Stream_ReadBuffer(HTTP_PS_Stream* stream, HTTP_Buffer** buffer);
