// The pending slots of the toolkit call and SS modules: a fixed table of
// memory blocks, each holding a request under check with a reference of
// its own to the requester's proxy, the request and its key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"

// Takes the first free slot of `slots` for the request (the slot holds it
// and a duplicate of `requester`); -1 when every slot is taken or there is
// no memory.
template <class Slot, std::size_t N>
int simatk_slot_take(Slot* (&slots)[N], void* requester, std::uint8_t* request, std::uint16_t key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (slots[i]) continue;
        auto* slot = static_cast<Slot*>(os_block_alloc(sizeof(Slot)));
        if (!slot) return -1;
        std::memset(static_cast<void*>(slot), 0, sizeof *slot);
        slot->requester = requester ? ooc_as<void>(ooc_send0(requester, CL_DUPLICATE)) : nullptr;
        slot->request = request;
        slot->key = key;
        slots[i] = slot;
        return static_cast<int>(i);
    }
    return -1;
}

// Frees slot `i` of `slots` (nothing when it is free): the requester's
// reference, the request and the block.
template <class Slot, std::size_t N>
void simatk_slot_free(Slot* (&slots)[N], int i) {
    Slot* slot = slots[i];
    if (!slot) return;
    if (slot->requester) ooc_send0(slot->requester, CL_RELEASE);
    if (slot->request) CM_KMFMes_Free(slot->request);
    os_block_dealloc(slot);
    slots[i] = nullptr;
}
