/*
 * Keeps one sorted block of icon entries behind a global pointer and turns an icon id into its
 * position there. The first lookup builds the block if nothing has done so yet. Building and
 * freeing take the same mutex, while lookups only load the pointer atomically and scan without the
 * lock.
 */
#include "cldr_icon.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "host/fatal.h"
#include "os_mem.h"

CldrIconEntry* cldr_icon_table = nullptr;

namespace {

std::mutex g_build;

void Add(CldrIconEntry* table, unsigned& index, const CldrIconEntry& e) { table[index++] = e; }

}  // namespace

void srvcldr_icon_table_build() {
    std::lock_guard<std::mutex> lock(g_build);
    // Checked under the lock, so of two tasks that both found no table the second finds the first
    // one's and allocates nothing.
    if (std::atomic_ref<CldrIconEntry*>(cldr_icon_table).load()) return;
    auto* table = static_cast<CldrIconEntry*>(os_block_alloc(CLDR_MAX_ICON_ENTRY_IDX * sizeof(CldrIconEntry)));
    HOST_ASSERT(table != nullptr);
    unsigned index = 0;
    Add(table, index, {0x8000005E, "icon_indi_cale_appointment", 1645, 1611, 0x0001, 1});
    Add(table, index, {0x8000005D, "icon_indi_cale_call", 1643, 1580, 0x0002, 2});
    Add(table, index, {0x8000005C, "icon_indi_cale_birthday", 1642, 1578, 0x0004, 3});
    Add(table, index, {0x8000005F, "icon_indi_cale_reminder", 1644, 1583, 0x0008, 4});
    Add(table, index, {0x80000084, "IKX_LIST_REMINDER_NOTE", 245, 242, 0x0200, 5});
    HOST_ASSERT(index == CLDR_MAX_ICON_ENTRY_IDX && "index == CLDR_MAX_ICON_ENTRY_IDX");
    // Positions come from this sort: order 5 (0x80000084) ends at index 4.
    std::stable_sort(table, table + index,
                     [](const CldrIconEntry& a, const CldrIconEntry& b) { return a.order < b.order; });
    // Stored only after filling and sorting, so a lookup without the lock sees null or a finished
    // table.
    std::atomic_ref<CldrIconEntry*>(cldr_icon_table).store(table);
}

void srvcldr_icon_table_free() {
    std::lock_guard<std::mutex> lock(g_build);
    CldrIconEntry* table = std::atomic_ref<CldrIconEntry*>(cldr_icon_table).exchange(nullptr);
    os_block_dealloc(table);
}

std::uint8_t cldr_icon_index_get(std::uint32_t icon) {
    if (icon == 255) return 0;
    const CldrIconEntry* table = std::atomic_ref<CldrIconEntry*>(cldr_icon_table).load();
    if (!table) {
        srvcldr_icon_table_build();
        table = std::atomic_ref<CldrIconEntry*>(cldr_icon_table).load();
    }
    for (std::uint8_t i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
        if (table[i].icon == icon) return i;
    return CLDR_ICON_NONE;
}
