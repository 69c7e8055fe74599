// The selects of a shown card over the recording display table: the initial
// selection from variables and attributes, picking options of single and
// multiple selects with their variables and onpick tasks, and an onpick
// refused while a WMLScript runs.
#include <gtest/gtest.h>

#include <string>

#include "agent_test_support.h"
#include "rz_wml_history.h"
#include "rz_wml_render.h"
#include "rz_wml_scrproxy.h"
#include "rz_wml_select.h"
#include "rz_wml_timer.h"

namespace select_test {

namespace {

using namespace wmlt;

// The recording display numbers the shown elements as the content handler
// does: 0, 1, ... in the order they are added.
RZ_Int16 g_nextId = 0;
// The recorder's own addElement, kept so that the numbering can be put in front of it without
// losing the log.
RZ_Status_t (*g_recordingAdd)(void*, RZ_Uint16, RZ_Wml_Element_t*) = nullptr;
// Gives the element its number before passing it on, so the recorder already sees the final id.
// Closings get none: a paragraph with one text takes 0 and 1, and the next element after its
// closing gets 2.
RZ_Status_t NumberingAdd(void* ch, RZ_Uint16 type, RZ_Wml_Element_t* element) {
    if (element && type != RZ_WML_ELEM_END) element->id = g_nextId++;
    return g_recordingAdd(ch, type, element);
}

// Shows a card and picks its options by position. Show builds the element table, Elements finds
// the options in it, and their ids link them to the states in api_.options that States reads and
// Pick changes.
class WmlSelects : public WmlAgentTest {
protected:
    void SetUp() override {
        WmlAgentTest::SetUp();
        // Saved before the entry is replaced; the other way round NumberingAdd would call itself
        // without end.
        g_recordingAdd = api_.display.addElement;
        api_.display.addElement = NumberingAdd;
        ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    }

    // Loads the deck (through the text converter, which knows multiple) and
    // shows its first card.
    void Show(const std::string& wml) {
        ASSERT_TRUE(LoadText(DeckText(wml)));
        // The ids start at 0 again for each deck, and the stored states are keyed by id. Both are
        // reset together, or a new card would inherit the states of the previous one.
        g_nextId = 0;
        api_.options.clear();
        ASSERT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
    }

    // The element-table entries of the type, in order.
    std::vector<const RZ_Wml_Element_t*> Elements(RZ_Uint16 type) {
        std::vector<const RZ_Wml_Element_t*> found;
        // Stops at the closing null entry and also copes with a table that does not exist, giving
        // an empty list.
        for (size_t i = 0; interp_.elementTable && interp_.elementTable[i]; ++i) {
            RZ_Uint16 token = 0;
            RZ_Wml_Decoder_GetElementType(interp_.decoder, interp_.elementTable[i], &token);
            if (token == type) found.push_back(interp_.elementTable[i]);
        }
        return found;
    }

    // The option states of the card's options as "0" and "1", in order.
    std::string States() {
        std::string out;
        for (const RZ_Wml_Element_t* option : Elements(RZ_WML_ELEM_OPTION)) {
            const auto state = api_.options.find(option->id);
            // An option without a stored state counts as not selected.
            out += state != api_.options.end() && state->second ? '1' : '0';
        }
        return out;
    }

    // Turns a position among the card's options, counted from 0, into the id that
    // RZ_Wml_ActivateElement expects. The position is not checked, so the option must exist in the
    // card shown.
    RZ_Status_t Pick(size_t option) { return RZ_Wml_ActivateElement(&interp_, Elements(RZ_WML_ELEM_OPTION)[option]->id, nullptr); }

    std::string CardName() {
        RZ_Ucs2* name = nullptr;
        if (RZ_Wml_Decoder_GetCardName(interp_.decoder, &name) != RZ_STAT_SUCCESS) return "<none>";
        return Take(name);
    }
};

constexpr const char* kAbc = "<option value=\"a\">A</option><option value=\"b\">B</option>"
                             "<option value=\"c\">C</option>";

TEST_F(WmlSelects, InitialSelection) {
    // The state strings have one digit for each of the options a, b and c. Index lists count from
    // 1 and numbers beyond the last option are dropped: 1;3;7 gives "101". If none is left, as
    // with 9, a single select falls back to its first option, "100". A name whose variable is
    // unset prevents that fallback and gives "000".
    struct Case {
        const char* what;
        const char* variable;  // name=value set before, or none
        const char* select;    // attributes of the select
        const char* states;
    } cases[] = {
        {"n holding b", "n=b", "name=\"n\"", "010"},
        {"n unset: the name rule, nothing selected", nullptr, "name=\"n\"", "000"},
        {"no attributes, single: the first", nullptr, "", "100"},
        {"no attributes, multiple: none", nullptr, "multiple=\"true\"", "000"},
        {"iname 1;3;7 over three options", "i=1;3;7", "iname=\"i\" multiple=\"true\"", "101"},
        {"ivalue 9 over three options: the first", nullptr, "ivalue=\"9\"", "100"},
        {"a single select reads 2;3 as 2", nullptr, "ivalue=\"2;3\"", "010"},
        {"value c", nullptr, "value=\"c\"", "001"},
        {"multiple values", nullptr, "value=\"c;a\" multiple=\"true\"", "101"},
        {"iname first, over name", "i=3", "iname=\"i\" name=\"n\"", "001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Variables outlive a deck, so without this the i or n of one case would decide the
        // selection of the next.
        RZ_Wml_VarList_Clear(interp_.var_list);
        if (c.variable) {
            const std::string pair = c.variable;
            // Splits at the first equals sign: "i=1;3;7" sets i to "1;3;7".
            const size_t eq = pair.find('=');
            ASSERT_EQ(Set(pair.substr(0, eq), pair.substr(eq + 1)), RZ_STAT_SUCCESS);
        }
        Show(std::string("<wml><card id=\"c1\"><p><select ") + c.select + ">" + kAbc + "</select></p></card></wml>");
        EXPECT_EQ(States(), c.states);
    }
}

TEST_F(WmlSelects, OptionsEndAtAnElementThatMayNotStandAmongThem) {
    // Two selects: the second's options are its own, and text between the
    // options does not end the run.
    Show("<wml><card id=\"c1\"><p><select><option value=\"1\">1</option>text<option value=\"2\">2</option>"
         "</select><select multiple=\"true\"><option value=\"3\">3</option></select></p></card></wml>");
    // The first two digits belong to the single select and the last one to the multiple select.
    EXPECT_EQ(States(), "100") << "the single select's first; the multiple one none";
}

TEST_F(WmlSelects, PickingInASingleSelectSetsTheVariablesAndRunsTheOnpick) {
    Show(std::string("<wml><card id=\"c1\"><p><select name=\"n\" iname=\"i\">") +
         "<option value=\"a\">A</option><option value=\"b\" onpick=\"#c2\">B</option><option>none</option>"
         "</select></p></card><card id=\"c2\"><p>two</p></card></wml>");
    EXPECT_EQ(States(), "000") << "n unset: none";
    // The variables are set before the task runs: n gets the value b and i the index 2, as indexes
    // count from 1 while Pick counts from 0.
    EXPECT_EQ(Pick(1), RZ_STAT_WML_ONPICK_STARTED);
    EXPECT_EQ(Get("n"), "b");
    EXPECT_EQ(Get("i"), "2");
    EXPECT_EQ(CardName(), "c2") << "the onpick went to the second card";

    // An option without a value keeps n but sets i.
    Show(std::string("<wml><card id=\"c1\"><p><select name=\"n\" iname=\"i\">") +
         "<option value=\"a\">A</option><option value=\"b\">B</option><option>none</option></select></p></card></wml>");
    ASSERT_EQ(Pick(1), RZ_STAT_SUCCESS) << "no onpick: 1";
    EXPECT_EQ(States(), "010");
    ASSERT_EQ(Pick(2), RZ_STAT_SUCCESS);
    // In a single select the new choice also clears the old one, so "010" becomes "001".
    EXPECT_EQ(States(), "001");
    EXPECT_EQ(Get("n"), "b");
    EXPECT_EQ(Get("i"), "3");
}

TEST_F(WmlSelects, PickingInAMultipleSelectJoinsTheListsAndTheLastDeselectionUnsetsThem) {
    Show(std::string("<wml><card id=\"c1\"><p><select name=\"n\" iname=\"i\" multiple=\"true\">") + kAbc +
         "<option>no value</option></select></p></card></wml>");
    // The pointers can be kept over all the picks, because no option here has an onpick that would
    // leave the card.
    const std::vector<const RZ_Wml_Element_t*> options = Elements(RZ_WML_ELEM_OPTION);
    ASSERT_EQ(options.size(), 4u);
    // The caller stores the new state before the pick.
    const auto toggle = [&](size_t k, RZ_Uint8 state) {
        // For a multiple select the pick reads the stored states to build the lists, so the state
        // must be written first.
        api_.options[options[k]->id] = state;
        return Pick(k);
    };
    EXPECT_EQ(toggle(2, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(toggle(0, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(toggle(3, 1), RZ_STAT_SUCCESS);
    // The picks came in the order c, a, no value, yet the list reads a;c. The option without a
    // value still counts in the index list, which becomes 1;3;4.
    EXPECT_EQ(Get("n"), "a;c") << "values in option order; the option without one adds nothing";
    EXPECT_EQ(Get("i"), "1;3;4");
    EXPECT_EQ(toggle(0, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(toggle(3, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("n"), "c");
    EXPECT_EQ(Get("i"), "3");
    EXPECT_EQ(toggle(2, 0), RZ_STAT_SUCCESS);
    // With the last option gone the variables are removed altogether rather than set to an empty
    // string.
    EXPECT_EQ(Get("n"), "<unset>");
    EXPECT_EQ(Get("i"), "<unset>");
}

TEST_F(WmlSelects, AnOnpickWhileAScriptRunsIsRefusedAfterTheVariablesChanged) {
    Show("<wml><card id=\"c1\"><p><select name=\"n\"><option value=\"a\">A</option>"
         "<option value=\"b\" onpick=\"#c2\">B</option></select></p></card><card id=\"c2\"><p>two</p></card></wml>");
    RZ_ScrProxy_t proxy{};
    proxy.state = 1;  // running
    wae_.scrProxy = &proxy;
    EXPECT_EQ(Pick(1), RZ_STAT_WML_SCRIPT_BUSY);
    // Takes the local proxy out of the context again before it goes out of scope.
    wae_.scrProxy = nullptr;
    // The refusal concerns the task alone: the selection and the variable have already changed and
    // are not taken back.
    EXPECT_EQ(States(), "01");
    EXPECT_EQ(Get("n"), "b");
    EXPECT_EQ(CardName(), "c1") << "no navigation";
}

TEST_F(WmlSelects, OnpickTasksOfOnEventChildren) {
    Show("<wml><card id=\"c1\"><p><select name=\"n\">"
         "<option value=\"a\">A<onevent type=\"onpick\"><go href=\"#c2\"/></onevent></option>"
         "<option value=\"b\"><b>B<onevent type=\"onpick\"><go href=\"#c2\"/></onevent></b></option>"
         "<option value=\"c\" onpick=\"\">C</option>"
         "<option value=\"d\"><onevent type=\"ontimer\"><go href=\"#c2\"/></onevent>"
         "<onevent type=\"onpick\"><noop/></onevent>D</option>"
         "</select></p></card><card id=\"c2\"><p>two</p></card></wml>");
    const std::vector<const RZ_Wml_Element_t*> options = Elements(RZ_WML_ELEM_OPTION);
    ASSERT_EQ(options.size(), 4u);
    // With false the call only tells whether the option has an onpick task and does not run it:
    // the first card is still current further down although this option's go leads to the second.
    EXPECT_EQ(RZ_Wml_OptionOnPick(&interp_, options[0], false), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_OptionOnPick(&interp_, options[1], false), RZ_STAT_FAILURE) << "not looked for inside b";
    EXPECT_EQ(RZ_Wml_OptionOnPick(&interp_, options[2], false), RZ_STAT_FAILURE) << "an empty onpick";
    EXPECT_EQ(RZ_Wml_OptionOnPick(&interp_, options[3], false), RZ_STAT_SUCCESS) << "past an onevent of another type";
    // Picked before option 0 because a noop stays on the card, while the go of option 0 leaves it
    // and the options with it.
    EXPECT_EQ(Pick(3), RZ_STAT_WML_ONPICK_STARTED) << "the noop task reports 149 too";
    EXPECT_EQ(CardName(), "c1");
    EXPECT_EQ(Pick(0), RZ_STAT_WML_ONPICK_STARTED);
    EXPECT_EQ(CardName(), "c2");
}

}  // namespace

}  // namespace select_test
