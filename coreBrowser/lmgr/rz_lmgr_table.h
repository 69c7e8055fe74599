// Static tables: a table box whose children are row boxes whose children
// are cell boxes, each cell a flow of its own. On its first layout the
// table box makes its static table context, which turns the boxes into a
// grid once (rows, columns, the cells that span, generated cells that fill
// short rows, the collapsed border of every cell side) and computes the
// column widths from the first row at every layout. The table then sizes
// its rows bottom-up, stretches them to its height, aligns itself in its
// parent and places the rows and cells.
#pragma once

#include "rz_adt_vector.h"
#include "rz_lmgr_flow.h"

struct RZ_LMgr_StaticTableBox_t;

// A collapsed border and the number of cell sides that use it.
struct RZ_LMgr_TableBorderInfo_t {
    RZ_Int32 width;
    RZ_Uint32 style;   // 0 none, 44 hidden, 55 drawn
    RZ_Uint32 colour;  // 0xRRGGBB
    RZ_Uint16 count;
};

struct RZ_LMgr_StaticTableContext_t {
    RZ_Object_Core_t core;
    RZ_Uint16 rows;
    RZ_Uint16 columns;
    RZ_LMgr_StaticTableBox_t* tableBox;        // not owned; set once
    RZ_ADT_ResizableVector_t* spans;           // packed 32-bit span entries, row by row
    RZ_ADT_ResizableVector_t* borderInfos;     // pointers to owned records
    RZ_ADT_ResizableVector_t* horizontalEdges; // packed 32-bit edge entries
    RZ_ADT_ResizableVector_t* verticalEdges;
    RZ_Uint16 defaultBorder;
    RZ_Int16 currentY;
    RZ_Int16 tableX;
    RZ_Int16 totalHeight;
    RZ_Int16* colConstraints;                  // `columns` widths during a layout; owned
};
extern const RZ_Object_DynamicClass_t RZ_LMgr_StaticTableContext_Class;

// The packing limits of the grid.
constexpr RZ_Uint16 RZ_LMGR_TABLE_MAX_LINES = 511;
constexpr RZ_Uint16 RZ_LMGR_TABLE_MAX_SPAN = 127;
constexpr RZ_Uint16 RZ_LMGR_TABLE_MAX_EDGE_BORDERS = 32;

struct RZ_LMgr_StaticTableBox_t {
    RZ_LMgr_FormatBox_t super;
    RZ_LMgr_StaticTableContext_t* tableContext;  // owned; made on the first resize
};

extern const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableBox_Class;
extern const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableRowBox_Class;
extern const RZ_LMgr_FlowBox_Class_t RZ_LMgr_StaticTableCellBox_Class;

RZ_LMgr_StaticTableBox_t* RZ_LMgr_StaticTableBox_New(RZ_Uint16 capacity);
RZ_LMgr_FormatBox_t* RZ_LMgr_StaticTableRowBox_New(RZ_Uint16 capacity);
RZ_LMgr_FlowBox_t* RZ_LMgr_StaticTableCellBox_New(RZ_Uint16 capacity);

// The counts of the table context's spans, border infos, horizontal and
// vertical edges (a table without context: all 0), for the tree dump.
void RZ_LMgr_StaticTableBox_GetContextCounts(RZ_LMgr_Box_t* table, RZ_Uint16* spans, RZ_Uint16* borders,
                                             RZ_Uint16* horizontal, RZ_Uint16* vertical);

// ---- The context ----

RZ_LMgr_StaticTableContext_t* RZ_LMgr_StaticTableContext_New();
// The grid once, then the column array and the cursors: 1, 10 or 11.
RZ_Status_t RZ_LMgr_StaticTableContext_Initialize(RZ_LMgr_StaticTableContext_t* context,
                                                  RZ_LMgr_StaticTableBox_t* tableBox);
RZ_Status_t RZ_LMgr_StaticTableContext_ComputeColumnWidths(RZ_LMgr_StaticTableContext_t* context);
void RZ_LMgr_StaticTableContext_EndLayout(RZ_LMgr_StaticTableContext_t* context);
// Outputs may be null. 1 inside the grid, 20 outside.
RZ_Status_t RZ_LMgr_StaticTableContext_GetCellPosition(RZ_LMgr_StaticTableContext_t* context, RZ_Uint16 cellIndex,
                                                       RZ_Uint16 rowIndex, RZ_Uint16* column, RZ_Uint16* row,
                                                       RZ_Uint16* colspan, RZ_Uint16* rowspan);
RZ_Bool RZ_LMgr_StaticTableContext_FindSpan(RZ_LMgr_StaticTableContext_t* context, RZ_Uint16 column, RZ_Uint16 row,
                                            RZ_Uint16* startColumn, RZ_Uint16* startRow, RZ_Uint16* colspan,
                                            RZ_Uint16* rowspan);
RZ_Status_t RZ_LMgr_StaticTableContext_GridToCellIndex(RZ_LMgr_StaticTableContext_t* context, RZ_Uint16 column,
                                                       RZ_Uint16 row, RZ_Uint16* cellIndex, RZ_Uint16* rowIndex);
RZ_Status_t RZ_LMgr_StaticTableContext_GetBoxAt(RZ_LMgr_StaticTableContext_t* context, RZ_Uint16 cellIndex,
                                                RZ_Uint16 rowIndex, RZ_LMgr_Box_t** box);
RZ_Status_t RZ_LMgr_StaticTableContext_GetBoxIndices(RZ_LMgr_StaticTableContext_t* context, RZ_LMgr_Box_t* cell,
                                                     RZ_Uint16* cellIndex, RZ_Uint16* rowIndex);
// 1 inside the grid (the box null when none is there), 11 outside.
RZ_Status_t RZ_LMgr_StaticTableContext_GetCellAt(RZ_LMgr_StaticTableContext_t* context, RZ_Uint16 column,
                                                 RZ_Uint16 row, RZ_LMgr_Box_t** box);
// The four collapsed borders (left, right, top, bottom) as the cell uses
// them; outputs may be null.
RZ_Status_t RZ_LMgr_StaticTableContext_GetCellBorders(RZ_LMgr_StaticTableContext_t* context, RZ_LMgr_Box_t* cell,
                                                      RZ_LMgr_Edges_t* widths, RZ_LMgr_Edges_t* styles,
                                                      RZ_LMgr_Edges_t* colours);

// ---- Rows and cells ----

RZ_Status_t RZ_LMgr_StaticTableRowBox_FitToTable(RZ_LMgr_Box_t* row);
RZ_Status_t RZ_LMgr_StaticTableRowBox_ResizeCells(RZ_LMgr_Box_t* row);
RZ_Status_t RZ_LMgr_StaticTableRowBox_ComputeHeight(RZ_LMgr_Box_t* row);
RZ_Status_t RZ_LMgr_StaticTableRowBox_Place(RZ_LMgr_Box_t* row, RZ_Int16 x, RZ_Int16 y);
RZ_Int16 RZ_LMgr_StaticTableRowBox_GetBaseline(RZ_LMgr_Box_t* row);
RZ_Status_t RZ_LMgr_StaticTableCellBox_GetPadding(RZ_LMgr_Box_t* cell, RZ_LMgr_Edges_t* padding);
RZ_Status_t RZ_LMgr_StaticTableCellBox_GetRequiredSize(RZ_LMgr_Box_t* cell, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_LMgr_StaticTableCellBox_Place(RZ_LMgr_Box_t* cell, const RZ_GDI_Rectangle_t* rectangle);
// The table's, the row's or the cell's colour (the last that has one), or
// the keyword transparent.
RZ_Status_t RZ_LMgr_StaticTableCellBox_GetBackgroundColor(RZ_LMgr_Box_t* cell, RZ_LMgr_PropertyValue_t* value);
