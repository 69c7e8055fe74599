// The browser's phone objects in the UI task, found by their numbers, and
// the framework events sent to them.
#include "cm_commgr.h"
#include "panel_app.h"
#include "rz_mvc_ujxshell.h"

namespace {
void* (*g_finder)(std::uint16_t) = nullptr;
}  // namespace

// ---- The browser's phone objects ----

void* RZ_Browser_PhoneObject(std::uint16_t number) {
    // A set finder replaces the lookup completely; its null is final and does not fall back to the
    // manager.
    if (g_finder) return g_finder(number);
    const CM_ComMgrInstance* instance = CM_ComMgr_Instance();
    if (!instance) return nullptr;
    // The first match wins, and an entry without an appl is passed over even if its number fits.
    for (unsigned i = 0; i < instance->ComMgr_Max; ++i)
        if (instance->list[i].appl && instance->list[i].object == number) return instance->list[i].appl;
    return nullptr;
}

std::uintptr_t RZ_Browser_SendEvent(std::uint16_t number, std::uint16_t event, std::uintptr_t a1, std::uintptr_t a2,
                                    std::uintptr_t a3) {
    void* object = RZ_Browser_PhoneObject(number);
    // The object itself may also answer 0, so callers cannot tell the two cases apart.
    if (!object) return 0;
    return static_cast<std::uintptr_t>(ooc_send(object, event, static_cast<OocWord>(a1), static_cast<OocWord>(a2),
                                                static_cast<OocWord>(a3)));
}

void RZ_Browser_SendPanelCommand(std::uint16_t command, std::uintptr_t a1, std::uintptr_t a2) {
    // The command number takes the event's first word, leaving two for data: a title travels as
    // 0x8467, 1 and the record's address.
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_PANEL, PANELAPP_COMMAND, command, a1, a2);
}

void RZ_Browser_SetPhoneObjectFinderForTest(void* (*find)(std::uint16_t number)) { g_finder = find; }

