// The text area box and its phone skin: the row count, the value broken
// into the rows there are with the last one cut with "...", drawing
// aligned to the right for a right-to-left text, '#' for the whole value,
// the editor's raised maximum and shared entry path, a skin without its
// line list, and forgetting the dialogs when the skin goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rz_evt.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "ujx_skin_support.h"

// Declared at global scope because inside the namespace below it would name a different variable.
extern std::vector<RZ_Word> g_forgotten;

namespace ujx_text_area_test {

namespace {

using fboxtest::Id;

// Adds to SkinTest the making of text areas and a direct view of their line list, which the tests
// compare with what was drawn.
class UJXTextArea : public ujxtest::SkinTest {
protected:
    // The box gets the row count as given, 0 included, so that its own minimum can be tested. The
    // frame needs at least 1: with 0 rows Place would compute a height of -1.
    RZ_FBox_InputBox_t* Area(std::uintptr_t n, const std::u16string& value, RZ_Uint16 columns, RZ_Uint16 rows) {
        Control(n, value);
        return Place(RZ_FBox_TextAreaBox_New(0, nullptr, Id(n), liaison_.get(), columns, &ujxtest::kServices, rows),
                     columns, rows == 0 ? 1 : rows);
    }
    // Only right for boxes made by Area, whose skin is of this class.
    static RZ_FBox_UJXTextAreaSkin_t* AreaSkin(RZ_FBox_InputBox_t* box) {
        return reinterpret_cast<RZ_FBox_UJXTextAreaSkin_t*>(box->super.skin);
    }
    // Reads the list as it stands and builds nothing, so the display text must have been updated
    // or drawn before.
    static std::vector<std::u16string> Lines(RZ_FBox_InputBox_t* box) {
        std::vector<std::u16string> lines;
        RZ_ADT_ResizableVector_t* list = AreaSkin(box)->textList;
        for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(list); ++i) {
            RZ_Text_Abstract_t* line = nullptr;
            RZ_ADT_Vector_GetElementAt(list, i, &line);
            lines.push_back(ujxtest::TextOf(line));
        }
        return lines;
    }
    // Clears the earlier output first, so the result holds this drawing alone. It calls the skin
    // directly, without a layout pass.
    std::vector<std::string> Draw(RZ_FBox_InputBox_t* box, RZ_Status_t expected = RZ_STAT_SUCCESS) {
        tree_.drawn.clear();
        EXPECT_EQ(RZ_FBox_InputSkin_CallDrawContent(SkinOf(box), &tree_.dc->super), expected);
        return tree_.drawn;
    }
    // Sends '#' as a key event and returns whether the box absorbed it.
    RZ_Uint8 Hash(RZ_FBox_InputBox_t* box) {
        RZ_Evt_UnicodeKeyEvent_t hash;
        RZ_Evt_UnicodeKeyEvent_Initialize(&hash, '#');
        return Send(box, &hash.super.super);
    }
};

// A row count of 0 is stored as 1, so code that multiplies or divides by the rows never meets 0.
TEST_F(UJXTextArea, ATextAreaHasAtLeastOneRowItsOwnSkinAndNoFixedContentSize) {
    RZ_FBox_InputBox_t* none = Area(1, u"", 8, 0);
    RZ_FBox_InputBox_t* three = Area(2, u"", 8, 3);
    ASSERT_TRUE(none && three);
    EXPECT_EQ(RZ_FBox_InputBox_CallGetRows(none), 1);
    EXPECT_EQ(RZ_FBox_InputBox_CallGetRows(three), 3);
    EXPECT_EQ(reinterpret_cast<RZ_FBox_TextAreaBox_t*>(three)->rows, 3);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(three, &RZ_FBox_InputBox_Class));
    EXPECT_FALSE(RZ_LMgr_Box_HasFixedContentSize(B(three)));
    EXPECT_EQ(three->super.skin->core.objClass, RZ_Class(&RZ_FBox_UJXTextAreaSkin_Class));
    EXPECT_NE(three->super.interactor, nullptr);
    // Sized by its rows: 3 x (10 + 1) - 1.
    RZ_LMgr_Size_t size{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(B(three), &size), RZ_STAT_SUCCESS);
    // 8 columns of 6 pixels.
    EXPECT_EQ(size.width, 48);
    EXPECT_EQ(size.height, 32);
}

// The last row takes everything left of the value, line feeds included, and is then cut. Here row
// 1 takes "ab" with its line feed and row 2 the other two lines, whose 9 visible characters need
// 54 pixels of the 48 there are.
TEST_F(UJXTextArea, ThreeLinesInTwoRowsShowTheFirstWholeAndTheRestCutAndHashShowsTheWholeValue) {
    const std::u16string value = u"ab\ncd\nefghijk";
    RZ_FBox_InputBox_t* box = Area(1, value, 8, 2);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(RZ_FBox_InputSkin_CallUpdateDisplayText(SkinOf(box)), RZ_STAT_SUCCESS);
    EXPECT_EQ(Lines(box), (std::vector<std::u16string>{u"ab\n", u"cd\nefgh..."}));
    EXPECT_EQ(AreaSkin(box)->truncated, 1);
    // Rows one baseline (8) apart.
    EXPECT_EQ(Draw(box), (std::vector<std::string>{"text 0,0 \"ab\n\" 000000 mode 1", "text 0,8 \"cd\nefgh...\" 000000 mode 1"}));

    // Activated first, so that the end of the activity in the callback below can be seen.
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Hash(box), 1);
    EXPECT_EQ(recorder_.texts, (std::vector<std::u16string>{value}));
    EXPECT_EQ(recorder_.textObject, reinterpret_cast<RZ_Word>(SkinOf(box)));
    ASSERT_NE(recorder_.textCallback, nullptr);
    // Plays the closing of the text display. The callback gets the skin as its object, as recorded
    // above.
    recorder_.textCallback(recorder_.textObject, 0, 0, 0);
    EXPECT_FALSE(box->active);
    EXPECT_EQ(Lines(box).size(), 2u) << "the lines built again";
}

TEST_F(UJXTextArea, AValueThatFitsIsNotCutAndHashShowsNothing) {
    RZ_FBox_InputBox_t* box = Area(1, u"one\ntwo", 8, 2);
    RZ_FBox_InputBox_t* single = Area(2, u"one\ntwo", 8, 1);
    ASSERT_TRUE(box && single);
    EXPECT_EQ(Draw(box).size(), 2u) << "the lines are built on the first drawing";
    EXPECT_EQ(Lines(box), (std::vector<std::u16string>{u"one\n", u"two"}));
    EXPECT_EQ(AreaSkin(box)->truncated, 0);
    // The key is absorbed even though nothing is shown, so it does not travel on to another
    // handler.
    EXPECT_EQ(Hash(box), 1);
    EXPECT_TRUE(recorder_.texts.empty());

    // One row: a line feed is enough for "...".
    ASSERT_EQ(RZ_FBox_InputSkin_CallUpdateDisplayText(SkinOf(single)), RZ_STAT_SUCCESS);
    EXPECT_EQ(Lines(single), (std::vector<std::u16string>{u"one\ntwo..."}));
    EXPECT_EQ(AreaSkin(single)->truncated, 1);
}

// In 48 pixels 8 characters fit. "one two " is exactly 8 and keeps its space, so "three" starts
// the next row. "abcdefghijkl" has no place to break and splits 8 and 4. In both cases the third
// row gets no list entry.
TEST_F(UJXTextArea, ALongLineBreaksAtWordsAndAWordTooLongAtCharacters) {
    RZ_FBox_InputBox_t* words = Area(1, u"one two three", 8, 3);
    RZ_FBox_InputBox_t* chars = Area(2, u"abcdefghijkl", 8, 3);
    ASSERT_TRUE(words && chars);
    ASSERT_EQ(RZ_FBox_InputSkin_CallUpdateDisplayText(SkinOf(words)), RZ_STAT_SUCCESS);
    EXPECT_EQ(Lines(words), (std::vector<std::u16string>{u"one two ", u"three"}));
    ASSERT_EQ(RZ_FBox_InputSkin_CallUpdateDisplayText(SkinOf(chars)), RZ_STAT_SUCCESS);
    EXPECT_EQ(Lines(chars), (std::vector<std::u16string>{u"abcdefgh", u"ijkl"}));
}

// Offsets are the 48 pixel width less the line's own: 48 - 6 = 42 for one letter and 48 - 12 = 36
// for two. The line feed adds no width. The first line decides for all of them, as the second box
// shows.
TEST_F(UJXTextArea, ARightToLeftFirstLineAlignsEveryLineRight) {
    RZ_FBox_InputBox_t* box = Area(1, u"\u05D0\n\u05D1\u05D2", 8, 2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Draw(box), (std::vector<std::string>{"text 42,0 \"?\n\" 000000 mode 1 rtl",
                                                   "text 36,8 \"??\" 000000 mode 1 rtl"}));
    // A left-to-right first line leaves a right-to-left second one at the left.
    RZ_FBox_InputBox_t* mixed = Area(2, u"ab\n\u05D1", 8, 2);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(Draw(mixed), (std::vector<std::string>{"text 0,0 \"ab\n\" 000000 mode 1", "text 0,8 \"?\" 000000 mode 1"}));
}

// An empty value is neither drawn nor cut, yet '#' is still absorbed.
TEST_F(UJXTextArea, AnEmptyTextAreaDrawsNothing) {
    RZ_FBox_InputBox_t* box = Area(1, u"", 8, 2);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Draw(box).empty());
    EXPECT_EQ(AreaSkin(box)->truncated, 0);
    EXPECT_EQ(Hash(box), 1);
    EXPECT_TRUE(recorder_.texts.empty());
}

// The maximum grows when the value already fills it, which leaves the user room to type. One
// character below the maximum is enough to leave it alone.
TEST_F(UJXTextArea, AValueAtTheMaximumRaisesItBy500AndTheEditorGetsTheWholeValue) {
    const std::u16string at(RZ_FBOX_DEFAULT_MAX_CHARS, u'x');
    const std::u16string below(RZ_FBOX_DEFAULT_MAX_CHARS - 1, u'y');
    RZ_FBox_InputBox_t* full = Area(1, at, 8, 2);
    RZ_FBox_InputBox_t* room = Area(2, below, 8, 2);
    ASSERT_TRUE(full && room);
    RZ_Uint32 key = '3';
    EXPECT_EQ(ActivateByDigit(full, &key), 1);
    // Zero tells the sender of the key that it has been used up.
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(full->maxChars, 1339);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    EXPECT_EQ(recorder_.editors[0].maxChars, 1339);
    EXPECT_EQ(recorder_.editors[0].text, at);
    EXPECT_EQ(recorder_.editors[0].password, 0);
    EXPECT_EQ(recorder_.editors[0].callback, RZ_FBox_UJXTextAreaSkin_EditorCallback);

    ASSERT_EQ(RZ_FBox_InputBox_SetActive(room, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(room->maxChars, RZ_FBOX_DEFAULT_MAX_CHARS);
    ASSERT_EQ(recorder_.editors.size(), 2u);
    EXPECT_EQ(recorder_.editors[1].text, below);

    // A value the page made longer than its maximum reaches the editor whole.
    RZ_FBox_InputBox_t* over = Area(3, u"0123456789", 8, 2);
    ASSERT_NE(over, nullptr);
    // The new maximum is counted from the value's length, not from the old maximum: 10 + 500 =
    // 510, where 5 + 500 would be 505.
    over->maxChars = 5;
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(over, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(over->maxChars, 510);
    ASSERT_EQ(recorder_.editors.size(), 3u);
    EXPECT_EQ(recorder_.editors[2].text, u"0123456789");
}

// The editor works on the bare characters: "12-34" goes out as "1234", and the answer "5678" is
// stored as "56-78".
TEST_F(UJXTextArea, TheEntryTakesTheInputBoxPathWithTheTextAreasCallback) {
    RZ_FBox_InputBox_t* box = Area(1, u"12-34", 8, 2);
    ASSERT_NE(box, nullptr);
    // The test does not delete the validator; it goes with the box.
    box->validator = ujxtest::NewValidator(u"NN\\-NN");
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 1u);
    EXPECT_EQ(recorder_.editors[0].text, u"1234");

    // Too long for the box's maximum: the note and the editor again, with
    // this skin's callback.
    box->maxChars = 4;
    // The callback reports success although the entry is refused. The refusal shows only in the
    // note, in the second editor, and in the value and the active state staying as they were.
    EXPECT_EQ(Answer(recorder_.editors[0], u"123456"), RZ_STAT_SUCCESS);
    EXPECT_EQ(recorder_.notes, (std::vector<RZ_Uint32>{RZ_STAT_FBOX_INVALID_INPUT}));
    ASSERT_EQ(recorder_.editors.size(), 2u);
    // The second editor starts from the box's old value, not from the refused entry.
    EXPECT_EQ(recorder_.editors[1].text, u"1234");
    EXPECT_EQ(recorder_.editors[1].callback, RZ_FBox_UJXTextAreaSkin_EditorCallback);
    EXPECT_EQ(Value(box), u"12-34");
    EXPECT_TRUE(box->active);

    EXPECT_EQ(Answer(recorder_.editors[1], u"5678"), RZ_STAT_SUCCESS);
    EXPECT_EQ(liaison_.String(1), u"56-78");
    EXPECT_EQ(Lines(box), (std::vector<std::u16string>{u"56-78"}));
    EXPECT_FALSE(box->active);

    // Exit 3 and exit 6 as for an input box.
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(recorder_.editors.size(), 3u);
    // Both exits drop the typed "99". They differ in the box's state: the first leaves it active,
    // the second ends the activity, so the same recorded call can be answered twice.
    EXPECT_EQ(Answer(recorder_.editors[2], u"99", RZ_FBOX_EDITOR_EXIT_KEEP), RZ_STAT_SUCCESS);
    EXPECT_TRUE(box->active);
    EXPECT_EQ(Answer(recorder_.editors[2], u"99", RZ_FBOX_EDITOR_EXIT_CANCEL), RZ_STAT_SUCCESS);
    EXPECT_FALSE(box->active);
    EXPECT_EQ(liaison_.String(1), u"56-78");
}

// ---- Construction and destruction ----

RZ_Uint32 g_room = 0;
bool g_readOnce = false;
// Reports free memory on the first reading and none after it, so the skin's construction can start
// but an allocation that reads again finds no room.
RZ_Uint32 RoomOnce() {
    if (g_readOnce) return 0;
    g_readOnce = true;
    return 40000 + g_room;
}

// Builds the skin in memory of the test's own, because construction through the box would hide the
// status.
TEST_F(UJXTextArea, ASkinWhoseLineListCannotBeMadeFailsWithTen) {
    RZ_FBox_InputBox_t* box = Area(1, u"", 8, 2);
    ASSERT_NE(box, nullptr);
    alignas(std::max_align_t) unsigned char memory[sizeof(RZ_FBox_UJXTextAreaSkin_t)];
    std::memset(memory, 0, sizeof memory);
    // Has to be cleared before the reader is installed, or the first reading would already give 0.
    g_readOnce = false;
    RZ_Mem_SetFreeBytesReaderForTest(RoomOnce);
    RZ_Mem_ResetForTest();
    const RZ_Status_t status = RZ_Object_Initialize(&RZ_FBox_UJXTextAreaSkin_Class, memory, box);
    // The normal reader is back before the check, so a failure here does not leave later code
    // without memory.
    RZ_Mem_SetFreeBytesReaderForTest(nullptr);
    RZ_Mem_ResetForTest();
    EXPECT_EQ(status, RZ_STAT_OUT_OF_MEMORY);
    // A skin whose construction failed is terminated too, so its destructor has to cope with a
    // missing line list. Terminate and not Delete, since the memory is on the stack.
    RZ_Object_Terminate(memory);

    // Wipes what the failed attempt left, so the second one starts from the same state.
    std::memset(memory, 0, sizeof memory);
    ASSERT_EQ(RZ_Object_Initialize(&RZ_FBox_UJXTextAreaSkin_Class, memory, box), RZ_STAT_SUCCESS);
    EXPECT_NE(reinterpret_cast<RZ_FBox_UJXTextAreaSkin_t*>(memory)->textList, nullptr);
    RZ_Object_Terminate(memory);
}

TEST_F(UJXTextArea, ASkinForgetsItsDialogCallbacksWhenItGoes) {
    RZ_FBox_InputBox_t* box = Area(1, u"a\nb\nc", 8, 2);
    ASSERT_NE(box, nullptr);
    // Taken while the skin exists and afterwards only compared as a number, never followed.
    const auto skin = reinterpret_cast<RZ_Word>(SkinOf(box));
    ASSERT_EQ(RZ_FBox_InputSkin_CallUpdateDisplayText(SkinOf(box)), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(box, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Hash(box), 1);
    RZWidgetIF_SetCallback(skin, RZ_FBox_UJXTextAreaSkin_ShowTextCallback);
    // Emptied after the activation and the key, so only what the deletion forgets is counted.
    g_forgotten.clear();
    // Leaves the tree before it is deleted; otherwise the tree would still hold the box when
    // TearDown deletes it.
    RZ_LMgr_Box_Detach(B(box));
    RZ_Object_Delete(box);  // with its lines (the memory check)
    EXPECT_EQ(std::count(g_forgotten.begin(), g_forgotten.end(), skin), 1);
}

}  // namespace

}  // namespace ujx_text_area_test
