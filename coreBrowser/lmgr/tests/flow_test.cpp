// Format and flow boxes: the context set-up with its narrow-flow widening,
// the limits of lines beside floats, the first-line indent, the flow's
// height and baseline, constrain, and the formatting loop that dissolves a
// child it cannot place; and the line box, which aligns one line
// horizontally and vertically.
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "rzx_logger_ujx.h"

namespace flow_test {

namespace {

using namespace lt;

class Flows : public LayoutTest {};

// A container whose resize fails: a flow cannot place it.
RZ_Status_t FailResize(RZ_LMgr_Box_t*) { return RZ_STAT_UNEXPECTED_ERROR; }
const RZ_LMgr_FormatBox_Class_t kStubborn = {
    {{{{RZ_Class(&RZ_LMgr_FormatBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_FormatBox_t),
      RZ_LMgr_ContainerBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     FailResize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     RZ_LMgr_FormatBox_Constrain,
     RZ_LMgr_Box_Draw,
     RZ_LMgr_ContainerBox_Render,
     RZ_LMgr_ContainerBox_GetBaseline,
     RZ_LMgr_ContainerBox_Shift,
     RZ_LMgr_ContainerBox_Clone},
    nullptr,
    nullptr};
RZ_LMgr_Box_t* Stubborn(std::initializer_list<RZ_LMgr_Box_t*> children) {
    auto* box = static_cast<RZ_LMgr_Box_t*>(RZ_Object_New(&kStubborn, 0));
    Add(box, children);
    return box;
}

// A context of a flow as its resize would set it up.
struct ContextOf {
    RZ_LMgr_FormatContext_t* context = RZ_LMgr_FormatContext_New();
    RZ_Status_t status = 0;
    explicit ContextOf(RZ_LMgr_Box_t* flow) {
        status = RZ_LMgr_FlowBox_InitializeContext(reinterpret_cast<RZ_LMgr_FlowBox_t*>(flow), context);
    }
    ~ContextOf() { RZ_Object_Delete(context); }
};

TEST_F(Flows, ANarrowFlowIsWidenedToEightContentPixels) {
    RZ_LMgr_Box_t* flow = Flow();
    Add(root(), {flow});
    flow->frame = {10, 20, 5, 0};
    ContextOf c(flow);
    EXPECT_EQ(c.status, RZ_STAT_LMGR_WIDENED);
    EXPECT_EQ(flow->frame.width, 8);
    EXPECT_EQ(c.context->leftEdge, 10);
    EXPECT_EQ(c.context->rightEdge, 18);
    EXPECT_EQ(c.context->y, 20);
    EXPECT_EQ(c.context->rootBox, tree_.root);
    EXPECT_EQ(c.context->x, 10);
    // With padding and a border the widening keeps them.
    Px(flow, RZ_CSS_PROP_PADDING, 3);
    flow->frame.width = 10;
    ContextOf d(flow);
    EXPECT_EQ(d.status, RZ_STAT_LMGR_WIDENED);
    EXPECT_EQ(flow->frame.width, 14);
    EXPECT_EQ(flow->frame.height, 6);  // the paddings: the content starts at 0
    flow->frame.width = 14;
    ContextOf e(flow);
    EXPECT_EQ(e.status, RZ_STAT_SUCCESS);
}

TEST_F(Flows, TheHeightPropertySetsTheHeightWhateverTheContent) {
    RZ_LMgr_Box_t* flow = Flow({Text(u"one"), Break(), Text(u"two"), Break(), Text(u"three")});
    Px(flow, RZ_CSS_PROP_HEIGHT, 40);
    Px(flow, RZ_CSS_PROP_PADDING, 2);
    Px(flow, RZ_CSS_PROP_BORDER_WIDTH, 1);
    Kw(flow, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Layout({Block(flow)});
    EXPECT_EQ(flow->frame.height, 46);
    RZ_LMgr_Box_RemoveProperty(flow, RZ_CSS_PROP_HEIGHT);
    ASSERT_EQ(RZ_LMgr_Box_Resize(flow), RZ_STAT_SUCCESS);
    EXPECT_EQ(flow->frame.height, 3 * 10 + 2 + 6);  // three lines, their gaps, padding and border
}

TEST_F(Flows, LineLimitsBesideFloats) {
    RZ_LMgr_Box_t* flow = Flow();
    Add(root(), {flow});
    flow->frame = {0, 0, 120, 0};
    ContextOf c(flow);
    RZ_LMgr_Box_t* left = Kw(Empty(50, 45), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    Px(left, RZ_CSS_PROP_MARGIN_RIGHT, 10);
    Px(left, RZ_CSS_PROP_MARGIN_BOTTOM, 5);
    left->frame = {0, 0, 50, 45};
    RZ_LMgr_Box_t* right = Kw(Empty(10, 10), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT);
    Px(right, RZ_CSS_PROP_MARGIN_LEFT, 4);
    right->frame = {100, 20, 10, 10};
    Add(flow, {left, right});
    for (RZ_LMgr_Box_t* f : {left, right}) RZ_ADT_DynamicVector_InsertAt(c.context->placedFloats, &f, RZ_ADT_VECTOR_LAST);
    auto* fb = reinterpret_cast<RZ_LMgr_FlowBox_t*>(flow);
    // The left float covers 0 to 49 with its margin; its right margin edge is at 60.
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineStart(fb, c.context, 10), 60);
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineStart(fb, c.context, 49), 60);
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineStart(fb, c.context, 50), 0);
    // The right float starts at 100 with margin 4: 95 inside its range.
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineEnd(fb, c.context, 25), 95);
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineEnd(fb, c.context, 19), 120);
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineEnd(fb, c.context, 30), 120);
    RZ_ADT_DynamicVector_Clear(c.context->placedFloats);
    // Inside a table no float narrows a line.
    c.context->placedFloats = nullptr;
    EXPECT_EQ(RZ_LMgr_FlowBox_GetLineStart(fb, c.context, 10), 0);
}

TEST_F(Flows, FirstLineIndent) {
    RZ_LMgr_Box_t* flow = Flow();
    Add(root(), {flow});
    flow->frame = {0, 0, 120, 0};
    Px(flow, RZ_CSS_PROP_TEXT_INDENT, 10);
    {
        ContextOf c(flow);
        EXPECT_EQ(c.context->x, 10);
        c.context->count = 1;
        EXPECT_EQ(RZ_LMgr_FlowBox_GetIndent(reinterpret_cast<RZ_LMgr_FlowBox_t*>(flow), c.context), 0);
    }
    Kw(flow, RZ_CSS_PROP_DIRECTION, RZ_CSS_KW_RTL);
    {
        ContextOf c(flow);
        EXPECT_TRUE(c.context->rtl);
        EXPECT_EQ(c.context->x, 110);
    }
    Kw(flow, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_CENTER);
    {
        ContextOf c(flow);
        EXPECT_EQ(c.context->x, 120);
    }
}

TEST_F(Flows, ConstrainKeepsAFixedWidth) {
    RZ_LMgr_Box_t* flow = Flow();
    Add(root(), {flow});
    Px(flow, RZ_CSS_PROP_WIDTH, 80);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(flow, 50), RZ_STAT_LMGR_CONSTRAINED);
    EXPECT_EQ(flow->frame.width, 80);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(flow, 90), RZ_STAT_SUCCESS);
    EXPECT_EQ(flow->frame.width, 80);
    RZ_LMgr_Box_RemoveProperty(flow, RZ_CSS_PROP_WIDTH);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(flow, 50), RZ_STAT_SUCCESS);
    EXPECT_EQ(flow->frame.width, 50);
    Px(flow, RZ_CSS_PROP_PADDING, 3);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(flow, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(flow->frame.width, 8 + 6);  // the minimum width
}

TEST_F(Flows, ChildrenThatCannotBePlacedAreDissolved) {
    RZ_LMgr_Box_t* hidden = Kw(Text(u"hidden"), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_NONE);
    RZ_LMgr_Box_t* inner = Text(u"inner");
    RZ_LMgr_Box_t* stubborn = Stubborn({inner});
    RZ_LMgr_Box_t* after = Text(u"after");
    RZ_LMgr_Box_t* flow = Block(Flow({hidden, stubborn, after}));
    RZ_LMgr_Box_t* atRoot = Stubborn({Text(u"kept")});
    Layout({flow, atRoot});
    // The stubborn child went; its child follows the other children.
    ASSERT_EQ(Count(flow), 3);
    EXPECT_EQ(Child(flow, 0), hidden);
    EXPECT_EQ(Child(flow, 1), after);
    EXPECT_EQ(Child(flow, 2), inner);
    EXPECT_EQ(Shown(inner), "inner");
    EXPECT_EQ(inner->frame.y, after->frame.y);
    EXPECT_GT(inner->frame.x, after->frame.x);
    // `display` none keeps its frame from before (Initialize zeroed it).
    EXPECT_EQ(FrameOf(hidden), "(0,0 0x0)");
    // A child of the root box that cannot be placed stays.
    EXPECT_EQ(Child(root(), 1), atRoot);
}

TEST_F(Flows, BaselineOfTheFirstLine) {
    RZ_LMgr_Box_t* inner = Block(Flow({Text(u"x")}));
    RZ_LMgr_Box_t* outer = Block(Flow({inner}));
    Px(outer, RZ_CSS_PROP_PADDING_TOP, 4);
    Layout({outer});
    // The inner flow's first line: baseline 8; the inner flow lies 4 lower.
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(inner), 8);
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(outer), 12);
    RZ_LMgr_Box_t* empty = Flow();
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(empty), 0);
    RZ_Object_Delete(empty);
}

// ---- Line boxes ----

// A box of a given height and baseline.
struct Slot {
    RZ_LMgr_Box_t super;
    RZ_Int16 baseline;
};
RZ_Int16 SlotBaseline(RZ_LMgr_Box_t* box) { return reinterpret_cast<Slot*>(box)->baseline; }
const RZ_LMgr_Box_Class_t kSlot = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(Slot), RZ_LMgr_Box_Construct,
     nullptr},
    RZ_LMgr_Box_DefaultSplit,     RZ_LMgr_Box_DefaultResize,   RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize, RZ_LMgr_Box_DefaultConstrain, RZ_LMgr_Box_Draw,
    RZ_LMgr_Box_Render,           SlotBaseline,                RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

class LineBoxes : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        line_ = RZ_LMgr_LineBox_New();
        parent_ = Flow();
        Add(root(), {parent_});
        ASSERT_EQ(RZ_LMgr_RootBox_Initialize(tree_.root), RZ_STAT_SUCCESS);
    }
    void TearDown() override {
        RZ_Object_Delete(line_);
        LayoutTest::TearDown();
    }
    RZ_LMgr_Box_t* Put(RZ_Int16 width, RZ_Int16 height, RZ_Int16 baseline, RZ_Bool rtl = false) {
        auto* s = static_cast<Slot*>(RZ_Object_New(&kSlot, 0));
        s->super.frame = {0, 0, width, height};
        s->baseline = baseline;
        Add(parent_, {&s->super});
        RZ_LMgr_LineBox_AddBox(line_, &s->super, rtl);
        return &s->super;
    }
    void Vertical(RZ_Int16 y, RZ_Int16 expectedBaseline, RZ_Int16 expectedHeight) {
        RZ_Int16 b = -1, h = -1;
        ASSERT_EQ(RZ_LMgr_LineBox_AlignVertically(line_, y, &b, &h), RZ_STAT_SUCCESS);
        EXPECT_EQ(b, expectedBaseline);
        EXPECT_EQ(h, expectedHeight);
        EXPECT_EQ(line_->super.frame.height, expectedHeight);
    }
    RZ_LMgr_LineBox_t* line_ = nullptr;
    RZ_LMgr_Box_t* parent_ = nullptr;
};

TEST_F(LineBoxes, AnEmptyLine) {
    RZ_LMgr_LineBox_AlignHorizontally(line_, RZ_CSS_KW_RIGHT, 100, false);
    EXPECT_EQ(line_->super.frame.width, 0);
    Vertical(5, 0, 0);
    EXPECT_EQ(RZ_LMgr_LineBox_GetMaxFontHeight(line_), 0);
}

TEST_F(LineBoxes, BaselinesLineUp) {
    RZ_LMgr_Box_t* small = Put(6, 10, 8);
    RZ_LMgr_Box_t* big = Put(6, 16, 13);
    Vertical(100, 13, 16);
    EXPECT_EQ(small->frame.y, 105);
    EXPECT_EQ(big->frame.y, 100);
}

TEST_F(LineBoxes, AnImageBesideText) {
    RZ_LMgr_Box_t* image = Put(20, 20, 20);  // baseline at its bottom
    RZ_LMgr_Box_t* text = Put(6, 10, 8);
    Vertical(0, 20, 22);
    EXPECT_EQ(image->frame.y, 0);
    EXPECT_EQ(text->frame.y, 12);
}

TEST_F(LineBoxes, TopAndBottomBoxes) {
    RZ_LMgr_Box_t* text = Put(6, 10, 8);
    RZ_LMgr_Box_t* bottom = Kw(Put(6, 12, 12), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_BOTTOM);
    RZ_LMgr_Box_t* top = Kw(Put(6, 30, 30), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_TOP);
    // The bottom box, placed against the height known before it, moves the
    // line down by 2; the top box then grows the line to its height and the
    // baseline stays.
    Vertical(0, 10, 30);
    EXPECT_EQ(text->frame.y, 2);
    EXPECT_EQ(top->frame.y, 0);
    EXPECT_EQ(bottom->frame.y, 0);
    EXPECT_LT(bottom->frame.y + bottom->frame.height, 30);
}

TEST_F(LineBoxes, RaisedAndLoweredBoxes) {
    struct Case {
        RZ_LMgr_PropertyValue_t align;
        RZ_Int16 y;  // of the second box, line top 0, after the first's baseline 8
        RZ_Int16 baseline, height;
    };
    const Case cases[] = {
        {RZ_CSS_Value_Px(3), 0, 11, 13},                                    // raised by 3
        {RZ_CSS_Value_Token(RZ_CSS_KW_SUB), 2, 8, 12},                     // a quarter of 10 lower (F2 / 2 = 2)
        {RZ_CSS_Value_Token(RZ_CSS_KW_SUPER), 0, 10, 12},                  // a quarter higher
        {RZ_CSS_Value_Token(RZ_CSS_KW_MIDDLE), 1, 8, 11},                   // B - F2/2 - E/2 = 8 - 2 - 5
        {RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 50), 0, 13, 15},  // raised by half its slot
        {RZ_CSS_Value_Token(RZ_CSS_KW_CENTER), 0, 8, 10},                   // another keyword: baseline
        {RZ_CSS_Value_Color(0xFF), 0, 8, 10},                              // another type: at the top
    };
    for (const Case& c : cases) {
        RZ_LMgr_LineBox_Clear(line_);
        Put(6, 10, 8);
        RZ_LMgr_Box_t* other = Put(6, 10, 8);
        RZ_LMgr_Box_SetProperty(other, RZ_CSS_PROP_VERTICAL_ALIGN, c.align);
        Vertical(0, c.baseline, c.height);
        EXPECT_EQ(other->frame.y, c.y) << int(c.align.type) << " " << c.align.value.bits;
    }
}

TEST_F(LineBoxes, LineHeightAddsLeadingAboveAndBelow) {
    Px(parent_, RZ_CSS_PROP_FONT_SIZE, 12);
    RZ_LMgr_Box_t* text = Put(6, 10, 8);
    RZ_LMgr_Box_SetProperty(text, RZ_CSS_PROP_LINE_HEIGHT, RZ_CSS_Value_Float(RZ_CSS_ValueType_Number, 1.5f));
    Vertical(0, 12, 18);  // leading 8, half above
    EXPECT_EQ(text->frame.y, 4);
    RZ_LMgr_LineBox_Clear(line_);
    RZ_LMgr_Box_t* px = Put(6, 10, 8);
    Px(px, RZ_CSS_PROP_LINE_HEIGHT, 14);
    Vertical(0, 10, 14);
    EXPECT_EQ(px->frame.y, 2);
}

TEST_F(LineBoxes, HorizontalAlignment) {
    struct Case {
        RZ_Uint16 align;
        bool rtl;
        RZ_Int16 shift;
    };
    const Case cases[] = {{RZ_CSS_KW_CENTER, false, 19}, {RZ_CSS_KW_CENTER, true, -19}, {RZ_CSS_KW_RIGHT, false, 39},
                          {RZ_CSS_KW_LEFT, true, -39},   {RZ_CSS_KW_LEFT, false, 0},     {RZ_CSS_KW_RIGHT, true, 0},
                          {RZ_CSS_KW_JUSTIFY, false, 0}, {RZ_CSS_KW_JUSTIFY, true, 0}};
    for (const Case& c : cases) {
        RZ_LMgr_LineBox_Clear(line_);
        RZ_LMgr_Box_t* a = Put(30, 10, 8, c.rtl);
        RZ_LMgr_Box_t* b = Put(31, 10, 8, c.rtl);
        a->frame.x = 0;
        b->frame.x = 30;
        ASSERT_EQ(RZ_LMgr_LineBox_AlignHorizontally(line_, c.align, 100, c.rtl), RZ_STAT_SUCCESS);
        EXPECT_EQ(line_->super.frame.width, 61);
        EXPECT_EQ(a->frame.x, c.shift) << c.align << " " << c.rtl;
        EXPECT_EQ(b->frame.x, 30 + c.shift);
    }
    // A line wider than the room stays at the left edge left to right, and
    // keeps overflowing on the left right to left.
    RZ_LMgr_LineBox_Clear(line_);
    RZ_LMgr_Box_t* wide = Put(150, 10, 8);
    RZ_LMgr_LineBox_AlignHorizontally(line_, RZ_CSS_KW_CENTER, 100, false);
    EXPECT_EQ(wide->frame.x, 0);
    RZ_LMgr_LineBox_AlignHorizontally(line_, RZ_CSS_KW_CENTER, 100, true);
    EXPECT_EQ(wide->frame.x, 25);
}

TEST_F(LineBoxes, VisualOrderOfBothDirections) {
    RZ_LMgr_Box_t* a = Put(1, 1, 1, false);
    RZ_LMgr_Box_t* b = Put(1, 1, 1, false);
    EXPECT_EQ(RZ_LMgr_LineBox_GetBox(line_, 0), a);
    EXPECT_EQ(RZ_LMgr_LineBox_GetBox(line_, 1), b);
    RZ_LMgr_Box_t* c = Put(1, 1, 1, true);
    EXPECT_EQ(RZ_LMgr_LineBox_GetBox(line_, 0), c);
    EXPECT_EQ(RZ_LMgr_LineBox_GetBoxCount(line_), 3);
    RZ_LMgr_LineBox_Clear(line_);
    EXPECT_EQ(RZ_LMgr_LineBox_GetBoxCount(line_), 0);
    EXPECT_EQ(a->parent, AsContainer(parent_));  // the boxes are untouched
}

}  // namespace

namespace {

using namespace lt;

// The innermost flow of a nest counts its formattings.
RZ_Uint32 g_innerResizes = 0;
RZ_Status_t CountedResize(RZ_LMgr_Box_t* box) {
    ++g_innerResizes;
    return RZ_LMgr_FlowBox_Resize(box);
}
// Made at first use: the flow's record is made by start-up code of its own.
const RZ_LMgr_FlowBox_Class_t& CountedFlow() {
    static const RZ_LMgr_FlowBox_Class_t cls = [] {
        RZ_LMgr_FlowBox_Class_t c = RZ_LMgr_BidiFlowBox_Class;
        c.formatBox.box.dynamic.base.core.superclass = RZ_Class(&RZ_LMgr_BidiFlowBox_Class);
        c.formatBox.box.resize = CountedResize;
        return c;
    }();
    return cls;
}

using NestedFlows = LayoutTest;

// Inline flows inside inline flows, with words before, after or around
// each (the nest wider than a line, so that levels also meet a full line):
// one formatting of the page formats the innermost once, however deep.
TEST_F(NestedFlows, EachLevelFormatsItsInnerFlowOnce) {
    enum Shape { WordBefore, WordAfter, Alone, WordsAround };
    for (const Shape shape : {WordBefore, WordAfter, Alone, WordsAround}) {
        for (int depth = 1; depth <= 12; ++depth) {
            SCOPED_TRACE("shape " + std::to_string(shape) + ", depth " + std::to_string(depth));
            auto* counted = static_cast<RZ_LMgr_Box_t*>(RZ_Object_New(&CountedFlow(), 0));
            Add(counted, {Text(u"innermost")});
            RZ_LMgr_Box_t* nest = counted;
            for (int d = 1; d < depth; ++d) {
                switch (shape) {
                    case WordBefore: nest = Flow({Text(u"a word and more "), nest}); break;
                    case WordAfter: nest = Flow({nest, Text(u" after")}); break;
                    case Alone: nest = Flow({nest}); break;
                    case WordsAround: nest = Flow({Text(u"a word and more "), nest, Text(u" and words after")}); break;
                }
            }
            Add(root(), {Block(Flow({Text(u"start"), nest}))});
            g_innerResizes = 0;
            ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
            EXPECT_EQ(g_innerResizes, 1u) << "formattings of the innermost flow";
            RZ_LMgr_RootBox_Reset(tree_.root);
            RZ_Object_Delete(Child(root(), 0));
        }
    }
}

// Inline flows after words that they cannot be broken from, at every
// level of a nest, formatted at two widths: each level that does not fit
// after its word is tried again on the next line, and is formatted once
// all the same (formatting it again for the retry doubled the work per
// level: 2^14 formattings of the innermost at 14 levels).
TEST_F(NestedFlows, AFlowMovedToTheNextLineIsFormattedOnce) {
    for (int depth = 1; depth <= 14; ++depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        auto* counted = static_cast<RZ_LMgr_Box_t*>(RZ_Object_New(&CountedFlow(), 0));
        Add(counted, {Text(u"abW")});
        RZ_LMgr_Box_t* nest = counted;
        for (int d = 1; d < depth; ++d) nest = Flow({Text(u"abW"), nest});
        Add(root(), {Flow({Text(u"abW"), nest})});
        for (const RZ_Int16 width : {kArea.width, static_cast<RZ_Int16>(kArea.width * 2 / 3)}) {
            SCOPED_TRACE("width " + std::to_string(width));
            tree_.dc->area.width = width;
            g_innerResizes = 0;
            ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
            EXPECT_GT(nest->frame.y, 0) << "the nest on the line after the word";
            EXPECT_EQ(g_innerResizes, 1u) << "formattings of the innermost flow";
        }
        tree_.dc->area.width = kArea.width;
        RZ_LMgr_RootBox_Reset(tree_.root);
        RZ_Object_Delete(Child(root(), 0));
    }
}

}  // namespace

}  // namespace flow_test
