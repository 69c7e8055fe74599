#include "bookmark_store.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "text.h"

namespace {

std::atomic<bool> g_busy{false};

// A walk never takes more steps than the group has records: a longer one
// runs in a circle and counts as a storage error.
constexpr unsigned kWalkLimit = 1024;

// Entry header: marker, next, kind.
constexpr std::uint32_t kEntryHeader = 5;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void PutLe16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

std::uint8_t FromPmm(std::uint8_t s) {
    switch (s) {
        case PMM_OK: return BOOKMARK_STORE_DONE;
        case PMM_INDEX_RANGE:
        case PMM_EMPTY:
        case PMM_MISSING: return BOOKMARK_STORE_NOT_FOUND;
        default: return BOOKMARK_STORE_ERROR;
    }
}

std::uint32_t Units(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

ucs2_char* CopyUnits(const ucs2_char* s, std::uint32_t n) {
    auto* b = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!b) return nullptr;
    if (n) std::memcpy(b, s, n * sizeof(ucs2_char));
    b[n] = 0;
    return b;
}

std::uint8_t WriteHead(std::uint16_t first) {
    std::uint8_t head[3] = {BOOKMARK_RECORD_MARKER, static_cast<std::uint8_t>(first),
                            static_cast<std::uint8_t>(first >> 8)};
    return pmm_record_write(BOOKMARK_GROUP, BOOKMARK_HEAD_RECORD, head, sizeof head) == PMM_OK ? BOOKMARK_STORE_DONE
                                                                                                : BOOKMARK_STORE_ERROR;
}

// The next field of an entry record, rewritten in place.
std::uint8_t WriteNext(std::uint16_t index, std::uint16_t next) {
    std::uint32_t size = 0;
    std::uint8_t s = pmm_record_size_get(BOOKMARK_GROUP, index, &size);
    if (s != PMM_OK) return FromPmm(s);
    if (size < kEntryHeader) return BOOKMARK_STORE_ERROR;
    std::vector<std::uint8_t> record(size);
    s = pmm_record_read(BOOKMARK_GROUP, index, 0, static_cast<std::int32_t>(size), record.data());
    if (s != PMM_OK) return FromPmm(s);
    record[1] = static_cast<std::uint8_t>(next);
    record[2] = static_cast<std::uint8_t>(next >> 8);
    return pmm_record_write(BOOKMARK_GROUP, index, record.data(), static_cast<std::int32_t>(size)) == PMM_OK
               ? BOOKMARK_STORE_DONE
               : BOOKMARK_STORE_ERROR;
}

// The stored form of an entry: its strings cut to their limits in memory
// first.
std::vector<std::uint8_t> Serialise(Bookmark* e) {
    if (Units(e->url) > BOOKMARK_URL_MAX) e->url[BOOKMARK_URL_MAX] = 0;
    if (Units(e->title) > BOOKMARK_TITLE_MAX) e->title[BOOKMARK_TITLE_MAX] = 0;
    std::vector<std::uint8_t> v{BOOKMARK_RECORD_MARKER};
    PutLe16(v, e->next);
    PutLe16(v, e->kind);
    for (const ucs2_char* s : {e->url, e->title}) {
        for (const ucs2_char* c = s; *c; ++c) PutLe16(v, *c);
        PutLe16(v, 0);
    }
    return v;
}

// An absent string becomes an empty one; false when no memory.
bool FillStrings(Bookmark* e) {
    if (!e->url) e->url = CopyUnits(nullptr, 0);
    if (!e->title) e->title = CopyUnits(nullptr, 0);
    return e->url && e->title;
}

// Walks the list from the head; `visit` gets each entry index and its next
// field and returns true to stop. 0 at the end or when stopped.
template <class Visit>
std::uint8_t Walk(Visit visit) {
    std::uint16_t at = 0;
    std::uint8_t s = BookmarkStore_GetFirst(&at);
    if (s == BOOKMARK_STORE_NOT_FOUND) return BOOKMARK_STORE_DONE;
    if (s != BOOKMARK_STORE_DONE) return s;
    for (unsigned step = 0; at != BOOKMARK_INDEX_END; ++step) {
        if (step == kWalkLimit) return BOOKMARK_STORE_ERROR;
        std::uint16_t next = 0;
        s = BookmarkStore_GetNext(at, &next);
        if (s != BOOKMARK_STORE_DONE) return BOOKMARK_STORE_ERROR;  // a broken link
        if (visit(at, next)) return BOOKMARK_STORE_DONE;
        at = next;
    }
    return BOOKMARK_STORE_DONE;
}

std::uint8_t ReadKind(std::uint16_t index, std::uint16_t* kind) {
    std::uint8_t b[2];
    const std::uint8_t s = pmm_record_read(BOOKMARK_GROUP, index, 3, 2, b);
    if (s != PMM_OK) return FromPmm(s);
    *kind = Le16(b);
    return BOOKMARK_STORE_DONE;
}

}  // namespace

// ---- The store ----

void BookmarkStore_Init() {
    std::uint16_t count = 0;
    if (pmm_group_record_count_get(BOOKMARK_GROUP, &count) != PMM_OK || count == 0) BookmarkStore_Clear();
    g_busy = false;
}

void BookmarkStore_Clear() {
    pmm_group_clear(BOOKMARK_GROUP);
    WriteHead(BOOKMARK_INDEX_END);
}

bool BookmarkStore_Lock() {
    bool expected = false;
    return g_busy.compare_exchange_strong(expected, true);
}

void BookmarkStore_Unlock() { g_busy = false; }

std::uint8_t BookmarkStore_GetFirst(std::uint16_t* out) {
    std::uint8_t b[2];
    if (pmm_record_read(BOOKMARK_GROUP, BOOKMARK_HEAD_RECORD, 1, 2, b) != PMM_OK) return BOOKMARK_STORE_ERROR;
    const std::uint16_t first = Le16(b);
    if (first == BOOKMARK_INDEX_END) return BOOKMARK_STORE_NOT_FOUND;
    *out = first;
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_GetNext(std::uint16_t index, std::uint16_t* out) {
    if (index == BOOKMARK_HEAD_RECORD || index == BOOKMARK_INDEX_END) return BOOKMARK_STORE_NOT_FOUND;
    std::uint8_t b[2];
    const std::uint8_t s = pmm_record_read(BOOKMARK_GROUP, index, 1, 2, b);
    if (s != PMM_OK) return FromPmm(s);
    *out = Le16(b);
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_FindPrev(std::uint16_t index, std::uint16_t* out) {
    bool found = false;
    const std::uint8_t s = Walk([&](std::uint16_t at, std::uint16_t next) {
        if (next != index) return false;
        *out = at;
        found = true;
        return true;
    });
    if (s != BOOKMARK_STORE_DONE) return s;
    return found ? BOOKMARK_STORE_DONE : BOOKMARK_STORE_NOT_FOUND;
}

std::uint8_t BookmarkStore_FindLast(std::uint16_t* out) { return BookmarkStore_FindPrev(BOOKMARK_INDEX_END, out); }

std::uint8_t BookmarkStore_GetIndexAt(std::uint16_t position, std::uint16_t* out) {
    std::uint16_t n = 0;
    bool found = false;
    const std::uint8_t s = Walk([&](std::uint16_t at, std::uint16_t) {
        if (n++ != position) return false;
        *out = at;
        found = true;
        return true;
    });
    if (s != BOOKMARK_STORE_DONE) return s;
    return found ? BOOKMARK_STORE_DONE : BOOKMARK_STORE_NOT_FOUND;
}

std::uint8_t BookmarkStore_GetPosition(std::uint16_t index, std::uint16_t* out) {
    std::uint16_t n = 0;
    bool found = false;
    const std::uint8_t s = Walk([&](std::uint16_t at, std::uint16_t) {
        if (at == index) {
            *out = n;
            found = true;
            return true;
        }
        ++n;
        return false;
    });
    if (s != BOOKMARK_STORE_DONE) return s;
    return found ? BOOKMARK_STORE_DONE : BOOKMARK_STORE_NOT_FOUND;
}

std::uint8_t BookmarkStore_Count(std::uint16_t mask, std::uint8_t include, std::uint16_t* out) {
    std::uint16_t n = 0;
    std::uint8_t failed = BOOKMARK_STORE_DONE;
    const std::uint8_t s = Walk([&](std::uint16_t at, std::uint16_t) {
        Bookmark e{};
        failed = ReadKind(at, &e.kind);
        if (failed != BOOKMARK_STORE_DONE) return true;
        if (Bookmark_MatchesKind(mask, include, &e)) ++n;
        return false;
    });
    if (s != BOOKMARK_STORE_DONE) return s;
    if (failed != BOOKMARK_STORE_DONE) return BOOKMARK_STORE_ERROR;
    *out = n;
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_CountExceptKind32(std::uint16_t* out) {
    return BookmarkStore_Count(BOOKMARK_KIND_OTHER_USER, 0, out);
}

std::uint8_t BookmarkStore_Append(Bookmark* entry) {
    if (!entry) return BOOKMARK_STORE_ERROR;
    entry->next = BOOKMARK_INDEX_END;
    if (!FillStrings(entry)) {
        Bookmark_Delete(entry);
        return BOOKMARK_STORE_ERROR;
    }
    std::uint16_t last = 0;
    std::uint8_t s = BookmarkStore_FindLast(&last);
    if (s != BOOKMARK_STORE_DONE && s != BOOKMARK_STORE_NOT_FOUND) {
        Bookmark_Delete(entry);
        return BOOKMARK_STORE_ERROR;
    }
    const bool empty = s == BOOKMARK_STORE_NOT_FOUND;
    std::vector<std::uint8_t> bytes = Serialise(entry);
    Bookmark_Delete(entry);
    std::uint16_t index = 0;
    const std::uint8_t created =
        pmm_record_create(BOOKMARK_GROUP, bytes.data(), static_cast<std::int32_t>(bytes.size()), &index);
    if (created == PMM_NO_SPACE || created == PMM_INDEX_RANGE) return BOOKMARK_STORE_FULL;
    if (created != PMM_OK) return BOOKMARK_STORE_ERROR;
    s = empty ? WriteHead(index) : WriteNext(last, index);
    if (s != BOOKMARK_STORE_DONE) {
        // The list stays as it was.
        pmm_record_delete(BOOKMARK_GROUP, index);
        return BOOKMARK_STORE_ERROR;
    }
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_Replace(std::uint16_t index, Bookmark* entry) {
    if (!entry) return BOOKMARK_STORE_ERROR;
    if (!FillStrings(entry)) {
        Bookmark_Delete(entry);
        return BOOKMARK_STORE_ERROR;
    }
    std::uint16_t next = 0;
    const std::uint8_t s = BookmarkStore_GetNext(index, &next);
    if (s != BOOKMARK_STORE_DONE) {
        Bookmark_Delete(entry);
        return s;
    }
    entry->next = next;
    std::vector<std::uint8_t> bytes = Serialise(entry);
    Bookmark_Delete(entry);
    return pmm_record_write(BOOKMARK_GROUP, index, bytes.data(), static_cast<std::int32_t>(bytes.size())) == PMM_OK
               ? BOOKMARK_STORE_DONE
               : BOOKMARK_STORE_ERROR;
}

std::uint8_t BookmarkStore_Remove(std::uint16_t index) {
    if (index == BOOKMARK_HEAD_RECORD || index == BOOKMARK_INDEX_END) return BOOKMARK_STORE_NOT_FOUND;
    std::uint16_t next = 0;
    std::uint8_t s = BookmarkStore_GetNext(index, &next);
    if (s != BOOKMARK_STORE_DONE) return s;
    std::uint16_t first = 0;
    s = BookmarkStore_GetFirst(&first);
    if (s == BOOKMARK_STORE_ERROR) return s;
    if (s == BOOKMARK_STORE_DONE && first == index) {
        s = WriteHead(next);
    } else {
        std::uint16_t prev = 0;
        s = BookmarkStore_FindPrev(index, &prev);
        if (s != BOOKMARK_STORE_DONE) return s;  // not in the list: nothing unlinked, nothing deleted
        s = WriteNext(prev, next);
    }
    if (s != BOOKMARK_STORE_DONE) return s;
    return pmm_record_delete(BOOKMARK_GROUP, index) == PMM_OK ? BOOKMARK_STORE_DONE : BOOKMARK_STORE_ERROR;
}

std::uint8_t BookmarkStore_ReadEntry(Bookmark** out, std::uint16_t index) {
    *out = nullptr;
    if (index == BOOKMARK_HEAD_RECORD || index == BOOKMARK_INDEX_END) return BOOKMARK_STORE_NOT_FOUND;
    std::uint32_t size = 0;
    std::uint8_t s = pmm_record_size_get(BOOKMARK_GROUP, index, &size);
    if (s != PMM_OK) return FromPmm(s);
    if (size < kEntryHeader) return BOOKMARK_STORE_ERROR;
    std::vector<std::uint8_t> b(size - 1);
    s = pmm_record_read(BOOKMARK_GROUP, index, 1, -1, b.data());
    if (s != PMM_OK) return FromPmm(s);
    // The strings up to their 0 units; a record cut short ends them.
    std::vector<ucs2_char> units;
    for (std::size_t at = 4; at + 1 < b.size(); at += 2) units.push_back(Le16(&b[at]));
    std::size_t urlEnd = 0;
    while (urlEnd < units.size() && units[urlEnd]) ++urlEnd;
    const std::size_t titleAt = urlEnd < units.size() ? urlEnd + 1 : units.size();
    std::size_t titleEnd = titleAt;
    while (titleEnd < units.size() && units[titleEnd]) ++titleEnd;
    auto* e = static_cast<Bookmark*>(os_block_alloc(sizeof(Bookmark)));
    if (!e) return BOOKMARK_STORE_ERROR;
    e->next = Le16(&b[0]);
    e->kind = Le16(&b[2]);
    e->url = CopyUnits(units.data(), static_cast<std::uint32_t>(urlEnd));
    e->title = CopyUnits(units.data() + titleAt, static_cast<std::uint32_t>(titleEnd - titleAt));
    if (!e->url || !e->title) {
        Bookmark_Delete(e);
        return BOOKMARK_STORE_ERROR;
    }
    *out = e;
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_GetEntryFields(std::uint16_t index, ucs2_char** title, ucs2_char** url,
                                          std::uint16_t* kind) {
    if (*title) os_block_dealloc(std::exchange(*title, nullptr));
    if (*url) os_block_dealloc(std::exchange(*url, nullptr));
    Bookmark* e = nullptr;
    const std::uint8_t s = BookmarkStore_ReadEntry(&e, index);
    if (s != BOOKMARK_STORE_DONE) return s;
    *kind = e->kind;
    Bookmark_TakeStrings(url, title, e);
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_BuildList(std::uint16_t mask, std::uint8_t include, BookmarkListItem** out,
                                     std::uint8_t* count) {
    *out = nullptr;
    *count = 0;
    std::uint16_t selected = 0;
    std::uint8_t s = BookmarkStore_Count(mask, include, &selected);
    if (s != BOOKMARK_STORE_DONE) return BOOKMARK_STORE_ERROR;
    const std::uint32_t items = (selected ? selected : 1u) + 1u;
    auto* list = static_cast<BookmarkListItem*>(os_block_alloc(items * sizeof(BookmarkListItem)));
    if (!list) return BOOKMARK_STORE_ERROR;
    std::memset(list, 0, items * sizeof(BookmarkListItem));
    std::uint32_t n = 0;
    std::uint8_t failed = BOOKMARK_STORE_DONE;
    s = Walk([&](std::uint16_t at, std::uint16_t) {
        Bookmark* e = nullptr;
        failed = BookmarkStore_ReadEntry(&e, at);
        if (failed != BOOKMARK_STORE_DONE) return true;
        if (!Bookmark_MatchesKind(mask, include, e) || n == selected) {
            Bookmark_Delete(e);
            return false;
        }
        list[n].index = at;
        list[n].kind = e->kind;
        Bookmark_TakeDisplayText(&list[n].text, e, BOOKMARK_TITLE_MAX);
        if (!list[n].text) {
            failed = BOOKMARK_STORE_ERROR;
            return true;
        }
        ++n;
        return false;
    });
    if (s != BOOKMARK_STORE_DONE || failed != BOOKMARK_STORE_DONE) {
        BookmarkStore_FreeList(list);
        return BOOKMARK_STORE_ERROR;
    }
    if (n == 0) {
        list[0].text = const_cast<ucs2_char*>(TEXT_ID(BOOKMARK_EMPTY_LIST_TEXT));
        list[0].index = BOOKMARK_EMPTY_LIST_INDEX;
    }
    *out = list;
    *count = static_cast<std::uint8_t>(n);
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_BuildBookmarkList(BookmarkListItem** out, std::uint8_t* count) {
    return BookmarkStore_BuildList(BOOKMARK_KIND_BROWSER, 1, out, count);
}

void BookmarkStore_FreeList(BookmarkListItem* list) {
    if (!list) return;
    for (BookmarkListItem* i = list; i->text || i->index; ++i)
        if (i->text && !text_is_id(i->text)) os_block_dealloc(i->text);
    os_block_dealloc(list);
}

// ---- In-memory entries ----

std::uint8_t Bookmark_NewWithKind(Bookmark** out, const ucs2_char* url, const ucs2_char* title, std::uint16_t kind) {
    *out = nullptr;
    auto* e = static_cast<Bookmark*>(os_block_alloc(sizeof(Bookmark)));
    if (!e) return BOOKMARK_STORE_ERROR;
    e->next = BOOKMARK_INDEX_END;
    e->kind = kind;
    e->url = CopyUnits(url, Units(url));
    e->title = CopyUnits(title, Units(title));
    if (!e->url || !e->title) {
        Bookmark_Delete(e);
        return BOOKMARK_STORE_ERROR;
    }
    *out = e;
    return BOOKMARK_STORE_DONE;
}

std::uint8_t Bookmark_New(Bookmark** out, const ucs2_char* url, const ucs2_char* title) {
    return Bookmark_NewWithKind(out, url, title, BOOKMARK_KIND_BROWSER);
}

void Bookmark_Delete(Bookmark* e) {
    if (!e) return;
    if (e->url) os_block_dealloc(e->url);
    if (e->title) os_block_dealloc(e->title);
    os_block_dealloc(e);
}

void Bookmark_TakeStrings(ucs2_char** url, ucs2_char** title, Bookmark* e) {
    *url = e ? std::exchange(e->url, nullptr) : nullptr;
    *title = e ? std::exchange(e->title, nullptr) : nullptr;
    Bookmark_Delete(e);
}

void Bookmark_TakeDisplayText(ucs2_char** text, Bookmark* e, std::uint32_t limit) {
    *text = nullptr;
    if (!e) return;
    const ucs2_char* s = Units(e->title) ? e->title : e->url;
    const std::uint32_t n = Units(s);
    *text = CopyUnits(s, n < limit ? n : limit);
    Bookmark_Delete(e);
}

bool Bookmark_MatchesKind(std::uint16_t mask, std::uint8_t include, const Bookmark* e) {
    const bool shares = (e->kind & mask) != 0;
    return include ? shares : !shares;
}
