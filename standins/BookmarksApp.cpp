#include "BookmarksApp.h"

#include <mutex>

#include "cm_commgr.h"

namespace {

ConnLayer g_app;
std::mutex g_lock;
std::vector<OocWord> g_opened;

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_opened.push_back(a1);
    return 1;
}

const OocEvent kEvents[] = {{BOOKMARKS_APP_OPEN, Open}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "BookmarksApp"};

}  // namespace

void bookmarks_app_create(std::uint16_t object) {
    ooc_new(&kClass, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
}

std::vector<OocWord> bookmarks_app_opened() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_opened;
}

void bookmarks_app_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_opened.clear();
}
