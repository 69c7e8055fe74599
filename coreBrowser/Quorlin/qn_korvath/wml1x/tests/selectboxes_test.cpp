// The select step of the card's end: which select boxes, option boxes and
// option groups a select's placeholders become, their texts, the multiple
// flag, and the selects and options that stop the card's completion.
#include <gtest/gtest.h>

#include <string>

#include "box_test_support.h"
#include "rz_fbox_select.h"
#include "rz_text.h"
#include "rz_wml1x_select.h"
#include "rzx_mem_ujx.h"
#include "wml_test_support.h"

namespace selectboxes_test {

namespace {

// Adds nothing to the shared fixture; the class only gives these tests a suite name of their own.
class WmlSelectBoxes : public wmlt::WmlTest {};

// The cast gives the root as the box type that FindSelect and bxt::Shape take. A null root stays
// null, and FindSelect then finds nothing.
RZ_LMgr_Box_t* Root(bxt::Card& card) { return reinterpret_cast<RZ_LMgr_Box_t*>(card.root()); }

std::string TextOf(RZ_Text_Abstract_t* text) {
    if (!text) return "<none>";
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, 0, &count, &mustFree);
    std::string out;
    for (RZ_Text_Length_t i = 0; chars && i < count; ++i) out += chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?';
    // The text says through mustFree whether the buffer is the caller's. It is freed only then,
    // and after the loop has read it.
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

// Searches depth first and returns the first select box, so Describe sees just one select of a
// card. The class must match exactly; a box of a derived class is searched like any other box.
RZ_FBox_SelectBox_t* FindSelect(RZ_LMgr_Box_t* box) {
    if (!box) return nullptr;
    if (RZ_LMgr_Box_IsExactly(box, &RZ_FBox_SelectBox_Class)) return reinterpret_cast<RZ_FBox_SelectBox_t*>(box);
    for (RZ_Uint16 i = 0; i < bxt::ChildCount(box); ++i)
        if (RZ_FBox_SelectBox_t* found = FindSelect(bxt::Child(box, i))) return found;
    return nullptr;
}

// The caller passes the count because select boxes and group boxes each have their own count
// function, while the children of both are read through RZ_FBox_SelectBox_ChildOf. Options print
// as 'one' 'two', and a group as group 'L'['1'].
std::string Children(RZ_ADT_ResizableVector_t* children, RZ_Uint16 count) {
    std::string out;
    for (RZ_Uint16 i = 0; i < count; ++i) {
        RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(children, i);
        if (i) out += " ";
        if (RZ_Object_IsInstanceOf(child, &RZ_FBox_OptionBox_Class)) {
            out += "'" + TextOf(reinterpret_cast<RZ_FBox_OptionBox_t*>(child)->text) + "'";
        } else if (RZ_Object_IsInstanceOf(child, &RZ_FBox_OptGrpBox_Class)) {
            // A group can hold groups, so its children go through this same function. The brackets
            // keep the nesting visible, as in group 'out'[group 'in'['x']].
            auto* group = reinterpret_cast<RZ_FBox_OptGrpBox_t*>(child);
            out += "group '" + TextOf(group->label) + "'[" +
                   Children(group->children, RZ_FBox_OptGrpBox_GetChildCount(group)) + "]";
        } else {
            // A child of an unexpected class leaves a mark in the text, so the comparison fails
            // instead of passing over it.
            out += "?";
        }
    }
    return out;
}

// "name|title|multiple: children", or "-" without a select box.
std::string Describe(bxt::Card& card) {
    RZ_FBox_SelectBox_t* select = FindSelect(Root(card));
    if (!select) return "-";
    return TextOf(select->name) + "|" + TextOf(select->title) + "|" + std::to_string(select->multiple) + ": " +
           Children(select->children, RZ_FBox_SelectBox_GetChildCount(select));
}

// Each case is checked twice: the shape shows where the select lands in the paragraph and whether
// a break follows it, and the description shows what the select box holds. The shape alone prints
// just "select" whatever the options are.
TEST_F(WmlSelectBoxes, WhatASelectBecomes) {
    struct Case {
        const char* what;
        const char* select;
        const char* shape;
        const char* description;
    } cases[] = {
        {"options with texts", "<select name=\"s\" title=\"T\"><option value=\"1\">one</option><option>two</option>"
                               "</select>",
         "flow[flow['a' select br 'b']]", "s|T|0: 'one' 'two'"},
        {"only text: nothing shown", "<select name=\"s\">just text</select>", "flow[flow['a' 'b']]", "-"},
        {"title Red without text", "<select><option title=\"Red\"/><option/></select>",
         "flow[flow['a' select br 'b']]", " |<none>|0: 'Red' ' '"},
        {"content starting with an element takes the title",
         "<select name=\"s\"><option title=\"T\"><b>bold</b></option></select>", "flow[flow['a' select br 'b']]",
         "s|<none>|0: 'T'"},
        {"multiple true", "<select name=\"s\" multiple=\"true\"><option>x</option></select>",
         "flow[flow['a' select br 'b']]", "s|<none>|1: 'x'"},
        {"multiple TRUE is single", "<select name=\"s\" multiple=\"TRUE\"><option>x</option></select>",
         "flow[flow['a' select br 'b']]", "s|<none>|0: 'x'"},
        {"a group label, title or space; an empty group dropped",
         "<select name=\"s\"><optgroup label=\"L\"><option>1</option></optgroup><optgroup title=\"T\">"
         "<option>2</option></optgroup><optgroup>t</optgroup><optgroup><option>3</option></optgroup></select>",
         "flow[flow['a' select br 'b']]", "s|<none>|0: group 'L'['1'] group 'T'['2'] group ' '['3']"},
        {"a group holding only a group with options",
         "<select name=\"s\"><optgroup label=\"out\"><optgroup label=\"in\"><option>x</option></optgroup>"
         "</optgroup></select>",
         "flow[flow['a' select br 'b']]", "s|<none>|0: group 'out'[group 'in'['x']]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bxt::Card card;
        // The letters around the select show its place. A select that yields no box leaves 'a' and
        // 'b' side by side with no break between them.
        ASSERT_TRUE(card.Load(std::string("<card><p>a") + c.select + "b</p></card>", true));
        // A failed ASSERT returns from the test function, so the cases after it do not run; the
        // EXPECT checks below let the loop go on.
        ASSERT_EQ(card.Show().end, 1u);
        EXPECT_EQ(bxt::Shape(Root(card)), c.shape);
        EXPECT_EQ(Describe(card), c.description);
    }
}

// Calls the select's completion directly on a built card, since its results come back through out
// parameters that the finished boxes do not show as such. A tabindex of "-2" comes out as 0, the
// same as "0".
TEST_F(WmlSelectBoxes, CompleteSelectGivesTheMultipleFlagAndTabIndex) {
    // The first entry names std::pair so that the element type of the list can be deduced; the
    // plain braces after it convert to that type.
    for (const auto& [tabindex, expected] : {std::pair{"3", 3}, {"0", 0}, {"-2", 0}}) {
        SCOPED_TRACE(tabindex);
        bxt::Card card;
        ASSERT_TRUE(card.Load(std::string("<card><p><select name=\"s\" multiple=\"true\" tabindex=\"") + tabindex +
                                  "\"><option>x</option></select></p></card>",
                              true));
        // The card is built but not shown, so the select's placeholder is still in the tree to be
        // handed to the completion.
        ASSERT_EQ(card.Build().add, 0u);
        // The select's placeholder: the second box of the paragraph's box.
        RZ_LMgr_Box_t* paragraph = bxt::Child(Root(card), 0);
        RZ_LMgr_Box_t* placeholder = bxt::Child(paragraph, 0);
        ASSERT_NE(placeholder, nullptr);
        RZ_LMgr_Box_t* mark = nullptr;
        // The flag and the tab index start at values that none of the cases expects, false and -1,
        // so an output left unwritten fails the checks.
        RZ_Bool multiple = false;
        RZ_Int32 tab = -1;
        EXPECT_EQ(RZ_Wml1x_CompleteSelect(card.ch(), static_cast<RZ_Int16>(bxt::Id(placeholder)), placeholder, &mark,
                                          &multiple, &tab),
                  1u);
        EXPECT_EQ(mark, placeholder);
        EXPECT_TRUE(multiple);
        EXPECT_EQ(tab, expected);
        EXPECT_EQ(bxt::ChildCount(placeholder), 0u) << "the option placeholders are gone";
        EXPECT_EQ(bxt::Shape(paragraph), "flow[select br flow]");
        // The placeholder outlives the completion, emptied of its children. The test deletes it,
        // and only after the last check that reads it.
        RZ_Object_Delete(placeholder);
    }
}

// Show().end tells the outcomes apart: 1 is a completed card, 0 a loose option or group, 145 an
// input directly in a select, and 10 a group without children.
TEST_F(WmlSelectBoxes, ContentASelectMayNotHoldAndLooseOptionsStopTheCard) {
    // An option or option group outside any select.
    for (const char* body : {"<card><p><option>o</option></p></card>",
                             "<card><p><optgroup><option>o</option></optgroup></p></card>"}) {
        SCOPED_TRACE(body);
        bxt::Card card;
        ASSERT_TRUE(card.Load(body, true));
        EXPECT_EQ(card.Show().end, 0u);
        EXPECT_EQ(card.changes(), 0) << "an unfinished card is not reported";
    }
    // An input inside a select stops the completion with 145; inside a
    // group it only drops the group.
    {
        bxt::Card card;
        ASSERT_TRUE(card.Load("<card><p><select name=\"s\"><option>o</option><input name=\"i\"/></select></p></card>",
                              true));
        EXPECT_EQ(card.Show().end, 145u);
    }
    {
        bxt::Card card;
        ASSERT_TRUE(card.Load("<card><p><select name=\"s\"><optgroup label=\"g\"><option>o</option>"
                              "<input name=\"i\"/></optgroup><option>p</option></select></p></card>",
                              true));
        // The input costs the whole group, its valid option 'o' included, but the select goes on
        // and keeps 'p'.
        ASSERT_EQ(card.Show().end, 1u);
        EXPECT_EQ(Describe(card), "s|<none>|0: 'p'");
    }
    // An optgroup without any child fails the select with 10.
    {
        // Compare the group holding only the text "t" in the first test: that one has a child and
        // is dropped quietly, while this one has none and ends the completion.
        bxt::Card card;
        ASSERT_TRUE(card.Load("<card><p><select name=\"s\"><option>o</option><optgroup/></select></p></card>", true));
        EXPECT_EQ(card.Show().end, 10u);
    }
}

}  // namespace

}  // namespace selectboxes_test
