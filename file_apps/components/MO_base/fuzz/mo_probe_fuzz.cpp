// Bytes of any content described in memory, probed for their image type,
// their header read, and decoded as the type says into a buffer of a colour
// LCD graphics context lock, which is flushed: no crash, no leak, the
// descriptor released once with its last source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MO_base.h"
#include "ime.h"
#include "ime_heap.h"
#include "l_gdi_context_lcd_hal.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {
int g_freed = 0;
void Freed(void*) { ++g_freed; }

// The lock over a 32 x 32 area with one buffer, kept for every input.
struct Screen {
    LockGDIContext* lock = nullptr;
    GDI_DISPLAY* buffer = nullptr;
    LGC_AREA area{0, 0, 32, 32};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Screen screen = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        Screen made;
        made.lock = static_cast<LockGDIContext*>(ooc_new(&LockGDIContext_lcd_hal_Class, nullptr, 0, GDI_TYPE_RGB444));
        if (made.lock) {
            ooc_send1(made.lock, LGC_SET_AREA, ooc_ptr(&made.area));
            made.buffer = reinterpret_cast<GDI_DISPLAY*>(ooc_send2(made.lock, LGC_NEW_BUFFER, 0, 255));
        }
        return made;
    }();
    if (!screen.buffer) std::abort();
    if (size > 0x10000) return 0;
    g_freed = 0;
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(data, static_cast<std::uint32_t>(size), Freed);
    if (!d) return 0;
    CM_Source* s = CM_Source_Create(&d->id);
    if (!s) return 0;
    const std::uint32_t type = mo_image_type_probe(s);
    const MO_ImageInfo info = mo_image_info_get(&d->id);
    if (info.status == IME_STEP_INFO) ime_free(reinterpret_cast<void*>(info.detail));
    if (type > 14) {
        if (MO_DecodeCtx* ctx = mo_decode_ctx_new()) {
            ctx->source = s;
            ctx->format = type - 14;
            ctx->output = screen.buffer;
            for (int runs = 0; runs < 256 && (runs == 0 || ctx->status); ++runs) mo_decode_run(ctx, 64, nullptr);
            mo_decode_ctx_free(ctx);
        }
        ooc_send2(screen.lock, LGC_FLUSH, ooc_ptr(&screen.area), ooc_ptr(&screen.area));
    }
    ooc_send0(s, OOC_DELETE);
    if (g_freed != 1 || RAM_Source_live_descriptors() != 0) std::abort();
    return 0;
}
