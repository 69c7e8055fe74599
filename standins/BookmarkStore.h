// Stand-in for the bookmark store (the real one keeps its list in permanent
// memory and comes with the WAP settings): the entries live in a list of
// the stand-in's own, in insertion order, with entry indices from 1; the
// busy flag, the operations the bookmark send and receive applications call
// and a test view that fills the store, makes its next append fail and
// reads what it holds. In-memory entries and menu lists are phone memory
// blocks, as the real store hands them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ucs2.h"

// An entry in memory: the owned UCS-2 strings and the kind.
struct Bookmark {
    std::uint16_t next;
    std::uint16_t kind;
    ucs2_char* url;
    ucs2_char* title;
};

// An item of a menu list: the display text (owned), the entry index and its
// kind; the list ends with an item without text and index 0.
struct BookmarkListItem {
    ucs2_char* text;
    std::uint16_t index;
    std::uint16_t kind;
};

constexpr std::uint16_t BOOKMARK_KIND_BROWSER = 16;
constexpr std::uint16_t BOOKMARK_KIND_OTHER_USER = 32;
constexpr std::uint16_t BOOKMARK_INDEX_END = 0xFFFF;
constexpr std::uint32_t BOOKMARK_URL_MAX = 255;
constexpr std::uint32_t BOOKMARK_TITLE_MAX = 50;
constexpr std::uint16_t BOOKMARK_EMPTY_LIST_INDEX = 255;
constexpr std::uint16_t BOOKMARK_EMPTY_LIST_TEXT = 3111;

// Store status codes.
constexpr std::uint8_t BOOKMARK_STORE_DONE = 0;
constexpr std::uint8_t BOOKMARK_STORE_NOT_FOUND = 1;
constexpr std::uint8_t BOOKMARK_STORE_FULL = 2;
constexpr std::uint8_t BOOKMARK_STORE_ERROR = 3;

// A new entry of kind 16 (or the kind given) with copies of the strings (an
// absent string becomes an empty one); 0 done, 3 no memory.
std::uint8_t Bookmark_New(Bookmark** out, const ucs2_char* url, const ucs2_char* title);
std::uint8_t Bookmark_NewWithKind(Bookmark** out, const ucs2_char* url, const ucs2_char* title, std::uint16_t kind);
// Frees the entry and its strings (none: nothing).
void Bookmark_Delete(Bookmark* entry);

bool BookmarkStore_Lock();
void BookmarkStore_Unlock();
// Entries whose kind has no bit in common with 32.
std::uint8_t BookmarkStore_CountExceptKind32(std::uint16_t* out);
// The entry (taken, freed here whatever the outcome) appended: 0, 2 or 3.
std::uint8_t BookmarkStore_Append(Bookmark* entry);
// The index of the last entry; 1 for an empty list.
std::uint8_t BookmarkStore_FindLast(std::uint16_t* out);
// URL, title and kind of entry `index` overwritten by the entry's (taken);
// 1 for an index that is no entry.
std::uint8_t BookmarkStore_Replace(std::uint16_t index, Bookmark* entry);
// The menu list of the browser bookmarks (kind 16) in list order and their
// count; with none, one placeholder item (index 255, text id 3111) and a
// count of 0. 3 when no memory.
std::uint8_t BookmarkStore_BuildBookmarkList(BookmarkListItem** out, std::uint8_t* count);
// Frees a menu list and its texts.
void BookmarkStore_FreeList(BookmarkListItem* list);

// ---- Test view ----
struct BookmarkStoreEntry {
    std::uint16_t index;
    std::uint16_t kind;
    std::u16string url, title;
};
// Empty, not busy, nothing failing.
void bookmark_store_standin_reset();
// Appends `count` entries of a kind ("http://site/N", "Site N").
void bookmark_store_standin_fill(unsigned count, std::uint16_t kind = BOOKMARK_KIND_BROWSER);
std::vector<BookmarkStoreEntry> bookmark_store_standin_entries();
// The next append answers `status` without storing.
void bookmark_store_standin_fail_append(std::uint8_t status);
bool bookmark_store_standin_locked();
