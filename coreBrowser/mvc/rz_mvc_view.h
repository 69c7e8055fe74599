// The browser's view: shows one box tree at a time on a device context. It
// hangs the tree under a root box of its own, has the layout manager format
// it to the display's width, collects the active boxes (links and form
// controls) into a tab list, draws the visible part with the focus
// highlight and two scroll bars, moves the focus with the direction keys,
// scrolls, and selects boxes by access key. The device context's origin is
// the scroll position; the current box is the box with the focus.
//
// RZ_MVC_View_Class is the platform-neutral base with two abstract slots
// (the scroll bars); the phone's view (rz_mvc_ujxview.h) is the class that
// is created. The view is the root box's box-tree listener.
#pragma once

#include "rz_adt_vector.h"
#include "rz_evt.h"
#include "rz_lmgr.h"

struct RZ_MVC_View_t;

// A one-time link (a listener, a widget) is already set.
constexpr RZ_Status_t RZ_STAT_ALREADY_INITIALIZED = 19;

// ---- The view listener: the shell ----

// One operation: a formatting or drawing failure with its status.
struct RZ_MVC_IViewListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*viewStatus)(RZ_Object_t* listener, RZ_Status_t status);
};
extern const RZ_MVC_IViewListener_Class_t RZ_MVC_IViewListener_Class;
inline RZ_Status_t RZ_MVC_IViewListener_ViewStatus(RZ_Object_t* listener, RZ_Status_t status) {
    return RZ_ClassOf<RZ_MVC_IViewListener_Class_t>(listener)->viewStatus(listener, status);
}

// ---- The view ----

struct RZ_MVC_View_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t boxTreeListener;        // secondary; the root box's boxTreeListener
    RZ_Object_t* listener;                   // the shell's view-listener secondary; not owned; set once
    RZ_LMgr_RootBox_t* rootBox;              // owned
    RZ_GDI_DC* deviceContext;                // owned
    RZ_LMgr_Box_t* currentBox;               // the focused box; null: none; not owned
    RZ_ADT_ResizableVector_t* tabList;       // box pointers, active boxes in tree order; owned
    RZ_ADT_ResizableVector_t* optionItemList;  // UCS-2 strings of options-list items; owned with them; null: none
    RZ_Int16 maxScrollStepX;                 // 0: no limit
    RZ_Int16 maxScrollStepY;
    RZ_Int16 scrollStepX;                    // one scroll key, and the look-ahead of focus moves
    RZ_Int16 scrollStepY;
    RZ_Int16 minVisibleWidth;                // overlap that makes a box count as visible
    RZ_Int16 minVisibleHeight;
    RZ_Uint8 backwardFailed;                 // the last backward focus move failed
    RZ_Uint8 forwardFailed;                  // the last forward focus move failed
};

// Method slots, in slot order.
struct RZ_MVC_View_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*setBoxTree)(RZ_MVC_View_t* view, RZ_LMgr_Box_t* tree);
    RZ_Status_t (*draw)(RZ_MVC_View_t* view);
    RZ_Bool (*dispatchEvent)(RZ_MVC_View_t* view, RZ_Evt_Event_t* event);
    RZ_Bool (*processEvent)(RZ_MVC_View_t* view, RZ_Evt_Event_t* event);
    RZ_Status_t (*drawHScrollBar)(RZ_MVC_View_t* view, RZ_Uint8 position, RZ_Uint8 size);  // abstract
    RZ_Status_t (*drawVScrollBar)(RZ_MVC_View_t* view, RZ_Uint8 position, RZ_Uint8 size);  // abstract
    RZ_Bool (*tabForward)(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event, RZ_Uint8 clearFirst);
    RZ_Bool (*tabBackward)(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event);
    RZ_Status_t (*buildTabList)(RZ_MVC_View_t* view);
    RZ_Status_t (*focusBox)(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Evt_TabEvent_t* event, RZ_Uint8 clearFirst);
    RZ_Bool (*scrollToBox)(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited);
    RZ_Status_t (*showBox)(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box);
    RZ_Bool (*isBoxVisible)(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, const RZ_GDI_Rectangle_t* rectangle);
    RZ_Status_t (*setCurrentBox)(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 noScroll, RZ_Uint8 stepLimited);
};
extern const RZ_MVC_View_Class_t RZ_MVC_View_Class;

// Tab indexes: the n-th tab-list entry (from 0) has 0x10000 + n, which is
// also the id of its access key's options-list item.
constexpr RZ_Uint32 RZ_MVC_VIEW_TAB_INDEX_BASE = 0x10000;

// ---- Slot calls ----

inline const RZ_MVC_View_Class_t* RZ_MVC_View_ClassOf(const RZ_MVC_View_t* view) {
    return RZ_ClassOf<RZ_MVC_View_Class_t>(view);
}
inline RZ_Status_t RZ_MVC_View_CallSetBoxTree(RZ_MVC_View_t* view, RZ_LMgr_Box_t* tree) {
    return RZ_MVC_View_ClassOf(view)->setBoxTree(view, tree);
}
inline RZ_Status_t RZ_MVC_View_CallDraw(RZ_MVC_View_t* view) { return RZ_MVC_View_ClassOf(view)->draw(view); }
inline RZ_Bool RZ_MVC_View_CallDispatchEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event) {
    return RZ_MVC_View_ClassOf(view)->dispatchEvent(view, event);
}
inline RZ_Bool RZ_MVC_View_CallProcessEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event) {
    return RZ_MVC_View_ClassOf(view)->processEvent(view, event);
}
inline RZ_Status_t RZ_MVC_View_CallShowBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box) {
    return RZ_MVC_View_ClassOf(view)->showBox(view, box);
}
inline RZ_Status_t RZ_MVC_View_CallSetCurrentBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 noScroll,
                                                 RZ_Uint8 stepLimited) {
    return RZ_MVC_View_ClassOf(view)->setCurrentBox(view, box, noScroll, stepLimited);
}

// ---- Construction and the one-time links ----

// Construction argument: the platform's app services record, which goes to
// the root box. 10 when the root box or the tab list cannot be made.
RZ_Status_t RZ_MVC_View_Construct(RZ_Object_t* object, va_list* args);
void RZ_MVC_View_Destruct(RZ_Object_t* object);
// 19 when a listener is already set (the first stays), else 1.
RZ_Status_t RZ_MVC_View_SetListener(RZ_MVC_View_t* view, RZ_Object_t* listener);
// The view owns the device context from now on; the root box's frame becomes
// {0, 0, display width, display height}. 1.
RZ_Status_t RZ_MVC_View_SetDeviceContext(RZ_MVC_View_t* view, RZ_GDI_DC* deviceContext);
// The device context's display bounds {x, y, width, height} (its clip is
// reset too); the device context's status.
RZ_Status_t RZ_MVC_View_SetDisplayBounds(RZ_MVC_View_t* view, const RZ_GDI_Rectangle_t* bounds);
// ViewStatus to the listener, if there is one.
void RZ_MVC_View_ReportStatus(RZ_MVC_View_t* view, RZ_Status_t status);
// The visible rectangle {origin x, origin y, display width, display height}.
RZ_GDI_Rectangle_t RZ_MVC_View_GetVisibleRectangle(RZ_MVC_View_t* view);

// ---- The view's slots (formatting, drawing, the tab list) ----

// Shows a tree (null: none) under the root box and formats it; 1, or 10 /
// 11 after reporting the failure to the listener.
RZ_Status_t RZ_MVC_View_SetBoxTree(RZ_MVC_View_t* view, RZ_LMgr_Box_t* tree);
// Draws the visible area with the focus highlight and the scroll bars;
// always 1 (failures go to the listener).
RZ_Status_t RZ_MVC_View_Draw(RZ_MVC_View_t* view);
// The active boxes at least partly visible in the document, in pre-order,
// with an options-list item for each access key that no earlier box claims.
RZ_Status_t RZ_MVC_View_BuildTabList(RZ_MVC_View_t* view);
// Adds the box's access-key label as an options-list item with the tab index
// as its id; the label string lives in optionItemList.
void RZ_MVC_View_AddAccessKeyItem(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint32 tabIndex);
void RZ_MVC_View_FreeOptionItems(RZ_MVC_View_t* view);
// Position and size percent of both bars from the document's extent, then
// the slots DrawHScrollBar and DrawVScrollBar.
void RZ_MVC_View_UpdateScrollBars(RZ_MVC_View_t* view);
// One bar's position and size percent: origin, display and extent along one
// axis (extent > 0).
void RZ_MVC_View_ScrollBarPercent(RZ_Int32 origin, RZ_Int32 display, RZ_Int32 extent, RZ_Uint8* position,
                                  RZ_Uint8* size);

// ---- The view's slots (events, focus, scrolling) ----

RZ_Bool RZ_MVC_View_DispatchEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event);
RZ_Bool RZ_MVC_View_ProcessEvent(RZ_MVC_View_t* view, RZ_Evt_Event_t* event);
RZ_Bool RZ_MVC_View_TabForward(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event, RZ_Uint8 clearFirst);
RZ_Bool RZ_MVC_View_TabBackward(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event);
// 1 when the focus moved, else 0 or a failure status.
RZ_Status_t RZ_MVC_View_FocusBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Evt_TabEvent_t* event,
                                 RZ_Uint8 clearFirst);
RZ_Bool RZ_MVC_View_ScrollToBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited);
RZ_Status_t RZ_MVC_View_ShowBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box);
RZ_Bool RZ_MVC_View_IsBoxVisible(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, const RZ_GDI_Rectangle_t* rectangle);
RZ_Status_t RZ_MVC_View_SetCurrentBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 noScroll,
                                      RZ_Uint8 stepLimited);

// ---- Internal operations of focus and scrolling ----

RZ_Bool RZ_MVC_View_ProcessTabEvent(RZ_MVC_View_t* view, RZ_Evt_TabEvent_t* event);
RZ_Bool RZ_MVC_View_ProcessScrollEvent(RZ_MVC_View_t* view, RZ_Evt_ScrollEvent_t* event);
// Moves the origin to the point, kept inside the document; the device
// context's status (1 when nothing changed).
RZ_Status_t RZ_MVC_View_ScrollTo(RZ_MVC_View_t* view, RZ_GDI_Point_t point);
// The tab-list entry after / before the box; for null the first / last
// entry; null at the end or for a box not in the list.
RZ_LMgr_Box_t* RZ_MVC_View_NextTabBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box);
RZ_LMgr_Box_t* RZ_MVC_View_PrevTabBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box);
// The scroll that brings the box into view: true when one is needed, with
// its amount and direction (0 left, 1 right, 2 up, 3 down).
RZ_Bool RZ_MVC_View_GetHScrollAmount(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited,
                                     RZ_Uint16* amount, RZ_Int32* direction);
RZ_Bool RZ_MVC_View_GetVScrollAmount(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, RZ_Uint8 stepLimited,
                                     RZ_Uint16* amount, RZ_Int32* direction);
// Visible in the first rectangle, or else in the second.
RZ_Bool RZ_MVC_View_IsBoxVisibleIn(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box, const RZ_GDI_Rectangle_t* first,
                                   const RZ_GDI_Rectangle_t* second);
// The next box after `box` in pre-order under the root box that has an
// event listener (active containers only with a non-empty frame); null at
// the end. For null the first.
RZ_LMgr_Box_t* RZ_MVC_View_NextActiveBox(RZ_MVC_View_t* view, RZ_LMgr_Box_t* box);

// ---- Access keys ----

// The first tab-list box whose access key matches the key event is shown
// and gets an access-key event; true when it took it (the view redraws).
RZ_Bool RZ_MVC_View_ProcessAccessKey(RZ_MVC_View_t* view, RZ_Evt_KeyEvent_t* event);
// The tab-list entry of an options-list item (the id's low 16 bits) gets
// the focus and an access-key event; true when it took it.
RZ_Bool RZ_MVC_View_ActivateTabItem(RZ_MVC_View_t* view, RZ_Uint16 tabIndex);

// ---- The box-tree listener's operations ----

RZ_GDI_DC* RZ_MVC_View_GetDeviceContext(RZ_Object_t* listener);
RZ_LMgr_Box_t* RZ_MVC_View_GetActiveBox(RZ_Object_t* listener);
// The current box is forgotten and the tab list emptied.
void RZ_MVC_View_BoxTreeReset(RZ_Object_t* listener);
// 1 for a box, without drawing; 15 for anything else.
RZ_Status_t RZ_MVC_View_RefreshBox(RZ_Object_t* listener, RZ_LMgr_Box_t* box);
// The view of its box-tree listener secondary.
RZ_MVC_View_t* RZ_MVC_View_OfListener(RZ_Object_t* listener);

// ---- The options list ----

// What the view sends the browser's page options list: an item {label, id,
// flag} (RZ_UJXOptionList_AddEntry) and a change of one field of an item
// (0x4293: position, field, value; field 0 the id, 1 the shown flag, 2 the
// label). A label is a UCS-2 string or a text id (TEXT_ID). By default they
// go to the options-list object; a test may take them itself.
struct RZ_MVC_OptionsListSink_t {
    void (*addItem)(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag);
    void (*setItem)(RZ_Uint16 position, RZ_Uint16 field, RZ_Word value);
};
constexpr RZ_Uint16 RZ_MVC_OPTION_ID = 0;
constexpr RZ_Uint16 RZ_MVC_OPTION_SHOWN = 1;
constexpr RZ_Uint16 RZ_MVC_OPTION_LABEL = 2;
void RZ_MVC_View_AddOptionItem(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag);
void RZ_MVC_View_SetOptionItem(RZ_Uint16 position, RZ_Uint16 field, RZ_Word value);
// Test hook: null restores the options-list object.
void RZ_MVC_View_SetOptionsListSinkForTest(const RZ_MVC_OptionsListSink_t* sink);
