/*
 * Serves one memory buffer to several content-manager source objects, which find their shared
 * descriptor through a locked handle table. RAM_Source_describe enters a descriptor with a use
 * count of 0; constructing a source raises the count and queues the whole content, and finalizing
 * one lowers it and tears the descriptor down at 0. Requests set on a source go to the
 * descriptor's list, so its other sources see them too. A source whose id finds no descriptor is
 * marked failed and falls back to the base class.
 */
#include "ram_source.h"

#include <mutex>
#include <unordered_map>

#include "os_mem.h"

namespace {

// The live descriptors by handle. Source objects of one descriptor may live
// in different tasks; the table and the use counts change under this lock,
// and callbacks run outside it.
std::mutex g_mutex;
std::unordered_map<std::uint32_t, RAM_SOURCE_DESC*> g_live;
std::uint32_t g_next_handle = 1;

// The live descriptor an id names, or null (the caller holds the lock).
RAM_SOURCE_DESC* Lookup(const CM_SourceId& id) {
    if (id.category != RAM_SOURCE_CATEGORY) return nullptr;
    const auto it = g_live.find(id.number);
    if (it == g_live.end()) return nullptr;
    RAM_SOURCE_DESC* d = it->second;
    return d->id.number == id.number && d->use_count >= 0 ? d : nullptr;
}

// The pointer outlives the lock: it stays valid because the calling source holds a use count until
// its own Finalize.
RAM_SOURCE_DESC* DescriptorOf(const CM_Source* s) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Lookup(s->id);
}

bool Failed(const CM_Source* s) { return (CM_Source_GetStatus(s) & 0x80) != 0; }

// The fragments point into the owner's buffer: only the record goes.
void ReleaseFragmentRecord(CM_Fragment* f) { os_block_dealloc(f); }

// The value goes before the record that holds its release callback; a null callback leaves the
// value alone.
void ReleaseParam(CM_Request* r) {
    if (r->release) r->release(r->data);
    os_block_dealloc(r);
}

// Queues the content from stream position p (below the size) and ends the
// data.
void Queue(CM_Source* s, const RAM_SOURCE_DESC* d, std::uint32_t p) {
    // With size 80, offset 20 and p 5, the fragment covers 75 bytes from buffer index 25 and has
    // stream position 5.
    CM_Fragment* f = CM_Fragment_Init(nullptr, d->buffer, d->size - p, d->offset + p, ReleaseFragmentRecord);
    if (f) CM_Source_Write(s, f);
    CM_Source_EndOfData(s);
}

int Restart(CM_Source* s, std::uint32_t position) {
    const RAM_SOURCE_DESC* d = DescriptorOf(s);
    // With a size of 100, position 99 queues one byte and 100 is refused.
    if (!d || position >= d->size) return 0;
    Queue(s, d, position);
    return 1;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RAM_Source_Class, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    RAM_SOURCE_DESC* d = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        d = Lookup(s->id);
        // Lookup and increment share one lock, so another task's Finalize cannot release the
        // descriptor between them.
        if (d) ++d->use_count;
    }
    if (!d) {
        CM_Source_SetStatus(s, RAM_SOURCE_INVALID);
        return ooc_ptr(o);
    }
    CM_Source_SetLength(s, d->size);
    CM_Source_SetStartPos(s, 0);
    s->restart = Restart;
    Queue(s, d, 0);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CM_Source*>(o);
    RAM_SOURCE_DESC* released = nullptr;
    // A failed source never raised a count, so it must not lower one.
    if (!Failed(s)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        RAM_SOURCE_DESC* d = Lookup(s->id);
        if (d && --d->use_count == 0) {
            d->use_count = -1;
            g_live.erase(d->id.number);
            released = d;
        }
    }
    // The descriptor has left the table, so no other task can find it and the callbacks may call
    // back into this module without deadlock.
    if (released) {
        // The callback gets the pointer given at description, without the offset added; it can be
        // null for empty content.
        if (released->free_buffer) released->free_buffer(const_cast<std::uint8_t*>(released->buffer));
        while (CM_Request* r = released->params) {
            released->params = r->link;
            ReleaseParam(r);
        }
        os_block_dealloc(released);
    }
    return ooc_send_super(&RAM_Source_Class, o, id, a1, a2, a3);
}

// Parameters live in the descriptor, shared by all its source objects. A
// failed source has no descriptor and keeps its own (the base class's).
OocWord GetParam(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CM_Source*>(o);
    const RAM_SOURCE_DESC* d = Failed(s) ? nullptr : DescriptorOf(s);
    if (!d) return ooc_send_super(&RAM_Source_Class, o, id, a1, a2, a3);
    const auto key = static_cast<std::uint32_t>(a1);
    for (const CM_Request* r = d->params; r; r = r->link)
        if (r->key == key) return r->data;
    return 0;
}

OocWord SetParam(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CM_Source*>(o);
    RAM_SOURCE_DESC* d = Failed(s) ? nullptr : DescriptorOf(s);
    const auto* in = ooc_as<const CM_Request>(a1);
    if (!d || !in) return ooc_send_super(&RAM_Source_Class, o, id, a1, a2, a3);
    // `end` points at the link to the current record, so unlinking needs no special case for the
    // head, and after the loop it is the tail link. Setting 5 on keys 3, 5, 4 leaves 3, 4, 5.
    CM_Request** end = &d->params;
    while (*end) {
        if ((*end)->key == in->key) {
            CM_Request* old = *end;
            *end = old->link;
            --d->param_count;
            ReleaseParam(old);
            continue;
        }
        end = &(*end)->link;
    }
    auto* r = static_cast<CM_Request*>(os_block_alloc(sizeof(CM_Request)));
    if (!r) {
        // The value was handed over with the call, so it is released here when no record can hold
        // it; the key's earlier value is already gone.
        if (in->release) in->release(in->data);
        return 0;
    }
    *r = CM_Request{in->key, in->data, nullptr, in->duplicate, in->release};
    *end = r;
    ++d->param_count;
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},
                            {CM_SOURCE_GET_REQUEST, GetParam},
                            {CM_SOURCE_SET_REQUEST, SetParam},
                            {0, nullptr}};

}  // namespace

// The 4 counts the handlers without the terminator. Instances are plain CM_Source objects, as all
// added state is in the descriptor.
const OocClass RAM_Source_Class = {&RAM_Source_Class, &CM_Source_Class, kEvents, 4, sizeof(CM_Source), "RAM_Source"};

RAM_SOURCE_DESC* RAM_Source_describe(const void* buffer, std::uint32_t size, std::uint32_t offset,
                                     RAM_Source_FreeBuffer free_buffer) {
    CM_Source_RegisterCategory(RAM_SOURCE_CATEGORY, &RAM_Source_Class);
    if (!buffer && size) return nullptr;
    auto* d = static_cast<RAM_SOURCE_DESC*>(os_block_alloc(sizeof(RAM_SOURCE_DESC)));
    if (!d) return nullptr;
    *d = RAM_SOURCE_DESC{{0, RAM_SOURCE_CATEGORY}, static_cast<const std::uint8_t*>(buffer), nullptr, 0, size, offset,
                         0, free_buffer};
    std::lock_guard<std::mutex> lock(g_mutex);
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped, as are handles still in the
    // table.
    std::uint32_t handle = g_next_handle++;
    while (handle == 0 || g_live.count(handle)) handle = g_next_handle++;
    d->id.number = handle;
    g_live.emplace(handle, d);
    return d;
}

void RAM_Source_free_buffer(void* buffer) { os_block_dealloc(buffer); }

unsigned RAM_Source_live_descriptors() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<unsigned>(g_live.size());
}
