#include "AccessoryKeys.h"

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {
const OocEvent kEvents[] = {{0, nullptr}};
const OocClass AccessoryKeys_Class = {&AccessoryKeys_Class, &ConnLayer_Class, kEvents, 0, sizeof(ConnLayer),
                                      "ACCServer"};
ConnLayer g_server;
}  // namespace

void* accessory_keys_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&AccessoryKeys_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, 0x1C) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void accessory_keys_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void accessory_keys_standin_send(std::uint8_t flags) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0, m[1] = 0x15, m[2] = flags, m[3] = 0;
    CM_ComMgr_SendInd(&g_server, m);
}
