// The graphics context lock against the graphics library's LCD display
// record.
#include "l_gdi_context.h"

#include <algorithm>
#include <cstring>

#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"

namespace {

// Handlers receive the object as a plain pointer and their arguments as machine words; these three
// helpers turn them back into typed pointers without checking for null, so each handler does its
// own null test.
LockGDIContext* L(void* o) { return static_cast<LockGDIContext*>(o); }
const LGC_AREA* AreaArg(OocWord w) { return reinterpret_cast<const LGC_AREA*>(w); }
GDI_DISPLAY* BufferArg(OocWord w) { return reinterpret_cast<GDI_DISPLAY*>(w); }

// Frees a slot's pixels and record but leaves the pointer in the list, so the caller has to clear
// or close the slot afterwards. The pixel block goes first because finding its start reads the
// record.
void FreeSlotMemory(LockGDIContext* l, int slot) {
    GDI_DISPLAY* b = l->buffers[slot];
    if (!b) return;
    if (b->pixels) os_block_dealloc(LockGDIContext_block_of(l, slot));
    os_block_dealloc(b);
}

// Takes the slot out of the list: the last buffer in use moves into it.
void CloseSlot(LockGDIContext* l, int slot) {
    // This comparison has to come before the move below, which overwrites the slot. A closed
    // current buffer leaves no buffer selected.
    if (l->current == l->buffers[slot]) l->current = nullptr;
    const int last = l->buffer_count - 1;
    // With three buffers, closing slot 0 moves slot 2 into it and leaves a count of 2. Order is
    // not kept, so slot numbers must not be remembered across a close. Closing the last slot
    // copies it onto itself before it is cleared.
    l->buffers[slot] = l->buffers[last];
    l->header_bytes[slot] = l->header_bytes[last];
    l->buffers[last] = nullptr;
    l->header_bytes[last] = 0;
    --l->buffer_count;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LockGDIContext_Class, o, id, a1, a2, a3);
    LockGDIContext* l = L(o);
    std::fill(std::begin(l->buffers), std::end(l->buffers), nullptr);
    l->context = static_cast<GDI_CONTEXT*>(os_block_alloc(sizeof(GDI_CONTEXT)));
    // A failed allocation does not stop construction; Flush and AllocPixels test the context
    // before they use it.
    if (l->context) {
        *l->context = gdi_default_context;
        l->context->clip_x = l->context->clip_y = 0;
        l->context->clip_width = l->context->clip_height = 0;
        l->context->attribute = 0;
        const auto white = static_cast<std::uint16_t>(gdi_rgb_to_color(gdi_lcd_disp.type, 255, 255, 255));
        l->context->fg = l->context->bg = white;
    }
    l->current = nullptr;
    l->owner = reinterpret_cast<void*>(a2);
    l->client = nullptr;
    l->area = LGC_AREA{0, 0, 0, 0};
    l->client_event = 0;
    l->scroll_x = l->scroll_y = 0;
    l->mode = l->alloc_mode = l->lcd_mode = 0;
    // The creator counts as the first reference, so one Detach without a further Attach deletes
    // the object.
    l->refs = 1;
    l->buffer_count = 0;
    l->active = 0;
    l->refresh_arg = 1;
    l->display_type = static_cast<std::uint8_t>(a3);
    std::fill(std::begin(l->header_bytes), std::end(l->header_bytes), 0);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    // Every buffer still listed is freed here, including those handed in through AddBuffer. This
    // runs before the superclass finalizer, while the fields are still in use.
    for (int i = 0; i < l->buffer_count; ++i) {
        FreeSlotMemory(l, i);
        l->buffers[i] = nullptr;
    }
    l->buffer_count = 0;
    l->current = nullptr;
    os_block_dealloc(l->context);
    l->context = nullptr;
    return ooc_send_super(&LockGDIContext_Class, o, id, a1, a2, a3);
}

// Only the lock itself and its owner switch it; 1 when switched.
OocWord SetActive(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    void* requester = reinterpret_cast<void*>(a2);
    // A null requester is refused first; otherwise it would match a lock whose owner has been
    // cleared.
    if (!requester || (requester != o && requester != l->owner)) return 0;
    // Scroll holds the same semaphore while it works, so the flag is not switched in the middle of
    // a scroll.
    os_sem_reserve(LGC_SEMAPHORE);
    l->active = static_cast<std::uint8_t>(a1);
    os_sem_release(LGC_SEMAPHORE);
    return 1;
}

// Returns the resize, move and no-buffer flags that Set works out.
OocWord SetArea(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(o, LGC_SET, LGC_SET_AREA_KIND, a1);
}

// Hands the client the current buffer after a copy. An empty area sends nothing, because nothing
// was drawn.
void TellClient(LockGDIContext* l, const LGC_AREA* area) {
    if (l->client && area->width != 0 && area->height != 0)
        ooc_send1(l->client, l->client_event, ooc_ptr(l->current));
}

// Copies the visible part of the current buffer into the LCD display record; sending it on to the
// panel is left to Refresh. The first argument is the origin that the buffer's scroll position
// belongs to, the second the area to draw, and the first is returned on every path.
OocWord Flush(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    if (!HOST_CHECK(l->lcd_mode == 0)) return a1;
    const LGC_AREA* origin = AreaArg(a1);
    const LGC_AREA* area = AreaArg(a2);
    if (!l->current || !origin || !area || !l->context) return a1;
    GDI_CONTEXT* ctx = l->context;
    ctx->clip_x = area->x;
    ctx->clip_y = area->y;
    ctx->clip_width = static_cast<std::int16_t>(area->width);
    ctx->clip_height = area->height;
    ctx->mode = l->mode == 1 ? GDI_ATTRIB_TRANSPARENT_BG : GDI_ATTRIB_COPY;
    if (area->width != 0 && area->height != 0) {
        // The source point is the scroll offset plus the distance of the area from the origin.
        // With a scroll of 10, an area at x 30 and an origin at x 20, copying starts at buffer
        // column 20 and lands at LCD column 30.
        const std::int32_t sx = l->scroll_x + area->x - origin->x;
        const std::int32_t sy = l->scroll_y + area->y - origin->y;
        gdi_copy_area(l->current, &gdi_lcd_disp, ctx, static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy),
                      static_cast<std::int16_t>(area->width), area->height, area->x, area->y);
    }
    TellClient(l, area);
    return a1;
}

// Clamps one scroll offset to buffer size minus area size; true when it
// had to.
bool Clamp(std::uint16_t* offset, std::int32_t buffer_size, std::int32_t area_size) {
    if (*offset == 0) return false;
    // A buffer 300 wide in an area 240 wide leaves room for 60, so an offset of 80 becomes 60. A
    // buffer smaller than the area gives no room rather than a negative one.
    const std::int32_t room = std::max(buffer_size - area_size, 0);
    if (*offset <= room) return false;
    *offset = static_cast<std::uint16_t>(room);
    return true;
}

OocWord Scroll(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    os_sem_reserve(LGC_SEMAPHORE);
    // The flag is read only after the semaphore is held, and this early return has to release it
    // again.
    if (!l->active) {
        os_sem_release(LGC_SEMAPHORE);
        return LGC_INACTIVE;
    }
    OocWord result = LGC_OK;
    GDI_DISPLAY* wanted = BufferArg(a1);
    // Zero keeps the current buffer. An unknown buffer is reported in the result, yet the scroll
    // carries on with the buffer already selected.
    if (wanted) {
        if (LockGDIContext_slot_of(l, wanted) >= 0)
            l->current = wanted;
        else
            result = LGC_NOT_FOUND;
    }
    // Without a current buffer there is nothing to show: no room to scroll.
    const std::int32_t width = l->current ? l->current->width : 0;
    const std::int32_t height = l->current ? l->current->height : 0;
    l->scroll_x = static_cast<std::uint16_t>(a2);
    l->scroll_y = static_cast<std::uint16_t>(a3);
    // A clamped offset also changes the result, but the picture is still drawn at the corrected
    // position.
    if (Clamp(&l->scroll_x, width, l->area.width)) result = LGC_NOT_FOUND;
    if (Clamp(&l->scroll_y, height, l->area.height)) result = LGC_NOT_FOUND;
    // In mode 0 the lock draws by itself. In other modes it only stores the offsets and asks the
    // owner, if there is one, to redraw.
    if (l->mode == 0) {
        // Passing the same area as origin and target cancels the distance between them, so the
        // source point is exactly the scroll offset. The copy must precede the refresh, which
        // sends out what the copy left in the LCD record.
        ooc_send2(o, LGC_FLUSH, ooc_ptr(&l->area), ooc_ptr(&l->area));
        ooc_send0(o, LGC_REFRESH);
    } else if (l->owner) {
        ooc_send0(l->owner, LGC_OWNER_REDRAW);
    }
    os_sem_release(LGC_SEMAPHORE);
    return result;
}

OocWord Refresh(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    LockGDIContext* l = L(o);
    if (!HOST_CHECK(l->lcd_mode == 0)) return 0;
    gdi_lcd_flush_area(&gdi_lcd_disp, l->area.x, l->area.y, static_cast<std::int16_t>(l->area.width), l->area.height,
                       nullptr);
    return 0;
}

OocWord Attach(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    ++l->refs;
    // The first client stays until it detaches; later callers only add a reference. Both a client
    // and an event are needed to register.
    if (a1 && a2 && !l->client) {
        l->client = reinterpret_cast<void*>(a1);
        l->client_event = static_cast<std::uint16_t>(a2);
    }
    // Zero leaves the mode alone, so SetMode is the way back to mode 0.
    if (a3) l->mode = static_cast<std::uint16_t>(a3 & 0xFF);
    return l->refs;
}

OocWord Detach(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LockGDIContext* l = L(o);
    void* who = reinterpret_cast<void*>(a1);
    if (who && who == l->owner) {
        l->owner = nullptr;
        // The owner is already cleared, so the lock names itself as requester, which SetActive
        // accepts.
        ooc_send2(o, LGC_SET_ACTIVE, 0, ooc_ptr(o));
    }
    if (who && who == l->client) {
        l->client = nullptr;
        l->client_event = 0;
    }
    // The count is copied because the object may be gone once the delete message returns.
    const std::uint8_t left = --l->refs;
    if (left == 0) ooc_send0(o, OOC_DELETE);
    return left;
}

OocWord NewBuffer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    if (l->buffer_count >= LGC_MAX_BUFFERS) return 0;
    // A null area means the lock's own area, and a type byte of 255 means the display type given
    // at construction.
    const OocWord area = a1 ? a1 : ooc_ptr(&l->area);
    const OocWord type = (a2 & 0xFF) == 255 ? l->display_type : (a2 & 0xFF);
    return ooc_send2(o, LGC_CREATE_BUFFER, area, type);
}

OocWord ReleaseBuffer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LockGDIContext* l = L(o);
    // Both bulk forms empty the list; the second spares the current buffer. If none is current, it
    // frees everything just like the first.
    if (a1 == LGC_RELEASE_ALL || a1 == LGC_RELEASE_OTHERS) {
        GDI_DISPLAY* keep = a1 == LGC_RELEASE_OTHERS ? l->current : nullptr;
        int kept = -1;
        for (int i = 0; i < l->buffer_count; ++i) {
            if (keep && l->buffers[i] == keep) {
                kept = i;
                continue;
            }
            FreeSlotMemory(l, i);
        }
        // The kept buffer's header size is saved before the arrays are wiped, since it is needed
        // later to find the start of its block. A buffer kept from slot 2 ends up in slot 0 with a
        // count of 1.
        const std::uint8_t header = kept >= 0 ? l->header_bytes[kept] : 0;
        std::fill(std::begin(l->buffers), std::end(l->buffers), nullptr);
        std::fill(std::begin(l->header_bytes), std::end(l->header_bytes), 0);
        l->buffer_count = 0;
        l->current = nullptr;
        if (kept >= 0) {
            l->buffers[0] = keep;
            l->header_bytes[0] = header;
            l->buffer_count = 1;
            l->current = keep;
        }
        return LGC_OK;
    }
    // Zero means the current buffer. If there is none either, the slot lookup gives -1 and nothing
    // is freed.
    GDI_DISPLAY* which = a1 ? BufferArg(a1) : l->current;
    const int slot = LockGDIContext_slot_of(l, which);
    if (slot < 0) return LGC_NOT_FOUND;
    FreeSlotMemory(l, slot);
    CloseSlot(l, slot);
    return LGC_OK;
}

OocWord SelectBuffer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(o, LGC_SET, LGC_SET_CURRENT, a1);
}

OocWord AddBuffer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    GDI_DISPLAY* b = BufferArg(a1);
    // A buffer already listed is refused, as a second entry would have its memory freed twice.
    if (l->buffer_count >= LGC_MAX_BUFFERS || !b || LockGDIContext_slot_of(l, b) >= 0) return LGC_NOT_FOUND;
    // From here the lock owns the record and its pixels, and will free both unless RemoveBuffer
    // takes the buffer out first. A header size of 0 means the pixel pointer is itself the start
    // of the block.
    l->buffers[l->buffer_count] = b;
    l->header_bytes[l->buffer_count] = 0;
    ++l->buffer_count;
    if (a2 == 1) l->current = b;
    return LGC_OK;
}

// Takes the buffer out without freeing it, so ownership passes back to the caller, unlike
// ReleaseBuffer.
OocWord RemoveBuffer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LockGDIContext* l = L(o);
    const int slot = LockGDIContext_slot_of(l, BufferArg(a1));
    if (slot < 0) return LGC_NOT_FOUND;
    CloseSlot(l, slot);
    return LGC_OK;
}

OocWord BufferSize(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(o, LGC_GET, LGC_GET_SIZE, a1);
}

OocWord SetRefreshArg(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // Set reads the byte through the pointer before it returns, so the address of a local is
    // enough.
    const auto value = static_cast<std::uint8_t>(a2);
    return ooc_send2(o, LGC_SET, LGC_SET_REFRESH, ooc_ptr(&value));
}

OocWord SetMode(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    const auto value = static_cast<std::uint16_t>(a2);
    switch (a1) {
        case LGC_MODE_MODE: l->mode = value; return 0;
        // Affects only later allocations; buffers already made stay as they are.
        case LGC_MODE_ALLOC: l->alloc_mode = value; return 0;
        // Any value but 0 makes the checks in Flush and Refresh fail, so neither touches the LCD.
        case LGC_MODE_LCD: l->lcd_mode = value; return 0;
        default: return LGC_NOT_FOUND;
    }
}

OocWord CreateBuffer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    const LGC_AREA* area = AreaArg(a1);
    if (!area || l->buffer_count >= LGC_MAX_BUFFERS) return 0;
    auto* record = static_cast<GDI_DISPLAY*>(os_block_alloc(sizeof(GDI_DISPLAY)));
    if (!record) return 0;
    *record = gdi_lcd_disp;
    // The copied record still points at the LCD's own pixels; clearing this keeps the new buffer
    // from sharing them.
    record->pixels = nullptr;
    record->width = area->width;
    record->height = area->height;
    record->type = static_cast<std::uint8_t>(a2);
    // The record is parked just past the counted slots. AllocPixels picks it up there and either
    // counts it or frees it, so the count must not change in between.
    l->buffers[l->buffer_count] = record;
    l->header_bytes[l->buffer_count] = 0;
    std::uint32_t bytes_per_row = 0, rows = 0;
    gdi_bitmap_geometry(record->type, record->width, record->height, &bytes_per_row, &rows);
    return ooc_send(o, LGC_ALLOC_PIXELS, bytes_per_row * rows, a1, a2);
}

OocWord AllocPixels(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContext* l = L(o);
    // Second half of CreateBuffer: the pending record sits at the index equal to the count, where
    // slot lookups do not yet see it.
    GDI_DISPLAY* record = l->buffer_count < LGC_MAX_BUFFERS ? l->buffers[l->buffer_count] : nullptr;
    const LGC_AREA* area = AreaArg(a2);
    if (!record || !area) return 0;
    const auto size = static_cast<std::uint32_t>(a1);
    void* memory = LockGDIContext_alloc_pixels(l, size);
    // On failure the pending record is freed and its slot cleared, leaving the list as it was
    // before CreateBuffer.
    if (!memory) {
        os_block_dealloc(record);
        l->buffers[l->buffer_count] = nullptr;
        return 0;
    }
    std::memset(memory, 0, size);
    record->pixels = static_cast<std::uint8_t*>(memory);
    // Paints the new buffer white, with the colour converted for the buffer's own type rather than
    // the LCD's. Without a context the pixels stay zero.
    if (GDI_CONTEXT* ctx = l->context) {
        ctx->clip_x = ctx->clip_y = 0;
        ctx->clip_width = static_cast<std::int16_t>(area->width);
        ctx->clip_height = area->height;
        ctx->fg = static_cast<std::uint16_t>(gdi_rgb_to_color(static_cast<std::uint8_t>(a3), 255, 255, 255));
        ctx->mode = GDI_ATTRIB_COPY;
        ctx->blend = 0;
        gdi_fillrect(record, ctx, 0, 0, static_cast<std::int16_t>(area->width), area->height);
    }
    l->header_bytes[l->buffer_count] = 0;
    ++l->buffer_count;
    // The first buffer becomes current by itself; later ones have to be selected.
    if (l->buffer_count == 1) l->current = record;
    return ooc_ptr(record);
}

OocWord Set(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    switch (a1) {
        case LGC_SET_REFRESH:
            if (a2) l->refresh_arg = *reinterpret_cast<const std::uint8_t*>(a2);
            return 0;
        case LGC_SET_AREA_KIND: {
            const LGC_AREA* n = AreaArg(a2);
            if (!n) return 0;
            OocWord flags = 0;
            // Compared before the new area is stored. A change of size hides a change of position:
            // going from 240x320 at y 0 to 240x300 at y 20 reports only the resize.
            if (n->width != l->area.width || n->height != l->area.height)
                flags = LGC_AREA_RESIZED;
            else if (n->x != l->area.x || n->y != l->area.y)
                flags = LGC_AREA_MOVED;
            l->area = *n;
            if (l->buffer_count == 0) flags += LGC_AREA_NO_BUFFER;
            return flags;
        }
        case LGC_SET_CURRENT: {
            GDI_DISPLAY* b = BufferArg(a2);
            // Null deselects and succeeds, while a buffer outside the list is refused and the
            // selection stays.
            if (!b) {
                l->current = nullptr;
                return LGC_OK;
            }
            if (LockGDIContext_slot_of(l, b) < 0) return LGC_NOT_FOUND;
            l->current = b;
            return LGC_OK;
        }
        default: return LGC_NOT_FOUND;
    }
}

OocWord Get(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LockGDIContext* l = L(o);
    switch (a1) {
        case LGC_GET_SCROLL: {
            // The lock keeps no pointer to this block, so the caller has to free it. The result is
            // null if the allocation fails.
            auto* pos = static_cast<LGC_SCROLL_POS*>(os_block_alloc(sizeof(LGC_SCROLL_POS)));
            if (pos) *pos = LGC_SCROLL_POS{l->scroll_x, l->scroll_y};
            return ooc_ptr(pos);
        }
        case LGC_GET_SIZE: {
            const GDI_DISPLAY* b = a2 ? BufferArg(a2) : l->current;
            // This also catches a null buffer, so the record is read only when it is in the list.
            // The size is computed from the geometry and leaves out any header bytes.
            if (LockGDIContext_slot_of(l, b) < 0) return 0;
            std::uint32_t bytes_per_row = 0, rows = 0;
            gdi_bitmap_geometry(b->type, b->width, b->height, &bytes_per_row, &rows);
            return bytes_per_row * rows;
        }
        default: return static_cast<OocWord>(-1);
    }
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {LGC_SET_ACTIVE, SetActive},
    {LGC_SET_AREA, SetArea},
    {LGC_FLUSH, Flush},
    {LGC_SCROLL, Scroll},
    {LGC_REFRESH, Refresh},
    {LGC_ATTACH, Attach},
    {LGC_DETACH, Detach},
    {LGC_NEW_BUFFER, NewBuffer},
    {LGC_RELEASE_BUFFER, ReleaseBuffer},
    {LGC_SELECT_BUFFER, SelectBuffer},
    {LGC_ADD_BUFFER, AddBuffer},
    {LGC_REMOVE_BUFFER, RemoveBuffer},
    {LGC_BUFFER_SIZE, BufferSize},
    {LGC_SET_REFRESH_ARG, SetRefreshArg},
    {LGC_SET_MODE, SetMode},
    {LGC_CREATE_BUFFER, CreateBuffer},
    {LGC_ALLOC_PIXELS, AllocPixels},
    {LGC_SET, Set},
    {LGC_GET, Get},
    {0, nullptr},
};

}  // namespace

// The count of 21 covers the handlers without the closing null entry, and has to change whenever
// the table does.
const OocClass LockGDIContext_Class = {&LockGDIContext_Class, &Object_Class, kEvents, 21, sizeof(LockGDIContext),
                                       "LockGDIContext"};

// Gives -1 for null and for unlisted buffers, which lets callers use it as their validity test.
int LockGDIContext_slot_of(const LockGDIContext* lock, const GDI_DISPLAY* buffer) {
    if (!lock || !buffer) return -1;
    for (int i = 0; i < lock->buffer_count && i < LGC_MAX_BUFFERS; ++i)
        if (lock->buffers[i] == buffer) return i;
    return -1;
}

// Steps back from the pixels over the slot's header to the address that was allocated, which is
// the one to free.
std::uint8_t* LockGDIContext_block_of(const LockGDIContext* lock, int slot) {
    const GDI_DISPLAY* b = lock->buffers[slot];
    return b && b->pixels ? b->pixels - lock->header_bytes[slot] : nullptr;
}

void* LockGDIContext_alloc_pixels(const LockGDIContext* lock, std::uint32_t size) {
    switch (lock->alloc_mode) {
        case 0: return os_block_alloc_no_wait(size);
        case 1: return os_heap_alloc_wait(-static_cast<std::int32_t>(size));
        // An unknown mode yields null, which AllocPixels handles like a failed allocation.
        default: HOST_CHECK(0); return nullptr;
    }
}
