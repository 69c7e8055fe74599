#include "KavoBlockAccount.h"

#include <new>

#include "os_mem.h"

int kavo_block_account_create(KavoBlockAccount** record, std::uint16_t set) {
    if (!record) return 0;
    *record = nullptr;
    if (set >= OS_BLOCK_SET_COUNT) return 0;
    auto* r = new (std::nothrow) KavoBlockAccount{};
    if (!r) return 0;
    r->set = set;
    r->count = static_cast<std::uint16_t>(os_block_set_table[set].count);
    r->size = static_cast<std::uint16_t>(os_block_set_table[set].size);
    r->free = r->count;
    *record = r;
    return 1;
}

int kavo_block_account_add(KavoBlockAccount* record, int, std::uint16_t task, void* block, std::uint16_t size) {
    if (!record) return 0;
    auto* e = new (std::nothrow) KavoBlockAccountEntry{block, task, size, record->head};
    if (!e) return 0;
    record->head = e;
    ++record->allocated;
    --record->free;
    record->requested += size;
    ++record->allocations;
    return 1;
}

namespace {
void Clear(KavoBlockAccount* record) {
    while (KavoBlockAccountEntry* e = record->head) {
        record->head = e->next;
        delete e;
    }
}
}  // namespace

namespace {
const KavoBlockAccount* g_walked = nullptr;  // the walking iterator's position, process-wide
const KavoBlockAccountEntry* g_at = nullptr;
unsigned g_returned = 0;
}  // namespace

int kavo_block_account_remove(KavoBlockAccount* record, int, void* block) {
    if (!record || !record->head) return 0;
    if (record == g_walked) g_walked = nullptr;  // never walk on from a freed entry
    for (KavoBlockAccountEntry** at = &record->head; *at; at = &(*at)->next) {
        if ((*at)->block != block) continue;
        KavoBlockAccountEntry* e = *at;
        *at = e->next;
        --record->allocated;
        ++record->free;
        record->requested -= e->size;
        delete e;
        if (record->allocated == 0) Clear(record);
        break;
    }
    return 1;
}

namespace {
int Field(KavoBlockAccount* record, std::uint16_t* out, std::uint16_t KavoBlockAccount::*field) {
    if (!out) return 0;
    *out = record ? record->*field : 0;
    return record ? 1 : 0;
}
}  // namespace

int kavo_block_account_allocated(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Field(record, out, &KavoBlockAccount::allocated);
}
int kavo_block_account_size(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Field(record, out, &KavoBlockAccount::size);
}
int kavo_block_account_count(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Field(record, out, &KavoBlockAccount::count);
}

int kavo_block_account_next(KavoBlockAccount* record, int, std::uint16_t* task, void** block, std::uint16_t* size) {
    if (task) *task = 0;
    if (block) *block = nullptr;
    if (size) *size = 0;
    if (!record) return 0;
    if (record != g_walked) {
        g_walked = record;
        g_at = record->head;
        g_returned = 0;
    }
    if (g_returned >= record->allocated || !g_at) {
        g_walked = nullptr;  // the next walk starts at the head again
        return 0;
    }
    if (task) *task = g_at->task;
    if (block) *block = g_at->block;
    if (size) *size = g_at->size;
    g_at = g_at->next;
    ++g_returned;
    return 1;
}
