// The indicator panel of the signal strength and the GPRS attach mark: its
// layout is the indicator panel's; the application's commands (the marks
// and the level) change nothing yet, the panel has no widgets of its own.
#include "panel.h"
#include "rssi_gprs_app.h"
#include "ui_types.h"

namespace {

const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
constexpr std::uint16_t kCmd = UI_KIND_COMMAND;
const PANEL_MAP_ENTRY kMap[] = {
    {RSSI_GPRS_CMD_DETACHED, kCmd, kNothing},
    {RSSI_GPRS_CMD_ATTACHED, kCmd, kNothing},
    {RSSI_GPRS_CMD_LEVEL, kCmd | PANEL_MAP_LAST, kNothing},
    {0, 0, nullptr},
};

}  // namespace

const PANEL_DEFINITION rssi_gprs_panel = {nullptr, kMap, RSSI_GPRS_LAYOUT};
