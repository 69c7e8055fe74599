// The root box: the preparation of a tree (long texts, anonymous blocks,
// white-space runs, base direction, the body, the log line), the render
// and its record, the extents, blinking, reset, the listener and the
// action table.
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "rzx_logger_ujx.h"

namespace root_test {

namespace {

using namespace lt;

// A fixture that reads the root box's state through the fixture's tree_. Some tests run only the
// preparation, through Initialize() below, and look at the tree before any layout; others go
// through Format or Layout, which prepare and then lay out. Expected positions follow from the
// test metrics: the area is 120 pixels wide and a character 6, so a line holds 20 characters.
class Root : public LayoutTest {
protected:
    RZ_Uint32 CharactersOf(RZ_LMgr_Box_t* box) {
        // The cast is unchecked, so the box passed in must be a text box.
        return reinterpret_cast<RZ_LMgr_TextBox_t*>(box)->text->characterCount;
    }
    // Runs the preparation alone. The root's frame is set first, to the area with height 0 as
    // Format sets it, because the preparation leaves that frame standing while it empties those of
    // the boxes below.
    RZ_Status_t Initialize() {
        root()->frame = tree_.dc->area;
        root()->frame.height = 0;
        return RZ_LMgr_RootBox_Initialize(tree_.root);
    }
    // Copies the render record, so that it can be compared with the record after a later render. A
    // root with no record gives an empty list. The vector holds box pointers, so ElementAt yields
    // the address of a pointer and is dereferenced once more.
    std::vector<RZ_LMgr_Box_t*> RenderedBoxes() {
        std::vector<RZ_LMgr_Box_t*> out;
        if (!tree_.root->renderedBoxes) return out;
        for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(tree_.root->renderedBoxes); ++i)
            out.push_back(*static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(tree_.root->renderedBoxes, i)));
        return out;
    }
    // Copies the clips of the render record as strings such as "0,22 120x5" (x,y widthxheight).
    // Here the vector holds the rectangles themselves, so ElementAt's result points straight at
    // one. Index i belongs to the box at index i of RenderedBoxes().
    std::vector<std::string> RenderedClips() {
        std::vector<std::string> out;
        if (!tree_.root->renderedClips) return out;
        for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(tree_.root->renderedClips); ++i) {
            const auto* r = static_cast<const RZ_GDI_Rectangle_t*>(RZ_ADT_Vector_ElementAt(tree_.root->renderedClips, i));
            out.push_back(std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
                          std::to_string(r->height));
        }
        return out;
    }
    // Letters a to z over and over, with no space: the text offers no word boundary, so the cuts
    // seen in the tests come from the character count alone.
    static std::u16string Letters(std::size_t n) {
        std::u16string s;
        for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>('a' + i % 26));
        return s;
    }
};

// ---- Initialize ----

TEST_F(Root, LongTextsAreCutIntoPiecesOfAHundredCharacters) {
    struct Case {
        std::size_t length;
        std::vector<RZ_Uint32> pieces;
    };
    // 100 is the largest length left whole and 101 already gives a second piece of one character.
    // An empty text keeps its one box, with 0 characters, and is not removed.
    const Case cases[] = {{250, {100, 100, 50}}, {100, {100}}, {101, {100, 1}}, {0, {0}}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* text = Text(Letters(c.length));
        RZ_LMgr_Box_t* flow = Flow({text});
        Add(root(), {Block(flow)});
        ASSERT_EQ(Initialize(), RZ_STAT_SUCCESS) << c.length;
        ASSERT_EQ(Count(flow), c.pieces.size()) << c.length;
        for (RZ_Uint16 i = 0; i < Count(flow); ++i) {
            EXPECT_EQ(CharactersOf(Child(flow, i)), c.pieces[i]) << c.length << " " << i;
            EXPECT_TRUE(RZ_LMgr_Box_IsExactly(Child(flow, i), &RZ_LMgr_TextBox_Class));
        }
        // The box keeps the end of its text.
        EXPECT_EQ(Child(flow, Count(flow) - 1), text);
        // Formatted, the pieces break into lines of 20 characters; the next
        // Initialize drops the continuations and cuts nothing more.
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        // Pieces of a hundred and line continuations behave differently: the pieces are text boxes
        // that stay, the continuations are dropped. For 250 letters the flow is back at 3 children
        // although the formatting had made many more.
        ASSERT_EQ(Initialize(), RZ_STAT_SUCCESS);
        EXPECT_EQ(Count(flow), c.pieces.size());
        // The deletion also takes the flow out of the root, so the next case starts with an empty
        // tree.
        RZ_Object_Delete(flow);
    }
}

// The limit is inclusive: 10000 characters give 100 pieces of 100, one more fails the whole
// formatting.
TEST_F(Root, MoreThanTenThousandCharactersInOneTextFail) {
    RZ_LMgr_Box_t* flow = Flow({Text(Letters(10001))});
    Layout({Block(flow)}, RZ_STAT_OUT_OF_MEMORY);
    // The text is refused before a piece is split off, so the flow still has its single child.
    EXPECT_EQ(Count(flow), 1);
    // The preparation walks the whole tree, so the flow has to go first or its long text would
    // fail the second half of the test too.
    RZ_Object_Delete(flow);
    RZ_LMgr_Box_t* limit = Flow({Text(Letters(10000))});
    Add(root(), {Block(limit)});
    ASSERT_EQ(Initialize(), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(limit), 100);
}

TEST_F(Root, ContinuationsOfAnEarlierFormattingGoFromEveryContainer) {
    // In a span and in a flow: every formatting finds the whole texts
    // again, not pieces left over from the last one, and shows each
    // character once. (The span's pieces cut at the line ends are put
    // together again first.)
    RZ_LMgr_Box_t* span = Container({Text(u"a text in a span that runs over three lines of the flow")});
    RZ_LMgr_Box_t* flow = Block(Flow({Text(u"and a text in a flow that runs over three lines too")}));
    Layout({span, flow});
    // Joins the text of every text box in tree order with a "|" after each, so the string shows
    // the characters and also where they were cut. The visitor lives on the stack, hence Terminate
    // and not Delete at the end.
    auto shown = [this] {
        std::string out;
        RZ_LMgr_BoxVisitor_t visitor{};
        EXPECT_EQ(RZ_LMgr_BoxVisitor_Initialize(&visitor, root()), RZ_STAT_SUCCESS);
        for (RZ_LMgr_Box_t* b; (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));)
            if (RZ_Object_IsInstanceOf(b, &RZ_LMgr_AbstractTextBox_Class)) out += Shown(b) + "|";
        RZ_Object_Terminate(&visitor);
        return out;
    };
    const std::string first = shown();
    // The cuts follow from 20 characters a line: "a text in a span" is 16 and " that" would make
    // 21, while "that runs over three" is exactly 20 and still fits.
    EXPECT_EQ(first, "a text in a span|that runs over three|lines of the flow|and a text in a flow|that runs over three|"
                     "lines too|");
    const RZ_Uint16 inFlow = Count(flow);
    // Each round is compared with the first result and not with the one before, so a small change
    // per formatting cannot add up unnoticed.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        EXPECT_EQ(shown(), first) << i;
        EXPECT_EQ(Count(flow), inFlow);
    }
}

// Formatting the same page again and again makes the same tree: a span cut
// at the line ends gains no boxes from one formatting to the next.
TEST_F(Root, ReformattingASplitSpanAddsNoBoxes) {
    RZ_LMgr_Box_t* span = Container({Text(u"a text in a span that runs over three lines of the flow")});
    Layout({Block(Flow({Text(u"before"), span, Text(u"after")}))});
    // Counts every box and not only texts: a leftover piece of the split span would raise this
    // number even if it held no text.
    auto boxes = [this] {
        RZ_Uint32 n = 0;
        RZ_LMgr_BoxVisitor_t visitor{};
        EXPECT_EQ(RZ_LMgr_BoxVisitor_Initialize(&visitor, root()), RZ_STAT_SUCCESS);
        while (RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr)) ++n;
        RZ_Object_Terminate(&visitor);
        return n;
    };
    const RZ_Uint32 first = boxes();
    // Taken after the first formatting and compared after the last, because an equal number of
    // boxes does not yet prove an equal tree.
    const std::string dump = Dump(root());
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        // Layout was formatting number 1, so i = 0 is the second.
        EXPECT_EQ(boxes(), first) << "formatting " << i + 2;
    }
    EXPECT_EQ(Dump(root()), dump);
}

TEST_F(Root, ADeletedTextTakesItsContinuationsWithIt) {
    RZ_LMgr_Box_t* text = Text(u"a text that the layout breaks into four pieces on narrow lines");
    RZ_LMgr_Box_t* flow = Block(Flow({text, Text(u"end")}));
    Layout({flow});
    // The lines are "a text that the", "layout breaks into", "four pieces on" and "narrow lines";
    // with "end" the flow has more than three children.
    ASSERT_GT(Count(flow), 3);
    // Deleting the first piece has to reach the later ones, which are children of the flow in
    // their own right and would otherwise stay behind as text without an owner.
    RZ_Object_Delete(text);
    ASSERT_EQ(Count(flow), 1);
    EXPECT_EQ(Shown(Child(flow, 0)), "end");
    // And a piece deleted on its own is no longer continued.
    RZ_LMgr_Box_t* again = Text(u"another text broken into pieces over the lines");
    Add(flow, {again});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    ASSERT_GT(Count(flow), 3);
    // The box that was added stays the first piece, and its continuation field leads to the
    // second.
    auto* head = reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(again);
    ASSERT_NE(head->continuation, nullptr);
    // The deleted piece takes those after it along and is unhooked from the piece before it. From
    // more than three children the flow comes down to two, "end" and the first piece, whose
    // continuation must be null or it would point at freed memory.
    RZ_Object_Delete(head->continuation);
    EXPECT_EQ(head->continuation, nullptr);
    EXPECT_EQ(Count(flow), 2);
}

TEST_F(Root, InitializeLogsTheTreeDepthTheBoxesAndTheCharacters) {
    // The deepest path below the root is flow, container, text, which gives the depth of 3. The
    // characters are 3 + 2 + 1 = 6.
    Add(root(), {Block(Flow({Text(u"abc"), Container({Text(u"de")})})), Text(u"f")});
    // The log level is shared by the whole program, so it is kept here and put back after the
    // capture.
    const RZ_Int32 level = RZ_Logger_GetLevel();
    RZ_Logger_SetLevel(3);
    std::string log;
    {
        // Output is captured only while this object lives, so the text is copied out before the
        // block ends.
        bt::DebugOutputCapture capture;
        ASSERT_EQ(Initialize(), RZ_STAT_SUCCESS);
        log = capture.Text();
    }
    RZ_Logger_SetLevel(level);
    // The walk finds the flow, its two children, the text in the container
    // and the last text (the root's own children are not wrapped: the walk
    // prepares the flows below the root).
    EXPECT_NE(log.find("RootBox::Initialize [treeDepth = 3, boxCount = 5, charCount = 6]"), std::string::npos) << log;
}

TEST_F(Root, InlineRunsBesideBlocksAreWrappedInAnonymousFlows) {
    RZ_LMgr_Box_t* first = Text(u"before");
    RZ_LMgr_Box_t* div = Block(Flow({Text(u"div")}));
    RZ_LMgr_Box_t* last = Text(u"after");
    RZ_LMgr_Box_t* more = Container({Text(u"more")});
    // Four children with one block among them: the run before the block has one box, the run after
    // it two. Each run gets a single anonymous flow, which leaves three children.
    RZ_LMgr_Box_t* body = Kw(Flow({first, div, last, more}), RZ_CSS_PROP_XYZ_IS_BODY, RZ_CSS_KW_TRUE);
    Layout({Block(body)});
    ASSERT_EQ(Count(body), 3);
    for (RZ_Uint16 i : {0, 2}) {
        RZ_LMgr_Box_t* anonymous = Child(body, i);
        EXPECT_TRUE(RZ_LMgr_Box_IsExactly(anonymous, &RZ_LMgr_BidiFlowBox_Class));
        EXPECT_EQ(RZ_LMgr_Box_GetKeyword(anonymous, RZ_CSS_PROP_DISPLAY, 0), RZ_CSS_KW_BLOCK);
        // Starts at 0, so the 1 checked below can only have come from the property.
        RZ_Int32 flag = 0;
        EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(anonymous, RZ_CSS_PROP_ANONYMOUS, RZ_CSS_ValueType_Integer, &flag),
                  RZ_STAT_SUCCESS);
        EXPECT_EQ(flag, 1);
    }
    // The boxes are moved into the anonymous flows and not copied: the pointers are the same, one
    // level deeper.
    EXPECT_EQ(Child(Child(body, 0), 0), first);
    EXPECT_EQ(Child(body, 1), div);
    ASSERT_EQ(Count(Child(body, 2)), 2);
    EXPECT_EQ(Child(Child(body, 2), 0), last);
    EXPECT_EQ(Child(Child(body, 2), 1), more);
    EXPECT_EQ(reinterpret_cast<RZ_LMgr_Box_t*>(tree_.root->bodyBox), body);
    // The three blocks one below the other.
    EXPECT_EQ(FrameOf(Child(body, 0)), "(0,0 120x10)");
    EXPECT_EQ(FrameOf(div), "(0,10 120x10)");
    EXPECT_EQ(FrameOf(Child(body, 2)), "(0,20 120x10)");
    // Without a block nothing is wrapped.
    RZ_LMgr_Box_t* plain = Flow({Text(u"a"), Text(u"b")});
    Add(root(), {Block(plain)});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(plain), 2);
}

TEST_F(Root, WhiteSpaceRunsBeforeTheFirstContentAreDeleted) {
    // Both white-space texts stand next to blocks, where a run would otherwise be wrapped and take
    // up a line of its own.
    RZ_LMgr_Box_t* flow = Flow({Text(u"\n"), Block(Flow({Text(u"x")})), Text(u" \n "), Block(Flow({Text(u"y")}))});
    Layout({Block(flow)});
    // Only white space before the first block: gone; white space between
    // two blocks before any run with content: gone too.
    EXPECT_EQ(Count(flow), 2);
    // Once a run has content, later white-space runs stay.
    RZ_LMgr_Box_t* later = Flow({Text(u"a"), Block(Flow({Text(u"x")})), Text(u" "), Block(Flow({Text(u"y")}))});
    Add(root(), {Block(later)});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    // The run with "a", the block x, the run with the space and the block y.
    EXPECT_EQ(Count(later), 4);
}

TEST_F(Root, TheBaseDirectionComesFromTheFirstTextWithLetters) {
    struct Case {
        std::u16string first, second;
        RZ_Uint16 direction;
    };
    // Spaces and digits do not decide: "   " and "12 " pass the choice on to the second text.
    // There the first letter counts, so "abc" before a Hebrew letter gives left to right. With no
    // letter at all the result is left to right.
    const Case cases[] = {{u"\u05E9\u05DC\u05D5\u05DD", u"abc", RZ_CSS_KW_RTL},
                          {u"\u0645\u0631\u062D\u0628\u0627", u"", RZ_CSS_KW_RTL},
                          {u"   ", u"\u05D0 x", RZ_CSS_KW_RTL},
                          {u"12 ", u"abc \u05D0", RZ_CSS_KW_LTR},
                          {u" ", u"", RZ_CSS_KW_LTR}};
    for (const Case& c : cases) {
        // The second text sits inside a container, so the search has to go down into nested inline
        // boxes to find it.
        RZ_LMgr_Box_t* flow = Flow({Text(c.first), Container({Text(c.second)})});
        Add(root(), {Block(flow)});
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_LMgr_Box_GetKeyword(flow, RZ_CSS_PROP_DIRECTION, 0), c.direction) << bt::S(c.first);
        RZ_Object_Delete(flow);
    }
    // A flow with a block child keeps its direction; its anonymous flow
    // takes its own.
    RZ_LMgr_Box_t* outer = Kw(Flow({Text(u"\u05D0\u05D1"), Block(Flow({Text(u"x")}))}), RZ_CSS_PROP_DIRECTION,
                              RZ_CSS_KW_LTR);
    Layout({Block(outer)});
    EXPECT_EQ(RZ_LMgr_Box_GetKeyword(outer, RZ_CSS_PROP_DIRECTION, 0), RZ_CSS_KW_LTR);
    // The Hebrew text stands beside a block, so it was wrapped; child 0 is the anonymous flow that
    // now holds its line.
    EXPECT_EQ(RZ_LMgr_Box_GetKeyword(Child(outer, 0), RZ_CSS_PROP_DIRECTION, 0), RZ_CSS_KW_RTL);
}

TEST_F(Root, InitializeClearsFramesAndFloatsAndTakesABodyOnlyWhenMarked) {
    RZ_LMgr_Box_t* floating = Kw(Empty(10, 10), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* text = Text(u"text");
    Layout({floating, text});
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats), 1);
    // No box here carries the is-body property, and the root does not pick one in its place.
    EXPECT_EQ(tree_.root->bodyBox, nullptr);
    // No formatting follows, so the empty list and the zero frames checked below are the work of
    // the preparation itself.
    ASSERT_EQ(Initialize(), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->placedFloats), 0);
    EXPECT_EQ(FrameOf(text), "(0,0 0x0)");
    EXPECT_EQ(FrameOf(floating), "(0,0 0x0)");
}

// ---- Render ----

TEST_F(Root, TheSecondRenderDrawsTheRecordedBoxesWithTheirClips) {
    RZ_LMgr_EventHandler_t* handler = NewHandler();
    RZ_LMgr_Box_t* link = Link({Text(u"linked "), Text(u"words here")}, handler);
    RZ_LMgr_Box_t* hidden = Kw(Flow({Text(u"clipped text that runs on")}), RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_HIDDEN);
    // Half the height of a line, so the clip really cuts through the text.
    Px(hidden, RZ_CSS_PROP_HEIGHT, 5);
    Layout({Text(u"see the "), link, Block(hidden)});
    // The link was cut at the line's end: two pieces with one handler.
    RZ_LMgr_Box_t* front = Child(root(), 1);
    // The split puts the new box in front of the old one: index 0 is the plain text, 1 the new
    // front piece, 2 the link box itself, left with "here".
    ASSERT_TRUE(RZ_Object_IsInstanceOf(front, &RZ_LMgr_ActiveContainerBox_Class));
    ASSERT_EQ(reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(front)->eventHandler, handler);
    ASSERT_EQ(Child(root(), 2), link);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    // The first render walks the tree and builds the record. The second finds it valid and draws
    // from it, and must give the same calls, boxes and clips.
    const std::vector<std::string> first = tree_.drawn;
    const std::vector<RZ_LMgr_Box_t*> boxes = RenderedBoxes();
    const std::vector<std::string> clips = RenderedClips();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.size(), clips.size());
    EXPECT_TRUE(tree_.root->renderValid);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.drawn, first);
    EXPECT_EQ(RenderedBoxes(), boxes);
    EXPECT_EQ(RenderedClips(), clips);
    // The clip of the hidden flow's text is the flow's visible rectangle.
    bool clipped = false;
    // The link's text fills two lines, each 10 high with a gap of one pixel, so the hidden flow
    // starts at y = 22. Its height of 5 bounds the clip.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i] == Child(hidden, 0)) clipped = clips[i] == "0,22 120x5";
    EXPECT_TRUE(clipped);
    // The focus follows the handler into the second piece: "linked " and
    // "words" in the first, "here" in the second.
    tree_.drawn.clear();
    // Only the front piece is passed as the current box. The rear piece is highlighted as well
    // because it has the same event handler.
    ASSERT_EQ(Render(&tree_, front), RZ_STAT_SUCCESS);
    int blue = 0, white = 0;
    // A highlighted text is a blue fill with white letters over it, so three texts give three of
    // each. rfind with position 0 tests whether the string starts with the word.
    for (const std::string& s : tree_.drawn) {
        blue += s.rfind("fill", 0) == 0 && s.find("0000FF") != s.npos;
        white += s.rfind("text", 0) == 0 && s.find("FFFFFF mode 4") != s.npos;
    }
    EXPECT_EQ(blue, 3);
    EXPECT_EQ(white, 3);
    // The device context's clip is back as it was.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetClipRect(dc()).height, kArea.height);
}

TEST_F(Root, FloatsAreDrawnAfterTheFlow) {
    RZ_LMgr_Box_t* floating = Kw(Empty(10, 10), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT);
    // The background gives the empty box something to draw.
    Rgb(floating, RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    RZ_LMgr_Box_t* text = Text(u"words");
    Layout({Block(Flow({floating, text}))});
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    const std::vector<RZ_LMgr_Box_t*> boxes = RenderedBoxes();
    ASSERT_FALSE(boxes.empty());
    // The float is the flow's first child and yet the last box recorded.
    EXPECT_EQ(boxes.back(), floating);
    int times = 0;
    // A float remains among its flow's children, so the walk over the flow has to pass it by or it
    // would be drawn twice.
    for (RZ_LMgr_Box_t* b : boxes) times += b == floating;
    EXPECT_EQ(times, 1);
}

TEST_F(Root, AFailingRenderDropsTheRecord) {
    Layout({Text(u"one"), Break(), Text(u"two")});
    // The device context counts its calls from the last reset; with failAfter at 1 the very next
    // drawing call fails.
    tree_.dc->calls = 0;
    tree_.dc->failAfter = 1;
    EXPECT_EQ(Render(&tree_), RZ_STAT_UNEXPECTED_ERROR);
    // A record cut short by the failure would make the next render draw only part of the page, so
    // it is dropped and the next render walks the tree again.
    EXPECT_EQ(tree_.root->renderedBoxes, nullptr);
    EXPECT_FALSE(tree_.root->renderValid);
    tree_.dc->failAfter = 0;
    EXPECT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_TRUE(tree_.root->renderValid);
    // A failure while drawing from the record stops there.
    tree_.dc->calls = 0;
    tree_.dc->failAfter = 1;
    // The record is valid by now, so this render fails on the other path, the one that replays it.
    EXPECT_EQ(Render(&tree_), RZ_STAT_UNEXPECTED_ERROR);
    tree_.dc->failAfter = 0;
}

TEST_F(Root, ExtentsWalkTheTreeUntilTheFirstRender) {
    RZ_LMgr_Box_t* text = Text(u"hello");
    RZ_LMgr_Box_t* wide = Empty(200, 30);
    Layout({text, Block(Flow({wide}))});
    RZ_LMgr_Size_t size{};
    // The root spans the area; the empty box runs past it, below the line
    // and its one-pixel gap.
    ASSERT_EQ(RZ_LMgr_RootBox_GetExtents(tree_.root, &size), RZ_STAT_SUCCESS);
    // The widest box decides, not the area: the empty box is 200 wide, the root only 120.
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 10 + 1 + 30);
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_LMgr_RootBox_GetExtents(tree_.root, &size), RZ_STAT_SUCCESS);
    const RZ_Int16 width = size.width, height = size.height;
    EXPECT_EQ(width, tree_.root->extent.width);
    EXPECT_EQ(height, tree_.root->extent.height);
    // From now on the answer is the recorded extent, whatever the frames.
    text->frame.width = 1000;
    // The changed frame would give at least 1000 if the tree were still walked; the unchanged
    // width shows that the recorded extent is used.
    ASSERT_EQ(RZ_LMgr_RootBox_GetExtents(tree_.root, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, width);
    // Right after Initialize every frame is empty again.
    ASSERT_EQ(Initialize(), RZ_STAT_SUCCESS);
    // The preparation makes the record invalid, so the tree is walked once more and finds only the
    // root's own frame, 120 by 0.
    ASSERT_EQ(RZ_LMgr_RootBox_GetExtents(tree_.root, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, kArea.width);
    EXPECT_EQ(size.height, 0);
}

// ---- Blinking ----

class Blink : public Root {
protected:
    // Returns the text inside the blinking container. The property is set on the container and the
    // text takes its blinking from there, while "still " stays outside and does not blink.
    RZ_LMgr_Box_t* LayoutBlinking() {
        RZ_LMgr_Box_t* text = Text(u"blink");
        Layout({Text(u"still "), Int(Container({text}), RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_BLINK)});
        return text;
    }
};

TEST_F(Blink, TheTimerStartsWithTheFirstRenderAndStopsAfterFifteenHiddenPhases) {
    RZ_LMgr_Box_t* text = LayoutBlinking();
    // Formatting finds out that something blinks, but the timer waits for the first render.
    EXPECT_TRUE(tree_.root->hasBlink);
    EXPECT_EQ(tree_.root->blinkTimer, nullptr);
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_NE(tree_.root->blinkTimer, nullptr);
    EXPECT_EQ(tree_.root->blinkCountdown, 16);
    EXPECT_EQ(tree_.root->blinkTimer->super.period, 500u);
    EXPECT_TRUE(tree_.root->blinkTimer->super.repeat);
    // A second render does not start another.
    RZ_System_UJXTimer_t* timer = tree_.root->blinkTimer;
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.root->blinkTimer, timer);
    int hidden = 0, expiries = 0;
    // Odd expiries hide and even ones show. The 15th hiding is expiry 29, expiry 30 shows the text
    // again, and expiry 31 stops the timer where a 16th hiding would come. So the text is left
    // visible. The bound of 100 ends the loop if the timer never stops.
    while (tree_.root->blinkTimer && expiries < 100) {
        const RZ_Uint8 before = tree_.root->blinkOff;
        RZ_LMgr_RootBox_BlinkTimerCallback(tree_.root);
        ++expiries;
        // Counts changes from shown to hidden only, not every expiry spent hidden.
        hidden += !before && tree_.root->blinkOff;
    }
    EXPECT_EQ(expiries, 31);
    EXPECT_EQ(hidden, 15);
    EXPECT_FALSE(tree_.root->blinkOff);
    EXPECT_FALSE(tree_.root->hasBlink);
    // Every phase change asked the view to redraw the blinking text only.
    EXPECT_EQ(tree_.refreshed.size(), 30u);
    for (RZ_LMgr_Box_t* b : tree_.refreshed) EXPECT_EQ(b, text);
    // A later render starts nothing: the tree has no blinking any more.
    RZ_LMgr_RootBox_ClearRenderedBoxes(tree_.root);
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.root->blinkTimer, nullptr);
}

TEST_F(Blink, TheTimersExpiriesDriveTheSamePhases) {
    LayoutBlinking();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_NE(tree_.root->blinkTimer, nullptr);
    // Read once before the loop, as blinkTimer is null after the last expiry. The expiries now
    // come in through the timer service and not by a direct call of the callback.
    const RZ_Uint8 index = tree_.root->blinkTimer->index;
    int hidden = 0, expiries = 0;
    while (tree_.root->blinkTimer && expiries < 100) {
        const RZ_Uint8 before = tree_.root->blinkOff;
        RZ_System_UJXTimer_Expired(index);
        ++expiries;
        hidden += !before && tree_.root->blinkOff;
        // A repeating timer must be running again after each expiry, except the last, which leaves
        // no timer to look at.
        if (tree_.root->blinkTimer) {
            EXPECT_TRUE(tree_.root->blinkTimer->super.running);
        }
    }
    EXPECT_EQ(expiries, 31);
    EXPECT_EQ(hidden, 15);
}

TEST_F(Blink, HiddenTextIsNotDrawnAndNothingBlinksWhileDisabled) {
    LayoutBlinking();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    RZ_LMgr_RootBox_BlinkTimerCallback(tree_.root);
    ASSERT_TRUE(tree_.root->blinkOff);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.drawn.size(), 1u);
    EXPECT_NE(tree_.drawn[0].find("\"still \""), std::string::npos);
    tree_.root->blinkEnabled = 0;
    const RZ_Uint8 countdown = tree_.root->blinkCountdown;
    // An odd number of calls: if they were not ignored, five phase changes would leave the text
    // shown and the check below would notice.
    for (int i = 0; i < 5; ++i) RZ_LMgr_RootBox_BlinkTimerCallback(tree_.root);
    EXPECT_TRUE(tree_.root->blinkOff);
    EXPECT_EQ(tree_.root->blinkCountdown, countdown);
}

TEST_F(Blink, ResetStopsBlinkingTellsTheViewAndDropsTheRecord) {
    LayoutBlinking();
    // The render is needed first, since it creates the timer and the record that the reset is to
    // remove.
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_NE(tree_.root->blinkTimer, nullptr);
    RZ_LMgr_RootBox_Reset(tree_.root);
    EXPECT_EQ(tree_.root->blinkTimer, nullptr);
    EXPECT_FALSE(tree_.root->hasBlink);
    EXPECT_FALSE(tree_.root->renderValid);
    EXPECT_EQ(tree_.root->renderedBoxes, nullptr);
    EXPECT_EQ(tree_.view->resets, 1u);
}

// ---- The listener and the action table ----

TEST_F(Root, ForwardsToTheListener) {
    RZ_LMgr_Box_t* text = Text(u"x");
    Layout({text});
    EXPECT_EQ(RZ_LMgr_RootBox_GetDeviceContext(tree_.root), dc());
    // The request starts at the text, climbs to the root and from there reaches the view, which
    // notes the box.
    EXPECT_EQ(RZ_LMgr_Box_Refresh(text), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.refreshed.size(), 1u);
    EXPECT_EQ(tree_.refreshed[0], text);
    EXPECT_EQ(RZ_LMgr_RootBox_NotifyBox(tree_.root, text), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.view->notifications, 1u);
    RZ_Object_t* table = RZ_Object_QuerySecondary(root(), &RZ_LMgr_IActionTable_Class);
    ASSERT_NE(table, nullptr);
    // The operations belong to the class of the secondary object, so they are called with the
    // table and not with the root box.
    const auto* ops = RZ_ClassOf<RZ_LMgr_IActionTable_Class_t>(table);
    EXPECT_EQ(ops->addAction(table, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(ops->removeAction(table, nullptr), RZ_STAT_SUCCESS);
    // Adding and removing share one counter, one call each.
    EXPECT_EQ(tree_.view->actions, 2u);
}

TEST_F(Root, APartialListenerOrNoneIsNoFailure) {
    Tree partial;
    MakeTree(&partial, true);
    RZ_LMgr_Box_t* text = Text(u"blink");
    Add(RootOf(&partial), {Int(Container({text}), RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_BLINK)});
    ASSERT_EQ(Format(&partial), RZ_STAT_SUCCESS);
    ASSERT_EQ(Render(&partial), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_LMgr_Box_Refresh(text), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_LMgr_RootBox_NotifyBox(partial.root, text), RZ_STAT_SUCCESS);
    // The phase changes although this listener has no operation to redraw the text: blinking does
    // not depend on an answer from the view.
    RZ_LMgr_RootBox_BlinkTimerCallback(partial.root);
    EXPECT_TRUE(partial.root->blinkOff);
    RZ_Object_t* table = RZ_Object_QuerySecondary(RootOf(&partial), &RZ_LMgr_IActionTable_Class);
    const auto* ops = RZ_ClassOf<RZ_LMgr_IActionTable_Class_t>(table);
    EXPECT_EQ(ops->addAction(table, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(ops->removeAction(table, nullptr), RZ_STAT_SUCCESS);
    RZ_LMgr_RootBox_Reset(partial.root);
    EXPECT_EQ(partial.root->blinkTimer, nullptr);
    // Without any listener there is no device context.
    partial.root->boxTreeListener = nullptr;
    EXPECT_EQ(RZ_LMgr_RootBox_GetDeviceContext(partial.root), nullptr);
    EXPECT_EQ(RZ_LMgr_Box_Refresh(text), RZ_STAT_SUCCESS);
    // A reset must also get by with no listener to tell.
    RZ_LMgr_RootBox_Reset(partial.root);
    DeleteTree(&partial);
}

TEST_F(Root, TheWatchdogIsCalledEveryTwoHundredLayoutSteps) {
    RZ_LMgr_Box_t* flow = Flow();
    // Each word is a text box of its own, so that it costs a layout step of its own; one long text
    // would not give a predictable count.
    for (int i = 0; i < 450; ++i) Add(flow, {Text(u"w ")});
    Add(root(), {Block(flow)});
    const RZ_Int32 level = RZ_Logger_GetLevel();
    RZ_Logger_SetLevel(3);
    std::string log;
    {
        bt::DebugOutputCapture capture;
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
        log = capture.Text();
    }
    RZ_Logger_SetLevel(level);
    int calls = 0;
    // The call is visible only through its log line, so its occurrences are counted, each search
    // starting one character after the last hit.
    for (std::size_t at = log.find("mtc_idle_task_alive_set()!"); at != std::string::npos;
         at = log.find("mtc_idle_task_alive_set()!", at + 1))
        ++calls;
    // 450 text boxes and one block: two rounds of 201 steps.
    EXPECT_EQ(calls, 2);
    // The counter starts over after each call: of 451 steps, 2 x 201 = 402 are used up and 49
    // remain, below the threshold.
    EXPECT_LT(tree_.root->layoutSteps, RZ_LMGR_WATCHDOG_STEPS);
}

}  // namespace

}  // namespace root_test
