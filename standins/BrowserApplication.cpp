/*
 * Receives messages for the browser object and passes them to the message dispatcher, after setup
 * has registered the object and initialised the message context.
 */
#include "BrowserApplication.h"

#include "cm_commgr.h"
#include "rzx_logger_ujx.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp.h"
#include "rzx_msg_dsp_ujx.h"

namespace {

struct BrowserApplication {
    ConnLayer base;
};
BrowserApplication g_application;
int g_window;  // stands for the application's window

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    RZ_MsgDsp_NativeReceive(payload);
    // Freed here once dispatched, so the receiver must not keep the pointer.
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(BrowserApplication), "RZ_Browser_Application"};

}  // namespace

void browser_application_create(std::uint16_t object) {
    ooc_new(&kClass, &g_application, 0, 0);
    CM_ComMgr_Register(&g_application, object, 0);
    CM_ComMgr_SetReady(&g_application);
    RZ_Logger_SetLevel(4);
    const RZ_Status_t status = RZ_Msg_InitContext();
    HOST_ASSERT(status == RZ_STAT_SUCCESS);
    RZ_MsgDsp_SetWindow(browser_application_window());
}

// Just the address serves as the window; the int is not read here.
void* browser_application_window() { return &g_window; }
