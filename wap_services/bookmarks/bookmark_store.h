// The bookmark store: the phone's bookmarks as a singly linked list of
// records in permanent memory group 84. Record 0 is the list head (a marker
// byte 1 and the first entry's index); every entry record holds the marker,
// the next entry's index, the kind bits, the URL and the title (UCS-2 code
// units, each string ended by a 0 unit). The 16-bit values and the code units
// are stored little-endian. Entry indices are the record indices the
// permanent memory manager gives on creation; 0 is the head, never an entry.
//
// Plain functions on the caller's task. A busy flag lets one user at a time
// own the store for a change of several steps; it is a flag, not a lock:
// a caller that finds it taken gives up.
//
// In-memory entries, their strings and menu lists are phone memory blocks.
#pragma once

#include <cstdint>

#include "ucs2.h"

// An entry in memory: the next entry's index, the kind and the owned UCS-2
// strings.
struct Bookmark {
    std::uint16_t next;
    std::uint16_t kind;
    ucs2_char* url;
    ucs2_char* title;
};

// An item of a menu list: the display text (owned, or a text id for the
// placeholder), the entry index and its kind; the list ends with an item
// without text and index 0.
struct BookmarkListItem {
    ucs2_char* text;
    std::uint16_t index;
    std::uint16_t kind;
};

constexpr std::uint8_t BOOKMARK_GROUP = 84;
constexpr std::uint8_t BOOKMARK_RECORD_MARKER = 1;
constexpr std::uint16_t BOOKMARK_HEAD_RECORD = 0;
constexpr std::uint16_t BOOKMARK_KIND_BROWSER = 16;
constexpr std::uint16_t BOOKMARK_KIND_OTHER_USER = 32;
constexpr std::uint16_t BOOKMARK_INDEX_END = 0xFFFF;
constexpr std::uint32_t BOOKMARK_URL_MAX = 255;
constexpr std::uint32_t BOOKMARK_TITLE_MAX = 50;
constexpr std::uint16_t BOOKMARK_EMPTY_LIST_INDEX = 255;
constexpr std::uint16_t BOOKMARK_EMPTY_LIST_TEXT = 3111;

// Store status codes.
constexpr std::uint8_t BOOKMARK_STORE_DONE = 0;
constexpr std::uint8_t BOOKMARK_STORE_NOT_FOUND = 1;  // also end of list, index 0 or 0xFFFF
constexpr std::uint8_t BOOKMARK_STORE_FULL = 2;
constexpr std::uint8_t BOOKMARK_STORE_ERROR = 3;

// ---- The store ----

// Start-up: a group without records (or whose count cannot be read) is
// emptied and gets the head 0xFFFF; the busy flag is released.
void BookmarkStore_Init();
// Every record deleted and the head 0xFFFF written.
void BookmarkStore_Clear();
// True with the flag taken; false when it was taken already.
bool BookmarkStore_Lock();
void BookmarkStore_Unlock();

std::uint8_t BookmarkStore_GetFirst(std::uint16_t* out);
// The next field of entry `index` (0xFFFF at the end); 1 for 0, 0xFFFF or
// a missing record.
std::uint8_t BookmarkStore_GetNext(std::uint16_t index, std::uint16_t* out);
// The entry whose next field is `index`; 1 when `index` is the first entry
// or not in the list.
std::uint8_t BookmarkStore_FindPrev(std::uint16_t index, std::uint16_t* out);
// The last entry; 1 for an empty list.
std::uint8_t BookmarkStore_FindLast(std::uint16_t* out);
// The entry at a 0-based list position; 1 when the list is shorter.
std::uint8_t BookmarkStore_GetIndexAt(std::uint16_t position, std::uint16_t* out);
// The 0-based list position of an entry; 1 when it is not in the list.
std::uint8_t BookmarkStore_GetPosition(std::uint16_t index, std::uint16_t* out);
// Entries selected by Bookmark_MatchesKind.
std::uint8_t BookmarkStore_Count(std::uint16_t mask, std::uint8_t include, std::uint16_t* out);
// Entries whose kind has no bit in common with 32.
std::uint8_t BookmarkStore_CountExceptKind32(std::uint16_t* out);
// The entry (taken, freed here whatever the outcome) stored at the end of
// the list: 0, 2 (group full) or 3.
std::uint8_t BookmarkStore_Append(Bookmark* entry);
// URL, title and kind of entry `index` overwritten by the entry's (taken),
// its next field kept.
std::uint8_t BookmarkStore_Replace(std::uint16_t index, Bookmark* entry);
// Entry `index` unlinked and deleted.
std::uint8_t BookmarkStore_Remove(std::uint16_t index);
// A new in-memory entry read from record `index`; 1 for a missing record.
std::uint8_t BookmarkStore_ReadEntry(Bookmark** out, std::uint16_t index);
// Frees the caller's previous title and URL (when any), then hands out new
// copies and the kind.
std::uint8_t BookmarkStore_GetEntryFields(std::uint16_t index, ucs2_char** title, ucs2_char** url,
                                          std::uint16_t* kind);
// The menu list of the selected entries in list order and their count;
// with none, one placeholder item (index 255, text id 3111) and a count of
// 0. 3 when no memory or on a read error.
std::uint8_t BookmarkStore_BuildList(std::uint16_t mask, std::uint8_t include, BookmarkListItem** out,
                                     std::uint8_t* count);
// BookmarkStore_BuildList of the browser bookmarks (mask 16, include 1).
std::uint8_t BookmarkStore_BuildBookmarkList(BookmarkListItem** out, std::uint8_t* count);
// Frees a menu list and its texts.
void BookmarkStore_FreeList(BookmarkListItem* list);

// ---- In-memory entries ----

// A new entry of kind 16 (or the kind given), next unset, with copies of the
// strings (an absent string becomes an empty one); 0 done, 3 no memory.
std::uint8_t Bookmark_New(Bookmark** out, const ucs2_char* url, const ucs2_char* title);
std::uint8_t Bookmark_NewWithKind(Bookmark** out, const ucs2_char* url, const ucs2_char* title, std::uint16_t kind);
// Frees the entry and its strings (none: nothing).
void Bookmark_Delete(Bookmark* entry);
// Hands out the strings and frees the entry.
void Bookmark_TakeStrings(ucs2_char** url, ucs2_char** title, Bookmark* entry);
// A copy of the title (the URL when the title is empty) cut to `limit`
// units; frees the entry. Null when no memory.
void Bookmark_TakeDisplayText(ucs2_char** text, Bookmark* entry, std::uint32_t limit);
// Include 1: the kind shares a bit with the mask; include 0: it shares none.
bool Bookmark_MatchesKind(std::uint16_t mask, std::uint8_t include, const Bookmark* entry);
