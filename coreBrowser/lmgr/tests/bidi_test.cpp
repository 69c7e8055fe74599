// The bidirectional flow: lines and their heights, white space between and
// at the ends of text boxes, inline containers cut at line ends, right to
// left lines, floats with `clear`, blocks with collapsed and centring
// margins, list items with their markers, and the marker texts.
#include "rz_image_simple.h"
#include "rz_lmgr_table.h"
#include "layout_fixture.h"
#include "rzx_mem_ujx.h"

namespace bidi_test {

namespace {

using namespace lt;

class Bidi : public LayoutTest {};

TEST_F(Bidi, LinesOfTenTwelveAndTenPixelsMakeThirtyFour) {
    RZ_LMgr_Box_t* flow = Flow({Empty(100, 10), Empty(100, 12), Empty(100, 10)});
    In(120, {Block(flow)});
    EXPECT_EQ(flow->frame.height, 34);
    EXPECT_EQ(Child(flow, 1)->frame.y, 11);
    EXPECT_EQ(Child(flow, 2)->frame.y, 24);
    RZ_LMgr_PropertyValue_t first{};
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(flow, RZ_CSS_PROP_FIRST_BASELINE, &first), RZ_STAT_SUCCESS);
    EXPECT_EQ(first.type, RZ_CSS_ValueType_Px);
    EXPECT_EQ(first.value.integer, 10);
}

TEST_F(Bidi, SpacesBetweenTextBoxesAndAtLineEnds) {
    RZ_LMgr_Box_t* a = Text(u"one ");
    RZ_LMgr_Box_t* b = Text(u" two ");
    RZ_LMgr_Box_t* br = Break();
    RZ_LMgr_Box_t* c = Text(u" three ");
    In(120, {a, b, br, c});
    // One space between the two: the second drops its leading one.
    EXPECT_EQ(Shown(a), "one ");
    EXPECT_EQ(Shown(b), "two");  // the last of its line, closed by the break
    EXPECT_EQ(FrameOf(b), "(24,0 18x10)");
    // A new line drops the leading space, the end of the text the trailing one.
    EXPECT_EQ(Shown(c), "three");
    EXPECT_EQ(FrameOf(c), "(0,11 30x10)");
}

TEST_F(Bidi, ATextThatDoesNotFitMovesWholeToTheNextLine) {
    RZ_LMgr_Box_t* a = Text(u"aaaaaa ");
    RZ_LMgr_Box_t* b = Text(u"bbbbbbbbb");
    In(60, {a, b});
    EXPECT_EQ(Count(root()), 2);
    EXPECT_EQ(Shown(a), "aaaaaa");
    EXPECT_EQ(FrameOf(b), "(0,11 54x10)");
}

TEST_F(Bidi, ALeadingSpaceIsTheLastBreakBeforeATextThatDoesNotFit) {
    RZ_LMgr_Box_t* a = Text(u"aaaaaa");
    RZ_LMgr_Box_t* b = Text(u" bbbbbbbbb");
    In(60, {a, b});
    // The space stays behind (dropped at the line's end), the word goes on
    // the next line without it.
    ASSERT_EQ(Count(root()), 3);
    EXPECT_EQ(FrameOf(a), "(0,0 36x10)");
    EXPECT_EQ(Shown(b), "");
    RZ_LMgr_Box_t* rest = Child(root(), 2);
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(rest, &RZ_LMgr_SplitTextBox_Class));
    EXPECT_EQ(Shown(rest), "bbbbbbbbb");
    EXPECT_EQ(FrameOf(rest), "(0,11 54x10)");
}

TEST_F(Bidi, ASingleCharacterWiderThanTheLineOverflows) {
    RZ_LMgr_Box_t* text = Text(u"x");
    RZ_LMgr_Box_t* flow = Px(Flow({text}), RZ_CSS_PROP_TEXT_INDENT, 5);
    Px(flow, RZ_CSS_PROP_WIDTH, 8);
    In(120, {Block(flow)});
    EXPECT_EQ(FrameOf(text), "(5,0 6x10)");
}

TEST_F(Bidi, AnEmptyInlineContainerKeepsItsEdgesWithAnEmptyBox) {
    RZ_LMgr_Box_t* span = Container();
    Px(span, RZ_CSS_PROP_PADDING, 3);
    Px(span, RZ_CSS_PROP_MARGIN_LEFT, 2);
    RZ_LMgr_Box_t* after = Text(u"x");
    In(120, {Text(u"ab"), span, after});
    ASSERT_EQ(Count(span), 1);
    RZ_LMgr_Box_t* empty = Child(span, 0);
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(empty, &RZ_LMgr_EmptyBox_Class));
    EXPECT_EQ(RZ_LMgr_Box_GetKeyword(empty, RZ_CSS_PROP_VERTICAL_ALIGN, 0), RZ_CSS_KW_TOP);
    EXPECT_EQ(empty->frame.x, 12 + 2 + 3);
    EXPECT_EQ(empty->frame.y, 0);
    EXPECT_EQ(after->frame.x, 12 + 2 + 3 + 3);
    // The bounds of an empty box are empty: the container's frame takes no
    // padding around them.
    EXPECT_EQ(FrameOf(span), "(17,0 0x0)");
}

TEST_F(Bidi, ASpanThatContinuesOnTheNextLineIsCut) {
    RZ_LMgr_Box_t* one = Text(u"aaaa ");
    RZ_LMgr_Box_t* two = Text(u"bbbb ");
    RZ_LMgr_Box_t* three = Text(u"cccc");
    RZ_LMgr_Box_t* span = Rgb(Container({one, two, three}), RZ_CSS_PROP_COLOR, 0x00AA00);
    In(60, {Text(u"xx "), span});
    // "xx aaaa " fills 48 of 60 pixels; "bbbb " goes to the next line. The
    // first piece holds the children up to the line's last box.
    ASSERT_EQ(Count(root()), 3);
    RZ_LMgr_Box_t* front = Child(root(), 1);
    EXPECT_EQ(Child(root(), 2), span);
    ASSERT_EQ(Count(front), 1);
    EXPECT_EQ(Child(front, 0), one);
    ASSERT_EQ(Count(span), 2);
    EXPECT_EQ(Child(span, 0), two);
    EXPECT_EQ(Child(span, 1), three);
    EXPECT_EQ(FrameOf(front), "(18,0 24x10)");
    EXPECT_EQ(FrameOf(span), "(0,11 54x10)");
    RZ_Uint32 colour = 0;
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(three, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour), RZ_STAT_SUCCESS);
    EXPECT_EQ(colour, 0x00AA00u);
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(two, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour), RZ_STAT_SUCCESS);
    EXPECT_EQ(colour, 0x00AA00u);
}

TEST_F(Bidi, RightToLeftBoxesFillLinesFromTheRight) {
    RZ_LMgr_Box_t* a = Text(u"\u05D0\u05D0 ");
    RZ_LMgr_Box_t* b = Text(u"\u05D1\u05D1 ");
    RZ_LMgr_Box_t* c = Text(u"\u05D2\u05D2\u05D2\u05D2\u05D2");
    RZ_LMgr_Box_t* flow = Kw(Flow({a, b, c}), RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_RIGHT);
    In(60, {Block(flow)});
    EXPECT_EQ(RZ_LMgr_Box_GetKeyword(flow, RZ_CSS_PROP_DIRECTION, 0), RZ_CSS_KW_RTL);
    // The first box is the rightmost; every box keeps the space that
    // separates it from the next, only the line's last loses its own, on
    // its left.
    EXPECT_EQ(FrameOf(a), "(42,0 18x10)");
    EXPECT_EQ(FrameOf(b), "(30,0 12x10)");
    EXPECT_EQ(FrameOf(c), "(30,11 30x10)");
    tree_.drawn.clear();
    Render(&tree_);
    int rtl = 0;
    for (const std::string& s : tree_.drawn) rtl += s.find(" rtl") != s.npos;
    EXPECT_EQ(rtl, 3);
}

TEST_F(Bidi, TextEndingInALineFeedClosesTheLine) {
    RZ_LMgr_Box_t* first = Text(u"ab\n");
    RZ_LMgr_Box_t* second = Text(u"cd");
    RZ_LMgr_Box_t* flow = Kw(Flow({first, second}), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_PRE);
    In(120, {Block(flow)});
    EXPECT_EQ(first->frame.y, 0);
    EXPECT_EQ(FrameOf(second), "(0,11 12x10)");
}

// ---- Floats ----

TEST_F(Bidi, AFloatedImageInTheMiddleOfALineMovesTheWordsRightOfIt) {
    RZ_LMgr_Box_t* a = Text(u"aa ");
    RZ_LMgr_Box_t* b = Text(u"bb ");
    RZ_LMgr_Box_t* image = Kw(Empty(20, 15), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* c = Text(u"cc");
    RZ_LMgr_Box_t* flow = Flow({a, b, image, c});
    In(120, {Block(flow)});
    EXPECT_EQ(FrameOf(image), "(0,0 20x15)");
    EXPECT_EQ(FrameOf(a), "(20,0 18x10)");
    EXPECT_EQ(FrameOf(b), "(38,0 18x10)");
    EXPECT_EQ(FrameOf(c), "(56,0 12x10)");
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats), 1);
    // The root grows below every float.
    EXPECT_EQ(root()->frame.height, 15);
}

TEST_F(Bidi, RightToLeftReplacedLinesKeepTheirOrder) {
    RZ_LMgr_Box_t* a = Text(u"\u05D0\u05D0 ");
    RZ_LMgr_Box_t* b = Text(u"\u05D1\u05D1 ");
    RZ_LMgr_Box_t* image = Kw(Empty(20, 15), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT);
    RZ_LMgr_Box_t* flow = Kw(Flow({a, b, image}), RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_RIGHT);
    In(120, {Block(flow)});
    EXPECT_EQ(FrameOf(image), "(100,0 20x15)");
    EXPECT_EQ(FrameOf(a), "(82,0 18x10)");
    EXPECT_EQ(FrameOf(b), "(70,0 12x10)");
    // Aligned `left` (the default) a right-to-left line moves to the left
    // edge.
    Kw(flow, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_LEFT);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(FrameOf(a), "(12,0 18x10)");
    EXPECT_EQ(FrameOf(b), "(0,0 12x10)");
}

TEST_F(Bidi, AFloatAsWideAsTheRestOfTheLineWaitsForTheNextLine) {
    RZ_LMgr_Box_t* first = Kw(Empty(60, 5), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* second = Kw(Empty(60, 5), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* a = Text(u"aa");
    RZ_LMgr_Box_t* c = Text(u"cc");
    RZ_LMgr_Box_t* flow = Flow({first, second, a, Break(), c});
    In(120, {Block(flow)});
    // The first float leaves 60 of 120 pixels: the second, as wide, waits
    // for the next line, which starts below the first.
    EXPECT_EQ(FrameOf(first), "(0,0 60x5)");
    EXPECT_EQ(a->frame.x, 60);
    EXPECT_EQ(FrameOf(second), "(0,11 60x5)");
    EXPECT_EQ(FrameOf(c), "(60,11 12x10)");
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats), 2);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->pendingFloats), 0);
    // One pixel narrower it goes beside the first.
    Px(second, RZ_CSS_PROP_WIDTH, 59);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(FrameOf(second), "(60,0 59x5)");
    EXPECT_EQ(a->frame.x, 119);
    // A float as wide as the whole line never finds room.
    Px(second, RZ_CSS_PROP_WIDTH, 120);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats), 1);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->pendingFloats), 1);
}

TEST_F(Bidi, ClearedFloatsAndBreaks) {
    RZ_LMgr_Box_t* left = Kw(Empty(30, 30), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* second = Kw(Kw(Empty(30, 10), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT), RZ_CSS_PROP_CLEAR, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* text = Text(u"aa");
    RZ_LMgr_Box_t* br = Kw(Break(), RZ_CSS_PROP_CLEAR, RZ_CSS_KW_BOTH);
    RZ_LMgr_Box_t* after = Text(u"bb");
    RZ_LMgr_Box_t* flow = Flow({left, second, text, br, after});
    In(120, {Block(flow)});
    // The second float waits while the first narrows the line.
    EXPECT_EQ(FrameOf(left), "(0,0 30x30)");
    EXPECT_EQ(text->frame.x, 30);
    // The break clears both sides: below the first float the waiting one
    // gets its place, and the next line starts below it too.
    EXPECT_EQ(FrameOf(second), "(0,30 30x10)");
    EXPECT_EQ(FrameOf(after), "(0,40 12x10)");
}

TEST_F(Bidi, AFloatWithoutWidthTakesAQuarterOfTheFlow) {
    RZ_LMgr_Box_t* floating = Kw(Flow({Text(u"x")}), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT);
    RZ_LMgr_Box_t* flow = Flow({floating, Text(u"text")});
    In(120, {Block(flow)});
    EXPECT_EQ(FrameOf(floating), "(90,0 30x10)");
    RZ_LMgr_PropertyValue_t width{};
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(floating, RZ_CSS_PROP_WIDTH, &width), RZ_STAT_SUCCESS);
    EXPECT_EQ(width.type, RZ_CSS_ValueType_Percentage);
}

TEST_F(Bidi, AFloatInATableCellIsPlacedOutsideTheTable) {
    RZ_LMgr_Box_t* image = Kw(Empty(10, 10), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* cell = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableCellBox_New(0));
    Add(cell, {image, Text(u"cell")});
    RZ_LMgr_Box_t* row = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableRowBox_New(0));
    Add(row, {cell});
    RZ_LMgr_Box_t* table = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableBox_New(0));
    Add(table, {row});
    RZ_LMgr_Box_t* later = Text(u"later");
    In(120, {Block(table), Block(Flow({later}))});
    // The cell's context has no placed floats: the float waits and is placed
    // at the next new line of a flow outside the table.
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats), 1);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->pendingFloats), 0);
    EXPECT_EQ(FrameOf(image), "(0,10 10x10)");
    EXPECT_EQ(later->frame.x, 10);
}

// ---- Blocks ----

TEST_F(Bidi, VerticalMarginsCollapse) {
    struct Case {
        RZ_Int32 bottom, top, gap;
    };
    const Case cases[] = {{20, 10, 20}, {-5, 10, 5}, {10, -4, 6}, {-3, -7, -7}, {0, 0, 0}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* first = Px(Block(Flow({Text(u"1")})), RZ_CSS_PROP_MARGIN_BOTTOM, c.bottom);
        RZ_LMgr_Box_t* second = Px(Block(Flow({Text(u"2")})), RZ_CSS_PROP_MARGIN_TOP, c.top);
        RZ_LMgr_Box_t* flow = Block(Flow({first, second}));
        Add(root(), {flow});
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        EXPECT_EQ(second->frame.y - (first->frame.y + first->frame.height), c.gap) << c.bottom << " " << c.top;
        RZ_Object_Delete(flow);
    }
}

TEST_F(Bidi, TopMarginsPassThroughAFlowWithoutTopEdge) {
    RZ_LMgr_Box_t* inner = Px(Block(Flow({Text(u"x")})), RZ_CSS_PROP_MARGIN_TOP, 7);
    RZ_LMgr_Box_t* outer = Block(Flow({inner}));
    In(120, {outer});
    // In the root the first block's margins count; the outer flow has no top
    // edge, so the inner margin is the outer one's.
    EXPECT_EQ(outer->frame.y, 7);
    EXPECT_EQ(inner->frame.y, 7);
    // With a top padding the inner margin stays inside.
    Px(outer, RZ_CSS_PROP_PADDING_TOP, 1);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(outer->frame.y, 0);
    EXPECT_EQ(inner->frame.y, 8);
}

TEST_F(Bidi, AutoMarginsCentreABlock) {
    RZ_LMgr_Box_t* block = Block(Px(Flow({Text(u"c")}), RZ_CSS_PROP_WIDTH, 100));
    Kw(block, RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_KW_AUTO);
    Kw(block, RZ_CSS_PROP_MARGIN_RIGHT, RZ_CSS_KW_AUTO);
    RZ_LMgr_Box_t* flow = Block(Px(Flow({block}), RZ_CSS_PROP_WIDTH, 200));
    In(120, {flow});
    EXPECT_EQ(block->frame.x, 50);
    EXPECT_EQ(block->frame.width, 100);
    // Only the left one auto: pushed to the right.
    Px(block, RZ_CSS_PROP_MARGIN_RIGHT, 10);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(block->frame.x, 90);
}

// ---- Lists ----

class Lists : public Bidi {
protected:
    RZ_LMgr_Box_t* Item(const std::u16string& text) {
        return Kw(Flow({Text(text)}), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_LIST_ITEM);
    }
    std::string MarkerText(RZ_LMgr_Box_t* item) {
        RZ_LMgr_Box_t* marker = Child(item, 0);
        if (!RZ_Object_IsInstanceOf(marker, &RZ_LMgr_TextBox_Class)) return "<no text marker>";
        return Shown(marker);
    }
    // Counts the deletions of an image that a box of the tree owns. A member,
    // not a local of the case: the tree, and so the image, is deleted in
    // TearDown, after the case's own frame is gone.
    int imagesDeleted_ = 0;
};

TEST_F(Lists, NumbersRestartAfterNinetyNine) {
    RZ_LMgr_Box_t* list = Kw(Flow(), RZ_CSS_PROP_LIST_STYLE_TYPE, RZ_CSS_KW_DECIMAL);
    Int(list, RZ_CSS_PROP_LIST_VALUE, 98);
    std::vector<RZ_LMgr_Box_t*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(Item(u"item"));
        Add(list, {items.back()});
    }
    In(120, {Block(list)});
    EXPECT_EQ(MarkerText(items[0]), "98.");
    EXPECT_EQ(MarkerText(items[1]), "99.");
    EXPECT_EQ(MarkerText(items[2]), "1.");
    // An item's own value sets the count from there.
    Int(items[1], RZ_CSS_PROP_LIST_VALUE, 5);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(MarkerText(items[1]), "5.");
    EXPECT_EQ(MarkerText(items[2]), "6.");
}

TEST_F(Lists, TheCounterWrapsAtTwoHundredFiftySix) {
    RZ_LMgr_Box_t* list = Kw(Flow(), RZ_CSS_PROP_LIST_STYLE_TYPE, RZ_CSS_KW_DECIMAL);
    std::vector<RZ_LMgr_Box_t*> items;
    for (int i = 0; i < 257; ++i) {
        items.push_back(Item(u"i"));
        Add(list, {items.back()});
    }
    In(120, {Block(list)});
    EXPECT_EQ(MarkerText(items[0]), "1.");
    EXPECT_EQ(MarkerText(items[98]), "99.");
    EXPECT_EQ(MarkerText(items[99]), "1.");
    EXPECT_EQ(MarkerText(items[255]), "58.");  // 255 modulo 99 is 57
    EXPECT_EQ(MarkerText(items[256]), "1.");   // the 257th: the number of the first
}

TEST_F(Lists, MarkerStyles) {
    struct Case {
        RZ_Uint16 type;
        const char* first;
        const char* fourth;
    };
    const Case cases[] = {{RZ_CSS_KW_LOWER_ROMAN, "i.", "iv."},
                          {RZ_CSS_KW_UPPER_ROMAN, "I.", "IV."},
                          {RZ_CSS_KW_LOWER_ALPHA, "a.", "d."},
                          {RZ_CSS_KW_UPPER_ALPHA, "A.", "D."},
                          {RZ_CSS_KW_DECIMAL, "1.", "4."}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* list = Kw(Flow(), RZ_CSS_PROP_LIST_STYLE_TYPE, c.type);
        std::vector<RZ_LMgr_Box_t*> items;
        for (int i = 0; i < 4; ++i) {
            items.push_back(Item(u"x"));
            Add(list, {items.back()});
        }
        Add(root(), {Block(list)});
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        EXPECT_EQ(MarkerText(items[0]), c.first);
        EXPECT_EQ(MarkerText(items[3]), c.fourth);
        RZ_Object_Delete(list);
    }
}

TEST_F(Lists, BulletsAreBuiltInImagesInTheMiddle) {
    struct Case {
        RZ_Uint16 type;
        RZ_Uint8 canned;
    };
    const Case cases[] = {{RZ_CSS_KW_SQUARE, RZ_IMAGE_CANNED_SQUARE},
                          {RZ_CSS_KW_DISC, RZ_IMAGE_CANNED_DISC},
                          {RZ_CSS_KW_CIRCLE, RZ_IMAGE_CANNED_CIRCLE}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* item = Item(u"x");
        RZ_LMgr_Box_t* list = Kw(Flow({item}), RZ_CSS_PROP_LIST_STYLE_TYPE, c.type);
        Add(root(), {Block(list)});
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        RZ_LMgr_Box_t* marker = Child(item, 0);
        ASSERT_TRUE(RZ_LMgr_Box_IsExactly(marker, &RZ_LMgr_ImageBox_Class));
        EXPECT_EQ(reinterpret_cast<RZ_LMgr_ImageBox_t*>(marker)->image,
                  RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, c.canned));
        EXPECT_EQ(RZ_LMgr_Box_GetKeyword(marker, RZ_CSS_PROP_VERTICAL_ALIGN, 0), RZ_CSS_KW_MIDDLE);
        RZ_Object_Delete(list);
    }
    // `none`: no marker at all.
    RZ_LMgr_Box_t* item = Item(u"x");
    RZ_LMgr_Box_t* list = Kw(Flow({item}), RZ_CSS_PROP_LIST_STYLE_TYPE, RZ_CSS_KW_NONE);
    Add(root(), {Block(list)});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(item), 1);
}

TEST_F(Lists, AnOutsideMarkerHangsLeftOfThePadding) {
    TestImage* image = NewTestImage(6, 6, &imagesDeleted_);
    RZ_LMgr_Box_t* item = Px(Item(u"text"), RZ_CSS_PROP_PADDING_LEFT, 10);
    RZ_LMgr_Box_SetProperty(item, RZ_CSS_PROP_LIST_STYLE_IMAGE, RZ_CSS_Value_Object(RZ_CSS_ValueType_Image, image));
    In(120, {Block(Flow({item}))});
    RZ_LMgr_Box_t* marker = Child(item, 0);
    ASSERT_TRUE(RZ_LMgr_Box_IsExactly(marker, &RZ_LMgr_ImageBox_Class));
    RZ_LMgr_PropertyValue_t v{};
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(marker, RZ_CSS_PROP_MARGIN_LEFT, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.integer, -18);
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(marker, RZ_CSS_PROP_MARGIN_RIGHT, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.integer, 12);
    EXPECT_EQ(RZ_LMgr_Box_GetKeyword(marker, RZ_CSS_PROP_VERTICAL_ALIGN, 0), RZ_CSS_KW_BASELINE);
    // The marker sits left of the content, which starts where it would.
    EXPECT_EQ(marker->frame.x, 10 - 18);
    EXPECT_EQ(Child(item, 1)->frame.x, 10);
    // Inside: a gap of 2 after it.
    Kw(item, RZ_CSS_PROP_LIST_STYLE_POSITION, RZ_CSS_KW_INSIDE);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    // The marker of the first formatting made way for the new one.
    ASSERT_EQ(Count(item), 2);
    marker = Child(item, 0);
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(marker, RZ_CSS_PROP_MARGIN_RIGHT, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.integer, 2);
    EXPECT_EQ(Child(item, 1)->frame.x, 10 + 6 + 2);
    // The markers own virtual images over the item's image: the item's image
    // stays until the item goes, and goes once.
    EXPECT_EQ(imagesDeleted_, 0);
    DeleteTree(&tree_);
    EXPECT_EQ(imagesDeleted_, 1);
}

TEST_F(Lists, AnImageTooWideForTheRoomGivesWayToTheBullet) {
    TestImage* image = NewTestImage(40, 6);
    RZ_LMgr_Box_t* item = Px(Item(u"text"), RZ_CSS_PROP_PADDING_LEFT, 10);
    Kw(item, RZ_CSS_PROP_LIST_STYLE_TYPE, RZ_CSS_KW_SQUARE);
    RZ_LMgr_Box_SetProperty(item, RZ_CSS_PROP_LIST_STYLE_IMAGE, RZ_CSS_Value_Object(RZ_CSS_ValueType_Image, image));
    In(120, {Block(Flow({item}))});
    RZ_LMgr_Box_t* marker = Child(item, 0);
    ASSERT_TRUE(RZ_LMgr_Box_IsExactly(marker, &RZ_LMgr_ImageBox_Class));
    EXPECT_EQ(reinterpret_cast<RZ_LMgr_ImageBox_t*>(marker)->image,
              RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_SQUARE));
    EXPECT_EQ(RZ_LMgr_Box_GetKeyword(marker, RZ_CSS_PROP_VERTICAL_ALIGN, 0), RZ_CSS_KW_MIDDLE);
    // A numbered type takes its number instead.
    Kw(item, RZ_CSS_PROP_LIST_STYLE_TYPE, RZ_CSS_KW_UPPER_ALPHA);
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(MarkerText(item), "A.");
}

TEST_F(Lists, MarkerTexts) {
    struct Case {
        char style;
        RZ_Uint32 value;
        const char* text;
    };
    const Case cases[] = {{'d', 0, "1."},   {'d', 98, "99."},  {'d', 99, "1."},   {'a', 0, "a."},   {'a', 25, "z."},
                          {'a', 26, "a."},  {'A', 27, "B."},   {'r', 3, "iv."},   {'R', 8, "IX."},  {'r', 48, "xlix."},
                          {'R', 97, "XCVIII."}, {'r', 98, "xcix."}, {'x', 4, "5."}};
    for (const Case& c : cases) {
        RZ_Ucs2* text = RZ_LMgr_ListBullets_GetText(c.style, c.value);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(bt::S(text), c.text) << c.style << c.value;
        RZ_Mem_Free(text);
    }
    RZ_Ucs2 roman[32] = {0};
    RZ_LMgr_ListBullets_AppendRoman(1994, roman, true);
    EXPECT_EQ(bt::S(roman), "CMXCIV");
    roman[0] = 0;
    RZ_LMgr_ListBullets_AppendRoman(2000, roman, false);
    EXPECT_EQ(bt::S(roman), "");
}

}  // namespace

}  // namespace bidi_test
