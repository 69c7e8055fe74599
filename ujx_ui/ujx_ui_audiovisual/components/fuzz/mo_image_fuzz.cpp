// Bytes of any content handed to the picture media object as a client
// would: the class query, the object of the type it answers (or of a
// picture type the first byte picks), a graphics context lock, draws, the
// expiries of its timers as the timer service delivers them, start and
// stop, the details, and deletion: no crash, no leak, the content's
// descriptor released with its last source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MO_base.h"
#include "cm_timer.h"
#include "l_gdi_context.h"
#include "mo_image.h"
#include "mo_objects.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {

int g_freed = 0;
void Freed(void*) { ++g_freed; }

OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kSinkEvents[] = {{OOC_DEFAULT, Ignore}, {0, nullptr}};
const OocClass Sink_Class = {&Sink_Class, &Object_Class, kSinkEvents, 1, sizeof(OocObject), "Fuzz sink"};
OocObject g_sink{&Sink_Class};

const LGC_AREA kArea{0, 0, 24, 20};

void FreeDetails(MO_DETAIL* list, OocWord n) {
    if (!list) return;
    for (OocWord i = 0; i < n; ++i)
        if (list[i].value) os_block_dealloc(list[i].value);
    os_block_dealloc(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        static const CM_TimerPair pair{0, CM_TIMER_KIND_SHORT};
        CM_Timer_TaskInit(&pair, 1);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0x8000) return 0;
    g_freed = 0;
    const std::uint8_t script = data[0];
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(data + 1, static_cast<std::uint32_t>(size - 1), Freed);
    if (!d) return 0;
    CM_Source* s = CM_Source_Create(&d->id);
    if (!s) return 0;
    auto type = static_cast<std::uint32_t>(
        ooc_send2(const_cast<OocClass*>(&ZivovOvuvudUVOD_Class), MO_ACCEPT_SOURCE, ooc_ptr(s), 0));
    if (type < MO_TYPE_PICTURE) type = MO_TYPE_PICTURE + (script & 7);
    auto* z = static_cast<ZivovOvuvudUVOD*>(ooc_new(&ZivovOvuvudUVOD_Class, nullptr, ooc_ptr(s), type));
    if (!z) std::abort();
    auto* lock = static_cast<LockGDIContext*>(ooc_new(&LockGDIContext_Class, nullptr, ooc_ptr(&g_sink), 0xFF));
    if (!lock) std::abort();
    ooc_send1(lock, LGC_SET_AREA, ooc_ptr(&kArea));
    ooc_send2(lock, LGC_SET_ACTIVE, 1, ooc_ptr(lock));
    ooc_send1(z, MO_ADD_CLIENT, ooc_ptr(&g_sink));
    if (script & 0x08) ooc_send2(z, MO_SET_PROPERTY, MO_IMAGE_TAG_STILL, 1);
    if (script & 0x10) ooc_send2(z, MO_SET_PROPERTY, 4, 1);
    ooc_send2(z, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(lock));
    if (script & 0x20) ooc_send0(z, MO_START);
    const MO_AREA area{kArea.x, kArea.y, kArea.width, kArea.height};
    for (int round = 0; round < 64; ++round) {
        ooc_send2(z, MO_DRAW, ooc_ptr(&area), ooc_ptr(&area));
        ooc_send2(lock, LGC_FLUSH, ooc_ptr(&kArea), ooc_ptr(&kArea));
        if (round == 8 && (script & 0x40)) ooc_send1(z, MO_STOP, (script >> 7) & 1);
        if (round == 12 && (script & 0x40)) ooc_send0(z, MO_START);
        const std::uint32_t defer = z->defer_timer, frame = z->frame_timer;
        if (!defer && !frame) break;
        if (defer) ooc_send(z, CM_TIMER_EXPIRY, defer, MO_IMAGE_DEFER_TIMER, 0);
        if (frame) ooc_send(z, CM_TIMER_EXPIRY, frame, MO_IMAGE_FRAME_TIMER, 0);
    }
    MO_DETAIL* details = nullptr;
    const OocWord n = ooc_send1(z, MO_GET_DETAILS, ooc_ptr(&details));
    FreeDetails(details, n);
    MO_VERB* verbs = nullptr;
    ooc_send2(z, MO_GET_VERBS, ooc_ptr(&verbs), 0);
    if (verbs) os_block_dealloc(verbs);
    ooc_send0(z, OOC_DELETE);
    ooc_send1(lock, LGC_DETACH, ooc_ptr(&g_sink));
    if (g_freed != 1) std::abort();
    return 0;
}
