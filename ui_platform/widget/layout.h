// Layouts: the objects that panels own to place their children into the
// zones of the UI layout data, writing the placements into the border list.
// CoreLayout is the base of every layout class; ZoneLayout places children
// in the shared screen iterator, RelZoneLayout relative to the panel's area.
// The table from layout ids to layout classes lives here too.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ui_types.h"
#include "uilayout.h"

struct CoreLayout {
    const OocClass* cls;
    void* owner;          // the panel that holds the layout
    UILAYOUT_ITER* iter;  // own, or the shared screen iterator
};

struct ZoneLayout {
    CoreLayout base;
    std::uint16_t layout_id;
};
using RelZoneLayout = ZoneLayout;
// The grid layouts keep their grid in the first zone of their layout record
// (rows in its x, columns in its y).
using ListLayout = ZoneLayout;
using ListLayoutDyn = ZoneLayout;

// The list panel's scroll record (the arrange context's third word).
struct LIST_SCROLL {
    std::int32_t last_index;    // negative for an empty list
    std::uint8_t first_offset;  // first item shown, counted in items (in and out)
    std::uint8_t focused;       // relative to the first item the panel passed
    std::uint8_t panel_flag;
    std::uint8_t shown;         // items shown (in and out)
};

// Zone ids of the border entries the sequence and indicator layouts make.
constexpr std::uint16_t LAYOUT_ZONE_SOFTIND = 1293;
constexpr std::uint16_t LAYOUT_ZONE_IND = 1294;
constexpr std::uint16_t LAYOUT_ZONE_LIST = 1295;
constexpr std::uint16_t LAYOUT_ZONE_DOWN = 1299;
constexpr std::uint16_t LAYOUT_ZONE_LIST_DYN = 1300;
constexpr std::uint16_t LAYOUT_ZONE_OPTGROUP = 1301;
constexpr std::uint16_t LAYOUT_ZONE_HORIZONTAL = 1304;

// The screen's layout: the zones of the indicator bar, the idle screen's
// indicators, the applications and the soft indications, in which the
// screen's own panels (a ZoneLayout of id 0) place the panels that carry
// those zones.
constexpr std::uint16_t ZONE_LAYOUT_SCREEN = 312;
// Frees every zone of the screen again (the panel server's screen pass).
void ZoneLayout_ScreenPass();

extern const OocClass CoreLayout_Class;
extern const OocClass ZoneLayout_Class;
extern const OocClass RelZoneLayout_Class;

// The layout classes that the widgets of lists and indicators bring.
extern const OocClass IndLayout_Class;
extern const OocClass SoftIndLayout_Class;
extern const OocClass ListLayout_Class;
extern const OocClass ListLayoutDyn_Class;
extern const OocClass downLayout_Class;
extern const OocClass OptGroupLayout_Class;
extern const OocClass NewListLayout_Class;
extern const OocClass HorizontalLayout_Class;

// The layout class of a layout id (never null: the table covers every id).
const OocClass* uilayout_class_for_id(std::uint16_t layout_id);
// The kind of a layout class; 0 for classes the table does not list.
int uilayout_class_kind(const OocClass* cls);

// Appends a border entry for a child that a layout placed and binds the
// child to it (level increment 1); nothing without a border list.
void layout_append_bound(const struct LAYOUT_ARRANGE_CONTEXT* context, void* layout, void* child,
                         std::uint16_t zone, const WIDGET_RECT& rect);

// The base construction every layout class runs: the owner cleared and the
// iterator taken (own when `own` is non-zero).
void CoreLayout_Init(CoreLayout* layout, int own);
