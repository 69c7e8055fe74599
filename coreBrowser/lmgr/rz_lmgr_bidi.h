// The bidirectional flow box: lays its children out in lines, left to right
// or right to left by its `direction`. Inline content is cut into lines
// (text boxes split themselves at the line end, inline containers are cut
// into one piece a line), block children are stacked between lines with
// their vertical margins collapsed, list items get a marker, and floats go
// to the left or right edge and narrow the lines beside them.
#pragma once

#include "rz_lmgr_flow.h"

struct RZ_LMgr_BidiFlowBox_t {
    RZ_LMgr_FlowBox_t super;
};
extern const RZ_LMgr_FlowBox_Class_t RZ_LMgr_BidiFlowBox_Class;

RZ_LMgr_BidiFlowBox_t* RZ_LMgr_BidiFlowBox_New(RZ_Uint16 capacity);

// The flow operations (12, 14 to 18).
RZ_Status_t RZ_LMgr_BidiFlowBox_Format(RZ_LMgr_FormatBox_t* flow, RZ_LMgr_ContainerBox_t* container,
                                       RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatInline(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                             RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatBlock(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                            RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatListItem(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* item,
                                               RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                            RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_NewLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 delta);

// Inline layout.
RZ_Status_t RZ_LMgr_BidiFlowBox_PlaceInlineBox(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                               RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatInlineContainer(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_ContainerBox_t* container,
                                                      RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FormatBreak(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* breakBox,
                                            RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_FlushLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_SplitInlineContainers(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
RZ_Bool RZ_LMgr_BidiFlowBox_AtLineStart(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
RZ_Int16 RZ_LMgr_BidiFlowBox_GetSpace(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
void RZ_LMgr_BidiFlowBox_PlaceAtCursor(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box, RZ_LMgr_FormatContext_t* context);
void RZ_LMgr_BidiFlowBox_SetBoxPosition(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box, RZ_Int16 x, RZ_Int16 y);

// Floats, blocks and list items.
RZ_Status_t RZ_LMgr_BidiFlowBox_PlaceFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                           RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_PositionFloat(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                              RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_ReflowLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context);
RZ_Status_t RZ_LMgr_BidiFlowBox_ClearFloats(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context,
                                            RZ_Uint16 side);
RZ_Status_t RZ_LMgr_BidiFlowBox_PlaceBlock(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                           RZ_LMgr_FormatContext_t* context);
void RZ_LMgr_BidiFlowBox_GetBlockMargins(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                         RZ_LMgr_FormatContext_t* context, RZ_Int32* left, RZ_Int32* right);
RZ_Status_t RZ_LMgr_BidiFlowBox_CollapseMargins(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_Box_t* box,
                                                RZ_LMgr_FormatContext_t* context);
RZ_Bool RZ_LMgr_BidiFlowBox_HasTopEdge(RZ_LMgr_Box_t* box);
RZ_Bool RZ_LMgr_BidiFlowBox_HasBottomEdge(RZ_LMgr_Box_t* box);
RZ_LMgr_Box_t* RZ_LMgr_BidiFlowBox_GetFirstChildIfBlock(RZ_LMgr_Box_t* box);
RZ_LMgr_Box_t* RZ_LMgr_BidiFlowBox_GetFirstInFlowBlockChild(RZ_LMgr_Box_t* box);
RZ_LMgr_Box_t* RZ_LMgr_BidiFlowBox_CreateMarker(RZ_LMgr_Box_t* item, RZ_LMgr_FormatContext_t* context,
                                                RZ_Uint16* verticalAlign, RZ_Bool inside);
struct RZ_Image_AbstractImage_t;
RZ_Image_AbstractImage_t* RZ_LMgr_BidiFlowBox_GetBulletImage(RZ_Uint16 listStyleType);

// List marker texts: the 0-based number in a style ('d' decimal, 'a' and
// 'A' letters, 'r' and 'R' roman numerals) with a "."; a new string.
RZ_Ucs2* RZ_LMgr_ListBullets_GetText(char style, RZ_Uint32 value);
void RZ_LMgr_ListBullets_AppendRoman(RZ_Uint32 n, RZ_Ucs2* string, RZ_Bool upper);

// Prepares a flow's children for formatting: continuation pieces deleted,
// inline runs beside blocks wrapped in anonymous flows, a base direction
// chosen for flows without blocks.
RZ_Status_t RZ_LMgr_BidiFlowBox_PrepareChildren(RZ_LMgr_BidiFlowBox_t* flow);
