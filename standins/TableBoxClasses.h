// Stand-in for the table boxes (tables come with the XHTML pages): the class
// records of the table, row and cell boxes, so that the layout's class tests
// (visible rectangles, flattening, inline and float dispatch, the dump) know
// them. They lay out simply: the table and the row stack their children at
// their own width and take their bounds, the cell flows its content like a
// flow.
#pragma once

#include "rz_lmgr_flow.h"

extern const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableBox_Class;
extern const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableRowBox_Class;
extern const RZ_LMgr_FlowBox_Class_t RZ_LMgr_StaticTableCellBox_Class;

RZ_LMgr_FormatBox_t* RZ_LMgr_StaticTableBox_New(RZ_Uint16 capacity);
RZ_LMgr_FormatBox_t* RZ_LMgr_StaticTableRowBox_New(RZ_Uint16 capacity);
RZ_LMgr_FlowBox_t* RZ_LMgr_StaticTableCellBox_New(RZ_Uint16 capacity);

// The counts of the table context's spans, border infos, horizontal and
// vertical edges (a table without context: all 0).
void RZ_LMgr_StaticTableBox_GetContextCounts(RZ_LMgr_Box_t* table, RZ_Uint16* spans, RZ_Uint16* borders,
                                             RZ_Uint16* horizontal, RZ_Uint16* vertical);
