// Stand-in for the general settings store GarbageSrv (resource 0x7A), for
// tests: created in one of the test's tasks, it sends the indication
// {0, 0x01, setting, value} when asked, and it keeps items 1 (a stored
// text) and 12 (the life timer) as a test sets them, item 9 (the
// caller identity setting: one byte, 0 until a test sets it) and the
// call applications' items 0 (the selected line), 8 (the closed user group
// setting, two bytes) and 17 (line 2 supported), 0 until a test or a write
// sets them: the read request
// {t, 0x02, item} is answered {t, 0x03, item, status, value bytes}, the
// write request {t, 0x04, item, value bytes} stores the bytes and is
// answered {t, 0x05, item, status}. Requests for other items are only
// recorded. Layouts in server_messages.h. Deleted by the issue that builds
// the settings store.
#pragma once

#include <cstdint>
#include <vector>

void* settings_changed_standin_create(std::uint16_t object);
void settings_changed_standin_delete();
void settings_changed_standin_send(std::uint8_t setting, std::uint8_t value);

// ---- Items 0, 1, 8, 9, 12 and 17 (any task; the store answers in its own) ----
constexpr std::uint8_t GARBAGE_ITEM_TEXT = 1;
constexpr std::uint8_t GARBAGE_ITEM_LIFE_TIMER = 12;
constexpr std::uint8_t GARBAGE_ITEM_CALLER_IDENTITY = 9;
constexpr std::uint8_t GARBAGE_ITEM_SELECTED_LINE = 0;
constexpr std::uint8_t GARBAGE_ITEM_CUG = 8;
constexpr std::uint8_t GARBAGE_ITEM_LINE2_SUPPORTED = 17;
// The value bytes the read answer carries from byte 4 and the status of
// both answers (byte 3 of the read answer; 0 available).
void settings_store_standin_item_set(std::uint8_t item, const std::vector<std::uint8_t>& value,
                                     std::uint8_t status = 0);
std::vector<std::uint8_t> settings_store_standin_item(std::uint8_t item);
// Every request that reached the store, in order.
std::vector<std::vector<std::uint8_t>> settings_store_standin_requests();
// Items 1 and 12 empty, items 0, 9 and 17 {0}, item 8 {0, 0}, all with
// status 0; the record of requests cleared.
void settings_store_standin_reset();
