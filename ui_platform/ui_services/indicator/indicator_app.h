// The indicator service (IndicatorApp, object 0x71): keeps, per indicator, a
// stack of entries by owner, decides which value is shown and shows the
// indicators of the current screen layout as children of its indicator
// panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators.h"
#include "ooc.h"
#include "ui_services.h"

struct PANEL_CHILD_ENTRY;
struct PANEL_DEFINITION;

constexpr unsigned INDICATOR_SLOTS = 65;
constexpr std::uint16_t INDICATOR_NOTIFY_ATTRIBUTE = 0xC0A9;
constexpr std::uint16_t INDICATOR_REMOVED_NOTICE = 140;
constexpr std::uint8_t INDICATOR_START_LAYOUT = 17;

extern const OocClass IndicatorApp_Class;

// Start-table creation (object 0x71).
void IndicatorApp_create(std::uint16_t object);
void* IndicatorApp_object();

// The constant descriptors the applications pass (indicator_descriptor,
// indicators.h), the background element and the indicator panel.
extern const PANEL_CHILD_ENTRY indicator_background;
// The descriptor of INDICATOR_SS_PROGRESS.
const PANEL_CHILD_ENTRY* indicator_ss_progress();
extern const PANEL_DEFINITION indicator_panel;

// ---- Test view ----
// What the service did: "event 7002 5", "event 7009 5", "event 7003 5",
// "event 7008 F", "event 700D", "notice 140 5", "layout 17", "open", "close",
// "refused".
std::vector<std::string> IndicatorApp_log();
void IndicatorApp_log_clear();
// The hook is called after each line of either log.
void IndicatorApp_log_hook_set(void (*hook)());
// The screen states handled (0x0E54): "screen KEY FRONT", KEY the first
// layout key whose flag is set (0 none), FRONT 1 when the change log named
// an application in front.
std::vector<std::string> IndicatorApp_screen_log();
void IndicatorApp_screen_log_clear();
// The layout key of the current row (0 none); the indicator ids of the
// slots in use; the entries of an indicator's slot, top first.
std::uint8_t IndicatorApp_layout_key();
std::vector<std::uint16_t> IndicatorApp_slots();
unsigned IndicatorApp_entries(std::uint16_t id);
// The value of the indicator's top entry (0 none).
OocWord IndicatorApp_top_value(std::uint16_t id);
