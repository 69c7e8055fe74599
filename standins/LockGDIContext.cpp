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
