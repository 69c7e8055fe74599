// The records of the in-memory permanent memory: whole records and the
// open (reserved, not yet committed) ones, with the manager's statuses and
// its buffer hand-over (a write frees the block it is given).
#include "cldr_mem_store.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "os_mem.h"
#include "pmm.h"

namespace {

using Key = std::pair<std::uint8_t, std::uint16_t>;
// While `open` is set, `bytes` holds the parts written so far and `reserved` is their upper limit;
// reading, sizing, stepping and counting treat such a record as having no content.
struct Rec {
    std::vector<std::uint8_t> bytes;
    std::uint32_t reserved = 0;
    bool open = false;
};
std::map<Key, Rec> g_records;

// Record numbers run from 0 to one below this limit.
std::uint16_t MaxOf(std::uint8_t group) { return group == CLDR_NOTE_GROUP ? CLDR_INDEX_MAX : 16; }

std::uint8_t Read(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length, void* buffer) {
    auto it = g_records.find({group, record});
    if (it == g_records.end()) return PMM_MISSING;
    if (it->second.open) return PMM_EMPTY;
    const auto& b = it->second.bytes;
    // A negative length means everything from the offset to the end. An offset past the end gives
    // n = 0 but still fails the next test: offset 12 in a 10-byte record is PMM_RANGE, while
    // offset 10 succeeds with nothing copied.
    const std::uint64_t n = length < 0 ? (offset <= b.size() ? b.size() - offset : 0) : std::uint64_t(length);
    // The sum is taken in 64 bits, so a large offset plus a length cannot wrap round to a small
    // value and pass.
    if (std::uint64_t{offset} + n > b.size()) return PMM_RANGE;
    if (n) std::memcpy(buffer, b.data() + offset, n);
    return PMM_OK;
}
std::uint8_t Size(std::uint8_t group, std::uint16_t record, std::uint32_t* size) {
    auto it = g_records.find({group, record});
    if (it == g_records.end()) return PMM_MISSING;
    if (it->second.open) return PMM_EMPTY;
    *size = static_cast<std::uint32_t>(it->second.bytes.size());
    return PMM_OK;
}
std::uint8_t Alloc(std::uint8_t group, std::uint32_t size, std::uint16_t* record_out) {
    if (size > PMM_RECORD_MAX_LENGTH) return PMM_NO_SPACE;
    // Takes the lowest number not in the map; open records count as used. With 0, 1 and 3 present,
    // the new record is 2.
    for (std::uint16_t r = 0; r < MaxOf(group); ++r)
        if (!g_records.count({group, r})) {
            Rec& rec = g_records[{group, r}];
            rec.open = true;
            rec.reserved = size;
            *record_out = r;
            return PMM_OK;
        }
    return PMM_INDEX_RANGE;
}
// Appends a part to an open record. With 20 bytes reserved and 12 held, a part of 8 is taken and
// one of 9 is refused, leaving the 12 as they were.
std::uint8_t WritePart(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length) {
    auto it = g_records.find({group, record});
    std::uint8_t st = PMM_OK;
    if (it == g_records.end() || !it->second.open) st = PMM_NOT_OPEN;
    else if (length < 0 || it->second.bytes.size() + std::uint32_t(length) > it->second.reserved) st = PMM_RANGE;
    else {
        const auto* p = static_cast<const std::uint8_t*>(data);
        it->second.bytes.insert(it->second.bytes.end(), p, p + length);
    }
    // The block is freed on failure as well as success, so the caller must not touch it after the
    // call; the bytes were copied above.
    if (data) os_block_dealloc(data);
    return st;
}
// Makes the record visible with the bytes it has so far, even if they are fewer than were
// reserved.
std::uint8_t Commit(std::uint8_t group, std::uint16_t record) {
    auto it = g_records.find({group, record});
    if (it == g_records.end() || !it->second.open) return PMM_NOT_OPEN;
    it->second.open = false;
    return PMM_OK;
}
std::uint8_t Delete(std::uint8_t group, std::uint16_t record) {
    return g_records.erase({group, record}) ? PMM_OK : PMM_MISSING;
}
std::uint8_t DiscardOpen(std::uint8_t group) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    for (auto it = g_records.begin(); it != g_records.end();)
        it = it->first.first == group && it->second.open ? g_records.erase(it) : std::next(it);
    return PMM_OK;
}
std::uint8_t Max(std::uint8_t group, std::uint16_t* count) {
    *count = MaxOf(group);
    return PMM_OK;
}
std::uint8_t Next(std::uint8_t group, std::uint16_t* cursor) {
    // The map is ordered by group, then record. upper_bound looks for the first key after the
    // cursor, so stepping goes on correctly even if the record at the cursor has been deleted
    // meanwhile; the loop stops at the first key of another group.
    auto it = *cursor == PMM_CURSOR_NONE ? g_records.lower_bound({group, 0})
                                         : g_records.upper_bound({group, *cursor});
    for (; it != g_records.end() && it->first.first == group; ++it)
        if (!it->second.open) {
            *cursor = it->first.second;
            return PMM_OK;
        }
    *cursor = PMM_CURSOR_NONE;
    return PMM_INDEX_RANGE;
}
// Replaces the whole record, creating it if needed. Writing to a record that is still open drops
// its parts and its reservation and leaves it committed.
std::uint8_t Write(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length) {
    std::uint8_t st = PMM_OK;
    if (record >= MaxOf(group) || length < 0 || std::uint32_t(length) > PMM_RECORD_MAX_LENGTH) st = PMM_INDEX_RANGE;
    else {
        Rec& rec = g_records[{group, record}];
        const auto* p = static_cast<const std::uint8_t*>(data);
        rec.bytes.assign(p, p + length);
        rec.open = false;
        rec.reserved = 0;
    }
    if (data) os_block_dealloc(data);
    return st;
}

const CldrStorePorts kMemory = {Read, Size, Alloc, WritePart, Commit, Delete, DiscardOpen, Max, Next, Write};

}  // namespace

const CldrStorePorts* cldr_mem_store_ports() { return &kMemory; }
void cldr_mem_store_clear() { g_records.clear(); }
std::size_t cldr_mem_store_count(std::uint8_t group) {
    std::size_t n = 0;
    // The condition adds 1 or 0 to the sum.
    for (const auto& [key, rec] : g_records) n += key.first == group && !rec.open;
    return n;
}
