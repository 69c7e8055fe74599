// Container boxes: their children, the bounds of the children as frame,
// split at a child, flattening of block children, rendering with overflow
// and shared focus; active boxes and their events; the empty box.
#include "rz_lmgr_table.h"
#include "layout_fixture.h"

namespace container_test {

namespace {

using namespace lt;

class Containers : public LayoutTest {};

// The boxes move between two containers, and the trailing notes give the order in the second one
// after each step. The child count, the parent pointer and the order have to agree after each
// call, because moving a child changes two containers at once.
TEST_F(Containers, InsertMoveReplaceAndRemoveChildren) {
    RZ_LMgr_Box_t* a = Text(u"a");
    RZ_LMgr_Box_t* b = Text(u"b");
    RZ_LMgr_Box_t* c = Text(u"c");
    RZ_LMgr_Box_t* first = Container({a, b});
    RZ_LMgr_Box_t* second = Container({c});
    auto* f = AsContainer(first);
    auto* s = AsContainer(second);
    // Adding a child of another container moves it.
    ASSERT_EQ(RZ_LMgr_ContainerBox_AddChild(s, a), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(first), 1);
    EXPECT_EQ(Count(second), 2);
    EXPECT_EQ(a->parent, s);
    EXPECT_EQ(RZ_LMgr_ContainerBox_GetChildIndex(s, a), 1);
    // The old container no longer finds a. Its index lookup answers with the not-found value,
    // while GetChild past the last index, here 2 with two children, answers null.
    EXPECT_EQ(RZ_LMgr_ContainerBox_GetChildIndex(f, a), RZ_ADT_VECTOR_NOT_FOUND);
    EXPECT_EQ(RZ_LMgr_ContainerBox_GetChild(s, 2), nullptr);
    // Before itself, or next to a stranger: 0, nothing changes.
    EXPECT_EQ(RZ_LMgr_ContainerBox_InsertChildBefore(s, a, a), RZ_STAT_FAILURE);
    // b still belongs to the first container here. A refused insertion must not detach the box
    // from its old parent first, or b would end up in neither container; the parent and count
    // checks below guard this.
    EXPECT_EQ(RZ_LMgr_ContainerBox_InsertChildAfter(s, b, b), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_LMgr_ContainerBox_InsertChildAfter(s, b, first), RZ_STAT_FAILURE);
    EXPECT_EQ(b->parent, f);
    EXPECT_EQ(Count(second), 2);
    // Before and after.
    ASSERT_EQ(RZ_LMgr_ContainerBox_InsertChildBefore(s, b, c), RZ_STAT_SUCCESS);  // b c a
    EXPECT_EQ(Child(second, 0), b);
    ASSERT_EQ(RZ_LMgr_ContainerBox_InsertChildAfter(s, b, a), RZ_STAT_SUCCESS);  // c a b
    EXPECT_EQ(Child(second, 2), b);
    ASSERT_EQ(RZ_LMgr_ContainerBox_InsertChildAfter(s, c, a), RZ_STAT_SUCCESS);  // a c b
    EXPECT_EQ(Child(second, 0), a);
    EXPECT_EQ(Child(second, 1), c);
    // Replace: the old child is let go, not deleted.
    RZ_LMgr_Box_t* d = Text(u"d");
    // The order a c b becomes a d b, so the new child takes the index of the old one.
    ASSERT_EQ(RZ_LMgr_ContainerBox_ReplaceChild(s, c, d), RZ_STAT_SUCCESS);
    EXPECT_EQ(Child(second, 1), d);
    EXPECT_EQ(c->parent, nullptr);
    // c left with the first replacement, so the same call now fails, and removing c reports not
    // found.
    EXPECT_EQ(RZ_LMgr_ContainerBox_ReplaceChild(s, c, d), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_LMgr_ContainerBox_RemoveChild(s, c), RZ_STAT_NOT_FOUND);
    // Move all to the first, in their order.
    EXPECT_EQ(RZ_LMgr_ContainerBox_MoveChildren(f, s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(second), 0);
    ASSERT_EQ(Count(first), 3);
    EXPECT_EQ(Child(first, 0), a);
    EXPECT_EQ(Child(first, 1), d);
    EXPECT_EQ(Child(first, 2), b);
    // Remove all: three boxes without parent, none deleted.
    EXPECT_EQ(RZ_LMgr_ContainerBox_RemoveAllChildren(f), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(first), 0);
    for (RZ_LMgr_Box_t* box : {a, b, d}) EXPECT_EQ(box->parent, nullptr);
    // Insertion at an index past the end appends.
    ASSERT_EQ(RZ_LMgr_ContainerBox_InsertChildAt(f, a, 9), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_LMgr_ContainerBox_InsertChildAt(f, b, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(Child(first, 0), b);
    // a and b are left out of the list because the first container holds them again. c and d have
    // no parent and need their own delete.
    for (RZ_LMgr_Box_t* box : {c, d, first, second}) RZ_Object_Delete(box);
}

TEST_F(Containers, FrameIsTheBoundsOfTheChildren) {
    RZ_LMgr_Box_t* child = Text(u"x");
    RZ_LMgr_Box_t* box = Container({child});
    child->frame = {10, 20, 30, 40};
    Px(box, RZ_CSS_PROP_PADDING, 2);
    Px(box, RZ_CSS_PROP_BORDER_WIDTH, 1);
    // The style is needed for the border to count: in CSS a border whose style is none has a width
    // of zero.
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    ASSERT_EQ(RZ_LMgr_Box_Resize(box), RZ_STAT_SUCCESS);
    // Padding 2 and border 1 add 3 on each side of the child: x 10 - 3 = 7, y 20 - 3 = 17, width
    // 30 + 6 = 36, height 40 + 6 = 46.
    EXPECT_EQ(FrameOf(box), "(7,17 36x46)");
    // A second child widens the bounds; a float and a hidden child do not.
    RZ_LMgr_Box_t* more = Text(u"y");
    RZ_LMgr_Box_t* floating = Kw(Text(u"f"), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_LEFT);
    RZ_LMgr_Box_t* hidden = Kw(Text(u"h"), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_NONE);
    Add(box, {more, floating, hidden});
    more->frame = {50, 20, 10, 10};
    floating->frame = {0, 0, 200, 200};
    hidden->frame = {0, 0, 300, 300};
    RZ_LMgr_Box_Resize(box);
    // The children now span x from 10 to 60 and y from 20 to 60, which is 50x40, or 56x46 with the
    // edges. Had the float or the hidden child counted, the size would be 200 or more.
    EXPECT_EQ(FrameOf(box), "(7,17 56x46)");
    // All children hidden: the empty frame at the origin, nothing added.
    Kw(child, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_NONE);
    Kw(more, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_NONE);
    RZ_LMgr_Box_Resize(box);
    EXPECT_EQ(FrameOf(box), "(0,0 0x0)");
    // A first child passed over takes the origin into the bounds.
    Kw(more, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE);
    RZ_LMgr_Box_Resize(box);
    // The visible child reaches from (50,20) to (60,30). With the origin included the bounds are
    // 60x30 at (0,0), and 3 on each side gives 66x36 at (-3,-3).
    EXPECT_EQ(FrameOf(box), "(-3,-3 66x36)");
    RZ_Object_Delete(box);
}

TEST_F(Containers, BaselineShiftAndCloneOfAContainer) {
    RZ_LMgr_Box_t* inner = Text(u"x");
    inner->frame = {5, 5, 6, 9};
    RZ_LMgr_Box_t* nested = Container({inner});
    RZ_LMgr_Box_t* box = Container({nested});
    // The baseline is asked for through two levels: the outer container passes to the nested one,
    // and that to its text box, whose frame is 9 high.
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(box), 9);  // the text box's height: no font
    RZ_LMgr_Box_t* empty = Container();
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(empty), 0);
    box->frame = {1, 1, 1, 1};
    // The shift goes down the whole subtree by the same amount, so frames at different depths move
    // together: the nested box from (0,0) to (3,4), the text from (5,5) to (8,9). Sizes stay as
    // they are.
    ASSERT_EQ(RZ_LMgr_Box_Shift(box, 3, 4), RZ_STAT_SUCCESS);
    EXPECT_EQ(FrameOf(box), "(4,5 1x1)");
    EXPECT_EQ(FrameOf(nested), "(3,4 0x0)");
    EXPECT_EQ(FrameOf(inner), "(8,9 6x9)");
    // A clone has no children and a clone of the list.
    Rgb(box, RZ_CSS_PROP_COLOR, 0x010203);
    RZ_LMgr_Box_t* clone = RZ_LMgr_Box_Clone(box);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(clone, &RZ_LMgr_ContainerBox_Class));
    EXPECT_EQ(Count(clone), 0);
    RZ_Uint32 c = 0;
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(clone, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &c), RZ_STAT_SUCCESS);
    EXPECT_EQ(c, 0x010203u);
    RZ_LMgr_Box_t* bareClone = RZ_LMgr_Box_Clone(empty);
    ASSERT_NE(bareClone, nullptr);
    // A box without a property list gives a clone without one; no empty list is made for it.
    EXPECT_EQ(bareClone->propList, nullptr);
    for (RZ_LMgr_Box_t* b : {box, empty, clone, bareClone}) RZ_Object_Delete(b);
}

TEST_F(Containers, SplitAtAChild) {
    RZ_LMgr_Box_t* parts[4] = {Text(u"1"), Text(u"2"), Text(u"3"), Text(u"4")};
    RZ_LMgr_Box_t* box = Container({parts[0], parts[1], parts[2], parts[3]});
    Px(box, RZ_CSS_PROP_PADDING, 4);
    Px(box, RZ_CSS_PROP_MARGIN, 3);
    Kw(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    auto* c = AsContainer(box);
    // The front is a new box that takes the children before the index, while the original keeps
    // the rest. Both must be deleted at the end.
    RZ_LMgr_ContainerBox_t* front = RZ_LMgr_ContainerBox_SplitAtIndex(c, 1);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(Count(&front->super), 1);
    EXPECT_EQ(Child(&front->super, 0), parts[0]);
    EXPECT_EQ(Count(box), 3);
    // The inner edges are gone: the front's right side, the rest's left.
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(&front->super, RZ_CSS_PROP_BORDER_RIGHT_STYLE), RZ_CSS_KW_NONE);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(&front->super, RZ_CSS_PROP_BORDER_LEFT_STYLE), RZ_CSS_KW_SOLID);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(&front->super, RZ_CSS_PROP_PADDING_RIGHT), 4);  // integer 0: shorthand
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(box, RZ_CSS_PROP_BORDER_LEFT_STYLE), RZ_CSS_KW_NONE);
    // Margin and padding resets are checked on the stored entry and its type, since the edge
    // lookup above answers with the 4 of the shorthand.
    RZ_LMgr_PropertyValue_t v{};
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(&front->super, RZ_CSS_PROP_MARGIN_RIGHT, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Integer);
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_PADDING_LEFT, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Integer);
    // Index 0: an empty front; at the count or with one child: null.
    RZ_LMgr_ContainerBox_t* none = RZ_LMgr_ContainerBox_SplitAtIndex(c, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Count(&none->super), 0);
    EXPECT_EQ(RZ_LMgr_ContainerBox_SplitAtIndex(c, 3), nullptr);
    RZ_LMgr_Box_t* one = Container({Text(u"x")});
    // With a single child even index 0 yields null, unlike the call with three children above.
    EXPECT_EQ(RZ_LMgr_ContainerBox_SplitAtIndex(AsContainer(one), 0), nullptr);
    // Right to left the other sides go.
    RZ_LMgr_Box_t* rtl = Kw(Container({Text(u"a"), Text(u"b")}), RZ_CSS_PROP_DIRECTION, RZ_CSS_KW_RTL);
    Kw(rtl, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    RZ_LMgr_ContainerBox_t* rtlFront = RZ_LMgr_ContainerBox_SplitAtIndex(AsContainer(rtl), 1);
    ASSERT_NE(rtlFront, nullptr);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(&rtlFront->super, RZ_CSS_PROP_BORDER_LEFT_STYLE), RZ_CSS_KW_NONE);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(rtl, RZ_CSS_PROP_BORDER_RIGHT_STYLE), RZ_CSS_KW_NONE);
    EXPECT_EQ(RZ_LMgr_Box_GetEdgeProperty(rtl, RZ_CSS_PROP_BORDER_LEFT_STYLE), RZ_CSS_KW_SOLID);
    for (RZ_LMgr_Box_t* b : {box, &front->super, &none->super, one, rtl, &rtlFront->super}) RZ_Object_Delete(b);
}

TEST_F(Containers, FlatteningTurnsBlockChildrenIntoPlainContainers) {
    RZ_LMgr_Box_t* inner = Text(u"in");
    RZ_LMgr_Box_t* flow = Rgb(Block(Flow({inner})), RZ_CSS_PROP_COLOR, 0x0A0B0C);
    RZ_LMgr_Box_t* floating = Kw(Flow({Text(u"f")}), RZ_CSS_PROP_FLOAT, RZ_CSS_KW_RIGHT);
    RZ_LMgr_Box_t* table = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_StaticTableBox_New(0));
    RZ_LMgr_Box_t* text = Text(u"t");
    RZ_LMgr_Box_t* box = Container({flow, floating, table, text});
    // A continuation piece left from a formatting goes.
    RZ_LMgr_SplitTextBox_t* piece =
        RZ_LMgr_SplitTextBox_New(reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(text), 1);
    // The piece is the fifth child, which makes the count of 4 after flattening show that it was
    // taken out.
    RZ_LMgr_ContainerBox_AddChild(AsContainer(box), reinterpret_cast<RZ_LMgr_Box_t*>(piece));
    ASSERT_EQ(RZ_LMgr_ContainerBox_FlattenBlockChildren(AsContainer(box)), RZ_STAT_SUCCESS);
    ASSERT_EQ(Count(box), 4);
    // The child is read back from the container instead of using flow, because a plain container
    // stands in its place. The inner text box is the same object as before, moved and not cloned.
    RZ_LMgr_Box_t* plain = Child(box, 0);
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(plain, &RZ_LMgr_ContainerBox_Class));
    EXPECT_EQ(Child(plain, 0), inner);
    RZ_LMgr_PropertyValue_t v{};
    // Display is dropped so that the new container is no longer a block, while other properties,
    // here the color, are carried over.
    EXPECT_EQ(RZ_LMgr_Box_GetStoredProperty(plain, RZ_CSS_PROP_DISPLAY, &v), RZ_STAT_NOT_FOUND);
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(plain, RZ_CSS_PROP_COLOR, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.bits, 0x0A0B0Cu);
    EXPECT_EQ(Child(box, 1), floating);  // floats stay
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(Child(box, 2), &RZ_LMgr_ContainerBox_Class));
    // Inline content is left alone: the text box keeps its identity and its place.
    EXPECT_EQ(Child(box, 3), text);
    RZ_Object_Delete(box);
}

// Two pieces of one link, under a container, over the test device context.
class SharedFocus : public Containers {
protected:
    // The clone comes without children, so it gets a text of its own. The link between the two
    // pieces has a different handler, which lets the tests tell shared focus from focus on
    // everything. Formatting comes last, once the boxes hang under the root.
    void SetUp() override {
        Containers::SetUp();
        handler_ = NewHandler(&events_);
        first_ = Link({Text(u"one")}, handler_);
        other_ = Link({Text(u"two")}, NewHandler());
        second_ = reinterpret_cast<RZ_LMgr_Box_t*>(
            RZ_LMgr_Box_Clone(first_));  // a clone shares the handler
        Add(second_, {Text(u"three")});
        box_ = Container({first_, other_, second_});
        Add(root(), {box_});
        ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    }
    // Counts the log entries of text drawn with the focus look. Searching backwards from position
    // 0 can match there alone, so the first condition means "starts with text".
    int Focused(const std::vector<std::string>& log) {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& s) {
            return s.rfind("text", 0) == 0 && s.find("FFFFFF mode 4") != s.npos;
        }));
    }
    RZ_Uint32 events_ = 0;
    RZ_LMgr_EventHandler_t* handler_ = nullptr;
    RZ_LMgr_Box_t *first_ = nullptr, *other_ = nullptr, *second_ = nullptr, *box_ = nullptr;
};

TEST_F(SharedFocus, BothPartsOfALinkAreDrawnFocused) {
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_, first_), RZ_STAT_SUCCESS);
    // The two are "one" and "three"; "two" in the middle link is not counted. The focused box is
    // the second argument of Render, and its partner is found through the common handler.
    EXPECT_EQ(Focused(tree_.drawn), 2);
    // The same through the second part.
    RZ_LMgr_RootBox_ClearRenderedBoxes(tree_.root);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_, second_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Focused(tree_.drawn), 2);
    RZ_LMgr_RootBox_ClearRenderedBoxes(tree_.root);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_, other_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Focused(tree_.drawn), 1);
}

TEST_F(SharedFocus, EventsReachTheSharedHandlerAndTheCloneLeavesItAlive) {
    RZ_Evt_ActivateEvent_t event{};
    ASSERT_EQ(RZ_Evt_ActivateEvent_Initialize(&event), RZ_STAT_SUCCESS);
    // Events go in through the listener interface of each box, not through the box pointer itself.
    // Both lead to the one handler, so its counter reaches 2.
    for (RZ_LMgr_Box_t* part : {first_, second_}) {
        RZ_Object_t* listener = RZ_Object_QuerySecondary(part, &RZ_LMgr_IEventListener_Class);
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(RZ_LMgr_IEventListener_ProcessEvent(listener, &event.super), 1);
    }
    EXPECT_EQ(events_, 2u);
    EXPECT_EQ(RZ_LMgr_Box_GetEventHandler(second_), handler_);
    reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(first_)->linkKind = 1;
    RZ_LMgr_Box_t* clone = RZ_LMgr_Box_Clone(first_);
    EXPECT_EQ(reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(clone)->linkKind, 1u);
    RZ_Object_Delete(clone);
    // With the temporary clone and the second piece gone, the first must still reach a live
    // handler, and the count goes from 2 to 3. A box that deleted the shared handler along with
    // itself would break this.
    RZ_Object_Delete(second_);
    RZ_Object_t* listener = RZ_Object_QuerySecondary(first_, &RZ_LMgr_IEventListener_Class);
    EXPECT_EQ(RZ_LMgr_IEventListener_ProcessEvent(listener, &event.super), 1);
    EXPECT_EQ(events_, 3u);
}

TEST_F(Containers, CloneOfAnActiveContainerWithoutListKeepsTheHandler) {
    RZ_Uint32 events = 0;
    // No children and no property set: the link has no property list, so cloning has nothing to
    // copy there but must still hand on the handler.
    RZ_LMgr_Box_t* link = Link({}, NewHandler(&events));
    ASSERT_EQ(link->propList, nullptr);
    RZ_LMgr_Box_t* clone = RZ_LMgr_Box_Clone(link);
    ASSERT_NE(clone, nullptr);
    // The clone goes before the event is sent, so the link is shown to work after a sharer has
    // been deleted.
    RZ_Object_Delete(clone);
    RZ_Evt_FocusEvent_t focus{};
    RZ_Evt_FocusEvent_Initialize(&focus, 1);
    // The class's own function is called directly here, but it still takes the listener object and
    // not the box.
    EXPECT_EQ(RZ_LMgr_ActiveContainerBox_ProcessEvent(RZ_Object_QuerySecondary(link, &RZ_LMgr_IEventListener_Class),
                                                      &focus.super),
              1);
    EXPECT_EQ(events, 1u);
    RZ_Object_Delete(link);
}

TEST_F(Containers, ActiveBoxesWithoutHandlerAnswerZero) {
    RZ_LMgr_Box_t* link = Link({});
    auto* form = static_cast<RZ_LMgr_Box_t*>(RZ_Object_New(&RZ_LMgr_ActiveBox_Class, RZ_Uint16{0}, static_cast<RZ_LMgr_EventHandler_t*>(nullptr)));
    RZ_Evt_ActivateEvent_t event{};
    RZ_Evt_ActivateEvent_Initialize(&event);
    // Both kinds of active box offer the listener interface even without a handler, and answer 0
    // for an event nobody processed.
    for (RZ_LMgr_Box_t* box : {link, form}) {
        RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(RZ_LMgr_IEventListener_ProcessEvent(listener, &event.super), 0);
    }
    // An active box owns its handler.
    RZ_Uint32 events = 0;
    // The test keeps no pointer to the handler and deletes just the box, which is what ownership
    // by the box allows.
    auto* owning = static_cast<RZ_LMgr_Box_t*>(
        RZ_Object_New(&RZ_LMgr_ActiveBox_Class, RZ_Uint16{1}, NewHandler(&events)));
    RZ_Object_t* listener = RZ_Object_QuerySecondary(owning, &RZ_LMgr_IEventListener_Class);
    EXPECT_EQ(RZ_LMgr_IEventListener_ProcessEvent(listener, &event.super), 1);
    EXPECT_EQ(events, 1u);
    for (void* box : {static_cast<void*>(link), static_cast<void*>(form), static_cast<void*>(owning)})
        RZ_Object_Delete(box);
}

TEST_F(Containers, AnEmptyBoxIsOfItsSpecifiedSize) {
    RZ_LMgr_EmptyBox_t* empty = RZ_LMgr_EmptyBox_New(0);
    RZ_LMgr_Box_t* box = &empty->super;
    Px(box, RZ_CSS_PROP_WIDTH, 20);
    RZ_LMgr_Size_t size{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(box, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 20);
    // No height was set and the box has no content to measure, so the height is 0. The width alone
    // is enough for the size to count as fixed.
    EXPECT_EQ(size.height, 0);
    EXPECT_TRUE(RZ_LMgr_Box_HasFixedContentSize(box));
    RZ_Object_Delete(box);
}

TEST_F(Containers, HiddenOverflowKeepsChildrenInside) {
    RZ_LMgr_Box_t* inside = Rgb(Empty(4, 4), RZ_CSS_PROP_BACKGROUND_COLOR, 0x010101);
    RZ_LMgr_Box_t* outside = Rgb(Empty(4, 4), RZ_CSS_PROP_BACKGROUND_COLOR, 0x020202);
    RZ_LMgr_Box_t* box = Container({inside, outside});
    Add(root(), {box});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    // Frames are set by hand after formatting, since formatting computes its own. The box covers 0
    // to 10; one child at 2 to 6 fits, the other at 30 to 34 lies beyond its right edge.
    box->frame = {0, 0, 10, 10};
    inside->frame = {2, 2, 4, 4};
    outside->frame = {30, 2, 4, 4};
    // The clip is wide enough for both children, so a child missing from the log was left out
    // because of the box's overflow and not because of the clip.
    const RZ_GDI_Rectangle_t clip{0, 0, 120, 160};
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_RenderBox(box, dc(), &clip, nullptr, 0), RZ_STAT_SUCCESS);
    // One entry per child background; the container has no background and adds none. Overflow is
    // visible by default, so the outside child is drawn too.
    EXPECT_EQ(tree_.drawn.size(), 2u);
    // The property is changed without formatting again, so the frames set above stay and rendering
    // alone has to drop the outside child.
    Kw(box, RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_HIDDEN);
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_RenderBox(box, dc(), &clip, nullptr, 0), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.drawn.size(), 1u);
    EXPECT_NE(tree_.drawn[0].find("010101"), std::string::npos);
}

}  // namespace

}  // namespace container_test
