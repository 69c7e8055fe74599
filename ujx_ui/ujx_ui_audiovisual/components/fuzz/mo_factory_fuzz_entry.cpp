// Arbitrary content before the media object factory: the first byte gives
// the caller's type code, the second how many bytes arrive in the first
// fragment of a source that is still growing. The classes of the factory's
// table answer their queries on both with type codes they may give; the
// content in memory then goes through MO_create_for_source and the first
// fragment alone through MO_find_class_for_source, unless it is a sound,
// whose object lives on a UI task. Whatever object comes back answers its
// verbs and properties and is deleted with its source.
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

// The table's answers for the source: aborts on one no class gives; false
// when the sound class takes the source.
bool NoSound(CM_Source* source, std::uint32_t type) {
    const auto sound = static_cast<std::uint32_t>(
        ooc_send2(const_cast<OocClass*>(&SoundMediaObject_Class), MO_ACCEPT_SOURCE, ooc_ptr(source), type));
    const auto picture = static_cast<std::uint32_t>(
        ooc_send2(const_cast<OocClass*>(&ZivovOvuvudUVOD_Class), MO_ACCEPT_SOURCE, ooc_ptr(source), type));
    if (sound > MO_TYPE_MIDI_FORMAT1 && sound != MO_TYPE_NOT_YET) std::abort();
    if (picture != MO_TYPE_NONE && picture != MO_TYPE_NOT_YET && (picture < MO_TYPE_PICTURE || picture > MO_TYPE_PICTURE + 5))
        std::abort();
    return sound == MO_TYPE_NONE || sound == MO_TYPE_NOT_YET;
}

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
    CM_Source* probe = CM_Source_Create(&id);
    if (!probe) return 0;
    const bool no_sound = NoSound(probe, type);
    ooc_send0(probe, OOC_DELETE);
    if (g_freed != 1) std::abort();  // the descriptor goes with its only source
    if (no_sound) {
        g_freed = 0;
        d = RAM_Source_describe_buffer(content, length, Freed);
        if (!d) return 0;
        const CM_SourceId again = d->id;
        Exercise(MO_create_for_source(type, &again));
        if (g_freed != 1) std::abort();
    }

    const CM_SourceId plain{1, CM_SOURCE_NONE};
    CM_Source* growing = CM_Source_New(nullptr, 0, &plain);
    if (!growing) return 0;
    if (first) {
        auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(first)));
        std::memcpy(bytes, content, first);
        CM_Source_Write(growing, CM_Fragment_Init(nullptr, bytes, static_cast<std::uint32_t>(first), 0, nullptr));
    }
    if (NoSound(growing, type)) {
        Exercise(MO_find_class_for_source(type, growing));
    } else {
        ooc_send0(growing, OOC_DELETE);
    }
    return 0;
}
