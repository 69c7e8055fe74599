// Whole trees laid out on the test device context, compared with the tree
// dumps kept beside the tests: paragraphs with breaks and pre text, an
// inline container over three lines, floats on both sides with `clear`,
// nested lists, right-to-left lines, margins collapsing through nested
// blocks, and images beside text.
#include "layout_fixture.h"

namespace dump_test {

namespace {

using namespace lt;

// Each test builds its tree from the innermost box outwards, hands the top boxes to `Layout`, then
// calls `Expect`. The helpers wrap the fixture's builders, which return the box they were given,
// so property setters can be nested around a box or applied to it later through its pointer.
class Dumps : public LayoutTest {
protected:
    // The inner `Px` sets the top margin and passes the same box on to the outer one for the
    // bottom margin, so the result can still be wrapped in `Kw`.
    RZ_LMgr_Box_t* Paragraph(std::initializer_list<RZ_LMgr_Box_t*> children) {
        return Px(Px(Block(Flow(children)), RZ_CSS_PROP_MARGIN_TOP, 4), RZ_CSS_PROP_MARGIN_BOTTOM, 4);
    }
    // Unlike `Paragraph`, this needs no `Block`: the display value list-item is set directly on
    // the flow.
    RZ_LMgr_Box_t* Item(std::initializer_list<RZ_LMgr_Box_t*> children) {
        return Kw(Flow(children), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_LIST_ITEM);
    }
    // The marker type is set once on the list, and items without a type of their own take it by
    // inheritance. The 14 pixels of left padding indent each nested level further.
    RZ_LMgr_Box_t* List(RZ_Uint16 type, std::initializer_list<RZ_LMgr_Box_t*> items) {
        return Px(Kw(Block(Flow(items)), RZ_CSS_PROP_LIST_STYLE_TYPE, type), RZ_CSS_PROP_PADDING_LEFT, 14);
    }
    // Callers set alignment, padding and margins through the generic box pointer, hence the cast.
    RZ_LMgr_Box_t* Image(RZ_Int16 width, RZ_Int16 height) {
        RZ_LMgr_ImageBox_t* box = RZ_LMgr_ImageBox_New(0, ImageOf(NewTestImage(width, height)));
        return reinterpret_cast<RZ_LMgr_Box_t*>(box);
    }
    // Call it after `Layout`, since it dumps from the root box whatever state the tree is in. The
    // name selects the stored dump, so a renamed dump needs the same change here.
    void Expect(const char* name) { EXPECT_TRUE(MatchesDump(name, Dump(root()))); }
};

TEST_F(Dumps, ParagraphsWithBreaksAndPreText) {
    // The third paragraph's two newlines must survive under `pre` and give three lines, while the
    // newline and runs of spaces in the last one collapse.
    Layout({Paragraph({Text(u"The first paragraph has words enough to fill three lines of text.")}),
            Paragraph({Text(u"A line"), Break(), Text(u"broken twice"), Break(), Text(u"here.")}),
            Kw(Paragraph({Text(u"pre text\n  keeps  its\nspaces and  lines")}), RZ_CSS_PROP_WHITE_SPACE,
               RZ_CSS_KW_PRE),
            Paragraph({Text(u"  Collapsed   white\n space  ")})});
    Expect("paragraphs");
}

TEST_F(Dumps, AnInlineContainerSplitOverLines) {
    RZ_LMgr_Box_t* span = Container({Text(u"a span of words "), Text(u"that runs over "), Text(u"three lines")});
    // Left and right padding differ, so a swap of the two sides shows in the dump.
    Px(span, RZ_CSS_PROP_PADDING_LEFT, 2);
    Px(span, RZ_CSS_PROP_PADDING_RIGHT, 3);
    Rgb(span, RZ_CSS_PROP_BACKGROUND_COLOR, 0xFFFF00);
    RZ_LMgr_Box_t* link = Link({Text(u"and a link at the end")}, NewHandler());
    Layout({Paragraph({Text(u"Before "), span, Text(u" after, "), link})});
    Expect("inline_split");
}

TEST_F(Dumps, LeftAndRightFloatsWithClear) {
    RZ_LMgr_Box_t* left = Kw(Empty(30, 25), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* right = Kw(Empty(20, 40), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT);
    // With this margin the right float takes 22 pixels of a line, 20 of them its own width.
    Px(right, RZ_CSS_PROP_MARGIN_LEFT, 2);
    // Clearing left puts this float no higher than the bottom of the 25 pixel float, yet it may
    // still sit beside the right one, which is 40 high.
    RZ_LMgr_Box_t* second = Kw(Kw(Empty(25, 10), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT), RZ_CSS_PROP_CLEAR, RZ_CSS_KW_LEFT);
    // In the last paragraph the clear sits on the break itself, so "two" has to start below the 25
    // pixel float and not just one line down.
    Layout({Paragraph({left, right, Text(u"Text flows between two floats and below the left one."), second,
                       Text(u" More words after the cleared float.")}),
            Kw(Paragraph({Text(u"Cleared below both.")}), RZ_CSS_PROP_CLEAR, RZ_CSS_KW_BOTH),
            Paragraph({Kw(Empty(10, 25), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT), Text(u"one"),
                       Kw(Break(), RZ_CSS_PROP_CLEAR, RZ_CSS_KW_RIGHT), Text(u"two")})});
    Expect("floats");
}

TEST_F(Dumps, NestedLists) {
    RZ_LMgr_Box_t* roman = List(RZ_CSS_KW_LOWER_ROMAN, {Item({Text(u"first")}), Item({Text(u"second")}),
                                                        Item({Text(u"third")}), Item({Text(u"fourth")})});
    RZ_LMgr_Box_t* alpha = List(RZ_CSS_KW_UPPER_ALPHA, {Item({Text(u"alpha")}), Item({Text(u"beta")})});
    RZ_LMgr_Box_t* decimal = List(RZ_CSS_KW_DECIMAL, {Item({Text(u"one")}), Item({Text(u"two"), roman}),
                                                      Item({Text(u"three"), alpha})});
    // Three items counted from 9 reach two-digit numbers, so the markers differ in width.
    Int(decimal, RZ_CSS_PROP_LIST_VALUE, 9);
    RZ_LMgr_Box_t* bullets = List(RZ_CSS_KW_DISC, {Item({Text(u"disc")}), Item({Text(u"numbers"), decimal})});
    // The second item's own circle type wins over the square set on the list.
    RZ_LMgr_Box_t* squares = List(RZ_CSS_KW_SQUARE, {Item({Text(u"square")}),
                                                     Kw(Item({Text(u"circle inside")}), RZ_CSS_PROP_LIST_STYLE_TYPE,
                                                        RZ_CSS_KW_CIRCLE)});
    // Index 1 is the circle item; the first item keeps its marker outside.
    Kw(Child(squares, 1), RZ_CSS_PROP_LIST_STYLE_POSITION, RZ_CSS_KW_INSIDE);
    // Set before `Layout` so that formatting sees it: the two lists hold 13 items, each at least a
    // line high.
    tree_.dc->area.height = 400;
    Layout({bullets, squares});
    Expect("lists");
}

TEST_F(Dumps, RightToLeftLines) {
    // No direction property is set in this test, so right-to-left order has to come from the
    // characters.
    RZ_LMgr_Box_t* hebrew = Paragraph({Text(u"\u05D6\u05D4 \u05D8\u05E7\u05E1\u05D8 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA "
                                             u"\u05E9\u05DE\u05DE\u05DC\u05D0 \u05E9\u05EA\u05D9 \u05E9\u05D5\u05E8\u05D5\u05EA")});
    // The container cuts the sentence into three text boxes, whose order on the line must also run
    // from right to left.
    RZ_LMgr_Box_t* arabic = Kw(Paragraph({Text(u"\u0647\u0630\u0627 \u0646\u0635 "), Container({Text(u"\u0639\u0631\u0628\u064A ")}),
                                          Text(u"\u0641\u064A \u0633\u0637\u0631\u064A\u0646 \u0645\u0646 \u0627\u0644\u0643\u0644\u0645\u0627\u062A")}),
                               RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_RIGHT);
    // Hebrew followed by Latin on one line; the last paragraph below has the two scripts the other
    // way round.
    RZ_LMgr_Box_t* centred = Kw(Paragraph({Text(u"\u05D0\u05D1\u05D2 abc")}), RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_KW_CENTER);
    Layout({hebrew, arabic, centred, Paragraph({Text(u"ltr \u05D0\u05D1")})});
    Expect("rtl");
}

TEST_F(Dumps, MarginsCollapseThroughNestedBlocks) {
    // Nothing separates the three nested top margins 12, 8 and 5, so under CSS rules they collapse
    // to the largest, 12.
    RZ_LMgr_Box_t* innermost = Px(Block(Flow({Text(u"innermost")})), RZ_CSS_PROP_MARGIN_TOP, 12);
    Px(innermost, RZ_CSS_PROP_MARGIN_BOTTOM, 6);
    RZ_LMgr_Box_t* inner = Px(Block(Flow({innermost})), RZ_CSS_PROP_MARGIN_TOP, 8);
    Px(inner, RZ_CSS_PROP_MARGIN_BOTTOM, 10);
    RZ_LMgr_Box_t* outer = Px(Block(Flow({inner})), RZ_CSS_PROP_MARGIN_TOP, 5);
    // The bottom margins 6 and 10 above collapse to 10, and the negative margin is added to that:
    // 10 - 4 leaves a gap of 6.
    RZ_LMgr_Box_t* negative = Px(Block(Flow({Text(u"pulled up")})), RZ_CSS_PROP_MARGIN_TOP, -4);
    // Padding keeps parent and child margins apart, so nothing collapses here: 9 + 3 + 7 puts the
    // text 19 pixels below the previous block.
    RZ_LMgr_Box_t* padded = Px(Block(Flow({Px(Block(Flow({Text(u"inside padding")})), RZ_CSS_PROP_MARGIN_TOP, 7)})),
                               RZ_CSS_PROP_PADDING_TOP, 3);
    Px(padded, RZ_CSS_PROP_MARGIN_TOP, 9);
    RZ_LMgr_Box_t* bordered = Px(Block(Flow({Text(u"bordered")})), RZ_CSS_PROP_BORDER_WIDTH, 2);
    // In CSS a border without a style has no width, so the 2 pixels count only with this line.
    Kw(bordered, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Px(bordered, RZ_CSS_PROP_MARGIN, 3);
    Layout({outer, negative, padded, bordered});
    Expect("margins");
}

TEST_F(Dumps, ImagesBesideText) {
    RZ_LMgr_Box_t* tall = Image(16, 24);
    RZ_LMgr_Box_t* middle = Kw(Image(10, 10), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_MIDDLE);
    // At 30 pixels this is the tallest image, and being aligned to the top it can extend its line
    // downwards without moving the baseline.
    RZ_LMgr_Box_t* top = Kw(Image(8, 30), RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_KW_TOP);
    // Padding makes the 20x12 image a 24x16 box, and the left margin brings the width it takes on
    // the line to 28.
    RZ_LMgr_Box_t* framed = Px(Image(20, 12), RZ_CSS_PROP_PADDING, 2);
    Px(framed, RZ_CSS_PROP_MARGIN_LEFT, 4);
    Layout({Paragraph({Text(u"An "), tall, Text(u" image on the baseline, "), middle, Text(u" one in the middle, "),
                       top, Text(u" one at the top and "), framed, Text(u" one with padding.")})});
    Expect("images");
}

}  // namespace

}  // namespace dump_test
