#include "BcallbackApp.h"

#include <atomic>

#include "cm_commgr.h"

namespace {

ConnLayer g_app;
std::atomic<unsigned> g_started{0};

OocWord Start(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_started;
    return 1;
}

const OocEvent kEvents[] = {{BCALLBACK_APP_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "bcallbackApplication"};

}  // namespace

void bcallback_app_create(std::uint16_t object) {
    ooc_new(&kClass, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
}

unsigned bcallback_app_started() { return g_started.load(); }

void bcallback_app_reset() { g_started.store(0); }
