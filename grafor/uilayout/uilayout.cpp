/*
 * Answers layout and animation lookups from file-wide state: one current layout set and up to
 * three animation tables. Opening an iterator points it at a record of the current set; the zone
 * calls then read through that record, while used marks and counts live in the iterator. Loading
 * checks an animation table completely before keeping a pointer to its data, and the later search
 * relies on that check and tests no bounds itself. Sets and tables are not copied, so their memory
 * must outlive their use. Apart from the test table's pointer the globals are plain, so installing
 * or loading must not run beside lookups.
 */
#include "uilayout.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "SimTrace.h"
#include "anim_format.h"
#include "language_pack.h"
#include "pixmap_data.h"

namespace {

using namespace anim_format;

// Never null: installing null selects the built-in set, so the lookups use it unchecked.
const UILAYOUT_SET* g_set = &uilayout_builtin_set;
UILAYOUT_ITER g_shared{};

constexpr std::size_t kTables = 3;
// Null marks a table that is absent or was refused. The position is both the search order and the
// index reported to callers: common, scheme, language.
const std::uint8_t* g_tables[kTables] = {};  // chunk data of the loaded tables
std::atomic<const std::uint8_t*> g_test_table{nullptr};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Built from single bytes, so the data needs no alignment: 78 56 34 12 reads as 0x12345678.
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }

// Finds an animation in one table by halving.
const std::uint8_t* FindIn(const std::uint8_t* data, std::uint32_t id) {
    // The range is [lo, hi), so an empty table ends at once. With five entries and the id in entry
    // 3: mid 2 is too small, lo becomes 3; mid 4 is too large, hi becomes 4; mid 3 matches.
    std::uint32_t lo = 0, hi = U32(data);
    while (lo < hi) {
        const std::uint32_t mid = (lo + hi) / 2;
        const std::uint8_t* e = data + 4 + mid * kEntrySize;
        if (U32(e) < id) {
            lo = mid + 1;
        } else if (U32(e) > id) {
            hi = mid;
        } else {
            return data + U32(e + 4);
        }
    }
    return nullptr;
}

const UILAYOUT_RECORD* FindLayout(std::uint16_t id) {
    // Id 0 stands for no layout, even if a set should hold a record with it.
    if (id == 0) return nullptr;
    const UILAYOUT_RECORD* begin = g_set->layouts;
    const UILAYOUT_RECORD* end = begin + g_set->layout_count;
    const UILAYOUT_RECORD* it =
        std::lower_bound(begin, end, id, [](const UILAYOUT_RECORD& r, std::uint16_t v) { return r.id < v; });
    // The search gives the first id not below the wanted one, which may be a larger id or the end.
    return it != end && it->id == id ? it : nullptr;
}

// The index counts from 1. Callers have already checked it against the zone count, which also
// proves that there is a record.
void Fill(const UILAYOUT_ITER* it, std::uint8_t index, UILAYOUT_ZONE_REC* rec) {
    const UILAYOUT_ZONE& z = it->record->zones[index - 1];
    // The mask holds 32 zones. The index is tested before the shift, as shifting a 32-bit value by
    // 32 or more is undefined; later zones read as unused.
    if (rec) *rec = UILAYOUT_ZONE_REC{z, static_cast<std::uint8_t>(index <= 32 && (it->used_mask >> (index - 1)) & 1)};
}

// The pictures a record names lie inside the table.
bool PictureSound(const std::uint8_t* record, std::uint16_t offset, const std::uint8_t* end,
                  const std::uint8_t* image) {
    if (offset == kNone) return true;
    // Compared with the bytes left before the pointer is formed, so the pointer stays inside the
    // table.
    if (offset >= end - record) return false;
    const std::uint8_t* p = record + offset;
    const std::uint32_t room = static_cast<std::uint32_t>(end - p);
    if (!image) return pixmap_data_sound(p, room);
    // A mask's size follows from its picture's header, so the picture has to be checked before its
    // mask.
    return pixmap_data_mask_size(image) <= room;
}

bool AnimationSound(const std::uint8_t* first, const std::uint8_t* end) {
    const std::uint8_t* r = first;
    for (unsigned n = 0; n < kMaxRecords; ++n, r += kRecordSize) {
        // A whole record must fit before any of its fields is read.
        if (end - r < static_cast<std::ptrdiff_t>(kRecordSize)) return false;
        const std::uint16_t op = U16(r), a = U16(r + 2), b = U16(r + 4);
        // Only these records hold offsets; a command's a and b are plain values and are not
        // checked.
        if (op == kOpEnd || op == kOpFrame || op == kOpStrip) {
            if (!PictureSound(r, a, end, nullptr)) return false;
            // A mask without a picture is refused, as nothing would give its size. Here r + a is
            // known to be good from the check above.
            if (b != kNone && (a == kNone || !PictureSound(r, b, end, r + a))) return false;
        }
        if (op == kOpEnd) return true;
    }
    // No end record within kMaxRecords, so a reader could not tell where to stop.
    return false;
}

}  // namespace

void uilayout_set_install(const UILAYOUT_SET* set) { g_set = set ? set : &uilayout_builtin_set; }

bool uilayout_exists(std::uint16_t layout_id) { return FindLayout(layout_id) != nullptr; }

const UILAYOUT_WORD* uilayout_zone_attributes(std::uint16_t zone_code, std::uint16_t layout_id) {
    const UILAYOUT_WORD* any = nullptr;
    for (std::size_t i = 0; i < g_set->attribute_count; ++i) {
        const UILAYOUT_ATTRIBUTES& a = g_set->attributes[i];
        if (a.zone != zone_code) continue;
        // The layout's own entry wins wherever it stands, so a wildcard is only remembered and the
        // search goes on. The field is 32 bits wide, so -1 cannot be confused with layout id
        // 0xFFFF.
        if (a.layout == layout_id) return a.list;
        if (a.layout == -1 && !any) any = a.list;
    }
    return any;
}

UILAYOUT_ITER* uilayout_iter_new(int own) {
    if (!own) return &g_shared;
    UILAYOUT_ITER* it = new (std::nothrow) UILAYOUT_ITER{};
    if (it) it->own = true;
    return it;
}

void uilayout_iter_free(UILAYOUT_ITER* it) {
    // The shared iterator is recognised by its address, not by the own flag.
    if (it && it != &g_shared) delete it;
}

int uilayout_open(UILAYOUT_ITER* it, std::uint16_t layout_id) {
    if (!it) return 0;
    // Only the id and the record change here; used marks and counts carry over from the layout
    // before.
    it->layout_id = layout_id;
    it->record = FindLayout(layout_id);
    return it->record ? 1 : 0;
}

int uilayout_is_open(const UILAYOUT_ITER* it) { return it && it->record ? 1 : 0; }
std::uint16_t uilayout_layout_id(const UILAYOUT_ITER* it) { return it ? it->layout_id : 0; }
std::uint8_t uilayout_zone_count(const UILAYOUT_ITER* it) { return it && it->record ? it->record->zone_count : 0; }

std::uint8_t uilayout_get_zone(const UILAYOUT_ITER* it, std::uint8_t n, UILAYOUT_ZONE_REC* rec) {
    // Widened so that n = 255 gives 256, which is past any count, instead of wrapping to index 0.
    const unsigned next = n + 1u;
    if (next > uilayout_zone_count(it)) return 0;
    Fill(it, static_cast<std::uint8_t>(next), rec);
    return static_cast<std::uint8_t>(next);
}

std::uint8_t uilayout_find_zone(const UILAYOUT_ITER* it, std::uint16_t zone_id, UILAYOUT_ZONE_REC* rec) {
    const std::uint8_t count = uilayout_zone_count(it);
    for (std::uint8_t i = 1; i <= count; ++i)
        if (it->record->zones[i - 1].id == zone_id) {
            Fill(it, i, rec);
            return i;
        }
    return 0;
}

void uilayout_set_owner(UILAYOUT_ITER* it, std::uint8_t value) {
    // This is the counter that uilayout_mark_zone_used lowers; it is not worked out from the mask.
    if (it) it->free_count = value;
}
std::uint8_t uilayout_free_count(const UILAYOUT_ITER* it) { return it ? it->free_count : 0; }
std::uint8_t uilayout_saved_count(const UILAYOUT_ITER* it) { return it ? it->saved_count : 0; }
void uilayout_set_saved_count(UILAYOUT_ITER* it, std::uint8_t count) {
    if (it) it->saved_count = count;
}
void uilayout_set_used_mask(UILAYOUT_ITER* it, std::uint32_t mask) {
    if (it) it->used_mask = mask;
}
void uilayout_mark_zone_used(UILAYOUT_ITER* it, std::uint8_t n) {
    // An index without a bit in the mask is ignored altogether and leaves the free count alone.
    if (!it || n == 0 || n > 32) return;
    it->used_mask |= 1u << (n - 1);
    if (it->free_count) --it->free_count;
}

std::uint8_t uilayout_grid_rows(const UILAYOUT_ITER* it) {
    // A non-zero count proves the iterator, its record and a first zone in one test.
    return uilayout_zone_count(it) ? it->record->zones[0].x : 0;
}
std::uint8_t uilayout_grid_columns(const UILAYOUT_ITER* it) {
    return uilayout_zone_count(it) ? it->record->zones[0].y : 0;
}

// ---- Animations ----

bool uilayout_animation_table_sound(const std::uint8_t* chunk) {
    // The chunk's length includes its header. Requiring 4 bytes more for the count also keeps the
    // subtractions below from wrapping.
    if (!chunk || ppm_chunk_length(chunk) < PPM_CHUNK_HEADER_SIZE + 4) return false;
    const std::uint8_t* data = chunk + PPM_CHUNK_HEADER_SIZE;
    const std::uint32_t length = ppm_chunk_length(chunk) - PPM_CHUNK_HEADER_SIZE;
    const std::uint8_t* end = data + length;
    const std::uint32_t count = U32(data);
    // Dividing avoids the overflow that count * kEntrySize could have: 100 bytes of data leave
    // room for 96 / 8 = 12 entries.
    if (count > (length - 4) / kEntrySize) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 4 + i * kEntrySize;
        // Equal ids are refused too, so the halving search has one possible match.
        if (i > 0 && U32(e) <= U32(e - kEntrySize)) return false;
        const std::uint32_t offset = U32(e + 4);
        if (offset >= length || !AnimationSound(data + offset, end)) return false;
    }
    return true;
}

int uilayout_animations_load(std::uint8_t scheme) {
    // Scheme 1 gives the tags 1, 0x11 and 3.
    const std::uint32_t tags[kTables] = {kCommonTag, kSchemeTagBase + scheme, kLanguageTag};
    int loaded = 0;
    for (std::size_t t = 0; t < kTables; ++t) {
        // Cleared first, so a table that is now absent or damaged leaves no pointer from an
        // earlier load.
        g_tables[t] = nullptr;
        PPM_CURSOR cursor{};
        const std::uint8_t* section = nullptr;
        const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, kSectionId, nullptr, tags[t], 0);
        if (!chunk) continue;
        if (!uilayout_animation_table_sound(chunk)) {
            SimTraceWrite("animations: a damaged animation table is not used\n");
            continue;
        }
        g_tables[t] = chunk + PPM_CHUNK_HEADER_SIZE;
        ++loaded;
    }
    return loaded;
}

int uilayout_find_animation(const std::uint8_t** records, std::uint32_t id, std::uint8_t* table) {
    const std::uint8_t* found = nullptr;
    std::uint8_t index = 0;
    // The pointer is read once, so the test and the search use the same table even if the hook
    // changes it meanwhile. A hit here reports index 0, the same as the common table.
    if (const std::uint8_t* test = g_test_table.load()) found = FindIn(test, id);
    for (std::size_t t = 0; !found && t < kTables; ++t) {
        if (g_tables[t]) found = FindIn(g_tables[t], id);
        // The loop stops at the first hit, so the last index written is that of the table holding
        // it.
        index = static_cast<std::uint8_t>(t);
    }
    if (!found) return 0;
    if (records) *records = found;
    if (table) *table = index;
    return 1;
}

// The data is stored without the soundness check, so it must already be a well-formed table.
void uilayout_animation_test_table_set(const std::uint8_t* data) { g_test_table.store(data); }
