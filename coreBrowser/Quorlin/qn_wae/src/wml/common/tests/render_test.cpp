// The card rendering walk over the recording display table: which elements
// are reported in which order, links and do elements that are not shown,
// the template's do elements, the prev marker, unknown elements, the
// element table, and failures of the display.
#include <gtest/gtest.h>

#include "rz_wml_render.h"
#include "agent_test_support.h"

namespace render_test {

namespace {

using namespace wmlt;

// Loads small decks into the interpreter, shows the first card and compares what the recording
// display logged with the expected element types. Walk does the loading and showing and boils the
// log down to those types. The same call leaves the element table and the prev marker in interp_,
// so a test calls Walk first and reads them afterwards. The tests for a failing display and for a
// missing deck call RZ_Wml_ShowCard themselves, because they check its status and the whole log.
class WmlRender : public WmlAgentTest {
protected:
    // The element types reported, in order ("0x2" closes a container).
    std::vector<std::string> Walk(const std::string& deck, bool text = false) {
        if (text)
            EXPECT_TRUE(LoadText(DeckText(deck)));
        else
            EXPECT_TRUE(LoadCompiled(deck));
        // Taking the log empties it, so lines written while the deck was loaded cannot be counted
        // as part of the walk.
        api_.TakeLog();
        EXPECT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
        std::vector<std::string> types;
        for (const std::string& line : api_.TakeLog()) {
            // A search backwards from position 0 can only match at the start of the line, so this
            // is a prefix test; startCard and the like are skipped.
            if (line.rfind("addElement ", 0) != 0) continue;
            // The prefix is 11 characters long, so the type is the text up to the next space:
            // "addElement 0x20 id=0" gives "0x20". Without a second space the rest of the line is
            // taken.
            types.push_back(line.substr(11, line.find(' ', 11) - 11));
        }
        return types;
    }
    // Counts the entries before the closing null pointer. A table that was never built counts as
    // 0.
    size_t TableSize() {
        size_t n = 0;
        while (interp_.elementTable && interp_.elementTable[n]) ++n;
        return n;
    }
};

using Types = std::vector<std::string>;

TEST_F(WmlRender, ContainersLeavesAndTheirOrder) {
    EXPECT_EQ(Walk("<wml><card id=\"c1\"><p>a<b>b</b><br/><img src=\"i.png\" alt=\"i\"/></p>"
                   "<p><input name=\"n\"/><select name=\"s\"><option value=\"1\">o</option></select></p></card></wml>"),
              (Types{"0x20", "0x1", "0x24", "0x1", "0x2", "0x26", "0x2E", "0x2", "0x20", "0x2F", "0x37", "0x35", "0x1",
                     "0x2", "0x2", "0x2"}));
    // Every reported element but the closings is in the table, in order.
    EXPECT_EQ(TableSize(), 11u);
    // Sixteen types are reported and five of them are closings, which leaves entries 0 to 10 and
    // the null end at index 11.
    EXPECT_EQ(interp_.elementTable[11], nullptr);
    EXPECT_EQ(interp_.prevMarker, -1);
}

// Of the four links two are reported. The a without href and the anchor with a noop vanish
// together with their text, not just as containers.
TEST_F(WmlRender, LinksWithoutTaskAreNotShownAndAnchorsReportAsA) {
    EXPECT_EQ(Walk("<wml><card id=\"c1\"><p><a>hidden</a><anchor>n<noop/></anchor>"
                   "<anchor>g<go href=\"#c1\"/></anchor><a href=\"#c1\">e</a></p></card></wml>"),
              (Types{"0x20", "0x1C", "0x1", "0x2", "0x1C", "0x1", "0x2", "0x2"}));
}

// Only the third do has a task to run and appears as 0x28. A do has no closing of its own: the
// next type is already the paragraph.
TEST_F(WmlRender, DoElementsWithoutTaskOrWithNoopGetNoEntry) {
    EXPECT_EQ(Walk("<wml><card id=\"c1\"><do type=\"accept\" label=\"a\"></do><do type=\"options\"><noop/></do>"
                   "<do type=\"accept\" label=\"b\"><go href=\"#c1\"/></do><p>t</p></card></wml>"),
              (Types{"0x28", "0x20", "0x1", "0x2"}));
}

// Overriding compares names before types: the card's accept do replaces the template's prev do
// because both are named back. The help dos have no name, so their type serves as one.
TEST_F(WmlRender, TemplateDosFollowTheCardsUnlessOverridden) {
    EXPECT_EQ(Walk("<wml><template><do type=\"prev\" name=\"back\"><prev/></do><do type=\"options\" label=\"x\">"
                   "<go href=\"#c1\"/></do><do type=\"help\"><go href=\"#h\"/></do></template>"
                   "<card id=\"c1\"><p>t<do type=\"accept\" name=\"back\"><go href=\"#c1\"/></do></p>"
                   "<do type=\"help\"><go href=\"#c1\"/></do></card></wml>"),
              // The card's two dos, then the template's options do (named by
              // its type and not in the card); back and help are overridden.
              (Types{"0x20", "0x1", "0x28", "0x2", "0x28", "0x28"}));
    // Six types less one closing: the template's do has its place in the table like the card's
    // own.
    EXPECT_EQ(TableSize(), 5u);
}

// The marker holds the id of the one do whose type and task are both prev, -2 when there are
// several and -1 when there is none.
TEST_F(WmlRender, ThePrevMarker) {
    Walk("<wml><card id=\"c1\"><do type=\"prev\"><prev/></do><p>t</p></card></wml>");
    EXPECT_EQ(interp_.prevMarker, interp_.elementTable[0]->id) << "the single prev do";
    Walk("<wml><card id=\"c1\"><do type=\"prev\" name=\"a\"><prev/></do><do type=\"prev\" name=\"b\"><prev/></do>"
         "</card></wml>");
    EXPECT_EQ(interp_.prevMarker, -2);
    Walk("<wml><card id=\"c1\"><do type=\"accept\"><prev/></do><do type=\"prev\"><go href=\"#c1\"/></do></card></wml>");
    EXPECT_EQ(interp_.prevMarker, -1) << "type and task must both be prev";
}

// The text inside blink takes its place in the paragraph without a container or closing around it,
// and the empty blank leaves no trace.
TEST_F(WmlRender, UnknownElementsShowTheirContentInTheirPlace) {
    EXPECT_EQ(Walk("<wml><card id=\"c1\"><p><blink>inside</blink><blank/>after</p></card></wml>"),
              (Types{"0x20", "0x1", "0x1", "0x2"}));
}

TEST_F(WmlRender, TimersSetvarsAndOneventsAddNothing) {
    EXPECT_EQ(Walk("<wml><card id=\"c1\"><onevent type=\"ontimer\"><go href=\"#c1\"/></onevent>"
                   "<timer value=\"10\"/><p>t</p></card></wml>"),
              (Types{"0x20", "0x1", "0x2"}));
    EXPECT_EQ(TableSize(), 2u);
}

TEST_F(WmlRender, AFailingDisplayEndsTheWalkWithoutEndCard) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><p>a</p><p>b</p></card></wml>"));
    api_.TakeLog();
    // The answer set here is what the display returns from addElement, so the first paragraph
    // already fails. Its status comes back unchanged, and neither the second paragraph nor endCard
    // is reported.
    api_.answers["addElement"] = RZ_STAT_UNEXPECTED_ERROR;
    EXPECT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_UNEXPECTED_ERROR);
    EXPECT_EQ(api_.TakeLog(), (std::vector<std::string>{"startCard", "addElement 0x20 id=0"}));
    api_.answers.clear();
    api_.answers["startCard"] = RZ_STAT_OUT_OF_MEMORY;
    EXPECT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_OUT_OF_MEMORY);
    EXPECT_EQ(api_.TakeLog(), (std::vector<std::string>{"startCard"}));
}

TEST_F(WmlRender, WithoutDeckNothingIsShownAndTheVariablesMoveSegments) {
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    const RZ_Uint32 before = interp_.mem_segment_general;
    EXPECT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
    EXPECT_TRUE(api_.TakeLog().empty());
    // The segment changes even though no card is shown, so a segment number read before the call
    // is out of date after it; the variable itself survives the move.
    EXPECT_NE(interp_.mem_segment_general, before);
    EXPECT_EQ(Get("x"), "1");
    EXPECT_EQ(interp_.elementTable, nullptr);
}

}  // namespace

}  // namespace render_test
