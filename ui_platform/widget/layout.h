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

// The base construction every layout class runs: the owner cleared and the
// iterator taken (own when `own` is non-zero).
void CoreLayout_Init(CoreLayout* layout, int own);
