/*
 * Keeps bookmarks in a process-wide list under one mutex and passes them in and out as copies.
 * Callers build an entry with Bookmark_New and give it up to Append or Replace, which store a cut
 * copy and free the original whatever the outcome. Menu lists are built from a snapshot and go
 * back through BookmarkStore_FreeList. The busy flag is separate from the mutex: the list
 * operations do not look at it, so callers have to honour it themselves.
 */
#include "BookmarkStore.h"

#include <cstring>
#include <mutex>

#include "os_mem.h"
#include "text.h"
#include "ucs2_block.h"

namespace {

struct Stored {
    std::uint16_t index;
    std::uint16_t kind;
    std::u16string url, title;
};

// Not recursive, so code that holds it must not call another function here that takes it.
std::mutex g_lock;
std::vector<Stored> g_entries;
std::uint16_t g_nextIndex = 1;
bool g_busy = false;
std::uint8_t g_failAppend = 0;

std::u16string Str(const ucs2_char* s, std::uint32_t limit) {
    std::u16string out;
    for (; s && *s && out.size() < limit; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// The stored form: URL and title cut to their limits.
Stored FromEntry(const Bookmark* e, std::uint16_t index) {
    return Stored{index, e->kind, Str(e->url, BOOKMARK_URL_MAX), Str(e->title, BOOKMARK_TITLE_MAX)};
}

}  // namespace

std::uint8_t Bookmark_NewWithKind(Bookmark** out, const ucs2_char* url, const ucs2_char* title, std::uint16_t kind) {
    *out = nullptr;
    auto* e = static_cast<Bookmark*>(os_block_alloc(sizeof(Bookmark)));
    if (!e) return BOOKMARK_STORE_ERROR;
    e->next = BOOKMARK_INDEX_END;
    e->kind = kind;
    // An absent string goes through Str and becomes an empty one, so a null copy can be taken as a
    // failed allocation. Nothing is cut here; the limits apply when the entry is stored.
    e->url = ucs2_block_copy(Str(url, 0xFFFFFFFF));
    e->title = ucs2_block_copy(Str(title, 0xFFFFFFFF));
    // Both pointers are set before this test, so Bookmark_Delete finds a block or null in them.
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

bool BookmarkStore_Lock() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Answers at once instead of waiting, and does not count: one Unlock clears the flag.
    if (g_busy) return false;
    g_busy = true;
    return true;
}

void BookmarkStore_Unlock() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
}

std::uint8_t BookmarkStore_CountExceptKind32(std::uint16_t* out) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::uint16_t n = 0;
    // A bit test, not an equality: kind 48 (16 + 32) is left out, kind 16 is counted.
    for (const Stored& s : g_entries)
        if ((s.kind & BOOKMARK_KIND_OTHER_USER) == 0) ++n;
    *out = n;
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_Append(Bookmark* entry) {
    std::uint8_t status = BOOKMARK_STORE_DONE;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!entry) {
            status = BOOKMARK_STORE_ERROR;
        } else if (g_failAppend) {
            // Used up by one append; a null entry is rejected earlier and leaves it armed.
            status = g_failAppend;
            g_failAppend = 0;
        } else {
            g_entries.push_back(FromEntry(entry, g_nextIndex++));
        }
    }
    Bookmark_Delete(entry);
    return status;
}

std::uint8_t BookmarkStore_FindLast(std::uint16_t* out) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_entries.empty()) return BOOKMARK_STORE_NOT_FOUND;
    *out = g_entries.back().index;
    return BOOKMARK_STORE_DONE;
}

std::uint8_t BookmarkStore_Replace(std::uint16_t index, Bookmark* entry) {
    std::uint8_t status = BOOKMARK_STORE_NOT_FOUND;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (Stored& s : g_entries)
            if (entry && s.index == index) {
                // The entry keeps its index and its place in the list.
                s = FromEntry(entry, index);
                status = BOOKMARK_STORE_DONE;
            }
    }
    Bookmark_Delete(entry);
    return status;
}

std::uint8_t BookmarkStore_BuildBookmarkList(BookmarkListItem** out, std::uint8_t* count) {
    std::vector<Stored> selected;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (const Stored& s : g_entries)
            if (s.kind & BOOKMARK_KIND_BROWSER) selected.push_back(s);
    }
    *out = nullptr;
    *count = 0;
    // One extra item ends the list: 3 bookmarks take 4 items, none take 2 with the placeholder.
    const std::size_t items = (selected.empty() ? 1 : selected.size()) + 1;
    auto* list = static_cast<BookmarkListItem*>(os_block_alloc(static_cast<std::uint32_t>(items * sizeof(BookmarkListItem))));
    if (!list) return BOOKMARK_STORE_ERROR;
    // The zeroes form the end item and also stop BookmarkStore_FreeList in a partly filled list.
    std::memset(list, 0, items * sizeof(BookmarkListItem));
    if (selected.empty()) {
        // A text id, not owned.
        list[0].text = const_cast<ucs2_char*>(TEXT_ID(BOOKMARK_EMPTY_LIST_TEXT));
        list[0].index = BOOKMARK_EMPTY_LIST_INDEX;
    }
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const Stored& s = selected[i];
        // An untitled bookmark shows its URL, cut to 50 units.
        list[i].text = ucs2_block_copy((s.title.empty() ? s.url : s.title).substr(0, BOOKMARK_TITLE_MAX));
        list[i].index = s.index;
        list[i].kind = s.kind;
        if (!list[i].text) {
            BookmarkStore_FreeList(list);
            return BOOKMARK_STORE_ERROR;
        }
    }
    *out = list;
    *count = static_cast<std::uint8_t>(selected.size());
    return BOOKMARK_STORE_DONE;
}

void BookmarkStore_FreeList(BookmarkListItem* list) {
    if (!list) return;
    // An item whose text copy failed still has its index, so it does not end the walk. The
    // placeholder's text id is not a block and must not be freed.
    for (BookmarkListItem* i = list; i->text || i->index; ++i)
        if (i->text && !text_is_id(i->text)) os_block_dealloc(i->text);
    os_block_dealloc(list);
}

void bookmark_store_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_entries.clear();
    g_nextIndex = 1;
    g_busy = false;
    g_failAppend = 0;
}

void bookmark_store_standin_fill(unsigned count, std::uint16_t kind) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (unsigned i = 0; i < count; ++i) {
        const std::string n = std::to_string(g_nextIndex);
        const std::string url = "http://site/" + n, title = "Site " + n;
        g_entries.push_back(
            {g_nextIndex++, kind, std::u16string(url.begin(), url.end()), std::u16string(title.begin(), title.end())});
    }
}

std::vector<BookmarkStoreEntry> bookmark_store_standin_entries() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<BookmarkStoreEntry> out;
    for (const Stored& s : g_entries) out.push_back({s.index, s.kind, s.url, s.title});
    return out;
}

void bookmark_store_standin_fail_append(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_failAppend = status;
}

bool bookmark_store_standin_locked() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_busy;
}
