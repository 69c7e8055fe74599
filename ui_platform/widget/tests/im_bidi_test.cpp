// Bidirectional text in the input-method base class: the directional marks
// that the layout object asks for around an insertion, a replacement and a
// deletion, and the right-to-left adjustment of the paragraph's mark in the
// user interface languages 16, 25 and 40. A scripted layout object answers
// the queries and records them; the editing view of the text layout answers
// them for real at the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "font.h"
#include "im_fixture.h"
#include "text.h"
#include "txl.h"

namespace im_bidi_test {

namespace {

using im_test::ImFixture;
using Query = std::pair<std::uint16_t, std::uint32_t>;  // control id, value

// The layout object: answers from a table, records every query.
struct Script {
    std::map<Query, std::uint32_t> answers;
    std::vector<Query> asked;
};
Script* g_script = nullptr;

std::uint32_t ScriptFormat(txl_view*, std::uint16_t) { return 0; }
std::uint32_t ScriptControl(txl_view*, std::uint16_t id, std::uint32_t value, void*) {
    g_script->asked.push_back({id, value});
    const auto it = g_script->answers.find({id, value});
    return it == g_script->answers.end() ? 0 : it->second;
}
const txl_view_ops kScriptOps = {nullptr, nullptr, ScriptFormat, nullptr, nullptr,
                                 nullptr, nullptr, ScriptControl, nullptr};

constexpr char16_t LRM = 0x200E;
constexpr char16_t RLM = 0x200F;
constexpr char16_t ALEF = 0x05D0;  // Hebrew letters: strong right to left
constexpr char16_t BET = 0x05D1;

class Bidi : public ImFixture {
protected:
    void SetUp() override { g_script = &script_; }
    void TearDown() override {
        if (im_) im_->layout = nullptr;
        ImFixture::TearDown();
        text_current_language = 1;
        g_script = nullptr;
    }
    // A method over `text` with the cursor at `cursor`, the layout object
    // attached, the direction byte and mark pending as given.
    void Start(const char16_t* text, std::uint16_t cursor, std::uint8_t direction, std::uint8_t pending,
               std::uint8_t language = 1) {
        g_script = &script_;
        Make(AbstrIM_Class, 20);
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(text));
        SetCursor(cursor);
        view_.ops = &kScriptOps;
        im_->layout = &view_;
        im_->direction = direction;
        im_->mark_pending = pending;
        text_current_language = language;
        script_.asked.clear();
    }
    void Answer(std::uint16_t id, std::uint32_t value, std::uint32_t answer) { script_.answers[{id, value}] = answer; }
    // The mark steps asked (control 21).
    std::vector<std::uint32_t> Steps() const {
        std::vector<std::uint32_t> out;
        for (const Query& q : script_.asked)
            if (q.first == 21) out.push_back(q.second);
        return out;
    }

    Script script_;
    txl_view view_{};
};

// An insertion with marks (operation 3) asks for the mark steps only while a
// mark is pending, and puts the marks where the answer to step 45 says.
TEST_F(Bidi, InsertionPutsTheMarksTheLayoutObjectAsksFor) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::uint16_t cursor;
        std::uint8_t direction;
        std::uint8_t pending;
        std::uint32_t paragraph;  // query 38
        std::uint32_t step45;
        char16_t ch;
        const char16_t* after;
        std::uint16_t cursor_after;
        std::vector<std::uint32_t> steps;
        std::uint8_t pending_after;
        std::uint32_t flags;  // the mark bits and the insertion bits
    };
    const std::uint32_t inserting = 1u << 29, was_pending = 1u << 30;
    const Case cases[] = {
        {"nothing pending", u"x", 1, 1, 0, 1, 0x09, 'a', u"xa", 2, {}, 0, inserting},
        {"pending, no marks", u"x", 1, 1, 1, 1, 0, 'a', u"xa", 2, {44, 45}, 0, inserting | was_pending},
        {"mark before", u"x", 1, 1, 1, 1, 0x01 | 0x08, 'a', u"x\u200Ea", 3, {44, 45}, 1, inserting | was_pending | 1},
        {"mark after", u"x", 1, 1, 1, 1, 0x02 | 0x10, 'a', u"xa\u200F", 2, {44, 45}, 1, inserting | was_pending | 2},
        {"a mark named but not placed", u"x", 1, 1, 1, 1, 0x01, 'a', u"xa", 2, {44, 45}, 1, inserting | was_pending},
        {"drop the character before", u"xy", 2, 1, 1, 1, 0x20, 'a', u"xa", 2, {44, 45}, 0, inserting | was_pending},
        {"drop the character after", u"xy", 1, 1, 1, 1, 0x40, 'a', u"xa", 2, {44, 45}, 0, inserting | was_pending},
        // The character's class against the paragraph and the method's
        // direction: a neutral in a paragraph of the other direction makes a
        // mark pending, digits, letters and a matching paragraph do not.
        {"space in a right-to-left paragraph", u"x", 1, 1, 0, 4, 0, ' ', u"x ", 2, {44, 45}, 0, inserting | was_pending},
        {"full stop, right-to-left method", u"x", 1, 2, 0, 1, 0, '.', u"x.", 2, {44, 45}, 0, inserting | was_pending},
        {"digit in a right-to-left paragraph", u"x", 1, 1, 0, 4, 0, '5', u"x5", 2, {}, 0, inserting},
        {"letter in a right-to-left paragraph", u"x", 1, 1, 0, 4, 0, 'a', u"xa", 2, {}, 0, inserting},
        {"space in a matching paragraph", u"x", 1, 1, 0, 1, 0, ' ', u"x ", 2, {}, 0, inserting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text, c.cursor, c.direction, c.pending);
        Answer(38, 0, c.paragraph);
        Answer(21, 45, c.step45);
        EXPECT_EQ(Edit(IM_OP_INSERT_BIDI, c.ch), TXL_DONE);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Cursor(), c.cursor_after);
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(im_->mark_pending, c.pending_after);
        EXPECT_EQ(im_->bidi_flags, c.flags);
        EXPECT_EQ(im_->insertion_state, 1);
        EXPECT_EQ(editor_->option[0], 1);  // the insertion state goes to the editor
        TearDown();
        script_.answers.clear();
    }
}

// A plain insertion (operation 0) takes no mark steps; without a layout
// object operation 3 is a plain insertion too.
TEST_F(Bidi, PlainInsertionsTakeNoMarkSteps) {
    Start(u"x", 1, 1, 1);
    Answer(21, 45, 0x09);
    Edit(IM_OP_INSERT, 'a');
    EXPECT_EQ(Text(), u"xa");
    EXPECT_EQ(Steps(), std::vector<std::uint32_t>{});
    EXPECT_EQ(im_->bidi_flags, 0u);
    im_->layout = nullptr;
    Edit(IM_OP_INSERT_BIDI, 'b');
    EXPECT_EQ(Text(), u"xab");
    EXPECT_EQ(im_->bidi_flags, 0u);
    EXPECT_EQ(script_.asked.size(), 0u);
}

// Multi-tap cycling after an insertion with marks takes the character and
// its marks away and inserts the next one the same way.
TEST_F(Bidi, ReplacementUndoesTheMarksOfTheTypedCharacter) {
    Start(u"x", 1, 1, 1);
    Answer(38, 0, 1);
    Answer(21, 45, 0x01 | 0x08);
    Edit(IM_OP_INSERT_BIDI, 'a');
    ASSERT_EQ(Text(), u"x\u200Ea");
    EXPECT_LT(Edit(IM_OP_REPLACE_TYPED, 'b'), TXL_NOTHING);
    EXPECT_EQ(Text(), u"x\u200Eb");
    EXPECT_EQ(Cursor(), 3);
    EXPECT_EQ(Steps(), (std::vector<std::uint32_t>{44, 45, 44, 45}));
    // A mark after the character goes as well.
    TearDown();
    Start(u"x", 1, 1, 1);
    Answer(38, 0, 1);
    Answer(21, 45, 0x02 | 0x10);
    Edit(IM_OP_INSERT_BIDI, 'a');
    ASSERT_EQ(Text(), u"xa\u200F");
    Edit(IM_OP_REPLACE_TYPED, 'b');
    EXPECT_EQ(Text(), u"xb\u200F");
    EXPECT_EQ(Cursor(), 2);
    // Without the insertion bits the typed character is replaced in place.
    TearDown();
    Start(u"xa", 2, 1, 0);
    Edit(IM_OP_REPLACE_TYPED, 'b');
    EXPECT_EQ(Text(), u"xb");
    EXPECT_EQ(Steps(), std::vector<std::uint32_t>{});
}

// A deletion with marks (operation 4) applies the bits of step 47 in their
// order; upper bits other than all ones make a mark pending.
TEST_F(Bidi, DeletionAppliesTheStepsOfTheAnswer) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::uint16_t cursor;
        std::uint32_t step47;
        const char16_t* after;
        std::uint16_t cursor_after;
        std::uint8_t pending_after;
    };
    const Case cases[] = {
        {"nothing more", u"abc", 3, 0xFFFF0000u, u"ab", 2, 0},
        {"one more", u"abc", 3, 0xFFFF0080u, u"a", 1, 0},
        {"the next one", u"abc", 2, 0xFFFF0100u, u"a", 1, 0},
        {"0x80 wins over 0x100", u"abc", 2, 0xFFFF0180u, u"c", 0, 0},
        {"a left-to-right mark", u"ab", 2, 0xFFFF0001u, u"a\u200E", 1, 1},
        {"a right-to-left mark", u"ab", 2, 0xFFFF0002u, u"a\u200F", 1, 1},
        {"bit 0 wins", u"ab", 2, 0xFFFF0003u, u"a\u200E", 1, 1},
        {"0x20", u"abc", 3, 0xFFFF0020u, u"a", 1, 0},
        {"0x40", u"abc", 2, 0xFFFF0040u, u"a", 1, 0},
        {"a line state", u"abc", 3, 0x00000000u, u"ab", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text, c.cursor, 1, 0);
        im_->insertion_state = 1;
        Answer(21, 47, c.step47);
        EXPECT_LT(Edit(IM_OP_DELETE_MARKS), TXL_NOTHING);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Cursor(), c.cursor_after);
        EXPECT_EQ(im_->mark_pending, c.pending_after);
        EXPECT_EQ(im_->insertion_state, 0);
        EXPECT_EQ(Steps(), (std::vector<std::uint32_t>{46, 47}));
        TearDown();
        script_.answers.clear();
    }
    // Nothing to delete: the status of the deletion, room unchanged.
    Start(u"", 0, 1, 0);
    Answer(21, 47, 0xFFFF0000u);
    EXPECT_GE(Edit(IM_OP_DELETE_MARKS), TXL_NOTHING);
}

// Right-to-left text in the languages 16, 25 and 40: typing a character
// that is not strong puts the paragraph's mark where the layout object
// names it, a strong one takes a named mark away; other languages, text
// that does not run right to left at the cursor and a place of 0xFFFF leave
// the marks alone.
TEST_F(Bidi, TheRightToLeftAdjustment) {
    struct Case {
        const char* name;
        std::uint8_t language;
        std::uint32_t rtl_at_cursor;  // query 29
        std::uint8_t op;
        const char16_t* text;
        std::uint16_t cursor;
        char16_t ch;
        std::uint32_t insert_at;  // query 39 with 1
        std::uint32_t delete_at;  // query 39 with 0
        const char16_t* after;
        std::uint16_t cursor_after;
        std::uint32_t rtl_bits;
    };
    const std::uint32_t inserted = 1u << 27, deleted = 1u << 26;
    const char16_t ab[] = {ALEF, BET, 0};
    const char16_t mark_ab5[] = {RLM, ALEF, BET, '5', 0};
    const char16_t mark_a[] = {RLM, ALEF, 0};
    const char16_t ab_b[] = {ALEF, BET, 0};
    const char16_t ab5[] = {ALEF, BET, '5', 0};
    const Case cases[] = {
        {"digit, language 16", 16, 1, IM_OP_INSERT_BIDI, ab, 2, '5', 0, 0xFFFF, mark_ab5, 4, inserted},
        {"digit, language 25", 25, 1, IM_OP_INSERT_BIDI, ab, 2, '5', 0, 0xFFFF, mark_ab5, 4, inserted},
        {"digit, language 40", 40, 1, IM_OP_INSERT, ab, 2, '5', 0, 0xFFFF, mark_ab5, 4, inserted},
        {"letter takes the mark away", 16, 1, IM_OP_INSERT_BIDI, mark_a, 2, BET, 0xFFFF, 1, ab_b, 2, deleted},
        {"plain insertion counts as class 0", 16, 1, IM_OP_INSERT, mark_a, 2, BET, 0, 1, nullptr, 4, inserted},
        {"language 35", 35, 1, IM_OP_INSERT_BIDI, ab, 2, '5', 0, 0xFFFF, ab5, 3, 0},
        {"left-to-right text at the cursor", 16, 2, IM_OP_INSERT_BIDI, ab, 2, '5', 0, 0xFFFF, ab5, 3, 0},
        {"no place named", 16, 1, IM_OP_INSERT_BIDI, ab, 2, '5', 0xFFFF, 0xFFFF, ab5, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text, c.cursor, 2, 0, c.language);
        Answer(38, 0, 4);
        Answer(29, 0, c.rtl_at_cursor);
        Answer(39, 1, c.insert_at);
        Answer(39, 0, c.delete_at);
        EXPECT_EQ(Edit(c.op, c.ch), TXL_DONE);
        if (c.after) {
            EXPECT_EQ(Text(), c.after);
        } else {
            const char16_t expected[] = {RLM, RLM, ALEF, BET, 0};
            EXPECT_EQ(Text(), expected);
        }
        EXPECT_EQ(Cursor(), c.cursor_after);
        EXPECT_EQ(im_->bidi_flags & (inserted | deleted), c.rtl_bits);
        TearDown();
        script_.answers.clear();
    }
}

// Cycling a digit after the adjustment takes its mark away first, so the
// text holds one mark as after typing the last character alone.
TEST_F(Bidi, ReplacementUndoesTheRightToLeftAdjustment) {
    const char16_t ab[] = {ALEF, BET, 0};
    Start(ab, 2, 2, 0, 16);
    Answer(38, 0, 4);
    Answer(29, 0, 1);
    Answer(39, 1, 0);
    Answer(39, 0, 1);
    Edit(IM_OP_INSERT_BIDI, '5');
    const char16_t typed[] = {RLM, ALEF, BET, '5', 0};
    ASSERT_EQ(Text(), typed);
    Edit(IM_OP_REPLACE_TYPED, '6');
    const char16_t cycled[] = {RLM, ALEF, BET, '6', 0};
    EXPECT_EQ(Text(), cycled);
    EXPECT_EQ(Cursor(), 4);
}

// The cursor steps of navigation 10 (on through the text) and 11 (back)
// are visual steps of the layout object: left on screen in a right-to-left
// paragraph, right in a left-to-right one.
TEST_F(Bidi, CursorStepsFollowTheParagraphDirection) {
    struct Case {
        std::uint32_t paragraph;
        std::uint8_t op;
        std::uint32_t code;
    };
    const Case cases[] = {{4, IM_NAV_42, 42}, {4, IM_NAV_43, 43}, {1, IM_NAV_42, 43}, {1, IM_NAV_43, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Start(u"ab", 1, 1, 0);
        im_->insertion_state = 1;
        Answer(38, 0, c.paragraph);
        ooc_send2(im_, IM_NAVIGATE, c.op, 1);
        EXPECT_EQ(Steps(), std::vector<std::uint32_t>{c.code});
        EXPECT_EQ(im_->insertion_state, 0);
        EXPECT_EQ(im_->mark_pending, 1);
        TearDown();
        script_.answers.clear();
    }
}

// On a real editing view the method's mark steps keep what is typed where
// it was typed: a full stop or a space typed after a Latin word in a
// right-to-left paragraph gets a U+200E after it, which goes again when
// the next letter makes it useless or the character is deleted; the clear
// key that meets the mark takes the character before it as well.
class EditingView : public Bidi {
protected:
    // The method over `text` with the cursor at `cursor`, an editing view
    // of the paragraph direction given (1 or 4) as its layout object, the
    // method's direction byte as given.
    void Open(const std::u16string& text, std::uint16_t cursor, std::uint8_t paragraph, std::uint8_t direction,
              std::uint8_t pending = 0) {
        Make(AbstrIM_Class, 20);
        ooc_send1(im_, IM_SET_TEXT, ooc_ptr(text.c_str()));
        SetCursor(cursor);
        const gdi_font_record* font = nullptr;
        ASSERT_EQ(font_find_by_name("velto_16", "norm", &font), FONT_FOUND);
        const txl_geometry g{2, 100, 30};
        view_ = txl_view_new_editing(font, 0, editor_->buffer, &g, 8);
        ASSERT_NE(view_, nullptr);
        if (paragraph == 4) txl_view_control(view_, 8, 1, nullptr);
        im_->layout = view_;
        im_->direction = direction;
        im_->mark_pending = pending;
    }
    void TearDown() override {
        if (im_) im_->layout = nullptr;
        txl_view_destroy(view_);
        view_ = nullptr;
        Bidi::TearDown();
    }
    txl_view* view_ = nullptr;
};

TEST_F(EditingView, TheMarksComeAndGoWithWhatIsTyped) {
    struct Step {
        std::uint8_t op;
        char16_t ch;
        std::u16string after;
        std::uint16_t cursor;
    };
    struct Case {
        const char* name;
        std::u16string text;
        std::uint16_t cursor;
        std::uint8_t paragraph;
        std::uint8_t direction;
        std::vector<Step> steps;
    };
    const std::u16string hebrew_ab = {ALEF, BET, ' ', 'a', 'b'};
    const auto with = [&](std::u16string tail) { return hebrew_ab + tail; };
    const Case cases[] = {
        {"a full stop, then deleted",
         hebrew_ab, 5, 4, 1,
         {{IM_OP_INSERT_BIDI, '.', with(u".\u200E"), 6}, {IM_OP_DELETE_MARKS, 0, hebrew_ab, 5}}},
        {"a space, then a letter",
         hebrew_ab, 5, 4, 1,
         {{IM_OP_INSERT_BIDI, ' ', with(u" \u200E"), 6}, {IM_OP_INSERT_BIDI, 'c', with(u" c"), 7}}},
        {"a letter after the full stop, then deleted: the mark again",
         hebrew_ab, 5, 4, 1,
         {{IM_OP_INSERT_BIDI, '.', with(u".\u200E"), 6},
          {IM_OP_INSERT_BIDI, 'c', with(u".c"), 7},
          {IM_OP_DELETE_MARKS, 0, with(u".\u200E"), 6}}},
        {"multi-tap cycling keeps one mark",
         hebrew_ab, 5, 4, 1,
         {{IM_OP_INSERT_BIDI, '.', with(u".\u200E"), 6}, {IM_OP_REPLACE_TYPED, ',', with(u",\u200E"), 6}}},
        {"the clear key after the mark",
         with(u".\u200E"), 7, 4, 1,
         {{IM_OP_DELETE_MARKS, 0, hebrew_ab, 5}}},
        {"Hebrew in a left-to-right paragraph",
         std::u16string{'a', 'b', ' ', ALEF, BET}, 5, 1, 2,
         {{IM_OP_INSERT_BIDI, '.', std::u16string{'a', 'b', ' ', ALEF, BET, '.', RLM}, 6}}},
        {"left-to-right text in the middle",
         u"abcd", 2, 1, 1,
         {{IM_OP_INSERT_BIDI, 'x', u"abxcd", 3}, {IM_OP_INSERT_BIDI, '.', u"abx.cd", 4},
          {IM_OP_DELETE_MARKS, 0, u"abxcd", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.text, c.cursor, c.paragraph, c.direction, 1);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "op " << int(s.op) << " U+" << std::hex << int(s.ch));
            EXPECT_LT(Edit(s.op, s.ch), TXL_NOTHING);
            EXPECT_EQ(Text(), s.after);
            EXPECT_EQ(Cursor(), s.cursor);
        }
        TearDown();
    }
}

}  // namespace

}  // namespace im_bidi_test
