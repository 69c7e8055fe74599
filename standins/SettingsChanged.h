// Stand-in for the general settings store GarbageSrv (resource 0x7A), for
// tests: created in one of the test's tasks, it keeps the records the phone's
// applications read and write and sends the change indication
// {0, 0x01, record, data...} (0x7A01) to its subscribers after every write.
// Records kept: 1 (a stored text, empty at first), the start-up items 16
// (the second start-up text, UCS-2) and 37 (the start-up picture, 32-bit
// big-endian), both empty at first, 12 (32-bit big-endian: the
// life timer, also the total call time) and the call applications' records
// 0 (selected line), 4 (speed dialling), 5 (any-key answer), 6 (number
// format), 8 (16-bit closed user group), 9 (caller identity), 10 (automatic
// redial), 11 (33 bytes of call time counters), 13 (call summary note), 17
// (alternate line service), and the phonebook's record 14 (list view), all
// of them zero until written or set by a test, and the stored volume
// levels 32 to 36 (one byte each, 4 until written); record 6 is also the display
// language the phonebook's view selection reads.
// The read request {t, 0x02, record} is answered {t, 0x03, record, status,
// data...}; the write request {t, 0x04, record, data...} is answered
// {t, 0x05, record, status} and, when the status is 0, stores the bytes and
// indicates the change. Requests for other records are only recorded.
// Layouts in server_messages.h. Deleted by the issue that builds the settings
// store.
#pragma once

#include <cstdint>
#include <vector>

void* settings_changed_standin_create(std::uint16_t object);
void settings_changed_standin_delete();
// Sends the indication {0, 0x01, setting, value} (the record is not
// changed); to be called in the store's task.
void settings_changed_standin_send(std::uint8_t setting, std::uint8_t value);

// ---- The records (any task; the store answers in its own) ----
constexpr std::uint8_t GARBAGE_ITEM_TEXT = 1;
constexpr std::uint8_t GARBAGE_ITEM_TEXT_2 = 16;
constexpr std::uint8_t GARBAGE_ITEM_PICTURE = 37;
constexpr std::uint8_t GARBAGE_ITEM_LIFE_TIMER = 12;
constexpr std::uint8_t GARBAGE_ITEM_CALLER_IDENTITY = 9;
constexpr std::uint8_t GARBAGE_RECORD_LINE = 0;
constexpr std::uint8_t GARBAGE_RECORD_SPEED_DIAL = 4;
constexpr std::uint8_t GARBAGE_RECORD_ANY_KEY_ANSWER = 5;
constexpr std::uint8_t GARBAGE_RECORD_NUMBER_FORMAT = 6;
constexpr std::uint8_t GARBAGE_RECORD_CUG = 8;
constexpr std::uint8_t GARBAGE_RECORD_REDIAL = 10;
constexpr std::uint8_t GARBAGE_RECORD_CALL_TIMERS = 11;
constexpr std::uint8_t GARBAGE_RECORD_TOTAL_CALL_TIME = 12;
constexpr std::uint8_t GARBAGE_RECORD_CALL_SUMMARY = 13;
constexpr std::uint8_t GARBAGE_RECORD_ALS = 17;
constexpr std::uint8_t GARBAGE_RECORD_PB_VIEW = 14;
// The volume application's and volume bar's stored levels (one byte, 0 to
// 9; 4 at first): the speech volume of the audio mode families (32, 33,
// 34, 36) and the media players' tone level (35).
constexpr std::uint8_t GARBAGE_ITEM_VOLUME_32 = 32;
constexpr std::uint8_t GARBAGE_ITEM_VOLUME_33 = 33;
constexpr std::uint8_t GARBAGE_ITEM_VOLUME_34 = 34;
constexpr std::uint8_t GARBAGE_ITEM_VOLUME_35 = 35;
constexpr std::uint8_t GARBAGE_ITEM_VOLUME_36 = 36;
constexpr std::uint8_t GARBAGE_VOLUME_DEFAULT = 4;
// True for the records the store keeps.
bool settings_store_standin_keeps(std::uint8_t record);
// The data bytes the read answer carries from byte 4 and the status of both
// answers (byte 3; 0 read or written). Silent: no indication is sent.
void settings_store_standin_item_set(std::uint8_t item, const std::vector<std::uint8_t>& value,
                                     std::uint8_t status = 0);
std::vector<std::uint8_t> settings_store_standin_item(std::uint8_t item);
// Stores the data of a kept record and indicates the change as a write would;
// to be called in the store's task. False for a record not kept or before
// the store runs.
bool settings_store_standin_item_change(std::uint8_t item, const std::vector<std::uint8_t>& value);
// Every request that reached the store, in order.
std::vector<std::vector<std::uint8_t>> settings_store_standin_requests();
// Every change indication the store sent, in order.
std::vector<std::vector<std::uint8_t>> settings_store_standin_indications();
// Forgets the requests and indications kept so far (the records stay).
void settings_store_standin_forget_requests();
// Every record back to its first content (records 1, 16 and 37 empty, the
// volume levels 4, the others zero),
// all with status 0; the record of requests and indications cleared.
void settings_store_standin_reset();
