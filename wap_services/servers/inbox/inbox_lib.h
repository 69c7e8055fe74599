// The service inbox's store: the service indications (SI) and service
// loadings (SL) in permanent memory, and the two inbox settings.
//
// Group 77 holds the SI list: record 0 is the list head (the index of the
// first SI in host byte order, 0xFFFF when the list is empty), every other
// record one SI, linked in arrival order through its stored `next`. Group
// 224 holds one SL per record. Both keep at most 10 messages. The settings
// are bytes 5 and 6 of the environment-settings record (group 76, record 0).
//
// Records, strings and lists handed out are phone memory blocks
// (os_block_alloc) that pass to the caller: an SI or SL record is freed with
// InboxSi_Free or InboxSl_Free (its strings with it), a list with
// InboxList_Free. The store only reads what it is handed.
//
// Every call runs in the calling task; the store is the UI task's (the inbox
// server, the inbox UI and the inbox settings).
#pragma once

#include <cstdint>

#include "ucs2.h"

// ---- Records ----

// A date; an absent date has year 0.
struct InboxDate {
    std::uint8_t day;
    std::uint8_t month;
    std::uint16_t year;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint8_t reserved;
};

// SI actions and SL actions.
enum : std::uint8_t {
    INBOX_SI_DISCARDED = 0,  // an SI dropped by the si-id rules
    INBOX_SI_SIGNAL_NONE = 5,
    INBOX_SI_SIGNAL_LOW = 6,
    INBOX_SI_SIGNAL_MEDIUM = 7,
    INBOX_SI_SIGNAL_HIGH = 8,
    INBOX_SI_DELETE = 9,
    INBOX_SL_EXECUTE_LOW = 5,
    INBOX_SL_EXECUTE_HIGH = 6,
    INBOX_SL_CACHE = 7,
};

// A service indication.
struct InboxSi {
    std::uint16_t next;  // next record of the stored list, 0xFFFF at the end
    std::uint8_t isNew;  // 1 until the user has opened or viewed it
    std::uint8_t action;
    InboxDate expires;
    InboxDate created;
    ucs2_char* href;  // each string null or a block of its own
    ucs2_char* siId;
    ucs2_char* text;
    std::uint8_t itemClass;  // not stored
    void* scratch;           // null, or a block freed with the record
};

// A service loading.
struct InboxSl {
    std::uint8_t action;
    InboxDate date;  // its arrival
    ucs2_char* url;  // null or a block of its own
    std::uint8_t isNew;
};

// An entry of the list built for the inbox UI; an array of them ends with
// an entry whose text is null.
struct InboxListItem {
    std::uint16_t index;    // record of the SI (group 77) or SL (group 224)
    std::uint8_t isNew;
    std::uint8_t openable;  // SL: 1; SI: 1 when its href is not empty
    std::uint8_t action;
    std::uint8_t isSl;      // 1 SL, 0 SI
    InboxDate date;         // SL: its date; SI: its created date
    ucs2_char* text;        // its title (a block of its own)
};

// ---- Store layout ----

constexpr std::uint8_t INBOX_SI_GROUP = 77;
constexpr std::uint8_t INBOX_SL_GROUP = 224;
constexpr std::uint16_t INBOX_SI_HEAD_RECORD = 0;
constexpr std::uint16_t INBOX_SI_END = 0xFFFF;  // end of the list
constexpr std::uint16_t INBOX_SI_MAX = 10;
constexpr std::uint16_t INBOX_SL_MAX = 10;
// Longest strings kept, in characters.
constexpr std::uint32_t INBOX_HREF_MAX = 255;
constexpr std::uint32_t INBOX_SI_ID_MAX = 255;
constexpr std::uint32_t INBOX_SI_TEXT_MAX = 160;
constexpr std::uint32_t INBOX_SL_URL_MAX = 255;
// Stored record sizes: fixed part and the longest record.
constexpr std::uint32_t INBOX_SI_RECORD_FIXED = 26;
constexpr std::uint32_t INBOX_SI_RECORD_MAX =
    INBOX_SI_RECORD_FIXED + 2 * (INBOX_HREF_MAX + INBOX_SI_TEXT_MAX + INBOX_SI_ID_MAX);
constexpr std::uint32_t INBOX_SL_RECORD_FIXED = 12;
constexpr std::uint32_t INBOX_SL_RECORD_MAX = INBOX_SL_RECORD_FIXED + 2 * INBOX_SL_URL_MAX;

// Results of the SI and SL operations.
enum : std::uint8_t {
    INBOX_OK = 0,
    INBOX_END = 1,        // end of the list, or not found
    INBOX_NO_SPACE = 2,
    INBOX_PMM_ERROR = 3,  // permanent memory failed
};
// Results of InboxSl_Add.
enum : std::uint8_t {
    INBOX_SL_ADD_ERROR = 3,
    INBOX_SL_ADD_REPLACED = 6,    // stored in place of an SL with the same URL
    INBOX_SL_ADD_NOT_STORED = 7,
    INBOX_SL_ADD_STORED = 8,
};

// ---- Dates ----

// 0 when a is earlier, 1 when later, 2 when equal (year, month, day, hour,
// minute, second in that order).
std::uint8_t InboxDate_Compare(const InboxDate* a, const InboxDate* b);
// Years up to 2050, months 1 to 12, days within the month, hours up to 23,
// minutes and seconds up to 59.
bool InboxDate_IsValid(const InboxDate* date);

// ---- SI list (group 77) ----

// New records, all fields 0 (an SI's next 0xFFFF); null when out of memory.
InboxSi* InboxSi_New();
// The number of SIs (the head not counted).
std::uint16_t InboxSi_Count();
// The head index; INBOX_END when the list is empty.
std::uint8_t InboxSi_HeadGet(std::uint16_t* index);
std::uint8_t InboxSi_HeadSet(std::uint16_t index);
// The stored `next` of a record (read, change and write back).
std::uint8_t InboxSi_NextGet(std::uint16_t index, std::uint16_t* next);
std::uint8_t InboxSi_NextSet(std::uint16_t index, std::uint16_t next);
// A new record read from the store; INBOX_END for index 0 or 0xFFFF. *si is
// null unless INBOX_OK.
std::uint8_t InboxSi_Read(std::uint16_t index, InboxSi** si);
// Writes the record again with the fields of `si`, keeping its stored next.
std::uint8_t InboxSi_Rewrite(std::uint16_t index, const InboxSi* si);
// Creates a record and links it at the end of the list; its index in
// *index when given. INBOX_NO_SPACE when the group is full.
std::uint8_t InboxSi_Append(const InboxSi* si, std::uint16_t* index = nullptr);
// Unlinks the record (the head or its predecessor takes its next) and
// deletes it.
std::uint8_t InboxSi_Delete(std::uint16_t index);
// Deletes every SI whose expiry date is set and earlier than now.
std::uint8_t InboxSi_PurgeExpired(const InboxDate* now);
// The si-id rules for a new SI with an si-id: stored SIs with the same
// si-id are deleted (the new one deletes, or was created later), or the new
// one is marked discarded (action INBOX_SI_DISCARDED) when it was not
// created later than a stored one.
std::uint8_t InboxSi_ReplaceById(InboxSi* si);
// The list item of an SI stored at `index` (its text a new block).
// INBOX_NO_SPACE when out of memory.
std::uint8_t InboxSi_SummaryMake(const InboxSi* si, std::uint16_t index, InboxListItem* item);
void InboxSi_Free(InboxSi* si);

// ---- SL store (group 224) ----

InboxSl* InboxSl_New();
std::uint16_t InboxSl_Count();
std::uint16_t InboxSl_CountByAction(std::uint8_t action);
// The indexes of every SL with an execute action (cache 0) or with the
// action cache (cache 1), in record order; at most `capacity` of them. The
// number found.
std::uint16_t InboxSl_IndexList(std::uint8_t cache, std::uint16_t* indexes, std::uint16_t capacity);
std::uint8_t InboxSl_Read(std::uint16_t index, InboxSl** sl);
std::uint8_t InboxSl_Delete(std::uint16_t index);
std::uint8_t InboxSl_NewFlagSet(std::uint16_t index, std::uint8_t value);
// Deletes the first SL with that action and URL; INBOX_END when none.
std::uint8_t InboxSl_DeleteByUrl(std::uint8_t action, const ucs2_char* url);
// A copy of the SL with that action and the earliest date (the first found
// among equal dates), and its index when asked; INBOX_END when none.
std::uint8_t InboxSl_OldestByAction(std::uint8_t action, InboxSl** sl, std::uint16_t* index = nullptr);
// Stores a new SL by the add rules: INBOX_SL_ADD_STORED,
// INBOX_SL_ADD_REPLACED, INBOX_SL_ADD_NOT_STORED or INBOX_SL_ADD_ERROR; its
// index in *index when stored.
std::uint8_t InboxSl_Add(const InboxSl* sl, std::uint16_t* index = nullptr);
// The list item of an SL stored at `index`.
std::uint8_t InboxSl_SummaryMake(const InboxSl* sl, std::uint16_t index, InboxListItem* item);
void InboxSl_Free(InboxSl* sl);

// Frees a list with its titles (null: none).
void InboxList_Free(InboxListItem* items);

// ---- Whole store ----

// Clears groups 77 and 224 and writes an empty list head.
std::uint8_t Inbox_StoreReset();
// Resets the store when group 77 holds no record or its head cannot be
// read (run when the inbox server is created).
std::uint8_t Inbox_StoreCheck();

// ---- Stored bytes ----

// The record of stored bytes (a group 77 SI record, a group 224 SL record),
// read within `length`; false for bytes that are no such record. The
// strings of *si or *sl are new blocks; the record is zeroed first.
bool InboxSi_Decode(const std::uint8_t* bytes, std::uint32_t length, InboxSi* si);
bool InboxSl_Decode(const std::uint8_t* bytes, std::uint32_t length, InboxSl* sl);

// ---- Settings ----

// Byte 5 (service messages accepted when not 0) and byte 6 (automatic
// handling of execute-high and cache loadings at 1) of the environment
// settings. 0 on success.
std::uint8_t InboxSett_Read(std::uint8_t* serviceMessagesOn, std::uint8_t* autoSlOn);
// Writes both at once: the low byte of `settings` into byte 5, the high byte
// into byte 6; the rest of the record stays. 0 on success.
std::uint8_t InboxSett_Write(std::uint16_t settings);
