#include "MediaObjects.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<MediaCall> g_calls;
bool g_fail = false;
bool g_own = false;
int g_live = 0;

void Record(const void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back({o, id, a1, a2, a3});
}

MediaObject* M(void* o) { return static_cast<MediaObject*>(o); }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TestMediaObject_Class, o, id, a1, a2, a3);
    MediaObject* m = M(o);
    m->display = &gdi_lcd_disp;
    std::lock_guard<std::mutex> lock(g_mutex);
    m->own_context = g_own ? 1 : 0;
    ++g_live;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, OOC_DELETE, 0, 0, 0);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        --g_live;
    }
    return ooc_send_super(&TestMediaObject_Class, o, id, a1, a2, a3);
}

OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    MediaObject* m = M(o);
    switch (id) {
        case MO_SET_PARAM:
            if (a1 < 8) m->params[a1] = a2;
            return 0;
        case MO_ATTACH: m->client = reinterpret_cast<void*>(a1); return 0;
        case MO_DETACH: m->client = nullptr; return 0;
        case MO_SET_PROPERTY:
            if (a1 < 16) m->properties[a1] = a2;
            return a1 + 0x100;
        case MO_GET_PROPERTY: return a1 < 16 ? m->properties[a1] : 0;
        case MO_DRAW:
            if (a2 == reinterpret_cast<OocWord>(m->display) && a1 && a3) {
                std::memcpy(m->drawn_area, reinterpret_cast<const void*>(a1), sizeof m->drawn_area);
                m->drawn_context = *reinterpret_cast<const GDI_CONTEXT*>(a3);
            }
            return 0;
        default: return 0;
    }
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {MO_DRAW, Any},           {MO_COMMAND_1, Any},
    {MO_COMMAND_2, Any},        {MO_SET_PARAM, Any},      {MO_KEY, Any},            {MO_ATTACH, Any},
    {MO_DETACH, Any},           {MO_DETAILS, Any},        {MO_SET_PROPERTY, Any},   {MO_GET_PROPERTY, Any},
    {MO_COMMAND_3, Any},        {MO_DRAW_IN_PLACE, Any},  {0, nullptr},
};

}  // namespace

const OocClass TestMediaObject_Class = {&TestMediaObject_Class, &Object_Class, kEvents, 14, sizeof(MediaObject),
                                        "TestMediaObject"};

void* MO_create_for_source(std::uint32_t* kind, const void* source) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_fail || !source) {
            g_fail = false;
            return nullptr;
        }
    }
    auto* m = static_cast<MediaObject*>(ooc_new(&TestMediaObject_Class, nullptr, 0, 0));
    if (!m) return nullptr;
    if (kind) {
        *kind += 0x100;
        m->kind = *kind;
    }
    Record(m, 0, reinterpret_cast<OocWord>(source), kind ? *kind : 0, 0);
    return m;
}

std::vector<MediaCall> mo_standin_calls() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}
void mo_standin_reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_fail = g_own = false;
}
void mo_standin_fail_next() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_fail = true;
}
void mo_standin_own_context(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_own = on;
}
void mo_standin_report(void* object, OocWord code, OocWord a, OocWord b) {
    MediaObject* m = M(object);
    if (m->client) ooc_send(m->client, MO_REPORT, code, a, b);
}
int mo_standin_live() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_live;
}
