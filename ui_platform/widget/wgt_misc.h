// Widgets for behaviour rather than looks: the key detector that reports
// the keys of its table to its panel, the absorb widget whose flag event
// maps query, the empty widget that takes the rectangle it is offered (the
// indicator bar's separator), and WidgetLA that adds, updates and removes
// indicator items for its panel's application.
#pragma once

#include <cstdint>

#include "wgt_core.h"

// A row of a key detector's table; a code of 0 ends it. The first row's
// code: -3 any key, -2 any key (as -3), -1 any key whose record's first
// byte is 0 or 1, any other value that key only.
struct KEYDET_ENTRY {
    std::int32_t code;
    std::uint8_t mask;      // bit 0: presses (type 3), bit 1: long presses (type 4)
    std::uint8_t repeats;   // 1: repeats (type 5)
    std::uint8_t report;    // notification 81 when taken
    std::uint8_t consume;
};

// The key record of event 0x7245.
struct WGT_KEY_RECORD {
    std::uint8_t replace;
    std::uint8_t reserved;
    std::uint16_t code;
};
// The key-timing query's record.
struct WGT_KEY_TIMING_REC {
    std::uint8_t flag;
    std::uint16_t ticks;
    std::uint8_t repeats;
};
// Key event types.
constexpr OocWord WGT_KEY_PRESS = 3;
constexpr OocWord WGT_KEY_LONG = 4;
constexpr OocWord WGT_KEY_REPEAT = 5;
constexpr OocWord WGT_KEY_RELEASE = 6;

struct KeyDetectorWidget {
    CoreWidget core;
    const KEYDET_ENTRY* table;  // from the creation record's attribute word
};

struct WidgetLA {
    CoreWidget core;
    std::uint8_t count;         // slots
    OocWord inline_slot;
    OocWord* items;             // the inline slot at first
};

extern const WidgetClass KeyDetectorWidget_Class;
extern const WidgetClass AbsorbWidget_Class;
extern const WidgetClass WidgetEmpty_Class;
extern const WidgetClass WidgetLA_Class;

constexpr std::uint16_t KEYDET_NOTIFY = 81;
constexpr std::uint16_t ABSORB_QUERY = 0x7371;
constexpr std::uint16_t ATTR_ABSORB = 0xC065;
constexpr std::uint16_t WIDGETLA_REGISTER = 0x9110;
constexpr std::uint16_t WIDGETLA_UNREGISTER = 0x9111;
constexpr std::uint16_t WIDGETLA_REMOVE = 0x9112;
constexpr std::uint16_t WIDGETLA_ADD = 0x9113;
constexpr std::uint16_t WIDGETLA_UPDATE = 0x9114;

// Indicator requests are message 0x50 of resource 0x0E in the panel
// server's service form (PANEL_MSG_SERVICE): code {0, request} (1 add, 2
// update, 3 remove), a1 the item (the indicator widget's creation record),
// a2 its attribute list (0 for remove), a3 1 when the widget's zone is 15
// (always 0 for update).
// The object the requests go to: the indicator application (object 0x71).
constexpr std::uint16_t INDICATOR_APP_OBJECT = 0x71;
