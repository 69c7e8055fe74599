// Select boxes with their options and groups: building, resets, natural
// widths, baselines and events; the phone's select skin: the arrow table,
// drawing, the value and the part of it that fits, the whole value on '#';
// the select list: the request walked item by item, choosing an item, and
// the skin that outlives a box destroyed by the choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_fbox_select.h"
#include "rz_hed_documentroot.h"
#include "rz_mvc_shell_services.h"
#include "rzx_mem_ujx.h"

namespace select_test {

namespace {

using fboxtest::Id;
using fboxtest::NewText;
using fboxtest::TextOf;

// ---- What the phone side is asked for ----

struct Listing {
    // Set only after the first item has been fetched, so it stays false for a select with nothing
    // to list, although title, object and callback are filled in by then.
    bool shown = false;
    std::string title;
    std::vector<std::string> items;
    // The last result of nextItem. ShowSelectList returns success whatever the walk gave, so a
    // failed walk can be seen only here.
    RZ_Status_t lastStatus = RZ_STAT_SUCCESS;
    RZ_Uint8 multiple = 0;
    // Opaque to the phone side: a test hands it back unchanged as the callback's second argument.
    RZ_Word object = 0;
    RZ_Browser_DialogCallback_f callback = nullptr;
    std::vector<std::string> texts;  // showText
};
// The services are plain function pointers with no room for test data, so they reach the running
// test through this global. It is null outside SetUp to TearDown, and the services use it
// unchecked.
Listing* g_listing = nullptr;

std::string Utf8(const RZ_Ucs2* text) { return text ? bt::S(text) : std::string("<none>"); }

// Reads the request as the phone's widget interface does: an option is
// "text" ("*text" when selected), a group "[label", the end of a group or
// of the list "]".
RZ_Status_t ShowSelectList(void* selectRequest, RZ_Word object, RZ_Browser_DialogCallback_f callback) {
    // The whole list is read before this returns, so a test can check the listing right after
    // opening the list. Choosing an item is a separate step: the test calls the stored callback
    // itself.
    auto* r = static_cast<RZ_FBox_SelectListRequest*>(selectRequest);
    Listing* l = g_listing;
    l->title = Utf8(r->title);
    // The phone side owns the title from here on. The field is cleared after the free, so the
    // request is not left with a pointer to freed memory.
    RZ_Mem_Free(r->title);
    r->title = nullptr;
    l->multiple = r->multiple;
    l->object = object;
    l->callback = callback;
    // Both conditions are needed for the end: the walk stands in the root frame and that frame's
    // index carries the end mark.
    auto ended = [r] { return r->current == &r->root && r->root.index == RZ_FBOX_SELECTLIST_END; };
    // The first item is fetched before anything counts as shown. If the walk is already over, the
    // request is left without a list.
    RZ_Status_t status = r->nextItem(r, reinterpret_cast<void*>(object));
    if (ended()) {
        l->lastStatus = status;
        return RZ_STAT_SUCCESS;
    }
    l->shown = true;
    // Each pass records the item that the previous nextItem delivered and then fetches the next
    // one, so a failed fetch ends the loop before its frame is read.
    while (status == RZ_STAT_SUCCESS && !ended()) {
        RZ_FBox_SelectListFrame* f = r->current;
        // Tested before the frame is read: at the end of a group there is no new item, and only
        // the closing mark is recorded.
        if (r->endOfGroup) {
            l->items.push_back("]");
        } else {
            RZ_Ucs2* text = f->text;
            // The text is taken out of the frame before it is freed below, so the next step of the
            // walk finds no pointer to it there.
            f->text = nullptr;
            l->items.push_back(f->isOption ? (f->selected ? "*" : "") + Utf8(text) : "[" + Utf8(text));
            RZ_Mem_Free(text);
        }
        status = r->nextItem(r, reinterpret_cast<void*>(object));
    }
    // The loop leaves before recording the end of the list itself, so its "]" is added here, and
    // only after success. A walk that broke off is missing its last "]".
    if (status == RZ_STAT_SUCCESS) l->items.push_back("]");
    l->lastStatus = status;
    return RZ_STAT_SUCCESS;
}

// Copies the text into the listing at once and keeps no pointer to it. The object and the callback
// are ignored, so nothing is ever reported back.
RZ_Status_t ShowText(const RZ_Ucs2* text, RZ_Word, RZ_Browser_DialogCallback_f) {
    g_listing->texts.push_back(Utf8(text));
    return RZ_STAT_SUCCESS;
}

RZ_Browser_AppServices_t MakeServices() {
    // Value-initialized, so the slots not set below are null.
    RZ_Browser_AppServices_t s{};
    s.showSelectList = ShowSelectList;
    s.showText = ShowText;
    return s;
}
// Select boxes keep the address of this table, so it has to outlive them all.
const RZ_Browser_AppServices_t kServices = MakeServices();

// ---- Liaisons of classes of the test's own ----

// Registered with a document root whose loading flag the test sets.
RZ_HED_DocumentRoot_t* g_root = nullptr;
// Ignores the liaison it is asked about: one document root serves every liaison registered with
// this function during a test.
void* RootOf(RZ_FBox_FormLiaison_t*) { return g_root; }

const RZ_FBox_FormLiaison_Class_t* LoadingLiaisonClass() {
    // Built once, on the first call, and then kept at one address. A kind is found by the exact
    // class of a liaison, so SetUp must register and assign the same pointer each time. Naming the
    // copied class as superclass keeps the copy an heir of it.
    static const RZ_FBox_FormLiaison_Class_t cls = [] {
        RZ_FBox_FormLiaison_Class_t c = fboxtest::TestLiaison_Class;
        c.dynamic.base.core.superclass = RZ_Class(&fboxtest::TestLiaison_Class);
        return c;
    }();
    return &cls;
}
// A WML-like liaison: no isInitiallySelected slot.
const RZ_FBox_FormLiaison_Class_t* WmlLiaisonClass() {
    static const RZ_FBox_FormLiaison_Class_t cls = [] {
        RZ_FBox_FormLiaison_Class_t c = fboxtest::TestLiaison_Class;
        c.dynamic.base.core.superclass = RZ_Class(&fboxtest::TestLiaison_Class);
        // The null slot is what the class is for: a reset must manage without asking which options
        // the page marks. This class is not registered as a kind either.
        c.isInitiallySelected = nullptr;
        return c;
    }();
    return &cls;
}

// The pointer goes through void*, so the compiler checks nothing and no offset is applied. It
// holds only for structures that begin with the layout box.
RZ_LMgr_Box_t* B(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }

// Delivers the event through the box's listener interface and returns that listener's answer, 1
// for handled. An object without the interface fails the test and gives 0 instead of a crash.
RZ_Uint8 Send(void* box, RZ_Evt_Event_t* event) {
    RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
    EXPECT_NE(listener, nullptr);
    return listener ? RZ_LMgr_IEventListener_ProcessEvent(listener, event) : 0;
}

// Gives each test a page tree, a liaison and a listing. Boxes put into the tree belong to it; a
// box that a test keeps out of the tree has to be deleted by the test, or the leak check of the
// base class fails.
class Selects : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        g_listing = &listing_;
        lt::MakeTree(&tree_);
        // The liaison gets the class that is registered just below; with any other class no
        // document root would be found for it.
        liaison_.get()->core.objClass = RZ_Class(LoadingLiaisonClass());
        const RZ_FBox_LiaisonKind_t kind{LoadingLiaisonClass(), RootOf, nullptr};
        RZ_FBox_RegisterLiaisonKind(&kind);
        root_ = static_cast<RZ_HED_DocumentRoot_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_DocumentRoot_t)));
        // All zero means that loading is 0, so activation opens the list unless a test sets the
        // flag.
        std::memset(root_, 0, sizeof(*root_));
        g_root = root_;
    }
    void TearDown() override {
        // The tree goes first, because its boxes still use the liaison and may look up the
        // document root. The base class comes last, when everything allocated for the test has
        // been given back.
        lt::DeleteTree(&tree_);
        RZ_Mem_Free(root_);
        g_root = nullptr;
        g_listing = nullptr;
        bt::BrowserLeakTest::TearDown();
    }

    // A select box in the page's tree (control `id`); its options are made
    // exclusive by the liaison unless it is multiple.
    RZ_FBox_SelectBox_t* Select(std::uintptr_t id, bool multiple, RZ_LMgr_EventHandler_t* handler = nullptr,
                                const char16_t* title = nullptr) {
        // Remembered for the calls of Option that follow: an option is grouped with the latest
        // select made, not with the one it is later added to. Make a select's options before
        // making the next select if their states matter.
        select_ = id;
        multiple_ = multiple;
        liaison_[id].multiple = multiple;
        RZ_FBox_SelectBox_t* box = RZ_FBox_SelectBox_New(1, handler, Id(id), liaison_.get(), &kServices,
                                                         multiple ? 1 : 0, nullptr, title ? NewText(title) : nullptr);
        EXPECT_NE(box, nullptr);
        // The tree takes the box over, so tests never delete it, except one that detaches it
        // first.
        if (box) lt::Add(lt::RootOf(&tree_), {B(box)});
        return box;
    }
    RZ_FBox_OptionBox_t* Option(std::uintptr_t id, const std::u16string& text, bool marked = false) {
        // A reference into the liaison's controls, filled in before the option box is made so that
        // the box finds its mark and its group there from the start.
        fboxtest::Control& c = liaison_[id];
        c.initialBool = marked;
        c.multiple = multiple_;
        // Single-choice options share their select's id as group, so switching one on switches the
        // others off. Group 0 leaves them independent, which is why a select's id must not be 0.
        c.group = multiple_ ? 0 : static_cast<int>(select_);
        RZ_FBox_OptionBox_t* option = RZ_FBox_OptionBox_New(1, nullptr, Id(id), liaison_.get(), NewText(text));
        EXPECT_NE(option, nullptr);
        return option;
    }
    void Add(RZ_FBox_SelectBox_t* select, RZ_FBox_OptionBox_t* option) {
        // Starts as null, so the check below proves that nothing was written here.
        RZ_LMgr_Box_t* style = nullptr;
        ASSERT_EQ(RZ_FBox_SelectBox_AddOption(select, option, &style), RZ_STAT_SUCCESS);
        EXPECT_EQ(style, nullptr) << "the phone's skin hands no box back";
    }
    // A null label is allowed and makes a group without a text. The group stays the caller's until
    // it is added to a select box or to another group.
    RZ_FBox_OptGrpBox_t* Group(std::uintptr_t id, const char16_t* label) {
        RZ_FBox_OptGrpBox_t* group =
            RZ_FBox_OptGrpBox_New(1, nullptr, Id(id), liaison_.get(), label ? NewText(label) : nullptr);
        EXPECT_NE(group, nullptr);
        return group;
    }
    // The options' states in the order given, as "1" and "0".
    std::string States(std::initializer_list<std::uintptr_t> ids) {
        // Asks the liaison and not the boxes: with 10 on and 11 and 12 off, the ids {10, 11, 12}
        // give "100".
        std::string s;
        for (std::uintptr_t id : ids) s += liaison_.State(id) ? '1' : '0';
        return s;
    }
    // An unchecked cast that relies on the select box having been made with the phone's skin,
    // whose structure begins with the general skin.
    static RZ_FBox_UJXSelectSkin_t* Skin(RZ_FBox_SelectBox_t* box) {
        return reinterpret_cast<RZ_FBox_UJXSelectSkin_t*>(box->super.skin);
    }
    // The complete joined value, as opposed to the display text below, which may be cut to the
    // width of the box.
    static std::u16string Value(RZ_FBox_SelectBox_t* box) { return TextOf(Skin(box)->value); }
    static std::u16string Shown(RZ_FBox_SelectBox_t* box) { return TextOf(Skin(box)->displayText); }

    lt::Tree tree_;
    fboxtest::Liaison liaison_;
    // A test may assign a fresh Listing to forget an earlier request. The object stays where it
    // is, so g_listing remains valid.
    Listing listing_;
    RZ_HED_DocumentRoot_t* root_ = nullptr;
    std::uintptr_t select_ = 0;
    bool multiple_ = false;
};

// ---- Building ----

TEST_F(Selects, ChildrenAreKeptInOrderAndGoWithTheSelectBox) {
    RZ_FBox_SelectBox_t* box = Select(1, false);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->children, nullptr) << "made with the box";
    EXPECT_EQ(box->appServices, &kServices);
    EXPECT_EQ(Skin(box)->super.attached, 1);
    EXPECT_EQ(Skin(box)->super.sharingObject->refCount, 1) << "the box's reference";
    Add(box, Option(10, u"A"));
    RZ_FBox_OptGrpBox_t* group = Group(20, u"G");
    EXPECT_EQ(group->children, nullptr) << "none until the first child";
    // Groups are filled before they are hung into the select box. The nested group without a label
    // goes in behind the option, which gives the group two children.
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(group, Option(11, u"B")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOptGrp(group, Group(21, nullptr)), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, group), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_FBox_SelectBox_GetChildCount(box), 2);
    EXPECT_EQ(RZ_FBox_OptGrpBox_GetChildCount(group), 2);
    EXPECT_EQ(RZ_FBox_SelectBox_ChildOf(box->children, 1), &group->super);
    // One past the last index: the answer is null, not an error.
    EXPECT_EQ(RZ_FBox_SelectBox_ChildOf(box->children, 2), nullptr);
    // Options and groups make no interactor; the option's skin never draws.
    RZ_FBox_OptionBox_t* option = reinterpret_cast<RZ_FBox_OptionBox_t*>(RZ_FBox_SelectBox_ChildOf(box->children, 0));
    EXPECT_EQ(option->super.super.interactor, nullptr);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(option, &RZ_FBox_CheckBox_Class));
    EXPECT_TRUE(RZ_Object_IsInstanceOf(option->super.super.skin, &RZ_FBox_UJXOptionBoxSkin_Class));
    EXPECT_TRUE(RZ_Object_IsInstanceOf(group->super.skin, &RZ_FBox_UJXOptGrpSkin_Class));
    // The tree goes with the select box (the leak check at the end).
}

// A skin that refuses what is appended: the children stay as they were.
RZ_Status_t Refuse(RZ_FBox_SelectSkin_t*, RZ_FBox_OptionBox_t*, RZ_LMgr_Box_t**) { return RZ_STAT_NOT_FOUND; }
// The status is an unusual one on purpose: the test expects to get exactly this value back from
// the select box.
RZ_Status_t RefuseGroup(RZ_FBox_SelectSkin_t*, RZ_FBox_OptGrpBox_t*) { return RZ_STAT_NOT_FOUND; }
const RZ_FBox_SelectSkin_Class_t* RefusingSkin() {
    static const RZ_FBox_SelectSkin_Class_t cls = [] {
        RZ_FBox_SelectSkin_Class_t c = RZ_FBox_UJXSelectSkin_Class;
        c.skin.dynamic.base.core.superclass = RZ_Class(&RZ_FBox_UJXSelectSkin_Class);
        // The copy brings no destructor of its own; the superclass link above still leads to that
        // of the real skin.
        c.skin.dynamic.destruct = nullptr;
        c.addOption = Refuse;
        c.addOptGrp = RefuseGroup;
        return c;
    }();
    return &cls;
}

TEST_F(Selects, ARefusingSkinLeavesTheChildrenAsTheyWere) {
    RZ_FBox_SelectBox_t* box = Select(1, false);
    Add(box, Option(10, u"A"));
    RZ_FBox_Skin_t* skin = box->super.skin;
    // Only the class pointer of the living skin is exchanged. Its data stays, and of the skin's
    // operations just the two that append now refuse.
    skin->core.objClass = RZ_Class(RefusingSkin());
    RZ_FBox_OptionBox_t* option = Option(11, u"B");
    RZ_FBox_OptGrpBox_t* group = Group(20, u"G");
    RZ_LMgr_Box_t* style = nullptr;
    EXPECT_EQ(RZ_FBox_SelectBox_AddOption(box, option, &style), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, group), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(RZ_FBox_SelectBox_GetChildCount(box), 1);
    // Put back before the box is torn down, so the skin is destroyed as the class it was made as.
    skin->core.objClass = RZ_Class(&RZ_FBox_UJXSelectSkin_Class);
    // The caller keeps what was refused.
    RZ_Object_Delete(option);
    // Neither the option nor the group got into the tree, so nobody else would free them.
    RZ_Object_Delete(group);
}

// ---- Reset ----

// Phone memory that runs out at each step of making a select box, an option
// and a group (a budget that grows by 8 bytes until the box is made): a box
// that could not be made leaves its handler and texts with the caller (who
// frees them here), one that was made owns them; either way nothing stays
// behind and nothing is freed twice.
TEST_F(Selects, ABoxThatCannotBeMadeLeavesItsHandlerAndTextsWithTheCaller) {
    // Static because the reader below is a lambda turned into a plain function pointer: it can
    // capture nothing and may use only variables of static duration.
    static int readings, budget;
    enum Kind { kSelect, kOption, kGroup };
    for (const Kind kind : {kSelect, kOption, kGroup}) {
        bool made = false;
        int refusals = 0;
        // Grows until the first success, at most 512 rounds. Each budget lets the making get a
        // little further, so the failure moves through its steps one after another.
        for (budget = 8; budget <= 4096 && !made; budget += 8) {
            SCOPED_TRACE(std::to_string(kind) + " with a budget of " + std::to_string(budget));
            RZ_Uint32 handled = 0;
            // Made afresh in each round and before memory is limited: who owns them afterwards
            // depends on how the round ends, and their own allocation must not be what fails.
            RZ_LMgr_EventHandler_t* handler = lt::NewHandler(&handled);
            RZ_Text_Abstract_t* first = NewText(u"name");
            RZ_Text_Abstract_t* second = NewText(u"title");
            ASSERT_TRUE(handler && first && second);
            // The first reading sets the budget above the reserve; the heap
            // then reads as exhausted.
            readings = 0;
            // With a budget of 8 the reader answers 40008 once and 0 from then on. The counter is
            // set back first, otherwise a later round would never see its budget.
            RZ_Mem_SetFreeBytesReaderForTest(
                []() -> RZ_Uint32 { return ++readings == 1 ? static_cast<RZ_Uint32>(40000 + budget) : 0; });
            RZ_Mem_ResetForTest();
            RZ_LMgr_Box_t* box = nullptr;
            if (kind == kSelect)
                box = B(RZ_FBox_SelectBox_New(1, handler, Id(1), liaison_.get(), &kServices, 0, first, second));
            else if (kind == kOption)
                box = B(RZ_FBox_OptionBox_New(1, handler, Id(2), liaison_.get(), first));
            else
                box = B(RZ_FBox_OptGrpBox_New(1, handler, Id(3), liaison_.get(), first));
            // Normal memory is restored before any check or delete, so the limit applies to the
            // making of the box alone.
            RZ_Mem_SetFreeBytesReaderForTest(nullptr);
            RZ_Mem_ResetForTest();
            made = box != nullptr;
            if (box) {
                // Deleting the box is enough here: it takes along the handler and the texts it was
                // given.
                RZ_Object_Delete(box);
            } else {
                ++refusals;
                RZ_Object_Delete(handler);
                RZ_Object_Delete(first);
            }
            // Only a select box is given the second text. For an option or a group it is always
            // freed here, and for a select only when the box could not be made; freeing it after
            // success would free it twice.
            if (kind != kSelect || !box) RZ_Object_Delete(second);
        }
        EXPECT_TRUE(made) << kind << ": the box is made once memory suffices";
        // A single refusal could come from the smallest budget failing on the first block. Several
        // show that the making also broke off later, where partial work has to be undone.
        EXPECT_GT(refusals, 1) << kind << ": refused while being made, not only for its own block";
    }
}

TEST_F(Selects, ResetRestoresTheSelectionThePageDeclares) {
    // A single-choice select without marks: its first option, inside a group.
    RZ_FBox_SelectBox_t* box = Select(1, false);
    RZ_FBox_OptGrpBox_t* g = Group(20, u"G");
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, Option(10, u"A")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, Option(11, u"B")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, g), RZ_STAT_SUCCESS);
    Add(box, Option(12, u"C"));
    // Selects an option that the page does not declare, so the reset has something to undo.
    liaison_.SetBool(12, true);
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(States({10, 11, 12}), "100");
    EXPECT_EQ(Value(box), u"A") << "the skin's value follows";

    // Two marked options: the later one wins; an empty group first changes nothing.
    box = Select(2, false);
    Add(box, Option(30, u"A"));
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, Group(40, u"empty")), RZ_STAT_SUCCESS);
    Add(box, Option(31, u"B", true));
    Add(box, Option(32, u"C", true));
    Add(box, Option(33, u"D"));
    liaison_.SetBool(33, true);
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    // B is switched on first, then C, which switches B off because they share a group. D loses its
    // state the same way, although it was on before the reset.
    EXPECT_EQ(States({30, 31, 32, 33}), "0010");
    EXPECT_EQ(Value(box), u"C");

    // A multiple-choice select: exactly the marked ones, none when none is.
    box = Select(3, true);
    Add(box, Option(50, u"A"));
    Add(box, Option(51, u"B"));
    liaison_.SetBool(50, true);
    liaison_.SetBool(51, true);
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(States({50, 51}), "00");
    EXPECT_EQ(Value(box), u"");
    // Changed after the option was made: the next reset turns "00" into "01", so the mark is asked
    // for at each reset and not remembered.
    liaison_[51].initialBool = true;
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(States({50, 51}), "01");
}

TEST_F(Selects, ResetOfNestedGroupsWithALiaisonWithoutInitialSelection) {
    liaison_.get()->core.objClass = RZ_Class(WmlLiaisonClass());
    RZ_FBox_SelectBox_t* box = Select(1, false);
    RZ_FBox_OptGrpBox_t* outer = Group(20, u"outer");
    RZ_FBox_OptGrpBox_t* inner = Group(21, u"inner");
    // Comes first in the outer group, so the search for the first option must go on past a group
    // that yields none.
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOptGrp(outer, Group(22, nullptr)), RZ_STAT_SUCCESS);  // empty
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(inner, Option(10, u"A")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(inner, Option(11, u"B")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOptGrp(outer, inner), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, outer), RZ_STAT_SUCCESS);
    Add(box, Option(12, u"C"));
    liaison_.SetBool(12, true);
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    // The first option, two groups deep, past an empty group.
    EXPECT_EQ(States({10, 11, 12}), "100");
    EXPECT_EQ(Value(box), u"A");
    // The usual class is back before TearDown deletes the boxes that use this liaison.
    liaison_.get()->core.objClass = RZ_Class(LoadingLiaisonClass());
}

TEST_F(Selects, ResetStopsAtTheFirstRefusedOption) {
    RZ_FBox_SelectBox_t* box = Select(1, true);
    Add(box, Option(10, u"A"));
    Add(box, Option(11, u"B"));
    // Makes the liaison refuse a value for option 10, the first one the reset reaches.
    liaison_[10].noValue = true;
    liaison_.SetBool(11, true);
    // Forgets the calls made while the boxes were set up, so the list below holds those of the
    // reset alone.
    liaison_.calls.clear();
    EXPECT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_FAILURE);
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"setBoolValue(10)"})) << "the walk stops";
    EXPECT_TRUE(liaison_.State(11));
}

// ---- Measuring and layout ----

TEST_F(Selects, NaturalWidths) {
    // Every character of the test device context is 6 wide.
    RZ_FBox_SelectBox_t* multiple = Select(1, true);
    Add(multiple, Option(10, u"AB"));
    Add(multiple, Option(11, u"CDE"));
    RZ_FBox_SelectBox_t* single = Select(2, false);
    Add(single, Option(20, u"AB"));
    Add(single, Option(21, u"CDE"));
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // An impossible width, so a call that left the result unset would show.
    RZ_Int16 width = -1;
    EXPECT_EQ(RZ_FBox_SelectBox_GetTextWidth(multiple, &width), RZ_STAT_SUCCESS);
    EXPECT_EQ(width, 12 + 18 + 12) << "the sum and one \", \"";
    EXPECT_EQ(RZ_FBox_SelectBox_GetTextWidth(single, &width), RZ_STAT_SUCCESS);
    EXPECT_EQ(width, 18) << "the larger";
    // A group counts its widest option, nested groups included.
    RZ_FBox_OptGrpBox_t* g = Group(30, u"G");
    RZ_FBox_OptGrpBox_t* nested = Group(31, u"N");
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(nested, Option(12, u"FGHIJ")), RZ_STAT_SUCCESS);
    // The group offers "K" with 6 and the nested "FGHIJ" with 30, and so counts as 30. The select
    // now has three children and two separators: 12 + 18 + 30 + 24 = 84.
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, Option(13, u"K")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOptGrp(g, nested), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(multiple, g), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_FBox_SelectBox_GetTextWidth(multiple, &width), RZ_STAT_SUCCESS);
    EXPECT_EQ(width, 12 + 18 + 30 + 2 * 12);
    // The content size: the natural width and the arrow area (the height
    // of "M", 10, gives 10); without options just the arrow area.
    RZ_LMgr_Size_t size{0, 0};
    EXPECT_EQ(RZ_LMgr_Box_GetMinimumContentSize(B(single), &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 18 + 10);
    EXPECT_EQ(size.height, 10);
    RZ_FBox_SelectBox_t* empty = Select(3, false);
    // Formatted again because the new box came into the tree after the first pass.
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_LMgr_Box_GetMinimumContentSize(B(empty), &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 10);
    // A width property of 60: 60 and the arrow area.
    lt::Px(B(empty), RZ_CSS_PROP_WIDTH, 60);
    EXPECT_EQ(RZ_LMgr_Box_GetMinimumContentSize(B(empty), &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 70);
}

TEST_F(Selects, BaselineFromTheFontOrTheFrameHeight) {
    RZ_FBox_SelectBox_t* box =
        RZ_FBox_SelectBox_New(1, nullptr, Id(1), liaison_.get(), &kServices, 0, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    // Set by hand, since no layout has run. Once the box is in the tree and formatted, the font
    // decides and this height no longer counts.
    B(box)->frame.height = 17;
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(box)), 17) << "no font outside a page";
    lt::Add(lt::RootOf(&tree_), {B(box)});
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(box)), lt::kAscent + 2);
}

// ---- Events ----

TEST_F(Selects, ActivationOpensTheListUnlessTheDocumentLoads) {
    RZ_Uint32 handled = 0;
    RZ_FBox_SelectBox_t* box = Select(1, false, lt::NewHandler(&handled));
    Add(box, Option(10, u"A"));
    RZ_Evt_ActivateEvent_t activate;
    RZ_Evt_ActivateEvent_Initialize(&activate);
    root_->loading = 1;
    // The activation counts as handled even though no list opens, so it goes no further while the
    // page loads.
    EXPECT_EQ(Send(box, &activate.super), 1) << "handled";
    EXPECT_FALSE(listing_.shown);
    EXPECT_EQ(listing_.object, 0u) << "nothing asked for";
    EXPECT_EQ(tree_.refreshed, (std::vector<RZ_LMgr_Box_t*>{B(box)})) << "redrawn";
    root_->loading = 0;
    EXPECT_EQ(Send(box, &activate.super), 1);
    EXPECT_TRUE(listing_.shown);
    EXPECT_EQ(handled, 0u);
    // A digit's activation is neither handled nor passed on.
    listing_ = Listing{};
    activate.activationType = 1;
    activate.value = 5;
    EXPECT_EQ(Send(box, &activate.super), 0);
    EXPECT_EQ(handled, 0u);
    EXPECT_FALSE(listing_.shown);
    // The event itself must come back untouched as well, so that its digit is still there for
    // whoever deals with it next.
    EXPECT_EQ(activate.value, 5u);
    // A focus change is absorbed without more.
    RZ_Evt_FocusEvent_t focus;
    RZ_Evt_FocusEvent_Initialize(&focus, 1);
    EXPECT_EQ(Send(box, &focus.super), 1);
    EXPECT_EQ(handled, 0u);
}

TEST_F(Selects, HashShowsTheWholeValueAndAHeldHashGoesToTheHandler) {
    RZ_Uint32 handled = 0;
    RZ_FBox_SelectBox_t* box = Select(1, true, lt::NewHandler(&handled));
    // "Alpha, Beta" has 11 characters, 66 wide, so it does not fit into 30 and '#' has something
    // to show.
    lt::Px(B(box), RZ_CSS_PROP_WIDTH, 30);
    Add(box, Option(10, u"Alpha", true));
    Add(box, Option(11, u"Beta", true));
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    RZ_Evt_UnicodeKeyEvent_t key;
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '#');
    EXPECT_EQ(Send(box, &key.super.super), 1);
    EXPECT_EQ(listing_.texts, (std::vector<std::string>{"Alpha, Beta"}));
    EXPECT_EQ(handled, 0u);
    key.super.flag1 = 1;  // held down
    EXPECT_EQ(Send(box, &key.super.super), 1) << "the handler's answer";
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(listing_.texts.size(), 1u);
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '*');
    EXPECT_EQ(Send(box, &key.super.super), 1);
    EXPECT_EQ(handled, 2u);
    // A value that fits shows nothing.
    liaison_.SetBool(10, false);
    // The liaison was changed behind the skin's back, so the value has to be rebuilt by hand. It
    // is now "Beta", 24 wide, and fits into 30.
    ASSERT_EQ(RZ_FBox_UJXSelectSkin_UpdateValue(&Skin(box)->super), RZ_STAT_SUCCESS);
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '#');
    EXPECT_EQ(Send(box, &key.super.super), 1);
    EXPECT_EQ(listing_.texts.size(), 1u);
}

TEST_F(Selects, AnOptionToggledByActivation) {
    RZ_FBox_SelectBox_t* box = Select(1, true);
    RZ_FBox_OptionBox_t* option = Option(10, u"A");
    Add(box, option);
    RZ_Evt_ActivateEvent_t activate;
    RZ_Evt_ActivateEvent_Initialize(&activate);
    EXPECT_EQ(Send(option, &activate.super), 1);
    EXPECT_TRUE(liaison_.State(10));
    // The state read through the check box agrees with the liaison, although only the event
    // changed it.
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(option), 1);
    EXPECT_EQ(RZ_FBox_OptionBox_IsMultiple(option), 1);
}

// ---- The arrow and drawing ----

TEST_F(Selects, TheArrowTable) {
    struct Row {
        RZ_Int16 height, area, image, offset;
    };
    // The heights lie on both sides of each step. The image grows from 5 to 7 between 11 and 12
    // and to 13 between 18 and 19. The area follows the height but stops at 19, while the offset
    // still goes from 3 to 4 at height 20.
    const Row rows[] = {{8, 8, 5, 2},   {9, 9, 5, 3},    {11, 11, 5, 3}, {12, 12, 7, 3},
                        {18, 18, 7, 3}, {19, 19, 13, 3}, {20, 19, 13, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        EXPECT_EQ(RZ_FBox_UJXSelectSkin_ArrowAreaWidth(row.height), row.area);
        RZ_Image_Size_t size{0, 0, 0};
        RZ_Image_AbstractImage_GetSize(RZ_FBox_UJXSelectSkin_ArrowImage(row.height), &size);
        EXPECT_EQ(size.width, row.image);
        // The images are square, so one column of the table serves for both sides.
        EXPECT_EQ(size.height, row.image);
        EXPECT_EQ(RZ_FBox_UJXSelectSkin_ArrowOffset(row.height), row.offset);
    }
}

TEST_F(Selects, DrawingTheClosedBox) {
    RZ_FBox_SelectBox_t* box = Select(1, false);
    // Marked when it is made, which already counts as selected: the text is drawn without a reset
    // or an update of the value by the test.
    Add(box, Option(10, u"Hi", true));
    lt::Px(B(box), RZ_CSS_PROP_HEIGHT, 12);
    lt::Px(B(box), RZ_CSS_PROP_WIDTH, 40);
    // One pixel of padding above and below gives the separating line room to reach beyond the
    // inner rectangle when the box has no focus.
    lt::Px(B(box), RZ_CSS_PROP_PADDING_TOP, 1);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_BOTTOM, 1);
    lt::Rgb(B(box), RZ_CSS_PROP_BORDER_COLOR, 0x112233);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    RZ_GDI_Rectangle_t inner{0, 0, 0, 0};
    RZ_LMgr_Box_GetInnerRectangle(B(box), &inner);
    ASSERT_EQ(inner.height, 12);
    ASSERT_EQ(inner.width, 40 + 12);
    // The left edge of the arrow area, which is 12 wide for a height of 12. That leaves the 40 of
    // the width property to the text.
    const int lineX = inner.x + inner.width - 12;
    auto line = [&](int top, int bottom) {
        return "line " + std::to_string(lineX) + "," + std::to_string(top) + " " + std::to_string(lineX) + "," +
               std::to_string(bottom) + " 112233";
    };
    // At height 12 the arrow is 7 by 7 and sits 3 to the right of the line. Vertically, (12 - 7) /
    // 2 gives 2.
    const std::string arrow =
        "bitmap " + std::to_string(lineX + 3) + "," + std::to_string(inner.y + 2) + " 7x7 #1";
    const std::string text =
        "text " + std::to_string(inner.x) + "," + std::to_string(inner.y) + " \"Hi\" 000000 mode 1";
    for (int focus = 0; focus < 2; ++focus) {
        SCOPED_TRACE(focus);
        tree_.drawn.clear();
        ASSERT_EQ(RZ_LMgr_Box_DrawBox(B(box), &tree_.dc->super, focus), RZ_STAT_SUCCESS);
        // With focus the line keeps to the 12 inner rows, 0 to 11. Without focus it runs from -1
        // to 12, one pixel further at each end.
        const std::string expected = focus ? line(inner.y, inner.y + 11) : line(inner.y - 1, inner.y + 12);
        std::vector<std::string> ours;
        // Other drawing operations are left out, but the order is kept: the line, then the arrow,
        // then the text.
        for (const std::string& d : tree_.drawn)
            if (d.rfind("line", 0) == 0 || d.rfind("bitmap", 0) == 0 || d.rfind("text", 0) == 0) ours.push_back(d);
        EXPECT_EQ(ours, (std::vector<std::string>{expected, arrow, text}));
    }
}

TEST_F(Selects, ASingleChoiceSelectWithNothingSelectedDrawsNoText) {
    RZ_FBox_SelectBox_t* box = Select(1, false);
    Add(box, Option(10, u"A"));
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(B(box), &tree_.dc->super, 0), RZ_STAT_SUCCESS);
    // rfind with position 0 tests for a prefix, so no drawn entry may begin with "text".
    for (const std::string& d : tree_.drawn) EXPECT_NE(d.rfind("text", 0), 0u) << d;
    EXPECT_EQ(Skin(box)->displayText, nullptr);
}

// ---- Value and display text ----

TEST_F(Selects, TheValueJoinsTheSelectedOptions) {
    RZ_FBox_SelectBox_t* box = Select(1, true);
    Add(box, Option(10, u"A", true));
    Add(box, Option(11, u"B"));
    RZ_FBox_OptGrpBox_t* g = Group(20, u"G");
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, Option(12, u"C", true)), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, g), RZ_STAT_SUCCESS);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_UJXSelectSkin_UpdateValue(&Skin(box)->super), RZ_STAT_SUCCESS);
    // B contributes neither text nor separator, and the option inside the group is joined like one
    // at the top level.
    EXPECT_EQ(Value(box), u"A, C");
    EXPECT_EQ(Shown(box), u"A, C");
    // A single-choice select shows its first selected option.
    RZ_FBox_SelectBox_t* single = Select(2, false);
    Add(single, Option(30, u"X"));
    Add(single, Option(31, u"Y", true));
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_UJXSelectSkin_UpdateValue(&Skin(single)->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(Value(single), u"Y");
}

TEST_F(Selects, AValueTooWideIsCutWithDots) {
    // Available: the content width of 50 (and the arrow area).
    const std::u16string number = u"+49 (0)123-4567";  // 15 phone-number characters, 90 wide
    struct Case {
        bool multiple;
        std::u16string text;
        bool fromEnd;
    };
    // Only the phone number in a single-choice select keeps its end. The same number in a
    // multiple-choice select is cut like ordinary text, since there the value may be a joined
    // list.
    const Case cases[] = {{false, number, true}, {true, number, false}, {false, u"Telephone call", false}};
    std::uintptr_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(bt::S(c.text));
        RZ_FBox_SelectBox_t* box = Select(id, c.multiple);
        lt::Px(B(box), RZ_CSS_PROP_WIDTH, 50);
        Add(box, Option(id * 10, c.text, true));
        ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
        ASSERT_EQ(RZ_FBox_UJXSelectSkin_UpdateValue(&Skin(box)->super), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_FBox_UJXSelectSkin_GetAvailableWidth(Skin(box)), 50);
        const std::u16string shown = Shown(box);
        ASSERT_GT(shown.size(), 3u);
        // 9 characters overflow 50; three back, and 7 with "..." do not fit.
        const std::size_t k = 6;
        EXPECT_EQ(shown.size(), k + 3) << bt::S(shown);
        // Six characters survive: "...3-4567" when the end is kept, "+49 (0..." and "Teleph..."
        // when the beginning is.
        if (c.fromEnd) {
            EXPECT_EQ(shown, u"..." + c.text.substr(c.text.size() - k));
        } else {
            EXPECT_EQ(shown, c.text.substr(0, k) + u"...");
        }
        EXPECT_EQ(Value(box), c.text) << "the value stays whole";
        ++id;
    }
    // A value that fits exactly is shown whole.
    RZ_FBox_SelectBox_t* box = Select(id, false);
    // Eight characters of 6 are exactly 48, so a comparison that refused an equal width would cut
    // this text.
    lt::Px(B(box), RZ_CSS_PROP_WIDTH, 48);
    Add(box, Option(id * 10, u"12345678", true));
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_UJXSelectSkin_UpdateValue(&Skin(box)->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(Shown(box), u"12345678");
}

// ---- The select list ----

TEST_F(Selects, TheListIsReadItemByItem) {
    RZ_FBox_SelectBox_t* box = Select(1, false);
    Add(box, Option(10, u"A"));
    RZ_FBox_OptGrpBox_t* g = Group(20, u"G");
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, Option(11, u"B", true)), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, Option(12, u"C")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, g), RZ_STAT_SUCCESS);
    Add(box, Option(13, u"D"));
    EXPECT_EQ(RZ_FBox_SelectBox_OpenList(box), RZ_STAT_SUCCESS);
    // The box was made without a title, so this is the default one.
    EXPECT_EQ(listing_.title, "Select");
    EXPECT_EQ(listing_.items, (std::vector<std::string>{"A", "[G", "*B", "C", "]", "D", "]"}));
    EXPECT_EQ(listing_.lastStatus, RZ_STAT_SUCCESS);
    // The phone is given the skin and not the box, because the skin is counted by reference and
    // can still be there when the box is gone.
    EXPECT_EQ(listing_.object, reinterpret_cast<RZ_Word>(Skin(box)));
    EXPECT_EQ(listing_.multiple, 0);
}

TEST_F(Selects, EmptyAndNestedGroupsAndTheTitle) {
    RZ_FBox_SelectBox_t* box = Select(1, true, nullptr, u"Pick");
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, Group(20, u"E")), RZ_STAT_SUCCESS);
    RZ_FBox_OptGrpBox_t* outer = Group(21, nullptr);
    RZ_FBox_OptGrpBox_t* inner = Group(22, u"I");
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(inner, Option(10, u"A")), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_OptGrpBox_AddOptGrp(outer, inner), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(box, outer), RZ_STAT_SUCCESS);
    Add(box, Option(11, u"B", true));
    RZ_FBox_SelectBox_OpenList(box);
    EXPECT_EQ(listing_.title, "Pick");
    EXPECT_EQ(listing_.multiple, 1);
    // An empty group still opens and closes. After "A" the first "]" closes the inner group and
    // the second the outer one; the last of all ends the list.
    EXPECT_EQ(listing_.items,
              (std::vector<std::string>{"[E", "]", "[<none>", "[I", "A", "]", "]", "*B", "]"}));
}

TEST_F(Selects, ATitleAndOptionTextsOfAnotherEncoding) {
    // Made without the Select helper, which can only supply UTF-16 titles. The lines below do by
    // hand what the helper would have done for the tree and the liaison.
    RZ_FBox_SelectBox_t* box = RZ_FBox_SelectBox_New(1, nullptr, Id(1), liaison_.get(), &kServices, 1, nullptr,
                                                     RZ_Text_ASCII_New(const_cast<char*>("Pick"), 0, RZ_TEXT_COPY));
    ASSERT_NE(box, nullptr);
    lt::Add(lt::RootOf(&tree_), {B(box)});
    multiple_ = true;
    liaison_[10].multiple = true;
    RZ_FBox_OptionBox_t* option = RZ_FBox_OptionBox_New(1, nullptr, Id(10), liaison_.get(),
                                                        RZ_Text_ASCII_New(const_cast<char*>("Yes"), 0, RZ_TEXT_COPY));
    Add(box, option);
    RZ_FBox_SelectBox_OpenList(box);
    EXPECT_EQ(listing_.title, "Pick");
    EXPECT_EQ(listing_.items, (std::vector<std::string>{"Yes", "]"}));
    const std::u16string yes = u"Yes";
    // The result carries only the address of the chosen text, so the string must live until the
    // callback has returned. It is UTF-16 while the option's text is ASCII, and the two must still
    // match.
    RZ_FBox_DialogResult result{0, reinterpret_cast<RZ_Word>(yes.c_str()), 0};
    EXPECT_EQ(listing_.callback(reinterpret_cast<RZ_Word>(&result), listing_.object, 0, 0), RZ_STAT_SUCCESS);
    EXPECT_TRUE(liaison_.State(10));
    EXPECT_EQ(Value(box), u"Yes");
}

TEST_F(Selects, ASelectBoxWithoutOptionsShowsNoList) {
    RZ_FBox_SelectBox_t* box = Select(1, false, nullptr, u"Nothing");
    RZ_FBox_SelectBox_OpenList(box);
    EXPECT_FALSE(listing_.shown);
    EXPECT_EQ(listing_.title, "Nothing");  // freed by the phone side; the leak check holds
}

TEST_F(Selects, AtMost254ChildrenAreListed) {
    for (const int count : {254, 255}) {
        SCOPED_TRACE(count);
        // Without this the second round would add its items to those of the first.
        listing_ = Listing{};
        RZ_FBox_SelectBox_t* box = Select(static_cast<std::uintptr_t>(count), false);
        for (int i = 0; i < count; ++i) {
            const std::u16string text = bt::U(std::to_string(i));
            // Ids start at 254000 in one round and at 255000 in the other, so options of the two
            // select boxes never share a control.
            Add(box, Option(1000 * count + i, text));
        }
        RZ_FBox_SelectBox_OpenList(box);
        ASSERT_EQ(listing_.items.size(), 254u + 1);
        // The last item listed is child 253. With 255 children the one named "254" is dropped
        // without an error, and the list still ends properly.
        EXPECT_EQ(listing_.items[253], "253");
        EXPECT_EQ(listing_.items[254], "]");
    }
}

TEST_F(Selects, ChoosingAnItemTogglesTheFirstOptionOfItsText) {
    RZ_FBox_SelectBox_t* box = Select(1, true);
    Add(box, Option(10, u"A"));
    Add(box, Option(11, u"X"));
    Add(box, Option(12, u"X"));
    // Choosing an item also rebuilds the display text, which is measured against the width found
    // by the layout.
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    RZ_FBox_SelectBox_OpenList(box);
    ASSERT_NE(listing_.callback, nullptr);
    const std::u16string x = u"X";
    RZ_FBox_DialogResult result{0, reinterpret_cast<RZ_Word>(x.c_str()), 0};
    EXPECT_EQ(listing_.callback(reinterpret_cast<RZ_Word>(&result), listing_.object, 0, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(States({10, 11, 12}), "010") << "the second item of the text toggles the first option";
    EXPECT_EQ(Value(box), u"X") << "the value rebuilt";
    // Differing only in case, or nothing chosen: nothing changes.
    const std::u16string lower = u"a";
    result.value = reinterpret_cast<RZ_Word>(lower.c_str());
    EXPECT_EQ(listing_.callback(reinterpret_cast<RZ_Word>(&result), listing_.object, 0, 0), RZ_STAT_SUCCESS);
    result.value = 0;
    // Cleared so that the check below covers only the call in which nothing was chosen: it must
    // not reach the liaison at all.
    liaison_.calls.clear();
    EXPECT_EQ(listing_.callback(reinterpret_cast<RZ_Word>(&result), listing_.object, 0, 0), RZ_STAT_SUCCESS);
    EXPECT_TRUE(liaison_.calls.empty());
    EXPECT_EQ(States({10, 11, 12}), "010");
    EXPECT_EQ(Skin(box)->super.sharingObject->refCount, 1) << "the callback's reference is back";
}

TEST_F(Selects, ASelectBoxDestroyedWhileItsCallbackAppliesAChoice) {
    RZ_FBox_SelectBox_t* box = Select(1, false);
    Add(box, Option(10, u"A"));
    Add(box, Option(11, u"B"));
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    RZ_FBox_SelectBox_OpenList(box);
    ASSERT_NE(listing_.callback, nullptr);
    // Fetched now, because the box it would be read from no longer exists when the checks in the
    // hook run.
    RZ_FBox_SelectSkin_t* skin = &Skin(box)->super;
    // Neither 0 nor 1, so the check at the end also fails if the hook never ran.
    int attachedDuring = -1;
    // Runs in the middle of the callback, when the option is toggled. It captures local variables
    // by reference, which is sound only because the callback is called while they are alive.
    liaison_.onToggle = [&](std::uintptr_t) {
        // The choice rebuilds the page: the box goes.
        RZ_LMgr_Box_Detach(B(box));
        // The box was detached first, so the tree does not delete it a second time in TearDown.
        // The skin survives: the box gives up its reference, and the one left is the callback's.
        RZ_Object_Delete(box);
        attachedDuring = skin->attached;
        EXPECT_EQ(skin->sharingObject->refCount, 1) << "the callback's reference keeps the skin";
    };
    const std::u16string b = u"B";
    RZ_FBox_DialogResult result{0, reinterpret_cast<RZ_Word>(b.c_str()), 0};
    EXPECT_EQ(listing_.callback(reinterpret_cast<RZ_Word>(&result), listing_.object, 0, 0), RZ_STAT_SUCCESS);
    // The dying box marks its skin as detached, which is how the rest of the callback can tell
    // that there is no box left to update.
    EXPECT_EQ(attachedDuring, 0);
    // The choice itself still counts, as the state lives in the liaison and not in the box.
    EXPECT_TRUE(liaison_.State(11));
    // The skin went with the callback's release (the leak check).
}

}  // namespace

}  // namespace select_test
