// The WML form liaison over a shown card: storing, checking and showing an
// input's value under its format, emptyok and maxlength; the control kinds;
// option states set, toggled and read; the multiple question; who owns the
// texts that go through it.
#include "rz_wml1x_formliaison.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "box_test_support.h"
#include "browser_test_support.h"
#include "rz_text.h"
#include "rz_wml1x_display.h"
#include "rz_wml_interp.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "AppServices.h"
#include "wml1x_test_support.h"
#include "wml_test_support.h"

namespace formliaison_test {

namespace {

class WmlFormLiaison : public wmlt::WmlTest {};

RZ_DOM_Node_t* Control(RZ_Int16 id) { return reinterpret_cast<RZ_DOM_Node_t*>(static_cast<std::intptr_t>(id)); }

// A card shown over a liaison of its content handler; the liaison goes
// after the card's boxes, which hold it.
class LiaisonCard {
public:
    explicit LiaisonCard(const std::string& body) {
        liaison_ = RZ_Wml1x_FormLiaison_New(card_.ch());
        card_.ch()->formLiaison = liaison_;
        loaded_ = card_.Load(body, true) && card_.Show().end == RZ_STAT_SUCCESS;
    }
    ~LiaisonCard() {
        card_.ch()->formLiaison = nullptr;
        // The boxes first: they hold the liaison.
        RZ_Object_Delete(card_.ch()->super.super.boxTree);
        card_.ch()->super.super.boxTree = nullptr;
        RZ_Object_Delete(liaison_);
    }
    bool loaded() const { return loaded_; }
    RZ_FBox_FormLiaison_t* liaison() { return liaison_; }
    const RZ_FBox_FormLiaison_Class_t* slots() { return RZ_FBox_FormLiaison_ClassOf(liaison_); }
    bxt::Card& card() { return card_; }

    // The id of the n-th shown element of the type, -1 when none.
    RZ_Int16 Find(RZ_Uint16 token, int n = 0) {
        for (RZ_Int16 id : card_.ids()) {
            RZ_Uint16 type = 0;
            RZ_Wml_Element_t* element = nullptr;
            if (RZ_Wml_GetElementById(card_.interp(), id, &type, &element) == RZ_STAT_SUCCESS && type == token &&
                n-- == 0)
                return id;
        }
        return -1;
    }
    // The variable's value, "<unset>" when it has none.
    std::string Var(const char* name) {
        RZ_Ucs2* value = nullptr;
        RZ_Wml_GetVar(card_.interp(), wmlt::P(wmlt::U(name)), &value);
        const std::string out = value ? bt::S(value) : "<unset>";
        RZ_Str_Delete(value);
        return out;
    }
    // Sets through the liaison; the text is deleted here when the liaison
    // did not keep it.
    RZ_Status_t Set(RZ_Int16 id, const std::string& value) {
        RZ_Text_Abstract_t* text = Text(value);
        const RZ_Status_t status = slots()->setStringValue(liaison_, Control(id), text);
        if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(text);
        return status;
    }
    RZ_Status_t Validate(RZ_Int16 id, const std::string& value) {
        RZ_Text_Abstract_t* text = Text(value);
        const RZ_Status_t status = slots()->validateStringValue(liaison_, Control(id), text);
        RZ_Object_Delete(text);
        return status;
    }
    // The shown text, "<none>" without one.
    std::string Shown(RZ_Int16 id, RZ_Status_t* status) {
        RZ_Text_Abstract_t* text = reinterpret_cast<RZ_Text_Abstract_t*>(1);
        *status = slots()->getStringValue(liaison_, Control(id), &text);
        if (!text) return "<none>";
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        RZ_Ucs2* chars =
            RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
        const std::string out = bt::S(chars);
        if (mustFree) RZ_Mem_Free(chars);
        return out;
    }

private:
    static RZ_Text_Abstract_t* Text(const std::string& value) {
        const std::u16string chars = wmlt::U(value);
        return RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(wmlt::P(chars)), static_cast<RZ_Text_Length_t>(chars.size()),
                                RZ_TEXT_COPY);
    }

    bxt::Card card_;
    RZ_FBox_FormLiaison_t* liaison_ = nullptr;
    bool loaded_ = false;
};

TEST_F(WmlFormLiaison, EntriesAreStoredOnlyWhenTheInputAcceptsThem) {
    struct Case {
        const char* input;  // attributes of an input named n
        const char* entry;
        RZ_Status_t validated;
        RZ_Status_t set;
        const char* n;  // afterwards; n holds "old" before
    };
    const Case cases[] = {
        {"format=\"NNN\"", "123", 1, 1, "123"},
        {"format=\"NNN\"", "12", 148, 148, "old"},
        {"format=\"NNN\"", "12a", 148, 148, "old"},
        {"format=\"NNN\"", "", 148, 148, "old"},
        // An empty value stored leaves the variable unset.
        {"format=\"NNN\" emptyok=\"true\"", "", 1, 1, "<unset>"},
        {"emptyok=\"false\"", "", 148, 148, "old"},
        {"emptyok=\"FALSE\"", "", 1, 1, "<unset>"},
        {"format=\"\\(NNN\\)\"", "(123)", 1, 1, "(123)"},
        {"maxlength=\"3\"", "123", 1, 1, "123"},
        {"maxlength=\"3\"", "1234", 148, 148, "old"},
        {"maxlength=\"-1\"", "1234", 148, 1, "1234"},
        // An unusable maxlength refuses every check, and storing ignores it.
        {"maxlength=\"x\"", "", 148, 1, "<unset>"},
        {"maxlength=\"x\"", "1", 148, 1, "1"},
        {"maxlength=\"x\" format=\"N\"", "a", 148, 148, "old"},
        // A format that is no mask constrains nothing.
        {"format=\"NQ\"", "anything", 1, 1, "anything"},
        {"", "free text", 1, 1, "free text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.entry);
        LiaisonCard card(std::string("<card><p><input name=\"n\" ") + c.input + "/></p></card>");
        ASSERT_TRUE(card.loaded());
        const RZ_Int16 input = card.Find(RZ_WML_ELEM_INPUT);
        ASSERT_GE(input, 0);
        ASSERT_EQ(card.card().SetVar("n", "old"), RZ_STAT_SUCCESS);
        EXPECT_EQ(card.Validate(input, c.entry), c.validated);
        EXPECT_EQ(card.Var("n"), "old") << "checking stores nothing";
        EXPECT_EQ(card.Set(input, c.entry), c.set);
        EXPECT_EQ(card.Var("n"), c.n);
    }
}

TEST_F(WmlFormLiaison, TheShownValue) {
    struct Case {
        const char* input;  // attributes of an input named n
        const char* n;      // null: unset
        RZ_Status_t status;
        const char* shown;
    };
    const Case cases[] = {
        {"format=\"\\(NNN\\)\"", nullptr, 1, "()"},
        {"format=\"\\(NNN\\)\"", "(123)", 1, "(123)"},
        {"format=\"\\(NNN\\)\"", "123", 1, "()"},
        {"format=\"NN\\-NN\"", "4x", 1, "-"},
        {"format=\"NNN\"", "12", 1, ""},
        {"format=\"NNN\"", nullptr, 1, ""},
        {"", nullptr, 1, ""},
        {"", "42", 1, "42"},
        {"maxlength=\"1\"", "42", 1, "<none>"},
        {"maxlength=\"2\"", "42", 1, "42"},
        {"maxlength=\"x\"", "42", 1, "<none>"},
        {"maxlength=\"x\"", nullptr, 1, ""},
        {"format=\"NQ\"", nullptr, 1, ""},
        {"emptyok=\"false\"", "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + (c.n ? c.n : "<unset>"));
        LiaisonCard card(std::string("<card><p><input name=\"n\" ") + c.input + "/></p></card>");
        ASSERT_TRUE(card.loaded());
        const RZ_Int16 input = card.Find(RZ_WML_ELEM_INPUT);
        if (c.n) ASSERT_EQ(card.card().SetVar("n", c.n), RZ_STAT_SUCCESS);
        RZ_Status_t status = 0;
        EXPECT_EQ(card.Shown(input, &status), c.shown);
        EXPECT_EQ(status, c.status);
        // Asked again, the previous text goes and a new one comes.
        EXPECT_EQ(card.Shown(input, &status), c.shown);
    }
}

TEST_F(WmlFormLiaison, ControlKinds) {
    LiaisonCard card(
        "<card><p><input name=\"a\" type=\"passwordx\"/><input name=\"b\" type=\"password\"/>"
        "<input name=\"c\" type=\"pass\"/><input name=\"d\" type=\"PASSWORD\"/><input name=\"e\"/>"
        "<select name=\"s\"><option value=\"1\">one</option></select></p></card>");
    ASSERT_TRUE(card.loaded());
    auto* liaison = reinterpret_cast<RZ_Wml1x_FormLiaison_t*>(card.liaison());
    const RZ_Wml1x_ControlKind inputs[] = {RZ_WML1X_CONTROL_PASSWORD, RZ_WML1X_CONTROL_PASSWORD,
                                           RZ_WML1X_CONTROL_TEXT, RZ_WML1X_CONTROL_TEXT, RZ_WML1X_CONTROL_TEXT};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RZ_Wml1x_FormLiaison_GetControlKind(liaison, Control(card.Find(RZ_WML_ELEM_INPUT, i))), inputs[i])
            << "input " << i;
    EXPECT_EQ(RZ_Wml1x_FormLiaison_GetControlKind(liaison, Control(card.Find(RZ_WML_ELEM_OPTION))),
              RZ_WML1X_CONTROL_OPTION);
    EXPECT_EQ(RZ_Wml1x_FormLiaison_GetControlKind(liaison, Control(card.Find(RZ_WML_ELEM_SELECT))),
              RZ_WML1X_CONTROL_NONE);
    EXPECT_EQ(RZ_Wml1x_FormLiaison_GetControlKind(liaison, Control(card.Find(RZ_WML_ELEM_P))), RZ_WML1X_CONTROL_NONE);
    EXPECT_EQ(RZ_Wml1x_FormLiaison_GetControlKind(liaison, Control(900)), RZ_WML1X_CONTROL_NONE) << "no element";

    // A password input stores like a text input; other controls are
    // refused, or always acceptable when checked.
    EXPECT_EQ(card.Set(card.Find(RZ_WML_ELEM_INPUT, 0), "secret"), RZ_STAT_SUCCESS);
    EXPECT_EQ(card.Var("a"), "secret");
    const RZ_Int16 option = card.Find(RZ_WML_ELEM_OPTION);
    EXPECT_EQ(card.Set(option, "x"), RZ_STAT_FAILURE);
    EXPECT_EQ(card.Set(900, "x"), RZ_STAT_FAILURE);
    EXPECT_EQ(card.Validate(option, "x"), RZ_STAT_SUCCESS);
    EXPECT_EQ(card.Validate(900, "x"), RZ_STAT_SUCCESS);
    RZ_Status_t status = 1;
    EXPECT_EQ(card.Shown(option, &status), "<none>");
    EXPECT_EQ(status, RZ_STAT_FAILURE);
    // Without a text (a form's reset) nothing changes.
    EXPECT_EQ(card.slots()->setStringValue(card.liaison(), Control(card.Find(RZ_WML_ELEM_INPUT, 4)), nullptr),
              RZ_STAT_FAILURE);
    EXPECT_EQ(card.Var("e"), "<unset>");
}

TEST_F(WmlFormLiaison, OptionStatesSetToggledAndRead) {
    LiaisonCard card(
        "<card><p><input name=\"in\"/><select name=\"s\" iname=\"i\" multiple=\"true\"><option value=\"a\">A"
        "</option><option value=\"b\">B</option></select><select name=\"t\" multiple=\"false\"><option value=\"c\">"
        "C</option><option value=\"d\">D</option></select><select name=\"u\"><option value=\"e\">E</option>"
        "</select></p></card>");
    ASSERT_TRUE(card.loaded());
    RZ_FBox_FormLiaison_t* liaison = card.liaison();
    const auto* slots = card.slots();
    const RZ_Int16 input = card.Find(RZ_WML_ELEM_INPUT), a = card.Find(RZ_WML_ELEM_OPTION, 0),
                   b = card.Find(RZ_WML_ELEM_OPTION, 1);

    // On an input: refused, nothing stored, the output untouched.
    const RZ_Uint8 on = 1;
    EXPECT_EQ(slots->setBoolValue(liaison, Control(input), &on), RZ_STAT_FAILURE);
    EXPECT_EQ(card.Var("in"), "<unset>");
    RZ_Uint8 value = 7;
    EXPECT_EQ(slots->getBoolValue(liaison, Control(input), &value), RZ_STAT_FAILURE);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(slots->toggleBoolValue(liaison, Control(input)), RZ_STAT_FAILURE);

    // A never-set option reads off; set, it reads on; no value reads off.
    EXPECT_EQ(slots->getBoolValue(liaison, Control(a), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(slots->setBoolValue(liaison, Control(a), &on), RZ_STAT_SUCCESS);
    EXPECT_EQ(slots->getBoolValue(liaison, Control(a), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(slots->setBoolValue(liaison, Control(a), nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(slots->getBoolValue(liaison, Control(a), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 0);

    // Toggling twice: on, then off again, each time picked: the select's
    // variables follow; the other option stays as it was.
    EXPECT_EQ(slots->toggleBoolValue(liaison, Control(b)), RZ_STAT_SUCCESS);
    EXPECT_EQ(slots->getBoolValue(liaison, Control(b), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(card.Var("s"), "b");
    EXPECT_EQ(card.Var("i"), "2");
    EXPECT_EQ(slots->toggleBoolValue(liaison, Control(b)), RZ_STAT_SUCCESS);
    EXPECT_EQ(slots->getBoolValue(liaison, Control(b), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(card.Var("s"), "<unset>") << "the last selected option went";
    EXPECT_EQ(card.Var("i"), "<unset>");
    EXPECT_EQ(slots->getBoolValue(liaison, Control(a), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 0);

    // On an option of a single select: only that option, and its variable.
    const RZ_Int16 c = card.Find(RZ_WML_ELEM_OPTION, 2), d = card.Find(RZ_WML_ELEM_OPTION, 3);
    EXPECT_EQ(slots->setBoolValue(liaison, Control(d), &on), RZ_STAT_SUCCESS);
    EXPECT_EQ(card.Var("t"), "d");
    EXPECT_EQ(slots->getBoolValue(liaison, Control(c), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(slots->getBoolValue(liaison, Control(d), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 1);

    EXPECT_EQ(slots->isMultiple(liaison, Control(card.Find(RZ_WML_ELEM_SELECT, 0))), 1);
    EXPECT_EQ(slots->isMultiple(liaison, Control(card.Find(RZ_WML_ELEM_SELECT, 1))), 0) << "multiple=\"false\"";
    EXPECT_EQ(slots->isMultiple(liaison, Control(card.Find(RZ_WML_ELEM_SELECT, 2))), 0) << "no multiple";
    EXPECT_EQ(slots->isMultiple(liaison, Control(900)), 0);
}

// A liaison class whose get and set slots count: the toggle goes through
// the object's own slots, a set (and so a pick) for every toggle.
int g_gets = 0;
int g_sets = 0;
RZ_Status_t CountingGet(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint8* value) {
    ++g_gets;
    return RZ_Wml1x_FormLiaison_GetBoolValue(liaison, id, value);
}
RZ_Status_t CountingSet(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, const RZ_Uint8* value) {
    ++g_sets;
    return RZ_Wml1x_FormLiaison_SetBoolValue(liaison, id, value);
}

TEST_F(WmlFormLiaison, TogglingUsesTheObjectsOwnSlots) {
    LiaisonCard card("<card><p><select name=\"s\" multiple=\"true\"><option value=\"a\">A</option></select></p>"
                     "</card>");
    ASSERT_TRUE(card.loaded());
    static const RZ_FBox_FormLiaison_Class_t kCounting = [] {
        RZ_FBox_FormLiaison_Class_t c = RZ_Wml1x_FormLiaison_Class;
        c.dynamic.base.core.superclass = RZ_Class(&RZ_Wml1x_FormLiaison_Class);
        c.getBoolValue = CountingGet;
        c.setBoolValue = CountingSet;
        return c;
    }();
    auto* counting = static_cast<RZ_FBox_FormLiaison_t*>(
        RZ_Object_New(&kCounting, reinterpret_cast<RZ_Word>(card.card().ch())));
    ASSERT_NE(counting, nullptr);
    g_gets = g_sets = 0;
    const RZ_Int16 a = card.Find(RZ_WML_ELEM_OPTION);
    EXPECT_EQ(RZ_Wml1x_FormLiaison_ToggleBoolValue(counting, Control(a)), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml1x_FormLiaison_ToggleBoolValue(counting, Control(a)), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_gets, 2);
    EXPECT_EQ(g_sets, 2);
    RZ_Uint8 value = 1;
    EXPECT_EQ(RZ_Wml1x_FormLiaison_GetBoolValue(counting, Control(a), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, 0);
    RZ_Object_Delete(counting);
}

// Under a document root: an option whose pick starts its onpick task tells
// the application services; a pick that starts none does not.
class WmlFormLiaisonPage : public w1t::Wml1xTest {};

TEST_F(WmlFormLiaisonPage, AnOnpickTaskStartedTellsTheApplicationServices) {
    RZ_Wml1x_ContentHandler_t* ch = Open("http://example.test/pick.wml",
                                         "<wml><card id=\"a\"><p><select name=\"s\"><option value=\"1\">one</option>"
                                         "<option value=\"2\" onpick=\"#b\">two</option></select></p></card>"
                                         "<card id=\"b\"><p>picked</p></card></wml>",
                                         w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    ASSERT_NE(ch->formLiaison, nullptr);
    RZ_Int16 options[2] = {-1, -1};
    int found = 0;
    for (RZ_Int16 id = 0; id < 64 && found < 2; ++id) {
        RZ_Uint16 type = 0;
        RZ_Wml_Element_t* element = nullptr;
        if (RZ_Wml_GetElementById(&ch->interp, id, &type, &element) == RZ_STAT_SUCCESS && type == RZ_WML_ELEM_OPTION)
            options[found++] = id;
    }
    ASSERT_EQ(found, 2);
    const auto* slots = RZ_FBox_FormLiaison_ClassOf(ch->formLiaison);
    const RZ_Uint8 on = 1;
    RZ_HED_AppServices_Calls().clear();
    EXPECT_EQ(slots->setBoolValue(ch->formLiaison, Control(options[0]), &on), RZ_STAT_SUCCESS);
    EXPECT_TRUE(RZ_HED_AppServices_Calls().empty());
    EXPECT_EQ(slots->setBoolValue(ch->formLiaison, Control(options[1]), &on), RZ_STAT_WML_ONPICK_STARTED);
    EXPECT_EQ(RZ_HED_AppServices_Calls(), std::vector<std::string>{"pick"});
}

}  // namespace

}  // namespace formliaison_test
