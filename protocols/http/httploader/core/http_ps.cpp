#include "http_ps.h"

#include <cstring>
#include <vector>

#include "http_str.h"
#include "http_trace.h"
#include "pmm.h"

namespace {

constexpr std::uint32_t kFreeBit = 0x80000000u;
constexpr std::uint16_t kLastBit = 0x8000;
constexpr std::uint16_t kFirstBlockRecord = HTTP_PS_SLOTS;
// No chain is longer than the group has block records.
constexpr std::uint32_t kMaxChain = HTTP_PS_MAX_RECORDS - HTTP_PS_SLOTS;

std::uint32_t* g_slots = nullptr;       // key hash of each live slot, 0 for a free one
std::int32_t g_uses[HTTP_PS_SLOTS] = {}; // n > 0 readers, -1 one writer

// Enter and leave lines of every public operation.
struct Traced {
    const char* name;
    explicit Traced(const char* n) : name(n) { HTTP_Debug_Log(HTTP_PS_TRACE_ENTER, n); }
    ~Traced() { HTTP_Debug_Log(HTTP_PS_TRACE_LEAVE, name); }
};

std::uint32_t MapEntryStatus(std::uint8_t st) {
    switch (st) {
        case PMM_OK: return 1;
        case 4: case 5: case 9: case 11: case 20: return HTTP_PS_STAT_STORAGE_ERROR;
        case 8: return HTTP_PS_STAT_FULL;
        case 10: case 15: case 17: return HTTP_PS_STAT_CORRUPT;
        default: return 2;
    }
}

std::uint32_t MapBlockStatus(std::uint8_t st) {
    return st == PMM_INDEX_RANGE ? HTTP_PS_STAT_FULL : MapEntryStatus(st);
}

bool BlockIndexValid(std::uint16_t index) { return index >= kFirstBlockRecord && index < HTTP_PS_MAX_RECORDS; }

void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Permanent memory takes over the blocks handed to it: every write gets a copy.
std::uint8_t* Copy(const void* bytes, std::uint32_t length) {
    auto* c = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length));
    if (c) std::memcpy(c, bytes, length);
    return c;
}

std::uint32_t KeyHash(const HTTP_PS_KeyOps* ops, const void* key) {
    const std::uint32_t h = ops->hash(key);
    return h ? h : 1;  // 0 marks a free slot
}

// ---- Entry records ----

std::uint32_t ReadEntryRecord(std::uint32_t slot, std::uint8_t* record) {
    if (slot >= HTTP_PS_SLOTS) return HTTP_PS_STAT_BAD_SLOT;
    return MapEntryStatus(pmm_record_read(HTTP_PS_GROUP, static_cast<std::uint16_t>(slot), 0, HTTP_PS_ENTRY_SIZE, record));
}

std::uint32_t WriteEntryRecord(std::uint32_t slot, const std::uint8_t* record) {
    std::uint8_t* copy = Copy(record, HTTP_PS_ENTRY_SIZE);
    if (!copy) return 3;
    return MapEntryStatus(pmm_record_write(HTTP_PS_GROUP, static_cast<std::uint16_t>(slot), copy, HTTP_PS_ENTRY_SIZE));
}

void EntryFromRecord(const std::uint8_t* record, std::uint32_t slot, HTTP_PS_Entry* e) {
    const std::uint32_t word = GetU32(record);
    const std::uint16_t first = static_cast<std::uint16_t>((word >> 16) & 0x7FFF);
    e->word = (word & 0xFFFF) | (word & kFreeBit);
    e->hash = GetU32(record + 4);
    e->keyLength = GetU32(record + 8);
    e->dataLength = GetU32(record + 12);
    e->slot = static_cast<std::uint16_t>(slot);
    e->firstBlock = first == 0x7FFF ? HTTP_PS_NO_BLOCK : first;
}

bool EntryFree(const HTTP_PS_Entry* e) { return (e->word & kFreeBit) != 0; }
std::uint16_t EntryType(const HTTP_PS_Entry* e) { return static_cast<std::uint16_t>(e->word & 0xFFFF); }

std::uint32_t ReadEntry(std::uint32_t slot, HTTP_PS_Entry* e) {
    std::uint8_t record[HTTP_PS_ENTRY_SIZE];
    const std::uint32_t r = ReadEntryRecord(slot, record);
    if (r != 1) return r;
    EntryFromRecord(record, slot, e);
    return EntryFree(e) ? HTTP_PS_STAT_FREE_SLOT : 1;
}

std::uint32_t CommitEntry(const HTTP_PS_Entry* e) {
    HTTP_Trace(5, "Committing entry, dumping entry object...\n");
    std::uint8_t record[HTTP_PS_ENTRY_SIZE];
    const std::uint32_t first = e->firstBlock == HTTP_PS_NO_BLOCK ? 0x7FFF : (e->firstBlock & 0x7FFF);
    PutU32(record, (e->word & 0xFFFF) | first << 16 | (e->word & kFreeBit));
    PutU32(record + 4, e->hash);
    PutU32(record + 8, e->keyLength);
    PutU32(record + 12, e->dataLength);
    const std::uint32_t r = WriteEntryRecord(e->slot, record);
    if (r == 1 && g_slots) g_slots[e->slot] = EntryFree(e) ? 0 : e->hash;
    return r;
}

// ---- Block records ----

std::uint32_t ReadLink(std::uint16_t index, std::uint16_t* link) {
    if (!BlockIndexValid(index)) return HTTP_PS_STAT_CORRUPT;
    std::uint8_t bytes[2];
    const std::uint32_t r = MapBlockStatus(pmm_record_read(HTTP_PS_GROUP, index, HTTP_PS_BLOCK_DATA, 2, bytes));
    if (r == 1) *link = GetU16(bytes);
    return r;
}

// The link must name a block record or mark a last block of at most 126 bytes.
bool LinkValid(std::uint16_t link) {
    return (link & kLastBit) ? (link & 0x7FFF) <= HTTP_PS_BLOCK_DATA : BlockIndexValid(link);
}

std::uint32_t LoadBlock(std::uint16_t index, HTTP_PS_Block* b) {
    if (!BlockIndexValid(index)) return HTTP_PS_STAT_CORRUPT;
    std::uint8_t bytes[HTTP_PS_BLOCK_SIZE];
    const std::uint32_t r = MapBlockStatus(pmm_record_read(HTTP_PS_GROUP, index, 0, HTTP_PS_BLOCK_SIZE, bytes));
    if (r != 1) return r;
    const std::uint16_t link = GetU16(bytes + HTTP_PS_BLOCK_DATA);
    if (!LinkValid(link)) return HTTP_PS_STAT_CORRUPT;
    std::memcpy(b->data, bytes, HTTP_PS_BLOCK_DATA);
    b->link = link;
    b->index = index;
    b->offset = 0;
    b->dirty = 0;
    return 1;
}

std::uint32_t WriteBlock(std::uint16_t index, const std::uint8_t* data, std::uint16_t link) {
    std::uint8_t bytes[HTTP_PS_BLOCK_SIZE];
    std::memcpy(bytes, data, HTTP_PS_BLOCK_DATA);
    PutU16(bytes + HTTP_PS_BLOCK_DATA, link);
    std::uint8_t* copy = Copy(bytes, HTTP_PS_BLOCK_SIZE);
    if (!copy) return 3;
    return MapBlockStatus(pmm_record_write(HTTP_PS_GROUP, index, copy, HTTP_PS_BLOCK_SIZE));
}

void ResetBlock(HTTP_PS_Block* b) {
    std::memset(b->data, 0xFF, sizeof b->data);
    b->link = 0xFFFF;
    b->offset = 0;
    b->index = HTTP_PS_NO_BLOCK;
    b->dirty = 0;
}

// Follows a chain from its first block, calling visit(index) for each block;
// 80 when it leaves the block records, loops or holds a bad link. `bytes`
// gets the stream bytes the chain holds.
template <class Visit>
std::uint32_t WalkChain(std::uint16_t first, std::uint32_t* bytes, Visit visit) {
    *bytes = 0;
    std::uint16_t index = first;
    for (std::uint32_t steps = 0; index != HTTP_PS_NO_BLOCK; ++steps) {
        if (steps >= kMaxChain || !BlockIndexValid(index)) return HTTP_PS_STAT_CORRUPT;
        std::uint16_t link = 0;
        const std::uint32_t r = ReadLink(index, &link);
        if (r != 1) return r;
        if (!LinkValid(link)) return HTTP_PS_STAT_CORRUPT;
        if (!visit(index)) return 1;
        if (link & kLastBit) {
            *bytes += link & 0x7FFF;
            return 1;
        }
        *bytes += HTTP_PS_BLOCK_DATA;
        index = link;
    }
    return 1;
}

// Deletes the blocks of a chain (the entry record is already free).
std::uint32_t FreeBlocks(std::uint16_t first) {
    std::uint16_t index = first;
    for (std::uint32_t steps = 0; index != HTTP_PS_NO_BLOCK && steps < kMaxChain; ++steps) {
        std::uint16_t link = 0;
        std::uint32_t r = ReadLink(index, &link);
        if (r != 1) {
            HTTP_Trace(5, "HTTP_PS: Failed to read next index of record %d (stat = %d)", index, static_cast<int>(r));
            return r;
        }
        r = MapBlockStatus(pmm_record_delete(HTTP_PS_GROUP, index));
        if (r != 1) {
            HTTP_Trace(5, "HTTP_PS: Failed to remove record %d (stat = %d)", index, static_cast<int>(r));
            return r;
        }
        index = (link & kLastBit) ? HTTP_PS_NO_BLOCK : link;
    }
    return 1;
}

// ---- First use ----

// Deletes block records that no live entry's chain reaches (left by a run
// that ended in the middle of creating or extending an entry).
void ReclaimUnreachableBlocks(const std::vector<std::uint16_t>& firsts) {
    std::vector<bool> reached(HTTP_PS_MAX_RECORDS, false);
    for (std::uint16_t first : firsts) {
        std::uint32_t bytes = 0;
        WalkChain(first, &bytes, [&](std::uint16_t index) {
            if (reached[index]) return false;  // a loop or a shared block: stop here
            reached[index] = true;
            return true;
        });
    }
    std::vector<std::uint16_t> orphans;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(HTTP_PS_GROUP, &cursor) == PMM_OK) {
        if (cursor >= kFirstBlockRecord && (cursor >= HTTP_PS_MAX_RECORDS || !reached[cursor])) orphans.push_back(cursor);
    }
    for (std::uint16_t index : orphans) pmm_record_delete(HTTP_PS_GROUP, index);
}

std::uint32_t FirstUse() {
    std::uint32_t size = 0;
    if (pmm_record_size_get(HTTP_PS_GROUP, HTTP_PS_SLOTS - 1, &size) == PMM_MISSING) {
        std::uint8_t record[HTTP_PS_ENTRY_SIZE] = {0, 0, 0, 0x80};
        for (std::uint32_t slot = 0; slot < HTTP_PS_SLOTS; ++slot) {
            if (WriteEntryRecord(slot, record) != 1) break;
        }
    }
    if (g_slots) return 1;
    auto* table = static_cast<std::uint32_t*>(HTTP_Mem_Alloc(HTTP_PS_SLOTS * sizeof(std::uint32_t)));
    if (!table) return 3;
    std::vector<std::uint16_t> firsts;
    for (std::uint32_t slot = 0; slot < HTTP_PS_SLOTS; ++slot) {
        std::uint8_t record[HTTP_PS_ENTRY_SIZE];
        const std::uint32_t r = ReadEntryRecord(slot, record);
        if (r != 1) {
            HTTP_Mem_Free(&table);
            return r;
        }
        HTTP_PS_Entry e;
        EntryFromRecord(record, slot, &e);
        const bool live = !EntryFree(&e);
        table[slot] = live && EntryType(&e) <= 1 ? e.hash : 0;
        if (live && e.firstBlock != HTTP_PS_NO_BLOCK) firsts.push_back(e.firstBlock);
    }
    g_slots = table;
    ReclaimUnreachableBlocks(firsts);
    return 1;
}

// ---- Uses ----

std::uint32_t TakeUse(std::uint16_t slot, std::uint32_t mode) {
    std::int32_t& use = g_uses[slot];
    if (mode == HTTP_PS_MODE_WRITE) {
        if (use != 0) return HTTP_PS_STAT_BUSY;
        use = -1;
    } else {
        if (use < 0) return HTTP_PS_STAT_BUSY;
        ++use;
    }
    return 1;
}

void GiveUse(std::uint16_t slot) {
    std::int32_t& use = g_uses[slot];
    use = use < 0 ? 0 : (use > 0 ? use - 1 : 0);
}

// ---- Streams ----

std::uint32_t AreaBase(const HTTP_PS_Stream* s) { return s->keyArea ? 0 : s->entry->keyLength; }
std::uint32_t AreaLimit(const HTTP_PS_Stream* s) { return s->keyArea ? s->entry->keyLength : s->entry->dataLength; }

std::uint32_t StoreBlock(HTTP_PS_Stream* s) {
    HTTP_PS_Block* b = &s->block;
    if (!b->dirty) return 1;
    std::uint32_t r;
    if (b->index == HTTP_PS_NO_BLOCK) {
        b->link = static_cast<std::uint16_t>(kLastBit | b->offset);
        HTTP_Trace(5, "HTTP_PS entry block is being written, dumping stream object...\n");
        std::uint8_t bytes[HTTP_PS_BLOCK_SIZE];
        std::memcpy(bytes, b->data, HTTP_PS_BLOCK_DATA);
        PutU16(bytes + HTTP_PS_BLOCK_DATA, b->link);
        std::uint8_t* copy = Copy(bytes, HTTP_PS_BLOCK_SIZE);
        if (!copy) return 3;
        std::uint16_t index = 0;
        r = MapBlockStatus(pmm_record_create(HTTP_PS_GROUP, copy, HTTP_PS_BLOCK_SIZE, &index));
        if (r != 1) return r;
        if (b->previous == HTTP_PS_NO_BLOCK) {
            s->entry->firstBlock = index;
        } else {
            HTTP_PS_Block previous;
            r = LoadBlock(b->previous, &previous);
            if (r == 1) r = WriteBlock(b->previous, previous.data, index);
            if (r != 1) {
                pmm_record_delete(HTTP_PS_GROUP, index);
                return r;
            }
        }
        b->index = index;
    } else {
        if ((b->link & kLastBit) && s->position == s->total) b->link = static_cast<std::uint16_t>(kLastBit | b->offset);
        HTTP_Trace(5, "Entry block is being written, dumping stream object...\n");
        r = WriteBlock(b->index, b->data, b->link);
        if (r != 1) return r;
    }
    b->dirty = 0;
    return 1;
}

std::uint32_t SeekBlock(HTTP_PS_Stream* s, std::uint32_t ordinal);

// Stores the held block and holds the first block of the chain.
std::uint32_t LoadFirst(HTTP_PS_Stream* s) {
    std::uint32_t r = StoreBlock(s);
    if (r != 1) return r;
    HTTP_PS_Block* b = &s->block;
    if (s->entry->firstBlock == HTTP_PS_NO_BLOCK) {
        ResetBlock(b);
    } else if (b->index != s->entry->firstBlock) {
        r = LoadBlock(s->entry->firstBlock, b);
        if (r != 1) return r;
    }
    b->previous = HTTP_PS_NO_BLOCK;
    b->ordinal = 0;
    b->offset = 0;
    return 1;
}

std::uint32_t RewindStream(HTTP_PS_Stream* s) {
    std::uint32_t r = LoadFirst(s);
    if (r != 1) return r;
    s->position = AreaBase(s);
    if (s->position >= HTTP_PS_BLOCK_DATA) {
        r = SeekBlock(s, s->position / HTTP_PS_BLOCK_DATA);
        if (r != 1) return r;
    }
    s->block.offset = static_cast<std::uint16_t>(s->position % HTTP_PS_BLOCK_DATA);
    return 1;
}

std::uint32_t SeekBlock(HTTP_PS_Stream* s, std::uint32_t ordinal) {
    HTTP_PS_Block* b = &s->block;
    if (ordinal < b->ordinal) {
        // Backwards: from the first block again.
        const std::uint32_t r = LoadFirst(s);
        if (r != 1) return r;
    }
    std::uint32_t steps = ordinal - b->ordinal;
    if (steps == 0) return 1;
    std::uint32_t r = StoreBlock(s);
    if (r != 1) return r;
    while (steps > 0) {
        const std::uint16_t link = b->link;
        ++b->ordinal;
        --steps;
        if (link & kLastBit) {
            const std::uint16_t held = b->index;
            const std::uint32_t at = b->ordinal;
            ResetBlock(b);
            if (held != HTTP_PS_NO_BLOCK) b->previous = held;
            b->ordinal = at;
            return 1;
        }
        const std::uint16_t held = b->index;
        if (steps == 0) {
            r = LoadBlock(link, b);
            if (r != 1) return r;
        } else {
            r = ReadLink(link, &b->link);
            if (r != 1) return r;
            if (!LinkValid(b->link)) return HTTP_PS_STAT_CORRUPT;
            b->index = link;
        }
        b->previous = held;
    }
    return 1;
}

std::uint32_t OpenStreamOn(HTTP_PS_Entry* entry, std::uint32_t mode, std::uint8_t keyArea, HTTP_PS_Stream** out) {
    *out = nullptr;
    auto* s = static_cast<HTTP_PS_Stream*>(HTTP_Mem_Alloc(sizeof(HTTP_PS_Stream)));
    if (!s) return 3;
    std::memset(s, 0, sizeof *s);
    std::uint32_t r = TakeUse(entry->slot, mode);
    if (r != 1) {
        HTTP_Mem_Free(&s);
        return r;
    }
    s->entry = entry;
    s->mode = mode;
    ResetBlock(&s->block);
    s->block.previous = HTTP_PS_NO_BLOCK;
    if (entry->firstBlock != HTTP_PS_NO_BLOCK) {
        std::uint32_t bytes = 0;
        // A reader of the key (a search matching it) walks the chain only as
        // far as the key reaches; the rest is checked when the data is opened.
        const bool keyOnly = keyArea && mode == HTTP_PS_MODE_READ;
        std::uint64_t before = 0;  // the bytes of the blocks ahead of the next one
        r = WalkChain(entry->firstBlock, &bytes, [&](std::uint16_t) {
            if (keyOnly && before >= entry->keyLength) return false;
            before += HTTP_PS_BLOCK_DATA;
            return true;
        });
        if (r == 1) {
            const std::uint64_t expected = static_cast<std::uint64_t>(entry->keyLength) + entry->dataLength;
            if (keyArea ? bytes < entry->keyLength : bytes != expected) r = HTTP_PS_STAT_CORRUPT;
        }
        s->total = bytes;
    } else if (entry->keyLength != 0 || (!keyArea && entry->dataLength != 0)) {
        r = HTTP_PS_STAT_CORRUPT;
    }
    s->keyArea = keyArea;
    if (r == 1) r = RewindStream(s);
    if (r != 1) {
        GiveUse(entry->slot);
        HTTP_Mem_Free(&s);
        return r;
    }
    *out = s;
    return 1;
}

// Stores the held block and gives back the use; the stream stays allocated.
std::uint32_t EndStream(HTTP_PS_Stream* s) {
    const std::uint32_t r = StoreBlock(s);
    GiveUse(s->entry->slot);
    return r;
}

bool HasSpace(HTTP_PS_Stream* s, std::uint32_t n) {
    const std::uint64_t limit = AreaLimit(s);
    const std::uint64_t slack = (limit + HTTP_PS_BLOCK_DATA - 1) / HTTP_PS_BLOCK_DATA * HTTP_PS_BLOCK_DATA - limit;
    const std::uint64_t r = s->position - AreaBase(s);
    if (r + n <= limit) return true;
    std::uint32_t free = 0;
    if (HTTP_PS_GetFreeSpace(&free) != 1) return false;
    return free + slack >= r + n - limit;
}

// ---- Entries ----

std::uint32_t CreateEntry(HTTP_PS_Entry* e) {
    for (std::uint32_t slot = 0; slot < HTTP_PS_SLOTS; ++slot) {
        if (g_slots[slot] != 0 || g_uses[slot] != 0) continue;  // a slot being written keeps hash 0 until closed
        std::uint8_t record[HTTP_PS_ENTRY_SIZE];
        const std::uint32_t r = ReadEntryRecord(slot, record);
        if (r != 1) return r;
        *e = HTTP_PS_Entry{0, 0, 0, 0, static_cast<std::uint16_t>(slot), HTTP_PS_NO_BLOCK};
        HTTP_Trace(5, "Allocated entry, dumping entry object...\n");
        return CommitEntry(e);
    }
    return HTTP_PS_STAT_NO_SLOT;
}

std::uint32_t RemoveEntry(HTTP_PS_Entry* e) {
    std::uint32_t r = TakeUse(e->slot, HTTP_PS_MODE_WRITE);
    if (r != 1) return r;
    e->word |= kFreeBit;
    r = CommitEntry(e);
    GiveUse(e->slot);
    return r;
}

std::uint32_t RemoveAndFree(HTTP_PS_Entry* e) {
    const std::uint32_t r = RemoveEntry(e);
    return r == 1 ? FreeBlocks(e->firstBlock) : r;
}

// The n-th live entry of the type with the hash.
std::uint32_t FindEntry(std::uint16_t type, std::uint32_t hash, std::uint32_t n, HTTP_PS_Entry* e) {
    for (std::uint32_t slot = 0; slot < HTTP_PS_SLOTS; ++slot) {
        if (g_slots[slot] != hash) continue;
        const std::uint32_t r = ReadEntry(slot, e);
        if (r != 1) return r;
        if (EntryType(e) == type && n-- == 0) return 1;
    }
    return HTTP_PS_STAT_NOT_FOUND;
}

std::uint32_t MatchKey(HTTP_PS_Entry* e, const HTTP_PS_KeyOps* ops, const void* key) {
    HTTP_PS_Stream* s = nullptr;
    std::uint32_t r = OpenStreamOn(e, HTTP_PS_MODE_READ, 1, &s);
    if (r != 1) return r;
    void* stored = nullptr;
    r = ops->read(s, &stored);
    if (r == 1) r = ops->compare(stored, key) ? 1 : HTTP_PS_STAT_NOT_FOUND;
    else if (r == HTTP_PS_STAT_END) r = HTTP_PS_STAT_CORRUPT;
    HTTP_Mem_Free(&stored);
    EndStream(s);
    HTTP_Mem_Free(&s);
    return r;
}

// The entry of the key: 1 found, 88 none, or a failure; `candidate` tells
// whether *e holds the candidate the search ended on.
std::uint32_t Search(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key, HTTP_PS_Entry* e,
                     bool* candidate) {
    *candidate = false;
    std::uint32_t r = FirstUse();
    if (r != 1) return r;
    const std::uint32_t hash = KeyHash(ops, key);
    for (std::uint32_t n = 0; n < HTTP_PS_SLOTS; ++n) {
        r = FindEntry(type, hash, n, e);
        if (r != 1) return r;
        r = MatchKey(e, ops, key);
        if (r != HTTP_PS_STAT_NOT_FOUND) {
            *candidate = true;
            return r;
        }
    }
    return HTTP_PS_STAT_NOT_FOUND;
}

HTTP_PS_Entry* NewEntry() {
    auto* e = static_cast<HTTP_PS_Entry*>(HTTP_Mem_Alloc(sizeof(HTTP_PS_Entry)));
    if (e) *e = HTTP_PS_Entry{0, 0, 0, 0, HTTP_PS_NO_BLOCK, HTTP_PS_NO_BLOCK};
    return e;
}

std::uint32_t Remaining(const HTTP_PS_Stream* s) {
    const std::uint32_t r = s->position - AreaBase(s);
    const std::uint32_t limit = AreaLimit(s);
    return r < limit ? limit - r : 0;
}

std::uint32_t ReadExact(HTTP_PS_Stream* s, void* bytes, std::uint32_t n) {
    std::uint32_t length = n;
    const std::uint32_t r = HTTP_PS_Stream_Read(s, bytes, &length);
    if (r == 1 && length == n) return 1;
    return r == 1 ? HTTP_PS_STAT_END : r;
}

// String keys.
bool StringCompare(const void* stored, const void* key) {
    return HTTP_Str_CompareNoCase(static_cast<const char*>(stored), static_cast<const char*>(key)) == 0;
}
std::uint32_t StringHash(const void* key) { return HTTP_Str_Hash(static_cast<const char*>(key)); }
std::uint32_t StringWrite(const void* key, HTTP_PS_Stream* s) {
    return HTTP_PS_Stream_WriteString(s, static_cast<const char*>(key));
}
std::uint32_t StringRead(HTTP_PS_Stream* s, void** key) {
    char* text = nullptr;
    const std::uint32_t r = HTTP_PS_Stream_ReadString(s, &text);
    *key = text;
    return r;
}

}  // namespace

const HTTP_PS_KeyOps HTTP_PS_StringKeyOps = {&StringCompare, &StringHash, &StringWrite, &StringRead};

void HTTP_PS_Shutdown() {
    HTTP_Mem_Free(&g_slots);
    std::memset(g_uses, 0, sizeof g_uses);
}

bool HTTP_PS_EntryExistsEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key) {
    Traced t("HTTP_PS_EntryExistsEx");
    HTTP_PS_Entry e;
    bool candidate = false;
    return ops && key && Search(type, ops, key, &e, &candidate) == 1;
}

bool HTTP_PS_EntryExists(std::uint16_t type, const char* key) {
    return HTTP_PS_EntryExistsEx(type, &HTTP_PS_StringKeyOps, key);
}

std::uint32_t HTTP_PS_OpenStreamEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key, std::uint32_t mode,
                                   HTTP_PS_Stream** stream) {
    Traced t("HTTP_PS_OpenStreamEx");
    if (!stream) return 5;
    *stream = nullptr;
    if (!ops || !key || (mode != HTTP_PS_MODE_READ && mode != HTTP_PS_MODE_WRITE)) return 5;
    HTTP_PS_Entry* e = NewEntry();
    if (!e) return 3;
    bool candidate = false;
    std::uint32_t r = Search(type, ops, key, e, &candidate);
    if (r == HTTP_PS_STAT_NOT_FOUND && mode == HTTP_PS_MODE_WRITE) {
        r = CreateEntry(e);
        if (r == 1) {
            HTTP_PS_Stream* s = nullptr;
            r = OpenStreamOn(e, HTTP_PS_MODE_WRITE, 0, &s);
            if (r == 1) {
                r = ops->write(key, s);
                e->hash = KeyHash(ops, key);
                e->word = type;
                e->keyLength = s->total;
                e->dataLength = 0;
                const std::uint32_t end = EndStream(s);
                if (r == 1) r = end;
                HTTP_Mem_Free(&s);
            }
            if (r != 1) RemoveAndFree(e);
        }
    }
    if (r == 1) r = OpenStreamOn(e, mode, 0, stream);
    if (r != 1) HTTP_Mem_Free(&e);
    return r;
}

std::uint32_t HTTP_PS_OpenStream(std::uint16_t type, const char* key, std::uint32_t mode, HTTP_PS_Stream** stream) {
    return HTTP_PS_OpenStreamEx(type, &HTTP_PS_StringKeyOps, key, mode, stream);
}

std::uint32_t HTTP_PS_CloseStream(HTTP_PS_Stream* stream) {
    Traced t("HTTP_PS_CloseStream");
    if (!stream) return 5;
    const std::uint32_t stored = EndStream(stream);
    const std::uint32_t r = CommitEntry(stream->entry);
    HTTP_Mem_Free(&stream->entry);
    HTTP_Mem_Free(&stream);
    return stored != 1 ? stored : r;
}

std::uint32_t HTTP_PS_DeleteEntryEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, const void* key) {
    Traced t("HTTP_PS_DeleteEntryEx");
    if (!ops || !key) return 5;
    HTTP_PS_Entry e;
    bool candidate = false;
    const std::uint32_t r = Search(type, ops, key, &e, &candidate);
    if (!candidate) return r;
    return RemoveAndFree(&e);
}

std::uint32_t HTTP_PS_DeleteEntry(std::uint16_t type, const char* key) {
    return HTTP_PS_DeleteEntryEx(type, &HTTP_PS_StringKeyOps, key);
}

std::uint32_t HTTP_PS_DeleteAll(std::uint16_t type) {
    Traced t("HTTP_PS_DeleteAll");
    const std::uint32_t r = FirstUse();
    if (r != 1) return r;
    for (std::uint32_t slot = 0; slot < HTTP_PS_SLOTS; ++slot) {
        HTTP_PS_Entry e;
        if (ReadEntry(slot, &e) != 1 || EntryType(&e) != type) continue;
        RemoveAndFree(&e);
    }
    return 1;
}

std::uint32_t HTTP_PS_CreateIteratorEx(std::uint16_t type, const HTTP_PS_KeyOps* ops, HTTP_PS_Iterator** iterator) {
    Traced t("HTTP_PS_CreateIteratorEx");
    if (!iterator || !ops) return 5;
    *iterator = static_cast<HTTP_PS_Iterator*>(HTTP_Mem_Alloc(sizeof(HTTP_PS_Iterator)));
    if (!*iterator) return 3;
    (*iterator)->type = type;
    (*iterator)->cursor = 0;
    (*iterator)->ops = *ops;
    return 1;
}

std::uint32_t HTTP_PS_CreateIterator(std::uint16_t type, HTTP_PS_Iterator** iterator) {
    return HTTP_PS_CreateIteratorEx(type, &HTTP_PS_StringKeyOps, iterator);
}

std::uint32_t HTTP_PS_DestroyIterator(HTTP_PS_Iterator* iterator) {
    Traced t("HTTP_PS_DestroyIterator");
    HTTP_Mem_Free(&iterator);
    return 1;
}

std::uint32_t HTTP_PS_Iterator_Next(HTTP_PS_Iterator* it, void** key) {
    Traced t("HTTP_PS_Iterator_Next");
    if (!it || !key) return 5;
    *key = nullptr;
    std::uint32_t r = FirstUse();
    if (r != 1) return r;
    for (; it->cursor < HTTP_PS_SLOTS; ++it->cursor) {
        const std::uint32_t slot = it->cursor;
        HTTP_PS_Entry e;
        if (g_slots[slot] == 0 || ReadEntry(slot, &e) != 1 || EntryType(&e) != it->type) continue;
        HTTP_PS_Stream* s = nullptr;
        r = OpenStreamOn(&e, HTTP_PS_MODE_READ, 1, &s);
        if (r == 1) {
            r = it->ops.read(s, key);
            if (r == HTTP_PS_STAT_END) r = HTTP_PS_STAT_CORRUPT;
            EndStream(s);
            HTTP_Mem_Free(&s);
        }
        if (r == 1) {
            ++it->cursor;
            return 1;
        }
        HTTP_Mem_Free(key);
        if (r == HTTP_PS_STAT_CORRUPT) {
            RemoveAndFree(&e);
            continue;
        }
        return r;
    }
    return HTTP_PS_STAT_NOT_FOUND;
}

std::uint32_t HTTP_PS_GetFreeSpace(std::uint32_t* bytes) {
    Traced t("HTTP_PS_GetFreeSpace");
    std::uint16_t count = 0;
    if (!bytes || pmm_group_record_count_get(HTTP_PS_GROUP, &count) != PMM_OK) {
        HTTP_Trace(1, "HTTP PS Storage Space Left: Error!");
        return 2;
    }
    *bytes = count >= HTTP_PS_MAX_RECORDS ? 0 : (HTTP_PS_MAX_RECORDS - count) * HTTP_PS_BLOCK_DATA;
    // The group's bytes run out before its records: each block record costs
    // its size and the record header. Counting records alone would let a
    // write start that runs out half-way and leaves the entry's stream
    // longer than what is stored.
    std::uint32_t free = 0;
    if (pmm_group_free_get(HTTP_PS_GROUP, &free) != PMM_OK) return 2;
    const std::uint32_t byBytes = free / (HTTP_PS_BLOCK_SIZE + PMM_HEADER_SIZE) * HTTP_PS_BLOCK_DATA;
    if (byBytes < *bytes) *bytes = byBytes;
    HTTP_Trace(1, "HTTP PS Storage Space Left: %d\n", static_cast<int>(*bytes));
    return 1;
}

std::uint32_t HTTP_PS_Stream_Rewind(HTTP_PS_Stream* s) {
    Traced t("HTTP_PS_Stream_Rewind");
    return s ? RewindStream(s) : 5;
}

std::uint32_t HTTP_PS_Stream_Read(HTTP_PS_Stream* s, void* buffer, std::uint32_t* length) {
    Traced t("HTTP_PS_Stream_Read");
    if (!s || !length || (*length && !buffer)) return 5;
    const std::uint32_t asked = *length;
    if (asked == 0) return 1;
    const std::uint32_t have = Remaining(s);
    if (have == 0) {
        *length = 0;
        return HTTP_PS_STAT_END;
    }
    const std::uint32_t want = asked < have ? asked : have;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t copied = 0;
    std::uint32_t r = 1;
    while (copied < want) {
        if (s->block.offset >= HTTP_PS_BLOCK_DATA) {
            r = SeekBlock(s, s->block.ordinal + 1);
            if (r != 1) break;
        }
        std::uint32_t piece = HTTP_PS_BLOCK_DATA - s->block.offset;
        if (piece > want - copied) piece = want - copied;
        std::memcpy(out + copied, s->block.data + s->block.offset, piece);
        s->block.offset = static_cast<std::uint16_t>(s->block.offset + piece);
        copied += piece;
        s->position += piece;
    }
    *length = copied;
    if (r != 1) return r;
    return copied < asked ? HTTP_PS_STAT_END : 1;
}

namespace {
std::uint32_t WriteBytes(HTTP_PS_Stream* s, const void* bytes, std::uint32_t length) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t done = 0;
    while (done < length) {
        if (s->block.offset >= HTTP_PS_BLOCK_DATA) {
            const std::uint32_t r = SeekBlock(s, s->block.ordinal + 1);
            if (r != 1) return r;
        }
        std::uint32_t piece = HTTP_PS_BLOCK_DATA - s->block.offset;
        if (piece > length - done) piece = length - done;
        std::memcpy(s->block.data + s->block.offset, in + done, piece);
        s->block.offset = static_cast<std::uint16_t>(s->block.offset + piece);
        s->block.dirty = 1;
        done += piece;
        s->position += piece;
        if (s->position > s->total) {
            s->total = s->position;
            if (!s->keyArea) s->entry->dataLength = s->total - s->entry->keyLength;
        }
    }
    return 1;
}
}  // namespace

std::uint32_t HTTP_PS_Stream_Write(HTTP_PS_Stream* s, const void* bytes, std::uint32_t length) {
    Traced t("HTTP_PS_Stream_Write");
    if (!s || (length && !bytes)) return 5;
    if (s->mode != HTTP_PS_MODE_WRITE) return HTTP_PS_STAT_NOT_WRITABLE;
    if (length == 0) return 1;
    if (!HasSpace(s, length)) return HTTP_PS_STAT_FULL;
    return WriteBytes(s, bytes, length);
}

std::uint32_t HTTP_PS_Stream_Advance(HTTP_PS_Stream* s, std::uint32_t count) {
    Traced t("HTTP_PS_Stream_Advance");
    if (!s) return 5;
    const std::uint64_t to = static_cast<std::uint64_t>(s->position) + count;
    const std::uint32_t position = to > s->total ? s->total : static_cast<std::uint32_t>(to);
    s->position = position;
    const std::uint32_t ordinal = position / HTTP_PS_BLOCK_DATA;
    if (ordinal != s->block.ordinal) {
        const std::uint32_t r = SeekBlock(s, ordinal);
        s->position = position;
        if (r != 1) return r;
    }
    s->block.offset = static_cast<std::uint16_t>(position % HTTP_PS_BLOCK_DATA);
    return position == s->total ? HTTP_PS_STAT_END : 1;
}

std::uint32_t HTTP_PS_Stream_Flush(HTTP_PS_Stream* s) {
    Traced t("HTTP_PS_Stream_Flush");
    if (!s) return 5;
    if (s->mode != HTTP_PS_MODE_WRITE) return HTTP_PS_STAT_NOT_WRITABLE;
    return StoreBlock(s);
}

std::uint32_t HTTP_PS_Stream_Erase(HTTP_PS_Stream* s, std::uint32_t offset, std::uint32_t count) {
    Traced t("HTTP_PS_Stream_Erase");
    if (!s) return 5;
    if (s->mode != HTTP_PS_MODE_WRITE) return HTTP_PS_STAT_NOT_WRITABLE;
    const std::uint64_t start64 = static_cast<std::uint64_t>(AreaBase(s)) + offset;
    if (start64 >= s->total) return HTTP_PS_STAT_END;
    const auto start = static_cast<std::uint32_t>(start64);
    // The second stream reads what is stored.
    std::uint32_t r = StoreBlock(s);
    if (r == 1 && start < s->position) r = RewindStream(s);
    if (r == 1) r = HTTP_PS_Stream_Advance(s, start - s->position);
    if (r != 1 && r != HTTP_PS_STAT_END) return r;
    r = 1;
    if (count > s->total - start) count = s->total - start;
    const std::uint32_t behind = start + count;
    if (behind < s->total) {
        // A second stream reads the bytes behind the range and the first
        // writes them down over it.
        HTTP_PS_Stream* from = static_cast<HTTP_PS_Stream*>(HTTP_Mem_Alloc(sizeof(HTTP_PS_Stream)));
        if (!from) return 3;
        *from = *s;
        from->mode = HTTP_PS_MODE_READ;
        from->block.dirty = 0;
        ResetBlock(&from->block);
        from->block.previous = HTTP_PS_NO_BLOCK;
        from->keyArea = 1;  // positions over the whole stream
        r = RewindStream(from);
        if (r == 1) r = HTTP_PS_Stream_Advance(from, behind);
        if (r == HTTP_PS_STAT_END) r = 1;
        while (r == 1) {
            const HTTP_PS_Block& b = from->block;
            const std::uint32_t used = (b.link & kLastBit) ? (b.link & 0x7FFF) : HTTP_PS_BLOCK_DATA;
            const std::uint32_t available = used > b.offset ? used - b.offset : 0;
            if (available == 0) break;
            r = WriteBytes(s, b.data + b.offset, available);  // moving down needs no room
            if (r == 1) r = HTTP_PS_Stream_Advance(from, available);
        }
        HTTP_Mem_Free(&from);
    }
    if (r != 1 && r != HTTP_PS_STAT_END) return r;
    // Everything behind the held block goes; the held block ends the chain.
    HTTP_PS_Block* b = &s->block;
    if (b->index != HTTP_PS_NO_BLOCK && !(b->link & kLastBit)) {
        r = FreeBlocks(b->link);
        if (r != 1) return r;
    }
    b->link = static_cast<std::uint16_t>(kLastBit | b->offset);
    b->dirty = 1;
    s->total -= count;
    if (!s->keyArea) s->entry->dataLength = s->total - s->entry->keyLength;
    s->position = s->total < s->position ? s->total : s->position;
    r = StoreBlock(s);
    if (r == 1) r = RewindStream(s);
    if (r == 1) r = HTTP_PS_Stream_Advance(s, offset);
    return r == HTTP_PS_STAT_END ? 1 : r;
}

// ---- Values ----

std::uint32_t HTTP_PS_Stream_WriteU8(HTTP_PS_Stream* s, std::uint8_t value) { return HTTP_PS_Stream_Write(s, &value, 1); }

std::uint32_t HTTP_PS_Stream_WriteU16(HTTP_PS_Stream* s, std::uint16_t value) {
    std::uint8_t bytes[2];
    PutU16(bytes, value);
    return HTTP_PS_Stream_Write(s, bytes, 2);
}

std::uint32_t HTTP_PS_Stream_WriteU32(HTTP_PS_Stream* s, std::uint32_t value) {
    std::uint8_t bytes[4];
    PutU32(bytes, value);
    return HTTP_PS_Stream_Write(s, bytes, 4);
}

namespace {
std::uint32_t WriteCounted(HTTP_PS_Stream* s, const void* bytes, std::uint32_t n) {
    if (!s) return 5;
    if (n > 0xFFFFFFFFu - 4 || (s->mode == HTTP_PS_MODE_WRITE && !HasSpace(s, n + 4))) return HTTP_PS_STAT_FULL;
    std::uint32_t r = HTTP_PS_Stream_WriteU32(s, n);
    if (r == 1) r = HTTP_PS_Stream_Write(s, bytes, n);
    return r;
}

// A u32 length and that many bytes (plus a NUL for text) in a new block.
std::uint32_t ReadCounted(HTTP_PS_Stream* s, std::uint8_t** bytes, std::uint32_t* n, bool text) {
    *bytes = nullptr;
    if (!s) return 5;
    std::uint8_t raw[4];
    std::uint32_t r = ReadExact(s, raw, 4);
    if (r != 1) return r;
    *n = GetU32(raw);
    if (*n > Remaining(s) || (text && *n == 0)) return HTTP_PS_STAT_CORRUPT;
    *bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(*n ? *n : 1));
    if (!*bytes) return 3;
    r = ReadExact(s, *bytes, *n);
    if (r != 1) {
        HTTP_Mem_Free(bytes);
        return r;
    }
    if (text) (*bytes)[*n - 1] = 0;
    return 1;
}
}  // namespace

std::uint32_t HTTP_PS_Stream_WriteString(HTTP_PS_Stream* s, const char* text) {
    if (!text) return 5;
    return WriteCounted(s, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
}

std::uint32_t HTTP_PS_Stream_WriteBuffer(HTTP_PS_Stream* s, const HTTP_Buffer* buffer) {
    if (!buffer) return 5;
    return WriteCounted(s, buffer->data, buffer->data ? buffer->length : 0);
}

std::uint32_t HTTP_PS_Stream_ReadU8(HTTP_PS_Stream* s, std::uint8_t* value) { return ReadExact(s, value, 1); }

std::uint32_t HTTP_PS_Stream_ReadU16(HTTP_PS_Stream* s, std::uint16_t* value) {
    std::uint8_t bytes[2];
    const std::uint32_t r = ReadExact(s, bytes, 2);
    if (r == 1) *value = GetU16(bytes);
    return r;
}

std::uint32_t HTTP_PS_Stream_ReadU32(HTTP_PS_Stream* s, std::uint32_t* value) {
    std::uint8_t bytes[4];
    const std::uint32_t r = ReadExact(s, bytes, 4);
    if (r == 1) *value = GetU32(bytes);
    return r;
}

std::uint32_t HTTP_PS_Stream_ReadString(HTTP_PS_Stream* s, char** text) {
    std::uint8_t* bytes = nullptr;
    std::uint32_t n = 0;
    const std::uint32_t r = ReadCounted(s, &bytes, &n, true);
    *text = reinterpret_cast<char*>(bytes);
    return r;
}

std::uint32_t HTTP_PS_Stream_ReadBuffer(HTTP_PS_Stream* s, HTTP_Buffer** buffer) {
    *buffer = nullptr;
    std::uint8_t* bytes = nullptr;
    std::uint32_t n = 0;
    std::uint32_t r = ReadCounted(s, &bytes, &n, false);
    if (r != 1) return r;
    *buffer = HTTP_Buffer_New(bytes, n, 1);
    if (!*buffer) {
        HTTP_Mem_Free(&bytes);
        return 3;
    }
    return 1;
}
