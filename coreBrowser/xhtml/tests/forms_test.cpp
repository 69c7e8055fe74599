// Forms of XHTML pages under the stand-in root: the control set's values by
// position, the form liaison's kinds, initial values, radio groups,
// single-choice lists, validators and reset, and the form boxes that the
// form, input, select, option and text area handlers make, acted on as a
// user would: the view's events and the editor's answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rz_image_simple.h"
#include "form_acts.h"
#include "rz_fbox_button.h"
#include "rz_fbox_checkbox.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_mem_ujx.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

// The attributes are pasted directly behind the action attribute, so a caller's string must begin
// with a space of its own, as in " style=...".
std::string Form(const std::string& controls, const std::string& attributes = "") {
    return "<html><body><form action=\"go.cgi\"" + attributes + ">" + controls + "</form></body></html>";
}

// Makes distinct addresses that serve as keys only: node 0 is 0x1000 and node 7 is 0x1070. Nothing
// lives there, so code given such a node must not dereference it.
RZ_DOM_Node_t* FakeNode(int i) { return reinterpret_cast<RZ_DOM_Node_t*>(static_cast<std::uintptr_t>(0x1000 + 16 * i)); }

// The new text belongs to the caller until a control set or a vector takes it over.
RZ_Object_t* Value(const std::string& text) { return reinterpret_cast<RZ_Object_t*>(xt::NewText(text)); }

// The two truth constants are recognised by address before the cast, because they are no texts and
// must not be read as such. The marks in angle brackets keep null and the truth values apart from
// ordinary strings.
std::string TextValue(RZ_Object_t* value) {
    if (!value) return "<null>";
    if (value == &RZ_XHTML_FormLiaison_True) return "<true>";
    if (value == &RZ_XHTML_FormLiaison_False) return "<false>";
    return xt::TextOf(reinterpret_cast<RZ_Text_Abstract_t*>(value));
}

// Builds the value vector that a control set is made from. The position 0xFFFF puts each text at
// the end, so the order of the values is kept. The texts are not deleted here, and the set made
// from the vector takes the vector over with them.
RZ_ADT_DynamicVector_t* Saved(const std::vector<std::string>& values) {
    auto* vector = reinterpret_cast<RZ_ADT_DynamicVector_t*>(RZ_ADT_ResizableObjectVector_New(0, 5));
    for (const std::string& v : values) {
        RZ_Object_t* object = Value(v);
        RZ_ADT_DynamicVector_InsertAt(vector, &object, 0xFFFF);
    }
    return vector;
}

// Reads control values through the class table of the form liaison and finds boxes by the node
// they were made for. A test can so compare what the form stores with what a box does. The
// pointers the helpers return are borrowed from the page.
class Forms : public xt::XhtmlTest {
protected:
    // The liaison is looked up from the control's node, so on a page with several forms each node
    // leads to its own form.
    static RZ_XHTML_FormLiaison_t* LiaisonOf(Page& page, RZ_DOM_Node_t* node) {
        return reinterpret_cast<RZ_XHTML_FormLiaison_t*>(RZ_XHTML_ContentHandler_GetFormLiaison(page.handler(), node));
    }
    static const RZ_FBox_FormLiaison_Class_t* Slots(RZ_XHTML_FormLiaison_t* liaison) {
        return RZ_FBox_FormLiaison_ClassOf(&liaison->super);
    }
    // The truth value of a control: 1, 0, or -1 when it has none.
    static int Checked(Page& page, RZ_DOM_Node_t* node) {
        RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, node);
        RZ_Uint8 on = 0;
        // A missing liaison and a refused read both end in -1, so this helper can be asked about a
        // node that is no control.
        if (!liaison || Slots(liaison)->getBoolValue(&liaison->super, node, &on) != RZ_STAT_SUCCESS) return -1;
        return on;
    }
    // Gives one digit for each element in document order. A control without a truth value adds
    // "-1", which lengthens the string, so it cannot be mistaken for an unchecked 0.
    static std::string Checks(Page& page, const std::string& tag, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += std::to_string(Checked(page, page.Element(tag, i)));
        return out;
    }
    // Needs a node that has a liaison, since the result is used unchecked. The text is not
    // deleted, so this is for controls whose value the form keeps; an option hands out a new text
    // that its caller must delete. A value that is absent reads "<null>".
    static std::string StringValue(Page& page, RZ_DOM_Node_t* node, RZ_Status_t* status = nullptr) {
        RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, node);
        RZ_Text_Abstract_t* text = nullptr;
        const RZ_Status_t got = Slots(liaison)->getStringValue(&liaison->super, node, &text);
        if (status) *status = got;
        return xt::TextOf(text);
    }
    static std::vector<RZ_FBox_FormBox_t*> FormBoxes(RZ_LMgr_Box_t* tree) {
        std::vector<RZ_FBox_FormBox_t*> out;
        for (RZ_LMgr_Box_t* box : xt::Boxes(tree))
            if (RZ_Object_IsInstanceOf(box, &RZ_FBox_FormBox_Class)) out.push_back(reinterpret_cast<RZ_FBox_FormBox_t*>(box));
        return out;
    }
    // Returns the first box whose control id is the node, or null for a control without a box.
    // Tests keep such pointers over later calls, which holds only as long as the page does not
    // rebuild its tree.
    static RZ_FBox_FormBox_t* BoxOf(Page& page, RZ_DOM_Node_t* node) {
        for (RZ_FBox_FormBox_t* box : FormBoxes(page.Tree()))
            if (box->formControlId == node) return box;
        return nullptr;
    }
};

// ---- The control set ----

TEST_F(Forms, TheControlSetHoldsValuesByPosition) {
    {
        RZ_XHTML_ControlSet_t* set = RZ_XHTML_ControlSet_New(Saved({}));
        ASSERT_NE(set, nullptr);
        // Starts at a value that the call cannot yield for the first node, so the 0 checked below
        // must have been written by AddNode.
        RZ_Uint16 index = 99;
        EXPECT_EQ(RZ_XHTML_ControlSet_AddNode(set, FakeNode(0), &index), RZ_STAT_SUCCESS);
        EXPECT_EQ(index, 0);
        // Registering a node without a saved value adds an empty slot, and its value then reads as
        // null.
        EXPECT_EQ(RZ_ADT_Vector_GetSize(set->valueVector), 1);
        EXPECT_EQ(RZ_XHTML_ControlSet_GetValue(set, FakeNode(0)), nullptr);
        // The same object again is kept; a new one replaces the old; null empties.
        RZ_Object_t* a = Value("a");
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(0), a), RZ_STAT_SUCCESS);
        // Setting the object that is already stored must not free it first, or the slot would
        // point to freed memory and the read below would fail.
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(0), a), RZ_STAT_SUCCESS);
        EXPECT_EQ(TextValue(RZ_XHTML_ControlSet_GetValue(set, FakeNode(0))), "a");
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(0), Value("b")), RZ_STAT_SUCCESS);
        EXPECT_EQ(TextValue(RZ_XHTML_ControlSet_GetValue(set, FakeNode(0))), "b");
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(0), nullptr), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_XHTML_ControlSet_GetValue(set, FakeNode(0)), nullptr);
        // Truth constants over each other.
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(0), &RZ_XHTML_FormLiaison_True), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(0), &RZ_XHTML_FormLiaison_False), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_XHTML_ControlSet_GetValue(set, FakeNode(0)), &RZ_XHTML_FormLiaison_False);
        // A node that was never registered: 0, the value stays the caller's.
        RZ_Object_t* stray = Value("stray");
        EXPECT_EQ(RZ_XHTML_ControlSet_SetValue(set, FakeNode(7), stray), RZ_STAT_FAILURE);
        // Ownership passes to the set on success only. After the refusal the text must be deleted
        // here, while deleting one that was accepted would free it twice.
        RZ_Object_Delete(stray);
        RZ_Object_Delete(set);
    }
    {
        // Three saved values, five controls: the first three inherit them.
        RZ_XHTML_ControlSet_t* set = RZ_XHTML_ControlSet_New(Saved({"x", "y", "z"}));
        RZ_Uint16 index = 0;
        for (int i = 0; i < 5; ++i) ASSERT_EQ(RZ_XHTML_ControlSet_AddNode(set, FakeNode(i), &index), RZ_STAT_SUCCESS);
        // The index belongs to the last node added: five nodes take the positions 0 to 4.
        EXPECT_EQ(index, 4);
        std::string got;
        for (int i = 0; i < 5; ++i) got += TextValue(RZ_XHTML_ControlSet_GetValue(set, FakeNode(i))) + " ";
        EXPECT_EQ(got, "x y z <null> <null> ");
        // Taken, the values outlive the set.
        RZ_ADT_DynamicVector_t* taken = RZ_XHTML_ControlSet_TakeValueVector(set);
        // The set is deleted before the vector is read, which shows that taking the vector
        // detached it. It then has five entries, the three saved texts and two empty slots, and
        // position 2 still holds "z".
        RZ_Object_Delete(set);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(RZ_ADT_Vector_GetSize(taken), 5);
        EXPECT_EQ(TextValue(*static_cast<RZ_Object_t**>(RZ_ADT_Vector_ElementAt(taken, 2))), "z");
        RZ_Object_Delete(taken);
    }
    {
        // Five saved, three controls: the last two belong to no control and go with the set.
        RZ_XHTML_ControlSet_t* set = RZ_XHTML_ControlSet_New(Saved({"1", "2", "3", "4", "5"}));
        RZ_Uint16 index = 0;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(RZ_XHTML_ControlSet_AddNode(set, FakeNode(i), &index), RZ_STAT_SUCCESS);
        // Nodes use the saved slots first, and the vector grows only when these run out. Its size
        // is therefore the larger of the two counts: 5 for three saved and five controls above,
        // and 5 again for five saved and three controls here.
        EXPECT_EQ(RZ_ADT_Vector_GetSize(set->valueVector), 5);
        EXPECT_EQ(TextValue(RZ_XHTML_ControlSet_GetValue(set, FakeNode(2))), "3");
        RZ_Object_Delete(set);
    }
    // Without a value vector no set is made; a form with nothing saved passes an empty vector
    // instead.
    EXPECT_EQ(RZ_XHTML_ControlSet_New(nullptr), nullptr);
}

// ---- Kinds and initial values ----

TEST_F(Forms, ControlKindsByElementAndType) {
    // The mixed spellings CheckBox, PASSWORD and RADIO check that the type is compared without
    // regard to case. The last six inputs, with no type, an empty one, image, button, file and an
    // unknown word, share one kind.
    Page page(Form(R"(<input type="CheckBox"/><input type="hidden"/><input type="PASSWORD"/><input type="RADIO"/>)"
                   R"(<input type="reset"/><input type="submit"/><input/><input type=""/><input type="image" src="i.wbmp"/>)"
                   R"(<input type="button"/><input type="file"/><input type="word"/>)"
                   R"(<select><option>o</option></select><textarea>t</textarea><p>p</p>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("input"));
    ASSERT_NE(liaison, nullptr);
    std::string kinds;
    // The kinds are joined as numbers so that one comparison covers all twelve inputs: the first
    // six give 1 to 6 and the other six give 7.
    for (int i = 0; i < 12; ++i) kinds += std::to_string(RZ_XHTML_FormLiaison_GetControlKind(liaison, page.Element("input", i))) + " ";
    EXPECT_EQ(kinds, "1 2 3 4 5 6 7 7 7 7 7 7 ");
    EXPECT_EQ(RZ_XHTML_FormLiaison_GetControlKind(liaison, page.Element("option")), RZ_XHTML_CONTROL_OPTION);
    EXPECT_EQ(RZ_XHTML_FormLiaison_GetControlKind(liaison, page.Element("select")), RZ_XHTML_CONTROL_SELECT);
    EXPECT_EQ(RZ_XHTML_FormLiaison_GetControlKind(liaison, page.Element("textarea")), RZ_XHTML_CONTROL_TEXTAREA);
    EXPECT_EQ(RZ_XHTML_FormLiaison_GetControlKind(liaison, page.Element("p")), RZ_XHTML_CONTROL_NONE);
    // Every input, the select, its option and the text area are controls of the form.
    EXPECT_EQ(liaison->controlCount, 15);
    // The only form on the page starts at the first control of the document.
    EXPECT_EQ(liaison->firstControlIndex, 0);
}

TEST_F(Forms, CheckedSelectedAndMultipleCountOnlyWithTheirOwnNameAsValue) {
    // Only checked="CHECKED" counts as checked, since the value must be the attribute's own name
    // in any case. The values "true", "1" and the empty one count as unset, just like the absent
    // attribute, so the five boxes read 10000.
    Page page(Form(R"(<input type="checkbox" name="a" checked="CHECKED"/><input type="checkbox" name="b" checked="true"/>)"
                   R"(<input type="checkbox" name="c" checked="1"/><input type="checkbox" name="d" checked=""/>)"
                   R"(<input type="checkbox" name="e"/>)"
                   R"(<select name="s" multiple="multiple"><option selected="SELECTED">1</option><option selected="true">2</option></select>)"
                   R"(<select name="t" multiple="true"><option>1</option><option selected="selected">2</option></select>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    EXPECT_EQ(Checks(page, "input", 5), "10000");
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("input"));
    // The question is asked of an option and answered for its list. Options 0 and 1 belong to s,
    // which is multiple, while 2 and 3 belong to t, whose multiple="true" does not count.
    EXPECT_EQ(Slots(liaison)->isMultiple(&liaison->super, page.Element("option", 1)), 1);
    EXPECT_EQ(Slots(liaison)->isMultiple(&liaison->super, page.Element("option", 2)), 0);
    EXPECT_EQ(Slots(liaison)->isInitiallySelected(&liaison->super, page.Element("option", 0)), 1);
    EXPECT_EQ(Slots(liaison)->isInitiallySelected(&liaison->super, page.Element("option", 1)), 0);
    EXPECT_EQ(Checks(page, "option", 2), "10");
    // The single-choice list moved to its marked second option.
    EXPECT_EQ(Checks(page, "option", 4).substr(2), "01");
}

TEST_F(Forms, RadioGroupsAreNamedCaseSensitivelyAndStartWithTheirCheckedOrFirstButton) {
    // Inputs 0 to 2 form the group ab, 3 is ac, 4 is AB, and 5 and 6 have no name. In ab two
    // buttons are marked and the first marked one wins; ac and AB have no mark and start with
    // their only button. The unnamed buttons start off, which gives 0101100.
    Page page(Form(R"(<input type="radio" name="ab"/><input type="radio" name="ab" checked="checked"/>)"
                   R"(<input type="radio" name="ab" checked="checked"/>)"
                   R"(<input type="radio" name="ac"/><input type="radio" name="AB"/>)"
                   R"(<input type="radio"/><input type="radio"/>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    // ab: the second; ac and AB: their first; unnamed buttons are their own.
    EXPECT_EQ(Checks(page, "input", 7), "0101100");
    RZ_FBox_FormBox_t* third = BoxOf(page, page.Element("input", 2));
    ASSERT_NE(third, nullptr);
    // The third button takes over from the second, so only the digits of the group ab change: 010
    // becomes 001.
    EXPECT_EQ(xt::Activate(third), 1);
    EXPECT_EQ(Checks(page, "input", 7), "0011100");
    EXPECT_EQ(xt::Activate(BoxOf(page, page.Element("input", 5))), 1);
    EXPECT_EQ(xt::Activate(BoxOf(page, page.Element("input", 6))), 1);
    // Both unnamed buttons are on together, which shows that they do not share a group for lack of
    // a name.
    EXPECT_EQ(Checks(page, "input", 7), "0011111");
    // Activating the checked button of a group leaves it checked.
    EXPECT_EQ(xt::Activate(third), 1);
    EXPECT_EQ(Checks(page, "input", 7), "0011111");
    // A radio button is never switched off directly.
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("input"));
    // The setter takes the new value by address, so it needs a variable.
    const RZ_Uint8 off = 0;
    EXPECT_EQ(Slots(liaison)->setBoolValue(&liaison->super, page.Element("input", 2), &off), RZ_STAT_FAILURE);
    EXPECT_EQ(Slots(liaison)->toggleBoolValue(&liaison->super, page.Element("input", 2)), RZ_STAT_FAILURE);
    EXPECT_EQ(Checked(page, page.Element("input", 2)), 1);
}

TEST_F(Forms, ASingleChoiceListKeepsExactlyOneOptionThroughItsGroups) {
    // Options are counted in document order without regard to groups: a is 0, b and c inside the
    // group are 1 and 2, and d is 3.
    Page page(Form(R"(<select name="s"><option>a</option><optgroup label="G"><option>b</option><option>c</option>)"
                   R"(</optgroup><option>d</option></select>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    EXPECT_EQ(Checks(page, "option", 4), "1000");
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("option"));
    const RZ_Uint8 on = 1, off = 0;
    // Choosing c must clear a, although a stands outside the group: the single choice spans the
    // whole list.
    EXPECT_EQ(Slots(liaison)->setBoolValue(&liaison->super, page.Element("option", 2), &on), RZ_STAT_SUCCESS);
    EXPECT_EQ(Checks(page, "option", 4), "0010");
    // Deselecting the chosen option keeps it chosen.
    EXPECT_EQ(Slots(liaison)->setBoolValue(&liaison->super, page.Element("option", 2), &off), RZ_STAT_SUCCESS);
    // The call reported success and yet changed nothing, so a caller cannot take the status as
    // proof that the option went off. A radio button refuses the same request with a failure.
    EXPECT_EQ(Checks(page, "option", 4), "0010");
    // The user picks d in the list.
    RZ_FBox_SelectBox_t* select = reinterpret_cast<RZ_FBox_SelectBox_t*>(BoxOf(page, page.Element("select")));
    ASSERT_NE(select, nullptr);
    // The choice is made through the option's box this time, to check that the box and the liaison
    // change the same value. Options also lists the boxes inside the group, so d is at index 3
    // here as well.
    const auto options = xt::Options(select);
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(xt::Activate(options[3]), 1);
    EXPECT_EQ(Checks(page, "option", 4), "0001");
    // A rebuild of the boxes gives the list its markup default again.
    RZ_HED_DocumentNode_t* node = page.node();
    // Reports the page itself as changed, which makes the next Tree call build new boxes. The list
    // and option boxes taken above must not be used after this.
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->nodeChanged(node, node);
    ASSERT_NE(page.Tree(), nullptr);
    EXPECT_EQ(Checks(page, "option", 4), "1000");
}

TEST_F(Forms, InitialSelectionsOfLists) {
    // With no mark the first option is chosen. With several marks the last one wins, so marks on 2
    // and 4 give 0001, whereas a radio group keeps its first mark. An option inside a leading
    // group counts as the first of the list.
    struct Case {
        std::string options;
        std::string checks;
    } cases[] = {
        {"<option>1</option><option>2</option><option>3</option>", "100"},
        {R"(<option>1</option><option selected="selected">2</option><option>3</option><option selected="selected">4</option>)", "0001"},
        {R"(<optgroup><option>1</option></optgroup><option>2</option>)", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Page page(Form("<select name=\"s\">" + c.options + "</select>"));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        ASSERT_NE(page.Tree(), nullptr);
        // The length of the expected string also tells how many options the case has.
        EXPECT_EQ(Checks(page, "option", static_cast<int>(c.checks.size())), c.checks);
    }
}

TEST_F(Forms, StringValuesOfHiddenResetAndOptionControls) {
    Page page(Form(R"(<input type="hidden" name="h" value="v"/><input type="reset" name="r" value="Clear"/>)"
                   R"(<select name="s"><option>  content  </option><option value="val">x</option><option/></select>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("input"));
    RZ_Text_Abstract_t* first = nullptr;
    RZ_Text_Abstract_t* again = nullptr;
    EXPECT_EQ(Slots(liaison)->getStringValue(&liaison->super, page.Element("input", 0), &first), RZ_STAT_SUCCESS);
    EXPECT_EQ(Slots(liaison)->getStringValue(&liaison->super, page.Element("input", 0), &again), RZ_STAT_SUCCESS);
    EXPECT_EQ(xt::TextOf(first), "v");
    // Both reads give the same object, so the liaison hands out the text it keeps. That is why
    // neither is deleted here.
    EXPECT_EQ(first, again);
    RZ_Status_t status = 0;
    // A reset button's value stays null.
    EXPECT_EQ(StringValue(page, page.Element("input", 1), &status), "<null>");
    // A null text together with success means that the control has no value, although the markup
    // says "Clear". Callers must therefore check the text as well as the status.
    EXPECT_EQ(status, RZ_STAT_SUCCESS);
    // An option's value is a new text of its attribute, else of its content.
    for (auto [index, expected, code] : {std::tuple{0, "  content  ", RZ_STAT_SUCCESS}, std::tuple{1, "val", RZ_STAT_SUCCESS},
                                         std::tuple{2, "<null>", RZ_STAT_NOT_FOUND}}) {
        // Set to null for each option, because the empty option reports not found and the checks
        // below then expect no text. The first case also shows that the spaces around the content
        // are kept.
        RZ_Text_Abstract_t* text = nullptr;
        EXPECT_EQ(Slots(liaison)->getStringValue(&liaison->super, page.Element("option", index), &text), code);
        EXPECT_EQ(xt::TextOf(text), expected);
        // Each option read made a new text, which the caller must delete, unlike the value of the
        // hidden input above.
        if (text) RZ_Object_Delete(text);
    }
    // Check boxes and selects have no text value.
    RZ_Text_Abstract_t* none = nullptr;
    EXPECT_EQ(Slots(liaison)->getStringValue(&liaison->super, page.Element("select"), &none), RZ_STAT_FAILURE);
}

TEST_F(Forms, TextValuesMaxLengthsValidatorsAndReset) {
    // Inputs 0 and 1 try the length limit: "hello" has exactly the 5 characters allowed, while
    // "toolong" has 7 where 6 are allowed. Inputs 2 and 3 try a format that takes digits and
    // refuses letters. Inputs 4 to 6 are a check box and a radio pair, and 7 is the reset button.
    Page page(Form(R"(<input type="text" name="a" value="hello" maxlength="5"/>)"
                   R"(<input type="text" name="b" value="toolong" maxlength="6"/>)"
                   R"(<input type="text" name="c" value="12" style="-wap-input-format: '*N'"/>)"
                   R"(<input type="text" name="d" value="ab" style="-wap-input-format: '*N'"/>)"
                   R"(<input type="checkbox" name="e" checked="checked"/><input type="radio" name="f"/>)"
                   R"(<input type="radio" name="f" checked="checked"/><input type="reset"/>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    EXPECT_EQ(StringValue(page, page.Element("input", 0)), "hello");
    // A default that is too long is dropped as a whole and not cut to its first six characters.
    // The default "ab" that the format refuses meets the same end below.
    EXPECT_EQ(StringValue(page, page.Element("input", 1)), "<null>");
    EXPECT_EQ(StringValue(page, page.Element("input", 2)), "12");
    EXPECT_EQ(StringValue(page, page.Element("input", 3)), "<null>");
    // The user types; the validator refuses letters in a number field.
    auto* a = reinterpret_cast<RZ_FBox_InputBox_t*>(BoxOf(page, page.Element("input", 0)));
    auto* c = reinterpret_cast<RZ_FBox_InputBox_t*>(BoxOf(page, page.Element("input", 2)));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(xt::Type(a, u"typed"), RZ_STAT_SUCCESS);
    EXPECT_EQ(xt::Type(c, u"x"), RZ_STAT_FBOX_INVALID_INPUT);
    // The refused text had already been written into the box, so this checks that Type put the
    // form's value back.
    EXPECT_EQ(xt::ValueOf(c), "12");
    EXPECT_EQ(xt::Type(c, u"345"), RZ_STAT_SUCCESS);
    // Activating the checked box switches it off, and the next line moves the radio choice from
    // input 6 to input 5. The states of 4, 5 and 6 go from 101 to 010.
    EXPECT_EQ(xt::Activate(BoxOf(page, page.Element("input", 4))), 1);
    EXPECT_EQ(xt::Activate(BoxOf(page, page.Element("input", 5))), 1);
    // Reads the liaison again at each call, so the same helper serves before and after the reset.
    auto states = [&page] {
        std::string out;
        for (int i = 4; i < 7; ++i) out += std::to_string(Checked(page, page.Element("input", i)));
        return out;
    };
    EXPECT_EQ(states(), "010");
    // The reset button brings every control back to its markup state.
    EXPECT_EQ(xt::Activate(BoxOf(page, page.Element("input", 7))), 1);
    EXPECT_EQ(StringValue(page, page.Element("input", 0)), "hello");
    // Checks the box as well as the form's value, since a reset that changed only the stored value
    // would leave "typed" on the screen. The box pointer is the one taken before the reset.
    EXPECT_EQ(xt::ValueOf(a), "hello");
    EXPECT_EQ(StringValue(page, page.Element("input", 2)), "12");
    EXPECT_EQ(states(), "101");
}

// ---- The form boxes of the elements ----

TEST_F(Forms, InputTypesMakeTheirBoxes) {
    struct Case {
        std::string input;
        // An untyped pointer, because the classes in the table are objects of different types.
        const void* cls;  // the box class; null: no box
        int kind;                            // buttons
    } cases[] = {
        {"<input/>", &RZ_FBox_InputBox_Class, 0},
        {R"(<input type=""/>)", &RZ_FBox_InputBox_Class, 0},
        {R"(<input type="text"/>)", &RZ_FBox_InputBox_Class, 0},
        {R"(<input type="file"/>)", &RZ_FBox_InputBox_Class, 0},
        {R"(<input type="word"/>)", &RZ_FBox_InputBox_Class, 0},
        {R"(<input type="RADIO"/>)", &RZ_FBox_RadioBox_Class, 0},
        {R"(<input type="checkbox"/>)", &RZ_FBox_CheckBox_Class, 0},
        {R"(<input type="hidden"/>)", nullptr, 0},
        {R"(<input type="password"/>)", &RZ_FBox_PasswordBox_Class, 0},
        {R"(<input type="submit"/>)", &RZ_FBox_ButtonBox_Class, 1},
        {R"(<input type="Reset"/>)", &RZ_FBox_ButtonBox_Class, 2},
        {R"(<input type="button"/>)", &RZ_FBox_ButtonBox_Class, 3},
        {R"(<input type="image" src="b.wbmp"/>)", &RZ_FBox_ImageButtonBox_Class, 1},
        {R"(<input style="display: none"/>)", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Page page(Form(c.input));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        const auto boxes = FormBoxes(page.Tree());
        if (!c.cls) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        // Asks for the exact class, so that a box of a derived class does not pass for its base.
        EXPECT_TRUE(RZ_LMgr_Box_IsExactly(&boxes[0]->super.super, c.cls));
        // The image row also carries kind 1, but its box is of another class and has to be left
        // out of this cast.
        if (c.kind && c.cls == &RZ_FBox_ButtonBox_Class)
            EXPECT_EQ(reinterpret_cast<RZ_FBox_ButtonBox_t*>(boxes[0])->buttonType, static_cast<RZ_Uint32>(c.kind));
    }
}

// A missing size gives 0, but one that is no number gives 14. A maxlength that is missing,
// negative or no number gives 839.
TEST_F(Forms, SizesAndMaximumLengths) {
    struct Case {
        std::string attributes;
        int size, maxLength, fromMarkup;
    } cases[] = {
        {"", 0, 839, 0},
        {R"(size="20")", 20, 839, 0},
        {R"(size="wide")", 14, 839, 0},
        {R"(maxlength="0")", 0, 0, 1},
        {R"(maxlength="-1")", 0, 839, 0},
        {R"(maxlength="abc")", 0, 839, 0},
        {R"(maxlength="12")", 0, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Page page(Form("<input type=\"text\" " + c.attributes + "/>"));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        const auto boxes = FormBoxes(page.Tree());
        ASSERT_EQ(boxes.size(), 1u);
        auto* input = reinterpret_cast<RZ_FBox_InputBox_t*>(boxes[0]);
        EXPECT_EQ(input->columns, c.size);
        EXPECT_EQ(input->maxChars, c.maxLength);
        // Tells a limit from the markup apart from the default. The limit itself cannot tell,
        // because maxlength="0" is a valid limit and not the sign of a missing one.
        EXPECT_EQ(input->maxCharsFixed, c.fromMarkup);
    }
}

TEST_F(Forms, TheFormsBoxAndItsDisplay) {
    {
        Page page(Form(R"(<input type="text" name="a"/>)", R"( style="display: none")"));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        EXPECT_TRUE(FormBoxes(page.Tree()).empty());
        // Hiding the form takes away its boxes but not its controls, so the input is still counted
        // and can hold a value.
        EXPECT_EQ(LiaisonOf(page, page.Element("input"))->controlCount, 1);
    }
    {
        // The form flows as a block (the default sheet) in a flow box of its own.
        Page page(Form(R"(<input type="text"/>)"));
        RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("input"));
        // The form's box is made together with the tree, so the tree has to be requested before
        // boxTree is read.
        ASSERT_NE(page.Tree(), nullptr);
        ASSERT_NE(liaison->super.boxTree, nullptr);
        EXPECT_TRUE(RZ_LMgr_Box_IsExactly(liaison->super.boxTree, &RZ_LMgr_BidiFlowBox_Class));
    }
    {
        Page page(Form(R"(<input type="text"/>)", R"( style="display: inline")"));
        RZ_XHTML_FormLiaison_t* liaison = LiaisonOf(page, page.Element("input"));
        ASSERT_NE(page.Tree(), nullptr);
        // With inline display the form gets a plain container box in place of a flow box.
        EXPECT_TRUE(RZ_LMgr_Box_IsExactly(liaison->super.boxTree, &RZ_LMgr_ContainerBox_Class));
    }
    {
        // Controls outside a form are no controls and get no box.
        Page page("<html><body><p><input type=\"text\"/><select><option>o</option></select></p></body></html>");
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        // The list outside a form gets no box either, although both elements would have one inside
        // a form.
        EXPECT_TRUE(FormBoxes(page.Tree()).empty());
    }
}

TEST_F(Forms, ImageButtonsShowTheBuiltInImagesUntilTheirImageArrives) {
    Page page(Form(R"(<input type="image" src="b.wbmp" name="go"/><input type="image" name="nosrc"/>)"));
    // An image input without src fails its initialization and loads nothing.
    EXPECT_EQ(page.ImageRequests(), (std::vector<std::string>{"http://example.test/dir/b.wbmp 7"}));
    const auto boxes = FormBoxes(page.Tree());
    // The input without src has a box too, so both are expected, in document order.
    ASSERT_EQ(boxes.size(), 1u + 0u + 1u);
    auto* loading = reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(boxes[0]);
    auto* missing = reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(boxes[1]);
    // The load of b.wbmp has not been answered: no child yet, the missing image.
    EXPECT_EQ(loading->image, RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 4));
    EXPECT_EQ(missing->image, RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 4));
    // An answer that is no picture: the child is there without an image yet.
    ASSERT_EQ(page.AnswerImage("http://example.test/dir/b.wbmp", "not a picture"), RZ_STAT_SUCCESS);
    // The boxes are collected again after the answer, since the tree may have been rebuilt. The
    // pointers taken before it are not used any more.
    const auto waiting = FormBoxes(page.Tree());
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(waiting[0])->image,
              RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 5));
    EXPECT_EQ(reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(waiting[1])->image,
              RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 4));
    // The failed child is stored under its element's node as the key. It is removed first so that
    // the new load can put its image under the same key.
    ASSERT_EQ(RZ_HED_CompositeNode_DeleteChild(&page.handler()->super.composite, reinterpret_cast<RZ_Word>(page.Element("input"))),
              RZ_STAT_SUCCESS);
    RZ_Text_Abstract_t* src = xt::NewText("b.wbmp");
    ASSERT_EQ(RZ_XHTML_ContentHandler_StartLoad(page.handler(), src, 7, reinterpret_cast<RZ_Word>(page.Element("input"))),
              RZ_STAT_SUCCESS);
    // The load was given its URL through this text, but the text itself still belongs to the test.
    RZ_Object_Delete(src);
    // This answer is a real 8 by 8 picture, so the button leaves the built-in image behind.
    ASSERT_EQ(page.AnswerImage("http://example.test/dir/b.wbmp", xt::Wbmp(8, 8)), RZ_STAT_SUCCESS);
    const auto after = FormBoxes(page.Tree());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(after[0])->image, nullptr);
    EXPECT_NE(reinterpret_cast<RZ_FBox_ImageButtonBox_t*>(after[0])->image,
              RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 4));
}

TEST_F(Forms, OptionsGroupsAndTextAreas) {
    // One character more than the default limit of 839, so that the second text area loses its
    // default content.
    std::string longText(840, 'x');
    Page page(Form(R"(<select name="s"><option><b>bold</b></option><option label="L">x</option><option value="v"/>)"
                   R"(<option/><optgroup title="T"><option>in</option></optgroup>)"
                   R"(</select><textarea name="t" cols="12x" rows="3">content</textarea>)"
                   R"(<textarea name="u">)" + longText + R"(</textarea><textarea name="w"></textarea>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    auto* select = reinterpret_cast<RZ_FBox_SelectBox_t*>(BoxOf(page, page.Element("select")));
    ASSERT_NE(select, nullptr);
    std::string labels;
    // Collects the direct children only, so the option "in" does not appear, but its group does,
    // by its title. The label attribute goes before the content "x", the value "v" stands in for
    // missing content, and an option with neither shows an empty label.
    for (RZ_FBox_FormBox_t* item : xt::Children(select->children))
        labels += xt::TextOf(RZ_Object_IsInstanceOf(item, &RZ_FBox_OptGrpBox_Class)
                                 ? reinterpret_cast<RZ_FBox_OptGrpBox_t*>(item)->label
                                 : reinterpret_cast<RZ_FBox_OptionBox_t*>(item)->text) +
                  "|";
    // The option that starts with an element has no box.
    EXPECT_EQ(labels, "L|v||T|");
    // Options goes into the group, so it finds L, v, the empty option and "in"; the bold option
    // has no box.
    const auto options = xt::Options(select);
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(xt::TextOf(options[3]->text), "in");
    // The first option box of the list is the initial choice, the bold option stays a control.
    EXPECT_EQ(Checks(page, "option", 5), "01000");
    // The digits above count five option elements, the bold one included. It has no box, so the
    // initial choice falls on L at index 1.
    auto* area = reinterpret_cast<RZ_FBox_InputBox_t*>(BoxOf(page, page.Element("textarea", 0)));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(&area->super.super.super, &RZ_FBox_TextAreaBox_Class));
    // The leading digits of "12x" are taken and the rest is ignored.
    EXPECT_EQ(area->columns, 12);
    EXPECT_EQ(reinterpret_cast<RZ_FBox_TextAreaBox_t*>(area)->rows, 3);
    EXPECT_EQ(xt::ValueOf(area), "content");
    // Null because the 840 characters exceed the limit. The area below is null because it has no
    // content, so the two causes cannot be told apart by the value.
    EXPECT_EQ(StringValue(page, page.Element("textarea", 1)), "<null>");
    EXPECT_EQ(StringValue(page, page.Element("textarea", 2)), "<null>");
    auto* empty = reinterpret_cast<RZ_FBox_InputBox_t*>(BoxOf(page, page.Element("textarea", 2)));
    ASSERT_NE(empty, nullptr);
    // Without a cols attribute the width stays 0, while a missing rows attribute is raised to 1.
    EXPECT_EQ(empty->columns, 0);
    // A text area has at least one row.
    EXPECT_EQ(reinterpret_cast<RZ_FBox_TextAreaBox_t*>(empty)->rows, 1);
}

TEST_F(Forms, NestedFormsKeepTheirOwnControls) {
    // All three buttons share the name r, so only the form they belong to can separate them. In
    // document order input 0 is outer, 1 is inner and 2 is outer again.
    Page page("<html><body><form action=\"outer\"><input type=\"radio\" name=\"r\"/>"
              "<form action=\"inner\"><input type=\"radio\" name=\"r\"/></form>"
              "<input type=\"radio\" name=\"r\" checked=\"checked\"/></form></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_XHTML_FormLiaison_t* outer = LiaisonOf(page, page.Element("input", 0));
    RZ_XHTML_FormLiaison_t* inner = LiaisonOf(page, page.Element("input", 1));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, inner);
    EXPECT_EQ(RZ_XHTML_FormLiaison_OwnControlCount(outer), 2);
    // The inner control lies between the two outer ones and is skipped, so the second own control
    // of the outer form is input 2 and not input 1.
    EXPECT_EQ(RZ_XHTML_FormLiaison_OwnControl(outer, 1), page.Element("input", 2));
    EXPECT_EQ(RZ_XHTML_FormLiaison_OwnControlCount(inner), 1);
    // The outer group starts with its marked button, input 2, and the inner group with its only
    // button, input 1. Input 0 stays off, which gives 011.
    ASSERT_NE(page.Tree(), nullptr);
    // The outer group is its first and last button; the inner button is a group of its own.
    EXPECT_EQ(Checks(page, "input", 3), "011");
}

}  // namespace
