/*
 * Events sent to the recorder end in Show, which copies the bytes into a list and frees the block;
 * tests read that list through Objects. A lock guards the list in all three places that use it.
 */
#include "vviewer_recorder.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "rzx_mem_ujx.h"

namespace vviewer_recorder {

namespace {

struct Recorder {
    ConnLayer base;
};
Recorder g_app;
bool g_made = false;
std::mutex g_lock;
std::vector<Object> g_objects;

OocWord Show(void*, std::uint16_t, OocWord data, OocWord length, OocWord type) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto n = static_cast<std::uint32_t>(length);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_objects.push_back({bytes ? std::string(bytes, n) : std::string(), n, static_cast<std::uint16_t>(type)});
    }
    // Freed last, because the record is built from these bytes.
    RZ_Mem_Free(reinterpret_cast<void*>(data));
    return 1;
}

const OocEvent kEvents[] = {{kShow, Show}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(Recorder), "VViewerRecorder"};

}  // namespace

void* Instance() {
    // Set up on first use and then kept, so later lookups get the same object.
    if (!g_made) {
        ooc_new(&kClass, &g_app, 0, 0);
        g_made = true;
    }
    return &g_app;
}

std::vector<Object> Objects() {
    // The lock is held while the list is copied, so the caller's copy stays unchanged by later
    // events.
    std::lock_guard<std::mutex> guard(g_lock);
    return g_objects;
}

void Clear() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_objects.clear();
}

}  // namespace vviewer_recorder
