// GameWidget.
#include "wgt_game.h"

#include "outdev.h"
#include "panel.h"
#include "panel_server.h"

namespace {

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const std::uint16_t zone = e ? static_cast<std::uint16_t>(e->zone & ~PANEL_ZONE_LAST) : 0;
    ooc_send_super(&GameWidget_Class.base, o, OOC_CONSTRUCT, zone, e ? e->id : 0, 0);
    return ooc_ptr(o);
}

OocWord Flush(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    PanelServer_update_clear(PS_UPDATE_REDRAW);
    if (OutDev* out = OutDev_get()) ooc_send0(out, OUTDEV_FLUSH);
    return 0;
}

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    void* parent = static_cast<CoreWidget*>(o)->parent;
    if (MessageParser* s = PanelServer_get(); s && parent) {
        ooc_send1(s, PS_WATCH_PANEL, ooc_ptr(parent));
        ooc_send2(s, PS_ROUTE_KEY, ooc_ptr(parent), GAME_KEY_CODE_1);
        ooc_send2(s, PS_ROUTE_KEY, ooc_ptr(parent), GAME_KEY_CODE_2);
    }
    Flush(o, GAME_FLUSH, 0, 0, 0);
    return a1;
}

OocWord PostNotification(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* w = static_cast<CoreWidget*>(o);
    panel_notify_owner(static_cast<Panel*>(w->parent), static_cast<std::uint16_t>(a1), a2, a3, 0);
    PanelServer_update_clear(PS_UPDATE_REDRAW);
    w->dirty = 0;
    return 0;
}

OocWord ReportSelf(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CoreWidget_Report(o, GAME_NOTE_SELF, ooc_ptr(o), 0);
    PanelServer_update_clear(PS_UPDATE_REDRAW);
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {WGT_DRAW, Draw},
                            {GAME_FLUSH, Flush},
                            {GAME_POST_NOTIFICATION, PostNotification},
                            {GAME_REPORT_SELF, ReportSelf},
                            {0, nullptr}};

}  // namespace

const WidgetClass GameWidget_Class = {
    {&GameWidget_Class.base, &CoreWidget_Class.base, kEvents, 5, sizeof(GameWidget), "GameWidget"},
    nullptr, nullptr, 0, 0, nullptr};
