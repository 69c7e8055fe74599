// Input and password boxes with the editable string behind them, the input
// interactor, the input skin's sizes and the OK and clear actions: the
// boxes stand in a root box over the layout tests' device context ("M" is
// 6 by 10 pixels), with the test liaison and a table of application
// services that records what the boxes ask of the phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_css_property.h"
#include "rz_fbox_input.h"
#include "rz_hed_documentroot.h"
#include "rz_mvc_shell_services.h"
#include "rz_system_timer_ujx.h"
#include "rzx_datastruct.h"
#include "rzx_string.h"

namespace input_test {

namespace {

using fboxtest::Id;

// ---- The application services: what the boxes ask of the phone ----

std::vector<std::string>* g_asked = nullptr;
// Where the liaison records its calls: the soft keys join them there.
std::vector<std::string>* g_sequence = nullptr;
// Each request goes to the test's own list, and soft key requests also go to the liaison's call
// list, so that a test can check their order against the slots. Notes stay out of that second
// list. Both pointers may be null, in which case nothing is recorded.
void Ask(const std::string& what) {
    if (g_asked) g_asked->push_back(what);
    if (g_sequence && what.rfind("note", 0) != 0) g_sequence->push_back(what);
}
RZ_Status_t LeftSoftKey(RZ_Word kind) {
    Ask("left " + std::to_string(kind));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RightSoftKey(RZ_Word kind) {
    Ask("right " + std::to_string(kind));
    return RZ_STAT_SUCCESS;
}
// Only the status is kept, as a number, so "note 148" is the note for a refused value. The
// callback is never called, and the success returned here is what a caller showing a note gets
// back.
RZ_Status_t ErrorNote(void*, RZ_Uint32 status, RZ_Word, RZ_Browser_DialogCallback_f) {
    Ask("note " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}
RZ_Browser_AppServices_t MakeServices() {
    // The empty braces make each service null, and just three are filled in; a box that asked for
    // another one would find no function there.
    RZ_Browser_AppServices_t services{};
    services.errorApi.showErrorNote = ErrorNote;
    services.setLeftSoftKey = LeftSoftKey;
    services.setRightSoftKey = RightSoftKey;
    return services;
}
// The boxes keep a pointer to this table instead of a copy, as a test below checks by address, so
// it has to live as long as the program.
const RZ_Browser_AppServices_t kServices = MakeServices();

// ---- The document root the test liaison's kind answers ----

// The test liaison under a class of its own, whose kind answers a document
// root of the test's (the test liaison's own class stays unregistered).
const RZ_FBox_FormLiaison_Class_t* InputLiaisonClass() {
    // The copy gives the liaison a class with an address of its own, which the kind with
    // DocumentRootOf is registered for in SetUp.
    static const RZ_FBox_FormLiaison_Class_t cls = fboxtest::TestLiaison_Class;
    return &cls;
}
// One root serves all tests. SetUp resets it, so that a test that leaves the loading flag set does
// not stop editing in the next one.
RZ_HED_DocumentRoot_t g_documentRoot{};
void* DocumentRootOf(RZ_FBox_FormLiaison_t*) { return &g_documentRoot; }

// ---- A box of three rows, as a text area sizes ----

RZ_Uint16 ThreeRows(RZ_FBox_InputBox_t*) { return 3; }
const RZ_FBox_InputBox_Class_t* ThreeRowBox() {
    // A copy of the input box's record with one slot changed. The interface list and the
    // destructor are cleared because the copied entries belong to the input box, which is the
    // superclass here and still has them.
    static const RZ_FBox_InputBox_Class_t cls = [] {
        RZ_FBox_InputBox_Class_t c = RZ_FBox_InputBox_Class;
        c.form.box.dynamic.base.core.superclass = RZ_Class(&RZ_FBox_InputBox_Class);
        c.form.box.dynamic.base.interfaceList = nullptr;
        c.form.box.dynamic.destruct = nullptr;
        c.getRows = ThreeRows;
        return c;
    }();
    return &cls;
}

// Reads the characters the box holds now, without the terminator, whether or not they were
// committed. Compare it with the liaison's String for the stored value and with Shown for what is
// displayed.
std::u16string ValueOf(RZ_FBox_InputBox_t* box) {
    RZ_Uint16 length = 0;
    RZ_Ucs2* chars = RZ_FBox_EditableString_GetBuffer(box->editableString, 0, &length);
    return chars ? std::u16string(reinterpret_cast<const char16_t*>(chars), length) : std::u16string();
}

// The skin keeps a display text apart from the value; for a password box the two differ, as the
// skin's text has the masking characters.
std::u16string Shown(RZ_FBox_InputBox_t* box) {
    return fboxtest::TextOf(reinterpret_cast<RZ_FBox_InputSkin_t*>(box->super.skin)->displayText);
}

class InputBoxes : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        // The timers are global to the program, so each test begins with none left over from
        // another.
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        g_asked = &asked_;
        // Points at the liaison's own list, so slot calls and soft key requests form one sequence
        // in the order in which they happen.
        g_sequence = &liaison_.calls;
        g_documentRoot = RZ_HED_DocumentRoot_t{};
        // The class must be changed before any box is made, so that a box looking up its document
        // root through the liaison finds the kind registered here.
        liaison_.get()->core.objClass = RZ_Class(InputLiaisonClass());
        const RZ_FBox_LiaisonKind_t kind{InputLiaisonClass(), DocumentRootOf, nullptr};
        RZ_FBox_RegisterLiaisonKind(&kind);
        lt::MakeTree(&tree_);
        ASSERT_NE(tree_.root, nullptr);
    }
    void TearDown() override {
        // The boxes go first, while all they use is still there: a password box takes its running
        // timer out of the timer array, and a box being edited still asks for soft keys.
        lt::DeleteTree(&tree_);
        // The fixture's members are destroyed only after TearDown has returned, so the texts the
        // liaison owns are deleted here, before the base class's TearDown. Clearing the map keeps
        // them from being deleted again.
        for (auto& [n, text] : liaison_.texts)
            if (text) RZ_Object_Delete(text);
        liaison_.texts.clear();
        // The array may never have been made, as not all tests start a timer. Once deleted, the
        // reset that follows keeps the next test from seeing the old pointer.
        if (RZ_System_UJXTimer_AppServTimerArray) RZ_DS_Array_Delete(RZ_System_UJXTimer_AppServTimerArray);
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(false);
        g_asked = nullptr;
        g_sequence = nullptr;
        bt::BrowserLeakTest::TearDown();
    }
    // A string control n with an initial value, and its box in the page.
    RZ_FBox_InputBox_t* Input(std::uintptr_t n, const std::u16string& initial = u"", RZ_Uint16 columns = 10,
                              bool password = false, RZ_LMgr_EventHandler_t* handler = nullptr) {
        // The control has to be ready before the box is made, because the constructor already
        // loads its value through the liaison.
        liaison_[n].isString = true;
        liaison_[n].initialString = initial;
        // Both constructors take the same arguments, so the flag only picks the function.
        RZ_FBox_InputBox_t* box =
            (password ? RZ_FBox_PasswordBox_New : RZ_FBox_InputBox_New)(1, handler, Id(n), liaison_.get(), columns,
                                                                        &kServices);
        EXPECT_NE(box, nullptr);
        Place(box);
        return box;
    }
    // In the page, laid out: the phone skin draws in the box's font and its
    // inner width.
    void Place(RZ_FBox_InputBox_t* box) {
        if (!box) return;
        // From here on the tree owns the box. A test that deletes a box itself has to detach it
        // first, or the tree would delete it again.
        lt::Add(lt::RootOf(&tree_), {B(box)});
        EXPECT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    }
    static RZ_LMgr_Box_t* B(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
    static RZ_Uint8 Send(void* box, RZ_Evt_Event_t* event) {
        RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
        EXPECT_NE(listener, nullptr);
        return listener ? RZ_LMgr_IEventListener_ProcessEvent(listener, event) : 0;
    }
    static RZ_Uint8 Key(void* box, RZ_Ucs2 character, bool held = false) {
        RZ_Evt_UnicodeKeyEvent_t key;
        RZ_Evt_UnicodeKeyEvent_Initialize(&key, character);
        // The held mark must be set after the initialization, which fills in the whole event.
        key.super.flag1 = held ? 1 : 0;
        return Send(box, &key.super.super);
    }
    static RZ_Uint8 Focus(void* box, bool gained) {
        RZ_Evt_FocusEvent_t focus;
        RZ_Evt_FocusEvent_Initialize(&focus, gained ? 1 : 0);
        return Send(box, &focus.super);
    }
    static RZ_Uint8 Activate(void* box) {
        RZ_Evt_ActivateEvent_t activate;
        RZ_Evt_ActivateEvent_Initialize(&activate);
        return Send(box, &activate.super);
    }
    static RZ_Uint8 AccessKey(void* box) {
        RZ_Evt_AccessKeyEvent_t key;
        RZ_Evt_AccessKeyEvent_Initialize(&key);
        return Send(box, &key.super.super);
    }
    // Inserts at the cursor one character at a time, as keys do, so each character goes through
    // the limit, the validator and the password mask. The final 0 asks for an insertion and not a
    // replacement. The first failure ends it, with the earlier characters kept.
    static RZ_Status_t Type(RZ_FBox_InputBox_t* box, const std::u16string& characters) {
        for (char16_t c : characters) {
            const RZ_Status_t status = RZ_FBox_InputBox_CallInsertCharacter(box, c, 0);
            if (status != RZ_STAT_SUCCESS) return status;
        }
        return RZ_STAT_SUCCESS;
    }
    RZ_Status_t SetValue(RZ_FBox_InputBox_t* box, const std::u16string& value) {
        RZ_Text_Abstract_t* text = fboxtest::NewText(value);
        const RZ_Status_t status = RZ_FBox_InputBox_SetValueText(box, text);
        // The text is deleted as soon as the call is over, so the value read later is made of
        // characters the box holds itself.
        RZ_Object_Delete(text);
        return status;
    }
    lt::Tree tree_;
    fboxtest::Liaison liaison_;
    std::vector<std::string> asked_;
};

// ---- The editable string ----

TEST_F(InputBoxes, TheEditableStringAlwaysEndsInItsTerminator) {
    RZ_FBox_EditableString_t* s = RZ_FBox_EditableString_New(2, 16, 16);
    ASSERT_NE(s, nullptr);
    // The vector's size counts the terminator and the length does not: a new string has size 1 and
    // length 0, and "abc" has size 4 and length 3.
    EXPECT_EQ(RZ_ADT_Vector_GetSize(s), 1);
    EXPECT_EQ(RZ_FBox_EditableString_GetLength(s), 0);
    const std::u16string abc = u"abc";
    ASSERT_EQ(RZ_FBox_EditableString_SetString(s, reinterpret_cast<const RZ_Ucs2*>(abc.c_str()), 0xFFFF),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(s), 4);
    RZ_Uint16 length = 0;
    RZ_Ucs2* from1 = RZ_FBox_EditableString_GetBuffer(s, 1, &length);
    // The length given is that of the rest from the index on: from 1 in "abc" it is 2, and the
    // terminator stands at place 2 of that rest.
    ASSERT_NE(from1, nullptr);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(from1[0], 'b');
    EXPECT_EQ(from1[2], 0);
    // A text from an index refers to the string's own characters.
    RZ_Text_Abstract_t* text = RZ_FBox_EditableString_GetText(s, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(fboxtest::TextOf(text), u"bc");
    EXPECT_EQ(text->storage, reinterpret_cast<RZ_Uint8*>(from1));
    RZ_Object_Delete(text);

    // The three steps turn "abc" into "aXbc", then "YXbc", and the deletion at 3 takes the "c" and
    // leaves "YXb". Index 3 is then the terminator, which the next two calls are refused.
    EXPECT_EQ(RZ_FBox_EditableString_InsertChar(s, 'X', 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_FBox_EditableString_ReplaceChar(s, 'Y', 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_FBox_EditableString_DeleteChar(s, 3), RZ_STAT_SUCCESS);
    // The terminator is neither replaced nor deleted; an insertion past the
    // characters appends before it.
    EXPECT_EQ(RZ_FBox_EditableString_ReplaceChar(s, 'Z', 3), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_FBox_EditableString_DeleteChar(s, 3), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_FBox_EditableString_InsertChar(s, '!', 0xFFFF), RZ_STAT_SUCCESS);
    RZ_Ucs2* all = RZ_FBox_EditableString_GetBuffer(s, 0, &length);
    // The insertion at 0xFFFF put its character at index 3, before the terminator, which moved on
    // to index 4.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(all), length), u"YXb!");
    EXPECT_EQ(all[4], 0);

    // A count of characters takes that many and ends them itself.
    ASSERT_EQ(RZ_FBox_EditableString_SetString(s, reinterpret_cast<const RZ_Ucs2*>(abc.c_str()), 2),
              RZ_STAT_SUCCESS);
    all = RZ_FBox_EditableString_GetBuffer(s, 0, &length);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(all), length), u"ab");
    EXPECT_EQ(all[2], 0);
    ASSERT_EQ(RZ_FBox_EditableString_SetText(s, nullptr), RZ_STAT_SUCCESS);
    // A null text empties the string, but the terminator stays, so the size is 1 and not 0.
    EXPECT_EQ(RZ_ADT_Vector_GetSize(s), 1);
    RZ_Object_Delete(s);
}

// ---- Construction and the value ----

TEST_F(InputBoxes, ANewBoxLoadsItsValueFromTheLiaison) {
    RZ_FBox_InputBox_t* empty = Input(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(empty->editableString), 1);
    EXPECT_EQ(empty->cursor, 0);
    EXPECT_EQ(empty->maxChars, 839);
    // A maximum that is not fixed is only a first limit: insertion raises it when the box is full.
    EXPECT_EQ(empty->maxCharsFixed, 0);
    EXPECT_EQ(empty->active, 0);
    EXPECT_EQ(empty->reserved, 1u);
    EXPECT_EQ(empty->columns, 10);
    EXPECT_EQ(empty->appServices, &kServices);
    ASSERT_NE(empty->super.interactor, nullptr);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(empty->super.interactor, &RZ_FBox_UJXInputInteractor_Class));

    RZ_FBox_InputBox_t* given = Input(2, u"hello");
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(ValueOf(given), u"hello");
    // Loading a value does not move the cursor; it stays at the start until editing begins or
    // something sets it.
    EXPECT_EQ(given->cursor, 0);
    EXPECT_EQ(RZ_FBox_InputBox_GetLength(given), 5);
    // The title the content handler gives goes with the box.
    const std::u16string title = u"Name";
    given->title = RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(title.c_str()));
    ASSERT_NE(given->title, nullptr);
    // A password box is no fixed-size box; an input box is.
    RZ_FBox_InputBox_t* password = Input(3, u"pw", 10, true);
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(RZ_LMgr_Box_HasFixedContentSize(B(given)));
    EXPECT_FALSE(RZ_LMgr_Box_HasFixedContentSize(B(password)));
    EXPECT_EQ(RZ_FBox_InputBox_CallGetRows(given), 1);
}

TEST_F(InputBoxes, ATextShorterThanTheCursorPutsTheCursorAtTheStart) {
    RZ_FBox_InputBox_t* box = Input(1, u"abcdef");
    ASSERT_NE(box, nullptr);
    struct Case {
        RZ_Int16 cursor;
        std::u16string value;
        RZ_Int16 expected;
    };
    // The cursor counts the characters before it, so the length itself is a valid place: cursor 3
    // stays with "abc" but does not fit "ab". It then goes to 0 and not to the new end.
    for (const Case& c : {Case{3, u"ab", 0}, Case{3, u"abc", 3}, Case{3, u"abcd", 3}, Case{0, u"", 0}}) {
        box->cursor = c.cursor;
        ASSERT_EQ(SetValue(box, c.value), RZ_STAT_SUCCESS);
        EXPECT_EQ(ValueOf(box), c.value);
        EXPECT_EQ(box->cursor, c.expected) << "cursor " << c.cursor << " then " << c.value.size() << " characters";
    }
    // No text empties the value and leaves the cursor.
    box->cursor = 2;
    ASSERT_EQ(RZ_FBox_InputBox_SetValueText(box, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(ValueOf(box), u"");
    EXPECT_EQ(box->cursor, 2);
}

TEST_F(InputBoxes, InsertionStopsAtAFixedMaximumAndGrowsAnOpenOneBy64UpTo65535) {
    struct Case {
        RZ_Uint16 maxChars;
        bool fixed;
        RZ_Uint16 expectedMax;
        bool inserted;
    };
    const Case cases[] = {
        {5, true, 5, false},
        {5, false, 69, true},
        {65471, false, 65535, true},  // exactly the largest
        {65472, false, 65535, true},  // would wrap to 0
    };
    std::uintptr_t n = 1;
    for (const Case& c : cases) {
        RZ_FBox_InputBox_t* box = Input(n++);
        ASSERT_NE(box, nullptr);
        // The value is set while the maximum is still the one from construction, and it may be far
        // longer than that: the limit holds for insertions, not for whole texts. Setting the
        // maximum to the value's length afterwards makes the box exactly full.
        ASSERT_EQ(SetValue(box, std::u16string(c.maxChars, u'a')), RZ_STAT_SUCCESS);
        box->maxChars = c.maxChars;
        box->maxCharsFixed = c.fixed ? 1 : 0;
        box->cursor = 0;
        // Success comes back even when the fixed maximum keeps the character out, so a caller can
        // tell only by the length or the cursor that nothing was inserted.
        EXPECT_EQ(RZ_FBox_InputBox_CallInsertCharacter(box, 'z', 0), RZ_STAT_SUCCESS) << c.maxChars;
        EXPECT_EQ(box->maxChars, c.expectedMax) << c.maxChars;
        EXPECT_EQ(RZ_FBox_InputBox_GetLength(box), c.inserted ? c.maxChars + 1 : c.maxChars) << c.maxChars;
        EXPECT_EQ(box->cursor, c.inserted ? 1 : 0) << c.maxChars;
        // The box belongs to the tree, so it is taken out before it is deleted; the next case then
        // lays out a page without it.
        RZ_LMgr_Box_Detach(B(box));
        RZ_Object_Delete(box);
    }
}

TEST_F(InputBoxes, InsertionAndReplacementWorkAtTheCursor) {
    RZ_FBox_InputBox_t* box = Input(1, u"ac");
    ASSERT_NE(box, nullptr);
    box->cursor = 1;
    // With the cursor at 1 the new character goes between "a" and "c", and the cursor moves behind
    // it, to 2.
    ASSERT_EQ(RZ_FBox_InputBox_CallInsertCharacter(box, 'b', 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(ValueOf(box), u"abc");
    EXPECT_EQ(box->cursor, 2);
    // The final 1 replaces the character before the cursor, here the one at index 1, and leaves
    // the cursor at 2. This lets a key pressed again change the character it has just put in.
    ASSERT_EQ(RZ_FBox_InputBox_CallInsertCharacter(box, 'B', 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(ValueOf(box), u"aBc");
    EXPECT_EQ(box->cursor, 2);
    EXPECT_EQ(Shown(box), u"aBc");
    // Nothing stands before the first character to be replaced.
    box->cursor = 0;
    EXPECT_EQ(RZ_FBox_InputBox_CallInsertCharacter(box, 'x', 1), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(ValueOf(box), u"aBc");
}

TEST_F(InputBoxes, CommitStoresTheValueAndARefusedOneBringsThePreviousBack) {
    RZ_FBox_InputBox_t* box = Input(1, u"old");
    ASSERT_NE(box, nullptr);
    liaison_[1].refuse = [](const std::u16string& v) { return v == u"bad"; };
    ASSERT_EQ(SetValue(box, u"new"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_FBox_InputBox_Validate(box), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_InputBox_Commit(box), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"new");
    EXPECT_EQ(Shown(box), u"new");

    ASSERT_EQ(SetValue(box, u"bad"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_FBox_InputBox_Validate(box), RZ_STAT_FBOX_INVALID_INPUT);
    // A refused value still gives success: the box reads the stored value back and drops the typed
    // one. A caller who must know about the refusal has to call Validate first, which reports it
    // and changes nothing.
    EXPECT_EQ(RZ_FBox_InputBox_Commit(box), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"new");
    EXPECT_EQ(ValueOf(box), u"new");
    EXPECT_EQ(Shown(box), u"new");
}

TEST_F(InputBoxes, ResetGoesBackToTheInitialValueWithTheCursorAtTheStart) {
    RZ_FBox_InputBox_t* box = Input(1, u"start");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(SetValue(box, u"typed text"), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_InputBox_Commit(box), RZ_STAT_SUCCESS);
    // Seven lies past the five characters of "start", so the cursor could not stay where it is.
    box->cursor = 7;
    liaison_.calls.clear();
    ASSERT_EQ(RZ_FBox_FormBox_CallReset(&box->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(ValueOf(box), u"start");
    EXPECT_EQ(Shown(box), u"start");
    EXPECT_EQ(box->cursor, 0);
    // The stored value is cleared first, then the initial one is put in place, and only then does
    // the box read it back; reading earlier would show the wrong text.
    EXPECT_EQ(liaison_.calls,
              (std::vector<std::string>{"setStringValue(1)", "initStringValue(1)", "getStringValue(1)"}));
}

TEST_F(InputBoxes, TheFormatComesFromTheBoxsStyle) {
    RZ_FBox_InputBox_t* box = Input(1);
    ASSERT_NE(box, nullptr);
    // Neither start value is one the call could give, so the checks prove that both results are
    // written, also when the style says nothing.
    RZ_Text_Abstract_t* format = reinterpret_cast<RZ_Text_Abstract_t*>(0x1);
    RZ_Uint32 emptyOk = 9;
    ASSERT_EQ(RZ_FBox_InputBox_GetFormat(box, &format, &emptyOk), RZ_STAT_SUCCESS);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(emptyOk, 0u);

    RZ_Text_Abstract_t* given = fboxtest::NewText(u"NN\\-NN");
    // The text passes to the box's style with the property, so the test does not delete it.
    ASSERT_EQ(RZ_LMgr_Box_SetProperty(B(box), RZ_CSS_PROP_WAP_INPUT_FORMAT,
                                      RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, given)),
              RZ_STAT_SUCCESS);
    // The second result has three values: 0 when the style does not say, 1 for false and 2 for
    // true. It must not be read as a plain yes or no, since false is not 0.
    for (auto [keyword, expected] : {std::pair{RZ_CSS_KW_TRUE, 2u}, std::pair{RZ_CSS_KW_FALSE, 1u}}) {
        ASSERT_EQ(RZ_LMgr_Box_SetProperty(B(box), RZ_CSS_PROP_WAP_INPUT_REQUIRED, RZ_CSS_Value_Token(keyword)),
                  RZ_STAT_SUCCESS);
        ASSERT_EQ(RZ_FBox_InputBox_GetFormat(box, &format, &emptyOk), RZ_STAT_SUCCESS);
        EXPECT_EQ(format, given);  // the box's own, not a copy
        EXPECT_EQ(emptyOk, expected);
    }
}

// ---- Editing ----

TEST_F(InputBoxes, StartingAndEndingEditingSetTheSoftKeysAndTheActions) {
    RZ_FBox_InputBox_t* box = Input(1, u"abc");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(box->active, 1);
    EXPECT_EQ(asked_, (std::vector<std::string>{"left 0", "right 1"}));
    // The view counts each change to its actions, not how many it has: the OK and clear actions
    // going in make 2, and their removal brings it to 4.
    EXPECT_EQ(tree_.view->actions, 2u);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 0, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(box->active, 0);
    EXPECT_EQ(asked_, (std::vector<std::string>{"left 0", "right 1", "left 2", "right 3"}));
    EXPECT_EQ(tree_.view->actions, 4u);
}

// A box deleted while it is edited (the page replaced under the editor)
// gives the page its soft keys back; one not edited leaves them alone.
TEST_F(InputBoxes, ABoxDeletedWhileEditedGivesTheSoftKeysBack) {
    RZ_FBox_InputBox_t* box = Input(1, u"abc");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    // Forgets the requests made when editing began, so that what is left comes from the deletion
    // alone.
    asked_.clear();
    RZ_LMgr_Box_Detach(B(box));
    RZ_Object_Delete(box);
    EXPECT_EQ(asked_, (std::vector<std::string>{"left 2", "right 3"}));
    RZ_FBox_InputBox_t* idle = Input(2, u"abc");
    ASSERT_NE(idle, nullptr);
    asked_.clear();
    RZ_LMgr_Box_Detach(B(idle));
    RZ_Object_Delete(idle);
    EXPECT_TRUE(asked_.empty());
}

TEST_F(InputBoxes, WhileTheDocumentRootLoadsSetActiveChangesNothing) {
    RZ_FBox_InputBox_t* box = Input(1, u"abc");
    ASSERT_NE(box, nullptr);
    g_documentRoot.loading = 1;
    // The call reports success although nothing happened, so a caller has to look at the active
    // flag. The cursor tells it too: a skin that had been activated would have moved it to 3, the
    // end of "abc".
    EXPECT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(box->active, 0);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(tree_.view->actions, 0u);
    EXPECT_EQ(box->cursor, 0);
    g_documentRoot.loading = 0;
    EXPECT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(box->active, 1);
}

TEST_F(InputBoxes, BothActionsAreLabelledClearAndOnlyTheOkActionCommits) {
    RZ_FBox_InputBox_t* box = Input(1, u"abc");
    ASSERT_NE(box, nullptr);
    for (RZ_FBox_InputAction_t* action : {box->okAction, box->clearAction}) {
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->box, box);
        // The label is asked for through the action's class record, the way a view that knows only
        // the base action would get it.
        EXPECT_EQ(fboxtest::TextOf(RZ_ClassOf<RZ_FBox_InputAction_Class_t>(action)->getLabel(&action->super)),
                  u"Clear");
    }
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(SetValue(box, u"xyz"), RZ_STAT_SUCCESS);
    // Performing the clear action neither stores the typed "xyz" nor empties the box: the liaison
    // still gives "abc", and the box keeps its text.
    EXPECT_EQ(RZ_FBox_InputAction_Perform(&box->clearAction->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"abc");
    EXPECT_EQ(ValueOf(box), u"xyz");
    EXPECT_EQ(RZ_FBox_InputAction_Perform(&box->okAction->super), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"xyz");
    // Committing through the OK action does not end editing; the box stays active until SetActive
    // is called with 0.
    EXPECT_EQ(box->active, 1);
}

// ---- Password boxes ----

TEST_F(InputBoxes, APasswordShowsItsLastCharacterUntilTheMaskTimerRunsOutWithThePageShown) {
    RZ_FBox_InputBox_t* box = Input(1, u"", 10, true);
    ASSERT_NE(box, nullptr);
    // A password box begins with its input box, so the same pointer serves for both types.
    auto* password = reinterpret_cast<RZ_FBox_PasswordBox_t*>(box);
    ASSERT_EQ(Type(box, u"abc"), RZ_STAT_SUCCESS);
    EXPECT_EQ(ValueOf(box), u"abc");
    // Each insertion masks what stood before it, so after three characters only the last one can
    // be read, and the timer is running to hide that one too.
    EXPECT_EQ(Shown(box), u"**c");
    ASSERT_NE(password->maskTimer, nullptr);
    EXPECT_EQ(password->maskTimer->super.period, 500u);
    // The timer has to repeat: when it runs out while the page is not shown the mask is put off,
    // and only a further expiry can finish the work.
    EXPECT_TRUE(password->maskTimer->super.repeat);
    // The index is copied now because the timer is deleted once it has done its work, and the
    // array is looked at after that.
    const RZ_Uint8 index = password->maskTimer->index;

    // The page is not shown: the timer keeps waiting.
    tree_.root->blinkEnabled = 0;
    // Two expiries in a row show that waiting is no single grace period: the timer stays and the
    // text is unchanged as long as the page is not shown.
    RZ_System_UJXTimer_Expired(index);
    RZ_System_UJXTimer_Expired(index);
    EXPECT_EQ(Shown(box), u"**c");
    ASSERT_NE(password->maskTimer, nullptr);
    EXPECT_TRUE(tree_.refreshed.empty());

    tree_.root->blinkEnabled = 1;
    RZ_System_UJXTimer_Expired(index);
    EXPECT_EQ(Shown(box), u"***");
    EXPECT_EQ(password->maskTimer, nullptr);
    // The timer has left its place in the array as well, so the place is free and the box's
    // pointer does not outlive the timer.
    EXPECT_EQ(RZ_DS_Array_ElementAt(RZ_System_UJXTimer_AppServTimerArray, index), nullptr);
    EXPECT_EQ(tree_.refreshed, (std::vector<RZ_LMgr_Box_t*>{B(box)}));
    // The value itself is never masked; a commit shows it all masked.
    EXPECT_EQ(ValueOf(box), u"abc");
    ASSERT_EQ(RZ_FBox_InputBox_Commit(box), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"abc");
    EXPECT_EQ(Shown(box), u"***");
}

TEST_F(InputBoxes, APasswordBoxGoesWithItsRunningTimer) {
    RZ_FBox_InputBox_t* box = Input(1, u"", 10, true);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Type(box, u"x"), RZ_STAT_SUCCESS);
    auto* password = reinterpret_cast<RZ_FBox_PasswordBox_t*>(box);
    ASSERT_NE(password->maskTimer, nullptr);
    // Both the box and its timer are gone when the array is checked, so the index is kept
    // beforehand.
    const RZ_Uint8 index = password->maskTimer->index;
    RZ_LMgr_Box_Detach(B(box));
    RZ_Object_Delete(box);
    // An empty place means that a later expiry for this index can no longer reach the deleted box.
    EXPECT_EQ(RZ_DS_Array_ElementAt(RZ_System_UJXTimer_AppServTimerArray, index), nullptr);
}

// ---- The interactor ----

TEST_F(InputBoxes, TheInteractorTakesFocusActivationAccessKeysAndHash) {
    // Both boxes' handlers count into this one variable, which is set back to 0 before each case,
    // so 1 means that the case's event was passed on.
    RZ_Uint32 handled = 0;
    RZ_FBox_InputBox_t* box = Input(1, u"abc", 10, false, lt::NewHandler(&handled));
    RZ_FBox_InputBox_t* password = Input(2, u"pw", 10, true, lt::NewHandler(&handled));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(password, nullptr);
    struct Case {
        const char* what;
        RZ_FBox_InputBox_t* box;
        // A plain function pointer, which the lambdas convert to because they capture nothing; a
        // lambda in this table must take its box from the argument.
        RZ_Uint8 (*send)(void*);
        RZ_Uint8 activeBefore;
        RZ_Uint8 activeAfter;
        bool passedOn;
    };
    const Case cases[] = {
        {"'#' in an input box", box, [](void* b) { return Key(b, '#'); }, 0, 0, false},
        {"'#' in a password box", password, [](void* b) { return Key(b, '#'); }, 0, 0, false},
        {"a held '#'", password, [](void* b) { return Key(b, '#', true); }, 0, 0, true},
        {"a digit", box, [](void* b) { return Key(b, '5'); }, 0, 0, true},
        {"a digit while editing", box, [](void* b) { return Key(b, '5'); }, 1, 1, true},
        {"gaining the focus", box, [](void* b) { return Focus(b, true); }, 0, 0, false},
        {"an access key", box, AccessKey, 0, 1, false},
        {"an access key while editing", box, AccessKey, 1, 1, true},
        {"activation", box, Activate, 0, 1, false},
        {"activation while editing", box, Activate, 1, 0, false},
    };
    for (const Case& c : cases) {
        // The flag is written directly and not through SetActive, so that each case begins in its
        // state without soft keys, actions or a skin activation, and whatever state the case
        // before left behind.
        c.box->active = c.activeBefore;
        handled = 0;
        tree_.refreshed.clear();
        c.send(c.box);
        EXPECT_EQ(handled, c.passedOn ? 1u : 0u) << c.what;
        EXPECT_EQ(c.box->active, c.activeAfter) << c.what;
        // What the interactor takes it redraws.
        EXPECT_EQ(tree_.refreshed.size(), c.passedOn ? 0u : 1u) << c.what;
    }
    EXPECT_TRUE(std::find(asked_.begin(), asked_.end(), "note 148") == asked_.end());
}

TEST_F(InputBoxes, LosingTheFocusCommitsOrWithARefusedValueShowsTheNoteAndPassesTheEventOn) {
    RZ_Uint32 handled = 0;
    RZ_FBox_InputBox_t* box = Input(1, u"old", 10, false, lt::NewHandler(&handled));
    ASSERT_NE(box, nullptr);
    liaison_[1].refuse = [](const std::u16string& v) { return v == u"bad"; };
    // An idle box commits its unchanged value and stays idle.
    liaison_.calls.clear();
    // No handler was called, so this 1 is the interactor's own answer.
    EXPECT_EQ(Focus(box, false), 1);
    EXPECT_EQ(handled, 0u);
    EXPECT_EQ(box->active, 0);
    // An idle box is committed without being validated first, and the soft keys are given back
    // although editing had never begun.
    EXPECT_EQ(liaison_.calls,
              (std::vector<std::string>{"setStringValue(1)", "getStringValue(1)", "left 2", "right 3"}));

    // An active box with a refused value.
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(SetValue(box, u"bad"), RZ_STAT_SUCCESS);
    // Both lists are cleared after editing has begun, so the expected sequences hold just what the
    // loss of the focus causes.
    asked_.clear();
    liaison_.calls.clear();
    EXPECT_EQ(Focus(box, false), 1);  // the handler's answer
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(box->active, 0);
    // The note is asked for before editing ends.
    EXPECT_EQ(asked_, (std::vector<std::string>{"note 148", "left 2", "right 3"}));
    // The value is validated and never stored, so no setStringValue appears and the liaison keeps
    // "old". The note is absent because Ask leaves notes out of this list.
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"validateStringValue(1)", "left 2", "right 3"}));
    EXPECT_EQ(liaison_.String(1), u"old");

    // An active box with a good value stores it.
    handled = 0;
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(SetValue(box, u"good"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Focus(box, false), 1);
    EXPECT_EQ(handled, 0u);
    EXPECT_EQ(box->active, 0);
    EXPECT_EQ(liaison_.String(1), u"good");
}

// ---- The input skin ----

TEST_F(InputBoxes, TheSkinSizesTheBoxFromItsColumnsAndRows) {
    RZ_FBox_InputBox_t* noColumns = Input(1, u"", 0);
    RZ_FBox_InputBox_t* ten = Input(2, u"", 10);
    RZ_FBox_InputBox_t* wide = Input(3, u"", 30);
    // Input makes only the library's two box classes, so the control for the box with three rows
    // is set up by hand, again before the box is made.
    liaison_[4].isString = true;
    auto* rows = static_cast<RZ_FBox_InputBox_t*>(
        RZ_Object_New(ThreeRowBox(), 1, nullptr, Id(4), liaison_.get(), 10, &kServices));
    ASSERT_NE(rows, nullptr);
    lt::Add(lt::RootOf(&tree_), {B(rows)});
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    struct Case {
        RZ_FBox_InputBox_t* box;
        RZ_Int16 width;
        RZ_Int16 height;
    };
    // "M" is 6 by 10; 0 columns count as 4; the display is 120 wide.
    for (const Case& c : {Case{noColumns, 24, 10}, Case{ten, 60, 10}, Case{rows, 60, 32}, Case{wide, 120, 10}}) {
        // No size is negative, so a width or height that was not written would show as -1.
        RZ_LMgr_Size_t size{-1, -1};
        ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(B(c.box), &size), RZ_STAT_SUCCESS);
        EXPECT_EQ(size.width, c.width) << c.box->columns;
        EXPECT_EQ(size.height, c.height) << c.box->columns;
    }
}

TEST_F(InputBoxes, TheBaselineIsTheFontsBelowBorderAndPadding) {
    RZ_FBox_InputBox_t* box = Input(1, u"abc");
    ASSERT_NE(box, nullptr);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_TOP, 2);
    lt::Px(B(box), RZ_CSS_PROP_BORDER_WIDTH, 1);
    lt::Kw(B(box), RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // The baseline counts from the top of the box's frame, so the border of 1 and the padding of 2
    // are added to the font's ascent.
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(box)), lt::kAscent + 1 + 2);
}

// ---- A skin and a validator that record what the box asks of them ----

struct SkinRecord {
    std::vector<std::string> calls;
    // The pointer passed to the latest activation, null when it carried no key.
    void* data = nullptr;
    RZ_Status_t activateStatus = RZ_STAT_SUCCESS;
    // Makes the skin set the key value to 0 through the pointer, as a skin does that has used the
    // key itself.
    bool takeKey = false;
};
SkinRecord* g_skin = nullptr;

// The call is recorded and the key taken before the scripted failure is looked at, so a failed
// activation still leaves its trace. Only a successful one goes on to the library's activation,
// which moves the cursor to the end.
RZ_Status_t RecordingActivate(RZ_FBox_InputSkin_t* skin, void* data) {
    g_skin->calls.push_back("activate");
    g_skin->data = data;
    if (g_skin->takeKey && data) *static_cast<RZ_Uint32*>(data) = 0;
    if (g_skin->activateStatus != RZ_STAT_SUCCESS) return g_skin->activateStatus;
    return RZ_FBox_InputSkin_Activate(skin, data);
}
RZ_Status_t RecordingContent(RZ_FBox_InputSkin_t*, RZ_GDI_DC*) {
    g_skin->calls.push_back("content");
    // An unusual status for a drawing, so that a test that gets it back knows it came from here
    // and not from the frame.
    return RZ_STAT_NOT_FOUND;
}
RZ_Status_t RecordingFullValue(RZ_FBox_InputSkin_t*) {
    g_skin->calls.push_back("full value");
    return RZ_STAT_SUCCESS;
}
const RZ_FBox_InputSkin_Class_t* RecordingSkin() {
    static const RZ_FBox_InputSkin_Class_t cls = [] {
        // Starts from the phone's skin and replaces three slots, so sizes and the display text
        // work as in the other tests.
        RZ_FBox_InputSkin_Class_t c = RZ_FBox_UJXInputSkin_Class;
        c.skin.dynamic.base.core.superclass = RZ_Class(&RZ_FBox_UJXInputSkin_Class);
        c.skin.dynamic.destruct = nullptr;
        c.activate = RecordingActivate;
        c.drawContent = RecordingContent;
        c.showFullValue = RecordingFullValue;
        return c;
    }();
    return &cls;
}
RZ_FBox_Skin_t* NewRecordingSkin(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(RecordingSkin(), box));
}
const RZ_FBox_InputBox_Class_t* RecordingBox() {
    static const RZ_FBox_InputBox_Class_t cls = [] {
        RZ_FBox_InputBox_Class_t c = RZ_FBox_InputBox_Class;
        c.form.box.dynamic.base.core.superclass = RZ_Class(&RZ_FBox_InputBox_Class);
        c.form.box.dynamic.base.interfaceList = nullptr;
        c.form.box.dynamic.destruct = nullptr;
        // The one changed slot: the box makes its skin through it during construction, which is
        // how the recording skin gets into an otherwise ordinary input box.
        c.form.createSkin = NewRecordingSkin;
        return c;
    }();
    return &cls;
}

std::vector<std::u16string>* g_validated = nullptr;
// Refuses each text it is shown, which makes it visible if an insertion were to heed the answer.
// It writes through g_validated without a check, so a test must set that pointer before a
// character is typed.
RZ_Status_t RecordingValidate(RZ_FBox_Validator_t*, RZ_Text_Abstract_t* text) {
    g_validated->push_back(fboxtest::TextOf(text));
    return RZ_STAT_FBOX_INVALID_INPUT;
}
// There is no constructor here, so the object is made without arguments.
const RZ_FBox_Validator_Class_t kRecordingValidator = {
    {{{RZ_Class(&RZ_FBox_Validator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Validator_t),
     nullptr,
     nullptr},
    RecordingValidate,
    nullptr};

class RecordedInputBoxes : public InputBoxes {
protected:
    void SetUp() override {
        InputBoxes::SetUp();
        g_skin = &skin_;
    }
    void TearDown() override {
        // Cleared before the boxes are deleted, so their deletion must not run any of the
        // recording slots, which use the pointer unchecked.
        g_skin = nullptr;
        InputBoxes::TearDown();
    }
    RZ_FBox_InputBox_t* Recorded(std::uintptr_t n, const std::u16string& initial) {
        liaison_[n].isString = true;
        liaison_[n].initialString = initial;
        auto* box = static_cast<RZ_FBox_InputBox_t*>(
            RZ_Object_New(RecordingBox(), 1, nullptr, Id(n), liaison_.get(), 10, &kServices));
        EXPECT_NE(box, nullptr);
        Place(box);
        return box;
    }
    SkinRecord skin_;
};

TEST_F(RecordedInputBoxes, ADigitKeysActivationHandsTheSkinTheKeyValue) {
    RZ_FBox_InputBox_t* box = Recorded(1, u"abc");
    ASSERT_NE(box, nullptr);
    skin_.takeKey = true;
    RZ_Evt_ActivateEvent_t activate;
    RZ_Evt_ActivateEvent_Initialize(&activate);
    activate.activationType = 1;
    activate.value = 5;
    EXPECT_EQ(Send(box, &activate.super), 1);
    // The skin gets the address of the event's own value and not a copy, so setting it to 0 is
    // seen by whoever sent the event.
    EXPECT_EQ(skin_.data, &activate.value);
    EXPECT_EQ(activate.value, 0u);  // taken by the skin
    EXPECT_EQ(box->active, 1);
    // The input skin's own activation puts the cursor at the end.
    EXPECT_EQ(box->cursor, 3);
    // Activating the active box ends editing, then commits.
    liaison_.calls.clear();
    EXPECT_EQ(Send(box, &activate.super), 1);
    EXPECT_EQ(box->active, 0);
    // Here editing ends before the value is stored. When an idle box loses the focus the order is
    // the other way round, with the soft keys last.
    EXPECT_EQ(liaison_.calls,
              (std::vector<std::string>{"left 2", "right 3", "setStringValue(1)", "getStringValue(1)"}));
    // Any other activation carries nothing.
    RZ_Evt_ActivateEvent_Initialize(&activate);
    EXPECT_EQ(Send(box, &activate.super), 1);
    EXPECT_EQ(skin_.data, nullptr);
    // '#' asks the skin for the whole value.
    EXPECT_EQ(Key(box, '#'), 1);
    // Three activation events reached the box but only two are recorded, since the one that ended
    // editing does not ask the skin to activate. The '#' was taken although the box was being
    // edited.
    EXPECT_EQ(skin_.calls, (std::vector<std::string>{"activate", "activate", "full value"}));
}

TEST_F(RecordedInputBoxes, AFailedActivationEndsEditingAndShowsTheFailure) {
    RZ_FBox_InputBox_t* box = Recorded(1, u"abc");
    ASSERT_NE(box, nullptr);
    skin_.activateStatus = RZ_STAT_OUT_OF_MEMORY;
    // The skin's failure does not reach the caller. It is shown as a note, and what ErrorNote
    // returns is the result, so the active flag is the only sign here that editing did not start.
    EXPECT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);  // the note's answer
    EXPECT_EQ(box->active, 0);
    // The soft keys are set for editing before the skin is activated, so the failure has to give
    // them back, and only then is the note shown, with the number of the skin's status.
    EXPECT_EQ(asked_, (std::vector<std::string>{"left 0", "right 1", "left 2", "right 3", "note 10"}));
    EXPECT_EQ(tree_.view->actions, 4u);  // added and taken out again
}

TEST_F(RecordedInputBoxes, DrawingIsTheFrameThenTheContent) {
    RZ_FBox_InputBox_t* box = Recorded(1, u"abc");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // The status is the one from RecordingContent, so the frame was drawn without failure and the
    // content's answer became the result.
    EXPECT_EQ(RZ_LMgr_Box_DrawBox(B(box), &tree_.dc->super, false), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(skin_.calls, (std::vector<std::string>{"content"}));
    // A frame that cannot be drawn leaves the content out.
    lt::Rgb(B(box), RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    skin_.calls.clear();
    tree_.dc->failAfter = 1;
    tree_.dc->calls = 0;
    // Any status but the content's own will do: it shows that the drawing ended at the frame, as
    // the empty call list confirms.
    EXPECT_NE(RZ_LMgr_Box_DrawBox(B(box), &tree_.dc->super, false), RZ_STAT_NOT_FOUND);
    EXPECT_TRUE(skin_.calls.empty());
}

TEST_F(InputBoxes, AnInsertionShowsTheValueToTheValidatorWhoseAnswerIsNotUsed) {
    RZ_FBox_InputBox_t* box = Input(1, u"a");
    ASSERT_NE(box, nullptr);
    std::vector<std::u16string> validated;
    g_validated = &validated;
    // The box owns its validator from here on, so the test does not delete it.
    box->validator = static_cast<RZ_FBox_Validator_t*>(RZ_Object_New(&kRecordingValidator));
    ASSERT_NE(box->validator, nullptr);
    box->cursor = 1;
    EXPECT_EQ(Type(box, u"bc"), RZ_STAT_SUCCESS);
    // The validator is called after the character is in and sees the whole value, once for each
    // insertion. It refused both times, and yet Type succeeded and both characters stayed.
    EXPECT_EQ(validated, (std::vector<std::u16string>{u"ab", u"abc"}));
    EXPECT_EQ(ValueOf(box), u"abc");
    // The vector is a local of this test while the box lives on until TearDown, so nothing may be
    // typed into the box after this.
    g_validated = nullptr;
}

TEST_F(InputBoxes, APasswordInsertionWithoutATimerReportsItAndKeepsTheCharacter) {
    RZ_FBox_InputBox_t* box = Input(1, u"", 10, true);
    ASSERT_NE(box, nullptr);
    // Every timer in use.
    std::vector<RZ_System_UJXTimer_t*> timers;
    // RZ_System_UJXTimer_New gives null when no timer is free, which ends the loop. The check
    // inside stops the test if more timers than the maximum are handed out.
    while (RZ_System_UJXTimer_t* t = RZ_System_UJXTimer_New([](void*) {}, nullptr, 1000, 0)) {
        timers.push_back(t);
        ASSERT_LE(timers.size(), RZ_SYSTEM_UJXTIMER_MAX);
    }
    EXPECT_EQ(Type(box, u"x"), RZ_STAT_UNEXPECTED_ERROR);
    // The character goes in before the timer is started and is not taken out again when that
    // fails, so an error from an insertion does not mean that the value is unchanged.
    EXPECT_EQ(ValueOf(box), u"x");
    EXPECT_EQ(reinterpret_cast<RZ_FBox_PasswordBox_t*>(box)->maskTimer, nullptr);
    for (RZ_System_UJXTimer_t* t : timers) RZ_Object_Delete(t);
    // With a timer free again the next insertion starts it.
    EXPECT_EQ(Type(box, u"y"), RZ_STAT_SUCCESS);
    EXPECT_NE(reinterpret_cast<RZ_FBox_PasswordBox_t*>(box)->maskTimer, nullptr);
    // The "x" left from the failed start is masked by this insertion, as any earlier character is.
    EXPECT_EQ(Shown(box), u"*y");
}

}  // namespace

}  // namespace input_test
