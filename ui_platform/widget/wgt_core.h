// The widget core: the widget class descriptor, CoreWidget with its
// attribute model (own list, creation list, layout list, class defaults and
// style lists, nested and per-language lists), the parent link and the
// redraw flag; DrawableWidget with geometry, colours, margins, a frame and
// the paint protocol.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "ui_types.h"

// A widget class: the framework's class descriptor and five words that the
// widget code reads. Every class of a widget's chain up to CoreWidget is one.
struct WidgetClass {
    OocClass base;
    const AttrWord* defaults;     // the class's default attribute list, or null
    OocHandler draw;              // the content-drawing routine (0x7257), or null
    std::uint32_t flags;          // WGT_CLASS_*
    std::uint8_t style_count;     // 0 or 4
    const AttrWord* const* styles;
};
constexpr std::uint32_t WGT_CLASS_PANEL = 0x01;       // measured through 0x725A; border kind 1
constexpr std::uint32_t WGT_CLASS_MEASURES = 0x02;    // measures itself through 0x725A; border kind 2
constexpr std::uint32_t WGT_CLASS_SELF_LAYOUT = 0x04; // lays out its children when drawn
constexpr std::uint32_t WGT_CLASS_BLINK_BOTH = 0x08;  // blinking widgets drawn in both phases

inline const WidgetClass* widget_class_of(const void* widget) {
    return reinterpret_cast<const WidgetClass*>(ooc_class_of(widget));
}

struct CoreWidget {
    const OocClass* cls;
    const AttrWord* creation_attrs;  // not owned
    const AttrWord* layout_attrs;    // not owned
    AttrWord* own_attrs;             // a memory block of the widget, or null
    void* parent;                    // receives the widget's reports (0x7006)
    std::uint16_t zone;
    std::uint16_t reserved;
    std::uint16_t id;
    std::uint16_t language_attr;
    std::uint8_t dirty;
    std::uint8_t style;              // bit 0 focused, bit 1 dimmed
    std::uint8_t creation_first;
    std::uint8_t spare;
};

extern const WidgetClass CoreWidget_Class;

// Stores the redraw flag; a set flag also sets the panel server's
// redraw-wanted bit.
void CoreWidget_SetDirty(void* widget, std::uint8_t flag);
// Gives the widget the attribute list that the layout gives its zone and
// reloads it, when the layout id names a layout; 0 otherwise.
int CoreWidget_SetLayout(void* widget, std::uint16_t zone, std::uint16_t layout_id);
// The item of the id in one list (no nesting), or null.
const AttrWord* CoreWidget_FindInList(const AttrWord* list, std::uint16_t id);
// The attribute as CoreWidget finds it (own, creation and layout lists, the
// class chain's style and default lists); ATTR_MISSING when there is none.
std::uint32_t CoreWidget_GetAttribute(const void* widget, std::uint16_t id);
// The same with the value pointer-sized (long attributes may carry
// pointers).
OocWord CoreWidget_GetWord(const void* widget, std::uint16_t id);
// Whether the class chain of the widget declares the id.
bool CoreWidget_Declares(const void* widget, std::uint16_t id);
// The word count of a list (0 for null).
std::uint32_t attr_list_count(const AttrWord* list);
// Sends the parent event 0x7006 with {code, the widget's id, a, b, c}.
void CoreWidget_Report(void* widget, std::uint16_t code, OocWord a, OocWord b = 0, OocWord c = 0);

// The get-attribute event through the widget's own class chain: the value
// of a long attribute is pointer-sized.
inline OocWord widget_attribute(void* widget, std::uint16_t id) { return ooc_send1(widget, WGT_GET_ATTRIBUTE, id); }

// ---- DrawableWidget ----

struct BORDER_LIST;

struct DrawableWidget {
    CoreWidget core;
    BORDER_LIST* borders;        // the panel server's border list
    std::uint32_t border_id;     // frame type from attribute 0xC01F; 0 none
    std::uint32_t border_arg;
    GDI_CONTEXT ctx;             // fg: colour 0x303D, bg: colour 0x303E
    std::uint16_t background;    // colour 0x303C
    std::uint8_t shown;
    std::uint8_t margin_left;
    std::uint8_t margin_right;
    std::uint8_t margin_top;
    std::uint8_t margin_bottom;
    std::uint8_t transparent;
    std::uint8_t text_mode;
    std::uint8_t border_result;
    std::uint8_t option;
};

// The construct record of drawable widgets (second construct argument).
struct DRAWABLE_CONSTRUCT {
    std::uint16_t id;
    std::uint16_t zone;
    const AttrWord* attributes;
    std::uint16_t layout_id;
};

extern const WidgetClass DrawableWidget_Class;
// The four style lists every drawable class carries (normal, focused,
// dimmed, dimmed and focused).
extern const AttrWord* const DrawableWidget_styles[4];

struct PANEL_CHILD_ENTRY;
struct PANEL_CREATION;
// Constructs the DrawableWidget part of a widget of class `cls` from a panel's
// child entry and creation record: a subclass's constructor calls it first.
OocWord DrawableWidget_ConstructFrom(const OocClass* cls, void* widget, const PANEL_CHILD_ENTRY* entry,
                                     const PANEL_CREATION* creation);
// The same for an entry whose attribute word carries something else (a
// soft button's label, a text widget's text): no creation attribute list.
OocWord DrawableWidget_ConstructWithoutAttributes(const OocClass* cls, void* widget, const PANEL_CHILD_ENTRY* entry,
                                                  const PANEL_CREATION* creation);
// The paint protocol (0x725B): area, clip (null: the area), content routine.
// Returns the drawn rectangle (a static record).
const WIDGET_RECT* DrawableWidget_Paint(void* widget, const WIDGET_RECT* area, const WIDGET_RECT* clip,
                                        OocHandler content);
OocWord DrawableWidget_PaintHandler(void* widget, std::uint16_t id, OocWord area, OocWord clip, OocWord content);

// The arrange context of layouts: the border list first.
struct LAYOUT_ARRANGE_CONTEXT {
    BORDER_LIST* borders;
    OocWord value;   // passed on from the panel's layout request
    void* scroll;    // list panels only
};
// The children the panel passes to its layout.
struct LAYOUT_CHILDREN {
    void* const* children;
    std::uint8_t count;
};

// Places a child for a layout: a panel or self-measuring class is measured
// (0x725A), else with the measure flag a widget with a draw routine is
// painted with an empty clip; returns the rectangle it takes (static).
const WIDGET_RECT* DrawableWidget_Place(void* widget, const WIDGET_RECT* area, WIDGET_RECT* area_out,
                                        int measure, const LAYOUT_ARRANGE_CONTEXT* context);

// The empty rectangle.
extern const WIDGET_RECT widget_rect_none;
