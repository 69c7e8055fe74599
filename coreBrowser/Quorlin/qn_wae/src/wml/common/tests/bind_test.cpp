// The binding of a card's inputs and selects to their variables when the
// card is entered: defaults from the value attributes, format masks, and
// index and value lists cleaned against the options and derived from each
// other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_test_support.h"
#include "rz_wml_bind.h"
#include "rz_wml_task.h"
#include "rzx_string.h"

namespace bind_test {

namespace {

using namespace wmlt;

// Runs one binding from a known state. The variables are cleared first, because the fixture's
// interpreter serves many cases within a test, and are set before the card is bound, because
// binding reads them.
class WmlBinding : public WmlAgentTest {
protected:
    // Sets the variables ("name=value" each), loads the card and binds it.
    RZ_Status_t Bind(const std::vector<std::string>& variables, const std::string& body) {
        RZ_Wml_VarList_Clear(interp_.var_list);
        for (const std::string& pair : variables) {
            // Splits at the first equals sign, so lists such as "i=1;2" arrive whole and a value
            // may itself contain the sign. A pair needs one to be split properly.
            const size_t eq = pair.find('=');
            EXPECT_EQ(Set(pair.substr(0, eq), pair.substr(eq + 1)), RZ_STAT_SUCCESS);
        }
        EXPECT_TRUE(LoadText(DeckText("<wml><card id=\"c1\"><p>" + body + "</p></card></wml>")));
        return RZ_Wml_BindCard(&interp_);
    }
};

// The ordinals behind the expected index lists start at 1: a is 1, b is 2, c is 3.
constexpr const char* kAbc = "<option value=\"a\">A</option><option value=\"b\">B</option>"
                             "<option value=\"c\">C</option>";

// The variable is tried against the format first, then the value attribute. Under NN, which wants
// two digits, 17 stays; 4x is replaced by 42; and with x in the variable and 4 as the value both
// fail, so n ends up unset.
TEST_F(WmlBinding, InputsTakeTheirValueAttributeAndMustConformToTheirFormat) {
    struct Case {
        const char* what;
        std::vector<std::string> variables;
        const char* input;
        const char* n;
    } cases[] = {
        {"n unset, value 42 under NN", {}, "<input name=\"n\" value=\"42\" format=\"NN\"/>", "42"},
        {"n 4x does not conform: the value 42 does", {"n=4x"}, "<input name=\"n\" value=\"42\" format=\"NN\"/>", "42"},
        {"x and the value 4 both fail: n unset", {"n=x"}, "<input name=\"n\" value=\"4\" format=\"NN\"/>", "<unset>"},
        {"a conforming variable stays", {"n=17"}, "<input name=\"n\" value=\"42\" format=\"NN\"/>", "17"},
        {"without a format anything stays", {"n=x"}, "<input name=\"n\" value=\"42\"/>", "x"},
        {"inside a fieldset", {}, "<fieldset><input name=\"n\" value=\"7\"/></fieldset>", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bind(c.variables, c.input), RZ_STAT_SUCCESS);
        EXPECT_EQ(Get("n"), c.n);
    }
    // An input without a name stores nothing and is not bound.
    Bind({}, "<input value=\"5\"/>");
    // The element is bound directly here to see its own status, which the result of binding the
    // whole card would not single out.
    const RZ_Wml_Element_t input = Find(Card(), RZ_WML_ELEM_INPUT);
    EXPECT_EQ(RZ_Wml_BindElement(&interp_, &input), RZ_STAT_FAILURE);
    EXPECT_TRUE(RZ_Wml_VarList_IsEmpty(interp_.var_list));
}

// Follows c;x;a;c through a multiple select: x matches no option and the second c is a duplicate,
// so c;a is left, and the index list derived from it is 3;1. The order of the variable is kept,
// not that of the options. In a single select, 1;2 shrinks to its last item, so i is 2 and n is b.
TEST_F(WmlBinding, SelectsMakeNameAndInameAgree) {
    struct Case {
        const char* what;
        std::vector<std::string> variables;
        const char* attributes;
        const char* n;
        const char* i;
    } cases[] = {
        {"single, n unset: the first value and 1", {}, "name=\"n\" iname=\"i\"", "a", "1"},
        {"single, n holding c", {"n=c"}, "name=\"n\" iname=\"i\"", "c", "3"},
        {"multiple c;x;a;c", {"n=c;x;a;c"}, "name=\"n\" iname=\"i\" multiple=\"true\"", "c;a", "3;1"},
        {"multiple 3;1;9;3", {"i=3;1;9;3"}, "name=\"n\" iname=\"i\" multiple=\"true\"", "c;a", "3;1"},
        {"single 1;2: only the text after the last ;", {"i=1;2"}, "name=\"n\" iname=\"i\"", "b", "2"},
        {"multiple 9: i 0 and n empty", {"i=9"}, "name=\"n\" iname=\"i\" multiple=\"true\"", "<unset>", "0"},
        {"3 of three options is in, 4 is out", {"i=3;4"}, "iname=\"i\" multiple=\"true\"", "<unset>", "3"},
        {"single 9: i 1", {"i=9"}, "name=\"n\" iname=\"i\"", "a", "1"},
        {"01 and 1 are different items", {"i=1;01"}, "iname=\"i\" multiple=\"true\"", "<unset>", "1;01"},
        {"signs and blanks before the digits", {"i= 2;+3;2x"}, "iname=\"i\" multiple=\"true\"", "<unset>",
         " 2;+3"},
        {"the value attribute as the default", {}, "name=\"n\" iname=\"i\" value=\"b\"", "b", "2"},
        {"the ivalue attribute as the default", {}, "name=\"n\" iname=\"i\" ivalue=\"3\"", "c", "3"},
        {"multiple without defaults: nothing", {}, "name=\"n\" iname=\"i\" multiple=\"true\"", "<unset>", "<unset>"},
        {"an unknown value falls back to the first", {"n=q"}, "name=\"n\" iname=\"i\"", "a", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bind(c.variables, std::string("<select ") + c.attributes + ">" + kAbc + "</select>"),
                  RZ_STAT_SUCCESS);
        // Both variables are checked in each case, even where the select names just one of them;
        // the other must then read as unset.
        EXPECT_EQ(Get("n"), c.n);
        EXPECT_EQ(Get("i"), c.i);
    }
}

TEST_F(WmlBinding, OptionsAreFoundThroughOptgroups) {
    // The first group holds no option with a value: the first value is z.
    EXPECT_EQ(Bind({}, "<select name=\"n\" iname=\"i\"><optgroup><option>x</option></optgroup>"
                       "<option value=\"z\">Z</option></select>"),
              RZ_STAT_SUCCESS);
    // The two defaults point at different options: i falls back to ordinal 1, which is the x
    // option without a value, while n takes the first value that exists.
    EXPECT_EQ(Get("n"), "z");
    EXPECT_EQ(Get("i"), "1");
    // Ordinals count across groups.
    EXPECT_EQ(Bind({"n=q;p"}, "<select name=\"n\" iname=\"i\" multiple=\"true\"><optgroup label=\"g\">"
                              "<option value=\"p\">P</option></optgroup><option value=\"q\">Q</option></select>"),
              RZ_STAT_SUCCESS);
    // In document order p is 1, inside its group, and q is 2, outside it. The variable q;p keeps
    // its order, which gives 2;1.
    EXPECT_EQ(Get("n"), "q;p");
    EXPECT_EQ(Get("i"), "2;1");
    RZ_Wml_Element_t select = Find(Card(), RZ_WML_ELEM_SELECT);
    RZ_Uint32 count = 0;
    EXPECT_EQ(RZ_Wml_CountOptions(&interp_, &select, &count), RZ_STAT_SUCCESS);
    // The option inside the group is counted along with the one beside it.
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(RZ_Wml_HasOptionValue(&interp_, &select, P(U("p"))));
    // Option values are compared with regard to case, so P does not match the option p.
    EXPECT_FALSE(RZ_Wml_HasOptionValue(&interp_, &select, P(U("P"))));
}

// Callers release their own list and leave the result to the card segment, so the two must not be
// the same string, even when nothing was dropped. "1;2" and "3" cover the unchanged case; "2;5"
// covers the other, as 5 is beyond the three options and only "2" is left.
TEST_F(WmlBinding, ACleanedIndexListIsAlwaysANewStringOfTheCardSegment) {
    // The bind just sets the scene: with no variables and no defaults, it leaves the select of
    // three options ready to be validated against.
    ASSERT_EQ(Bind({}, std::string("<select iname=\"i\" multiple=\"true\">") + kAbc + "</select>"), RZ_STAT_SUCCESS);
    RZ_Wml_Element_t select = Find(Card(), RZ_WML_ELEM_SELECT);
    const RZ_Uint32 segment = RZ_Wml_GetCardSegment(&interp_);
    for (const char* list : {"1;2", "3", "2;5"}) {
        SCOPED_TRACE(list);
        RZ_Ucs2* own = RZ_Str_CvtFromAscii(list);
        RZ_Ucs2* cleaned = nullptr;
        ASSERT_EQ(RZ_Wml_ValidateSelectIndexList(&interp_, &select, own, true, segment, &cleaned), RZ_STAT_SUCCESS);
        ASSERT_NE(cleaned, nullptr);
        EXPECT_NE(cleaned, own);
        EXPECT_EQ(S(own), list) << "the caller's list is restored";
        EXPECT_EQ(S(cleaned), std::string(list) == "2;5" ? "2" : list);
        RZ_Str_Delete(own);  // the caller's alone; the cleaned one goes with the segment
    }
}

}  // namespace

}  // namespace bind_test
