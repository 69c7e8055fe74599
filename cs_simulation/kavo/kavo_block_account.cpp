/*
 * Keeps the blocks allocated from a block set in a circular doubly linked list whose head is the
 * newest node, and updates the set's counters with each change to the list. A single walk position
 * serves all records: the record walked last and the number of nodes returned are globals, while
 * the next node to return is the record's own cursor. Removal and deletion therefore also adjust
 * the walk. The port reads at the end share no state with the registry.
 */
#include "kavo_block_account.h"

#include <new>

#include "SimOS.h"
#include "os_mem.h"

namespace {

// The walk's position, for the whole registry.
const KavoBlockAccount* g_walked = nullptr;
// Nodes returned so far in the walk of g_walked; it restarts at 0 when another record is walked.
unsigned g_returned = 0;

// The member pointer selects the counter, so the four getters share one treatment of null: no
// output pointer gives 0 with nothing written.
int Counter(const KavoBlockAccount* record, std::uint16_t* out, std::uint16_t KavoBlockAccount::*field) {
    if (!out) return 0;
    *out = record ? record->*field : 0;
    return record ? 1 : 0;
}

}  // namespace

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

int kavo_block_account_add(KavoBlockAccount* record, int, std::uint16_t owner, void* block, std::uint16_t size) {
    if (!record) return 0;
    auto* node = new (std::nothrow) KavoBlockAccountNode{block, owner, size, nullptr, nullptr};
    if (!node) return 0;
    // head->previous is the oldest node, so the new one goes between oldest and head. The oldest
    // node must be linked through head->previous before that pointer is overwritten.
    if (KavoBlockAccountNode* head = record->head) {
        node->next = head;
        node->previous = head->previous;
        head->previous->next = node;
        head->previous = node;
    } else {
        node->next = node->previous = node;
    }
    record->head = node;
    ++record->allocated;
    --record->free;
    record->requested += size;
    ++record->additions;
    return 1;
}

int kavo_block_account_remove(KavoBlockAccount* record, int, void* block) {
    if (!record || !record->head) return 0;
    KavoBlockAccountNode* node = record->head;
    // The count bounds the search because a ring has no end: with three nodes and no match, three
    // steps lead back to the head, and the test below then fails to match.
    for (unsigned i = 0; i < record->allocated && node->block != block; ++i) node = node->next;
    if (node->block != block) return 1;
    // A node that is its own neighbour is the last one, and the list becomes empty.
    KavoBlockAccountNode* next = node->next == node ? nullptr : node->next;
    // A walk never goes on from a node that is gone: it goes on from the next
    // one, or ends when that one is the head it started from.
    if (record->cursor == node) record->cursor = next == record->head ? nullptr : next;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    if (record->head == node) record->head = next;
    --record->allocated;
    ++record->free;
    record->requested -= node->size;
    if (record->allocated == 0) {
        record->head = nullptr;
        record->cursor = nullptr;
    }
    delete node;
    return 1;
}

int kavo_block_account_allocated(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Counter(record, out, &KavoBlockAccount::allocated);
}
int kavo_block_account_free(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Counter(record, out, &KavoBlockAccount::free);
}
int kavo_block_account_size(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Counter(record, out, &KavoBlockAccount::size);
}
int kavo_block_account_count(KavoBlockAccount* record, int, std::uint16_t* out) {
    return Counter(record, out, &KavoBlockAccount::count);
}

int kavo_block_account_next(KavoBlockAccount* record, int, std::uint16_t* owner, void** block, std::uint16_t* size) {
    if (owner) *owner = 0;
    if (block) *block = nullptr;
    if (size) *size = 0;
    if (!record) return 0;
    if (record != g_walked) {
        g_walked = record;
        record->cursor = record->head;
        g_returned = 0;
    }
    if (g_returned >= record->allocated || !record->cursor) return 0;
    const KavoBlockAccountNode* node = record->cursor;
    if (owner) *owner = node->owner;
    if (block) *block = node->block;
    // A node added during a walk becomes the head, where the walk ends, so that walk does not
    // return it.
    if (size) *size = node->size;
    // Back at the head the walk has gone round.
    record->cursor = node->next == record->head ? nullptr : node->next;
    ++g_returned;
    return 1;
}

void kavo_block_account_delete(KavoBlockAccount* record) {
    if (!record) return;
    // A later record could get the same address; forgetting this one makes its walk start afresh.
    if (g_walked == record) g_walked = nullptr;
    while (record->head) kavo_block_account_remove(record, 0, record->head->block);
    delete record;
}

std::uint8_t kavo_port_byte_read(SimHandle port) {
    // Stays 0 when the read stores nothing, so that is the result then.
    std::uint8_t byte = 0;
    std::uint32_t length = 1;
    HWInput(port, &length, &byte);
    return byte;
}

std::uint8_t kavo_port_byte_read_second(SimWord, SimHandle port) { return kavo_port_byte_read(port); }
