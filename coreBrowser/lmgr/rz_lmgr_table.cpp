/*
 * Lays out and draws tables with spanning cells and collapsed borders. The first resize of a table
 * builds a context, owned by the table box, that holds the grid, the cells with spans and the
 * borders; later resizes reuse these and recompute just the column widths and positions. A resize
 * finds the column widths from the first row, sizes the rows from the bottom up, then places them
 * from the top down. Rows and cells reach the context through their parent links, so they depend
 * on standing directly inside a table and a row. The table itself paints nothing: each cell paints
 * its background and its share of the border lines, which it looks up in the context.
 */
#include "rz_lmgr_table.h"

#include <cstring>
#include <initializer_list>

#include "rz_lmgr_bidi.h"
#include "rz_lmgr_root.h"
#include "rz_lmgr_visitor.h"
#include "rzx_mem_ujx.h"

namespace {

// The cast from void* adjusts nothing, so it relies on the box being the first member of each
// structure passed in.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
RZ_LMgr_ContainerBox_t* AsContainer(void* box) { return static_cast<RZ_LMgr_ContainerBox_t*>(box); }
// Saturates instead of wrapping, since frames hold 16-bit coordinates: 40000 becomes 32767.
RZ_Int16 Clamp16(RZ_Int32 v) { return static_cast<RZ_Int16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Boxes that are no containers (what a page should not put in a table or a
// row) have no children here.
bool IsContainer(void* box) { return box && RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class); }
// Null and boxes that are no containers count as empty, which lets the loops below run over any
// child of a table or row. Child makes no such check, so its index must be below this count.
RZ_Uint16 ChildCount(void* box) { return IsContainer(box) ? RZ_LMgr_ContainerBox_GetChildCount(AsContainer(box)) : 0; }
RZ_LMgr_Box_t* Child(void* box, RZ_Uint16 i) { return RZ_LMgr_ContainerBox_GetChild(AsContainer(box), i); }

// ---- Packed entries ----

RZ_Uint32 PackSpan(RZ_Uint32 row, RZ_Uint32 column, RZ_Uint32 rowspan, RZ_Uint32 colspan) {
    // From the top bit down: 9 bits of row, 9 of column, 7 of rowspan, 7 of colspan. Row 2, column
    // 3, rowspan 1, colspan 4 packs to 0x0100C084. Larger values would lose their high bits, which
    // is why CountGrid limits spans and grid size first.
    return (row & 0x1FF) << 23 | (column & 0x1FF) << 14 | (rowspan & 0x7F) << 7 | (colspan & 0x7F);
}
// A cell covering more than one grid position, in grid units: its top left position and its
// extent.
struct Span {
    RZ_Uint16 row, column, rowspan, colspan;
};
Span UnpackSpan(RZ_Uint32 e) {
    return {static_cast<RZ_Uint16>(e >> 23 & 0x1FF), static_cast<RZ_Uint16>(e >> 14 & 0x1FF),
            static_cast<RZ_Uint16>(e >> 7 & 0x7F), static_cast<RZ_Uint16>(e & 0x7F)};
}
RZ_Uint32 PackEdge(RZ_Uint32 line, RZ_Uint32 start, RZ_Uint32 end, RZ_Uint32 index) {
    return (line & 0x1FF) << 23 | (start & 0x1FF) << 14 | (end & 0x1FF) << 5 | (index & 0x1F);
}
// A stretch of one grid line with the same border. It covers the positions from start up to but
// not including end; index points into the context's borderInfos.
struct Edge {
    RZ_Uint16 line, start, end, index;
};
Edge UnpackEdge(RZ_Uint32 e) {
    return {static_cast<RZ_Uint16>(e >> 23 & 0x1FF), static_cast<RZ_Uint16>(e >> 14 & 0x1FF),
            static_cast<RZ_Uint16>(e >> 5 & 0x1FF), static_cast<RZ_Uint16>(e & 0x1F)};
}

// The vectors of the context are created on first use and dropped when empty, so null simply means
// no entries.
RZ_Uint16 Size(RZ_ADT_ResizableVector_t* v) { return v ? RZ_ADT_Vector_GetSize(v) : 0; }
RZ_Uint32 Entry(RZ_ADT_ResizableVector_t* v, RZ_Uint16 i) {
    RZ_Uint32 e = 0;
    std::memcpy(&e, RZ_ADT_Vector_ElementAt(v, i), sizeof e);
    return e;
}
void SetEntry(RZ_ADT_ResizableVector_t* v, RZ_Uint16 i, RZ_Uint32 e) {
    std::memcpy(RZ_ADT_Vector_ElementAt(v, i), &e, sizeof e);
}
// Creates the vector for the first entry, so a table without spans carries no span vector.
RZ_Status_t Append(RZ_ADT_ResizableVector_t** v, RZ_Uint32 e) {
    if (!*v) {
        *v = RZ_ADT_ResizableVector_New(sizeof(RZ_Uint32), 1, 2);
        if (!*v) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_ADT_DynamicVector_InsertAt(*v, &e, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}
// The vector stores pointers to separately allocated records, hence the extra dereference. An
// index past the end gives null.
RZ_LMgr_TableBorderInfo_t* Info(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 i) {
    if (i >= Size(c->borderInfos)) return nullptr;
    return *static_cast<RZ_LMgr_TableBorderInfo_t**>(RZ_ADT_Vector_ElementAt(c->borderInfos, i));
}

// An integer span property of the cell itself; 1 when absent.
RZ_Uint16 SpanOf(RZ_LMgr_Box_t* cell, RZ_Uint16 token) {
    // Values of another type, zero and negative values count as 1 too, so callers can add the
    // result up without checking it.
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetStoredProperty(cell, token, &v) != RZ_STAT_SUCCESS || v.type != RZ_CSS_ValueType_Integer)
        return 1;
    if (v.value.integer <= 0) return 1;
    return static_cast<RZ_Uint16>(v.value.integer > 0xFFFF ? 0xFFFF : v.value.integer);
}
// Clipped spans are written back to the cell because later steps, such as the column widths and
// row heights, read the property again rather than the span entries.
RZ_Status_t StoreSpan(RZ_LMgr_Box_t* cell, RZ_Uint16 token, RZ_Uint16 value) {
    return RZ_LMgr_Box_SetProperty(cell, token, RZ_CSS_Value_Integer(value));
}

RZ_LMgr_Box_t* TableBoxOf(RZ_LMgr_StaticTableContext_t* c) { return AsBox(c->tableBox); }

// The context of a row's or a cell's table; null outside a table.
RZ_LMgr_StaticTableBox_t* TableOfRow(RZ_LMgr_Box_t* row) {
    // The parent must be exactly a table box, since its memory is then read as one.
    RZ_LMgr_Box_t* parent = row ? AsBox(row->parent) : nullptr;
    return RZ_LMgr_Box_IsExactly(parent, &RZ_LMgr_StaticTableBox_Class) ? reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(parent)
                                                                       : nullptr;
}
// Also null before the table's first resize, when no context exists yet.
RZ_LMgr_StaticTableContext_t* ContextOfRow(RZ_LMgr_Box_t* row) {
    RZ_LMgr_StaticTableBox_t* table = TableOfRow(row);
    return table ? table->tableContext : nullptr;
}
RZ_LMgr_StaticTableContext_t* ContextOfCell(RZ_LMgr_Box_t* cell) {
    return cell && cell->parent ? ContextOfRow(AsBox(cell->parent)) : nullptr;
}
// Such tables get fixed borders one pixel wide in ResolveBorders and a padding of 1 in GetPadding,
// whatever their properties say.
bool IsWmlTable(RZ_LMgr_Box_t* table) {
    RZ_LMgr_PropertyValue_t v{};
    return table && RZ_LMgr_Box_GetStoredProperty(table, RZ_CSS_PROP_BOX_FLAGS, &v) == RZ_STAT_SUCCESS &&
           (v.value.integer & 2) != 0;
}

// For failures only: a success passed in would come out as an unexpected error.
RZ_Status_t Fold(RZ_Status_t status) {
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
}

// ---- Context life ----

RZ_Status_t ContextConstruct(RZ_Object_t*, va_list*) { return RZ_STAT_SUCCESS; }

void ContextDestruct(RZ_Object_t* object) {
    auto* c = reinterpret_cast<RZ_LMgr_StaticTableContext_t*>(object);
    RZ_Mem_Free(c->colConstraints);
    c->colConstraints = nullptr;
    // The vector knows only the pointers, so the border records have to be freed before it is
    // deleted.
    for (RZ_Uint16 i = 0; i < Size(c->borderInfos); ++i) RZ_Mem_Free(Info(c, i));
    for (RZ_ADT_ResizableVector_t** v : {&c->spans, &c->borderInfos, &c->horizontalEdges, &c->verticalEdges}) {
        if (*v) RZ_Object_Delete(*v);
        *v = nullptr;
    }
}

// ---- The grid ----

RZ_Status_t CountGrid(RZ_LMgr_StaticTableContext_t* c) {
    // The rows are the table's children, and the column count is the largest sum of colspans found
    // in one row. Columns that a rowspan from above takes up in a row are not added to that row's
    // sum. Spans are normalised on the way, so that BuildSpans can pack them.
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    const RZ_Uint16 rows = ChildCount(table);
    RZ_Uint32 columns = 0;
    for (RZ_Uint16 r = 0; r < rows; ++r) {
        RZ_LMgr_Box_t* row = Child(table, r);
        RZ_Uint32 sum = 0;
        for (RZ_Uint16 i = 0; i < ChildCount(row); ++i) {
            RZ_LMgr_Box_t* cell = Child(row, i);
            RZ_LMgr_PropertyValue_t v{};
            // A stored span of 0 is removed, and the cell then reads as a span of 1.
            for (RZ_Uint16 token : {RZ_Uint16{RZ_CSS_PROP_COLSPAN}, RZ_Uint16{RZ_CSS_PROP_ROWSPAN}})
                if (RZ_LMgr_Box_GetStoredProperty(cell, token, &v) == RZ_STAT_SUCCESS && v.value.integer == 0)
                    RZ_LMgr_Box_RemoveProperty(cell, token);
            RZ_Uint16 colspan = SpanOf(cell, RZ_CSS_PROP_COLSPAN);
            // Spans beyond what the packing holds are clipped like any other.
            if (colspan > RZ_LMGR_TABLE_MAX_SPAN) {
                colspan = RZ_LMGR_TABLE_MAX_SPAN;
                if (StoreSpan(cell, RZ_CSS_PROP_COLSPAN, colspan) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
            }
            if (SpanOf(cell, RZ_CSS_PROP_ROWSPAN) > RZ_LMGR_TABLE_MAX_SPAN &&
                StoreSpan(cell, RZ_CSS_PROP_ROWSPAN, RZ_LMGR_TABLE_MAX_SPAN) != RZ_STAT_SUCCESS)
                return RZ_STAT_OUT_OF_MEMORY;
            sum += colspan;
        }
        if (sum > columns) columns = sum;
    }
    // Tested on the 32-bit sum, before it is narrowed. Beyond these limits the row and column
    // numbers would not fit the packed entries.
    if (rows == 0 || columns == 0 || rows > RZ_LMGR_TABLE_MAX_LINES || columns > RZ_LMGR_TABLE_MAX_LINES)
        return RZ_STAT_UNEXPECTED_ERROR;
    c->rows = rows;
    c->columns = static_cast<RZ_Uint16>(columns);
    return RZ_STAT_SUCCESS;
}

// The span entry covering (column, row); false when none.
bool Covering(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 column, RZ_Uint16 row, Span* out) {
    // Positions held by a cell of one row and one column have no entry, so false can mean either a
    // plain cell or a free position.
    for (RZ_Uint16 i = 0; i < Size(c->spans); ++i) {
        const Span s = UnpackSpan(Entry(c->spans, i));
        // BuildSpans appends entries in row order, so no later entry can start at or above this
        // row.
        if (s.row > row) break;
        if (column >= s.column && column < s.column + s.colspan && row >= s.row && row < s.row + s.rowspan) {
            if (out) *out = s;
            return true;
        }
    }
    return false;
}

RZ_Status_t BuildSpans(RZ_LMgr_StaticTableContext_t* c) {
    // Rows are taken from the top, so the rowspans reaching into a row are already recorded when
    // its cells are dealt out. Each cell takes the next uncovered column. If a cell in column 0 of
    // row 0 has rowspan 2, the first cell of row 1 lands in column 1.
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    for (RZ_Uint16 r = 0; r < c->rows; ++r) {
        RZ_LMgr_Box_t* row = Child(table, r);
        RZ_Uint32 col = 0;
        // Counted before any generated cell is added, so the loop visits just the cells the row
        // came with.
        const RZ_Uint16 own = ChildCount(row);
        for (RZ_Uint16 i = 0; i < own; ++i) {
            Span s{};
            while (col < c->columns && Covering(c, static_cast<RZ_Uint16>(col), r, &s)) col = s.column + s.colspan;
            // The remaining cells of the row get no grid position; GetCellPosition answers
            // RZ_STAT_NOT_FOUND for them.
            if (col >= c->columns) break;
            RZ_LMgr_Box_t* cell = Child(row, i);
            RZ_Uint16 colspan = SpanOf(cell, RZ_CSS_PROP_COLSPAN);
            RZ_Uint16 rowspan = SpanOf(cell, RZ_CSS_PROP_ROWSPAN);
            // A span is cut at the edge of the grid. In a table of 3 rows, a rowspan of 4 on a
            // cell of the last row becomes 1.
            if (col + colspan > c->columns) {
                colspan = static_cast<RZ_Uint16>(c->columns - col);
                if (StoreSpan(cell, RZ_CSS_PROP_COLSPAN, colspan) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
            }
            if (r + rowspan > c->rows) {
                rowspan = static_cast<RZ_Uint16>(c->rows - r);
                if (StoreSpan(cell, RZ_CSS_PROP_ROWSPAN, rowspan) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
            }
            // Plain cells are left out. With no entries at all, a cell's index in its row is its
            // column, and the lookups below take that short way.
            if ((colspan > 1 || rowspan > 1) && Append(&c->spans, PackSpan(r, col, rowspan, colspan)) != RZ_STAT_SUCCESS)
                return RZ_STAT_OUT_OF_MEMORY;
            col += colspan;
        }
        // Free positions of the row get generated cells.
        while (IsContainer(row)) {
            // The row's own cells have filled the free columns from the left, so what is still
            // free lies to their right. Adding the generated cells at the end therefore keeps the
            // children in column order.
            Span s{};
            while (col < c->columns && Covering(c, static_cast<RZ_Uint16>(col), r, &s)) col = s.column + s.colspan;
            if (col >= c->columns) break;
            // Counts the free columns up to the next span from above or the end of the row. One
            // generated cell takes the whole run: with 5 columns and 2 in use, it gets colspan 3.
            RZ_Uint32 n = 0;
            while (col + n < c->columns && !Covering(c, static_cast<RZ_Uint16>(col + n), r, nullptr)) ++n;
            RZ_LMgr_FlowBox_t* generated = RZ_LMgr_StaticTableCellBox_New(1);
            if (!generated) return RZ_STAT_OUT_OF_MEMORY;
            RZ_LMgr_Box_t* cell = AsBox(generated);
            if (StoreSpan(cell, RZ_CSS_PROP_COLSPAN, static_cast<RZ_Uint16>(n)) != RZ_STAT_SUCCESS ||
                RZ_LMgr_ContainerBox_AddChild(AsContainer(row), cell) != RZ_STAT_SUCCESS) {
                // Until AddChild succeeds nobody else owns the cell, so it is deleted here.
                RZ_Object_Delete(generated);
                return RZ_STAT_OUT_OF_MEMORY;
            }
            if (n > 1 && Append(&c->spans, PackSpan(r, col, 1, n)) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
            col += n;
        }
    }
    return RZ_STAT_SUCCESS;
}

// ---- Borders ----

struct Side {
    // An invisible border has width 0 but keeps its style, because none and hidden act differently
    // in Merge.
    RZ_Int32 width;
    RZ_Uint32 style;
    RZ_Uint32 colour;
};
// The order matters twice: SideOf adds these numbers to the left-edge property to reach the other
// sides, and GetCellBorders fills its edge structures in this order.
enum { kLeft, kRight, kTop, kBottom };

// One side's border, looked up for that side alone (the answers of the
// four-edge lookups at that side; an invisible style has no width).
Side SideOf(RZ_LMgr_Box_t* box, int side) {
    const auto edge = [box, side](RZ_Uint16 left) {
        return RZ_LMgr_Box_GetEdgeProperty(box, static_cast<RZ_Uint16>(left + side));
    };
    // The style is read first, because it decides whether the width counts at all.
    const RZ_Int32 drawn = edge(RZ_CSS_PROP_BORDER_LEFT_STYLE);
    const bool invisible = drawn == RZ_CSS_KW_NONE || drawn == RZ_CSS_KW_HIDDEN;
    const RZ_Int32 width = invisible ? 0 : edge(RZ_CSS_PROP_BORDER_LEFT_WIDTH);
    // Every drawn style counts as one.
    const RZ_Uint32 style = invisible ? static_cast<RZ_Uint32>(drawn) : RZ_CSS_KW_SOLID;
    return {width, style, static_cast<RZ_Uint32>(edge(RZ_CSS_PROP_BORDER_LEFT_COLOR))};
}

// Settles which of two borders meeting on one line is drawn. Hidden beats everything and stays,
// none changes nothing, and otherwise the wider border wins. Drawn styles all arrive as solid, so
// equal widths go to the later candidate: a 2-pixel table border loses to a 2-pixel cell border
// merged after it, while a 3-pixel one wins.
void Merge(Side* current, const Side& candidate) {
    if (current->style == RZ_CSS_KW_HIDDEN) return;
    if (candidate.style == RZ_CSS_KW_HIDDEN) {
        current->width = 0;
        current->style = RZ_CSS_KW_HIDDEN;
        return;
    }
    if (candidate.style == RZ_CSS_KW_NONE) return;
    if (candidate.width > current->width || (candidate.width == current->width && candidate.style >= current->style))
        *current = candidate;
}

// Null stands for a grid position without a box and leaves the border as it is.
void MergeBox(Side* current, RZ_LMgr_Box_t* box, int side) {
    if (box) Merge(current, SideOf(box, side));
}

// For a position inside a span this gives the spanning cell. Null comes back for negative
// positions, positions outside the grid and positions with no cell.
RZ_LMgr_Box_t* CellAt(RZ_LMgr_StaticTableContext_t* c, RZ_Int32 column, RZ_Int32 row) {
    if (column < 0 || row < 0) return nullptr;
    RZ_LMgr_Box_t* box = nullptr;
    RZ_LMgr_StaticTableContext_GetCellAt(c, static_cast<RZ_Uint16>(column), static_cast<RZ_Uint16>(row), &box);
    return box;
}

// The requested sides of the cell at (column, row).
void ResolveBorders(RZ_LMgr_StaticTableContext_t* c, RZ_LMgr_Box_t* cell, RZ_Uint16 column, RZ_Uint16 row,
                    RZ_Uint16 colspan, RZ_Uint16 rowspan, const bool requested[4], Side out[4]) {
    // Fills in the requested sides and leaves the other entries of `out` alone. Each side starts
    // with no border and collects the candidates for its line.
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    if (IsWmlTable(table)) {
        for (int s = 0; s < 4; ++s)
            if (requested[s]) out[s] = {1, RZ_CSS_KW_SOLID, 0};
        return;
    }
    // Row borders take part in the top and bottom lines only, not in the left and right ones.
    RZ_LMgr_Box_t* ownRow = Child(table, row);
    for (int s = 0; s < 4; ++s) {
        if (!requested[s]) continue;
        Side side{0, 0, 0};
        switch (s) {
            case kLeft:
                // On the outer line the table's own border is the rival; elsewhere it is the
                // facing side of the neighbour. The cell is merged last in each case, so that it
                // wins when widths are equal.
                if (column == 0)
                    MergeBox(&side, table, kLeft);
                else
                    MergeBox(&side, CellAt(c, column - 1, row), kRight);
                MergeBox(&side, cell, kLeft);
                break;
            case kRight:
                if (column + colspan >= c->columns)
                    MergeBox(&side, table, kRight);
                else
                    MergeBox(&side, CellAt(c, column + colspan, row), kLeft);
                MergeBox(&side, cell, kRight);
                break;
            case kTop:
                if (row == 0) {
                    MergeBox(&side, table, kTop);
                } else {
                    // The candidates go from outside in: the row above, the cell above, the cell's
                    // own row, the cell.
                    MergeBox(&side, Child(table, static_cast<RZ_Uint16>(row - 1)), kBottom);
                    MergeBox(&side, CellAt(c, column, row - 1), kBottom);
                }
                MergeBox(&side, ownRow, kTop);
                MergeBox(&side, cell, kTop);
                break;
            default:
                if (row + rowspan >= c->rows) {
                    MergeBox(&side, table, kBottom);
                } else {
                    MergeBox(&side, Child(table, static_cast<RZ_Uint16>(row + rowspan)), kTop);
                    MergeBox(&side, CellAt(c, column, row + rowspan), kTop);
                }
                MergeBox(&side, ownRow, kBottom);
                MergeBox(&side, cell, kBottom);
                break;
        }
        out[s] = side;
    }
}

RZ_Status_t AddHorizontalEdge(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 y, RZ_Uint16 s, RZ_Uint16 e, RZ_Uint16 i) {
    // Cells arrive from left to right, so looking at the last entry is enough to join neighbours.
    // Stretches 0 to 1 and 1 to 2 on one line with the same border become a single entry from 0 to
    // 2.
    if (const RZ_Uint16 n = Size(c->horizontalEdges)) {
        const Edge last = UnpackEdge(Entry(c->horizontalEdges, n - 1));
        if (last.line == y && last.index == i && last.start <= s && s <= last.end) {
            SetEntry(c->horizontalEdges, n - 1, PackEdge(y, last.start, e > last.end ? e : last.end, i));
            return RZ_STAT_SUCCESS;
        }
    }
    return Append(&c->horizontalEdges, PackEdge(y, s, e, i));
}

RZ_Status_t AddVerticalEdge(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 x, RZ_Uint16 s, RZ_Uint16 e, RZ_Uint16 i) {
    // Edges come row by row, so the stretch that ends where this one starts may lie several
    // entries back. The search stops at an edge ending above the new start. A join that is missed
    // costs an extra entry but gives the same borders.
    for (RZ_Uint16 k = Size(c->verticalEdges); k-- > 0;) {
        const Edge edge = UnpackEdge(Entry(c->verticalEdges, k));
        if (edge.end < s) break;
        if (edge.end == s && edge.line == x && edge.index == i) {
            SetEntry(c->verticalEdges, k, PackEdge(x, edge.start, e, i));
            return RZ_STAT_SUCCESS;
        }
    }
    return Append(&c->verticalEdges, PackEdge(x, s, e, i));
}

// The info equal to the side, counted; a new one when none is. The index.
RZ_Status_t Register(RZ_LMgr_StaticTableContext_t* c, const Side& side, RZ_Uint16* index) {
    // Equal borders share one record, which keeps the indices small enough for the packed edges.
    // The count later tells CompactEdges which border is the most common.
    for (RZ_Uint16 i = 0; i < Size(c->borderInfos); ++i) {
        RZ_LMgr_TableBorderInfo_t* info = Info(c, i);
        if (info->width == side.width && info->style == side.style && info->colour == side.colour) {
            ++info->count;
            *index = i;
            return RZ_STAT_SUCCESS;
        }
    }
    auto* info = static_cast<RZ_LMgr_TableBorderInfo_t*>(RZ_Mem_Malloc(sizeof(RZ_LMgr_TableBorderInfo_t)));
    if (!info) return RZ_STAT_OUT_OF_MEMORY;
    *info = {side.width, side.style, side.colour, 1};
    // The record belongs to the context once it is in the vector; before that a failure has to
    // free it here.
    if (!RZ_ADT_DynamicVector_InsertAt(c->borderInfos, &info, RZ_ADT_VECTOR_LAST)) {
        RZ_Mem_Free(info);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    *index = static_cast<RZ_Uint16>(Size(c->borderInfos) - 1);
    return RZ_STAT_SUCCESS;
}

// A line between two cells is settled as the left or top side of the cell after it. Right sides
// are asked for only at the last column, and bottom sides only for cells ending at the last row,
// since no cell follows there.
RZ_Status_t ComputeBorders(RZ_LMgr_StaticTableContext_t* c) {
    if (!c->borderInfos) {
        c->borderInfos = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_TableBorderInfo_t*), 2, 2);
        if (!c->borderInfos) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    for (RZ_Uint16 r = 0; r < c->rows; ++r) {
        RZ_LMgr_Box_t* row = Child(table, r);
        // The pass over the row's sides, then its closing pass over the
        // bottom line when a cell of the row reaches it. Rows after it go on
        // being registered.
        for (int lastRow = 0; lastRow < 2; ++lastRow) {
            bool reachesBottom = false;
            // The count includes the generated cells, so free positions get borders as well.
            for (RZ_Uint16 i = 0; i < ChildCount(row); ++i) {
                RZ_Uint16 column = 0, gridRow = 0, colspan = 1, rowspan = 1;
                const RZ_Status_t found =
                    RZ_LMgr_StaticTableContext_GetCellPosition(c, i, r, &column, &gridRow, &colspan, &rowspan);
                // Positions are dealt out from left to right, so once one cell has none, the cells
                // after it have none either.
                if (found == RZ_STAT_NOT_FOUND) break;
                if (found != RZ_STAT_SUCCESS) return Fold(found);
                // True for a spanning cell that starts higher up but ends at the last row, which
                // is why the closing pass is not limited to the last row.
                const bool bottomLine = gridRow + rowspan == c->rows;
                if (bottomLine) reachesBottom = true;
                if (lastRow && !bottomLine) continue;
                RZ_LMgr_Box_t* cell = Child(row, i);
                for (int lastColumn = 0; lastColumn < 2; ++lastColumn) {
                    // The second round handles the table's right edge, so it is run only for a
                    // cell that ends there.
                    if (lastColumn && column + colspan != c->columns) break;
                    bool active[4] = {};
                    active[kLeft] = !lastColumn;
                    active[kRight] = lastColumn != 0;
                    active[kTop] = !lastRow;
                    active[kBottom] = lastRow != 0;
                    // The right side of the last column was registered in the
                    // row's own pass: each side is counted once.
                    if (lastColumn && lastRow) break;
                    Side sides[4] = {};
                    ResolveBorders(c, cell, column, gridRow, colspan, rowspan, active, sides);
                    for (int s = 0; s < 4; ++s) {
                        if (!active[s]) continue;
                        RZ_Uint16 index = 0;
                        const RZ_Status_t registered = Register(c, sides[s], &index);
                        if (registered != RZ_STAT_SUCCESS) return registered;
                        // Borders beyond what an edge can name take the default.
                        if (index >= RZ_LMGR_TABLE_MAX_EDGE_BORDERS) continue;
                        RZ_Status_t added = RZ_STAT_SUCCESS;
                        switch (s) {
                            case kLeft: added = AddVerticalEdge(c, column, gridRow, gridRow + rowspan, index); break;
                            case kTop: added = AddHorizontalEdge(c, gridRow, column, column + colspan, index); break;
                            case kRight:
                                added = AddVerticalEdge(c, column + colspan, gridRow, gridRow + rowspan, index);
                                break;
                            default:
                                added = AddHorizontalEdge(c, gridRow + rowspan, column, column + colspan, index);
                                break;
                        }
                        if (added != RZ_STAT_SUCCESS) return added;
                    }
                }
            }
            if (!reachesBottom) break;
        }
    }
    return RZ_STAT_SUCCESS;
}

// Makes the most common border the default and drops the edges that name it, so a missing edge
// means the default. A table with one border throughout ends up with one record and no edges. When
// counts are equal, the border registered first wins.
RZ_Status_t CompactEdges(RZ_LMgr_StaticTableContext_t* c) {
    RZ_Uint16 best = 0;
    for (RZ_Uint16 i = 1; i < Size(c->borderInfos); ++i)
        if (Info(c, i)->count > Info(c, best)->count) best = i;
    c->defaultBorder = best;
    for (RZ_ADT_ResizableVector_t** v : {&c->horizontalEdges, &c->verticalEdges}) {
        // Going backwards keeps the indices of the entries still to be visited valid while others
        // are removed.
        for (RZ_Uint16 k = Size(*v); k-- > 0;)
            if (UnpackEdge(Entry(*v, k)).index == best) RZ_ADT_DynamicVector_RemoveAt(*v, k);
        if (*v && Size(*v) == 0) {
            RZ_Object_Delete(*v);
            *v = nullptr;
        }
    }
    return RZ_STAT_SUCCESS;
}

}  // namespace

// ---- The context's interface ----

const RZ_Object_DynamicClass_t RZ_LMgr_StaticTableContext_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_LMgr_StaticTableContext_t),
    ContextConstruct,
    ContextDestruct};

RZ_LMgr_StaticTableContext_t* RZ_LMgr_StaticTableContext_New() {
    return static_cast<RZ_LMgr_StaticTableContext_t*>(RZ_Object_New(&RZ_LMgr_StaticTableContext_Class));
}

// The grid is built on the first call only, recognised by tableBox being unset; each call then
// prepares the state of one layout. It must come before the other steps of a layout and be matched
// by EndLayout.
RZ_Status_t RZ_LMgr_StaticTableContext_Initialize(RZ_LMgr_StaticTableContext_t* c, RZ_LMgr_StaticTableBox_t* tableBox) {
    if (!c->tableBox) {
        c->tableBox = tableBox;
        RZ_Status_t status = CountGrid(c);
        if (status == RZ_STAT_SUCCESS) status = BuildSpans(c);
        if (status == RZ_STAT_SUCCESS) status = ComputeBorders(c);
        if (status == RZ_STAT_SUCCESS) status = CompactEdges(c);
        if (status != RZ_STAT_SUCCESS) {
            // tableBox stays set, so later calls do not try the build again; the zero counts make
            // them fail at the check below.
            c->rows = c->columns = 0;
            return Fold(status);
        }
    }
    if (c->rows == 0 || c->columns == 0) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_Mem_Free(c->colConstraints);
    c->colConstraints = static_cast<RZ_Int16*>(RZ_Mem_Malloc(c->columns * sizeof(RZ_Int16)));
    if (!c->colConstraints) return RZ_STAT_OUT_OF_MEMORY;
    // Zero marks a column whose width is still open, and ComputeColumnWidths relies on that.
    std::memset(c->colConstraints, 0, c->columns * sizeof(RZ_Int16));
    c->currentY = c->tableX = c->totalHeight = 0;
    return RZ_STAT_SUCCESS;
}

// Drops what belongs to a single layout. Spans and borders stay, because cells need them for
// drawing.
void RZ_LMgr_StaticTableContext_EndLayout(RZ_LMgr_StaticTableContext_t* c) {
    c->currentY = c->tableX = c->totalHeight = 0;
    RZ_Mem_Free(c->colConstraints);
    c->colConstraints = nullptr;
}

RZ_Status_t RZ_LMgr_StaticTableContext_ComputeColumnWidths(RZ_LMgr_StaticTableContext_t* c) {
    // The first row alone decides the widths. In a table 200 wide, with a fixed cell of 50 and two
    // others requiring 30 and 40, the two share the remaining 150 and get 75 each.
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    RZ_LMgr_Box_t* first = Child(table, 0);
    RZ_Int32 fixedSum = 0, autoSum = 0, autoCount = 0;
    RZ_Uint32 col = 0;
    for (RZ_Uint16 i = 0; first && i < ChildCount(first) && col < c->columns; ++i) {
        RZ_LMgr_Box_t* cell = Child(first, i);
        const RZ_Uint16 k = SpanOf(cell, RZ_CSS_PROP_COLSPAN);
        RZ_LMgr_Size_t required{};
        // Includes the cell's borders and padding, so the border lookup must already work at this
        // point.
        RZ_LMgr_StaticTableCellBox_GetRequiredSize(cell, &required);
        const bool fixed = RZ_LMgr_Box_HasFixedWidth(cell);
        for (RZ_Uint16 j = 0; j < k && col + j < c->columns; ++j) {
            if (fixed) {
                c->colConstraints[col + j] = required.width;
                fixedSum += required.width;
            } else {
                ++autoCount;
                autoSum += required.width;
            }
        }
        col += k;
    }
    RZ_Int32 tableWidth = table->frame.width;
    // The table grows rather than squeeze its columns below the sum they require. Offered 100 with
    // requirements of 50 fixed plus 30 and 40, it becomes 120.
    if (fixedSum + autoSum > tableWidth) tableWidth = fixedSum + autoSum;
    const RZ_Int32 autoWidth = autoCount > 0 ? (tableWidth - fixedSum) / autoCount : 0;
    for (RZ_Uint16 j = 0; j < c->columns; ++j)
        if (c->colConstraints[j] == 0) c->colConstraints[j] = Clamp16(autoWidth);
    // The width is set again from the columns, because the division above may leave a remainder.
    // With 201 pixels in the first example the table ends up 200 wide.
    table->frame.width = Clamp16(fixedSum + autoWidth * autoCount);
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_LMgr_StaticTableContext_FindSpan(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 column, RZ_Uint16 row,
                                            RZ_Uint16* startColumn, RZ_Uint16* startRow, RZ_Uint16* colspan,
                                            RZ_Uint16* rowspan) {
    // Each output may be null, and none is written when the position has no span entry.
    Span s{};
    if (!Covering(c, column, row, &s)) return false;
    if (startColumn) *startColumn = s.column;
    if (startRow) *startRow = s.row;
    if (colspan) *colspan = s.colspan;
    if (rowspan) *rowspan = s.rowspan;
    return true;
}

RZ_Status_t RZ_LMgr_StaticTableContext_GetCellPosition(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 cellIndex,
                                                       RZ_Uint16 rowIndex, RZ_Uint16* column, RZ_Uint16* row,
                                                       RZ_Uint16* colspan, RZ_Uint16* rowspan) {
    // Turns a cell's index in its row into its grid column. It walks the columns from the left,
    // counting the row's own cells and stepping over columns taken by rowspans from above. If
    // column 0 is covered from above, cell 0 is found in column 1.
    RZ_Uint32 col = cellIndex;
    RZ_Uint16 cs = 1, rs = 1;
    if (Size(c->spans) > 0) {
        col = 0;
        RZ_Uint32 counted = 0;
        bool found = false;
        while (col < c->columns && !found) {
            bool handled = false;
            for (RZ_Uint16 i = 0; i < Size(c->spans); ++i) {
                const Span s = UnpackSpan(Entry(c->spans, i));
                if (s.row > rowIndex) break;
                // The walk moves by whole cells, so it stands on the first column of a span when
                // it meets one.
                if (s.column != col) continue;
                if (s.row == rowIndex) {
                    if (counted == cellIndex) {
                        cs = s.colspan;
                        rs = s.rowspan;
                        found = true;
                    } else {
                        ++counted;
                        col += s.colspan;
                    }
                    handled = true;
                    break;
                }
                // A cell from an earlier row still reaches into this one: its columns are passed,
                // but it is not counted as a child of this row.
                if (s.row + s.rowspan > rowIndex) {
                    col += s.colspan;
                    handled = true;
                    break;
                }
            }
            if (handled) continue;
            // No entry starts at this column, so a plain cell of one column stands here.
            if (counted == cellIndex) {
                found = true;
            } else {
                ++counted;
                ++col;
            }
        }
    }
    if (column) *column = static_cast<RZ_Uint16>(col > 0xFFFF ? 0xFFFF : col);
    if (row) *row = rowIndex;
    if (colspan) *colspan = cs;
    if (rowspan) *rowspan = rs;
    // The outputs have been written even when the answer is RZ_STAT_NOT_FOUND, so the status has
    // to be checked before they are used.
    return col < c->columns && rowIndex < c->rows ? RZ_STAT_SUCCESS : RZ_STAT_NOT_FOUND;
}

// The reverse of GetCellPosition: from a grid position to the row and child index of the cell
// covering it. For a position inside a span the row returned is the one where the cell starts.
RZ_Status_t RZ_LMgr_StaticTableContext_GridToCellIndex(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 column,
                                                       RZ_Uint16 row, RZ_Uint16* cellIndex, RZ_Uint16* rowIndex) {
    if (column >= c->columns || row >= c->rows) return RZ_STAT_NOT_FOUND;
    if (Size(c->spans) == 0) {
        if (cellIndex) *cellIndex = column;
        if (rowIndex) *rowIndex = row;
        return RZ_STAT_SUCCESS;
    }
    Span covering{};
    // Moves to the top left position of a spanning cell, as that is where the cell is a child of a
    // row.
    if (Covering(c, column, row, &covering)) {
        column = covering.column;
        row = covering.row;
    }
    // `cells` counts the spanning cells of this row left of the column, and `taken` the columns
    // held by those and by rowspans from above. The columns left over hold one plain cell each.
    // With a colspan of 2 at column 0, column 3 gives 1 + (3 - 2) = 2, the third cell.
    RZ_Uint32 cells = 0, taken = 0;
    for (RZ_Uint16 i = 0; i < Size(c->spans); ++i) {
        const Span s = UnpackSpan(Entry(c->spans, i));
        // Entries are ordered by row and then by column, so nothing after this one can lie to the
        // left.
        if (s.row > row || (s.row == row && s.column >= column)) break;
        if (s.row == row) {
            ++cells;
            taken += s.colspan;
        } else if (s.row + s.rowspan > row && s.column < column) {
            taken += s.colspan;
        }
    }
    if (cellIndex) *cellIndex = static_cast<RZ_Uint16>(cells + (column - taken));
    if (rowIndex) *rowIndex = row;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableContext_GetBoxAt(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 cellIndex,
                                                RZ_Uint16 rowIndex, RZ_LMgr_Box_t** box) {
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    // Leaves `box` untouched when there is no such cell; GetCellAt clears it beforehand for that
    // reason.
    if (rowIndex >= ChildCount(table)) return RZ_STAT_NOT_FOUND;
    RZ_LMgr_Box_t* row = Child(table, rowIndex);
    if (cellIndex >= ChildCount(row)) return RZ_STAT_NOT_FOUND;
    *box = Child(row, cellIndex);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableContext_GetBoxIndices(RZ_LMgr_StaticTableContext_t* c, RZ_LMgr_Box_t* cell,
                                                     RZ_Uint16* cellIndex, RZ_Uint16* rowIndex) {
    RZ_LMgr_Box_t* row = cell ? AsBox(cell->parent) : nullptr;
    // The cell must be a grandchild of this very table, not of one nested in it or around it.
    if (!row || AsBox(row->parent) != TableBoxOf(c)) return RZ_STAT_NOT_FOUND;
    const RZ_Uint16 ci = RZ_LMgr_ContainerBox_GetChildIndex(AsContainer(row), cell);
    const RZ_Uint16 ri = RZ_LMgr_ContainerBox_GetChildIndex(AsContainer(TableBoxOf(c)), row);
    if (ci >= ChildCount(row) || ri >= ChildCount(TableBoxOf(c))) return RZ_STAT_NOT_FOUND;
    *cellIndex = ci;
    *rowIndex = ri;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableContext_GetCellAt(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 column, RZ_Uint16 row,
                                                 RZ_LMgr_Box_t** box) {
    *box = nullptr;
    RZ_Uint16 cellIndex = 0, rowIndex = 0;
    if (RZ_LMgr_StaticTableContext_GridToCellIndex(c, column, row, &cellIndex, &rowIndex) != RZ_STAT_SUCCESS)
        return RZ_STAT_UNEXPECTED_ERROR;
    // The status is dropped on purpose of the contract here: a grid position without a cell yields
    // success and a null box, so callers must test the box.
    RZ_LMgr_StaticTableContext_GetBoxAt(c, cellIndex, rowIndex, box);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableContext_GetCellBorders(RZ_LMgr_StaticTableContext_t* c, RZ_LMgr_Box_t* cell,
                                                      RZ_LMgr_Edges_t* widths, RZ_LMgr_Edges_t* styles,
                                                      RZ_LMgr_Edges_t* colours) {
    // Works back from the compacted edges: each side starts with the default border and is
    // replaced when an edge entry lies on its line.
    RZ_Uint16 cellIndex = 0, rowIndex = 0;
    RZ_Status_t status = RZ_LMgr_StaticTableContext_GetBoxIndices(c, cell, &cellIndex, &rowIndex);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Uint16 column = 0, row = 0, colspan = 1, rowspan = 1;
    status = RZ_LMgr_StaticTableContext_GetCellPosition(c, cellIndex, rowIndex, &column, &row, &colspan, &rowspan);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Uint16 index[4] = {c->defaultBorder, c->defaultBorder, c->defaultBorder, c->defaultBorder};
    for (RZ_Uint16 k = 0; k < Size(c->horizontalEdges); ++k) {
        const Edge e = UnpackEdge(Entry(c->horizontalEdges, k));
        // A side is looked up at the cell's first column, or first row for the vertical lines
        // below. A cell spanning several positions thus has one border for the whole side.
        if (column < e.start || column >= e.end) continue;
        if (e.line == row) index[kTop] = e.index;
        if (e.line == row + rowspan) index[kBottom] = e.index;
    }
    for (RZ_Uint16 k = 0; k < Size(c->verticalEdges); ++k) {
        const Edge e = UnpackEdge(Entry(c->verticalEdges, k));
        if (row < e.start || row >= e.end) continue;
        if (e.line == column) index[kLeft] = e.index;
        if (e.line == column + colspan) index[kRight] = e.index;
    }
    RZ_Int32 w[4] = {}, s[4] = {}, col[4] = {};
    for (int side = 0; side < 4; ++side) {
        const RZ_LMgr_TableBorderInfo_t* info = Info(c, index[side]);
        if (!info) continue;
        w[side] = info->width;
        s[side] = static_cast<RZ_Int32>(info->style);
        col[side] = static_cast<RZ_Int32>(info->colour);
    }
    // Inner lines are shared: the cell after a line takes the larger half.
    if (column != 0) w[kLeft] = (w[kLeft] + w[kLeft] % 2) / 2;
    // The two halves add up to the full width. A line of 3 gives 1 to the cell before it and 2 to
    // the cell after it; a line of 1 is drawn entirely by the cell after it. Lines on the table's
    // outside keep their full width.
    if (column + colspan != c->columns) w[kRight] >>= 1;
    if (row != 0) w[kTop] = (w[kTop] + w[kTop] % 2) / 2;
    if (row + rowspan != c->rows) w[kBottom] >>= 1;
    if (widths) *widths = {w[kLeft], w[kRight], w[kTop], w[kBottom]};
    if (styles) *styles = {s[kLeft], s[kRight], s[kTop], s[kBottom]};
    if (colours) *colours = {col[kLeft], col[kRight], col[kTop], col[kBottom]};
    return RZ_STAT_SUCCESS;
}

// ---- Cells ----

RZ_Status_t RZ_LMgr_StaticTableCellBox_GetPadding(RZ_LMgr_Box_t* cell, RZ_LMgr_Edges_t* padding) {
    RZ_LMgr_StaticTableContext_t* c = ContextOfCell(cell);
    // Before the table's first resize there is no context, and the table is then found through the
    // parent links.
    RZ_LMgr_Box_t* table = c ? TableBoxOf(c) : (cell->parent ? AsBox(TableOfRow(AsBox(cell->parent))) : nullptr);
    if (IsWmlTable(table)) {
        *padding = {1, 1, 1, 1};
        return RZ_STAT_SUCCESS;
    }
    RZ_LMgr_PropertyValue_t v{};
    // The table's cell padding replaces the cell's own on all four sides. A percentage refers to
    // the cell's current width: 5 percent of 200 gives 10. Other value types give 0.
    if (table && RZ_LMgr_Box_GetStoredProperty(table, RZ_CSS_PROP_CELLPADDING, &v) == RZ_STAT_SUCCESS) {
        RZ_Int32 p = 0;
        if (v.type == RZ_CSS_ValueType_Percentage)
            p = static_cast<RZ_Int32>(static_cast<float>(cell->frame.width) * v.value.number / 100.0f);
        else if (v.type == RZ_CSS_ValueType_Px || v.type == RZ_CSS_ValueType_Integer)
            p = v.value.integer;
        *padding = {p, p, p, p};
        return RZ_STAT_SUCCESS;
    }
    RZ_LMgr_Box_GetPadding(cell, padding);
    return RZ_STAT_SUCCESS;
}

namespace {

RZ_Status_t CellBorders(RZ_LMgr_Box_t* cell, RZ_LMgr_Edges_t* widths, RZ_LMgr_Edges_t* styles = nullptr,
                        RZ_LMgr_Edges_t* colours = nullptr) {
    RZ_LMgr_StaticTableContext_t* c = ContextOfCell(cell);
    // A cell outside a table, or in a table not yet resized, gets zero borders and success, so it
    // can still be measured and formatted.
    if (!c || !c->tableBox) {
        *widths = {};
        if (styles) *styles = {};
        if (colours) *colours = {};
        return RZ_STAT_SUCCESS;
    }
    return RZ_LMgr_StaticTableContext_GetCellBorders(c, cell, widths, styles, colours);
}

}  // namespace

// The minimum content size plus borders and padding: content 30 wide with borders of 1 and padding
// of 2 on each side requires 36.
RZ_Status_t RZ_LMgr_StaticTableCellBox_GetRequiredSize(RZ_LMgr_Box_t* cell, RZ_LMgr_Size_t* size) {
    RZ_LMgr_Edges_t borders{}, padding{};
    const RZ_Status_t status = CellBorders(cell, &borders);
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_StaticTableCellBox_GetPadding(cell, &padding);
    RZ_LMgr_Size_t content{};
    RZ_LMgr_Box_GetMinimumContentSize(cell, &content);
    size->width = Clamp16(content.width + borders.left + borders.right + padding.left + padding.right);
    size->height = Clamp16(content.height + borders.top + borders.bottom + padding.top + padding.bottom);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableCellBox_GetBackgroundColor(RZ_LMgr_Box_t* cell, RZ_LMgr_PropertyValue_t* value) {
    *value = RZ_CSS_Value_Token(RZ_CSS_KW_TRANSPARENT);
    RZ_LMgr_Box_t* row = AsBox(cell->parent);
    RZ_LMgr_Box_t* table = row ? AsBox(TableOfRow(row)) : nullptr;
    RZ_LMgr_PropertyValue_t v{};
    // The table's colour has to be supplied by its cells, since TableDraw paints nothing.
    if (table && RZ_LMgr_Box_GetProperty(table, RZ_CSS_PROP_BACKGROUND_COLOR, &v) == RZ_STAT_SUCCESS) *value = v;
    // The order sets the precedence: the row overrides the table, and the cell overrides both.
    // Here only colours stored on the box itself count.
    for (RZ_LMgr_Box_t* box : {row, cell}) {
        if (box && RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_BACKGROUND_COLOR, &v) == RZ_STAT_SUCCESS &&
            v.type == RZ_CSS_ValueType_Color)
            *value = v;
    }
    return RZ_STAT_SUCCESS;
}

namespace {

// The cell's own value comes first, then that of its row, then baseline. Values that are no
// keyword are passed over.
RZ_Uint16 VerticalAlign(RZ_LMgr_Box_t* cell) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetProperty(cell, RZ_CSS_PROP_VERTICAL_ALIGN, &v) == RZ_STAT_SUCCESS &&
        v.type == RZ_CSS_ValueType_Token)
        return static_cast<RZ_Uint16>(v.value.bits);
    if (cell->parent && RZ_LMgr_Box_GetProperty(AsBox(cell->parent), RZ_CSS_PROP_VERTICAL_ALIGN, &v) == RZ_STAT_SUCCESS &&
        v.type == RZ_CSS_ValueType_Token)
        return static_cast<RZ_Uint16>(v.value.bits);
    return RZ_CSS_KW_BASELINE;
}

RZ_Status_t ShiftContent(RZ_LMgr_Box_t* cell, RZ_Int16 dx, RZ_Int16 dy) {
    if (dx == 0 && dy == 0) return RZ_STAT_SUCCESS;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, cell) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) {
        // The visitor also returns the cell it started from. Its frame is set by Place, so moving
        // it here would count the step twice.
        if (box == cell) continue;
        box->frame.x = Clamp16(box->frame.x + dx);
        box->frame.y = Clamp16(box->frame.y + dy);
    }
    // The visitor lives on the stack but has been initialised as an object, so it has to be
    // terminated by hand.
    RZ_Object_Terminate(&visitor);
    return RZ_STAT_SUCCESS;
}

}  // namespace

// Gives the cell its final rectangle and moves its content along, adjusted for vertical alignment.
// For a rectangle 50 high and a cell of 20, bottom shifts the content by 30 and middle by 15.
// Baseline shifts it by the row's baseline minus the cell's own: 14 against 10 gives 4.
RZ_Status_t RZ_LMgr_StaticTableCellBox_Place(RZ_LMgr_Box_t* cell, const RZ_GDI_Rectangle_t* r) {
    const RZ_Int16 b = RZ_LMgr_Box_GetBaseline(cell);
    const RZ_Int16 h = cell->frame.height;
    const RZ_Int16 rb = cell->parent ? RZ_LMgr_StaticTableRowBox_GetBaseline(AsBox(cell->parent)) : 0;
    RZ_Int32 shift = 0;
    switch (VerticalAlign(cell)) {
        case RZ_CSS_KW_BOTTOM: shift = r->height - h; break;
        case RZ_CSS_KW_BASELINE: shift = rb - b; break;
        case RZ_CSS_KW_MIDDLE: shift = r->height / 2 - h / 2; break;
        default: break;
    }
    const RZ_Status_t status =
        ShiftContent(cell, Clamp16(r->x - cell->frame.x), Clamp16(r->y + shift - cell->frame.y));
    if (status != RZ_STAT_SUCCESS) return status;
    // Set after the content has moved, because the distance is measured from the old frame.
    cell->frame = *r;
    return RZ_STAT_SUCCESS;
}

namespace {

RZ_Status_t CellResize(RZ_LMgr_Box_t* cell) {
    // The content is formatted from the cell's corner: the cell stands there
    // while it is, so that placing it moves the content by its rectangle.
    cell->frame.x = 0;
    cell->frame.y = 0;
    RZ_Status_t status = RZ_LMgr_FormatBox_Resize(cell);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetProperty(cell, RZ_CSS_PROP_HEIGHT, &v) != RZ_STAT_SUCCESS || v.type != RZ_CSS_ValueType_Px)
        return RZ_STAT_SUCCESS;
    RZ_LMgr_Edges_t borders{}, padding{};
    status = CellBorders(cell, &borders);
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_StaticTableCellBox_GetPadding(cell, &padding);
    // The `height` property describes the content area, so borders and padding are added to
    // compare it with the frame.
    const RZ_Int16 target = Clamp16(v.value.integer + borders.top + borders.bottom + padding.top + padding.bottom);
    // Growing the cell goes through Place so that the content is aligned in the extra space. The
    // corner stays at 0, 0, so only the vertical shift remains.
    if (cell->frame.height < target) {
        RZ_GDI_Rectangle_t r = cell->frame;
        r.height = target;
        return RZ_LMgr_StaticTableCellBox_Place(cell, &r);
    }
    // Here the frame is already as high as the target or higher; it takes the target height and
    // the content stays put.
    cell->frame.height = target;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CellInitFormatContext(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context) {
    // Sets the formatting area inside the collapsed borders and cell padding, in coordinates that
    // start at the cell's corner. CellResize moves the cell to 0, 0 beforehand to match.
    RZ_LMgr_Box_t* cell = AsBox(flow);
    RZ_LMgr_Edges_t borders{}, padding{};
    const RZ_Status_t status = CellBorders(cell, &borders);
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_StaticTableCellBox_GetPadding(cell, &padding);
    context->leftEdge = Clamp16(padding.left + borders.left);
    context->rightEdge = Clamp16(cell->frame.width - padding.right - borders.right);
    context->y = Clamp16(padding.top + borders.top);
    // The height starts with borders and padding alone, and CellNewLine adds each line to it. With
    // borders of 1 and padding of 2 the first line starts at 3 and the height at 6.
    cell->frame.height = Clamp16(context->y + padding.bottom + borders.bottom);
    context->rootBox = RZ_LMgr_Box_IsExactly(cell, &RZ_LMgr_RootBox_Class) ? reinterpret_cast<RZ_LMgr_RootBox_t*>(cell)
                                                                         : RZ_LMgr_Box_GetRootBox(cell);
    // The float lists belong to the whole tree, so floats inside a cell go to the root box's
    // lists. Without a root box both are null.
    context->placedFloats = context->rootBox ? context->rootBox->placedFloats : nullptr;
    context->pendingFloats = context->rootBox ? context->rootBox->pendingFloats : nullptr;
    context->lineStart = context->leftEdge;
    context->lineEnd = context->rightEdge;
    context->x = context->lineStart;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CellFloat(RZ_LMgr_FlowBox_t*, RZ_LMgr_Box_t* child, RZ_LMgr_FormatContext_t* context) {
    // Only queues the float by pointer; it is not placed here. Without a root box there is no
    // queue and the call fails.
    if (!context->pendingFloats) return RZ_STAT_FAILURE;
    return RZ_ADT_DynamicVector_InsertAt(context->pendingFloats, &child, RZ_ADT_VECTOR_LAST) ? RZ_STAT_SUCCESS
                                                                                            : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t CellNewLine(RZ_LMgr_FlowBox_t* flow, RZ_LMgr_FormatContext_t* context, RZ_Int16 delta) {
    // The finished line is flushed before y moves on, while the context still describes it.
    const RZ_Status_t status = RZ_LMgr_BidiFlowBox_FlushLine(flow, context);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Box_t* cell = AsBox(flow);
    context->y = Clamp16(context->y + delta);
    // Height and y advance together, which keeps the room for the bottom border and padding below
    // the last line.
    cell->frame.height = Clamp16(cell->frame.height + delta);
    context->prevEndsInSpace = 0;
    // The line's limits are asked for again at the new y, since they depend on the vertical
    // position. Text running from right to left starts at the line's end, with the indent taken
    // off.
    context->lineStart = RZ_LMgr_FlowBox_GetLineStart(flow, context, context->y);
    context->lineEnd = RZ_LMgr_FlowBox_GetLineEnd(flow, context, context->y);
    const RZ_Int16 indent = RZ_LMgr_FlowBox_GetIndent(flow, context);
    context->x = Clamp16(context->rtl ? context->lineEnd - indent : context->lineStart + indent);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CellDraw(RZ_LMgr_Box_t* cell, RZ_GDI_DC* dc, RZ_Bool) {
    RZ_LMgr_Edges_t widths{}, styles{}, colours{};
    const RZ_Status_t status = CellBorders(cell, &widths, &styles, &colours);
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_PropertyValue_t background{};
    RZ_LMgr_StaticTableCellBox_GetBackgroundColor(cell, &background);
    const RZ_GDI_Rectangle_t clip = RZ_GDI_DeviceContext_GetClipRect(dc);
    RZ_GDI_Rectangle_t overlap{};
    // Left before any drawing state is changed, so nothing needs restoring on this path.
    if (!RZ_GDI_Rectangle_Intersect(&cell->frame, &clip, &overlap)) return RZ_STAT_SUCCESS;
    const RZ_Uint16 lineWidth = RZ_GDI_DeviceContext_GetLineWidth(dc);
    const RZ_GDI_Color_t foreground = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    const RZ_GDI_Color_t back = RZ_GDI_DeviceContext_GetBackgroundColor(dc);
    RZ_GDI_DeviceContext_SetPaintMode(dc, 1);
    if (background.type == RZ_CSS_ValueType_Color) {
        RZ_GDI_DeviceContext_SetBackgroundColor(dc, background.value.bits);
        // The fill stops at the borders, which are drawn separately below. When borders leave no
        // room inside, nothing is filled.
        const RZ_GDI_Rectangle_t inner{Clamp16(cell->frame.x + widths.left), Clamp16(cell->frame.y + widths.top),
                                       Clamp16(cell->frame.width - widths.left - widths.right),
                                       Clamp16(cell->frame.height - widths.top - widths.bottom)};
        if (inner.width > 0 && inner.height > 0) RZ_GDI_DeviceContext_FillRectangle(dc, &inner);
    }
    // An empty box with just the cell's frame carries the border drawing, which gets the collapsed
    // widths, styles and colours as arguments.
    RZ_LMgr_Box_t plain{};
    plain.frame = cell->frame;
    RZ_LMgr_Box_DrawBorder(&plain, dc, &widths, &styles, &colours);
    RZ_GDI_DeviceContext_SetLineWidth(dc, lineWidth);
    RZ_GDI_DeviceContext_SetForegroundColor(dc, foreground);
    RZ_GDI_DeviceContext_SetBackgroundColor(dc, back);
    return RZ_STAT_SUCCESS;
}

// The container render, except that a cell whose overflow is hidden clips
// its children to the area inside its collapsed borders and cell padding
// (the cell itself draws with the clip it is given).
RZ_Status_t CellRender(RZ_LMgr_Box_t* cell, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip, RZ_LMgr_Box_t* current,
                       RZ_Uint8 flags) {
    if (RZ_LMgr_Box_GetKeyword(cell, RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_VISIBLE) != RZ_CSS_KW_HIDDEN)
        return RZ_LMgr_ContainerBox_Render(cell, dc, clip, current, flags);
    // A floating cell is drawn only in a pass that asks for floats, and is skipped in the others.
    if (!(flags & RZ_LMGR_RENDER_FLOATS) &&
        RZ_LMgr_Box_GetKeyword(cell, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE)
        return RZ_STAT_SUCCESS;
    RZ_LMgr_Edges_t borders{}, padding{};
    RZ_Status_t status = CellBorders(cell, &borders);
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_StaticTableCellBox_GetPadding(cell, &padding);
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(cell);
    const RZ_GDI_Rectangle_t savedClip = RZ_GDI_DeviceContext_GetClipRect(dc);
    const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(dc);
    const RZ_GDI_Rectangle_t* bounds = RZ_GDI_DeviceContext_GetDisplayBounds(dc);
    // The part of the page on display: its corner is the context's origin, its size that of the
    // display.
    const RZ_GDI_Rectangle_t viewport{origin->x, origin->y, bounds->width, bounds->height};
    RZ_GDI_Rectangle_t visible{};
    if (RZ_GDI_Rectangle_Intersect(clip, &cell->frame, &visible)) {
        // Done before the test against the display, so parts of the page off the screen count
        // towards the extent too.
        if (root) RZ_LMgr_RootBox_GrowExtent(root, &visible);
        RZ_GDI_Rectangle_t drawClip{};
        if (RZ_GDI_Rectangle_Intersect(clip, &viewport, &drawClip)) {
            status = RZ_GDI_DeviceContext_SetClipRect(dc, &drawClip);
            // The cell is drawn only if some of it is on display and it is visible. Its children
            // are rendered further down either way.
            if (status == RZ_STAT_SUCCESS && RZ_GDI_Rectangle_Intersect(&visible, &viewport, nullptr) &&
                RZ_LMgr_Box_GetKeyword(cell, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE) == RZ_CSS_KW_VISIBLE) {
                status = RZ_LMgr_Box_DrawBox(cell, dc, false);
                // Recorded with the clip it was drawn with, so that a redraw from the record has
                // the same limits.
                if (status == RZ_STAT_SUCCESS && (flags & RZ_LMGR_RENDER_RECORD) && root)
                    status = RZ_LMgr_RootBox_RecordRendered(root, cell, &drawClip);
            }
        }
    }
    const RZ_GDI_Rectangle_t inside{Clamp16(cell->frame.x + borders.left + padding.left),
                                    Clamp16(cell->frame.y + borders.top + padding.top),
                                    Clamp16(cell->frame.width - borders.left - borders.right - padding.left - padding.right),
                                    Clamp16(cell->frame.height - borders.top - borders.bottom - padding.top - padding.bottom)};
    RZ_GDI_Rectangle_t childClip{};
    // Nothing is rendered inside when borders and padding use up the cell or the clip misses the
    // inner area.
    if (status == RZ_STAT_SUCCESS && inside.width > 0 && inside.height > 0 &&
        RZ_GDI_Rectangle_Intersect(clip, &inside, &childClip)) {
        RZ_LMgr_EventHandler_t* shared = nullptr;
        if (RZ_Object_IsInstanceOf(current, &RZ_LMgr_ActiveContainerBox_Class))
            shared = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(current)->eventHandler;
        for (RZ_Uint16 i = 0; i < ChildCount(cell); ++i) {
            RZ_LMgr_Box_t* child = Child(cell, i);
            // A child with the same event handler as the current box becomes the current box
            // itself, for its own rendering and for the siblings after it.
            if (shared && RZ_Object_IsInstanceOf(child, &RZ_LMgr_ActiveContainerBox_Class) &&
                reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(child)->eventHandler == shared)
                current = child;
            status = RZ_LMgr_Box_RenderBox(child, dc, &childClip, current, flags);
            if (status != RZ_STAT_SUCCESS) break;
        }
    }
    // Also reached after a failure, so the caller gets its clip back together with the status.
    RZ_GDI_DeviceContext_SetClipRect(dc, &savedClip);
    return status;
}

// ---- Rows ----

RZ_Status_t RowRender(RZ_LMgr_Box_t* row, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip, RZ_LMgr_Box_t* current,
                      RZ_Uint8 flags) {
    // Leaving here drops the cells with the row. TableResize skips collapsed rows too, so they
    // have no up-to-date positions to draw at.
    if (RZ_LMgr_Box_GetKeyword(row, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE) == RZ_CSS_KW_COLLAPSE)
        return RZ_STAT_SUCCESS;
    return RZ_LMgr_ContainerBox_Render(row, dc, clip, current, flags);
}

bool Collapsed(RZ_LMgr_Box_t* row) {
    return RZ_LMgr_Box_GetKeyword(row, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE) == RZ_CSS_KW_COLLAPSE;
}

// ---- The table ----

RZ_Status_t TableConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_LMgr_ContainerBox_Construct(object, args);
    // The context is created by the first TableResize, and until then null tells the lookups that
    // there is no grid.
    reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(object)->tableContext = nullptr;
    return status;
}

void TableDestruct(RZ_Object_t* object) {
    auto* table = reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(object);
    if (table->tableContext) RZ_Object_Delete(table->tableContext);
    table->tableContext = nullptr;
}

// The cells paint the table's background and its collapsed borders, so drawing them here as well
// would paint them twice.
RZ_Status_t TableDraw(RZ_LMgr_Box_t*, RZ_GDI_DC*, RZ_Bool) { return RZ_STAT_SUCCESS; }

RZ_Status_t TableConstrain(RZ_LMgr_Box_t* box, RZ_Int16 width) {
    RZ_LMgr_Size_t minimum{}, size{};
    const RZ_Status_t status = RZ_LMgr_Box_GetMinimumContentSize(box, &minimum);
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_Box_GetSizeProperties(box, &size);
    // Without an offered width the table shrinks to its minimum content width.
    if (width <= 0) {
        box->frame.width = minimum.width;
        return RZ_STAT_SUCCESS;
    }
    // A set width is kept even when it exceeds the offer, and the status reports that: offered 120
    // with a width of 200, the frame is 200 and the answer RZ_STAT_LMGR_CONSTRAINED.
    if (size.width > 0) {
        box->frame.width = size.width;
        return width < size.width ? RZ_STAT_LMGR_CONSTRAINED : RZ_STAT_SUCCESS;
    }
    box->frame.width = width;
    return RZ_STAT_SUCCESS;
}

void SetHeight(RZ_LMgr_StaticTableContext_t* c, RZ_LMgr_Box_t* table) {
    RZ_LMgr_PropertyValue_t v{};
    // The `height` property can enlarge the table but not shrink it. Rows grow in proportion: rows
    // of 20 and 40 in a table set to 90 become 30 and 60. The test for a positive total also
    // guards the division.
    const bool has = RZ_LMgr_Box_GetRawProperty(table, RZ_CSS_PROP_HEIGHT, &v) == RZ_STAT_SUCCESS &&
                     v.type == RZ_CSS_ValueType_Px;
    if (has && c->totalHeight > 0 && c->totalHeight < v.value.integer) {
        for (RZ_Uint16 r = 0; r < ChildCount(table); ++r) {
            RZ_LMgr_Box_t* row = Child(table, r);
            // Multiplied before dividing, in 32 bits, to lose as little as possible; the rounding
            // down can still leave the rows a few pixels short of the table's height.
            row->frame.height = Clamp16(static_cast<RZ_Int32>(row->frame.height) * v.value.integer / c->totalHeight);
        }
        table->frame.height = Clamp16(v.value.integer);
    } else {
        table->frame.height = c->totalHeight;
    }
}

void Position(RZ_LMgr_StaticTableContext_t* c, RZ_LMgr_Box_t* table) {
    RZ_LMgr_Box_t* parent = AsBox(table->parent);
    const RZ_Uint16 align = RZ_LMgr_Box_GetKeyword(table, RZ_CSS_PROP_XYZ_TABLE_ALIGN, RZ_CSS_KW_LEFT);
    // Inside a floating parent the table keeps the x it already has instead of being aligned
    // within the parent.
    const bool floats = parent && RZ_LMgr_Box_GetKeyword(parent, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE;
    if (!parent || floats) {
        c->tableX = table->frame.x;
    } else {
        RZ_Int32 x = parent->frame.x;
        if (align == RZ_CSS_KW_RIGHT)
            x = parent->frame.x + parent->frame.width - table->frame.width;
        else if (align == RZ_CSS_KW_CENTER)
            x = parent->frame.x + (parent->frame.width - table->frame.width) / 2;
        // A table wider than its parent can come out left of the page: 140 centred in 100 at x 0
        // gives -20. It then starts at the parent's left edge.
        if (x < 0) x = parent->frame.x;
        c->tableX = Clamp16(x);
        table->frame.x = c->tableX;
    }
    table->frame.y = c->currentY;
}

RZ_Status_t TableResize(RZ_LMgr_Box_t* box) {
    auto* table = reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(box);
    if (!table->tableContext) {
        table->tableContext = RZ_LMgr_StaticTableContext_New();
        if (!table->tableContext) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_LMgr_StaticTableContext_t* c = table->tableContext;
    RZ_Status_t status = RZ_LMgr_StaticTableContext_Initialize(c, table);
    if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_StaticTableContext_ComputeColumnWidths(c);
    // From the last row up, because a cell with a rowspan subtracts the heights of the rows below
    // it, and these must be known by then.
    for (RZ_Uint16 r = ChildCount(box); status == RZ_STAT_SUCCESS && r-- > 0;) {
        RZ_LMgr_Box_t* row = Child(box, r);
        if (Collapsed(row)) continue;
        status = RZ_LMgr_StaticTableRowBox_FitToTable(row);
        if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_StaticTableRowBox_ComputeHeight(row);
        if (status == RZ_STAT_SUCCESS) c->totalHeight = Clamp16(c->totalHeight + row->frame.height);
    }
    if (status == RZ_STAT_SUCCESS) {
        SetHeight(c, box);
        // Position reads currentY for the table's own y, so it has to be set first; the row loop
        // then carries it downwards.
        c->currentY = box->frame.y;
        Position(c, box);
        for (RZ_Uint16 r = 0; status == RZ_STAT_SUCCESS && r < ChildCount(box); ++r) {
            RZ_LMgr_Box_t* row = Child(box, r);
            if (Collapsed(row)) continue;
            status = RZ_LMgr_StaticTableRowBox_Place(row, c->tableX, c->currentY);
            c->currentY = Clamp16(c->currentY + row->frame.height);
        }
    }
    // Run after failures as well, so the column widths do not outlive the layout.
    RZ_LMgr_StaticTableContext_EndLayout(c);
    return status;
}

}  // namespace

RZ_Status_t RZ_LMgr_StaticTableRowBox_FitToTable(RZ_LMgr_Box_t* row) {
    RZ_LMgr_StaticTableBox_t* table = TableOfRow(row);
    if (table) row->frame.width = AsBox(table)->frame.width;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableRowBox_ResizeCells(RZ_LMgr_Box_t* row) {
    RZ_LMgr_StaticTableContext_t* c = ContextOfRow(row);
    // The column widths exist only between Initialize and EndLayout, so this works only during a
    // table resize.
    if (!c || !c->colConstraints) return RZ_STAT_UNEXPECTED_ERROR;
    const RZ_Uint16 r = RZ_LMgr_ContainerBox_GetChildIndex(AsContainer(TableBoxOf(c)), row);
    for (RZ_Uint16 i = 0; i < ChildCount(row); ++i) {
        RZ_Uint16 column = 0, gridRow = 0, colspan = 1;
        const RZ_Status_t found = RZ_LMgr_StaticTableContext_GetCellPosition(c, i, r, &column, &gridRow, &colspan, nullptr);
        if (found == RZ_STAT_NOT_FOUND) continue;
        if (found != RZ_STAT_SUCCESS) return found;
        RZ_Int32 width = 0;
        // A spanning cell gets the sum of its columns: with widths 50, 75 and 75, a cell at column
        // 1 with colspan 2 becomes 150 wide.
        for (RZ_Uint16 k = column; k < column + colspan && k < c->columns; ++k) width += c->colConstraints[k];
        RZ_LMgr_Box_t* cell = Child(row, i);
        // The width has to be set before the resize, as the cell's content is formatted to fit it.
        cell->frame.width = Clamp16(width);
        const RZ_Status_t status = RZ_LMgr_Box_Resize(cell);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_StaticTableRowBox_ComputeHeight(RZ_LMgr_Box_t* row) {
    // The cells are formatted first, since their heights and baselines are what is measured below.
    RZ_Status_t status = RZ_LMgr_StaticTableRowBox_ResizeCells(row);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_StaticTableContext_t* c = ContextOfRow(row);
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    const RZ_Uint16 r = RZ_LMgr_ContainerBox_GetChildIndex(AsContainer(table), row);
    struct Measure {
        RZ_Int32 b, h;
        RZ_Uint16 a;
    };
    RZ_Int32 ascent = 0, height = 0;
    const RZ_Uint16 n = ChildCount(row);
    // A spanning cell asks of this row only what the rows below do not provide: a height of 100
    // with rowspan 2 and a next row of 40 leaves 60.
    auto measure = [&](RZ_Uint16 i) {
        RZ_LMgr_Box_t* cell = Child(row, i);
        Measure m{RZ_LMgr_Box_GetBaseline(cell), cell->frame.height, VerticalAlign(cell)};
        const RZ_Uint16 rowspan = SpanOf(cell, RZ_CSS_PROP_ROWSPAN);
        for (RZ_Uint16 k = static_cast<RZ_Uint16>(r + 1); k < r + rowspan && k < ChildCount(table); ++k)
            m.h -= Child(table, k)->frame.height;
        return m;
    };
    for (RZ_Uint16 i = 0; i < n; ++i) {
        const Measure m = measure(i);
        if (m.a != RZ_CSS_KW_BASELINE) continue;
        // Cells aligned on the baseline need the largest part above it plus the largest part below
        // it. Heights of 20 and 30 with baselines at 15 and 10 need 15 + 20 = 35, more than either
        // cell.
        RZ_Int32 descent = height - ascent;
        if (m.h - m.b > descent) descent = m.h - m.b;
        if (m.b > ascent) ascent = m.b;
        height = ascent + descent;
    }
    // Then every cell, however it is aligned, must fit in as a whole.
    for (RZ_Uint16 i = 0; i < n; ++i) {
        const Measure m = measure(i);
        if (m.h > height) height = m.h;
    }
    RZ_LMgr_PropertyValue_t v{};
    // The row's `height` property is a minimum: it raises the measured height but does not reduce
    // it.
    if (RZ_LMgr_Box_GetRawProperty(row, RZ_CSS_PROP_HEIGHT, &v) == RZ_STAT_SUCCESS && v.type == RZ_CSS_ValueType_Px &&
        v.value.integer > height)
        height = v.value.integer;
    row->frame.height = Clamp16(height);
    return RZ_STAT_SUCCESS;
}

RZ_Int16 RZ_LMgr_StaticTableRowBox_GetBaseline(RZ_LMgr_Box_t* row) {
    RZ_Int16 best = 0;
    // Cells aligned in another way do not count. Place shifts each baseline cell down to this
    // common line.
    for (RZ_Uint16 i = 0; i < ChildCount(row); ++i) {
        RZ_LMgr_Box_t* cell = Child(row, i);
        if (RZ_LMgr_Box_GetKeyword(cell, RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_BASELINE) != RZ_CSS_KW_BASELINE) continue;
        const RZ_Int16 b = RZ_LMgr_Box_GetBaseline(cell);
        if (b > best) best = b;
    }
    return best;
}

RZ_Status_t RZ_LMgr_StaticTableRowBox_Place(RZ_LMgr_Box_t* row, RZ_Int16 x, RZ_Int16 y) {
    RZ_LMgr_StaticTableContext_t* c = ContextOfRow(row);
    if (!c) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_LMgr_Box_t* table = TableBoxOf(c);
    const RZ_Uint16 r = RZ_LMgr_ContainerBox_GetChildIndex(AsContainer(table), row);
    // `p` is the first column not yet passed. Columns between it and a cell belong to rowspans
    // from above, and their widths are added to x first: with column 0 covered and 50 wide, the
    // row's first cell starts at x + 50.
    RZ_Uint32 p = 0;
    RZ_Int32 cx = x;
    for (RZ_Uint16 i = 0; i < ChildCount(row); ++i) {
        RZ_Uint16 column = 0, gridRow = 0, colspan = 1, rowspan = 1;
        const RZ_Status_t found = RZ_LMgr_StaticTableContext_GetCellPosition(c, i, r, &column, &gridRow, &colspan, &rowspan);
        if (found == RZ_STAT_NOT_FOUND) break;
        if (found != RZ_STAT_SUCCESS) return Fold(found);
        for (RZ_Uint32 k = p; k < column && k < c->columns; ++k) cx += c->colConstraints ? c->colConstraints[k] : 0;
        RZ_LMgr_Box_t* cell = Child(row, i);
        // A spanning cell is as high as all its rows together, less the collapsed ones. That is
        // why placing waits until SetHeight has settled the row heights.
        RZ_Int32 height = 0;
        for (RZ_Uint16 k = r; k < r + rowspan && k < ChildCount(table); ++k)
            if (!Collapsed(Child(table, k))) height += Child(table, k)->frame.height;
        const RZ_GDI_Rectangle_t rect{Clamp16(cx), y, cell->frame.width, Clamp16(height)};
        const RZ_Status_t status = RZ_LMgr_StaticTableCellBox_Place(cell, &rect);
        if (status != RZ_STAT_SUCCESS) return status;
        cx += cell->frame.width;
        p = column + colspan;
    }
    row->frame.x = x;
    row->frame.y = y;
    return RZ_STAT_SUCCESS;
}

// ---- Class records ----

const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_FormatBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_StaticTableBox_t),
      TableConstruct,
      TableDestruct},
     RZ_LMgr_Box_DefaultSplit,
     TableResize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     TableConstrain,
     TableDraw,
     RZ_LMgr_ContainerBox_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_ContainerBox_Shift,
     RZ_LMgr_ContainerBox_Clone},
    RZ_LMgr_FormatBox_Class.formatChild,
    RZ_LMgr_FormatBox_Format};

// The row has no sizing of its own in the resize slot: the table calls ComputeHeight and Place on
// it directly. Its render operation adds the test for collapsed rows.
const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableRowBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_FormatBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_FormatBox_t),
      RZ_LMgr_ContainerBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_LMgr_Box_DefaultResize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     RZ_LMgr_FormatBox_Constrain,
     RZ_LMgr_Box_Draw,
     RowRender,
     RZ_LMgr_StaticTableRowBox_GetBaseline,
     RZ_LMgr_ContainerBox_Shift,
     RZ_LMgr_ContainerBox_Clone},
    RZ_LMgr_FormatBox_Class.formatChild,
    RZ_LMgr_FormatBox_Format};

// A cell formats its content as a bidirectional flow. Its own operations supply the collapsed
// borders and cell padding, queue floats and advance lines.
const RZ_LMgr_FlowBox_Class_t RZ_LMgr_StaticTableCellBox_Class = {
    {{{{{RZ_Class(&RZ_LMgr_FlowBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_LMgr_FlowBox_t),
       RZ_LMgr_ContainerBox_Construct,
       nullptr},
      RZ_LMgr_Box_DefaultSplit,
      CellResize,
      RZ_LMgr_Box_DefaultGetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_FormatBox_Constrain,
      CellDraw,
      CellRender,
      RZ_LMgr_FlowBox_GetBaseline,
      RZ_LMgr_ContainerBox_Shift,
      RZ_LMgr_ContainerBox_Clone},
     RZ_LMgr_FlowBox_FormatChild,
     RZ_LMgr_BidiFlowBox_Format},
    CellInitFormatContext,
    RZ_LMgr_BidiFlowBox_FormatInline,
    RZ_LMgr_BidiFlowBox_FormatBlock,
    RZ_LMgr_BidiFlowBox_FormatListItem,
    CellFloat,
    CellNewLine};

RZ_LMgr_StaticTableBox_t* RZ_LMgr_StaticTableBox_New(RZ_Uint16 capacity) {
    // The capacity travels as a variable argument to the constructor in the class record, which
    // hands its arguments to RZ_LMgr_ContainerBox_Construct.
    return static_cast<RZ_LMgr_StaticTableBox_t*>(RZ_Object_New(&RZ_LMgr_StaticTableBox_Class, capacity));
}

RZ_LMgr_FormatBox_t* RZ_LMgr_StaticTableRowBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_FormatBox_t*>(RZ_Object_New(&RZ_LMgr_StaticTableRowBox_Class, capacity));
}

RZ_LMgr_FlowBox_t* RZ_LMgr_StaticTableCellBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_FlowBox_t*>(RZ_Object_New(&RZ_LMgr_StaticTableCellBox_Class, capacity));
}

void RZ_LMgr_StaticTableBox_GetContextCounts(RZ_LMgr_Box_t* box, RZ_Uint16* spans, RZ_Uint16* borders,
                                             RZ_Uint16* horizontal, RZ_Uint16* vertical) {
    *spans = *borders = *horizontal = *vertical = 0;
    auto* table = reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(box);
    // The class is tested before the context is read. Other boxes and tables not yet resized
    // report four zeros.
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableBox_Class) || !table->tableContext) return;
    // The edge counts are those left after compaction, so stretches with the default border are
    // not among them.
    RZ_LMgr_StaticTableContext_t* c = table->tableContext;
    *spans = Size(c->spans);
    *borders = Size(c->borderInfos);
    *horizontal = Size(c->horizontalEdges);
    *vertical = Size(c->verticalEdges);
}
