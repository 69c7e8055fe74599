// Static tables: the grid of rows, columns, spans and generated cells; cell
// positions; column widths from the first row; the collapsed borders and
// their compaction; the packing limits; and the layout of rows and cells
// (collapsed rows, the table's height, alignment in its parent, baselines,
// row spans, cell padding, specified cell heights, constrain).
#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "layout_test_support.h"
#include "rz_lmgr_table.h"

namespace table_test {

namespace {

using namespace lt;

// Builds small static tables by nesting the helpers Cell, Row and TableOf, then checks them either
// on a bare grid context or after a layout. The grid tests go through Grid, which may change the
// table as well as fill the context, so they read cells and spans back afterwards and delete both
// objects themselves. The layout tests hand the table to Layout or In and compare box frames,
// often relative to a row or parent so that the place on the page does not matter.
class Table : public LayoutTest {};

RZ_LMgr_Box_t* Cell(std::initializer_list<RZ_LMgr_Box_t*> children = {}) {
    RZ_LMgr_Box_t* cell = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableCellBox_New(0));
    Add(cell, children);
    return cell;
}
RZ_LMgr_Box_t* Row(std::initializer_list<RZ_LMgr_Box_t*> cells) {
    RZ_LMgr_Box_t* row = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableRowBox_New(0));
    Add(row, cells);
    return row;
}
// The row list may be empty; the packing limits test relies on that to get a table without a grid.
RZ_LMgr_Box_t* TableOf(std::initializer_list<RZ_LMgr_Box_t*> rows) {
    RZ_LMgr_Box_t* table = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableBox_New(0));
    Add(table, rows);
    return Block(table);
}
RZ_LMgr_StaticTableContext_t* ContextOf(RZ_LMgr_Box_t* table) {
    return reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(table)->tableContext;
}
// A grid alone: a context initialized on the table (the caller deletes both).
RZ_LMgr_StaticTableContext_t* Grid(RZ_LMgr_Box_t* table, RZ_Status_t expected = RZ_STAT_SUCCESS) {
    // Initializing writes to the table too: generated cells are added to short rows and clipped
    // spans are stored on their cells, so cell indexes used after this call count the generated
    // cells. The status is checked with EXPECT, so the context is returned even when
    // initialization fails and the caller can still delete it.
    RZ_LMgr_StaticTableContext_t* c = RZ_LMgr_StaticTableContext_New();
    EXPECT_EQ(RZ_LMgr_StaticTableContext_Initialize(c, reinterpret_cast<RZ_LMgr_StaticTableBox_t*>(table)), expected);
    return c;
}
// Takes the index of a cell within its row, then the row, and gives "column,row colspanxrowspan".
// So "1,2 2x1" is a cell that starts in column 1 of row 2 and covers two columns and one row. A
// failed lookup becomes "status" and its number, so one string comparison covers both outcomes.
std::string Position(RZ_LMgr_StaticTableContext_t* c, RZ_Uint16 cell, RZ_Uint16 row) {
    RZ_Uint16 column = 0, r = 0, colspan = 0, rowspan = 0;
    const RZ_Status_t status = RZ_LMgr_StaticTableContext_GetCellPosition(c, cell, row, &column, &r, &colspan, &rowspan);
    if (status != RZ_STAT_SUCCESS) return "status " + std::to_string(status);
    return std::to_string(column) + "," + std::to_string(r) + " " + std::to_string(colspan) + "x" +
           std::to_string(rowspan);
}
// Gives -1 when the property cannot be read, which no span expected in these tests can equal.
RZ_Int32 StoredInt(RZ_LMgr_Box_t* box, RZ_Uint16 token) {
    RZ_LMgr_PropertyValue_t v{};
    return RZ_LMgr_Box_GetStoredProperty(box, token, &v) == RZ_STAT_SUCCESS ? v.value.integer : -1;
}
// Sets the width, style and colour for the box as a whole. A test that wants one side to differ
// sets that side's property on the returned box.
RZ_LMgr_Box_t* Border(RZ_LMgr_Box_t* box, RZ_Int32 width, RZ_Uint32 colour, RZ_Uint16 style = RZ_CSS_KW_SOLID) {
    Px(box, RZ_CSS_PROP_BORDER_WIDTH, width);
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, style);
    return Rgb(box, RZ_CSS_PROP_BORDER_COLOR, colour);
}
// The order is left, right, top, bottom, not the top, right, bottom, left of CSS shorthands; the
// expected strings below depend on it.
std::string Edges(const RZ_LMgr_Edges_t& e) {
    return std::to_string(e.left) + " " + std::to_string(e.right) + " " + std::to_string(e.top) + " " +
           std::to_string(e.bottom);
}

TEST_F(Table, RowsOfThreeTwoAndOneCellAreFilledWithGeneratedCells) {
    RZ_LMgr_Box_t* table = TableOf({Row({Cell(), Cell(), Cell()}), Row({Cell(), Cell()}), Row({Cell()})});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    EXPECT_EQ(c->rows, 3);
    EXPECT_EQ(c->columns, 3);
    EXPECT_EQ(Count(Child(table, 1)), 3);
    // Row 2 has two free columns, and a single generated cell with a colspan of 2 fills them, so
    // the row counts two cells rather than three.
    EXPECT_EQ(Count(Child(table, 2)), 2);
    EXPECT_EQ(StoredInt(Child(Child(table, 2), 1), RZ_CSS_PROP_COLSPAN), 2);
    EXPECT_EQ(Position(c, 2, 1), "2,1 1x1");
    EXPECT_EQ(Position(c, 1, 2), "1,2 2x1");
    // Row 2 holds cells 0 and 1 only, so index 2 names no cell even though the grid has a column
    // 2.
    EXPECT_EQ(Position(c, 2, 2), "status 20");
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, ASpanThatPassesTheGridIsClippedAndStored) {
    RZ_LMgr_Box_t* a = Int(Cell(), RZ_CSS_PROP_ROWSPAN, 2);
    RZ_LMgr_Box_t* d = Int(Cell(), RZ_CSS_PROP_COLSPAN, 3);
    RZ_LMgr_Box_t* table = TableOf({Row({a, Cell(), Cell()}), Row({d})});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    EXPECT_EQ(c->columns, 3);
    // The rowspan of a takes column 0 of row 1, so d starts in column 1. Two of the three columns
    // are left, which cuts its colspan from 3 to 2; the span does not widen the grid.
    EXPECT_EQ(Position(c, 0, 1), "1,1 2x1");
    EXPECT_EQ(StoredInt(d, RZ_CSS_PROP_COLSPAN), 2);
    RZ_LMgr_Box_t* box = nullptr;
    // The arguments are column, then row. A slot answers with the cell that covers it, so a is
    // found in row 1 although it is a child of row 0, and d is found in column 2 although it
    // starts in column 1.
    EXPECT_EQ(RZ_LMgr_StaticTableContext_GetCellAt(c, 0, 1, &box), RZ_STAT_SUCCESS);
    EXPECT_EQ(box, a);
    EXPECT_EQ(RZ_LMgr_StaticTableContext_GetCellAt(c, 2, 1, &box), RZ_STAT_SUCCESS);
    EXPECT_EQ(box, d);
    EXPECT_EQ(RZ_LMgr_StaticTableContext_GetCellAt(c, 3, 1, &box), RZ_STAT_UNEXPECTED_ERROR);
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, ARowspanInColumnZeroMovesTheNextRowsFirstCell) {
    RZ_LMgr_Box_t* table = TableOf({Row({Int(Cell(), RZ_CSS_PROP_ROWSPAN, 2), Cell()}), Row({Cell()})});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    // The cell is index 0 in its row but lands in column 1, since column 0 is still covered from
    // above. Child index and column must not be used for each other.
    EXPECT_EQ(Position(c, 0, 1), "1,1 1x1");
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, SpansAndLinesAtThePackingLimits) {
    // A colspan of 128 is clipped to 127 and stored.
    RZ_LMgr_Box_t* wide = Int(Cell(), RZ_CSS_PROP_COLSPAN, 128);
    RZ_LMgr_Box_t* table = TableOf({Row({wide})});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    EXPECT_EQ(c->columns, 127);
    EXPECT_EQ(StoredInt(wide, RZ_CSS_PROP_COLSPAN), 127);
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
    // 511 columns fit, 512 do not.
    for (RZ_Int32 columns : {511, 512}) {
        RZ_LMgr_Box_t* row = Row({});
        // Splits the total into spans of at most 127 so that no span is clipped: 511 becomes four
        // cells of 127 and one of 3, and 512 ends with one of 4. The failure at 512 therefore
        // comes from the number of columns, not from a single span.
        for (RZ_Int32 n = columns; n > 0; n -= 127)
            Add(row, {Int(Cell(), RZ_CSS_PROP_COLSPAN, n > 127 ? 127 : n)});
        RZ_LMgr_Box_t* t = TableOf({row});
        RZ_LMgr_StaticTableContext_t* grid = Grid(t, columns == 511 ? RZ_STAT_SUCCESS : RZ_STAT_UNEXPECTED_ERROR);
        RZ_Object_Delete(grid);
        RZ_Object_Delete(t);
    }
    RZ_LMgr_StaticTableContext_t* empty = Grid(TableOf({}), RZ_STAT_UNEXPECTED_ERROR);
    // The table was made inside the call, so the context holds the only pointer to it here. It has
    // to be read before the context is deleted, which is why the order differs from the other
    // tests.
    RZ_Object_Delete(empty->tableBox);
    RZ_Object_Delete(empty);
}

TEST_F(Table, ColumnWidthsFromTheFirstRow) {
    struct Case {
        RZ_Int16 width;
        const char* columns;
        RZ_Int16 tableWidth;
    };
    // The required widths 40, 10 and 30 add up to 80. At 100, the 60 left beside the fixed column
    // are split evenly into 30 and 30. At 50 the table grows to 80, and the 40 left are again
    // split evenly into 20 and 20, not in proportion to what the columns require.
    for (const Case& k : {Case{100, "40 30 30", 100}, Case{50, "40 20 20", 80}}) {
        // Required widths: 40 fixed; 8 + 2 and 8 + 22 of padding.
        RZ_LMgr_Box_t* table = TableOf({Row({Px(Cell(), RZ_CSS_PROP_WIDTH, 40),
                                             Px(Px(Cell(), RZ_CSS_PROP_PADDING_LEFT, 1), RZ_CSS_PROP_PADDING_RIGHT, 1),
                                             Px(Px(Cell(), RZ_CSS_PROP_PADDING_LEFT, 11), RZ_CSS_PROP_PADDING_RIGHT, 11)})});
        // No layout runs here, so the available width is put into the frame by hand; the
        // computation reads it there and writes the widened table width back to the same field.
        table->frame.width = k.width;
        RZ_LMgr_StaticTableContext_t* c = Grid(table);
        ASSERT_EQ(RZ_LMgr_StaticTableContext_ComputeColumnWidths(c), RZ_STAT_SUCCESS);
        EXPECT_EQ(std::to_string(c->colConstraints[0]) + " " + std::to_string(c->colConstraints[1]) + " " +
                      std::to_string(c->colConstraints[2]),
                  k.columns);
        EXPECT_EQ(table->frame.width, k.tableWidth);
        RZ_Object_Delete(c);
        RZ_Object_Delete(table);
    }
}

TEST_F(Table, UniformBordersKeepNoEdgesAndShareInnerLines) {
    // Makes a new cell at each call, as every slot needs a box of its own.
    auto cell = [] { return Border(Cell(), 1, 0); };
    RZ_LMgr_Box_t* table = TableOf({Row({cell(), cell()}), Row({cell(), cell()})});
    Border(table, 1, 0);
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    // Null edge vectors are a valid state: when all borders are alike there is nothing to keep per
    // edge, and code that reads the edges must expect null.
    EXPECT_EQ(c->horizontalEdges, nullptr);
    EXPECT_EQ(c->verticalEdges, nullptr);
    RZ_LMgr_Edges_t w{};
    ASSERT_EQ(RZ_LMgr_StaticTableContext_GetCellBorders(c, Child(Child(table, 0), 0), &w, nullptr, nullptr),
              RZ_STAT_SUCCESS);
    // A one pixel inner line counts for one of its two cells only. The cell to the right of it or
    // below it reads 1 as its left or top, and the cell before it reads 0. The last cell also has
    // the outer right and bottom lines, hence four ones.
    EXPECT_EQ(Edges(w), "1 0 1 0");
    RZ_LMgr_StaticTableContext_GetCellBorders(c, Child(Child(table, 1), 1), &w, nullptr, nullptr);
    EXPECT_EQ(Edges(w), "1 1 1 1");
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, AWmlTableHasOnePixelBlackBordersWhateverItsStyle) {
    RZ_LMgr_Box_t* table = TableOf({Row({Border(Cell(), 3, 0xFF0000), Cell()})});
    Int(table, RZ_CSS_PROP_BOX_FLAGS, 2);
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    RZ_LMgr_Edges_t w{}, s{}, col{};
    RZ_LMgr_StaticTableContext_GetCellBorders(c, Child(Child(table, 0), 0), &w, &s, &col);
    // The 3 pixel red border of the cell is ignored. The right side is 0 because that line is
    // shared with the second cell, while the only row also touches the bottom line of the table.
    EXPECT_EQ(Edges(w), "1 0 1 1");
    EXPECT_EQ(Edges(s), "55 55 55 55");
    EXPECT_EQ(Edges(col), "0 0 0 0");
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_StaticTableCellBox_GetPadding(Child(Child(table, 0), 0), &padding);
    EXPECT_EQ(Edges(padding), "1 1 1 1");
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, AHiddenSideSuppressesTheNeighboursBorder) {
    RZ_LMgr_Box_t* left = Border(Cell(), 2, 0xFF0000);
    RZ_LMgr_Box_t* right = Kw(Border(Cell(), 2, 0x00FF00), RZ_CSS_PROP_BORDER_LEFT_STYLE, RZ_CSS_KW_HIDDEN);
    RZ_LMgr_Box_t* table = TableOf({Row({left, right})});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    RZ_LMgr_Edges_t w{}, s{};
    RZ_LMgr_StaticTableContext_GetCellBorders(c, right, &w, &s, nullptr);
    // The hidden style wins over the 2 pixel red border it meets, so the shared line has no width
    // seen from either cell.
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(s.left, RZ_CSS_KW_HIDDEN);
    RZ_LMgr_StaticTableContext_GetCellBorders(c, left, &w, &s, nullptr);
    EXPECT_EQ(w.right, 0);
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, RowsAfterAnEarlyBottomLineKeepTheirBorders) {
    // Row 0's last cell reaches the bottom line: the rows below are still
    // registered, so the red top of the cell in row 2 is kept.
    RZ_LMgr_Box_t* red = Kw(Rgb(Px(Cell(), RZ_CSS_PROP_BORDER_TOP_WIDTH, 4), RZ_CSS_PROP_BORDER_TOP_COLOR, 0xFF0000),
                            RZ_CSS_PROP_BORDER_TOP_STYLE, RZ_CSS_KW_SOLID);
    RZ_LMgr_Box_t* table =
        TableOf({Row({Cell(), Int(Cell(), RZ_CSS_PROP_ROWSPAN, 3)}), Row({Cell()}), Row({red})});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    RZ_LMgr_Edges_t w{}, col{};
    RZ_LMgr_StaticTableContext_GetCellBorders(c, red, &w, nullptr, &col);
    // The 4 pixel line lies between row 1 and row 2, and the part of it that falls to this cell is
    // 2. The colour is kept whole.
    EXPECT_EQ(w.top, 2);
    EXPECT_EQ(col.top, 0xFF0000);
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

TEST_F(Table, BordersAfterTheThirtySecondNameNoEdge) {
    RZ_LMgr_Box_t* row = Row({});
    // Each cell gets its own width and colour, 1 to 40 and 0 to 39, so no two borders can share an
    // info and the list grows past 32.
    for (int i = 0; i < 40; ++i) Add(row, {Border(Cell(), 1 + i, static_cast<RZ_Uint32>(i))});
    RZ_LMgr_Box_t* table = TableOf({row});
    RZ_LMgr_StaticTableContext_t* c = Grid(table);
    EXPECT_GT(RZ_ADT_Vector_GetSize(c->borderInfos), 32u);
    for (RZ_Uint16 k = 0; c->verticalEdges && k < RZ_ADT_Vector_GetSize(c->verticalEdges); ++k) {
        RZ_Uint32 e = 0;
        std::memcpy(&e, RZ_ADT_Vector_ElementAt(c->verticalEdges, k), sizeof e);
        EXPECT_LT(e & 0x1F, 32u);
    }
    // The last cell's borders: its infos are beyond 31, so it takes the default.
    RZ_LMgr_Edges_t w{};
    RZ_LMgr_StaticTableContext_GetCellBorders(c, Child(row, 39), &w, nullptr, nullptr);
    // The vector stores pointers and ElementAt gives the address of the element, hence the extra
    // dereference. The default border is kept as an index into this same vector.
    const RZ_LMgr_TableBorderInfo_t* fallback =
        *static_cast<RZ_LMgr_TableBorderInfo_t**>(RZ_ADT_Vector_ElementAt(c->borderInfos, c->defaultBorder));
    EXPECT_EQ(w.bottom, fallback->width);
    RZ_Object_Delete(c);
    RZ_Object_Delete(table);
}

// ---- Layout ----

TEST_F(Table, ACollapsedRowGetsNoHeight) {
    RZ_LMgr_Box_t* second = Kw(Row({Cell({Empty(10, 30)})}), RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_COLLAPSE);
    RZ_LMgr_Box_t* table = TableOf({Row({Cell({Empty(10, 20)})}), second});
    Layout({table});
    // The collapsed row still has 30 pixels of content; counting it would give 50.
    EXPECT_EQ(table->frame.height, 20);
}

TEST_F(Table, ASpecifiedHeightStretchesTheRowsButNeverShrinksThem) {
    for (RZ_Int32 height : {200, 50}) {
        RZ_LMgr_Box_t* top = Row({Cell({Empty(10, 60)})});
        RZ_LMgr_Box_t* bottom = Row({Cell({Empty(10, 40)})});
        RZ_LMgr_Box_t* table = Px(TableOf({top, bottom}), RZ_CSS_PROP_HEIGHT, height);
        Layout({table});
        if (height == 200) {
            // The rows need 60 and 40, together 100. A height of 200 is shared out in proportion,
            // 120 and 80, where an even split of the extra 100 would give 110 and 90. A height of
            // 50 is below the needed 100, so the rows keep their own heights.
            EXPECT_EQ(top->frame.height, 120);
            EXPECT_EQ(bottom->frame.height, 80);
            EXPECT_EQ(table->frame.height, 200);
        } else {
            EXPECT_EQ(table->frame.height, 100);
        }
        RZ_Object_Delete(table);
    }
}

TEST_F(Table, TheTableIsAlignedInItsParent) {
    for (RZ_Uint16 align : {RZ_Uint16{RZ_CSS_KW_CENTER}, RZ_Uint16{RZ_CSS_KW_RIGHT}}) {
        RZ_LMgr_Box_t* table = Px(Kw(TableOf({Row({Cell(), Cell(), Cell()})}), RZ_CSS_PROP_XYZ_TABLE_ALIGN, align),
                                  RZ_CSS_PROP_WIDTH, 90);
        RZ_LMgr_Box_t* parent = Px(Block(Flow({table})), RZ_CSS_PROP_WIDTH, 300);
        In(320, {parent});
        // Centred, the offset is (300 - 90) / 2 = 105; at the right it is 300 - 90 = 210. The
        // parent is narrower than the 320 given to In, so aligning to that width instead would
        // show as 115 or 230.
        EXPECT_EQ(table->frame.x - parent->frame.x, align == RZ_CSS_KW_CENTER ? 105 : 210);
        RZ_Object_Delete(parent);
    }
    // Inside a floating parent the table keeps its own x.
    RZ_LMgr_Box_t* table = Px(Kw(TableOf({Row({Cell()})}), RZ_CSS_PROP_XYZ_TABLE_ALIGN, RZ_CSS_KW_RIGHT),
                              RZ_CSS_PROP_WIDTH, 30);
    RZ_LMgr_Box_t* floating = Kw(Px(Block(Flow({table})), RZ_CSS_PROP_WIDTH, 100), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    In(320, {floating});
    // Right alignment in a parent of 100 pixels would otherwise put this 30 pixel table at 70.
    EXPECT_EQ(table->frame.x, floating->frame.x);
}

TEST_F(Table, BaselineAlignedCellsShareTheRowsBaseline) {
    // Heights 20 and 30 with baselines 15 and 10 (empty boxes sit on their
    // bottom edge: a box of height h above its baseline).
    RZ_LMgr_Box_t* a = Cell({Empty(10, 15)});
    Px(a, RZ_CSS_PROP_PADDING_BOTTOM, 5);
    RZ_LMgr_Box_t* b = Cell({Empty(10, 10)});
    Px(b, RZ_CSS_PROP_PADDING_BOTTOM, 20);
    RZ_LMgr_Box_t* row = Row({a, b});
    Layout({TableOf({row})});
    // The row takes the largest part above the baseline, 15 from a, and the largest part below it,
    // 20 from b. That makes 35, more than either cell's height. The content of b moves down by 15
    // - 10 = 5 to meet the shared baseline.
    EXPECT_EQ(row->frame.height, 35);
    EXPECT_EQ(Child(a, 0)->frame.y - row->frame.y, 0);
    EXPECT_EQ(Child(b, 0)->frame.y - row->frame.y, 5);
}

TEST_F(Table, ARowspanCellGivesTheUpperRowItsRest) {
    // All cells are top-aligned, so that baselines do not add to the row heights.
    RZ_LMgr_Box_t* tall = Kw(Int(Cell({Empty(10, 50)}), RZ_CSS_PROP_ROWSPAN, 2), RZ_CSS_PROP_VERTICAL_ALIGN,
                             RZ_CSS_KW_TOP);
    RZ_LMgr_Box_t* upper = Row({tall, Kw(Cell({Empty(10, 20)}), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_TOP)});
    RZ_LMgr_Box_t* lower = Row({Kw(Cell({Empty(10, 20)}), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_TOP)});
    Layout({TableOf({upper, lower})});
    EXPECT_EQ(lower->frame.height, 20);
    // The tall cell needs 50 over both rows. The lower row keeps its own 20 and the upper row gets
    // the remaining 30, although its other cell needs only 20.
    EXPECT_EQ(upper->frame.height, 30);
}

TEST_F(Table, CellPaddingInPercentOfTheCellWidth) {
    RZ_LMgr_Box_t* cell = Cell();
    RZ_LMgr_Box_t* table = Pct(TableOf({Row({cell})}), RZ_CSS_PROP_CELLPADDING, 10.0f);
    // The percentage is taken from the cell's frame width, which is set by hand as there is no
    // layout: 10 percent of 50 is 5. The top and bottom padding come from the width too, and the
    // property is set on the table, not on the cell.
    cell->frame.width = 50;
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_StaticTableCellBox_GetPadding(cell, &padding);
    EXPECT_EQ(Edges(padding), "5 5 5 5");
    RZ_Object_Delete(table);
}

TEST_F(Table, AShortCellHeightLetsTheContentOverflow) {
    // Top-aligned: a baseline below the cell's height would make the row
    // as high as the baseline.
    RZ_LMgr_Box_t* cell = Kw(Px(Cell({Empty(10, 30)}), RZ_CSS_PROP_HEIGHT, 10), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_TOP);
    RZ_LMgr_Box_t* row = Row({cell});
    Layout({TableOf({row})});
    EXPECT_EQ(cell->frame.height, 10);
    // The row follows the specified 10 and not the content, which keeps its full 30 and so reaches
    // 20 pixels past the cell.
    EXPECT_EQ(row->frame.height, 10);
    EXPECT_EQ(Child(cell, 0)->frame.height, 30);
}

TEST_F(Table, AWideTableReportsThatItIsConstrained) {
    RZ_LMgr_Box_t* table = Px(TableOf({Row({Cell()})}), RZ_CSS_PROP_WIDTH, 300);
    // The specified width of 300 is not cut to the 200 on offer. The table keeps it and tells the
    // caller through the status, and a later call with enough room succeeds again.
    EXPECT_EQ(RZ_LMgr_Box_Constrain(table, 200), RZ_STAT_LMGR_CONSTRAINED);
    EXPECT_EQ(table->frame.width, 300);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(table, 400), RZ_STAT_SUCCESS);
    RZ_Object_Delete(table);
}

}  // namespace

}  // namespace table_test
