// The form box base: construction with skin and interactor, drawing and
// sizing through the skin, resets through the liaison, the radio buttons'
// initial selection, the select skin's shared life, and white space made
// blanks for display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_select.h"

namespace formbox_test {

namespace {

using fboxtest::Id;

// ---- A box class of the test's own with a skin that answers as told ----

struct SkinScript {
    // Decides whether the size below is handed out at all: ScriptGetSize writes the caller's size
    // only when this is success, and otherwise leaves it as it was.
    RZ_Status_t sizeStatus = RZ_STAT_SUCCESS;
    RZ_LMgr_Size_t size{30, 12};
    RZ_Status_t drawStatus = RZ_STAT_SUCCESS;
    std::vector<std::string> drawn;
    bool noSkin = false;
    bool selectSkin = false;
    bool withInteractor = false;
};
// The skin's and box's slots are plain functions with no room for a context, so they reach the
// running test's script through this pointer. SetUp points it at the fixture's script_ and
// TearDown clears it; a box of this class may be made, sized or drawn only in between.
SkinScript* g_script = nullptr;

RZ_Status_t ScriptDraw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC*, RZ_Bool hasFocus) {
    // The entry tells whether the skin was handed the box it belongs to, and whether the focus
    // flag came through. The device context is ignored, so tests can draw with a null one.
    g_script->drawn.push_back(std::string(skin->box == box ? "own box" : "other box") + (hasFocus ? " focus" : ""));
    return g_script->drawStatus;
}

RZ_Status_t ScriptGetSize(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t*, RZ_LMgr_Size_t* size) {
    if (g_script->sizeStatus == RZ_STAT_SUCCESS) *size = g_script->size;
    return g_script->sizeStatus;
}

// Derives from the library's skin and keeps its size and constructor, so that a skin made from it
// has its box pointer set as usual; the two slots at the end are the test's own.
const RZ_FBox_Skin_Class_t kScriptSkin = {
    {{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Skin_t),
     RZ_FBox_Skin_Construct,
     nullptr},
    ScriptDraw,
    ScriptGetSize,
};

RZ_Uint8 AbsorbAll(RZ_FBox_Interactor_t*, RZ_FBox_FormBox_t*, RZ_Evt_Event_t*) { return 1; }
const RZ_FBox_Interactor_Class_t kTestInteractor = {
    {{{RZ_Class(&RZ_FBox_Interactor_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Interactor_t),
     RZ_FBox_Interactor_Construct,
     nullptr},
    AbsorbAll,
};

// Runs while the box is being constructed, so the script has to be set before NewBox. noSkin wins
// over selectSkin, and with neither set the box gets the scripted skin.
RZ_FBox_Skin_t* ScriptCreateSkin(RZ_FBox_FormBox_t* box) {
    if (g_script->noSkin) return nullptr;
    if (g_script->selectSkin) {
        auto* skin = static_cast<RZ_FBox_SelectSkin_t*>(RZ_Object_New(&RZ_FBox_SelectSkin_Class, box));
        if (skin) RZ_FBox_SelectSkin_Reserve(skin);  // the box's reference, as a select box takes it
        return &skin->super;
    }
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&kScriptSkin, box));
}

RZ_FBox_Interactor_t* ScriptCreateInteractor(RZ_FBox_FormBox_t* box) {
    if (!g_script->withInteractor) return nullptr;
    return static_cast<RZ_FBox_Interactor_t*>(RZ_Object_New(&kTestInteractor, box));
}

// Made on first use: the form box's record is only complete once the
// library's statics are.
const RZ_FBox_FormBox_Class_t* ScriptBox() {
    // The whole base record is copied, so each slot not named here behaves as in the library's
    // form box.
    static const RZ_FBox_FormBox_Class_t cls = [] {
        RZ_FBox_FormBox_Class_t c = RZ_FBox_FormBox_Class;
        c.box.dynamic.base.core.superclass = RZ_Class(&RZ_FBox_FormBox_Class);
        // The copy brings the base's destructor entry along. The base is now the superclass and
        // has that entry itself, so the derived record must not name it a second time.
        c.box.dynamic.destruct = nullptr;
        c.createSkin = ScriptCreateSkin;
        c.createInteractor = ScriptCreateInteractor;
        return c;
    }();
    return &cls;
}

class FormBoxes : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        // The script is a member of the fixture, and a fixture is made anew for each test, so no
        // flag or recorded drawing carries over from one test to the next.
        g_script = &script_;
    }
    void TearDown() override {
        g_script = nullptr;
        bt::BrowserLeakTest::TearDown();
    }
    // The box goes into no tree, so the test that makes it also deletes it, unless it adds it to a
    // container. A handler passed in goes with the box.
    RZ_FBox_FormBox_t* NewBox(std::uintptr_t control, RZ_LMgr_EventHandler_t* handler = nullptr) {
        return static_cast<RZ_FBox_FormBox_t*>(RZ_Object_New(ScriptBox(), 1, handler, Id(control), liaison_.get()));
    }
    static RZ_LMgr_Box_t* B(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
    // Events enter through the listener interface, as the box is no listener by its own type.
    // Without that interface the check fails and the answer is 0, which reads as not handled.
    static RZ_Uint8 Send(void* box, RZ_Evt_Event_t* event) {
        RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
        EXPECT_NE(listener, nullptr);
        return listener ? RZ_LMgr_IEventListener_ProcessEvent(listener, event) : 0;
    }
    SkinScript script_;
    fboxtest::Liaison liaison_;
};

TEST_F(FormBoxes, AConstructedBoxHoldsItsControlLiaisonAndSkinAndMayGoWithoutInteractor) {
    RZ_Uint32 handled = 0;
    RZ_FBox_FormBox_t* box = NewBox(7, lt::NewHandler(&handled));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->formControlId, Id(7));
    EXPECT_EQ(box->formLiaison, liaison_.get());
    ASSERT_NE(box->skin, nullptr);
    EXPECT_EQ(box->skin->box, box);
    EXPECT_EQ(box->interactor, nullptr);
    // Its events go to its event handler alone.
    RZ_Evt_ActivateEvent_t activate;
    RZ_Evt_ActivateEvent_Initialize(&activate);
    EXPECT_EQ(Send(box, &activate.super), 1);
    EXPECT_EQ(handled, 1u);
    EXPECT_TRUE(liaison_.calls.empty());
    RZ_Object_Delete(box);

    script_.withInteractor = true;
    box = NewBox(7);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->interactor, nullptr);
    EXPECT_EQ(box->interactor->box, box);
    RZ_Object_Delete(box);
}

TEST_F(FormBoxes, ABoxWithoutSkinIsNotMade) {
    script_.noSkin = true;
    // The half-made box goes with its event handler.
    EXPECT_EQ(NewBox(1, lt::NewHandler()), nullptr);
}

TEST_F(FormBoxes, DrawingIsTheSkinsAndItsStatusComesBackUnchanged) {
    RZ_FBox_FormBox_t* box = NewBox(1);
    ASSERT_NE(box, nullptr);
    // A null device context is enough here, because ScriptDraw never touches it.
    EXPECT_EQ(RZ_LMgr_Box_DrawBox(B(box), nullptr, true), RZ_STAT_SUCCESS);
    script_.drawStatus = RZ_STAT_NOT_FOUND;
    EXPECT_EQ(RZ_LMgr_Box_DrawBox(B(box), nullptr, false), RZ_STAT_NOT_FOUND);
    // Two entries show that the skin was asked both times, also for the drawing that failed, and
    // that the focus flag reached it unchanged.
    EXPECT_EQ(script_.drawn, (std::vector<std::string>{"own box focus", "own box"}));
    EXPECT_TRUE(RZ_LMgr_Box_HasFixedContentSize(B(box)));
    RZ_Object_Delete(box);
}

TEST_F(FormBoxes, ResizeAddsBorderAndPaddingAndAFailedSizeKeepsTheFrame) {
    RZ_FBox_FormBox_t* box = NewBox(1);
    ASSERT_NE(box, nullptr);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_LEFT, 2);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_BOTTOM, 3);
    lt::Px(B(box), RZ_CSS_PROP_BORDER_WIDTH, 1);
    lt::Kw(B(box), RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    // The content is 30 by 12. The width adds 2 of left padding and a border of 1 on both sides,
    // giving 34; the height adds 3 of bottom padding and the same two borders, giving 17.
    ASSERT_EQ(RZ_LMgr_Box_Resize(B(box)), RZ_STAT_SUCCESS);
    EXPECT_EQ(lt::FrameOf(B(box)), "(0,0 34x17)");

    struct Case {
        RZ_Status_t skin;
        RZ_Status_t expected;
    };
    // Out of memory comes back as it is, while the other failures tried here are turned into the
    // unexpected error. Drawing differs: there the skin's status is passed on unchanged.
    for (const Case& c : {Case{RZ_STAT_OUT_OF_MEMORY, RZ_STAT_OUT_OF_MEMORY}, Case{RZ_STAT_NOT_FOUND, RZ_STAT_UNEXPECTED_ERROR},
                          Case{RZ_STAT_FAILURE, RZ_STAT_UNEXPECTED_ERROR}}) {
        script_.sizeStatus = c.skin;
        script_.size = {90, 90};
        EXPECT_EQ(RZ_LMgr_Box_Resize(B(box)), c.expected) << c.skin;
        EXPECT_EQ(lt::FrameOf(B(box)), "(0,0 34x17)") << c.skin;
        // The 5 by 5 is a marker: a failed query must leave the caller's size alone, so the width
        // is still 5 afterwards.
        RZ_LMgr_Size_t size{5, 5};
        EXPECT_EQ(RZ_LMgr_Box_GetMinimumContentSize(B(box), &size), c.expected) << c.skin;
        EXPECT_EQ(size.width, 5);
    }
    RZ_Object_Delete(box);
}

// ---- Resets ----

RZ_FBox_FormLiaison_t* g_radioLiaison = nullptr;
std::vector<std::string> g_radioCalls;
// Stands in for a liaison's radio group function. It answers NOT_FOUND because that differs both
// from success and from the FAILURE of the string reset, so the test can tell whose answer it
// gets.
RZ_Status_t RecordRadioGroup(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint8 force) {
    g_radioCalls.push_back(std::string(liaison == g_radioLiaison ? "liaison" : "other") + " " +
                           std::to_string(reinterpret_cast<std::uintptr_t>(id)) + " force " + std::to_string(force));
    return RZ_STAT_NOT_FOUND;
}

TEST_F(FormBoxes, ResetsGoBackToTheInitialValueThroughTheLiaison) {
    liaison_[1].isString = true;
    liaison_[1].initialString = u"start";
    // Each control starts with something stored that differs from its initial value, so that a
    // reset that did nothing would show. Control 3 has no initial state set, so it is initially
    // off and stored as on.
    liaison_[1].storedString = u"typed";
    liaison_[2].initialBool = true;
    liaison_[2].storedBool = false;
    liaison_[3].storedBool = true;
    liaison_[4].noValue = true;

    RZ_FBox_FormBox_t* input = NewBox(1);
    auto* checked = reinterpret_cast<RZ_FBox_FormBox_t*>(RZ_FBox_CheckBox_New(1, nullptr, Id(2), liaison_.get()));
    auto* unchecked = reinterpret_cast<RZ_FBox_FormBox_t*>(RZ_FBox_CheckBox_New(1, nullptr, Id(3), liaison_.get()));
    RZ_FBox_FormBox_t* button = NewBox(4);
    ASSERT_TRUE(input && checked && unchecked && button);

    // A string control: its value cleared, the initial one shows again.
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(input), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"start");
    // A check box: its initial state stored.
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(checked), RZ_STAT_SUCCESS);
    ASSERT_TRUE(liaison_[2].storedBool.has_value());
    EXPECT_TRUE(*liaison_[2].storedBool);
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(unchecked), RZ_STAT_SUCCESS);
    EXPECT_FALSE(liaison_.State(3));
    // A box that is no check box (a button) asks to store false; the
    // liaison's failure is the answer, and nothing is stored.
    liaison_.calls.clear();
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(button), RZ_STAT_FAILURE);
    // The string slot is tried first for a box of either sort; only when it answers 0 does the
    // reset go on to the state.
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"setStringValue(4)", "setBoolValue(4)"}));
    EXPECT_FALSE(liaison_[4].storedBool.has_value());
    EXPECT_FALSE(liaison_[4].storedString.has_value());

    for (RZ_FBox_FormBox_t* box : {input, checked, unchecked, button}) RZ_Object_Delete(box);
}

// The test liaison under a class of its own, so that its kind here leaves
// the test liaison's class unregistered.
const RZ_FBox_FormLiaison_Class_t* RadioLiaisonClass() {
    // The copy has the same slots but another address. Liaison kinds are registered for a class
    // record, so a registration for this one does not touch TestLiaison_Class.
    static const RZ_FBox_FormLiaison_Class_t cls = fboxtest::TestLiaison_Class;
    return &cls;
}

TEST_F(FormBoxes, ARadioBoxResetMakesItsGroupTakeItsInitialSelection) {
    // The object keeps its data and slots and changes only its class, which must be the one that
    // the kinds below are registered for.
    liaison_.get()->core.objClass = RZ_Class(RadioLiaisonClass());
    liaison_[5].group = 1;
    auto* radio = reinterpret_cast<RZ_FBox_FormBox_t*>(RZ_FBox_RadioBox_New(1, nullptr, Id(5), liaison_.get()));
    ASSERT_NE(radio, nullptr);
    g_radioLiaison = liaison_.get();
    g_radioCalls.clear();

    // A liaison kind without radio buttons: the failure of the string reset.
    const RZ_FBox_LiaisonKind_t without{RadioLiaisonClass(), nullptr, nullptr};
    RZ_FBox_RegisterLiaisonKind(&without);
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(radio), RZ_STAT_FAILURE);

    const RZ_FBox_LiaisonKind_t with{RadioLiaisonClass(), nullptr, RecordRadioGroup};
    // The second registration for the same class takes the place of the first, so the next reset
    // finds RecordRadioGroup.
    RZ_FBox_RegisterLiaisonKind(&with);
    liaison_.calls.clear();
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(radio), RZ_STAT_NOT_FOUND);
    // The function gets the liaison itself, the control of the box that was reset, and a force of
    // 1.
    EXPECT_EQ(g_radioCalls, (std::vector<std::string>{"liaison 5 force 1"}));
    // No state of its own is stored.
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"setStringValue(5)"}));
    RZ_FBox_RegisterLiaisonKind(&without);
    RZ_Object_Delete(radio);
}

TEST_F(FormBoxes, InitRadioBoxesCallsInitBoolValueForEveryRadioBoxBelowTheTree) {
    RZ_LMgr_Box_t* tree = lt::Container();
    // Neither a check box nor a plain form box counts as a radio box, so this tree yields success
    // without a single call.
    lt::Add(tree, {B(RZ_FBox_CheckBox_New(1, nullptr, Id(1), liaison_.get())), B(NewBox(2))});
    liaison_.get()->boxTree = tree;
    liaison_.calls.clear();
    EXPECT_EQ(RZ_FBox_FormBox_InitRadioBoxes(liaison_.get()), RZ_STAT_SUCCESS);
    EXPECT_TRUE(liaison_.calls.empty());

    // The container puts control 4 one level deeper, between 3 and 5, so the expected order 3, 4,
    // 5 shows a walk in tree order that goes down into a child before moving to its sibling. The
    // call list is not cleared after these boxes are made, so making them must record nothing.
    RZ_LMgr_Box_t* inner = lt::Container({B(RZ_FBox_RadioBox_New(1, nullptr, Id(4), liaison_.get()))});
    lt::Add(tree, {B(RZ_FBox_RadioBox_New(1, nullptr, Id(3), liaison_.get())), inner,
                   B(RZ_FBox_RadioBox_New(1, nullptr, Id(5), liaison_.get()))});
    EXPECT_EQ(RZ_FBox_FormBox_InitRadioBoxes(liaison_.get()), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"initBoolValue(3)", "initBoolValue(4)", "initBoolValue(5)"}));

    // The tree's own root is passed over, radio box or not.
    RZ_LMgr_Box_t* lone = B(RZ_FBox_RadioBox_New(1, nullptr, Id(9), liaison_.get()));
    // The root stands for the page and only what lies below it is visited, so a radio box without
    // children as the root gives no calls.
    liaison_.get()->boxTree = lone;
    liaison_.calls.clear();
    EXPECT_EQ(RZ_FBox_FormBox_InitRadioBoxes(liaison_.get()), RZ_STAT_SUCCESS);
    EXPECT_TRUE(liaison_.calls.empty());
    // This box was never added to the tree, so it needs a deletion of its own; the others go with
    // their tree.
    RZ_Object_Delete(lone);
    RZ_Object_Delete(tree);
}

// ---- A select skin lives as long as its last reference ----

TEST_F(FormBoxes, ASelectSkinIsReleasedByItsBoxAndOutlivesItWhileHeld) {
    script_.selectSkin = true;
    RZ_FBox_FormBox_t* box = NewBox(1);
    ASSERT_NE(box, nullptr);
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(box->skin);
    EXPECT_EQ(skin->attached, 1);
    ASSERT_NE(skin->sharingObject, nullptr);
    // The one reference is the box's, taken in ScriptCreateSkin.
    EXPECT_EQ(skin->sharingObject->refCount, 1);
    // No one else holds it: it goes with the box (the memory check).
    RZ_Object_Delete(box);

    box = NewBox(1);
    ASSERT_NE(box, nullptr);
    skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(box->skin);
    // Now there are two references, the box's and this one. Deleting the box gives up its own and
    // detaches the skin, which is why the skin's fields can still be read afterwards.
    EXPECT_EQ(RZ_FBox_SelectSkin_Reserve(skin), RZ_STAT_SUCCESS);  // a list callback's
    RZ_Object_Delete(box);
    EXPECT_EQ(skin->attached, 0);
    EXPECT_EQ(skin->sharingObject->refCount, 1);
    // True says that this was the last reference. The skin is gone after it and must not be read
    // again.
    EXPECT_TRUE(RZ_FBox_SelectSkin_Release(skin));
}

// ---- Display texts ----

TEST_F(FormBoxes, WhiteSpaceOtherThanBlanksBecomesBlanksInANewText) {
    RZ_Text_Abstract_t* plain = fboxtest::NewText(u"a b c");
    // A text with nothing to change comes back as the same object, so a caller has to compare
    // pointers before deleting both.
    EXPECT_EQ(RZ_FBox_Skin_BlankWhiteSpace(plain), plain);

    // The replacement is one for one: the three characters after "c" become three blanks, not one,
    // and the length stays the same. The backspace at the end is no white space and is kept.
    RZ_Text_Abstract_t* mixed = fboxtest::NewText(u"a\tb\nc\x0B\x0C\rd\x08");
    RZ_Text_Abstract_t* blanked = RZ_FBox_Skin_BlankWhiteSpace(mixed);
    ASSERT_NE(blanked, nullptr);
    EXPECT_NE(blanked, mixed);
    EXPECT_EQ(fboxtest::TextOf(blanked), u"a b c   d\x08");
    EXPECT_EQ(fboxtest::TextOf(mixed), u"a\tb\nc\x0B\x0C\rd\x08");
    for (RZ_Text_Abstract_t* text : {plain, mixed, blanked}) RZ_Object_Delete(text);
}

}  // namespace

}  // namespace formbox_test
