// The tone catalogue's built-in side: the tone id table and the lookups on
// the language pack's "TONE" chunks.
#include "srvtone_tunecontrol_basic.h"

#include <cstring>

#include "SimTrace.h"

namespace {

// Public ids of chunk numbers 1 to 156 (index = chunk number - 1); 0 ends
// the table.
constexpr std::uint16_t kPublicIds[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
    // chunks 65 to 75
    99, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    // 76 to 89
    112, 113, 114, 116, 118, 120, 124, 131, 138, 139, 140, 141, 145, 146,
    // 90 to 104
    147, 148, 149, 150, 151, 152, 153, 155, 156, 158, 159, 161, 165, 166, 167,
    // 105 to 119
    169, 171, 173, 175, 176, 178, 180, 184, 187, 188, 189, 192, 195, 196, 197,
    // 120 to 134
    198, 199, 201, 206, 207, 208, 209, 211, 212, 213, 214, 215, 216, 217, 218,
    // 135 to 145
    219, 220, 221, 222, 224, 225, 226, 227, 228, 229, 100,
    // 146 to 156
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
    0};
// Counts the 156 ids plus the closing 0. srvtone_tone_index stops its loop on that 0 and
// srvtone_tone_public_id indexes up to entry 155, so both rely on this size. It does not check the
// order, which is what ties an id to its chunk.
static_assert(sizeof(kPublicIds) / sizeof(kPublicIds[0]) == SRVTONE_CHUNK_LAST_TONE + 1);

// The highest id in the table is 229, so 230 to 403 count as built-in range yet match no chunk.
constexpr std::uint16_t kBuiltinLast = 403;
constexpr std::size_t kChunkHeader = PPM_CHUNK_HEADER_SIZE;

// A chunk's data and its length (the header's length less the header).
struct ToneChunk {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    std::uint32_t number() const { return ppm_u32(data); }
    bool named(const char name[5]) const { return std::memcmp(data + 8, name, 4) == 0; }
};

// Walks the "TONE" chunks of the "TONE" section in pack order. Chunks too
// short for their number and name are logged and skipped.
class ChunkWalk {
public:
    bool next(ToneChunk* out) {
        for (;;) {
            // Passing the previous chunk back in continues the search after it; the null at
            // construction starts it at the beginning.
            chunk_ = ppm_find_chunk(&cursor_, &section_, SRVTONE_PPM_SECTION, chunk_, SRVTONE_PPM_CHUNK, 0);
            if (!chunk_) return false;
            const std::size_t length = ppm_chunk_length(chunk_) - kChunkHeader;
            // This minimum of 16 bytes is what lets number() and named() read without a check of
            // their own, and keeps the subtraction in RecordOf from wrapping.
            if (length < SRVTONE_CHUNK_RECORD) {
                SimTraceWritef("srvtone: tone chunk of %zu bytes skipped", length);
                continue;
            }
            out->data = chunk_ + kChunkHeader;
            out->length = length;
            return true;
        }
    }

private:
    PPM_CURSOR cursor_{};
    const std::uint8_t* section_ = nullptr;
    const std::uint8_t* chunk_ = nullptr;
};

// With duplicate numbers the first chunk in pack order wins. After false, `out` may still hold the
// last chunk visited, so use it only on true.
bool FindChunk(std::uint32_t number, ToneChunk* out) {
    ChunkWalk walk;
    while (walk.next(out))
        if (out->number() == number) return true;
    return false;
}

// The chunk's tone record when it exists and fits the chunk.
const std::uint8_t* RecordOf(const ToneChunk& chunk) {
    const std::size_t room = chunk.length - SRVTONE_CHUNK_RECORD;
    const std::uint8_t* record = chunk.data + SRVTONE_CHUNK_RECORD;
    // The room test must come first: it proves the four header bytes exist before the name area is
    // read from them.
    if (room < SRVTONE_RECORD_HEADER || srvtone_record_name_area(record) == 0) return nullptr;
    // With N = 5 and L = 20 the record needs 4 + 10 + 20 = 34 bytes.
    const std::size_t size = SRVTONE_RECORD_HEADER + 2 * static_cast<std::size_t>(srvtone_record_name_area(record)) +
                             srvtone_record_data_length(record);
    if (size > room) {
        SimTraceWritef("srvtone: tone chunk %u: record of %zu bytes in %zu, refused",
                       static_cast<unsigned>(chunk.number()), size, room);
        return nullptr;
    }
    return record;
}

}  // namespace

// Id 99 gives chunk 65 and id 65 gives chunk 146. Id 98 is not listed and comes back as 98, so the
// result alone does not show whether the id was found.
std::uint16_t srvtone_tone_index(std::uint16_t id) {
    if (id > kBuiltinLast) return id;
    for (std::uint16_t chunk = 1; kPublicIds[chunk - 1] != 0; ++chunk)
        if (kPublicIds[chunk - 1] == id) return chunk;
    return id;
}

std::uint16_t srvtone_tone_public_id(std::uint16_t chunk) {
    if (chunk == 0 || chunk > SRVTONE_CHUNK_LAST_TONE) return 0;
    return kPublicIds[chunk - 1];
}

const std::uint8_t* srvtone_tone_get_builtin(std::uint16_t chunk) {
    ToneChunk found;
    if (chunk == 0 || !FindChunk(chunk, &found)) return nullptr;
    return RecordOf(found);
}

std::size_t srvtone_tone_name(std::uint16_t* dest, std::size_t capacity, const std::uint8_t* record) {
    if (capacity == 0) return 0;
    const std::size_t area = srvtone_record_name_area(record);
    // An empty name area is kept apart because 0 - 1 would wrap to a huge count.
    std::size_t units = area > 0 ? area - 1 : 0;
    // Leaves room for the terminator: N = 6 gives 5 units, and a capacity of 4 cuts them to 3 with
    // the zero in dest[3].
    if (units > capacity - 1) units = capacity - 1;
    const std::uint8_t* name = record + SRVTONE_RECORD_HEADER;
    for (std::size_t i = 0; i < units; ++i)
        dest[i] = static_cast<std::uint16_t>(name[2 * i] | name[2 * i + 1] << 8);
    dest[units] = 0;
    return units;
}

std::size_t srvtone_tone_data(std::uint8_t* dest, std::size_t capacity, const std::uint8_t* record) {
    const std::size_t length = srvtone_record_data_length(record);
    // Tone data is copied whole or not at all. A result of 0 also comes from a record with L = 0,
    // so it does not by itself mean the buffer was too small.
    if (length > capacity) return 0;
    if (length > 0) std::memcpy(dest, srvtone_record_data(record), length);
    return length;
}

std::uint16_t srvtone_default_tone(std::uint8_t type) {
    ChunkWalk walk;
    ToneChunk chunk;
    bool started = false;
    while (walk.next(&chunk)) {
        if (!started) {
            // Order in the pack counts here, not the number: whatever lies before chunk 1 is
            // passed over.
            if (chunk.number() != 1) continue;
            started = true;
        }
        // Tested before the record is read, so that a group's bytes are never matched as a tone. A
        // tone with a refused record is merely passed over.
        if (chunk.named("TGRP")) break;
        const std::uint8_t* record = RecordOf(chunk);
        if (record && srvtone_record_type(record) == type) {
            // Only tones of the id table have a public id.
            const std::uint32_t number = chunk.number();
            // The first match ends the search even when its number is above 156 and the answer is
            // therefore 0.
            return number <= SRVTONE_CHUNK_LAST_TONE ? srvtone_tone_public_id(static_cast<std::uint16_t>(number)) : 0;
        }
    }
    return 0;
}

std::uint16_t srvtone_builtin_chunk(std::uint16_t id) {
    if (id == 0 || id > kBuiltinLast) return 0;
    const std::uint16_t chunk = srvtone_tone_index(id);
    // The round trip exposes ids that were returned unchanged: 98 stays 98, whose public id is
    // 156, so the result is 0; 99 gives 65, which maps back to 99, so 65 is returned.
    return srvtone_tone_public_id(chunk) == id ? chunk : 0;
}

std::uint8_t srvtone_builtin_tone_type(std::uint16_t id) {
    const std::uint16_t chunk = srvtone_builtin_chunk(id);
    const std::uint8_t* record = chunk ? srvtone_tone_get_builtin(chunk) : nullptr;
    return record ? srvtone_record_type(record) : 0;
}

const std::uint8_t* srvtone_tone_type_table() {
    ToneChunk chunk;
    if (!FindChunk(SRVTONE_CHUNK_TYPE_TABLE, &chunk)) return nullptr;
    // 16 + 30 * 8 = 256 bytes at least, so every entry can be read without further length checks.
    if (chunk.length < SRVTONE_CHUNK_RECORD + SRVTONE_TYPE_TABLE_ENTRIES * SRVTONE_TYPE_ENTRY_SIZE) {
        SimTraceWritef("srvtone: tone type table of %zu bytes refused", chunk.length);
        return nullptr;
    }
    return chunk.data + SRVTONE_CHUNK_RECORD;
}

bool srvtone_tone_type_entry_at(std::size_t index, SrvToneTypeEntry* entry) {
    // A bad index skips the pack search altogether; `entry` is left untouched whenever false is
    // returned.
    const std::uint8_t* table = index < SRVTONE_TYPE_TABLE_ENTRIES ? srvtone_tone_type_table() : nullptr;
    if (!table) return false;
    const std::uint8_t* e = table + index * SRVTONE_TYPE_ENTRY_SIZE;
    entry->type = e[0];
    entry->volume = e[1];
    entry->priority = e[2];
    entry->repeat = e[3];
    entry->flags = static_cast<std::uint16_t>(e[4] | e[5] << 8);
    entry->option = e[6];
    entry->routing = e[7];
    return true;
}

bool srvtone_tone_type_entry(std::uint8_t type, SrvToneTypeEntry* entry) {
    const std::uint8_t* table = srvtone_tone_type_table();
    if (!table) return false;
    for (std::size_t i = 0; i < SRVTONE_TYPE_TABLE_ENTRIES; ++i)
        if (table[i * SRVTONE_TYPE_ENTRY_SIZE] == type) return srvtone_tone_type_entry_at(i, entry);
    return false;
}

std::size_t srvtone_catalogue_chunks(std::uint16_t* out, std::size_t capacity) {
    const std::size_t limit = capacity < SRVTONE_CATALOGUE_MAX ? capacity : SRVTONE_CATALOGUE_MAX;
    ChunkWalk walk;
    ToneChunk chunk;
    bool started = false;
    std::size_t count = 0;
    // The limit is tested before the walk advances, so a capacity of 0 writes nothing and returns
    // 0.
    while (count < limit && walk.next(&chunk)) {
        if (!started) {
            if (chunk.number() != 1) continue;
            started = true;
        }
        // Unlike srvtone_default_tone, this runs on through the "TGRP" chunks. Records are not
        // examined, so a listed number may still have none that srvtone_tone_get_builtin accepts.
        if (chunk.named("_END")) break;
        out[count++] = static_cast<std::uint16_t>(chunk.number());
    }
    return count;
}
