// Xarray.
#include "xarray.h"

#include <cstring>

#include "os_mem.h"

namespace {

// Stores elements in linked chunks, so that growing never moves an element and pointers handed out
// stay valid until the array is finalized. The constructor fixes the element and chunk sizes from
// the descriptor and adds the initial elements through Grow. At walks the chain to an index and
// remembers the place; Next continues from there without walking again, so a pass over the array
// begins with At for index 0.
Xarray* X(void* o) { return static_cast<Xarray*>(o); }

std::uint8_t* NextOf(const std::uint8_t* chunk) {
    std::uint8_t* next;
    std::memcpy(&next, chunk, sizeof next);
    return next;
}

OocWord Grow(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Xarray* x = X(o);
    const std::uint32_t n = static_cast<std::uint16_t>(a1);
    const std::uint32_t per = x->desc->per_chunk;
    if (per == 0 || n == 0) return 0;
    // Free places in the last chunk are used first. With 4 per chunk, 6 elements and 5 more
    // wanted, 2 places are free, 3 elements remain, and one new chunk is added.
    const std::uint32_t used = x->count % per;
    std::uint32_t need = 0;
    if (used == 0) need = n;
    else if (n > per - used) need = n - (per - used);
    for (std::uint32_t chunks = (need + per - 1) / per; chunks > 0; --chunks) {
        auto* chunk = static_cast<std::uint8_t*>(os_block_alloc(x->chunk_bytes));
        if (!chunk) return 0;  // the count grows only by what the chunks hold
        // The zeroes also make the link at the start of the chunk null, which ends the chain.
        std::memset(chunk, 0, x->chunk_bytes);
        *x->last_link = chunk;
        x->last_link = reinterpret_cast<std::uint8_t**>(chunk);
    }
    x->count = static_cast<std::uint16_t>(x->count + n);
    return 0;
}

OocWord At(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Xarray* x = X(o);
    const std::uint32_t i = static_cast<std::uint16_t>(a1);
    x->index = static_cast<std::uint16_t>(i);
    if (i >= x->count) return 0;
    const std::uint32_t per = x->desc->per_chunk;
    x->chunk_index = static_cast<std::uint16_t>(i / per);
    // With 4 per chunk, elements of 6 bytes and a link of 8, index 6 is in chunk 1 at offset 8 + 2
    // * 6 = 20.
    x->offset = static_cast<std::uint16_t>(XARRAY_LINK_BYTES + (i % per) * x->element_size);
    std::uint8_t* chunk = x->first;
    for (std::uint32_t k = 0; k < x->chunk_index; ++k) chunk = NextOf(chunk);
    x->current = chunk;
    return reinterpret_cast<OocWord>(chunk + x->offset);
}

OocWord Next(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Xarray* x = X(o);
    // Computed in 32 bits, so index 65535 does not wrap to 0.
    const std::uint32_t i = x->index + 1u;
    if (i >= x->count || !x->current) return 0;
    const std::uint32_t per = x->desc->per_chunk;
    if (i / per == x->chunk_index) {
        x->offset = static_cast<std::uint16_t>(x->offset + x->element_size);
    } else {
        x->current = NextOf(x->current);
        x->chunk_index = static_cast<std::uint16_t>(x->chunk_index + 1);
        x->offset = XARRAY_LINK_BYTES;
    }
    x->index = static_cast<std::uint16_t>(i);
    return reinterpret_cast<OocWord>(x->current + x->offset);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Xarray_Class, o, id, a1, a2, a3);
    Xarray* x = X(o);
    // Only the pointer is kept: the descriptor must outlive the array.
    x->desc = reinterpret_cast<const XARRAY_DESC*>(a2);
    x->first = x->current = nullptr;
    x->last_link = &x->first;
    x->count = x->chunk_index = x->offset = x->index = 0;
    std::uint32_t size = x->desc->element_size;
    // An element of 5 bytes takes 6 with alignment 2 and 8 with alignment 4.
    if (x->desc->alignment == 2) size = (size + 1) & ~1u;
    else if (x->desc->alignment == 4) size = (size + 3) & ~3u;
    x->element_size = static_cast<std::uint16_t>(size);
    x->chunk_bytes = static_cast<std::uint16_t>(x->desc->per_chunk * size + XARRAY_LINK_BYTES);
    Grow(o, XARRAY_GROW, x->desc->initial, 0, 0);
    return reinterpret_cast<OocWord>(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Xarray* x = X(o);
    for (std::uint8_t* chunk = x->first; chunk;) {
        // The link lies inside the chunk, so it is read before the chunk is freed.
        std::uint8_t* next = NextOf(chunk);
        os_block_dealloc(chunk);
        chunk = next;
    }
    x->first = x->current = nullptr;
    return ooc_send_super(&Xarray_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {XARRAY_GROW, Grow},
                            {XARRAY_AT, At},               {XARRAY_NEXT, Next},         {0, nullptr}};

}  // namespace

const OocClass Xarray_Class = {&Xarray_Class, &Object_Class, kEvents, 5, sizeof(Xarray), "Xarray"};
