/*
 * Rewrites the event records of code 67 on their way to the panel's handler and passes everything
 * else, drawing included, on unchanged.
 */
#include "rz_markup_optgroup.h"

#include "ooc.h"
#include "ui_types.h"

namespace {

constexpr std::uint16_t kOptionEvent = 67;
constexpr std::uint16_t kOptionKind = 0x302A;

OocWord HandleEvent(void* object, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (auto* record = reinterpret_cast<UI_EVENT_REC*>(a1); record && record->code == kOptionEvent) {
        // The flag is taken from kind before kind is overwritten: a record with kind 5 goes on
        // with field a at 256, one with kind 0 with a at 0.
        record->a = record->kind ? 256 : 0;
        record->kind = kOptionKind;
    }
    return ooc_send_super(&OptGroup_Class.base, object, id, a1, a2, a3);
}

OocWord Draw(void* object, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&OptGroup_Class.base, object, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{PANEL_HANDLE_EVENT, HandleEvent}, {WGT_DRAW, Draw}, {0, nullptr}};

}  // namespace

const WidgetClass OptGroup_Class = {
    {&OptGroup_Class.base, &Panel_Class.base, kEvents, 2, sizeof(Panel), "OptGroup"},
    nullptr, Panel_Class.draw, WGT_CLASS_PANEL, 4, DrawableWidget_styles};
