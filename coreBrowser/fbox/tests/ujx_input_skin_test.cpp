// The phone's input skin: the editor's text without the format's literals
// and the entry with them, the editor request, the error loop for refused
// and too long entries, the editor's exits, the display line shortened
// with "..." (phone numbers at their start), password stars, the whole
// value on '#', the activating digit, forgetting the dialogs when the skin
// goes, and the replay of the format fuzz target's seeds.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <set>

#include "format_fuzz.h"
#include "host/fatal.h"
#include "rz_evt.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "ujx_skin_support.h"

// Every RZWidgetIF_ForgetCallbacks call of the library, recorded.
std::vector<RZ_Word> g_forgotten;
// The linker's --wrap option routes calls of a symbol to __wrap_ plus its name and leaves the real
// one reachable as __real_ plus its name. The name here is the C++ mangled one: _Z, the 26 letters
// of RZWidgetIF_ForgetCallbacks, and m for one unsigned long. extern "C" keeps the compiler from
// mangling it a second time. A change of that function's name or parameter type changes the
// symbol, and these two declarations must follow.
extern "C" void __real__Z26RZWidgetIF_ForgetCallbacksm(RZ_Word object);
// Records first and then calls the real function, so the callbacks are still forgotten as usual.
// The list grows through the whole run; a test that reads it clears it first.
extern "C" void __wrap__Z26RZWidgetIF_ForgetCallbacksm(RZ_Word object) {
    g_forgotten.push_back(object);
    __real__Z26RZWidgetIF_ForgetCallbacksm(object);
}

namespace ujx_input_skin_test {

namespace {

using fboxtest::Id;
using ujxtest::U16;

// Copies the text into RZ_Mem storage, so the code under test can release it or hand it back. The
// loop runs up to and including size(), where c_str() holds the terminating zero; the empty string
// thus takes one unit.
RZ_Ucs2* Heap(const std::u16string& s) {
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((s.size() + 1) * sizeof(RZ_Ucs2)));
    for (std::size_t i = 0; i <= s.size(); ++i) copy[i] = s.c_str()[i];
    return copy;
}
// Lends the string's own buffer without copying. Given a char16_t literal, the parameter is a
// temporary string, so the pointer is good until the end of the full expression: long enough for a
// call's argument, too short to be kept in a variable.
const RZ_Ucs2* P(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }

// ---- Editor texts, entries, maxima ----

class UJXEditorTexts : public bt::BrowserLeakTest {};

// Covers both directions: the text handed to the editor, and the editor's answer on its way back
// to the stored form.
TEST_F(UJXEditorTexts, TheEditorGetsTheTypedCharactersAndTheEntryGetsTheLiteralsBack) {
    struct Case {
        const char16_t* format;
        const char16_t* value;
        const char16_t* editor;
        bool same;  // the value itself
    };
    // A backslash in the format marks the next character as a literal. With NN\-NN the value 12-34
    // loses its dash and gives 1234; with \(NNN\) the value (123) loses both brackets and gives
    // 123.
    const Case cases[] = {
        {u"NN\\-NN", u"12-34", u"1234", false},
        {u"\\(NNN\\)", u"(123)", u"123", false},
        // A value shorter than the literals: nothing typed, no underflow.
        {u"\\(NNN\\)", u"1", u"", false},
        {u"\\(\\(\\(NNN", u"((", u"", false},
        // Nothing to strip.
        {u"NNNN", u"1234", u"1234", true},
        {nullptr, u"abc", u"abc", true},
        {u"NN\\-NN", u"", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format ? "format" : "no format") + " " + bt::S(P(c.value)));
        RZ_Ucs2* value = Heap(c.value);
        // The function takes over value: it returns either that same pointer or another text. That
        // is why the loop frees the result and never value itself, which would be a double free in
        // the rows marked same.
        RZ_Ucs2* text = RZ_FBox_UJXInputSkin_MakeEditorText(c.format ? P(c.format) : nullptr, value);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(U16(text), std::u16string(c.editor));
        EXPECT_EQ(text == value, c.same);
        RZ_Mem_Free(text);
    }

    struct Entry {
        const char16_t* format;
        const char16_t* entry;  // null: none
        const char16_t* stored;
    };
    // The reverse way: under NN\-NN the entry 5678 gets its dash after the second character and
    // becomes 56-78. The result is a text of its own in each row, also for a null entry, and the
    // caller frees it.
    const Entry entries[] = {
        {u"NN\\-NN", u"5678", u"56-78"},
        {u"\\(NNN\\)", u"123", u"(123)"},
        {u"NNNN", u"1234", u"1234"},
        {nullptr, u"abc", u"abc"},
        // No text from the editor: an empty entry.
        {u"NN\\-NN", nullptr, u""},
        // An emptied field stays empty, also under a format that starts
        // with a literal.
        {u"\\(NNN\\)", u"", u""},
    };
    for (const Entry& e : entries) {
        // 99 is no row's expected length, so a call that leaves the length unset fails the check
        // below.
        RZ_Uint16 length = 99;
        RZ_Ucs2* stored = RZ_FBox_UJXInputSkin_FormatEntry(e.format ? P(e.format) : nullptr,
                                                           e.entry ? P(e.entry) : nullptr, &length);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(U16(stored), std::u16string(e.stored));
        // The length counts the stored text with its literals and without the terminator: 5 for
        // 56-78, though four characters were typed.
        EXPECT_EQ(length, std::u16string(e.stored).size());
        RZ_Mem_Free(stored);
    }
}

// A length below the maximum leaves the maximum as it is. From the maximum on, the result is the
// length plus 500, held at 65535, the largest 16-bit value.
TEST_F(UJXEditorTexts, ATextAreasRaisedMaximumSaturatesAndAlwaysHoldsTheValue) {
    struct Case {
        RZ_Uint16 maxChars;
        RZ_Uint32 length;
        RZ_Uint16 expected;
    };
    // 838 under 839 stays 839, while 839 gives 839 + 500 = 1339. The row 5 and 10 shows that the
    // 500 is added to the length and not to the old maximum: 510, not 505. 65035 + 500 is exactly
    // 65535; one more would be 65536, which wraps to 0 in 16 bits, so the sum must be capped
    // before it is narrowed.
    const Case cases[] = {
        {839, 838, 839},      {839, 839, 1339},     {5, 10, 510},
        {839, 65034, 65534},  {839, 65035, 65535},  {839, 65036, 65535},
        {65535, 65535, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RZ_FBox_UJXTextAreaSkin_RaisedMaximum(c.maxChars, c.length), c.expected)
            << c.maxChars << " " << c.length;
}

TEST_F(UJXEditorTexts, TheRequestHoldsItsThirteenValuesInOrder) {
    // These fields carry addresses, so they must be as wide as a pointer; a narrower field would
    // cut the address.
    static_assert(sizeof(RZ_FBox_EditorRequest_t::title) == sizeof(void*));
    static_assert(sizeof(RZ_FBox_EditorRequest_t::context) == sizeof(void*));
    // Named strings, because the request is compared by address below and must not point into
    // temporaries.
    const std::u16string title = u"T", format = u"NN", emptyOk = u"true", text = u"12";
    int skin = 0;
    RZ_FBox_EditorRequest_t* q =
        RZ_FBox_EditorRequest_New(7, P(title), P(format), P(emptyOk), 8, 1, 1, 3, 4, 513, P(text), 9, &skin);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->reserved0, 7u);
    // The four texts are compared as pointers, not by content: the request borrows them and copies
    // nothing. They must outlive it, and the single free at the end releases the request alone.
    EXPECT_EQ(q->title, P(title));
    EXPECT_EQ(q->format, P(format));
    EXPECT_EQ(q->emptyOk, P(emptyOk));
    EXPECT_EQ(q->reserved1, 8);
    EXPECT_EQ(q->password, 1);
    EXPECT_EQ(q->numeric, 1);
    EXPECT_EQ(q->reserved3, 3u);
    EXPECT_EQ(q->reserved4, 4u);
    // 513 does not fit in eight bits, where it would turn into 1, so this also checks the field's
    // width.
    EXPECT_EQ(q->maxChars, 513);
    EXPECT_EQ(q->text, P(text));
    EXPECT_EQ(q->reserved2, 9);
    EXPECT_EQ(q->context, &skin);
    RZ_Mem_Free(q);
}

// ---- The editor on an input box ----

class UJXInputSkin : public ujxtest::SkinTest {
protected:
    // Gives control n of the form its value, then makes a box bound to that control and places it
    // in the shown tree. columns goes to the box and to its placing; the display line is cut to
    // that width. Each box in a test needs its own n, or two boxes share one control.
    RZ_FBox_InputBox_t* Input(std::uintptr_t n, const std::u16string& value, RZ_Uint16 columns = 8) {
        Control(n, value);
        return Place(RZ_FBox_InputBox_New(1, nullptr, Id(n), liaison_.get(), columns, &ujxtest::kServices), columns);
    }
    // Same path as Input with the password constructor, so the two kinds of box differ in nothing
    // else.
    RZ_FBox_InputBox_t* Password(std::uintptr_t n, const std::u16string& value, RZ_Uint16 columns) {
        Control(n, value);
        return Place(RZ_FBox_PasswordBox_New(1, nullptr, Id(n), liaison_.get(), columns, &ujxtest::kServices),
                     columns);
    }
    // Reads what the skin would draw, which may be shorter than the value or masked. A skin
    // without a display text reads as the empty string.
    std::u16string Shown(RZ_FBox_InputBox_t* box) { return ujxtest::TextOf(SkinOf(box)->displayText); }
};

TEST_F(UJXInputSkin, AFormattedValueOpensTheEditorWithTheTypedCharactersAndTheEntryIsStoredWithTheLiterals) {
    RZ_FBox_InputBox_t* box = Input(1, u"12-34");
    ASSERT_NE(box, nullptr);
    box->validator = ujxtest::NewValidator(u"NN\\-NN", 2);
    // The key goes in by address: the box sets it to 0 when it takes the digit and leaves it alone
    // when the editor should receive it.
    RZ_Uint32 key = '7';
    EXPECT_EQ(ActivateByDigit(box, &key), 1);
    EXPECT_EQ(key, 0u) << "a box with a value takes the key";
    EXPECT_TRUE(box->active);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    const ujxtest::EditorCall& call = recorder_.editors[0];
    EXPECT_EQ(call.text, u"1234");
    EXPECT_EQ(call.format, u"NN\\-NN");
    EXPECT_EQ(call.emptyOk, u"false");
    EXPECT_FALSE(call.hasTitle);
    EXPECT_EQ(call.maxChars, RZ_FBOX_DEFAULT_MAX_CHARS);
    EXPECT_EQ(call.password, 0);
    EXPECT_EQ(call.numeric, 0);
    EXPECT_EQ(call.reserved0, 0u);
    EXPECT_EQ(call.reserved1, 0);
    EXPECT_EQ(call.reserved2, 0);
    EXPECT_EQ(call.reserved3, 3u);
    EXPECT_EQ(call.reserved4, 4u);
    // The skin is both the request's context and the object registered with the callback, so the
    // answer finds its way back to this skin and its box.
    EXPECT_EQ(call.context, SkinOf(box));
    EXPECT_EQ(call.object, reinterpret_cast<RZ_Word>(SkinOf(box)));
    EXPECT_EQ(call.callback, RZ_FBox_UJXInputSkin_EditorCallback);

    EXPECT_EQ(Answer(call, u"5678"), RZ_STAT_SUCCESS);
    // The form, the box and the display all get the text with the dash; the bare 5678 is kept
    // nowhere.
    EXPECT_EQ(liaison_.String(1), u"56-78");
    EXPECT_EQ(Value(box), u"56-78");
    EXPECT_EQ(Shown(box), u"56-78");
    EXPECT_FALSE(box->active);
    EXPECT_TRUE(recorder_.notes.empty());
    // The pair 0 and 1 is set before the editor opens, and the pair 2 and 3 after the answer. The
    // cancel test sees the second pair again when editing ends.
    EXPECT_EQ(recorder_.order, (std::vector<std::string>{"left 0", "right 1", "editor", "left 2", "right 3"}));
}

TEST_F(UJXInputSkin, AFormattedValueAtItsMaximumOpensTheEditorWithEveryTypedCharacter) {
    // The maximum counts the typed characters: 56-78 of four typed ones is
    // whole under a maximum of 4, and accepting it unchanged keeps it.
    RZ_FBox_InputBox_t* box = Input(1, u"56-78");
    ASSERT_NE(box, nullptr);
    // The value is five characters long with its dash, one over the maximum of 4. Applying the
    // maximum before the dash is stripped would cut it to 56-7 and lose the 8.
    box->validator = ujxtest::NewValidator(u"NN\\-NN", 2);
    box->maxChars = 4;
    box->maxCharsFixed = 1;
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    EXPECT_EQ(recorder_.editors[0].text, u"5678");
    EXPECT_EQ(Answer(recorder_.editors[0], recorder_.editors[0].text), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"56-78");
    EXPECT_TRUE(recorder_.notes.empty());
}

TEST_F(UJXInputSkin, AnEntryLongerThanTheMaximumBringsTheNoteAndTheEditorBackWithItsFirstCharacters) {
    RZ_FBox_InputBox_t* box = Input(1, u"12");
    ASSERT_NE(box, nullptr);
    box->maxChars = 4;
    box->maxCharsFixed = 1;
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    // The maximum is passed on to the editor, but the skin checks the answer again itself, as the
    // longer entries below show.
    EXPECT_EQ(recorder_.editors[0].maxChars, 4);

    // Four characters are the most; five is one too many.
    EXPECT_EQ(Answer(recorder_.editors[0], u"12345"), RZ_STAT_SUCCESS);
    // The callback reports success for a refused entry too: the refusal shows in the note and the
    // reopened editor, not in the status.
    EXPECT_EQ(Answer(recorder_.editors[1], u"123456"), RZ_STAT_SUCCESS);
    EXPECT_EQ(recorder_.notes, (std::vector<RZ_Uint32>{RZ_STAT_FBOX_INVALID_INPUT, RZ_STAT_FBOX_INVALID_INPUT}));
    // The first opening plus one reopening for each of the two refused entries.
    ASSERT_EQ(recorder_.editors.size(), 3u);
    // 123456 is cut to its first four characters, so the user goes on from a text that is within
    // the maximum.
    EXPECT_EQ(recorder_.editors[2].text, u"1234");
    EXPECT_EQ(recorder_.editors[2].maxChars, 4);
    EXPECT_EQ(recorder_.editors[2].callback, RZ_FBox_UJXInputSkin_EditorCallback);
    EXPECT_EQ(Value(box), u"12") << "the old value kept";
    EXPECT_EQ(Shown(box), u"12");
    EXPECT_EQ(liaison_.String(1), u"12");
    EXPECT_TRUE(box->active);
    // The note comes before the reopened editor.
    EXPECT_EQ(recorder_.order[recorder_.order.size() - 2], "note 148");
    EXPECT_EQ(recorder_.order.back(), "editor");

    // Exactly four characters pass: the value is stored, editing ends and no fourth editor opens.
    EXPECT_EQ(Answer(recorder_.editors[2], u"1234"), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"1234");
    EXPECT_FALSE(box->active);
    EXPECT_EQ(recorder_.editors.size(), 3u);
}

TEST_F(UJXInputSkin, AValueTheFormRefusesBringsTheNoteAndTheEditorBackWithTheEntry) {
    RZ_FBox_InputBox_t* box = Input(1, u"old");
    ASSERT_NE(box, nullptr);
    // The form refuses this one text and takes others, so the refusal comes from storing the value
    // and not from its length.
    liaison_[1].refuse = [](const std::u16string& s) { return s == u"bad"; };
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    EXPECT_EQ(Answer(recorder_.editors[0], u"bad"), RZ_STAT_SUCCESS);
    EXPECT_EQ(recorder_.notes, (std::vector<RZ_Uint32>{RZ_STAT_FBOX_INVALID_INPUT}));
    ASSERT_EQ(recorder_.editors.size(), 2u);
    // The refused entry comes back whole, since its length was fine; the box and the form still
    // hold the old value.
    EXPECT_EQ(recorder_.editors[1].text, u"bad");
    EXPECT_EQ(Value(box), u"old");
    EXPECT_EQ(liaison_.String(1), u"old");
    EXPECT_TRUE(box->active);
}

TEST_F(UJXInputSkin, ARefusedLongEntryLeavesADisplayOfTheOldValueAndAPasswordStaysMaskedWhileEditing) {
    // The entry outgrows the value's storage; the display text must not
    // keep referring to what the entry left behind.
    RZ_FBox_InputBox_t* box = Input(1, u"old");
    RZ_FBox_InputBox_t* password = Password(2, u"secret", 8);
    ASSERT_TRUE(box && password);
    // Forty characters against the three of the old value force new storage for the value.
    const std::u16string entry(40, u'z');
    liaison_[1].refuse = [entry](const std::u16string& s) { return s == entry; };
    // Builds a display text before the entry arrives; without it there would be nothing that could
    // refer to the old storage.
    ASSERT_EQ(RZ_FBox_InputBox_CallUpdateDisplay(box, 1), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    EXPECT_EQ(Answer(recorder_.editors[0], entry), RZ_STAT_SUCCESS);
    EXPECT_EQ(Shown(box), u"old");
    EXPECT_EQ(Value(box), u"old");
    ASSERT_EQ(recorder_.editors.size(), 2u);
    EXPECT_EQ(recorder_.editors[1].text, entry);

    ASSERT_EQ(RZ_FBox_InputBox_CallUpdateDisplay(password, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(Shown(password), u"******");
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(password, 1, nullptr), RZ_STAT_SUCCESS);
    // The first two editors belong to the plain box, so the password's editor is number three, at
    // index 2.
    ASSERT_EQ(recorder_.editors.size(), 3u);
    // The editor needs the real characters and gets them together with the password flag; the
    // stars exist in the display text alone.
    EXPECT_EQ(recorder_.editors[2].text, u"secret");
    EXPECT_EQ(recorder_.editors[2].password, 1);
    EXPECT_EQ(Shown(password), u"******") << "the page behind the editor shows no password";
    EXPECT_EQ(Answer(recorder_.editors[2], u"s3cret"), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(2), u"s3cret");
    EXPECT_EQ(Shown(password), u"******");
}

TEST_F(UJXInputSkin, ExitSixChangesNothingAndExitThreeEndsEditingAndStoresTheValueAgain) {
    RZ_FBox_InputBox_t* box = Input(1, u"kept");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    // Drops what opening the editor recorded, so the checks below see the effect of the exits
    // alone.
    liaison_.calls.clear();
    recorder_.order.clear();

    // With this exit the text that comes along is ignored, nothing is written and the box stays
    // active. The same editor can therefore be answered again below.
    EXPECT_EQ(Answer(recorder_.editors[0], u"other", RZ_FBOX_EDITOR_EXIT_KEEP), RZ_STAT_SUCCESS);
    EXPECT_TRUE(box->active);
    EXPECT_EQ(Value(box), u"kept");
    EXPECT_TRUE(liaison_.calls.empty());
    EXPECT_TRUE(recorder_.order.empty());

    // Cancelling drops the text as well but ends editing.
    EXPECT_EQ(Answer(recorder_.editors[0], u"other", RZ_FBOX_EDITOR_EXIT_CANCEL), RZ_STAT_SUCCESS);
    EXPECT_FALSE(box->active);
    EXPECT_EQ(Value(box), u"kept");
    EXPECT_EQ(liaison_.String(1), u"kept");
    // The old value is written to the form once more and then read back, so form and box agree
    // after a cancel.
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"setStringValue(1)", "getStringValue(1)"}));
    EXPECT_EQ(recorder_.order, (std::vector<std::string>{"left 2", "right 3"}));
    EXPECT_TRUE(recorder_.notes.empty());
}

TEST_F(UJXInputSkin, AnEmptyBoxPassesTheActivatingDigitOnAndABoxWithAValueTakesIt) {
    RZ_FBox_InputBox_t* empty = Input(1, u"");
    RZ_FBox_InputBox_t* full = Input(2, u"9");
    ASSERT_TRUE(empty && full);
    RZ_Uint32 key = '5';
    EXPECT_EQ(ActivateByDigit(empty, &key), 1);
    EXPECT_EQ(key, static_cast<RZ_Uint32>('5')) << "the editor's first key";
    ASSERT_EQ(recorder_.editors.size(), 1u);
    EXPECT_EQ(recorder_.editors[0].text, u"");
    // An empty value reaches the editor as an empty text, not as a null pointer.
    EXPECT_TRUE(recorder_.editors[0].hasText);

    key = '5';
    EXPECT_EQ(ActivateByDigit(full, &key), 1);
    EXPECT_EQ(key, 0u);
    ASSERT_EQ(recorder_.editors.size(), 2u);
    EXPECT_EQ(recorder_.editors[1].text, u"9");
}

// ---- The display line ----

TEST_F(UJXInputSkin, AValueTooWideIsShortenedPhoneNumbersAtTheirStart) {
    // Texts made of digits and phone punctuation lose their start, because the last digits tell
    // numbers apart: 0123456789 keeps 456789. Other texts lose their end: abcdefghi keeps abcdef.
    // Spaces, brackets, plus and dash do not stop a text from counting as a phone number, while
    // the letters of hello world do.
    struct Case {
        const char16_t* value;
        const char16_t* shown;
    };
    // Eight characters fit; "..." takes three.
    const Case cases[] = {
        {u"12345678", u"12345678"},
        {u"0123456789", u"...456789"},
        {u"+49 (30) 1234-5678", u"...4-5678"},
        {u"hello world", u"hello ..."},
        {u"abcdefghi", u"abcdef..."},
        {u"", u""},
    };
    // A new control number for each row keeps the boxes of the earlier rows out of the way.
    std::uintptr_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(bt::S(P(c.value)));
        RZ_FBox_InputBox_t* box = Input(n++, c.value, 8);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(RZ_FBox_InputBox_CallUpdateDisplay(box, 1), RZ_STAT_SUCCESS);
        EXPECT_EQ(Shown(box), std::u16string(c.shown));
        // An empty value leaves the display text null rather than an empty string, so code that
        // reads displayText has to allow for null.
        EXPECT_EQ(SkinOf(box)->displayText == nullptr, c.value[0] == 0);
    }
}

TEST_F(UJXInputSkin, APasswordShowsTheStarsThatFitWithoutDots) {
    // The count of stars is the smaller of the password's length and the columns: 3 of 4, 4 for
    // the six of secret, and 4 of 4. A longer password thus looks the same as one that just fits.
    RZ_FBox_InputBox_t* fits = Password(1, u"abc", 4);
    RZ_FBox_InputBox_t* longer = Password(2, u"secret", 4);
    RZ_FBox_InputBox_t* exact = Password(3, u"four", 4);
    ASSERT_TRUE(fits && longer && exact);
    for (RZ_FBox_InputBox_t* box : {fits, longer, exact})
        ASSERT_EQ(RZ_FBox_InputBox_CallUpdateDisplay(box, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(Shown(fits), u"***");
    EXPECT_EQ(Shown(longer), u"****");
    EXPECT_EQ(Shown(exact), u"****");
}

TEST_F(UJXInputSkin, TheDisplayTextIsDrawnAtTheInnerCornerInTheBoxsColour) {
    RZ_FBox_InputBox_t* box = Input(1, u"hello world", 8);
    ASSERT_NE(box, nullptr);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_LEFT, 2);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_TOP, 1);
    lt::Rgb(B(box), RZ_CSS_PROP_COLOR, 0x102030);
    // The text starts at the frame's corner moved by the padding: 10 + 2 = 12 across and 20 + 1 =
    // 21 down.
    B(box)->frame = {10, 20, 50, 12};
    tree_.drawn.clear();
    ASSERT_EQ(RZ_FBox_InputSkin_CallDrawContent(SkinOf(box), &tree_.dc->super), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.drawn.size(), 1u);
    EXPECT_EQ(tree_.drawn[0], "text 12,21 \"hello ...\" 102030 mode 1");
    // The device context's own settings come back.
    EXPECT_NE(tree_.dc->paintMode, 0u);
    // The text was drawn in 102030, so a foreground of 0 means the earlier colour was put back.
    EXPECT_EQ(tree_.dc->foreground, 0u);

    // Nothing to draw for an empty value.
    RZ_FBox_InputBox_t* empty = Input(2, u"", 8);
    ASSERT_NE(empty, nullptr);
    tree_.drawn.clear();
    EXPECT_EQ(RZ_FBox_InputSkin_CallDrawContent(SkinOf(empty), &tree_.dc->super), RZ_STAT_SUCCESS);
    EXPECT_TRUE(tree_.drawn.empty());
}

TEST_F(UJXInputSkin, ABoxOutsideAShownTreeKeepsItsWholeValueAndReportsTheMissingDisplay) {
    Control(1, u"0123456789");
    // Made directly and never placed, so the skin has no display with which to measure or show the
    // text.
    RZ_FBox_InputBox_t* box = RZ_FBox_InputBox_New(1, nullptr, Id(1), liaison_.get(), 8, &ujxtest::kServices);
    ASSERT_NE(box, nullptr);
    // The count runs on over the whole process, so the test compares with its value at the start.
    // The two calls below add two reports between them, and both still return success.
    const unsigned long reported = host::assert_report_count();
    EXPECT_EQ(RZ_FBox_InputBox_CallUpdateDisplay(box, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(Shown(box), u"0123456789");
    EXPECT_EQ(RZ_FBox_InputSkin_CallShowFullValue(SkinOf(box)), RZ_STAT_SUCCESS);
    EXPECT_TRUE(recorder_.texts.empty());
    EXPECT_EQ(host::assert_report_count(), reported + 2);
    // The tree never held this box, so it can be deleted without the detaching that a placed one
    // needs.
    RZ_Object_Delete(box);
}

// ---- The whole value ----

TEST_F(UJXInputSkin, HashShowsAValueThatDoesNotFitAndClosingTheDisplayEndsEditing) {
    RZ_FBox_InputBox_t* fits = Input(1, u"short", 8);
    RZ_FBox_InputBox_t* longer = Input(2, u"a longer value", 8);
    ASSERT_TRUE(fits && longer);
    for (RZ_FBox_InputBox_t* box : {fits, longer}) ASSERT_EQ(RZ_FBox_InputBox_CallUpdateDisplay(box, 1), 1);
    RZ_Evt_UnicodeKeyEvent_t hash;
    RZ_Evt_UnicodeKeyEvent_Initialize(&hash, '#');
    // The key returns 1 whether or not the value fits, so the recorded texts are what tells the
    // two cases apart.
    EXPECT_EQ(Send(fits, &hash.super.super), 1);
    EXPECT_TRUE(recorder_.texts.empty());

    // The box is made active first, so that closing the display has some editing to end.
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(longer, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Send(longer, &hash.super.super), 1);
    EXPECT_EQ(recorder_.texts, (std::vector<std::u16string>{u"a longer value"}));
    EXPECT_EQ(recorder_.textObject, reinterpret_cast<RZ_Word>(SkinOf(longer)));
    ASSERT_NE(recorder_.textCallback, nullptr);
    EXPECT_TRUE(longer->active);
    // Plays the closing of the display by calling the recorded callback with the object it was
    // registered for, here the skin.
    recorder_.textCallback(recorder_.textObject, 0, 0, 0);
    EXPECT_FALSE(longer->active);
    EXPECT_EQ(Shown(longer), u"a long...");
}

// ---- Dialogs that outlive the page ----

TEST_F(UJXInputSkin, ASkinForgetsItsDialogCallbacksWhenItGoes) {
    RZ_FBox_InputBox_t* box = Input(1, u"x");
    ASSERT_NE(box, nullptr);
    // The address is kept as a plain number, because the skin is gone by the time it is looked up
    // in the list.
    const auto skin = reinterpret_cast<RZ_Word>(SkinOf(box));
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    // The page goes while the editor is open.
    RZWidgetIF_SetCallback(skin, RZ_FBox_UJXInputSkin_EditorCallback);
    // Cleared right before the box goes, so calls made earlier in the run cannot count.
    g_forgotten.clear();
    // A placed box is taken out of the tree before it is deleted, or the tree would keep a pointer
    // to freed memory.
    RZ_LMgr_Box_Detach(B(box));
    RZ_Object_Delete(box);
    // Other objects may forget callbacks in the same teardown, so the check counts this skin's
    // entries: exactly one. A dialog answered after that must not reach the deleted skin.
    EXPECT_EQ(std::multiset<RZ_Word>(g_forgotten.begin(), g_forgotten.end()).count(skin), 1u);
}

// ---- The format fuzz target's seeds ----

TEST_F(UJXEditorTexts, TheFormatFuzzSeedsReplay) {
    // The directory comes from the build as a macro; a missing one ends the test here.
    DIR* dir = ::opendir(R740_FBOX_SEED_DIR);
    ASSERT_NE(dir, nullptr);
    int replayed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream file(std::string(R740_FBOX_SEED_DIR) + "/" + name, std::ios::binary);
        // The extra brackets around the first iterator make this an object; without them it would
        // be parsed as a function declaration. Binary mode and the explicit size keep zero bytes
        // and line ends as they are in the file.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(name);
        // No result is compared: a seed passes when the target returns without a crash or a failed
        // check of its own. The trace above names the file if an expectation fails.
        format_fuzz_one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    ::closedir(dir);
    // Guards against an empty or wrong directory, where the loop would pass without running a
    // seed. Being a lower bound, it lets new seeds be added without a change here.
    EXPECT_GE(replayed, 8);
}

}  // namespace

}  // namespace ujx_input_skin_test
