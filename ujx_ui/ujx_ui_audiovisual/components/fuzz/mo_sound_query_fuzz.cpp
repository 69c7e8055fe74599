// Bytes of any content described in memory and asked of the sound class:
// the answer is one of its type codes, the bytes are still all there, and
// the descriptor is released once with its source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "MO_base.h"
#include "mo_objects.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {
int g_freed = 0;
void Freed(void*) { ++g_freed; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    if (!ready || size > 0x10000) return 0;
    g_freed = 0;
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(data, static_cast<std::uint32_t>(size), Freed);
    if (!d) return 0;
    CM_Source* s = CM_Source_Create(&d->id);
    if (!s) return 0;
    const OocWord type =
        ooc_send2(const_cast<OocClass*>(&SoundMediaObject_Class), MO_ACCEPT_SOURCE, ooc_ptr(s), 0);
    if (type != MO_TYPE_NONE && type != MO_TYPE_TONE_SEQUENCE && type != MO_TYPE_MIDI_FORMAT0 &&
        type != MO_TYPE_MIDI_FORMAT1 && type != MO_TYPE_NOT_YET)
        std::abort();
    if (size) {
        std::uint8_t first = 0;
        if (CM_Source_Peek(s, &first, 1) != 1 || first != data[0]) std::abort();
    }
    ooc_send0(s, OOC_DELETE);
    if (g_freed != 1) std::abort();
    return 0;
}
