#include "VViewer.h"

#include <mutex>

#include "cm_commgr.h"
#include "rzx_mem_ujx.h"

namespace {

struct VViewer {
    ConnLayer base;
};
VViewer g_app;
bool g_made = false;  // UI task only
std::mutex g_lock;
std::vector<VViewerObject> g_objects;

OocWord Show(void*, std::uint16_t, OocWord data, OocWord length, OocWord type) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto n = static_cast<std::uint32_t>(length);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_objects.push_back({bytes ? std::string(bytes, n) : std::string(), n, static_cast<std::uint16_t>(type)});
    }
    RZ_Mem_Free(reinterpret_cast<void*>(data));
    return 1;
}

const OocEvent kEvents[] = {{VVIEWER_SHOW, Show}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(VViewer), "VViewer"};

void Make() {
    ooc_new(&kClass, &g_app, 0, 0);
    g_made = true;
}

}  // namespace

void VViewer_Create(std::uint16_t object) {
    Make();
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
}

void* VViewer_Instance() {
    if (!g_made) Make();
    return &g_app;
}

std::vector<VViewerObject> VViewer_Objects() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_objects;
}

void VViewer_ClearObjects() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_objects.clear();
}
