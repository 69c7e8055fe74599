#include "simatk_window_routines.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "panel_server.h"
#include "simatk_app.h"
#include "zn.h"

namespace {

ujx2_simatkApplication* App() {
    simatkApplication* s = simatkApplication_get();
    return s ? &s->base : nullptr;
}

}  // namespace

std::uint16_t ToolkitDialogTimeOut(KavoNOS_RPCMsg*) {
    ujx2_simatkApplication* a = App();
    void* server = PanelServer_get();
    if (!a || !server || a->base.handle == 0) return 0;
    auto* m = reinterpret_cast<PANEL_MSG_NOTIFY*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_NOTIFY)));
    if (!m) return 0;
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_NOTIFY;
    ps_put16(m->code, 169);
    ps_put32(m->handle, a->base.handle);
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, SIMATK_APP_OBJECT), server, PANEL_SERVER_RESOURCE,
                            reinterpret_cast<std::uint8_t*>(m));
    return 1;
}

std::uint16_t ToolkitState(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = App();
    return a ? a->state : 255;
}

std::uint16_t ToolkitPanelOpen(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = App();
    return a && (a->base.handle != 0 || a->panel_status != SM_PANEL_NONE) ? 1 : 0;
}
