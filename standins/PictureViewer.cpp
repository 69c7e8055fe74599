/*
 * A single static connection-layer object takes three event ids, and one shared handler appends
 * each event to a list under a mutex. PictureViewer_Create constructs the object, registers it and
 * then marks it ready.
 */
#include "PictureViewer.h"

#include <mutex>

#include "cm_commgr.h"

namespace {

struct PictureViewer {
    ConnLayer base;
};
PictureViewer g_viewer;
std::mutex g_lock;
std::vector<PictureViewerEvent> g_events;

OocWord Record(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_events.push_back({id, static_cast<std::uintptr_t>(a1), static_cast<std::uintptr_t>(a2)});
    return 1;
}

// The zero id ends the table; the class counts the three entries before it.
const OocEvent kEvents[] = {
    {PICTURE_VIEWER_OPEN, Record}, {PICTURE_VIEWER_VALUE, Record}, {PICTURE_VIEWER_OWNER, Record}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 3, sizeof(PictureViewer), "PictureViewer"};

}  // namespace

void PictureViewer_Create(std::uint16_t object) {
    ooc_new(&kClass, &g_viewer, 0, 0);
    CM_ComMgr_Register(&g_viewer, object, 0);
    CM_ComMgr_SetReady(&g_viewer);
}

std::vector<PictureViewerEvent> PictureViewer_Events() {
    std::lock_guard<std::mutex> guard(g_lock);
    // The caller gets a copy, so later events don't change it.
    return g_events;
}

void PictureViewer_ClearEvents() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_events.clear();
}
