// The block allocation registry of the runtime's OS tracing: one record per
// block set of the phone allocator with its counters and the blocks now
// allocated from it (the allocating task, the block, the requested size),
// newest first; and the one-byte port reads of the trace switches and the
// report trigger. The callers serialise the calls (the hooks' account lock).
#pragma once

#include <cstdint>

#include "SimTypes.h"

struct KavoBlockAccountNode {
    void* block;
    std::uint16_t owner;  // the allocating task's index
    std::uint16_t size;   // requested
    KavoBlockAccountNode* next;
    KavoBlockAccountNode* previous;
};

struct KavoBlockAccount {
    std::uint16_t set;
    std::uint16_t count;      // blocks of the set
    std::uint16_t size;       // block size of the set
    std::uint16_t allocated;  // nodes in the list
    std::uint16_t free;
    std::uint32_t requested;  // sum of the listed requested sizes
    std::uint32_t additions;  // blocks ever added
    KavoBlockAccountNode* head;  // the newest node; the list is circular
    KavoBlockAccountNode* cursor;
};

// Allocates and fills the record of block set `set` (its count and size from
// the kernel's table). 1; 0 with *record none when memory is short or the
// set is unknown.
int kavo_block_account_create(KavoBlockAccount** record, std::uint16_t set);
// Lists `block` in front of the head. 1; 0 (record unchanged) when the node
// cannot be allocated or there is no record.
int kavo_block_account_add(KavoBlockAccount* record, int unused, std::uint16_t owner, void* block,
                           std::uint16_t size);
// Unlists the first node of `block`. 0 for a record without nodes; 1
// otherwise, also when the block was not listed.
int kavo_block_account_remove(KavoBlockAccount* record, int unused, void* block);
// The counters: 1; a missing record gives 0 and 0.
int kavo_block_account_allocated(KavoBlockAccount* record, int unused, std::uint16_t* out);
int kavo_block_account_free(KavoBlockAccount* record, int unused, std::uint16_t* out);
int kavo_block_account_size(KavoBlockAccount* record, int unused, std::uint16_t* out);
int kavo_block_account_count(KavoBlockAccount* record, int unused, std::uint16_t* out);
// The walk: asked for another record than the one walked last, it starts at
// that record's head. Gives each listed block once, newest first, with 1;
// then zeros and 0, also when asked again for the same record.
int kavo_block_account_next(KavoBlockAccount* record, int unused, std::uint16_t* owner, void** block,
                            std::uint16_t* size);
// Frees a record and its nodes (not done by the tracing, which keeps its
// records for the process).
void kavo_block_account_delete(KavoBlockAccount* record);

// One byte of a runtime port: with the handle as the only argument, and with
// it as the second argument.
std::uint8_t kavo_port_byte_read(SimHandle port);
std::uint8_t kavo_port_byte_read_second(SimWord unused, SimHandle port);
