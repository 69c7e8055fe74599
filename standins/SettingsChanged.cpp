#include "SettingsChanged.h"

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {
const OocEvent kEvents[] = {{0, nullptr}};
const OocClass SettingsChanged_Class = {&SettingsChanged_Class, &ConnLayer_Class, kEvents, 0, sizeof(ConnLayer),
                                        "GarbageSrv"};
ConnLayer g_server;
}  // namespace

void* settings_changed_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&SettingsChanged_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, 0x7A) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void settings_changed_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void settings_changed_standin_send(std::uint8_t setting, std::uint8_t value) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0, m[1] = 0x01, m[2] = setting, m[3] = value;
    CM_ComMgr_SendInd(&g_server, m);
}
