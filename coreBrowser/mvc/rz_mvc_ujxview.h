// The phone's browser view: the view with the phone's scroll and
// visibility constants, the phone's device context, the two scroll bars
// drawn on the phone display in the colour scheme's colours, direction keys
// turned into focus moves and scrolling, the options list's softkey item
// kept in step with the focused box, and the link to the view widget that
// shows it. The only view class that is created.
#pragma once

#include "rz_mvc_view.h"

struct RZ_MVC_UJXView_t {
    RZ_MVC_View_t super;
    void* widget;          // the view widget (a framework object); not owned; set once
    RZ_Uint16 lastKey;     // the last key press the widget recorded; 0xFFFF once used
    RZ_Uint16 lastKeyChar; // its copy for the key repeat; 0xFFFF once used
    RZ_Uint8 keyPending;   // the last character key press was not consumed
};
extern const RZ_MVC_View_Class_t RZ_MVC_UJXView_Class;

// The constants the phone's view sets.
constexpr RZ_Int16 RZ_MVC_UJXVIEW_MAX_SCROLL_STEP = 38;
constexpr RZ_Int16 RZ_MVC_UJXVIEW_SCROLL_STEP = 26;
constexpr RZ_Int16 RZ_MVC_UJXVIEW_MIN_VISIBLE = 6;
// The shortest knob of the vertical bar.
constexpr RZ_Int32 RZ_MVC_UJXVIEW_MIN_KNOB = 9;
// Colour-scheme colours of the bars: the track, the knob's inner part (the
// knob's edge is colour 0).
constexpr RZ_Uint8 RZ_MVC_UJXVIEW_TRACK_COLOUR = 231;
constexpr RZ_Uint8 RZ_MVC_UJXVIEW_KNOB_COLOUR = 244;
// The widget event that marks the widget dirty.
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_WIDGET_DIRTY = 0x724E;
// The options list's items the view keeps: the softkey action of the
// focused box, and the extra action of a kind-1 link.
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_SOFTKEY_ITEM = 0;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_EXTRA_ITEM = 2;
// Softkey labels (text ids) by the focused box's kind.
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_INPUT = 0x0C31;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_SELECT = 0x051D;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_BUTTON = 0x026C;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_CALL_LINK = 0x067C;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_LINK = 0x0C39;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_RADIO = 0x0AD8;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_CHECKED = 0x0AE8;
constexpr RZ_Uint16 RZ_MVC_UJXVIEW_LABEL_UNCHECKED = 0x0AC5;

// A new phone view through the object factory; null on failure. The
// application services table (RZ_Browser_AppServices_t, null: none) goes to
// the root box; the view asks its hasFocus entry whether key events are the
// browser's.
RZ_MVC_UJXView_t* RZ_MVC_UJXView_New(RZ_Word appServices);
RZ_Status_t RZ_MVC_UJXView_Construct(RZ_Object_t* object, va_list* args);
// 19 when a widget is already set, else 1.
RZ_Status_t RZ_MVC_UJXView_SetWidget(RZ_MVC_UJXView_t* view, void* widget);

// The replaced slots.
RZ_Status_t RZ_MVC_UJXView_SetBoxTree(RZ_MVC_View_t* view, RZ_LMgr_Box_t* tree);
RZ_Status_t RZ_MVC_UJXView_Draw(RZ_MVC_View_t* view);
RZ_Bool RZ_MVC_UJXView_ProcessEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event);
RZ_Status_t RZ_MVC_UJXView_DrawHScrollBar(RZ_MVC_View_t* view, RZ_Uint8 position, RZ_Uint8 size);
RZ_Status_t RZ_MVC_UJXView_DrawVScrollBar(RZ_MVC_View_t* view, RZ_Uint8 position, RZ_Uint8 size);

// The replaced box-tree listener operations.
void RZ_MVC_UJXView_Redraw(RZ_Object_t* listener, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_MVC_UJXView_AddAction(RZ_Object_t* listener, RZ_LMgr_Action_t* action);
RZ_Status_t RZ_MVC_UJXView_RemoveAction(RZ_Object_t* listener, RZ_LMgr_Action_t* action);

// A scroll bar's geometry in display coordinates: the knob's start and
// length along the bar, and the bar's row (horizontal) or column (vertical).
struct RZ_MVC_UJXView_ScrollBar_t {
    RZ_Int16 knobStart;
    RZ_Int16 knobLength;
    RZ_Int16 line;
};
RZ_MVC_UJXView_ScrollBar_t RZ_MVC_UJXView_HScrollBarGeometry(const RZ_GDI_Rectangle_t* display, RZ_Uint8 position,
                                                             RZ_Uint8 size);
RZ_MVC_UJXView_ScrollBar_t RZ_MVC_UJXView_VScrollBarGeometry(const RZ_GDI_Rectangle_t* display, RZ_Uint8 position,
                                                             RZ_Uint8 size);
