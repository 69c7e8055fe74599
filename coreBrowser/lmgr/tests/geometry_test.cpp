// The box model: edge values with shorthands, `inherit` and defaults,
// inner and visible rectangles, minimum size and fixed width, the default
// draw (background, borders, the focus border) with its border lines, and
// the default render (floats, clipping, visibility, focus, the record).
#include "rz_lmgr_table.h"
#include "layout_fixture.h"

namespace geometry_test {

namespace {

using namespace lt;

// Most tests here run no layout: they set frames by hand and compare numbers, or the text log in
// which the test device context notes each fill and line.
class Geometry : public LayoutTest {
protected:
    // The box joins the tree first, so lookups can reach the root, and then gets the frame the
    // test wants. The root holds it from then on, so callers do not delete it.
    RZ_LMgr_Box_t* Placed(RZ_LMgr_Box_t* box, RZ_GDI_Rectangle_t frame) {
        Add(root(), {box});
        box->frame = frame;
        return box;
    }
    // Draws one box and returns what that draw logged. Earlier entries are cleared first. It
    // expects success, so a test of a failing draw has to call RZ_LMgr_Box_DrawBox itself.
    std::vector<std::string> DrawLog(RZ_LMgr_Box_t* box, bool focus) {
        tree_.drawn.clear();
        EXPECT_EQ(RZ_LMgr_Box_DrawBox(box, dc(), focus), RZ_STAT_SUCCESS);
        return tree_.drawn;
    }
};

TEST_F(Geometry, EdgeValues) {
    // `set` is applied to a fresh box in the order given, then the edge `token` is read and must
    // equal `value`.
    struct Case {
        const char* what;
        std::vector<std::pair<RZ_Uint16, RZ_LMgr_PropertyValue_t>> set;
        RZ_Uint16 token;
        RZ_Int32 value;
    };
    // The lookup tries the edge's own value, then the shorthand, then the default. A value that
    // does not fit counts as not set: padding-left -3 with padding 4 gives 4, and with no
    // shorthand it gives 0. Margins differ, since they keep negative values and report `auto` as a
    // marker of its own.
    const Case cases[] = {
        {"nothing set", {}, RZ_CSS_PROP_PADDING_LEFT, 0},
        {"border width default: medium", {}, RZ_CSS_PROP_BORDER_TOP_WIDTH, 2},
        {"a keyword width falls to medium", {{RZ_CSS_PROP_BORDER_TOP_WIDTH, RZ_CSS_Value_Token(RZ_CSS_KW_THICK)}},
         RZ_CSS_PROP_BORDER_TOP_WIDTH, 2},
        {"own edge", {{RZ_CSS_PROP_PADDING_TOP, RZ_CSS_Value_Px(5)}, {RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(3)}},
         RZ_CSS_PROP_PADDING_TOP, 5},
        {"shorthand", {{RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(3)}}, RZ_CSS_PROP_PADDING_BOTTOM, 3},
        {"negative padding ignored", {{RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_Value_Px(-3)}}, RZ_CSS_PROP_PADDING_LEFT, 0},
        {"negative padding, shorthand",
         {{RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_Value_Px(-3)}, {RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(4)}},
         RZ_CSS_PROP_PADDING_LEFT, 4},
        {"negative border width ignored", {{RZ_CSS_PROP_BORDER_LEFT_WIDTH, RZ_CSS_Value_Px(-1)}},
         RZ_CSS_PROP_BORDER_LEFT_WIDTH, 2},
        {"negative margin kept", {{RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_Value_Px(-3)}}, RZ_CSS_PROP_MARGIN_LEFT, -3},
        {"auto margin", {{RZ_CSS_PROP_MARGIN_RIGHT, RZ_CSS_Value_Token(RZ_CSS_KW_AUTO)}}, RZ_CSS_PROP_MARGIN_RIGHT,
         RZ_LMGR_MARGIN_AUTO},
        {"auto padding is the default", {{RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_Value_Token(RZ_CSS_KW_AUTO)}},
         RZ_CSS_PROP_PADDING_LEFT, 0},
        {"an integer is no length", {{RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_Value_Integer(0)}, {RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(6)}},
         RZ_CSS_PROP_PADDING_LEFT, 6},
        {"style default none", {}, RZ_CSS_PROP_BORDER_LEFT_STYLE, RZ_CSS_KW_NONE},
        {"style shorthand", {{RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_Value_Token(RZ_CSS_KW_SOLID)}},
         RZ_CSS_PROP_BORDER_BOTTOM_STYLE, RZ_CSS_KW_SOLID},
        {"colour default black", {}, RZ_CSS_PROP_BORDER_LEFT_COLOR, 0},
        {"colour follows color", {{RZ_CSS_PROP_COLOR, RZ_CSS_Value_Color(0x336699)}}, RZ_CSS_PROP_BORDER_LEFT_COLOR,
         0x336699},
        {"colour shorthand", {{RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_Value_Color(0x00FF00)}}, RZ_CSS_PROP_BORDER_TOP_COLOR,
         0x00FF00},
        {"not an edge token", {}, RZ_CSS_PROP_MARGIN, 0},
    };
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* box = Flow();
        Add(root(), {box});
        for (const auto& [token, value] : c.set) RZ_LMgr_Box_SetProperty(box, token, value);
        EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(box, c.token), c.value) << c.what;
        // Deleting the box each time keeps one case's properties out of the next.
        RZ_Object_Delete(box);
    }
}

TEST_F(Geometry, InheritedEdgesAndColoursFromFurtherUp) {
    RZ_LMgr_Box_t* outer = Flow();
    RZ_LMgr_Box_t* anonymous = Flow();
    RZ_LMgr_Box_t* box = Flow();
    Add(outer, {anonymous});
    Add(anonymous, {box});
    Add(root(), {outer});
    // Marking the middle box anonymous makes `inherit` look past it. Its own padding of 9 is there
    // to be caught if it were taken by mistake.
    Int(anonymous, RZ_CSS_PROP_ANONYMOUS, 1);
    Px(anonymous, RZ_CSS_PROP_PADDING_LEFT, 9);
    Px(outer, RZ_CSS_PROP_PADDING_LEFT, 4);
    Kw(box, RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_KW_INHERIT);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(box, RZ_CSS_PROP_PADDING_LEFT), 4);
    // The border colour follows an inherited colour.
    Rgb(root(), RZ_CSS_PROP_COLOR, 0xAA0000);
    // No box sets a border colour, so the lookup falls to `color`. The box has none of its own
    // either, and the value comes from the root, three levels up.
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(box, RZ_CSS_PROP_BORDER_RIGHT_COLOR), 0xAA0000);
    // An inheriting box whose anonymous parent is the top: 0.
    RZ_LMgr_Box_t* top = Flow();
    RZ_LMgr_Box_t* lone = Flow();
    Add(top, {lone});
    // This small tree is not attached to the root, so the search for a parent that is not
    // anonymous runs out at the top and the margin's default is used.
    Int(top, RZ_CSS_PROP_ANONYMOUS, 1);
    Kw(lone, RZ_CSS_PROP_MARGIN_TOP, RZ_CSS_KW_INHERIT);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(lone, RZ_CSS_PROP_MARGIN_TOP), 0);
    // Since `top` was never added to the root, the test has to delete it itself.
    RZ_Object_Delete(top);
}

// The edge getters look the four edges of a kind up together (one shorthand,
// default and parent step for all of them): on chains of boxes with own
// edges, shorthands, `inherit`, `auto`, percentages, ems, wrong types and an
// anonymous box between, every edge equals the edge-by-edge lookup.
TEST_F(Geometry, EdgesTogetherMatchTheEdgeByEdgeLookup) {
    // Any of these may be drawn for any token, so a colour can land on a padding or `solid` on a
    // width. Both lookups must then agree on what they ignore.
    const RZ_LMgr_PropertyValue_t values[] = {
        RZ_CSS_Value_Px(3),
        RZ_CSS_Value_Px(-2),
        RZ_CSS_Value_Token(RZ_CSS_KW_INHERIT),
        RZ_CSS_Value_Token(RZ_CSS_KW_AUTO),
        RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 10),
        RZ_CSS_Value_Float(RZ_CSS_ValueType_Em, 1.5f),
        RZ_CSS_Value_Integer(0),
        RZ_CSS_Value_Color(0x123456),
        RZ_CSS_Value_Token(RZ_CSS_KW_SOLID),
        RZ_CSS_Value_Token(RZ_CSS_KW_NONE),
    };
    // `first` is the token of the left edge. The loops below rely on the four edge tokens of a
    // kind being consecutive, while the shorthand has a token of its own.
    struct Kind {
        RZ_Uint16 first, shorthand;
    };
    const Kind kinds[] = {{RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_PROP_PADDING},
                          {RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_PROP_MARGIN},
                          {RZ_CSS_PROP_BORDER_LEFT_WIDTH, RZ_CSS_PROP_BORDER_WIDTH},
                          {RZ_CSS_PROP_BORDER_LEFT_COLOR, RZ_CSS_PROP_BORDER_COLOR},
                          {RZ_CSS_PROP_BORDER_LEFT_STYLE, RZ_CSS_PROP_BORDER_STYLE}};
    // A fixed seed gives the same boxes on every run, so the round number in a failure message is
    // enough to find the case again.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        // The arithmetic wraps at 32 bits. The result is taken from the upper half because the low
        // bits of such a generator repeat quickly. The first call gives 3554416254, whose upper
        // half is 54236, so next(2) is 0 and round 0 has no anonymous box.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 60; ++round) {
        RZ_LMgr_Box_t* outer = Flow();
        RZ_LMgr_Box_t* anonymous = Flow();
        RZ_LMgr_Box_t* box = Flow();
        Add(outer, {anonymous});
        Add(anonymous, {box});
        Add(root(), {outer});
        // No layout runs here, so the parents get frames by hand to give percentages something to
        // resolve against. The two widths differ, so taking the wrong parent would show.
        outer->frame = {0, 0, 200, 100};
        anonymous->frame = {0, 0, 150, 80};
        // In some rounds the middle box is ordinary and `inherit` stops there, in others it is
        // anonymous and the lookup goes on to the outer one.
        if (next(2)) Int(anonymous, RZ_CSS_PROP_ANONYMOUS, 1);
        if (next(2)) Rgb(outer, RZ_CSS_PROP_COLOR, 0xAA0000);
        for (RZ_LMgr_Box_t* b : {outer, anonymous, box})
            for (const Kind& k : kinds)
                for (RZ_Uint16 t = k.first; t <= k.first + 4; ++t) {
                    // The fifth step of the inner loop stands for the shorthand: t from first to
                    // first + 3 are the edges, first + 4 is replaced.
                    const RZ_Uint16 token = t == k.first + 4 ? k.shorthand : t;
                    // About one token in three is set, roughly 8 of the 25 on a box. The gaps
                    // matter, because they send lookups on to the shorthand, the default or the
                    // parent.
                    if (next(3) == 0) RZ_LMgr_Box_SetProperty(b, token, values[next(std::size(values))]);
                }
        // All three boxes are checked, so the outcome is compared for an inner box, for the
        // possibly anonymous one and for one right below the root.
        for (RZ_LMgr_Box_t* b : {box, anonymous, outer}) {
            for (const Kind& k : kinds)
                for (RZ_Uint16 t = k.first; t < k.first + 4; ++t)
                    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(b, t), RZ_LMgr_Box_GetEdgePropertyOneByOne(b, t))
                        << "round " << round << " token " << t;
            // Collects the four single lookups into one struct, in token order. The struct's
            // fields must be declared in that same order for the comparison to hold.
            const auto one = [b](RZ_Uint16 first) {
                return RZ_LMgr_Edges_t{RZ_LMgr_Box_GetEdgePropertyOneByOne(b, first),
                                       RZ_LMgr_Box_GetEdgePropertyOneByOne(b, static_cast<RZ_Uint16>(first + 1)),
                                       RZ_LMgr_Box_GetEdgePropertyOneByOne(b, static_cast<RZ_Uint16>(first + 2)),
                                       RZ_LMgr_Box_GetEdgePropertyOneByOne(b, static_cast<RZ_Uint16>(first + 3))};
            };
            const auto same = [&](const RZ_LMgr_Edges_t& got, const RZ_LMgr_Edges_t& want, const char* what) {
                EXPECT_EQ(got.left, want.left) << what << " round " << round;
                EXPECT_EQ(got.right, want.right) << what << " round " << round;
                EXPECT_EQ(got.top, want.top) << what << " round " << round;
                EXPECT_EQ(got.bottom, want.bottom) << what << " round " << round;
            };
            // Border widths and margins are left out of this group comparison because their
            // getters do more than look up: widths become 0 by style, and `auto` margins become 0
            // with a flag. The edge loop above still covers their tokens.
            RZ_LMgr_Edges_t e{};
            RZ_LMgr_Box_GetPadding(b, &e);
            same(e, one(RZ_CSS_PROP_PADDING_LEFT), "padding");
            RZ_LMgr_Box_GetBorderStyle(b, &e);
            same(e, one(RZ_CSS_PROP_BORDER_LEFT_STYLE), "border style");
            RZ_LMgr_Box_GetBorderColor(b, &e);
            same(e, one(RZ_CSS_PROP_BORDER_LEFT_COLOR), "border colour");
        }
        // Deleting the outer box takes the two below it along, so the next round starts with a
        // fresh chain.
        RZ_Object_Delete(outer);
    }
}

// A border without a visible style takes no room, whatever width is set. Right and top both ask
// for 5 but are `hidden` and `none`, so they give 0. Left sets only a style and gets the default
// 2, and stepped counts as visible and keeps its 3.
TEST_F(Geometry, BorderWidthsFollowTheStyles) {
    RZ_LMgr_Box_t* box = Flow();
    Add(root(), {box});
    Kw(box, RZ_CSS_PROP_BORDER_LEFT_STYLE, RZ_CSS_KW_SOLID);
    Px(box, RZ_CSS_PROP_BORDER_RIGHT_WIDTH, 5);
    Kw(box, RZ_CSS_PROP_BORDER_RIGHT_STYLE, RZ_CSS_KW_HIDDEN);
    Px(box, RZ_CSS_PROP_BORDER_TOP_WIDTH, 5);
    Kw(box, RZ_CSS_PROP_BORDER_TOP_STYLE, RZ_CSS_KW_NONE);
    Px(box, RZ_CSS_PROP_BORDER_BOTTOM_WIDTH, 3);
    Kw(box, RZ_CSS_PROP_BORDER_BOTTOM_STYLE, RZ_CSS_KW_STEPPED);
    RZ_LMgr_Edges_t w{};
    RZ_LMgr_Box_GetBorderWidth(box, &w);
    EXPECT_EQ(w.left, 2);
    EXPECT_EQ(w.right, 0);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.bottom, 3);
    RZ_LMgr_Edges_t m{};
    // The flags start at 1 so that the getter has to write the zeros for edges that are not
    // `auto`, not just the ones.
    RZ_LMgr_MarginAuto_t a{1, 1, 1, 1};
    Kw(box, RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_KW_AUTO);
    Px(box, RZ_CSS_PROP_MARGIN, 7);
    RZ_LMgr_Box_GetMargins(box, &m, &a);
    // The left edge's own `auto` wins over the shorthand's 7. It is reported as width 0 plus a
    // flag, so sums over the margins need no special case.
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(a.left, 1u);
    EXPECT_EQ(m.right, 7);
    EXPECT_EQ(a.right, 0u);
    EXPECT_EQ(a.top, 0u);
}

TEST_F(Geometry, InnerRectangleMinimumSizeAndFixedWidth) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {10, 20, 50, 40});
    Px(box, RZ_CSS_PROP_PADDING, 3);
    Px(box, RZ_CSS_PROP_BORDER_WIDTH, 1);
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Px(box, RZ_CSS_PROP_PADDING_LEFT, 5);
    RZ_GDI_Rectangle_t inner{};
    // Border and padding are taken off each side. Left is 1 + 5 = 6, so x is 16. Right is 1 + 3 =
    // 4, so the width is 50 - 10 = 40. Top and bottom are 4 each, so y is 24 and the height 32.
    RZ_LMgr_Box_GetInnerRectangle(box, &inner);
    // Asking for the inner rectangle leaves the box's own frame unchanged.
    EXPECT_EQ(FrameOf(box), "(10,20 50x40)");
    EXPECT_EQ(inner.x, 16);
    EXPECT_EQ(inner.y, 24);
    EXPECT_EQ(inner.width, 40);
    EXPECT_EQ(inner.height, 32);
    RZ_LMgr_Size_t size{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumSize(box, &size), RZ_STAT_SUCCESS);
    // The flow's content size of 8 plus the 10 pixels of left and right border and padding. The
    // height adds 4 above and 4 below in the same way. The frame of 50x40 plays no part.
    EXPECT_EQ(size.width, 8 + 10);
    EXPECT_EQ(size.height, 8 + 8);
    EXPECT_FALSE(RZ_LMgr_Box_HasFixedWidth(box));
    Pct(box, RZ_CSS_PROP_WIDTH, 10);
    EXPECT_TRUE(RZ_LMgr_Box_HasFixedWidth(box));  // resolved to px
    Kw(box, RZ_CSS_PROP_WIDTH, RZ_CSS_KW_AUTO);
    EXPECT_FALSE(RZ_LMgr_Box_HasFixedWidth(box));
    // A box of fixed content size is of fixed width.
    RZ_LMgr_Box_t* empty = Placed(Empty(4, 4), {0, 0, 4, 4});
    EXPECT_TRUE(RZ_LMgr_Box_HasFixedWidth(empty));
    // Without properties: the minimum size is the content size.
    RZ_LMgr_Box_t* bare = Placed(Flow(), {0, 0, 0, 0});
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumSize(bare, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 8);
}

TEST_F(Geometry, VisibleRectangleInsideAHidingCell) {
    RZ_LMgr_FlowBox_t* cell = RZ_LMgr_StaticTableCellBox_New(0);
    auto* cellBox = reinterpret_cast<RZ_LMgr_Box_t*>(cell);
    // The cell spans x 10 to 30. The text box below starts at 25 and is 20 wide, so 15 of its
    // pixels stick out on the right.
    Placed(cellBox, {10, 10, 20, 20});
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(cellBox, {box});
    box->frame = {25, 15, 20, 5};
    RZ_GDI_Rectangle_t visible{};
    ASSERT_TRUE(RZ_LMgr_Box_GetVisibleRectangle(box, &visible));
    EXPECT_EQ(visible.width, 20);  // visible overflow: uncut
    Kw(cellBox, RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_HIDDEN);
    ASSERT_TRUE(RZ_LMgr_Box_GetVisibleRectangle(box, &visible));
    EXPECT_EQ(visible.x, 25);
    // From 25 to the cell's right edge at 30 leaves 5. The height stays 5, as the box fits
    // vertically.
    EXPECT_EQ(visible.width, 5);
    EXPECT_EQ(visible.height, 5);
    box->frame = {40, 15, 5, 5};
    // At x 40 the box is wholly past the cell's edge, so nothing is visible. The result rectangle
    // may be left out when just the answer is wanted.
    EXPECT_FALSE(RZ_LMgr_Box_GetVisibleRectangle(box, nullptr));
    // A plain container hides nothing, whatever its overflow.
    RZ_LMgr_Box_t* container = Placed(Container(), {0, 0, 2, 2});
    RZ_LMgr_Box_t* inside = Text(u"y");
    Add(container, {inside});
    inside->frame = {50, 50, 5, 5};
    Kw(container, RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_HIDDEN);
    // The inner box lies far outside the 2x2 container and still counts as visible.
    EXPECT_TRUE(RZ_LMgr_Box_GetVisibleRectangle(inside, nullptr));
}

TEST_F(Geometry, DrawNothingWithoutPropertiesAndBackgroundInsideTheBorders) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {10, 10, 20, 12});
    EXPECT_TRUE(DrawLog(box, false).empty());
    Rgb(box, RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    Kw(box, RZ_CSS_PROP_BORDER_LEFT_STYLE, RZ_CSS_KW_SOLID);
    Px(box, RZ_CSS_PROP_BORDER_LEFT_WIDTH, 3);
    const std::vector<std::string> log = DrawLog(box, false);
    ASSERT_FALSE(log.empty());
    // The fill comes before the border lines and leaves out the left border: x is 10 + 3 and the
    // width 20 - 3. The other edges have no style and so no width, which keeps the full height of
    // 12.
    EXPECT_EQ(log[0], "fill (13,10 17x12) 00FF00");
    // The device context's state is as it was.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetBackgroundColor(dc()), 0xFFFFFFu);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetPaintMode(dc()), 1u);
    // `display` none draws nothing.
    Kw(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_NONE);
    // The background and border are still set, so the empty log comes from `display` alone.
    EXPECT_TRUE(DrawLog(box, false).empty());
}

TEST_F(Geometry, MitredBorderLines) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {10, 20, 30, 20});
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    Px(box, RZ_CSS_PROP_BORDER_TOP_WIDTH, 3);
    Px(box, RZ_CSS_PROP_BORDER_LEFT_WIDTH, 6);
    // Right and bottom are set to 0 explicitly, since with a solid style they would otherwise take
    // the default width of 2.
    Px(box, RZ_CSS_PROP_BORDER_RIGHT_WIDTH, 0);
    Px(box, RZ_CSS_PROP_BORDER_BOTTOM_WIDTH, 0);
    Rgb(box, RZ_CSS_PROP_BORDER_TOP_COLOR, 0x111111);
    Rgb(box, RZ_CSS_PROP_BORDER_LEFT_COLOR, 0x222222);
    // Two borders meet at a slant, so each line starts further in by the neighbour's width over
    // its own. Top lines start at 10, 12 and 14. Left lines move by 3/6 and start at 20, 20, 21,
    // 21, 22 and 22. The far ends stay at 39, because the borders there are 0 wide.
    const std::vector<std::string> expected = {
        // Top first: the third line starts 4 pixels further right (2 x 6/3).
        "line 10,20 39,20 111111", "line 12,21 39,21 111111", "line 14,22 39,22 111111",
        // Then the left edge, its lines starting half a pixel lower each.
        "line 10,20 10,39 222222", "line 11,20 11,39 222222", "line 12,21 12,39 222222",
        "line 13,21 13,39 222222", "line 14,22 14,39 222222", "line 15,22 15,39 222222",
    };
    EXPECT_EQ(DrawLog(box, false), expected);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0u);
    // Lines outside the clip are passed over.
    const RZ_GDI_Rectangle_t clip{0, 0, 120, 21};
    RZ_GDI_DeviceContext_SetClipRect(dc(), &clip);
    const std::vector<std::string> clipped = DrawLog(box, false);
    // The clip ends at y 21 and the top lines lie at 20, 21 and 22. Two are kept, so a line right
    // on the clip's lower bound still counts as touching it, and the one at 22 is dropped.
    EXPECT_EQ(std::count_if(clipped.begin(), clipped.end(), [](const std::string& s) { return s.find("111111") != s.npos; }), 2);
}

TEST_F(Geometry, SteppedBorderLines) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {0, 0, 10, 6});
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_STEPPED);
    // Zero for all edges first. The top and left values below win as own edges, and without this
    // line right and bottom would be 2 wide.
    Px(box, RZ_CSS_PROP_BORDER_WIDTH, 0);
    Px(box, RZ_CSS_PROP_BORDER_TOP_WIDTH, 3);
    Px(box, RZ_CSS_PROP_BORDER_LEFT_WIDTH, 2);
    // The innermost line has the full inner length, and each further one is a pixel shorter at
    // both ends. Line i is drawn while i is below half that length. On top 8 / 2 = 4 lets all
    // three lines through, on the left 3 / 2 = 1 lets just the first, although that border is 2
    // wide.
    const std::vector<std::string> expected = {
        // Top: inner width 8, lines below 4; inward steps.
        "line 2,2 9,2 000000", "line 3,1 8,1 000000", "line 4,0 7,0 000000",
        // Left: inner height 3, lines below 1.
        "line 1,3 1,5 000000",
    };
    EXPECT_EQ(DrawLog(box, false), expected);
}

TEST_F(Geometry, AFocusedBoxGetsASolidTwoPixelBorderInItsColour) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {0, 0, 10, 4});
    Kw(box, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, RZ_CSS_KW_FOCUS_BORDER);
    Rgb(box, RZ_CSS_PROP_COLOR, 0xFF0000);
    // The box has no border style of its own, so without focus nothing is drawn. The focus border
    // does not need one.
    EXPECT_TRUE(DrawLog(box, false).empty());
    const std::vector<std::string> log = DrawLog(box, true);
    ASSERT_EQ(log.size(), 8u);  // two lines an edge
    for (const std::string& line : log) EXPECT_NE(line.find("FF0000"), std::string::npos) << line;
    EXPECT_EQ(log[0], "line 0,0 9,0 FF0000");
    // The last entry is the inner line of the right edge. With equal widths of 2 each line moves
    // in by one pixel, so at x 8 the rows 0 to 3 shrink to 1 to 2.
    EXPECT_EQ(log[7], "line 8,1 8,2 FF0000");
}

TEST_F(Geometry, AFailingCallEndsTheDraw) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {0, 0, 10, 10});
    Rgb(box, RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    // One drawing call succeeds and the next fails: the fill is logged, the first border line is
    // not, and its error comes back from the draw.
    tree_.dc->failAfter = 1;
    EXPECT_EQ(RZ_LMgr_Box_DrawBox(box, dc(), false), RZ_STAT_UNEXPECTED_ERROR);
    EXPECT_EQ(tree_.drawn.size(), 1u);
    // The border drawing sets its colour back even when a line fails.
    tree_.dc->calls = 0;
    tree_.dc->failAfter = 2;
    // A colour unlike the border's 0, so a restored value can be told from one left behind.
    RZ_GDI_DeviceContext_SetForegroundColor(dc(), 0x123456);
    RZ_LMgr_Edges_t widths{1, 1, 1, 1}, styles{55, 55, 55, 55}, colours{0, 0, 0, 0};
    EXPECT_EQ(RZ_LMgr_Box_DrawBorder(box, dc(), &widths, &styles, &colours), RZ_STAT_UNEXPECTED_ERROR);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0x123456u);
}

TEST_F(Geometry, RenderClipsRecordsAndRestoresTheClip) {
    // Formatting runs before the box is added, so the frame set by hand is not laid out again.
    Format(&tree_);
    RZ_LMgr_Box_t* box = Placed(Flow(), {10, 10, 20, 20});
    Rgb(box, RZ_CSS_PROP_BACKGROUND_COLOR, 0x0000FF);
    // The root's two record lists run in step, the box at one index and its clip at the same index
    // in the other. The test makes them itself because it renders a single box without the view.
    tree_.root->renderedBoxes = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, 2);
    tree_.root->renderedClips = RZ_ADT_ResizableVector_New(sizeof(RZ_GDI_Rectangle_t), 0, 2);
    // The odd origin serves as a mark: reading x 1 back later shows that the render put the
    // caller's clip in place again.
    const RZ_GDI_Rectangle_t saved{1, 2, 100, 100};
    RZ_GDI_DeviceContext_SetClipRect(dc(), &saved);
    const RZ_GDI_Rectangle_t clip{0, 0, 20, 20};
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_Render(box, dc(), &clip, nullptr, RZ_LMGR_RENDER_RECORD), RZ_STAT_SUCCESS);
    // The fill is logged with the whole box, 20x20, although the clip lets a quarter of it
    // through. Cutting is left to the device context's clip.
    EXPECT_EQ(tree_.drawn, std::vector<std::string>{"fill (10,10 20x20) 0000FF"});
    ASSERT_EQ(RZ_ADT_Vector_GetSize(tree_.root->renderedBoxes), 1);
    const auto* recorded = static_cast<RZ_GDI_Rectangle_t*>(RZ_ADT_Vector_ElementAt(tree_.root->renderedClips, 0));
    EXPECT_EQ(recorded->width, 20);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetClipRect(dc()).x, 1);
    // The extent grows by the visible part while it is dirty.
    EXPECT_EQ(tree_.root->extent.width, 20);
    EXPECT_EQ(tree_.root->extent.height, 20);
    // Hidden: neither drawn nor recorded; the clip is set back.
    Kw(box, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_HIDDEN);
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_Render(box, dc(), &clip, nullptr, RZ_LMGR_RENDER_RECORD), RZ_STAT_SUCCESS);
    EXPECT_TRUE(tree_.drawn.empty());
    // Still the one entry from the first render.
    EXPECT_EQ(RZ_ADT_Vector_GetSize(tree_.root->renderedBoxes), 1);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetClipRect(dc()).x, 1);
    Kw(box, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE);
    // A float only in a pass with flag 1.
    Kw(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    tree_.drawn.clear();
    // Without the float flag the box is passed over, although it is visible and inside the clip.
    RZ_LMgr_Box_Render(box, dc(), &clip, nullptr, 0);
    EXPECT_TRUE(tree_.drawn.empty());
    RZ_LMgr_Box_Render(box, dc(), &clip, nullptr, RZ_LMGR_RENDER_FLOATS);
    EXPECT_EQ(tree_.drawn.size(), 1u);
    // Outside the clip, or outside the viewport: nothing.
    tree_.drawn.clear();
    const RZ_GDI_Rectangle_t away{200, 200, 10, 10};
    RZ_LMgr_Box_Render(box, dc(), &away, nullptr, RZ_LMGR_RENDER_FLOATS);
    // At x 500 the box is inside the wide clip below, so it can be left out only because of the
    // viewport. The call before tested the clip alone.
    box->frame = {500, 10, 5, 5};
    const RZ_GDI_Rectangle_t everything{0, 0, 1000, 1000};
    RZ_LMgr_Box_Render(box, dc(), &everything, nullptr, RZ_LMGR_RENDER_FLOATS);
    EXPECT_TRUE(tree_.drawn.empty());
}

TEST_F(Geometry, RenderGivesFocusToTheCurrentBoxAndItsDescendants) {
    RZ_LMgr_Box_t* box = Placed(Flow(), {0, 0, 10, 4});
    Kw(box, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, RZ_CSS_KW_FOCUS_BORDER);
    const RZ_GDI_Rectangle_t clip{0, 0, 100, 100};
    tree_.drawn.clear();
    // The root is passed as the current box, not the box itself, so the focus has to come down
    // from the ancestor.
    RZ_LMgr_Box_Render(box, dc(), &clip, root(), 0);
    // Eight lines are the focus border, two for each edge.
    EXPECT_EQ(tree_.drawn.size(), 8u);
    tree_.drawn.clear();
    RZ_LMgr_Box_Render(box, dc(), &clip, nullptr, 0);
    EXPECT_TRUE(tree_.drawn.empty());
}

}  // namespace

}  // namespace geometry_test
