/*
 * A described buffer waits in a slot of a fixed table, and the slot's index is the number in the
 * returned id. Constructing a source with that id takes the description out of the table and
 * writes the buffer as one fragment. The free callback travels with it and runs when the fragment
 * is released, or at once if no fragment is made.
 */
#include "RamSource.h"

#include <mutex>

#include "os_mem.h"

namespace {

struct Description {
    const void* buffer;
    std::uint32_t size;
    RAM_Source_FreeBuffer free_buffer;
    bool used;
};

std::mutex g_mutex;
Description g_slots[RAM_SOURCE_SLOTS];

// The fragment over the buffer: its own record only; the buffer goes to
// the free callback.
struct RamFragment {
    CM_Fragment fragment;
    RAM_Source_FreeBuffer free_buffer;
};

void ReleaseFragment(CM_Fragment* f) {
    // The cast back works because the fragment is the first member of RamFragment.
    auto* r = reinterpret_cast<RamFragment*>(f);
    if (r->free_buffer) r->free_buffer(const_cast<std::uint8_t*>(f->data));
    os_block_dealloc(r);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RAM_Source_Class, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    const auto* source_id = ooc_as<const CM_SourceId>(a3);
    Description d{};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (source_id && source_id->number < RAM_SOURCE_SLOTS && g_slots[source_id->number].used) {
            d = g_slots[source_id->number];
            // The slot is emptied as it is read, so one description serves one source and the
            // index can be used again.
            g_slots[source_id->number] = Description{};
        }
    }
    // An unknown or already taken id leaves d unused and gives an ended source of length 0. A
    // described buffer of size 0 ends the same way, but its callback runs here.
    if (!d.used || d.size == 0) {
        if (d.used && d.free_buffer) d.free_buffer(const_cast<void*>(d.buffer));
        CM_Source_SetLength(s, 0);
        CM_Source_EndOfData(s);
        return ooc_ptr(o);
    }
    auto* r = static_cast<RamFragment*>(os_block_alloc(sizeof(RamFragment)));
    if (r) {
        CM_Fragment_Init(&r->fragment, static_cast<const std::uint8_t*>(d.buffer), d.size, 0, ReleaseFragment);
        // Set before the write hands the fragment over, since ReleaseFragment reads it.
        r->free_buffer = d.free_buffer;
        CM_Source_SetLength(s, d.size);
        CM_Source_Write(s, &r->fragment);
    } else {
        CM_Source_SetLength(s, 0);
        // Without a fragment nothing else would give the buffer back.
        if (d.free_buffer) d.free_buffer(const_cast<void*>(d.buffer));
    }
    CM_Source_EndOfData(s);
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {0, nullptr}};

}  // namespace

const OocClass RAM_Source_Class = {&RAM_Source_Class, &CM_Source_Class, kEvents, 1, sizeof(CM_Source), "RAM_Source"};

CM_SourceId RAM_Source_describe_buffer(const void* buffer, std::uint32_t size, RAM_Source_FreeBuffer free_buffer) {
    CM_Source_RegisterCategory(RAM_SOURCE_CATEGORY, &RAM_Source_Class);
    // A null buffer is refused only with a non-zero size; null with size 0 still takes a slot.
    if (!buffer && size) return CM_SourceId{0, CM_SOURCE_NONE};
    std::lock_guard<std::mutex> lock(g_mutex);
    for (unsigned i = 0; i < RAM_SOURCE_SLOTS; ++i)
        if (!g_slots[i].used) {
            g_slots[i] = Description{buffer, size, free_buffer, true};
            return CM_SourceId{i, RAM_SOURCE_CATEGORY};
        }
    return CM_SourceId{0, CM_SOURCE_NONE};
}

unsigned ram_source_standin_waiting() {
    std::lock_guard<std::mutex> lock(g_mutex);
    unsigned n = 0;
    for (const Description& d : g_slots) n += d.used ? 1 : 0;
    return n;
}
