/*
 * Routes framework timer expiries to the browser timers through one static object, passing on a2
 * cut to a byte.
 */
#include "BrowserViewWidget.h"

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "rz_system_timer_ujx.h"

namespace {

struct ViewWidget {
    ConnLayer base;
};
ViewWidget g_widget;
bool g_made = false;

OocWord TimerExpiry(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    RZ_System_UJXTimer_Expired(static_cast<RZ_Uint8>(a2));
    return 0;
}

const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ViewWidget), "RZ_MVC_ViewWidget"};

}  // namespace

void* browser_view_widget_object() {
    // Constructed once in g_widget's own storage; repeating ooc_new would reinitialize an object
    // already in use.
    if (!g_made) {
        ooc_new(&kClass, &g_widget, 0, 0);
        g_made = true;
    }
    return &g_widget;
}
