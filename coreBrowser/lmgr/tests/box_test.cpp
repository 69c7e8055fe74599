// Boxes and property lists: storage and ownership of values, lookup with
// `inherit`, inherited properties and anonymous boxes, relative units
// resolved to pixels, text decoration, the box's font, the default box
// operations and the tree operations.
#include "host/fatal.h"
#include "layout_fixture.h"
#include "rz_lmgr.h"
#include "rzx_mem_ujx.h"

namespace box_test {

namespace {

using namespace lt;

// Builds small boxes and trees by hand and checks what a lookup, a change of value or a tree
// operation answers, mostly without a layout run. Values go in through RZ_LMgr_Box_SetProperty or
// short fixture helpers and are read back at several levels: the stored entry, the list, the box
// with inheritance, and the value resolved to pixels. Ownership is checked with counted objects,
// whose destructor raises a counter local to the test. Two tests compare a quick lookup with a
// slower reference, and two make the heap read as exhausted. Boxes hung under root() are left to
// the fixture, while loose ones are deleted by the test itself.
class Boxes : public LayoutTest {};

// An object whose deletion is counted.
struct Counted {
    // Has to stay the first member: the object system hands out RZ_Object_t pointers, and both
    // NewCounted and CountedDestruct cast them straight to Counted.
    RZ_Object_Core_t core;
    // Not owned. It points at an int of the test, which must outlive the object because the
    // destructor writes through it.
    int* deleted;
};
// Adds one to the test's counter for each destruction, so a double deletion shows as a count too
// high and a forgotten one as a count too low.
void CountedDestruct(RZ_Object_t* object) { ++*reinterpret_cast<Counted*>(object)->deleted; }
const RZ_Object_DynamicClass_t kCounted = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(Counted), nullptr,
    CountedDestruct};
Counted* NewCounted(int* deleted) {
    auto* c = static_cast<Counted*>(RZ_Object_New(&kCounted));
    // The counter is attached only after RZ_Object_New has returned. It must be set before the
    // object can be deleted, since CountedDestruct dereferences it unconditionally.
    c->deleted = deleted;
    return c;
}

// The box has no parent and, with capacity 0, no property list either, so every lookup has to cope
// with both being absent.
TEST_F(Boxes, AnEmptyBoxAnswersNothingAndIsEightByEight) {
    RZ_LMgr_Box_t* box = RZ_LMgr_Box_New(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->propList, nullptr);
    RZ_LMgr_PropertyValue_t v{};
    for (RZ_Uint16 token : {RZ_CSS_PROP_COLOR, RZ_CSS_PROP_WIDTH, RZ_CSS_PROP_DISPLAY, RZ_CSS_PROP_FONT_OBJECT}) {
        EXPECT_EQ(RZ_LMgr_Box_GetProperty(box, token, &v), RZ_STAT_NOT_FOUND);
        EXPECT_EQ(RZ_LMgr_Box_GetRawProperty(box, token, &v), RZ_STAT_NOT_FOUND);
        EXPECT_EQ(RZ_LMgr_Box_GetStoredProperty(box, token, &v), RZ_STAT_NOT_FOUND);
    }
    // With no list at all, removing counts as done. Once a list exists, a missing entry gives
    // RZ_STAT_NOT_FOUND instead, as the ownership test below shows.
    EXPECT_EQ(RZ_LMgr_Box_RemoveProperty(box, RZ_CSS_PROP_COLOR), RZ_STAT_SUCCESS);
    RZ_LMgr_Size_t size{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(box, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 8);
    // Resize takes the minimum content size into the frame, so the width becomes 8.
    ASSERT_EQ(RZ_LMgr_Box_Resize(box), RZ_STAT_SUCCESS);
    EXPECT_EQ(box->frame.width, 8);
    EXPECT_FALSE(RZ_LMgr_Box_HasFixedContentSize(box));
    EXPECT_EQ(RZ_LMgr_Box_Constrain(box, 4), RZ_STAT_LMGR_NOT_CONSTRAINED);
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(box), 8);
    EXPECT_EQ(RZ_LMgr_Box_Clone(box), nullptr);
    // Shift adds to the position and may take it below zero: from (0,0) by (3,-2) the frame ends
    // at x 3, y -2.
    ASSERT_EQ(RZ_LMgr_Box_Shift(box, 3, -2), RZ_STAT_SUCCESS);
    EXPECT_EQ(box->frame.x, 3);
    EXPECT_EQ(box->frame.y, -2);
    // A capacity at construction makes the list at once.
    RZ_LMgr_Box_t* listed = RZ_LMgr_Box_New(3);
    EXPECT_NE(listed->propList, nullptr);
    RZ_Object_Delete(listed);
    RZ_Object_Delete(box);
}

// Tries the default split at the edge of the width. A 50 pixel box fits into 50, giving status 1,
// but not into 49, giving RZ_STAT_LMGR_SPLIT. At 40 pixels the line start and no-wrap flags each
// turn the split into status 1, while RZ_LMGR_SPLIT_NO_BREAK_BEFORE changes nothing.
TEST_F(Boxes, DefaultSplitOfAFiftyPixelBox) {
    RZ_LMgr_Box_t* box = RZ_LMgr_Box_New(0);
    box->frame.width = 50;
    struct Case {
        RZ_Int16 space;
        RZ_Uint8 flags;
        RZ_Status_t status;
    };
    const Case cases[] = {{40, 0, RZ_STAT_LMGR_SPLIT}, {40, RZ_LMGR_SPLIT_NO_BREAK_BEFORE, RZ_STAT_LMGR_SPLIT},
                          {40, RZ_LMGR_SPLIT_AT_LINE_START, 1}, {40, RZ_LMGR_SPLIT_NO_WRAP, 1},
                          {50, 0, 1},                            {49, 0, RZ_STAT_LMGR_SPLIT}};
    for (const Case& c : cases) {
        // Starts out as the box, not null, so the check below proves that Split itself writes null
        // in every case, whether it answers a split or not.
        RZ_LMgr_Box_t* out = box;
        EXPECT_EQ(RZ_LMgr_Box_Split(box, c.space, &out, c.flags), c.status) << c.space << " " << int(c.flags);
        EXPECT_EQ(out, nullptr);
    }
    RZ_Object_Delete(box);
}

// Follows three owned objects and one shared one through setting, replacing, removing and the
// deletion of the box, with the counter checked after the steps that matter.
TEST_F(Boxes, OwnedObjectsAreDeletedOnceAndNotOwnedOnesNever) {
    int deleted = 0;
    RZ_LMgr_Box_t* box = RZ_LMgr_Box_New(0);
    Counted* a = NewCounted(&deleted);
    Counted* b = NewCounted(&deleted);
    ASSERT_EQ(RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, a)),
              RZ_STAT_SUCCESS);
    // The same object again is kept.
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, a));
    EXPECT_EQ(deleted, 0);
    // Another object replaces and deletes the first.
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, b));
    // Setting `a` a second time must not delete it, or the list would hold a dead pointer. Only
    // the change from `a` to `b` deletes `a`, which brings the count to 1.
    EXPECT_EQ(deleted, 1);
    RZ_LMgr_PropertyValue_t v{};
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_FONT_FAMILY, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Text);
    EXPECT_EQ(v.value.object, b);
    // A value with bit 7 is not the list's: read back without the bit.
    Counted* c = NewCounted(&deleted);
    // The not-owned bit travels in the type of the value, so whoever sets the value decides
    // whether the list deletes the object later.
    RZ_LMgr_PropertyValue_t shared = RZ_CSS_Value_Object(RZ_CSS_ValueType_Image | RZ_CSS_VALUE_NOT_OWNED, c);
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_LIST_STYLE_IMAGE, &shared);
    ASSERT_EQ(RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_LIST_STYLE_IMAGE, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Image);
    RZ_LMgr_PropertyValue_t full{};
    // Reading the list directly keeps the ownership bit that the box lookup strips. Code that must
    // know who deletes an object has to ask the list.
    RZ_LMgr_PropertyList_Get(box->propList, RZ_CSS_PROP_LIST_STYLE_IMAGE, &full);
    EXPECT_EQ(full.type, RZ_CSS_ValueType_Image | RZ_CSS_VALUE_NOT_OWNED);
    // Removing an owned object deletes it; a missing entry is 20.
    EXPECT_EQ(RZ_LMgr_Box_RemoveProperty(box, RZ_CSS_PROP_FONT_FAMILY), RZ_STAT_SUCCESS);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(RZ_LMgr_Box_RemoveProperty(box, RZ_CSS_PROP_FONT_FAMILY), RZ_STAT_NOT_FOUND);
    // A third owned object is stored just to see it go with the box: `a` and `b` make 2, this one
    // makes 3.
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, NewCounted(&deleted)));
    RZ_Object_Delete(box);
    EXPECT_EQ(deleted, 3);  // the owned one went with the box, the shared one did not
    // Still alive after the box is gone, so the test has to delete the shared object itself.
    RZ_Object_Delete(c);
}

// The copy points to the same object as the original, so only one of the two lists may be its
// owner.
TEST_F(Boxes, AClonedListAnswersTheSameAndSharesItsObjects) {
    int deleted = 0;
    RZ_LMgr_Box_t* box = RZ_LMgr_Box_New(0);
    Px(box, RZ_CSS_PROP_WIDTH, 30);
    Rgb(box, RZ_CSS_PROP_COLOR, 0x112233);
    Counted* object = NewCounted(&deleted);
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, object));
    RZ_LMgr_PropertyList_t* copy = RZ_LMgr_PropertyList_Clone(box->propList);
    ASSERT_NE(copy, nullptr);
    RZ_LMgr_PropertyValue_t v{};
    ASSERT_EQ(RZ_LMgr_PropertyList_Get(copy, RZ_CSS_PROP_WIDTH, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.integer, 30);
    ASSERT_EQ(RZ_LMgr_PropertyList_Get(copy, RZ_CSS_PROP_COLOR, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.bits, 0x112233u);
    ASSERT_EQ(RZ_LMgr_PropertyList_Get(copy, RZ_CSS_PROP_FONT_FAMILY, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.object, object);
    // The clone marks its object as not owned, although the original entry was set as owned. That
    // is why deleting the copy leaves the counter at 0.
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Text | RZ_CSS_VALUE_NOT_OWNED);
    ASSERT_EQ(RZ_LMgr_PropertyList_Get(copy, RZ_CSS_PROP_BOX_FLAGS, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Integer);
    EXPECT_EQ(v.value.integer, 1);
    RZ_Object_Delete(copy);
    EXPECT_EQ(deleted, 0);
    // Clearing deletes nothing either.
    RZ_LMgr_PropertyList_Clear(box->propList);
    EXPECT_EQ(RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_WIDTH, &v), RZ_STAT_NOT_FOUND);
    RZ_Object_Delete(box);
    EXPECT_EQ(deleted, 0);
    RZ_Object_Delete(object);
}

// A box's list is read in place; the map's own lookup is the reference.
TEST_F(Boxes, TheListsLookupInPlaceAnswersAsTheMapsLookup) {
    RZ_LMgr_SimplePropertyList_t* list = RZ_LMgr_SimplePropertyList_New(2, 3);
    ASSERT_NE(list, nullptr);
    // Tokens whose low and high bytes order them differently than their values.
    const RZ_Uint16 tokens[] = {0x0001, 0x0100, 0x00FF, 0xFF00, 0x0102, 0x0201, 0x7F80, 0x807F, 0x0003, 0x0300,
                                0x1234, 0x3412, 0xFFFF, 0x0000, 0x00FE, 0xFE00};
    // Only every second token is stored, with the values 1, 3, 5 and so on up to 15. Most of the
    // tokens left out are byte-swapped twins of stored ones: 0x0102 is set to 5 while 0x0201 stays
    // absent, so a lookup that mixes up the byte order finds an entry where there is none.
    for (std::size_t i = 0; i < std::size(tokens); i += 2) {
        const RZ_LMgr_PropertyValue_t value = RZ_CSS_Value_Integer(static_cast<RZ_Int32>(i + 1));
        ASSERT_EQ(RZ_LMgr_PropertyList_Set(&list->super, tokens[i], &value), RZ_STAT_SUCCESS);
    }
    int mismatches = 0;
    // The counter is wider than a token on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (std::uint32_t token = 0; token <= 0xFFFF; ++token) {
        const auto t = static_cast<RZ_Uint16>(token);
        RZ_LMgr_PropertyValue_t inPlace{}, viaMap{};
        const RZ_Status_t a = RZ_LMgr_PropertyList_Get(&list->super, t, &inPlace);
        const RZ_Status_t b = RZ_ADT_Map_Get(list->map, &t, &viaMap);
        // Only success against failure is compared, not the exact status. Value and type count
        // only when both lookups find the token, and after ten reported tokens further mismatches
        // are merely counted.
        if ((a == RZ_STAT_SUCCESS) != (b == RZ_STAT_SUCCESS) ||
            (a == RZ_STAT_SUCCESS && (inPlace.value.integer != viaMap.value.integer || inPlace.type != viaMap.type)))
            if (++mismatches <= 10) ADD_FAILURE() << std::hex << "token " << token;
    }
    EXPECT_EQ(mismatches, 0);
    RZ_Object_Delete(list);
}

// One chain of three boxes, changed step by step, so each expectation builds on the values set
// before it.
TEST_F(Boxes, InheritanceThroughAncestorsInheritAndAnonymousBoxes) {
    RZ_LMgr_Box_t* grandparent = Flow();
    RZ_LMgr_Box_t* parent = Flow();
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(grandparent, {parent});
    Add(parent, {box});
    Add(root(), {grandparent});
    Rgb(grandparent, RZ_CSS_PROP_COLOR, 0xABCDEF);
    Rgb(grandparent, RZ_CSS_PROP_BACKGROUND_COLOR, 0x123456);
    RZ_Uint32 c = 0;
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &c), RZ_STAT_SUCCESS);
    // The colour is two levels up; the parent holds none and is simply passed through.
    EXPECT_EQ(c, 0xABCDEFu);
    // Not inherited: not found, unless the box asks with `inherit`, which
    // goes one level at a time.
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_ValueType_Color, &c),
              RZ_STAT_NOT_FOUND);
    // The box now asks its parent, but the parent has no value and does not ask further, so the
    // answer is still not found. Only when the parent also says `inherit` does the request reach
    // 0x123456 in the grandparent.
    Kw(box, RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_KW_INHERIT);
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_ValueType_Color, &c),
              RZ_STAT_NOT_FOUND);
    Kw(parent, RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_KW_INHERIT);
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_ValueType_Color, &c),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(c, 0x123456u);
    // An exact type is asked for: a colour is no keyword.
    RZ_Uint32 token = 77;
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Token, &token), RZ_STAT_NOT_FOUND);
    // A lookup that fails on the type leaves the caller's variable alone, so a default put there
    // beforehand survives.
    EXPECT_EQ(token, 77u);
    // An anonymous parent is passed over: its own value is not inherited.
    Int(parent, RZ_CSS_PROP_ANONYMOUS, 1);
    Rgb(parent, RZ_CSS_PROP_COLOR, 0x00FF00);
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &c), RZ_STAT_SUCCESS);
    // The anonymous parent's 0x00FF00 is skipped and the grandparent's 0xABCDEF is found instead.
    EXPECT_EQ(c, 0xABCDEFu);
    // ... but the anonymous box itself sees its own value.
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(parent, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &c), RZ_STAT_SUCCESS);
    EXPECT_EQ(c, 0x00FF00u);
}

// A token that no property list holds is answered at once: after sets,
// replacements, removals, clears, clones and deleted lists, every list
// answers as its map and every box as the full walk up the tree, with
// broken `anonymous` values among the boxes.
TEST_F(Boxes, TokensNoListHoldsAnswerAsTheMapAndTheWalk) {
    // The mix matters: inherited and non-inherited tokens, the decoration with its own rule, and
    // `anonymous` itself, so that the random steps also change which parents are passed over.
    const RZ_Uint16 tokens[] = {RZ_CSS_PROP_TEXT_TRANSFORM, RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_PROP_DIRECTION,
                                RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_PROP_BACKGROUND_COLOR, RZ_CSS_PROP_ANONYMOUS,
                                RZ_CSS_PROP_TEXT_INDENT};
    // Any value may land on any token. On `anonymous`, integer 1 is the proper mark, while integer
    // 2, a colour or a keyword gives the broken marks the lookups must treat alike.
    const RZ_LMgr_PropertyValue_t values[] = {RZ_CSS_Value_Token(RZ_CSS_KW_PRE), RZ_CSS_Value_Token(RZ_CSS_KW_INHERIT),
                                              RZ_CSS_Value_Integer(1), RZ_CSS_Value_Integer(2),
                                              RZ_CSS_Value_Color(0x123456), RZ_CSS_Value_Px(4)};
    RZ_LMgr_Box_t* boxes[4] = {Flow(), Flow(), Flow(), Text(u"x")};
    Add(boxes[0], {boxes[1]});
    Add(boxes[1], {boxes[2]});
    Add(boxes[2], {boxes[3]});
    Add(root(), {boxes[0]});
    // Clones owned by the test, at most four at a time. They outlive changes to the boxes they
    // came from, so a token may be held by a clone alone.
    std::vector<RZ_LMgr_PropertyList_t*> loose;
    std::uint32_t seed = 4711;
    const auto next = [&seed](std::uint32_t n) {
        // A generator with a fixed seed repeats the same steps on every run, so a reported step
        // number can be reproduced. The upper bits are used because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto check = [&](int step) {
        for (RZ_LMgr_Box_t* box : boxes)
            for (RZ_Uint16 token : tokens) {
                // Both results start from the same odd value, so a lookup that fails but still
                // writes something differs from one that leaves its output alone.
                RZ_LMgr_PropertyValue_t fast = RZ_CSS_Value_Px(-7), walk = RZ_CSS_Value_Px(-7);
                const unsigned long reports = host::assert_report_count();
                const RZ_Status_t a = RZ_LMgr_Box_GetProperty(box, token, &fast);
                const unsigned long fastReports = host::assert_report_count() - reports;
                const RZ_Status_t b = RZ_LMgr_Box_GetPropertyByWalk(box, token, &walk);
                EXPECT_EQ(a, b) << "step " << step << " token " << token;
                // Both ways must raise equally many assertion reports. With a count of 5 at the
                // start, 7 after the quick lookup and 9 after the walk, each raised 2.
                EXPECT_EQ(fastReports, host::assert_report_count() - reports - fastReports) << "step " << step;
                EXPECT_EQ(fast.type, walk.type) << "step " << step << " token " << token;
                EXPECT_EQ(fast.value.bits, walk.value.bits) << "step " << step << " token " << token;
                RZ_Int32 bits = -1, walkBits = 0;
                RZ_LMgr_Box_GetTextDecoration(box, &bits);
                // Works out the expected decoration by hand from stored values. Integers are
                // combined with OR; a `none` ends the walk before anything above it counts, and
                // other kinds of value, `inherit` included, add nothing.
                for (RZ_LMgr_Box_t* up = box; up;) {
                    RZ_LMgr_PropertyValue_t own{};
                    if (RZ_LMgr_Box_GetStoredProperty(up, RZ_CSS_PROP_TEXT_DECORATION, &own) == RZ_STAT_SUCCESS) {
                        if (own.type == RZ_CSS_ValueType_Token && own.value.bits == RZ_CSS_KW_NONE) break;
                        if (own.type == RZ_CSS_ValueType_Integer) walkBits |= own.value.integer;
                    }
                    RZ_LMgr_Box_t* parent = up->parent ? &up->parent->super : nullptr;
                    RZ_LMgr_PropertyValue_t anonymous{};
                    // A parent marked with integer 1 is passed over, but only that one: the box
                    // above it counts even if it is anonymous too. Any other stored mark ends the
                    // walk.
                    if (parent && RZ_LMgr_Box_GetStoredProperty(parent, RZ_CSS_PROP_ANONYMOUS, &anonymous) ==
                                      RZ_STAT_SUCCESS) {
                        if (!(anonymous.type == RZ_CSS_ValueType_Integer && anonymous.value.integer == 1)) break;
                        parent = parent->parent ? &parent->parent->super : nullptr;
                    }
                    up = parent;
                }
                EXPECT_EQ(bits, walkBits) << "step " << step;
            }
        std::vector<RZ_LMgr_PropertyList_t*> lists = loose;
        for (RZ_LMgr_Box_t* box : boxes)
            if (box->propList) lists.push_back(box->propList);
        for (RZ_LMgr_PropertyList_t* list : lists)
            for (RZ_Uint16 token : tokens) {
                RZ_LMgr_PropertyValue_t got{}, want{};
                const RZ_Status_t a = RZ_LMgr_PropertyList_Get(list, token, &got);
                RZ_Uint16 key = token;
                const RZ_Status_t b =
                    RZ_ADT_Map_Get(reinterpret_cast<RZ_LMgr_SimplePropertyList_t*>(list)->map, &key, &want);
                EXPECT_EQ(a == RZ_STAT_SUCCESS, b == RZ_STAT_SUCCESS) << "step " << step << " token " << token;
                if (a == RZ_STAT_SUCCESS && b == RZ_STAT_SUCCESS) EXPECT_EQ(got.value.bits, want.value.bits);
            }
    };
    // Nothing holds these tokens yet: the lists and boxes answer at once.
    RZ_LMgr_PropertyValue_t none{};
    EXPECT_EQ(RZ_LMgr_Box_GetProperty(boxes[3], RZ_CSS_PROP_TEXT_TRANSFORM, &none), RZ_STAT_NOT_FOUND);
    // Step -1 in a failure message means the state before the first random change.
    check(-1);
    for (int step = 0; step < 400; ++step) {
        RZ_LMgr_Box_t* box = boxes[next(4)];
        const RZ_Uint16 token = tokens[next(std::size(tokens))];
        // Out of eight draws, three set a value, two remove one, one may clear, one clones and one
        // deletes the newest clone. A clear needs a second draw of one in three, so it comes about
        // once in 24 steps and the lists have time to fill.
        switch (next(8)) {
            case 0:
            case 1:
            case 2:
                RZ_LMgr_Box_SetProperty(box, token, values[next(std::size(values))]);
                break;
            case 3:
            case 4:
                RZ_LMgr_Box_RemoveProperty(box, token);
                break;
            case 5:
                if (box->propList && next(3) == 0) RZ_LMgr_PropertyList_Clear(box->propList);
                break;
            case 6:
                if (box->propList && loose.size() < 4) {
                    if (RZ_LMgr_PropertyList_t* copy = RZ_LMgr_PropertyList_Clone(box->propList)) loose.push_back(copy);
                }
                break;
            default:
                if (!loose.empty()) {
                    // The box a clone was made from may still hold the same tokens, so deleting
                    // the clone must not make them count as held by no list.
                    RZ_Object_Delete(loose.back());
                    loose.pop_back();
                }
                break;
        }
        check(step);
    }
    for (RZ_LMgr_PropertyList_t* list : loose) RZ_Object_Delete(list);
    RZ_Object_Delete(boxes[0]);
}

// Frame widths are written by hand, not by a layout run, so each percentage has a known base: 200
// pixels for the flow, 120 for the root.
TEST_F(Boxes, RelativeUnitsResolveOnEveryLookup) {
    RZ_LMgr_Box_t* flow = Flow();
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(flow, {box});
    Add(root(), {flow});
    ASSERT_EQ(RZ_LMgr_RootBox_Initialize(tree_.root), RZ_STAT_SUCCESS);
    root()->frame.width = 120;
    flow->frame.width = 200;
    Px(flow, RZ_CSS_PROP_FONT_SIZE, 12);
    struct Case {
        RZ_Uint16 token;
        RZ_LMgr_PropertyValue_t value;
        RZ_Status_t status;
        RZ_Int32 px;
    };
    // Each row is one value and its pixels. 150% of the flow's font size 12 is 18, and 10% of
    // width 200 is 20. An ex is half the font height, so 1.5 ex is 7.5 and becomes 7, while -1.55
    // em is -15.5 and becomes -15: fractions are cut towards zero. Centimetres, points and inches
    // are not resolved.
    const Case cases[] = {
        {RZ_CSS_PROP_FONT_SIZE, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 150), RZ_STAT_SUCCESS, 18},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 50), RZ_STAT_SUCCESS, 100},
        {RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 10), RZ_STAT_SUCCESS, 20},
        {RZ_CSS_PROP_TEXT_INDENT, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 2.5f), RZ_STAT_SUCCESS, 5},
        // The font is 10 pixels high.
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Float(RZ_CSS_ValueType_Em, 1.5f), RZ_STAT_SUCCESS, 15},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Float(RZ_CSS_ValueType_Ex, 1.5f), RZ_STAT_SUCCESS, 7},
        {RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_Value_Float(RZ_CSS_ValueType_Em, -1.55f), RZ_STAT_SUCCESS, -15},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Float(RZ_CSS_ValueType_Cm, 2), RZ_STAT_NOT_FOUND, 0},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Float(RZ_CSS_ValueType_Pt, 2), RZ_STAT_NOT_FOUND, 0},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Float(RZ_CSS_ValueType_In, 2), RZ_STAT_NOT_FOUND, 0},
        // The flow has no height: a percentage height is absent.
        {RZ_CSS_PROP_HEIGHT, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 50), RZ_STAT_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        RZ_LMgr_Box_SetProperty(box, c.token, c.value);
        // The unlikely start value shows that a failed lookup leaves the output untouched.
        RZ_Int32 px = -999;
        EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, c.token, RZ_CSS_ValueType_Px, &px), c.status) << c.token;
        if (c.status == RZ_STAT_SUCCESS) EXPECT_EQ(px, c.px) << c.token;
        else EXPECT_EQ(px, -999);
        // Takes the value away again, so that no later row is resolved with an earlier one still
        // on the box.
        RZ_LMgr_Box_RemoveProperty(box, c.token);
    }
    // A percentage of another property stays a percentage.
    Pct(box, RZ_CSS_PROP_LINE_HEIGHT, 120);
    RZ_LMgr_PropertyValue_t v{};
    ASSERT_EQ(RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_LINE_HEIGHT, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.type, RZ_CSS_ValueType_Percentage);
    // With a height the percentage follows it.
    Px(flow, RZ_CSS_PROP_HEIGHT, 40);
    Pct(box, RZ_CSS_PROP_HEIGHT, 50);
    RZ_Int32 px = 0;
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_HEIGHT, RZ_CSS_ValueType_Px, &px), RZ_STAT_SUCCESS);
    EXPECT_EQ(px, 20);
    // Values follow the flow's current width.
    Pct(box, RZ_CSS_PROP_WIDTH, 50);
    // The stored 50% is untouched, yet the answer goes from the old width's 100 to 40: the pixels
    // are worked out at each lookup and not kept.
    flow->frame.width = 80;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_WIDTH, RZ_CSS_ValueType_Px, &px);
    EXPECT_EQ(px, 40);
    // A flow of zero width is passed over: the root's width is the base.
    flow->frame.width = 0;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_WIDTH, RZ_CSS_ValueType_Px, &px);
    EXPECT_EQ(px, 60);
}

// Where no base exists, the lookup still succeeds: a width becomes 0, but a font size becomes 1
// pixel. Adding a parent without a font size does not change that; with 12 on the parent, 150%
// gives 18.
TEST_F(Boxes, PercentagesWithoutAFlowOrAParentSize) {
    RZ_LMgr_Box_t* lone = Text(u"x");
    Pct(lone, RZ_CSS_PROP_WIDTH, 50);
    Pct(lone, RZ_CSS_PROP_FONT_SIZE, 150);
    RZ_Int32 px = -1;
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(lone, RZ_CSS_PROP_WIDTH, RZ_CSS_ValueType_Px, &px), RZ_STAT_SUCCESS);
    EXPECT_EQ(px, 0);
    // No parent size: 1 pixel.
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(lone, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px, &px), RZ_STAT_SUCCESS);
    EXPECT_EQ(px, 1);
    RZ_LMgr_Box_t* parent = Container({lone});
    EXPECT_EQ(RZ_LMgr_Box_GetPropertyValue(lone, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px, &px), RZ_STAT_SUCCESS);
    EXPECT_EQ(px, 1);
    Px(parent, RZ_CSS_PROP_FONT_SIZE, 12);
    RZ_LMgr_Box_GetPropertyValue(lone, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_ValueType_Px, &px);
    EXPECT_EQ(px, 18);
    RZ_Object_Delete(parent);
}

// A `none` cuts off what lies above it, not what lies below. On the middle box it drops the outer
// blink but keeps the inner underline; on the text box itself it leaves 0.
TEST_F(Boxes, TextDecorationAddsUpToANone) {
    RZ_LMgr_Box_t* outer = Flow();
    RZ_LMgr_Box_t* middle = Container();
    RZ_LMgr_Box_t* inner = Container();
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(outer, {middle});
    Add(middle, {inner});
    Add(inner, {box});
    Add(root(), {outer});
    Int(outer, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_BLINK);
    Int(inner, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_UNDERLINE);
    RZ_Int32 bits = -1;
    RZ_LMgr_Box_GetTextDecoration(box, &bits);
    EXPECT_EQ(bits, RZ_CSS_DECORATION_BLINK | RZ_CSS_DECORATION_UNDERLINE);
    Kw(middle, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_KW_NONE);
    RZ_LMgr_Box_GetTextDecoration(box, &bits);
    EXPECT_EQ(bits, RZ_CSS_DECORATION_UNDERLINE);
    Kw(box, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_KW_NONE);
    RZ_LMgr_Box_GetTextDecoration(box, &bits);
    EXPECT_EQ(bits, 0);
}

TEST_F(Boxes, FontsFromTheFontProperties) {
    RZ_LMgr_Box_t* plain = Flow();
    RZ_LMgr_Box_t* styled = Flow();
    RZ_LMgr_Box_t* inner = Text(u"x");
    Add(styled, {inner});
    Add(root(), {plain, styled});
    Px(root(), RZ_CSS_PROP_FONT_SIZE, 16);
    Kw(styled, RZ_CSS_PROP_FONT_STYLE, RZ_CSS_KW_OBLIQUE);
    Int(styled, RZ_CSS_PROP_FONT_WEIGHT, 700);
    Kw(styled, RZ_CSS_PROP_FONT_VARIANT, RZ_CSS_KW_SMALL_CAPS);
    // The root always gets a font of its own; a box without a font property
    // uses its ancestor's.
    ASSERT_EQ(RZ_LMgr_Box_ApplyFontProperties(root()), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_LMgr_Box_ApplyFontProperties(plain), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_LMgr_Box_ApplyFontProperties(styled), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_LMgr_Box_ApplyFontProperties(inner), RZ_STAT_SUCCESS);
    // Four boxes, two fonts: one for the root and one for the styled flow. The plain flow and the
    // inner text make none.
    EXPECT_EQ(tree_.dc->fonts, 2u);
    auto* rootFont = reinterpret_cast<TestFont*>(RZ_LMgr_Box_GetFont(root()));
    ASSERT_NE(rootFont, nullptr);
    EXPECT_EQ(rootFont->size, 16);
    EXPECT_EQ(rootFont->style, RZ_GDI_FONT_NORMAL);
    EXPECT_EQ(rootFont->weight, 400);
    EXPECT_EQ(RZ_LMgr_Box_GetFont(plain), &rootFont->super);
    auto* own = reinterpret_cast<TestFont*>(RZ_LMgr_Box_GetFont(styled));
    ASSERT_NE(&own->super, &rootFont->super);
    EXPECT_EQ(own->size, 16);  // inherited
    EXPECT_EQ(own->style, RZ_GDI_FONT_OBLIQUE);
    EXPECT_EQ(own->weight, 700);
    EXPECT_EQ(own->variant, RZ_GDI_VARIANT_SMALL_CAPS);
    EXPECT_EQ(RZ_LMgr_Box_GetFont(inner), &own->super);
    // Once made, the font stays.
    ASSERT_EQ(RZ_LMgr_Box_ApplyFontProperties(styled), RZ_STAT_SUCCESS);
    // The count is still 2, so applying the properties again reuses the font already made for the
    // box.
    EXPECT_EQ(tree_.dc->fonts, 2u);
    // The fixture's font is 10 pixels high although its size is 16, so height and size must not be
    // taken for one another. The ex height is half of it, 5.
    EXPECT_EQ(RZ_LMgr_Box_GetFontHeight(inner), 10);
    EXPECT_EQ(RZ_LMgr_Box_GetExHeight(inner), 5);
    // The device context's font is set back after the height is read.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetFont(dc()), nullptr);
    // Without a root box there is no height.
    RZ_LMgr_Box_t* lone = Text(u"y");
    EXPECT_EQ(RZ_LMgr_Box_GetFontHeight(lone), 0);
    EXPECT_EQ(RZ_LMgr_Box_GetFont(lone), nullptr);
    RZ_Object_Delete(lone);
}

// A list keeps each value's word and type (not its padding) in its entries,
// across the entry array's growth; a list whose entry array cannot be made
// is not made and leaves no memory in use.
TEST_F(Boxes, AListKeepsEveryKindOfValueAndIsNotMadeWithoutItsEntries) {
    // The values are chosen for their bits: negative numbers, the lowest 32-bit integer, a
    // fraction and a pointer would show a conversion or a cut on the way in or out.
    int deleted = 0;
    Counted* object = NewCounted(&deleted);
    const struct {
        RZ_Uint16 token;
        RZ_LMgr_PropertyValue_t value;
    } cases[] = {
        {RZ_CSS_PROP_WIDTH, RZ_CSS_Value_Px(-7)},
        {RZ_CSS_PROP_COLOR, RZ_CSS_Value_Color(0xFF007F)},
        {RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(0x1234)},
        {RZ_CSS_PROP_HEIGHT, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, 37.5f)},
        {RZ_CSS_PROP_FONT_OBJECT, RZ_CSS_Value_Object(RZ_CSS_ValueType_Object, object)},
        {RZ_CSS_PROP_FLOAT, RZ_CSS_Value_Integer(INT32_MIN)},
    };
    RZ_LMgr_Box_t* box = RZ_LMgr_Box_New(0);
    // Everything is stored before anything is read, so the first entries have lived through the
    // growth of the array by the time they are checked.
    for (const auto& c : cases) ASSERT_EQ(RZ_LMgr_Box_SetProperty(box, c.token, &c.value), RZ_STAT_SUCCESS);
    for (const auto& c : cases) {
        RZ_LMgr_PropertyValue_t got{};
        ASSERT_EQ(RZ_LMgr_PropertyList_Get(box->propList, c.token, &got), RZ_STAT_SUCCESS) << c.token;
        EXPECT_EQ(got.type, c.value.type) << c.token;
        EXPECT_EQ(got.value.object, c.value.value.object) << c.token;
    }
    RZ_Object_Delete(box);
    EXPECT_EQ(deleted, 1);

    // The list's block is served, its entry array is not.
    static int readings;
    readings = 0;
    // The first reading reports 40100 free bytes and every later one 0, so the first allocation
    // gets through and the second is refused.
    RZ_Mem_SetFreeBytesReaderForTest([]() -> RZ_Uint32 { return ++readings == 1 ? 40000 + 100 : 0; });
    RZ_Mem_ResetForTest();
    EXPECT_EQ(RZ_LMgr_SimplePropertyList_New(3, 2), nullptr);
    EXPECT_EQ(readings, 2);
    // The reader has to be put back before anything else allocates, or the empty heap would make
    // later code fail as well.
    RZ_Mem_SetFreeBytesReaderForTest(nullptr);
    RZ_Mem_ResetForTest();
}

// AddChild must secure room in the new parent before it takes the child from the old one. The
// other way round, a failed growth would leave the child with no parent at all.
TEST_F(Boxes, AChildThatCannotMoveForWantOfMemoryStaysWithItsParent) {
    RZ_LMgr_Box_t* from = Container({Text(u"a"), Text(u"b"), Text(u"c")});
    RZ_LMgr_Box_t* to = Container();  // no room for a child yet
    RZ_LMgr_Box_t* moving = Child(from, 1);
    // The heap reads as exhausted: the new parent's room cannot grow.
    RZ_Mem_SetFreeBytesReaderForTest([]() -> RZ_Uint32 { return 0; });
    RZ_Mem_ResetForTest();
    EXPECT_EQ(RZ_LMgr_ContainerBox_AddChild(AsContainer(to), moving), RZ_STAT_OUT_OF_MEMORY);
    RZ_Mem_SetFreeBytesReaderForTest(nullptr);
    RZ_Mem_ResetForTest();
    EXPECT_EQ(moving->parent, AsContainer(from));
    ASSERT_EQ(Count(from), 3);
    // The child is also still in the middle, at index 1, so the failed move did not reorder its
    // siblings.
    EXPECT_EQ(Child(from, 1), moving);
    EXPECT_EQ(Count(to), 0);
    // With memory it moves.
    ASSERT_EQ(RZ_LMgr_ContainerBox_AddChild(AsContainer(to), moving), RZ_STAT_SUCCESS);
    EXPECT_EQ(moving->parent, AsContainer(to));
    EXPECT_EQ(Count(from), 2);
    RZ_Object_Delete(from);
    RZ_Object_Delete(to);
}

// Uses a text in a link in a flow, first loose and then under the root, to show what depends on
// the ancestors.
TEST_F(Boxes, TreeOperations) {
    RZ_LMgr_Box_t* flow = Flow();
    RZ_LMgr_Box_t* link = Link({}, NewHandler());
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(link, {box});
    Add(flow, {link});
    EXPECT_EQ(RZ_LMgr_Box_GetRootBox(box), nullptr);  // not under a root yet
    EXPECT_EQ(RZ_LMgr_Box_NotifyRootBox(box), RZ_STAT_FAILURE);
    Add(root(), {flow});
    // Only the flow was attached, yet the text finds the root at once, since the answer comes from
    // following the parents.
    EXPECT_EQ(RZ_LMgr_Box_GetRootBox(box), tree_.root);
    EXPECT_EQ(RZ_LMgr_Box_GetRootBox(root()), tree_.root);
    // Ancestors with an interface: the box itself first.
    EXPECT_EQ(RZ_LMgr_Box_FindAncestorWithInterface(box, &RZ_LMgr_FlowBox_Class, true), reinterpret_cast<RZ_Object_t*>(flow));
    EXPECT_EQ(RZ_LMgr_Box_FindAncestorWithInterface(flow, &RZ_LMgr_FlowBox_Class, true), reinterpret_cast<RZ_Object_t*>(flow));
    // Not any: exactly that class.
    EXPECT_EQ(RZ_LMgr_Box_FindAncestorWithInterface(box, &RZ_LMgr_FlowBox_Class, false), nullptr);
    EXPECT_EQ(RZ_LMgr_Box_FindAncestorWithInterface(box, &RZ_LMgr_BidiFlowBox_Class, false),
              reinterpret_cast<RZ_Object_t*>(flow));
    RZ_Object_t* listener = RZ_LMgr_Box_FindAncestorWithInterface(box, &RZ_LMgr_IEventListener_Class, true);
    ASSERT_NE(listener, nullptr);
    // The interface found need not be the box's own pointer; RZ_Object_GetPrimary leads back from
    // it to the link.
    EXPECT_EQ(RZ_Object_GetPrimary(listener), reinterpret_cast<RZ_Object_t*>(link));
    // Refresh and notification reach the listener.
    EXPECT_EQ(RZ_LMgr_Box_Refresh(box), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.refreshed.size(), 1u);
    EXPECT_EQ(tree_.refreshed[0], box);
    EXPECT_EQ(RZ_LMgr_Box_NotifyRootBox(box), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.view->notifications, 1u);
    // Detaching takes the box out; deleting a child takes it out too.
    EXPECT_EQ(RZ_LMgr_Box_Detach(link), RZ_STAT_SUCCESS);
    EXPECT_EQ(link->parent, nullptr);
    EXPECT_EQ(Count(flow), 0);
    // Detaching a box that has no parent succeeds and changes nothing.
    EXPECT_EQ(RZ_LMgr_Box_Detach(link), RZ_STAT_SUCCESS);
    // Once detached, the link no longer belongs to the tree. Adding it back hands it and its text
    // to the fixture's cleanup again.
    Add(flow, {link});
    // A deleted child leaves its parent's list by itself, so the later deletion of the tree does
    // not meet a dangling pointer.
    RZ_Object_Delete(box);
    EXPECT_EQ(Count(link), 0);
}

}  // namespace

}  // namespace box_test
