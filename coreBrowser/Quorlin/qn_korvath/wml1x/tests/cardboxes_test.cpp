// A card's boxes: the element ids the display gives, the boxes each element
// becomes, and what the card's end makes of them (texts, paragraph modes,
// tables, inputs, images, links and their texts and access keys, default
// styles).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_support.h"
#include "browser_test_support.h"
#include "cxml_test_support.h"
#include "wml_test_support.h"
#include "rz_css_property.h"
#include "rz_fbox_input.h"
#include "rz_lmgr_image.h"
#include "rz_lmgr_text.h"
#include "rz_lmgr_visitor.h"
#include "rz_markup_collector.h"
#include "rz_system_timer_ujx.h"
#include "rz_wml1x_display.h"
#include "rzx_string.h"
#include "root_test_support.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_wml1x_cardend.h"
#include "text.h"

namespace cardboxes_test {

namespace {

class WmlCardBoxes : public wmlt::WmlTest {};
class WmlCardEnd : public wmlt::WmlTest {};


using bxt::Child;
using bxt::ChildCount;
using bxt::FindById;
using bxt::Prop;
using bxt::Shape;

constexpr RZ_Uint8 kInt = RZ_CSS_ValueType_Integer;
constexpr RZ_Uint8 kToken = RZ_CSS_ValueType_Token;
constexpr RZ_Uint8 kPx = RZ_CSS_ValueType_Px;

// Lets the helpers that take a plain box work on the root. The tree must be fetched anew after a
// step that starts another card.
RZ_LMgr_Box_t* Root(bxt::Card& card) { return reinterpret_cast<RZ_LMgr_Box_t*>(card.root()); }

// Each paragraph uses three ids, for itself, its text and its end: 0, 1, 2 and then 3, 4, 5. The
// ends have no box, so 2 and 5 appear in the id list but nowhere in the tree.
TEST_F(WmlCardBoxes, TwoParagraphsNumberTheirElementsAndTheEndsOfTheirContainers) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card id=\"c\"><p>one</p><p>two</p></card>"));
    // Build stops before the card's end, which lets the test look at the half-made tree.
    const bxt::ShowResult built = card.Build();
    ASSERT_EQ(built.start, 1u);
    ASSERT_EQ(built.add, 0u);
    EXPECT_EQ(card.ids(), (std::vector<RZ_Int16>{0, 1, 2, 3, 4, 5}));
    RZ_LMgr_Box_t* root = Root(card);
    // The text boxes exist already but are still empty. Their contents are filled in at the card's
    // end.
    EXPECT_EQ(Shape(root), "flow[flow[''] flow['']]");
    EXPECT_EQ(Prop(root, RZ_CSS_PROP_FONT_SIZE, kPx), 12);
    EXPECT_EQ(Prop(root, RZ_CSS_PROP_DISPLAY, kToken), 28);
    EXPECT_EQ(bxt::Id(root), -1);
    EXPECT_EQ(bxt::Id(Child(root, 0)), 0);
    EXPECT_EQ(bxt::Id(Child(Child(root, 0), 0)), 1);
    EXPECT_EQ(bxt::Id(Child(root, 1)), 3);
    EXPECT_EQ(bxt::Id(Child(Child(root, 1), 0)), 4);

    // The end completes the same tree in place, so the root pointer taken before it stays usable.
    EXPECT_EQ(card.ch()->interp.wml_api->display->endCard(card.ch()), 1u);
    EXPECT_EQ(Shape(root), "flow[flow['one'] flow['two']]");
    EXPECT_EQ(card.changes(), 1) << "the handler reports its content changed once";
    // Ids restart with the next card.
    ASSERT_EQ(card.Build().add, 0u);
    EXPECT_EQ(card.ids().front(), 0);
}

TEST_F(WmlCardBoxes, TheInterpretersWalkGivesTheSameIdsAndTextsWithVariablesResolved) {
    bxt::Card card;
    // The variables are set after loading and before rendering, and their values show up in texts
    // as well as in link targets.
    ASSERT_TRUE(card.Load("<card id=\"c\"><p>one</p><p>Hi $(name)</p><p><anchor><go href=\"$(where)\"/></anchor>"
                          "<a href=\"#e\">$(unset)</a></p></card>",
                          true));
    ASSERT_EQ(card.SetVar("name", "Ann"), 1u);
    ASSERT_EQ(card.SetVar("where", "#there"), 1u);
    ASSERT_EQ(card.Render(), 1u);
    RZ_LMgr_Box_t* root = Root(card);
    // A link whose only text is empty shows its href after it.
    EXPECT_EQ(Shape(root), "flow[flow['one'] flow['Hi Ann'] flow[' ' link['#there'] ' ' link['' '#e']]]");
    EXPECT_EQ(bxt::Id(Child(root, 0)), 0);
    EXPECT_EQ(bxt::Id(Child(Child(root, 0), 0)), 1);
    EXPECT_EQ(bxt::Id(Child(root, 1)), 3);
    EXPECT_EQ(bxt::Id(Child(Child(root, 1), 0)), 4);
    // One change for the whole card, just as when the fixture reports the elements itself.
    EXPECT_EQ(card.changes(), 1);
}

TEST_F(WmlCardBoxes, ATableCellOutsideARowIsRefusedAndNothingMoreIsAdded) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card><table columns=\"1\"><td>x</td></table><p>after</p></card>"));
    const bxt::ShowResult built = card.Build();
    // The cell's status stops the walk at once. The table added before it stays in the tree, and
    // the paragraph after it is not reached.
    EXPECT_EQ(built.add, RZ_STAT_WML_BAD_DECK);
    EXPECT_EQ(Shape(Root(card)), "flow[table]");
    // A row directly in a paragraph is refused the same way.
    bxt::Card row;
    // Kept in a second card so that the refusal seen here cannot be left over from the first.
    ASSERT_TRUE(row.Load("<card><p><tr/></p></card>"));
    EXPECT_EQ(row.Build().add, RZ_STAT_WML_BAD_DECK);
}

TEST_F(WmlCardBoxes, AnUnknownOrUnshownElementTypeBecomesAnEmptyShellThatHoldsNothing) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card><p>x</p></card>"));
    ASSERT_EQ(card.Build().add, 0u);
    const RZ_Wml_DisplayApi_t* display = card.ch()->interp.wml_api->display;
    // These elements are reported by hand with no DOM node behind them, after the card's own three
    // ids, so they get 3, 4 and 5.
    RZ_Wml_Element_t unknown{-1, nullptr}, wml{-1, nullptr}, text{-1, nullptr};
    EXPECT_EQ(display->addElement(card.ch(), RZ_WML_ELEM_UNKNOWN, &unknown), 1u);
    EXPECT_EQ(display->addElement(card.ch(), RZ_WML_ELEM_WML, &wml), 1u);
    EXPECT_EQ(display->addElement(card.ch(), RZ_WML_ELEM_TEXT, &text), 1u);
    EXPECT_EQ(unknown.id, 3);
    EXPECT_EQ(wml.id, 4);
    EXPECT_EQ(text.id, 5);
    // Neither shell is closed by an end, and yet the text does not land inside one. An element of
    // these types does not become the current container.
    EXPECT_EQ(Shape(Root(card)), "flow[flow[''] box box '']") << "the text after them is their sibling";
}

TEST_F(WmlCardBoxes, OptionStatesAnswerZeroUntilStoredAndGoWithTheCard) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card><p>x</p></card>"));
    ASSERT_EQ(card.Build().add, 0u);
    const RZ_Wml_DisplayApi_t* display = card.ch()->interp.wml_api->display;
    // Set to 9 so that the zero read back must have been written by the call and cannot be a value
    // left over.
    RZ_Uint8 state = 9;
    EXPECT_EQ(display->getOptionState(card.ch(), 7, &state), 1u);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(display->setOptionState(card.ch(), 7, 1), 1u);
    // A negative id is accepted as a key and keeps its state apart from that of id 7.
    EXPECT_EQ(display->setOptionState(card.ch(), -2, 3), 1u);
    EXPECT_EQ(display->getOptionState(card.ch(), 7, &state), 1u);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(display->getOptionState(card.ch(), -2, &state), 1u);
    EXPECT_EQ(state, 3);
    // Clearing the card drops the option states but not the boxes. Reading a state afterwards is
    // still valid and gives zero again.
    EXPECT_EQ(display->clearCard(card.ch()), 1u);
    EXPECT_EQ(card.ch()->optionStates, nullptr);
    EXPECT_NE(card.ch()->super.super.boxTree, nullptr) << "the box tree stays";
    EXPECT_EQ(display->getOptionState(card.ch(), 7, &state), 1u);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(display->intrinsicEventHook(card.ch()), 1u);
    EXPECT_EQ(display->cardEnteredHook(card.ch()), 1u);
}

TEST_F(WmlCardBoxes, ElementQueriesByIdReadAttributesTextsAndDropAMalformedFormat) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card><p><input name=\"a\" format=\"NN\\\" title=\"T\"/><input name=\"b\" format=\"NNN\"/>"
                          "<a href=\"#c\">go on</a><a href=\"#d\"><b>bold</b></a></p></card>"));
    // Build is enough, because the queries read the element table that it installs and not the
    // finished boxes.
    ASSERT_EQ(card.Build().add, 0u);
    // p 0, input 1, input 2, a 3, text 4, end 5, a 6, b 7, text 8, ...
    RZ_Wml_Interp_t* interp = card.interp();
    RZ_Uint16 type = 0;
    RZ_Wml_Element_t* element = nullptr;
    EXPECT_EQ(RZ_Wml_GetElementById(interp, 1, &type, &element), 1u);
    EXPECT_EQ(type, RZ_WML_ELEM_INPUT);
    EXPECT_EQ(element->id, 1);
    // An id that is not found gives status 0, while a null interpreter is reported as a bad
    // parameter.
    EXPECT_EQ(RZ_Wml_GetElementById(interp, 99, &type, &element), 0u);
    EXPECT_EQ(RZ_Wml_GetElementById(nullptr, 1, &type, &element), RZ_STAT_BAD_INPUT_PARAM);

    auto attr = [&](RZ_Int16 id, RZ_Uint16 token, RZ_Status_t* status) {
        // A deliberately bad non-null pointer: the query has to overwrite it even when it finds
        // nothing, or the loop below would read from address 1.
        RZ_Ucs2* value = reinterpret_cast<RZ_Ucs2*>(1);
        *status = RZ_Wml_GetElementAttribute(interp, id, token, &value);
        std::string out = value ? "" : "<none>";
        for (const RZ_Ucs2* c = value; c && *c; ++c) out += static_cast<char>(*c);
        RZ_Str_Delete(value);
        return out;
    };
    RZ_Status_t status = 0;
    // The broken mask is treated as if the attribute were absent, with status 1, so the input
    // simply has no format. The size query below gives the same answer for an attribute that
    // really is missing.
    EXPECT_EQ(attr(1, RZ_WML_ATTR_FORMAT, &status), "<none>") << "a mask ending in a lone backslash";
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(attr(2, RZ_WML_ATTR_FORMAT, &status), "NNN");
    EXPECT_EQ(attr(1, RZ_WML_ATTR_TITLE, &status), "T");
    EXPECT_EQ(attr(1, RZ_WML_ATTR_SIZE, &status), "<none>");
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(attr(4, RZ_WML_ATTR_TEXT, &status), "go on") << "a text node";
    EXPECT_EQ(attr(3, RZ_WML_ATTR_TEXT, &status), "go on") << "a link whose first child is text";
    // Only the first child is looked at. The word "bold" lies one level deeper, so the link counts
    // as having no text, and the status is 0 and not 1.
    EXPECT_EQ(attr(6, RZ_WML_ATTR_TEXT, &status), "<none>") << "a link whose first child is an element";
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(attr(0, RZ_WML_ATTR_TEXT, &status), "<none>") << "a paragraph has no text of its own";
    EXPECT_EQ(status, 0u);
    // An unknown id also gives status 0 and no value.
    EXPECT_EQ(attr(99, RZ_WML_ATTR_TITLE, &status), "<none>");
    EXPECT_EQ(status, 0u);
}

// The mode carries over to the next paragraph but the alignment does not: after the right-aligned
// second paragraph, the third is back at 1.
TEST_F(WmlCardEnd, ParagraphModesCarryOverAndAlignmentIsReadWithoutCase) {
    struct Case {
        const char* attributes;
        RZ_Int32 whiteSpace;
        RZ_Int32 align;
    };
    // The order of the cases matters, because all are paragraphs of one card. The second has no
    // mode and keeps 47 from the first, the third sets 3, and the fourth names a mode that is not
    // known and stays at 3. An alignment that is not known, such as "middle", gives the default.
    const Case cases[] = {
        {"mode=\"nowrap\" align=\"center\"", 47, 22},
        {"align=\"RIGHT\"", 47, 2},  // the mode before carries over
        {"mode=\"Wrap\"", 3, 1},
        {"mode=\"none\" align=\"middle\"", 3, 1},
    };
    std::string body = "<card>";
    for (const Case& c : cases) body += std::string("<p ") + c.attributes + ">text</p>";
    bxt::Card card;
    // Loaded through the browser's own converter, since xml2wbxml does not know the mode
    // attribute.
    ASSERT_TRUE(card.Load(body + "</card>", true));
    ASSERT_EQ(card.Show().end, 1u);
    RZ_LMgr_Box_t* root = Root(card);
    ASSERT_EQ(ChildCount(root), 4);
    for (RZ_Uint16 i = 0; i < 4; ++i) {
        RZ_LMgr_Box_t* p = Child(root, i);
        EXPECT_EQ(Prop(p, RZ_CSS_PROP_WHITE_SPACE, kToken), cases[i].whiteSpace) << cases[i].attributes;
        EXPECT_EQ(Prop(p, RZ_CSS_PROP_TEXT_ALIGN, kToken), cases[i].align) << cases[i].attributes;
        EXPECT_EQ(Prop(p, RZ_CSS_PROP_MARGIN_TOP, kPx), 2);
        EXPECT_EQ(Prop(p, RZ_CSS_PROP_MARGIN_BOTTOM, kPx), 2);
    }
}

TEST_F(WmlCardEnd, AnEmptyParagraphLeavesNoBoxAndOneOfSpacesKeepsItsBoxUnstyled) {
    bxt::Card card;
    // The nowrap sits on the paragraph of spaces on purpose. Had it been read, the last paragraph
    // would have inherited 47.
    ASSERT_TRUE(card.Load("<card><p>a</p><p/><p mode=\"nowrap\">   </p><p>b</p></card>", true));
    ASSERT_EQ(card.Show().end, 1u);
    RZ_LMgr_Box_t* root = Root(card);
    EXPECT_EQ(Shape(root), "flow[flow['a'] flow['   '] flow['b']]");
    RZ_LMgr_Box_t* spaces = Child(root, 1);
    // The value -1 means that nothing is stored on the box, so this paragraph was left out of the
    // styling altogether.
    EXPECT_EQ(Prop(spaces, RZ_CSS_PROP_WHITE_SPACE, kToken), -1);
    EXPECT_EQ(Prop(spaces, RZ_CSS_PROP_TEXT_ALIGN, kToken), -1);
    EXPECT_EQ(Prop(Child(root, 2), RZ_CSS_PROP_WHITE_SPACE, kToken), 3) << "its mode was not read";
}

TEST_F(WmlCardEnd, TablesAreMadeRegularToTheirColumns) {
    struct Case {
        const char* columns;
        const char* rows;
        const char* shape;
    };
    // With two columns, a row of one cell gets a second that holds a no-break space, and a row of
    // three has its last two cells joined around one, as in 'e' '~' 'f'. A column count that is
    // negative, zero or not a number acts like one column, so the whole row ends up in a single
    // cell.
    const Case cases[] = {
        {"2", "<tr><td>a</td></tr><tr><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>",
         "table[tr[td['a'] td['~']] tr[td['b'] td['c']] tr[td['d'] td['e' '~' 'f']]]"},
        {"-2", "<tr><td>a</td><td>b</td></tr>", "table[tr[td['a' '~' 'b']]]"},
        {"0", "<tr><td>a</td><td>b</td></tr>", "table[tr[td['a' '~' 'b']]]"},
        {"x", "<tr><td>a</td><td>b</td></tr>", "table[tr[td['a' '~' 'b']]]"},
        {"3", "<tr><td>a</td></tr>", "table[tr[td['a'] td['~'] td['~']]]"},
    };
    for (const Case& c : cases) {
        bxt::Card card;
        ASSERT_TRUE(card.Load(std::string("<card><p><table columns=\"") + c.columns + "\">" + c.rows +
                              "</table></p></card>"));
        ASSERT_EQ(card.Show().end, 1u) << c.columns;
        RZ_LMgr_Box_t* table = Child(Child(Root(card), 0), 0);
        EXPECT_EQ(Shape(table), c.shape) << c.columns;
        EXPECT_EQ(Prop(table, RZ_CSS_PROP_BOX_FLAGS, kInt), 2);
        EXPECT_EQ(Prop(table, RZ_CSS_PROP_MARGIN, kPx), 2);
        EXPECT_EQ(Prop(table, RZ_CSS_PROP_DISPLAY, kToken), 28);
        RZ_LMgr_Box_t* row = Child(table, 0);
        // Runs over the row as it is after the repair, so the cells that were added as filling are
        // checked too.
        for (RZ_Uint16 i = 0; i < ChildCount(row); ++i)
            EXPECT_EQ(Prop(Child(row, i), RZ_CSS_PROP_OVERFLOW, kToken), 44) << c.columns << " cell " << i;
    }
}

TEST_F(WmlCardEnd, ColumnAlignmentTakesUpperCaseLettersOnly) {
    struct Case {
        const char* align;
        RZ_Int32 expected[3];
    };
    // Each letter serves the column at its position: C gives 22, R gives 2, and L stores nothing,
    // which reads as -1. Lower-case letters have no effect. In the last case the list is shorter
    // than the table, so the third column has no alignment.
    const Case cases[] = {{"LCR", {-1, 22, 2}}, {"lcr", {-1, -1, -1}}, {"RC", {2, 22, -1}}};
    for (const Case& c : cases) {
        bxt::Card card;
        // The second row has just one cell. Its two added cells must carry the alignment of their
        // columns as well.
        ASSERT_TRUE(card.Load(std::string("<card><p><table columns=\"3\" align=\"") + c.align +
                              "\"><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td></tr></table></p></card>"));
        ASSERT_EQ(card.Show().end, 1u) << c.align;
        RZ_LMgr_Box_t* table = Child(Child(Root(card), 0), 0);
        for (RZ_Uint16 r = 0; r < 2; ++r)
            for (RZ_Uint16 i = 0; i < 3; ++i)
                EXPECT_EQ(Prop(Child(Child(table, r), i), RZ_CSS_PROP_TEXT_ALIGN, kToken), c.expected[i])
                    << c.align << " row " << r << " cell " << i;
    }
}

TEST_F(WmlCardEnd, InputsBecomeFormBoxesFollowedByABreakInPlaceOfTheirPlaceholders) {
    bxt::Card card;
    // The three inputs differ so that each attribute is seen present, absent and out of range
    // somewhere.
    ASSERT_TRUE(card.Load("<card><p>Name<input name=\"n\" tabindex=\"-3\" title=\"Who\" maxlength=\"5\" "
                          "emptyok=\"TRUE\" format=\"*a\"/><input name=\"p\" type=\"password\" size=\"4\" "
                          "tabindex=\"2\" emptyok=\"false\"/><input name=\"q\" type=\"PASSWORD\" size=\"x\" "
                          "accesskey=\"7\"/></p></card>",
                          true));
    ASSERT_EQ(card.Show().end, 1u);
    RZ_LMgr_Box_t* p = Child(Root(card), 0);
    // Each form box is followed by a break, so the inputs sit at 1, 3 and 5. The type is compared
    // exactly: "password" gives a password box, but "PASSWORD" gives a plain input.
    EXPECT_EQ(Shape(p), "flow['Name' input br password br input br]") << "the placeholders are gone";

    auto* first = reinterpret_cast<RZ_FBox_InputBox_t*>(Child(p, 1));
    // Without a usable size the width is 8 columns. The third input, whose size is "x", ends up
    // the same.
    EXPECT_EQ(first->columns, 8) << "no size";
    // The value -3 is raised to 0 and stored, whereas an input without a tabindex stores nothing
    // and reads as -1.
    EXPECT_EQ(Prop(Child(p, 1), RZ_WML1X_PROP_TAB_INDEX, kInt), 0) << "a tab index below 1";
    EXPECT_EQ(bxt::Id(Child(p, 1)), 2);
    // A maxlength sets both the limit and the flag that marks it as fixed. The second input has no
    // maxlength, and its flag stays 0.
    EXPECT_EQ(first->maxChars, 5);
    EXPECT_EQ(first->maxCharsFixed, 1);
    ASSERT_NE(first->title, nullptr);
    EXPECT_EQ(RZ_Str_StrcmpConst(first->title, "Who"), 0);
    ASSERT_NE(first->validator, nullptr);
    auto* validator = reinterpret_cast<RZ_Markup_WmlValidator_t*>(first->validator);
    // The mode is 1 when emptyok is true and 2 when it is false.
    EXPECT_EQ(validator->requiredMode, 1u) << "emptyok is read without case";
    EXPECT_EQ(RZ_Str_StrcmpConst(validator->format, "*a"), 0);
    EXPECT_EQ(Prop(Child(p, 1), RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_ValueType_Color), 0x0000FF);
    EXPECT_EQ(Prop(Child(p, 1), RZ_CSS_PROP_PADDING, kPx), 2);
    EXPECT_EQ(Prop(Child(p, 1), RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, kToken), 100);

    auto* second = reinterpret_cast<RZ_FBox_InputBox_t*>(Child(p, 3));
    EXPECT_EQ(second->columns, 4);
    EXPECT_EQ(Prop(Child(p, 3), RZ_WML1X_PROP_TAB_INDEX, kInt), 2);
    EXPECT_EQ(reinterpret_cast<RZ_Markup_WmlValidator_t*>(second->validator)->requiredMode, 2u);
    EXPECT_EQ(second->maxCharsFixed, 0);

    auto* third = reinterpret_cast<RZ_FBox_InputBox_t*>(Child(p, 5));
    EXPECT_EQ(third->columns, 8) << "a size that is no number";
    EXPECT_EQ(Prop(Child(p, 5), RZ_WML1X_PROP_TAB_INDEX, kInt), -1) << "no tabindex";
    // The stored value is an object and not a number, so all that is checked is that one is there.
    EXPECT_NE(Prop(Child(p, 5), RZ_CSS_PROP_WAP_ACCESSKEY, RZ_CSS_ValueType_AccessKey), -1);
}

TEST_F(WmlCardEnd, LinksGetTheirStyleASpaceBeforeThemTheirAccessKeysAndTextsWhenTheyShowNothing) {
    // No language's texts: the text library's shared buffer, which outlives
    // a case's heap, is not taken.
    const std::uint8_t language = text_current_language;
    text_current_language = 0;
    // Confirms that no language texts are loaded before the card is made, so the prev link has to
    // find its text in another way.
    EXPECT_EQ(language_text_load(text_current_language), nullptr);
    bxt::Card card;
    // Eight links, each a different way to have or lack visible text. A title wins over the target
    // for an empty link, the target is used when there is no title, and an image inside counts as
    // something to show.
    ASSERT_TRUE(card.Load("<card><p><a href=\"#a\" accesskey=\"5\">five</a><a href=\"#b\" accesskey=\"*\">star</a>"
                          "<a href=\"#c\" accesskey=\"x\">letter</a><a href=\"#d\" title=\"Dee\"></a>"
                          "<a href=\"#e\"></a><a href=\"#f\"><img src=\"\" alt=\"I\"/></a>"
                          "<anchor><go href=\"#g\"/></anchor><anchor><prev/></anchor></p></card>"));
    ASSERT_EQ(card.Show().end, 1u);
    RZ_LMgr_Box_t* p = Child(Root(card), 0);
    const std::string links = "flow[' ' link['five'] ' ' link['star'] ' ' link['letter'] ' ' link['Dee'] "
                              "' ' link['#e'] ' ' link[box[image 'I']] ' ' link['#g'] ' ' link[";
    // Only the beginning is compared, because the text of the last link depends on the phone's
    // texts. The whole shape is printed if the check fails.
    EXPECT_EQ(Shape(p).substr(0, links.size()), links) << Shape(p);
    // The prev text is the phone's text of its language.
    EXPECT_EQ(ChildCount(Child(p, 15)), 1);
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(Child(Child(p, 15), 0), &RZ_LMgr_TextBox_Class));
    text_current_language = language;
    // The step of 2 visits the links and skips the spaces between them.
    for (RZ_Uint16 i = 1; i < ChildCount(p); i += 2) {
        RZ_LMgr_Box_t* link = Child(p, i);
        EXPECT_EQ(Prop(link, RZ_CSS_PROP_TEXT_DECORATION, kInt), 1) << i;
        EXPECT_EQ(Prop(link, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color), 0x0000FF) << i;
        EXPECT_EQ(Prop(link, RZ_CSS_PROP_DISPLAY, kToken), 27) << i;
    }
    // Gives the access key object stored on a link, or null when none was kept. The checks below
    // borrow it and do not delete it.
    auto key = [&](RZ_Uint16 index) -> RZ_LMgr_AccessKey_t* {
        RZ_LMgr_PropertyValue_t value{};
        if (RZ_LMgr_Box_GetStoredProperty(Child(p, index), RZ_CSS_PROP_WAP_ACCESSKEY, &value) != RZ_STAT_SUCCESS)
            return nullptr;
        return static_cast<RZ_LMgr_AccessKey_t*>(value.value.object);
    };
    ASSERT_NE(key(1), nullptr);
    EXPECT_TRUE(RZ_LMgr_AccessKey_Matches(key(1), '5', false)) << "the digit fires";
    ASSERT_NE(key(3), nullptr) << "the star is kept";
    EXPECT_FALSE(RZ_LMgr_AccessKey_Matches(key(3), '*', false)) << "but never fires";
    EXPECT_EQ(key(5), nullptr) << "a letter is refused";
    // The image inside the link has the focus border; one outside has none.
    RZ_LMgr_Box_t* image = Child(Child(Child(p, 11), 0), 0);
    EXPECT_EQ(Prop(image, RZ_CSS_PROP_BORDER_STYLE, kToken), 55);
    EXPECT_EQ(Prop(image, RZ_CSS_PROP_BORDER_WIDTH, kToken), 66);
    EXPECT_EQ(Prop(image, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, kToken), 100);
}

TEST_F(WmlCardEnd, ImagesKeepTheirPlaceholderTheirAltAfterItAndAnEmptySrcStartsNothing) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card><p><img src=\"\" alt=\"Alt\"/><img src=\"\" alt=\"\"/><img src=\"\"/></p></card>"));
    ASSERT_EQ(card.Show().end, 1u);
    RZ_LMgr_Box_t* p = Child(Root(card), 0);
    // An empty alt and a missing alt look the same: neither adds a text box after the image.
    EXPECT_EQ(Shape(p), "flow[box[image 'Alt'] box[image] box[image]]");
    RZ_LMgr_Box_t* image = Child(Child(p, 0), 0);
    EXPECT_EQ(Prop(image, RZ_CSS_PROP_BORDER_STYLE, kToken), -1) << "outside a link: no border";
    // No load was begun, so nothing remains pending that the card would have to wait for.
    EXPECT_EQ(card.interp()->pendingImageLoads, 0);
}

TEST_F(WmlCardEnd, AnImageWithASourceIsRequestedAsAnEmbeddedLoadAndItsDocumentGoesWithTheCard) {
    RZ_HED_DocumentRoot_t* root = hr::NewRoot();
    ASSERT_NE(root, nullptr);
    {
        bxt::Card card;
        // Makes the card's handler the page of the root, so that loads started by the card go
        // through the root's loader. This has to come before the card's end, which starts them.
        hr::SetPage(root, &card.ch()->super.super);
        ASSERT_TRUE(card.Load("<card><p><img src=\"pic.wbmp\" alt=\"A\"/><img src=\"\" alt=\"B\"/></p></card>"));
        ASSERT_EQ(card.Show().end, 1u);
        // The deck has two images, but only the one with a source counts as pending.
        EXPECT_EQ(card.interp()->pendingImageLoads, 1) << "the empty src starts nothing";
        const std::vector<hr::RootLoad> loads = hr::Loads(root);
        ASSERT_EQ(loads.size(), 1u);
        // The raw URL is already absolute: the relative source has been resolved against the
        // deck's own URL.
        EXPECT_EQ(wmlt::S(RZ_HED_UrlRequest_GetRawUrl(loads[0].request)), "http://127.0.0.1/pic.wbmp");
        EXPECT_EQ(RZ_HED_UrlRequest_GetReason(loads[0].request), 7);
        EXPECT_EQ(RZ_HED_UrlRequest_GetMethod(loads[0].request), 0);
        EXPECT_EQ(Shape(Child(Root(card), 0)), "flow[box[image 'A'] box[image 'B']]");

        // The answer becomes a child document of the handler until the card
        // is cleared.
        ht::TestLoaderClient* client = ht::TestClientOf(root->loader);
        ASSERT_NE(client, nullptr);
        ASSERT_EQ(client->loads->size(), 1u);
        // A failed answer without a body is enough here. Even so, a child document is attached to
        // the handler, which is what the next checks need.
        ht::LoaderAnswer failed;
        failed.loadStatus = RZ_STAT_NOT_FOUND;
        failed.noBody = true;
        ht::AnswerClientLoad(client, (*client->loads)[0].clientId, failed);
        EXPECT_NE(card.ch()->super.composite.children, nullptr);
        const RZ_Wml_DisplayApi_t* display = card.ch()->interp.wml_api->display;
        // Clearing the card must let go of the embedded documents. A child left behind would
        // outlive the card that asked for it.
        EXPECT_EQ(display->clearCard(card.ch()), 1u);
        EXPECT_EQ(card.ch()->super.composite.children, nullptr);

        // Root and handler point at each other. Both links are cut before the card is destroyed,
        // so that neither one reaches the other while it is being taken down.
        root->childNode = nullptr;
        card.ch()->super.super.super.parent = nullptr;
        hr::DropLoads(root);
    }
    // The root goes last, after the inner block has destroyed the card that was its page.
    RZ_Object_Delete(root);
}

TEST_F(WmlCardEnd, InlineElementsTakeTheirDefaultStyles) {
    bxt::Card card;
    // Each element stands alone apart from the b inside the big, which shows that a box stores
    // just the style of its own element and leaves the rest to its parent.
    ASSERT_TRUE(card.Load("<card><p><big><b>x</b></big><small>s</small><i>i</i><em>e</em><strong>g</strong>"
                          "<u>u</u><br/></p><pre>code</pre><fieldset title=\"Set\">in</fieldset>"
                          "<fieldset>bare</fieldset></card>"));
    ASSERT_EQ(card.Show().end, 1u);
    RZ_LMgr_Box_t* root = Root(card);
    // The fieldset's title becomes a text box of its own before the content, and a fieldset
    // without a title gets none.
    EXPECT_EQ(Shape(root), "flow[flow[box[box['x']] box['s'] box['i'] box['e'] box['g'] box['u'] br] flow['code'] "
                           "flow['Set' 'in'] flow['bare']]");
    RZ_LMgr_Box_t* p = Child(root, 0);
    RZ_LMgr_Box_t* big = Child(p, 0);
    RZ_LMgr_Box_t* bold = Child(big, 0);
    EXPECT_EQ(Prop(big, RZ_CSS_PROP_FONT_SIZE, kPx), 16);
    EXPECT_EQ(Prop(bold, RZ_CSS_PROP_FONT_WEIGHT, kInt), 700);
    // A -1 here is wanted: a size stored on the bold box would override the 16 pixels of the big
    // one around it.
    EXPECT_EQ(Prop(bold, RZ_CSS_PROP_FONT_SIZE, kPx), -1) << "its size comes from the big box";
    EXPECT_EQ(Prop(Child(p, 1), RZ_CSS_PROP_FONT_SIZE, kPx), 9);
    EXPECT_EQ(Prop(Child(p, 2), RZ_CSS_PROP_FONT_STYLE, kToken), 4);
    EXPECT_EQ(Prop(Child(p, 3), RZ_CSS_PROP_FONT_STYLE, kToken), 4);
    EXPECT_EQ(Prop(Child(p, 4), RZ_CSS_PROP_FONT_WEIGHT, kInt), 700);
    EXPECT_EQ(Prop(Child(p, 5), RZ_CSS_PROP_TEXT_DECORATION, kInt), 1);
    RZ_LMgr_Box_t* pre = Child(root, 1);
    EXPECT_EQ(Prop(pre, RZ_CSS_PROP_WHITE_SPACE, kToken), 46);
    RZ_LMgr_PropertyValue_t family{};
    // Read without Prop, because a font family is held as text and not as a number. Only the type
    // is checked, not the name.
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(pre, RZ_CSS_PROP_FONT_FAMILY, &family), 1u);
    EXPECT_EQ(family.type & RZ_CSS_VALUE_TYPE_MASK, RZ_CSS_ValueType_Text);
    EXPECT_EQ(Prop(Child(Child(root, 2), 0), RZ_CSS_PROP_DISPLAY, kToken), 28) << "the fieldset's title";
}

TEST_F(WmlCardEnd, AnOptionOutsideASelectStopsTheCompletionAndASelectBecomesASelectBox) {
    bxt::Card loose;
    ASSERT_TRUE(loose.Load("<card><p><option>o</option></p></card>"));
    EXPECT_EQ(loose.Show().end, 0u);
    // Read before the second card is made, since its constructor sets the shared change count back
    // to zero.
    EXPECT_EQ(loose.changes(), 0) << "an unfinished card is not reported";

    bxt::Card select;
    ASSERT_TRUE(select.Load("<card><p>a<select name=\"s\"><option value=\"1\">one</option></select>b</p></card>"));
    ASSERT_EQ(select.Show().end, 1u);
    // The select is followed by a break, as an input is. Its option does not show in the picture
    // because Shape does not look inside a select box.
    EXPECT_EQ(Shape(Root(select)), "flow[flow['a' select br 'b']]");
}

}  // namespace

}  // namespace cardboxes_test
