// Format boxes, containers that lay out their own children, and flow boxes,
// the format boxes of block-level content that flow their children into
// lines between their edges and around floats; the format context that
// carries the layout state of one formatting run from child to child; and
// the line box that collects and aligns the boxes of one line.
#pragma once

#include "rz_lmgr_container.h"

struct RZ_LMgr_FormatContext_t;

struct RZ_LMgr_FormatBox_t {
    RZ_LMgr_ContainerBox_t super;
};
struct RZ_LMgr_FormatBox_Class_t {
    RZ_LMgr_Box_Class_t box;
    RZ_Status_t (*formatChild)(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_Box_t* child,
                               RZ_LMgr_FormatContext_t* context);                                    // 11
    RZ_Status_t (*format)(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_ContainerBox_t* container,
                          RZ_LMgr_FormatContext_t* context);                                         // 12
};
extern const RZ_LMgr_FormatBox_Class_t RZ_LMgr_FormatBox_Class;

struct RZ_LMgr_FlowBox_t {
    RZ_LMgr_FormatBox_t super;
};
struct RZ_LMgr_FlowBox_Class_t {
    RZ_LMgr_FormatBox_Class_t formatBox;
    RZ_Status_t (*initializeContext)(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);     // 13
    RZ_Status_t (*formatInline)(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child, RZ_LMgr_FormatContext_t* context);
    RZ_Status_t (*formatBlock)(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child, RZ_LMgr_FormatContext_t* context);
    RZ_Status_t (*formatListItem)(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child,
                                  RZ_LMgr_FormatContext_t* context);
    // 0 when the child is not to be handled as a float.
    RZ_Status_t (*formatFloat)(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child, RZ_LMgr_FormatContext_t* context);
    RZ_Status_t (*newLine)(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 delta);  // 18
};
extern const RZ_LMgr_FlowBox_Class_t RZ_LMgr_FlowBox_Class;

// ---- The line box ----

struct RZ_LMgr_LineBox_t {
    RZ_LMgr_Box_t super;
    RZ_ADT_ResizableVector_t* line;  // the boxes of the line in visual order, leftmost first; not owned
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_LineBox_Class;

RZ_LMgr_LineBox_t* RZ_LMgr_LineBox_New();
RZ_Uint16 RZ_LMgr_LineBox_GetBoxCount(const RZ_LMgr_LineBox_t* lineBox);
RZ_LMgr_Box_t* RZ_LMgr_LineBox_GetBox(const RZ_LMgr_LineBox_t* lineBox, RZ_Uint16 index);
// Appends (left to right) or inserts at the front (right to left).
RZ_Status_t RZ_LMgr_LineBox_AddBox(RZ_LMgr_LineBox_t* lineBox, RZ_LMgr_Box_t* box, RZ_Bool rtl);
void RZ_LMgr_LineBox_Clear(RZ_LMgr_LineBox_t* lineBox);
RZ_Status_t RZ_LMgr_LineBox_AlignHorizontally(RZ_LMgr_LineBox_t* lineBox, RZ_Uint16 textAlign, RZ_Int16 availableWidth,
                                              RZ_Bool rtl);
RZ_Status_t RZ_LMgr_LineBox_AlignVertically(RZ_LMgr_LineBox_t* lineBox, RZ_Int16 y, RZ_Int16* baseline,
                                            RZ_Int16* height);
RZ_Int16 RZ_LMgr_LineBox_GetMaxFontHeight(const RZ_LMgr_LineBox_t* lineBox);

// ---- The format context ----

struct RZ_LMgr_FormatContext_t {
    RZ_Object_Core_t core;
    RZ_LMgr_RootBox_t* rootBox;  // not owned
    RZ_Uint32 listValue;         // 0-based number of the next list item, modulo 256
    RZ_Uint32 listItemCount;
    RZ_Int16 x;                  // the cursor
    RZ_Int16 y;                  // top of the current line
    RZ_LMgr_LineBox_t* lineBox;  // owned
    RZ_Uint16 count;             // lines closed so far
    RZ_Int16 leftEdge;
    RZ_Int16 rightEdge;
    RZ_Int16 lineStart;
    RZ_Int16 lineEnd;
    RZ_Int16 pendingBottomMargin;
    RZ_Int16 pendingInlineStart;
    RZ_Uint8 prevEndsInSpace;
    RZ_Uint32 rtl;
    RZ_ADT_ResizableVector_t* placedFloats;   // the root box's; null inside a table
    RZ_ADT_ResizableVector_t* pendingFloats;  // the root box's
};
extern const RZ_Object_DynamicClass_t RZ_LMgr_FormatContext_Class;
RZ_LMgr_FormatContext_t* RZ_LMgr_FormatContext_New();

// ---- Operations ----

inline const RZ_LMgr_FormatBox_Class_t* RZ_LMgr_FormatBox_ClassOf(const void* box) {
    return RZ_ClassOf<RZ_LMgr_FormatBox_Class_t>(box);
}
inline const RZ_LMgr_FlowBox_Class_t* RZ_LMgr_FlowBox_ClassOf(const void* box) {
    return RZ_ClassOf<RZ_LMgr_FlowBox_Class_t>(box);
}
inline RZ_Status_t RZ_LMgr_FormatBox_FormatChild(RZ_LMgr_FormatBox_t* box, RZ_LMgr_Box_t* child,
                                                 RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FormatBox_ClassOf(box)->formatChild(box, child, context);
}
inline RZ_Status_t RZ_LMgr_FormatBox_FormatContainer(RZ_LMgr_FormatBox_t* box, RZ_LMgr_ContainerBox_t* container,
                                                     RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FormatBox_ClassOf(box)->format(box, container, context);
}
inline RZ_Status_t RZ_LMgr_FlowBox_InitializeContext(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FlowBox_ClassOf(flow)->initializeContext(flow, context);
}
inline RZ_Status_t RZ_LMgr_FlowBox_FormatInline(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child,
                                                RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FlowBox_ClassOf(flow)->formatInline(flow, child, context);
}
inline RZ_Status_t RZ_LMgr_FlowBox_FormatBlock(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child,
                                               RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FlowBox_ClassOf(flow)->formatBlock(flow, child, context);
}
inline RZ_Status_t RZ_LMgr_FlowBox_FormatListItem(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child,
                                                  RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FlowBox_ClassOf(flow)->formatListItem(flow, child, context);
}
inline RZ_Status_t RZ_LMgr_FlowBox_FormatFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* child,
                                               RZ_LMgr_FormatContext_t* context) {
    return RZ_LMgr_FlowBox_ClassOf(flow)->formatFloat(flow, child, context);
}
inline RZ_Status_t RZ_LMgr_FlowBox_NewLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 delta) {
    return RZ_LMgr_FlowBox_ClassOf(flow)->newLine(flow, context, delta);
}

// The format box level: resize (formats its own children), constrain, and
// the formatting loop of operation 12.
RZ_Status_t RZ_LMgr_FormatBox_Resize(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_FormatBox_Constrain(RZ_LMgr_Box_t* box, RZ_Int16 width);
RZ_Status_t RZ_LMgr_FormatBox_Format(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_ContainerBox_t* container,
                                     RZ_LMgr_FormatContext_t* context);
// The flow box level: resize (and its `height`), baseline, format child by
// `display` and `float`, and the context set-up (1 or 181).
RZ_Status_t RZ_LMgr_FlowBox_Resize(RZ_LMgr_Box_t* box);
RZ_Int16 RZ_LMgr_FlowBox_GetBaseline(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_FlowBox_FormatChild(RZ_LMgr_FormatBox_t* formatBox, RZ_LMgr_Box_t* child,
                                        RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_FlowBox_DefaultInitializeContext(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
// The left and right limits of a line at height y, after the placed floats.
RZ_Int16 RZ_LMgr_FlowBox_GetLineStart(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 y);
RZ_Int16 RZ_LMgr_FlowBox_GetLineEnd(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 y);
// The first line's `text-indent` (left-aligned flows only).
RZ_Int16 RZ_LMgr_FlowBox_GetIndent(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
