#include "WidgetRIP.h"

#include "panel.h"

namespace {

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    if (!e) return ooc_send_super(&WidgetRIP_Class.base, o, OOC_CONSTRUCT, 0, 0, 0);
    return ooc_send_super(&WidgetRIP_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                          ooc_ptr(e->attributes));
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {0, nullptr}};

}  // namespace

const WidgetClass WidgetRIP_Class = {
    {&WidgetRIP_Class.base, &CoreWidget_Class.base, kEvents, 1, sizeof(CoreWidget), "WidgetRIP"},
    nullptr, nullptr, 0, 0, nullptr};
