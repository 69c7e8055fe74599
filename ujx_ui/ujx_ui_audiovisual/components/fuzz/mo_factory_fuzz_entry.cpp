// Arbitrary content before the media object factory: the first byte gives
// the caller's type code, the second how many bytes arrive in the first
// fragment of a source that is still growing. The content in memory goes
// through MO_create_for_source; the first fragment alone through
// MO_find_class_for_source. Whatever object comes back answers its verbs
// and properties and is deleted with its source.
#include "mo_factory_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "MO_base.h"
#include "mo_objects.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {

int g_freed = 0;
void Freed(void*) { ++g_freed; }

void Exercise(void* object) {
    if (!object) return;
    for (OocWord kind = 0; kind <= 4; ++kind) {
        MO_VERB* verbs = nullptr;
        ooc_send2(object, MO_GET_VERBS, ooc_ptr(&verbs), kind);
        if (verbs) os_block_dealloc(verbs);
    }
    ooc_send2(object, MO_SET_PROPERTY, 2, 1);
    ooc_send1(object, MO_GET_PROPERTY, 19);
    ooc_send0(object, OOC_DELETE);
}

}  // namespace

int mo_factory_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static const bool memory = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)memory;
    if (size < 2 || size > 0x10000) return 0;
    const std::uint32_t type = data[0];
    const std::size_t first = data[1] < size - 2 ? data[1] : size - 2;
    const std::uint8_t* content = data + 2;
    const auto length = static_cast<std::uint32_t>(size - 2);

    g_freed = 0;
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(content, length, Freed);
    if (!d) return 0;
    const CM_SourceId id = d->id;
    Exercise(MO_create_for_source(type, &id));
    if (g_freed != 1) std::abort();  // the descriptor goes with its only source

    const CM_SourceId plain{1, CM_SOURCE_NONE};
    CM_Source* growing = CM_Source_New(nullptr, 0, &plain);
    if (!growing) return 0;
    if (first) {
        auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(first)));
        std::memcpy(bytes, content, first);
        CM_Source_Write(growing, CM_Fragment_Init(nullptr, bytes, static_cast<std::uint32_t>(first), 0, nullptr));
    }
    Exercise(MO_find_class_for_source(type, growing));
    return 0;
}
