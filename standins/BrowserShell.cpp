/*
 * Stores the view widget before enabling the dispatcher, so it is in place when dispatching
 * begins.
 */
#include "BrowserShell.h"

#include "rz_msg_dispatcher.h"
#include "rzx_ctx_ujx.h"

void browser_shell_start(void* viewWidgetObject) {
    RZ_Ctx_Set(RZ_CTX_VIEW_WIDGET, 0, viewWidgetObject);
    RZ_Msg_MessageDispatcher.enabled = 1;
}

void browser_shell_stop() { RZ_Msg_MessageDispatcher.enabled = 0; }
