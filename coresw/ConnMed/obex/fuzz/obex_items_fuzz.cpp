// The unpacker of resource 0x36 messages over arbitrary bytes: every record
// type's unpack, the items stored into a header set and turned back into a
// message, then everything freed. The message lies in a buffer of exactly
// its size, so that a read past it shows under the sanitizers.
#include "obex_items_fuzz.h"

#include <cstdlib>
#include <vector>

#include "kmf_msg.h"
#include "obex_headers.h"
#include "os_mem.h"

namespace {

void memory_init() {
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)done;
}

// The set's headers as a status message, freed again.
void Repack(ObexHeaderSet* set) {
    const unsigned n = obex_header_set_count(set);
    ObexStdRec rec{};
    rec.head[7] = static_cast<std::uint8_t>(n);
    rec.items = obex_header_set_to_items(n, set, OBEX_SELECT_ALL);
    CM_KMFMes_Free(obex_std_pack(0x0D, &rec));
    obex_items_free(rec.items, n);
}

void Take(ObexHeaderSet* set, unsigned count, const ObexHeaderItem* items) {
    for (unsigned i = 0; i < count; ++i) {
        // Every value is read whole: a short block shows.
        volatile std::uint8_t sink = 0;
        for (unsigned j = 0; j < items[i].value_length; ++j) sink = static_cast<std::uint8_t>(sink ^ items[i].value[j]);
        (void)sink;
    }
    obex_header_set_from_items(set, count, items);
}

}  // namespace

int obex_items_fuzz_one(const std::uint8_t* data, std::size_t size) {
    memory_init();
    // A KMF payload is at most 65533 bytes.
    const std::size_t n = size > 65533 ? 65533 : size;
    const std::vector<std::uint8_t> msg(data, data + n);
    const std::uint8_t* p = msg.empty() ? nullptr : msg.data();
    const auto length = static_cast<std::uint32_t>(n);
    const std::size_t live = os_live_blocks_for_test().size();
    int taken = 0;
    ObexHeaderSet set{};

    ObexShortRec* s = obex_short_new();
    if (obex_short_unpack(p, length, s)) {
        ++taken;
        Take(&set, s->head[3], s->items);
        CM_KMFMes_Free(obex_short_pack(s->head[1], s));
    }
    obex_short_free(&s);

    ObexStdRec* r = obex_std_new();
    if (obex_std_unpack(p, length, r)) {
        ++taken;
        Take(&set, r->head[7], r->items);
        CM_KMFMes_Free(obex_std_pack(r->head[1], r));
    }
    obex_std_free(&r);

    ObexConnectRec* c = obex_connect_new();
    if (obex_connect_unpack(p, length, c)) {
        ++taken;
        Take(&set, c->count, c->items);
        CM_KMFMes_Free(obex_connect_pack(c->message, c));
    }
    obex_connect_free(&c);

    Repack(&set);
    obex_header_set_reset(&set);
    // Nothing is kept: a leak of a value block or an item array shows.
    if (os_live_blocks_for_test().size() != live) std::abort();
    return taken;
}
