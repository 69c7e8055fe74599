/*
 * Gives the tests 16-bit readings of the toolkit application and the kernel clock, and ends a
 * dialog's time-out early by posting a message, not by changing the timer.
 */
#include "simatk_window_routines.h"

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "os_hw.h"
#include "panel.h"
#include "panel_server.h"
#include "simatk_app.h"
#include "simatk_app_dialogs.h"
#include "simatk_routines.h"
#include "ui_types.h"
#include "wgt_timer.h"
#include "zn.h"


std::uint16_t ToolkitDialogTimeOutTicks(KavoNOS_RPCMsg*) {
    const auto* t = static_cast<const TimerWidget*>(simatk_dlg_timeout_timer(ToolkitApp()));
    return t ? static_cast<std::uint16_t>(CM_Timer_Remaining(t->timer)) : 0;
}

std::uint16_t ToolkitDialogTimeOutExpire(KavoNOS_RPCMsg*) {
    // The forward record: the panel hands event a3 to its child a2.
    static const UI_EVENT_REC kForward = {WGT_FORWARD_TO_ID, 0, 0, 0, 0};
    ujx2_simatkApplication* a = ToolkitApp();
    void* server = PanelServer_get();
    const auto* t = static_cast<const TimerWidget*>(simatk_dlg_timeout_timer(a));
    if (!t || !server) return 0;
    // kForward is static because the queued message carries its address beyond this routine's
    // return.
    std::uint8_t* m = panel_msg_event_new(PANEL_HANDLE_EVENT, a->base.handle, ooc_ptr(&kForward), t->core.id,
                                          TIMER_DEFERRED);
    if (!m) return 0;
    // To the panel server's queue, as the timer widget's own deferred expiry.
    CLProxy proxy;
    CLProxy_Init(&proxy, &CLProxyAuto_Class, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE, 0, ZN_DEV_OWN);
    // This only queues the message, so the caller must still wait for the expiry to take effect.
    ConnLayer_SendWithResource(&proxy, server, PANEL_SERVER_RESOURCE, m);
    return 1;
}

// The count wraps after 65536 ticks, about 328 s; subtract readings as 16-bit values: from 65530
// to 10 is 16 ticks.
std::uint16_t PhoneTicks(KavoNOS_RPCMsg*) { return static_cast<std::uint16_t>(os_hw_time_get()); }

std::uint16_t ToolkitState(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    return a ? a->state : 255;
}

std::uint16_t ToolkitPanelOpen(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    // 0 needs both the handle and the status clear, or no application.
    return a && (a->base.handle != 0 || a->panel_status != SM_PANEL_NONE) ? 1 : 0;
}
