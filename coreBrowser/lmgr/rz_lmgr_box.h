// Boxes: the nodes of the layout tree. Every box has a class record with the
// ten box operations (split, resize, minimum content size, fixed content
// size, constrain, draw, render, baseline, shift, clone), a frame (the
// border box), a property list and a parent container. This header holds
// the box record and its class, the property lists, property lookup with
// `inherit` and inherited properties, the resolution of relative units to
// pixels, the box's font, the tree operations, and the geometry of the box
// model (padding, borders, margins, inner and visible rectangles, minimum
// size) with the default draw and render and the tree dump.
//
// Every lookup presets nothing: on failure the output is left as it was,
// and callers preset their defaults.
#pragma once

#include "rz_adt_map.h"
#include "rz_css_property.h"
#include "rz_gdi_dc.h"

struct RZ_LMgr_ContainerBox_t;
struct RZ_LMgr_RootBox_t;

using RZ_LMgr_Size_t = RZ_GDI_Extent_t;

// Four edge values, always left, right, top, bottom.
struct RZ_LMgr_Edges_t {
    RZ_Int32 left;
    RZ_Int32 right;
    RZ_Int32 top;
    RZ_Int32 bottom;
};
// Set where a margin is `auto`.
struct RZ_LMgr_MarginAuto_t {
    RZ_Uint32 left;
    RZ_Uint32 right;
    RZ_Uint32 top;
    RZ_Uint32 bottom;
};
// What an edge lookup answers for a margin of `auto`.
constexpr RZ_Int32 RZ_LMGR_MARGIN_AUTO = 65536;

// ---- Property lists ----

struct RZ_LMgr_PropertyList_t {
    RZ_Object_Core_t core;
};
struct RZ_LMgr_PropertyList_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // The stored record, bit 7 of its type included; 1 or 20.
    RZ_Status_t (*get)(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value);
    // 1, or 10 when the list cannot grow.
    RZ_Status_t (*set)(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token, const RZ_LMgr_PropertyValue_t* value);
    RZ_Status_t (*remove)(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token);
    RZ_LMgr_PropertyList_t* (*clone)(RZ_LMgr_PropertyList_t* list);
    RZ_Status_t (*clear)(RZ_LMgr_PropertyList_t* list);
};
// A map from the 2-byte token to the value record, sorted by token.
// The list's map and the map's vector of entries live in the list's own
// block (a box's list is one block and its entry array). Each entry is the
// token, then the value's word and its type byte: the padding after the
// type is not stored.
struct RZ_LMgr_SimplePropertyList_t {
    RZ_LMgr_PropertyList_t super;
    RZ_ADT_Map_t* map;  // &ownMap once constructed
    RZ_ADT_Map_t ownMap;
    RZ_ADT_ResizableVector_t ownEntries;
};
extern const RZ_LMgr_PropertyList_Class_t RZ_LMgr_PropertyList_Class;
extern const RZ_LMgr_PropertyList_Class_t RZ_LMgr_SimplePropertyList_Class;

RZ_LMgr_SimplePropertyList_t* RZ_LMgr_SimplePropertyList_New(RZ_Uint16 capacity, RZ_Uint16 increment);
inline RZ_Status_t RZ_LMgr_PropertyList_Get(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token,
                                            RZ_LMgr_PropertyValue_t* value) {
    return RZ_ClassOf<RZ_LMgr_PropertyList_Class_t>(list)->get(list, token, value);
}
inline RZ_Status_t RZ_LMgr_PropertyList_Set(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token,
                                            const RZ_LMgr_PropertyValue_t* value) {
    return RZ_ClassOf<RZ_LMgr_PropertyList_Class_t>(list)->set(list, token, value);
}
inline RZ_Status_t RZ_LMgr_PropertyList_Remove(RZ_LMgr_PropertyList_t* list, RZ_Uint16 token) {
    return RZ_ClassOf<RZ_LMgr_PropertyList_Class_t>(list)->remove(list, token);
}
inline RZ_LMgr_PropertyList_t* RZ_LMgr_PropertyList_Clone(RZ_LMgr_PropertyList_t* list) {
    return RZ_ClassOf<RZ_LMgr_PropertyList_Class_t>(list)->clone(list);
}
inline RZ_Status_t RZ_LMgr_PropertyList_Clear(RZ_LMgr_PropertyList_t* list) {
    return RZ_ClassOf<RZ_LMgr_PropertyList_Class_t>(list)->clear(list);
}

// ---- Boxes ----

struct RZ_LMgr_Box_t {
    RZ_Object_Core_t core;
    RZ_GDI_Rectangle_t frame;          // border box; margins outside
    RZ_LMgr_PropertyList_t* propList;  // owned; null until the first property
    RZ_LMgr_ContainerBox_t* parent;    // not owned; null when detached and for the root
};

// Flags of the split operation, set by the line layout.
enum : RZ_Uint8 {
    RZ_LMGR_SPLIT_AT_LINE_START = 1,
    RZ_LMGR_SPLIT_NO_BREAK_BEFORE = 2,
    RZ_LMGR_SPLIT_NO_WRAP = 4,
};
// Flags of the render operation.
enum : RZ_Uint8 {
    RZ_LMGR_RENDER_FLOATS = 1,  // this pass draws floating boxes too
    RZ_LMGR_RENDER_RECORD = 2,  // record what is drawn in the root box
};

struct RZ_LMgr_Box_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*split)(RZ_LMgr_Box_t* box, RZ_Int16 space, RZ_LMgr_Box_t** splitBox, RZ_Uint8 flags);   // 1
    RZ_Status_t (*resize)(RZ_LMgr_Box_t* box);                                                           // 2
    RZ_Status_t (*getMinimumContentSize)(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);                      // 3
    RZ_Bool (*hasFixedContentSize)(RZ_LMgr_Box_t* box);                                                   // 4
    RZ_Status_t (*constrain)(RZ_LMgr_Box_t* box, RZ_Int16 width);                                         // 5
    RZ_Status_t (*draw)(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);                             // 6
    RZ_Status_t (*render)(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                          RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags);                                     // 7
    RZ_Int16 (*getBaseline)(RZ_LMgr_Box_t* box);                                                          // 8
    RZ_Status_t (*shift)(RZ_LMgr_Box_t* box, RZ_Int16 dx, RZ_Int16 dy);                                   // 9
    RZ_LMgr_Box_t* (*clone)(RZ_LMgr_Box_t* box);                                                          // 10
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_Box_Class;

inline const RZ_LMgr_Box_Class_t* RZ_LMgr_Box_ClassOf(const RZ_LMgr_Box_t* box) {
    return RZ_ClassOf<RZ_LMgr_Box_Class_t>(box);
}
inline bool RZ_LMgr_Box_IsA(const void* box, const void* cls) {
    return RZ_Object_IsInstanceOf(box, static_cast<const RZ_Object_Class_t*>(cls));
}
inline bool RZ_LMgr_Box_IsExactly(const void* box, const void* cls) {
    return box && static_cast<const RZ_Object_t*>(box)->objClass == static_cast<const RZ_Object_Class_t*>(cls);
}

// The operations through the class record.
inline RZ_Status_t RZ_LMgr_Box_Split(RZ_LMgr_Box_t* box, RZ_Int16 space, RZ_LMgr_Box_t** splitBox, RZ_Uint8 flags) {
    return RZ_LMgr_Box_ClassOf(box)->split(box, space, splitBox, flags);
}
inline RZ_Status_t RZ_LMgr_Box_Resize(RZ_LMgr_Box_t* box) { return RZ_LMgr_Box_ClassOf(box)->resize(box); }
inline RZ_Status_t RZ_LMgr_Box_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    return RZ_LMgr_Box_ClassOf(box)->getMinimumContentSize(box, size);
}
inline RZ_Bool RZ_LMgr_Box_HasFixedContentSize(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_ClassOf(box)->hasFixedContentSize(box);
}
inline RZ_Status_t RZ_LMgr_Box_Constrain(RZ_LMgr_Box_t* box, RZ_Int16 width) {
    return RZ_LMgr_Box_ClassOf(box)->constrain(box, width);
}
inline RZ_Status_t RZ_LMgr_Box_DrawBox(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    return RZ_LMgr_Box_ClassOf(box)->draw(box, dc, hasFocus);
}
inline RZ_Status_t RZ_LMgr_Box_RenderBox(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                                         RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags) {
    return RZ_LMgr_Box_ClassOf(box)->render(box, dc, clip, currentBox, flags);
}
inline RZ_Int16 RZ_LMgr_Box_GetBaseline(RZ_LMgr_Box_t* box) { return RZ_LMgr_Box_ClassOf(box)->getBaseline(box); }
inline RZ_Status_t RZ_LMgr_Box_Shift(RZ_LMgr_Box_t* box, RZ_Int16 dx, RZ_Int16 dy) {
    return RZ_LMgr_Box_ClassOf(box)->shift(box, dx, dy);
}
inline RZ_LMgr_Box_t* RZ_LMgr_Box_Clone(RZ_LMgr_Box_t* box) { return RZ_LMgr_Box_ClassOf(box)->clone(box); }

// The box level's own implementations of the ten operations.
RZ_Status_t RZ_LMgr_Box_DefaultSplit(RZ_LMgr_Box_t* box, RZ_Int16 space, RZ_LMgr_Box_t** splitBox, RZ_Uint8 flags);
RZ_Status_t RZ_LMgr_Box_DefaultResize(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_Box_DefaultGetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);
RZ_Bool RZ_LMgr_Box_DefaultHasFixedContentSize(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_Box_DefaultConstrain(RZ_LMgr_Box_t* box, RZ_Int16 width);
// Background and borders (and the focus border).
RZ_Status_t RZ_LMgr_Box_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
// Float pass, clipping against the clip and the viewport, visibility,
// focus and recording.
RZ_Status_t RZ_LMgr_Box_Render(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                               RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags);
RZ_Int16 RZ_LMgr_Box_DefaultGetBaseline(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_Box_DefaultShift(RZ_LMgr_Box_t* box, RZ_Int16 dx, RZ_Int16 dy);
RZ_LMgr_Box_t* RZ_LMgr_Box_DefaultClone(RZ_LMgr_Box_t* box);

// Construction argument: the property list's capacity (0: none).
RZ_Status_t RZ_LMgr_Box_Construct(RZ_Object_t* object, va_list* args);
void RZ_LMgr_Box_Destruct(RZ_Object_t* object);
RZ_LMgr_Box_t* RZ_LMgr_Box_New(RZ_Uint16 capacity);
RZ_Status_t RZ_LMgr_Box_Initialize(void* memory, RZ_Uint16 capacity);

// ---- Properties ----

// Creates the list on first use (capacity 2, increment 2); the value is
// copied and an object value passes to the list unless its type has bit 7.
RZ_Status_t RZ_LMgr_Box_SetProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, const RZ_LMgr_PropertyValue_t* value);
RZ_Status_t RZ_LMgr_Box_SetProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t value);
// 1 when the box has no list, else the list's (20 when absent).
RZ_Status_t RZ_LMgr_Box_RemoveProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token);
// The box's own stored value, type bit 7 cleared, units as stored.
RZ_Status_t RZ_LMgr_Box_GetStoredProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value);
// False when the box's own list holds none of the `count` tokens from
// `first` nor `other` (its entries read in one pass); true when it holds one
// or is of a kind not read in place.
bool RZ_LMgr_Box_MayHoldAnyOf(RZ_LMgr_Box_t* box, RZ_Uint16 first, RZ_Uint16 count, RZ_Uint16 other);
// The box's own value with units resolved; 20 when absent or unresolvable.
RZ_Status_t RZ_LMgr_Box_GetRawProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value);
// The value with `inherit` and inherited properties resolved through the
// ancestors (anonymous boxes passed over).
RZ_Status_t RZ_LMgr_Box_GetProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value);
// The same lookup always walking up the tree, without the answer for tokens
// no property list holds: the reference RZ_LMgr_Box_GetProperty is compared
// with.
RZ_Status_t RZ_LMgr_Box_GetPropertyByWalk(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value);
// GetProperty, then 20 unless the value has exactly the type; on success
// only the value is written (its low 32 bits; an object pointer for the
// object types).
RZ_Status_t RZ_LMgr_Box_GetPropertyValue(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint8 type, RZ_Int32* value);
RZ_Status_t RZ_LMgr_Box_GetPropertyValue(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint8 type, RZ_Uint32* value);
RZ_Status_t RZ_LMgr_Box_GetPropertyValue(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint8 type, void** value);
// The units of a stored value converted for the box that holds it.
RZ_Status_t RZ_LMgr_Box_ResolveProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_LMgr_PropertyValue_t* value);
// The OR of the integer text-decoration values of the box and its
// ancestors, up to one that says `none`.
RZ_Status_t RZ_LMgr_Box_GetTextDecoration(RZ_LMgr_Box_t* box, RZ_Int32* bits);
// `width` and `height` in px, -1 each when absent.
RZ_Status_t RZ_LMgr_Box_GetSizeProperties(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);

// ---- Tree ----

// The top of the tree when it is a root box, else null.
RZ_LMgr_RootBox_t* RZ_LMgr_Box_GetRootBox(RZ_LMgr_Box_t* box);
// From the box itself upwards, the first box that answers the interface
// (with `any` false: an object of exactly that class); null when none.
RZ_Object_t* RZ_LMgr_Box_FindAncestorWithInterface(RZ_LMgr_Box_t* box, const void* interfaceClass, RZ_Bool any);
RZ_Status_t RZ_LMgr_Box_Detach(RZ_LMgr_Box_t* box);
// Asks the root box's listener to redraw the box.
RZ_Status_t RZ_LMgr_Box_Refresh(RZ_LMgr_Box_t* box);
// 0 when the box has no root box.
RZ_Status_t RZ_LMgr_Box_NotifyRootBox(RZ_LMgr_Box_t* box);
// The device context of the box's root box; null without one.
RZ_GDI_DC* RZ_LMgr_Box_GetDeviceContext(RZ_LMgr_Box_t* box);

// ---- Fonts ----

// Creates the box's `font-object` from its font properties (the root box
// always gets one; other boxes only when they set a font property).
RZ_Status_t RZ_LMgr_Box_ApplyFontProperties(RZ_LMgr_Box_t* box);
// The `font-object` with inheritance; null when no box up to the root has one.
RZ_GDI_Font_t* RZ_LMgr_Box_GetFont(RZ_LMgr_Box_t* box);
// The em and ex sizes in pixels (0 without a root box or font).
RZ_Int16 RZ_LMgr_Box_GetFontHeight(RZ_LMgr_Box_t* box);
RZ_Int16 RZ_LMgr_Box_GetExHeight(RZ_LMgr_Box_t* box);

// ---- Geometry ----

// One edge value, tokens 6 to 9, 11 to 14 and 22 to 33.
RZ_Int32 RZ_LMgr_Box_GetEdgeProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token);
// The same lookup done edge by edge, each with its own shorthand, default
// and parent steps: the reference the edge lookups are compared with.
RZ_Int32 RZ_LMgr_Box_GetEdgePropertyOneByOne(RZ_LMgr_Box_t* box, RZ_Uint16 token);
void RZ_LMgr_Box_GetPadding(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges);
void RZ_LMgr_Box_GetBorderStyle(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges);
void RZ_LMgr_Box_GetBorderColor(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges);
// Zero on every edge whose style is none or hidden.
void RZ_LMgr_Box_GetBorderWidth(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges);
// `auto` margins are 0 with their flag set.
void RZ_LMgr_Box_GetMargins(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges, RZ_LMgr_MarginAuto_t* autoFlags);
void RZ_LMgr_Box_GetInnerRectangle(RZ_LMgr_Box_t* box, RZ_GDI_Rectangle_t* rectangle);
// The minimum content size with padding and borders added.
RZ_Status_t RZ_LMgr_Box_GetMinimumSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);
RZ_Bool RZ_LMgr_Box_HasFixedWidth(RZ_LMgr_Box_t* box);
// The frame cut by every hiding ancestor; false when nothing is left.
RZ_Bool RZ_LMgr_Box_GetVisibleRectangle(RZ_LMgr_Box_t* box, RZ_GDI_Rectangle_t* rectangle);
RZ_Status_t RZ_LMgr_Box_DrawBorder(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_LMgr_Edges_t* widths,
                                   const RZ_LMgr_Edges_t* styles, const RZ_LMgr_Edges_t* colours);

// Logs the tree at level 3, one line a box.
void RZ_LMgr_Box_DumpTree(RZ_LMgr_Box_t* rootBox);

// Shorthands for the lookups with a preset default.
RZ_Uint16 RZ_LMgr_Box_GetKeyword(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint16 preset);
RZ_Int32 RZ_LMgr_Box_GetPx(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Int32 preset);
