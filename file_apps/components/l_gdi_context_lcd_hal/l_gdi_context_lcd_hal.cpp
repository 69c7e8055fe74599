// The graphics context lock over the simulated colour LCD.
#include "l_gdi_context_lcd_hal.h"

#include <cstring>

#include "host/fatal.h"
#include "kavo_lcd_color.h"
#include "os_mem.h"

namespace {

LockGDIContext* L(void* o) { return static_cast<LockGDIContext*>(o); }
const LGC_AREA* AreaArg(OocWord w) { return reinterpret_cast<const LGC_AREA*>(w); }

// The colour LCD's renderer takes whole screen frames (rows of the LCD's
// width from the top): a flushed rectangle is laid over a copy of the
// screen buffer here, and only this frame, which lives as long as the
// program, is handed to it.
alignas(16) std::uint8_t g_frame[GDI_LCD_BYTES];

// Needs a non-null current buffer, which Flush checks beforehand. With origin (100, 120) and an
// area of 3 by 2 at (102, 121), the copy starts at the buffer's (2, 1), and the renderer gets
// right 105 and bottom 123, both exclusive.
void RenderFrame(LockGDIContext* l, const LGC_AREA* origin, const LGC_AREA* area) {
    std::memcpy(g_frame, gdi_lcd_disp.pixels, GDI_LCD_BYTES);
    GDI_DISPLAY frame{g_frame, 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT, GDI_TYPE_RGB444};
    GDI_CONTEXT ctx = gdi_default_context;
    // The lock's context is copied, so the clip and mode set below stay local to this flush.
    if (l->context) ctx = *l->context;
    ctx.clip_x = area->x;
    ctx.clip_y = area->y;
    ctx.clip_width = static_cast<std::int16_t>(area->width);
    ctx.clip_height = area->height;
    ctx.mode = l->mode == 1 ? GDI_ATTRIB_TRANSPARENT_BG : GDI_ATTRIB_COPY;
    gdi_copy_area(l->current, &frame, &ctx, static_cast<std::int16_t>(area->x - origin->x),
                  static_cast<std::int16_t>(area->y - origin->y), static_cast<std::int16_t>(area->width), area->height,
                  area->x, area->y);
    const int right = area->x + area->width;
    const int bottom = area->y + area->height;
    // The same call is repeated until the renderer answers non-zero, so the flush blocks the
    // caller's task that long.
    while (!kavo_lcd_frame_render(g_frame, area->x, area->y, right, bottom, area->x, area->y, 0)) {
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
    // Set after the superclass constructor has run, so that this value is the one that stands.
    L(o)->lcd_mode = 1;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
}

OocWord Flush(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    if (l->lcd_mode != 1) return ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
    const LGC_AREA* origin = AreaArg(a1);
    const LGC_AREA* area = AreaArg(a2);
    if (!l->current || !origin || !area) return a1;
    // An empty rectangle is neither rendered nor reported to the client, but a1 is still returned.
    if (area->width != 0 && area->height != 0) {
        RenderFrame(l, origin, area);
        if (l->client) ooc_send1(l->client, l->client_event, ooc_ptr(l->current));
    }
    return a1;
}

OocWord Refresh(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    if (l->lcd_mode != 1) return ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
    while (!kavo_lcd_refresh(nullptr, l->refresh_arg)) {
    }
    return 0;
}

OocWord AllocPixels(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    if (l->lcd_mode != 1) return ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
    // The record already waits in the first slot past the used ones: with one buffer in use it is
    // buffers[1], and the count becomes 2 only once its pixels exist. The comparison keeps a full
    // list from being indexed past its end.
    GDI_DISPLAY* record = l->buffer_count < LGC_MAX_BUFFERS ? l->buffers[l->buffer_count] : nullptr;
    if (!record) return 0;
    const std::uint32_t size = static_cast<std::uint32_t>(a1) + LGC_LCD_HEADER_BYTES;
    auto* memory = static_cast<std::uint8_t*>(LockGDIContext_alloc_pixels(l, size));
    // Without pixel memory the waiting record is freed and its slot cleared; the count was not yet
    // raised, so the list stays as it was.
    if (!memory) {
        os_block_dealloc(record);
        l->buffers[l->buffer_count] = nullptr;
        return 0;
    }
    std::memset(memory, 0, size);
    record->pixels = memory + LGC_LCD_HEADER_BYTES;
    // Must go with the shifted pixel pointer: LockGDIContext_block_of subtracts these bytes to
    // find the start of the memory block. A 20 by 5 buffer of 2-byte pixels takes 204 bytes, with
    // its pixels at offset 4.
    l->header_bytes[l->buffer_count] = LGC_LCD_HEADER_BYTES;
    ++l->buffer_count;
    if (l->buffer_count == 1) l->current = record;
    return ooc_ptr(record);
}

OocWord Set(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    if (l->lcd_mode != 1 || (a1 != LGC_SET_HEADER_WORD1 && a1 != LGC_SET_HEADER_WORD2))
        return ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
    const int slot = LockGDIContext_slot_of(l, l->current);
    // A listed buffer may have no header, for instance one made in another LCD mode; its block
    // starts at the pixels, so storing a word would overwrite them.
    if (slot < 0 || l->header_bytes[slot] != LGC_LCD_HEADER_BYTES || !a2) return LGC_NOT_FOUND;
    std::uint8_t* header = LockGDIContext_block_of(l, slot);
    const std::uint16_t value = *reinterpret_cast<const std::uint16_t*>(a2);
    std::memcpy(header + (a1 == LGC_SET_HEADER_WORD1 ? 0 : 2), &value, sizeof value);
    return LGC_OK;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {LGC_FLUSH, Flush},
    {LGC_REFRESH, Refresh},     {LGC_ALLOC_PIXELS, AllocPixels}, {LGC_SET, Set},
    {0, nullptr},
};

}  // namespace

// The subclass adds no fields, so its instance size is the base structure's; the 6 counts the
// events without the terminator.
const OocClass LockGDIContext_lcd_hal_Class = {&LockGDIContext_lcd_hal_Class, &LockGDIContext_Class, kEvents, 6,
                                               sizeof(LockGDIContext), "LockGDIContext_lcd_hal"};
