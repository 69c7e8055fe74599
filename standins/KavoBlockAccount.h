// Stand-in for the network simulation's block-set account records: per block
// set, the counts and a list of the allocated blocks (newest first), with one
// process-wide walking iterator. Deleted once the network simulation is
// built.
#pragma once

#include <cstdint>

struct KavoBlockAccountEntry {
    void* block;
    std::uint16_t task;
    std::uint16_t size;
    KavoBlockAccountEntry* next;
};

struct KavoBlockAccount {
    std::uint16_t set;
    std::uint16_t count;
    std::uint16_t size;
    std::uint16_t allocated;
    std::uint16_t free;
    std::uint32_t requested;
    std::uint32_t allocations;
    KavoBlockAccountEntry* head;
};

int kavo_block_account_create(KavoBlockAccount** record, std::uint16_t set);
int kavo_block_account_add(KavoBlockAccount* record, int unused, std::uint16_t task, void* block,
                           std::uint16_t size);
int kavo_block_account_remove(KavoBlockAccount* record, int unused, void* block);
int kavo_block_account_allocated(KavoBlockAccount* record, int unused, std::uint16_t* out);
int kavo_block_account_size(KavoBlockAccount* record, int unused, std::uint16_t* out);
int kavo_block_account_count(KavoBlockAccount* record, int unused, std::uint16_t* out);
int kavo_block_account_next(KavoBlockAccount* record, int unused, std::uint16_t* task, void** block,
                            std::uint16_t* size);
