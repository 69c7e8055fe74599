#include "LockGDIContext.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<LockGdiCall> g_calls;
bool g_lose = false;
bool g_fail = false;

void Record(const void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back({o, id, a1, a2, a3});
}

LockGDIContext* C(void* o) { return static_cast<LockGDIContext*>(o); }

OocWord New(void* cls, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_fail) {
            g_fail = false;
            return 0;
        }
    }
    return ooc_send_super(&LockGDIContext_lcd_hal_Class, cls, id, a1, a2, a3);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LockGDIContext_lcd_hal_Class, o, id, a1, a2, a3);
    LockGDIContext* c = C(o);
    c->owner = reinterpret_cast<void*>(a2);
    c->depth = static_cast<std::uint32_t>(a3);
    c->param1 = c->param2 = 0;
    c->active = 0;
    c->users = 1;
    Record(o, OOC_CONSTRUCT, a1, a2, a3);
    return ooc_ptr(o);
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    C(o)->active = static_cast<std::uint8_t>(a1 != 0);
    return 0;
}

OocWord Lock(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    std::lock_guard<std::mutex> lock(g_mutex);
    const OocWord r = g_lose ? LOCKGDI_CONTENT_LOST : 0;
    g_lose = false;
    return r;
}

OocWord Draw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    return a1;
}

OocWord Detach(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    if (--C(o)->users == 0) ooc_send0(o, OOC_DELETE);
    return 0;
}

OocWord Params(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    C(o)->param1 = static_cast<std::uint32_t>(a1);
    C(o)->param2 = static_cast<std::uint32_t>(a2);
    return 0;
}

const OocEvent kEvents[] = {{OOC_NEW, New},           {OOC_CONSTRUCT, Construct}, {LOCKGDI_ACTIVATE, Activate},
                            {LOCKGDI_LOCK, Lock},     {LOCKGDI_DRAW, Draw},       {LOCKGDI_DETACH, Detach},
                            {LOCKGDI_PARAMS, Params}, {0, nullptr}};

}  // namespace

const OocClass LockGDIContext_lcd_hal_Class = {&LockGDIContext_lcd_hal_Class, &Object_Class, kEvents, 7,
                                               sizeof(LockGDIContext), "LockGDIContext_lcd_hal"};

std::vector<LockGdiCall> lockgdi_standin_calls() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}
void lockgdi_standin_reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_lose = g_fail = false;
}
void lockgdi_standin_lose_content() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lose = true;
}
void lockgdi_standin_fail_next() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_fail = true;
}

// ---- The lockable drawing context base class ----

#include <cstring>

#include "os_mem.h"

namespace {

LockGDIContextBuffer* B(void* o) { return static_cast<LockGDIContextBuffer*>(o); }

void RecordBase(const void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back({o, id, a1, a2, a3});
}

OocWord BaseConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LockGDIContext_Class, o, id, a1, a2, a3);
    LockGDIContextBuffer* c = B(o);
    c->owner = reinterpret_cast<void*>(a2);
    c->value = static_cast<std::uint32_t>(a3);
    c->enabled_for = nullptr;
    c->enable_value = 0;
    c->listener = nullptr;
    c->listener_event = 0;
    c->locked = c->lock_value = c->rendered = 0;
    c->lock_area = LockGDIArea{};
    c->target = &gdi_lcd_disp;
    c->target_context = gdi_default_context;
    c->bitmap = GDI_DISPLAY{nullptr, 0, 0, 0, 0, gdi_lcd_disp.type};
    RecordBase(o, OOC_CONSTRUCT, a1, a2, a3);
    return ooc_ptr(o);
}

OocWord BaseFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LockGDIContextBuffer* c = B(o);
    if (c->bitmap.pixels) os_block_dealloc(c->bitmap.pixels);
    c->bitmap.pixels = nullptr;
    RecordBase(o, OOC_DELETE, 0, 0, 0);
    return ooc_send_super(&LockGDIContext_Class, o, id, a1, a2, a3);
}

OocWord BaseEnable(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RecordBase(o, id, a1, a2, a3);
    B(o)->enable_value = static_cast<std::uint32_t>(a1);
    B(o)->enabled_for = reinterpret_cast<void*>(a2);
    return 0;
}

OocWord BaseLock(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RecordBase(o, id, a1, a2, a3);
    LockGDIContextBuffer* c = B(o);
    const auto* area = reinterpret_cast<const LockGDIArea*>(a1);
    if (!area || c->locked) return 0;
    const std::uint8_t type = c->target ? c->target->type : gdi_lcd_disp.type;
    if (!c->bitmap.pixels || c->bitmap.width != area->width || c->bitmap.height != area->height ||
        c->bitmap.type != type) {
        if (c->bitmap.pixels) os_block_dealloc(c->bitmap.pixels);
        c->bitmap = GDI_DISPLAY{nullptr, 0, 0, area->width, area->height, type};
        const std::uint32_t size = gdi_bitmap_size(type, area->width, area->height);
        if (size) {
            c->bitmap.pixels = static_cast<std::uint8_t*>(os_block_alloc(size));
            if (!c->bitmap.pixels) return 0;
        }
    }
    gdi_bitmap_clear(c->bitmap.pixels, type, c->bitmap.width, c->bitmap.height);
    c->rendered = 0;
    c->locked = 1;
    c->lock_area = *area;
    c->lock_value = static_cast<std::uint8_t>(c->lock_value % 255 + 1);
    return c->lock_value;
}

OocWord BaseUnlock(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RecordBase(o, id, a1, a2, a3);
    LockGDIContextBuffer* c = B(o);
    if (!c->locked || (a1 & 0xFF) != c->lock_value) return 0;
    c->locked = 0;
    c->rendered = a2 != 0 && c->bitmap.pixels ? 1 : 0;
    return 1;
}

OocWord BaseCopy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RecordBase(o, id, a1, a2, a3);
    return LockGDIContext_CopyToTarget(B(o), reinterpret_cast<const LockGDIArea*>(a1),
                                       reinterpret_cast<const LockGDIArea*>(a2))
               ? 1
               : 0;
}

OocWord BaseListen(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RecordBase(o, id, a1, a2, a3);
    B(o)->listener = reinterpret_cast<void*>(a1);
    B(o)->listener_event = static_cast<std::uint16_t>(a2);
    return 0;
}

OocWord BaseDetach(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RecordBase(o, id, a1, a2, a3);
    LockGDIContextBuffer* c = B(o);
    void* who = reinterpret_cast<void*>(a1);
    if (who && who == c->listener) c->listener = nullptr;
    if (who && who == c->owner) {
        c->owner = nullptr;
        c->enabled_for = nullptr;
    }
    if (!c->owner && !c->listener) ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kBaseEvents[] = {{OOC_CONSTRUCT, BaseConstruct}, {OOC_FINALIZE, BaseFinalize},
                                {LOCKGDI_ACTIVATE, BaseEnable},  {LOCKGDI_LOCK, BaseLock},
                                {LOCKGDI_UNLOCK, BaseUnlock},    {LOCKGDI_DRAW, BaseCopy},
                                {LOCKGDI_LISTEN, BaseListen},    {LOCKGDI_DETACH, BaseDetach},
                                {0, nullptr}};

}  // namespace

const OocClass LockGDIContext_Class = {&LockGDIContext_Class, &Object_Class, kBaseEvents, 8,
                                       sizeof(LockGDIContextBuffer), "LockGDIContext"};

bool LockGDIContext_CopyToTarget(LockGDIContextBuffer* c, const LockGDIArea* area, const LockGDIArea* clip) {
    if (!c || !area || !clip || c->locked || !c->rendered || !c->bitmap.pixels || !c->target) return false;
    c->target_context.clip_x = clip->x;
    c->target_context.clip_y = clip->y;
    c->target_context.clip_width = static_cast<std::int16_t>(clip->width);
    c->target_context.clip_height = static_cast<std::int16_t>(clip->height);
    if (clip->width != 0 || clip->height != 0)
        gdi_copy_area(&c->bitmap, c->target, &c->target_context, 0, 0, static_cast<std::int16_t>(area->width),
                      static_cast<std::int16_t>(area->height), area->x, area->y);
    return true;
}
