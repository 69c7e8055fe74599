// The deck decoder over decks compiled by xml2wbxml and converted from text
// by the browser: cards by name, head and template, element types,
// attributes with and without variables, texts, children, the search for a
// do element and the post fields of a go.
#include <gtest/gtest.h>

#include "rz_hed_domhelper.h"
#include "rzx_nvpair.h"
#include "wml_test_support.h"

namespace decoder_test {

namespace {

using namespace wmlt;

// Adds nothing to WmlTest; it only gives these tests their suite name.
class WmlDecoder : public WmlTest {};

// Deck shared by several tests. The title holds a variable reference, the first paragraph mixes
// text, an inline element, a do and a fieldset as direct children, and the second do lies one
// level deeper, inside the fieldset. Tests below rely on this order, so a change here alters their
// expected lists.
const char kDeck[] =
    "<wml>"
    "<head><access domain=\"h.test\"/><meta name=\"m\" content=\"v\"/></head>"
    "<template><do type=\"prev\"><prev/></do></template>"
    "<card id=\"first\" title=\"T $(x)\">"
    "<p>Hello <b>you</b>"
    "<do type=\"accept\"><go href=\"#second\"/></do>"
    "<fieldset><do type=\"options\" name=\"opt\"><noop/></do></fieldset>"
    "</p>"
    "</card>"
    "<card id=\"second\"><p>two</p></card>"
    "</wml>";

std::string Name(RZ_Wml_Decoder_t* decoder) {
    RZ_Ucs2* name = nullptr;
    if (RZ_Wml_Decoder_GetCardName(decoder, &name) != RZ_STAT_SUCCESS) return "<none>";
    return Take(name);
}

TEST_F(WmlDecoder, CardsByNameHeadTemplateAndDocumentHeader) {
    for (bool compiled : {true, false}) {
        SCOPED_TRACE(compiled ? "compiled" : "text");
        RZ_Wml_Decoder_t* decoder = compiled ? LoadCompiled(kDeck) : LoadText(kDeck);
        ASSERT_NE(decoder, nullptr);
        // No card has been selected yet: loading alone makes the first card current.
        EXPECT_EQ(Name(decoder), "first") << "the first card without a name";
        EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(decoder, P(U("second"))), RZ_STAT_SUCCESS);
        EXPECT_EQ(Name(decoder), "second");
        // A failed search must not move the current card, otherwise a link to an unknown card
        // would leave the decoder on no card or a wrong one.
        EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(decoder, P(U("third"))), RZ_STAT_WML_CARD_NOT_FOUND);
        EXPECT_EQ(Name(decoder), "second") << "unchanged";
        // The card stored in the decoder must be the same DOM element that a lookup gives, also
        // after the failed search.
        EXPECT_EQ(decoder->card.domElement, Card().domElement) << "cached";

        RZ_Wml_Element_t head, templ;
        ASSERT_TRUE(RZ_Wml_Decoder_GetHeadElement(decoder, &head));
        ASSERT_TRUE(RZ_Wml_Decoder_GetTemplateElement(decoder, &templ));
        RZ_Uint16 token = 0;
        RZ_Wml_Decoder_GetElementType(decoder, &head, &token);
        EXPECT_EQ(token, RZ_WML_ELEM_HEAD);
        EXPECT_EQ(Attribute(Find(head, RZ_WML_ELEM_ACCESS), RZ_WML_ATTR_DOMAIN), "h.test");
        EXPECT_EQ(RZ_Wml_Decoder_GetPublicId(decoder), RZ_WML_PUBLIC_ID_13);
        EXPECT_EQ(RZ_Wml_Decoder_GetVersion(decoder), 3) << "WBXML 1.3";
        RZ_Uint32 id = 0;
        // The same id must come out through the interpreter as directly from its decoder.
        EXPECT_EQ(RZ_Wml_GetDeckPublicId(&interp_, &id), RZ_STAT_SUCCESS);
        EXPECT_EQ(id, RZ_WML_PUBLIC_ID_13);
    }
}

TEST_F(WmlDecoder, CardsWithoutIdAndCardsTooDeepAreNotFoundByName) {
    ASSERT_NE(LoadText("<wml><card><p>a</p></card><card><p>b</p></card></wml>"), nullptr);
    // "a" occurs only as text of the first card, and the search compares ids, not content.
    EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(interp_.decoder, P(U("a"))), RZ_STAT_WML_CARD_NOT_FOUND);
    // A null name asks for the first card and succeeds even though that card has no id.
    EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(interp_.decoder, nullptr), RZ_STAT_SUCCESS);
    // The selection worked, but there is no id to report.
    EXPECT_EQ(Name(interp_.decoder), "<none>");
    // The nameless card is still a usable current card: its text can be reached through the
    // paragraph.
    EXPECT_EQ(Find(Card(), RZ_WML_ELEM_TEXT).domElement != nullptr, true);

    // A card inside an unknown element of the deck is three levels down.
    ASSERT_NE(LoadCompiled("<wml><zz><card id=\"deep\"><p>d</p></card></zz><card id=\"top\"/></wml>"), nullptr);
    EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(interp_.decoder, P(U("deep"))), RZ_STAT_WML_CARD_NOT_FOUND);
    // The unknown element before it does not end the search: the card directly under wml is still
    // found.
    EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(interp_.decoder, P(U("top"))), RZ_STAT_SUCCESS);
}

TEST_F(WmlDecoder, AttributesResolveVariablesOnlyWithAList) {
    for (bool compiled : {true, false}) {
        SCOPED_TRACE(compiled ? "compiled" : "text");
        ASSERT_NE(compiled ? LoadCompiled(kDeck) : LoadText(kDeck), nullptr);
        ASSERT_EQ(Set("x", "2"), RZ_STAT_SUCCESS);
        // xml2wbxml writes a reference as plain text, which only a deck
        // converted from text scans for references.
        EXPECT_EQ(Attribute(Card(), RZ_WML_ATTR_TITLE), compiled ? "T $(x)" : "T 2");
        // With the last argument false the reference stays as written, so here both forms of the
        // deck agree.
        EXPECT_EQ(Attribute(Card(), RZ_WML_ATTR_TITLE, false), "T $(x)") << "kept unreplaced";
        EXPECT_EQ(Attribute(Card(), RZ_WML_ATTR_HREF), "<absent>");
        // No later read sees the variables.
        EXPECT_EQ(interp_.decoder->deck->helper->variableContext, nullptr);

        // Find gives the first do in document order, the one of type accept with no name
        // attribute.
        const RZ_Wml_Element_t accept = Find(Card(), RZ_WML_ELEM_DO);
        EXPECT_TRUE(RZ_Wml_Decoder_AttributeEquals(interp_.decoder, &accept, RZ_WML_ATTR_TYPE, "accept", nullptr));
        // Values are compared exactly, so a different case of one letter makes them unequal.
        EXPECT_FALSE(RZ_Wml_Decoder_AttributeEquals(interp_.decoder, &accept, RZ_WML_ATTR_TYPE, "Accept", nullptr));
        // A missing attribute equals nothing. The type does not stand in for the name here; only
        // FindDoElement applies that rule.
        EXPECT_FALSE(RZ_Wml_Decoder_AttributeEquals(interp_.decoder, &accept, RZ_WML_ATTR_NAME, "accept", nullptr));
        // Removes x, so that the pass over the other form starts with no variables left from this
        // one.
        RZ_Wml_VarList_Clear(interp_.var_list);
    }
}

TEST_F(WmlDecoder, ChildrenTextsAndTypes) {
    ASSERT_NE(LoadCompiled(kDeck), nullptr);
    const RZ_Wml_Element_t p = Find(Card(), RZ_WML_ELEM_P);
    ASSERT_TRUE(RZ_Wml_Decoder_HasChildren(interp_.decoder, &p));
    std::vector<RZ_Uint16> types;
    RZ_Wml_ChildIter_t children;
    ASSERT_EQ(RZ_Wml_Decoder_ChildIterInit(&children, interp_.decoder, &p), RZ_STAT_SUCCESS);
    RZ_Wml_Element_t child;
    // Each step fills child and returns false once the children are used up, after which child
    // must not be read as a new element.
    while (RZ_Wml_Decoder_ChildIterNext(&children, &child)) {
        RZ_Uint16 token = 0;
        RZ_Wml_Decoder_GetElementType(interp_.decoder, &child, &token);
        types.push_back(token);
    }
    // Only direct children are listed: neither the text inside b nor the do inside the fieldset
    // appears.
    EXPECT_EQ(types, (std::vector<RZ_Uint16>{RZ_WML_ELEM_TEXT, RZ_WML_ELEM_B, RZ_WML_ELEM_DO, RZ_WML_ELEM_FIELDSET}));
    EXPECT_FALSE(RZ_Wml_Decoder_ChildIterNext(&children, &child)) << "stays at its end";

    // The copy starts with an id of 7 and a null element, so the comparisons at the end can only
    // hold if CopyElement wrote both fields.
    RZ_Wml_Element_t text, sibling, copy{7, nullptr};
    ASSERT_TRUE(RZ_Wml_Decoder_GetFirstChild(interp_.decoder, &p, &text));
    RZ_Ucs2* value = nullptr;
    ASSERT_EQ(RZ_Wml_Decoder_GetText(interp_.decoder, &text, interp_.var_list, &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(value), "Hello ");
    ASSERT_TRUE(RZ_Wml_Decoder_GetNextSibling(interp_.decoder, &text, &sibling));
    // The sibling after "Hello " is the b element. GetText fails on it and does not gather the
    // text of its children.
    EXPECT_EQ(RZ_Wml_Decoder_GetText(interp_.decoder, &sibling, nullptr, &value), RZ_STAT_FAILURE) << "an element";
    RZ_Wml_Decoder_CopyElement(interp_.decoder, &sibling, &copy);
    EXPECT_EQ(copy.domElement, sibling.domElement);
    EXPECT_EQ(copy.id, sibling.id);
}

TEST_F(WmlDecoder, FindDoElementSearchesParagraphsFieldsetsAndUnknownElements) {
    // The named do elements lie at different depths: one under p and fieldset, one inside an
    // unknown element. The empty zz at the end makes the search pass an element without children
    // before it can report that nothing was found.
    const std::string deck =
        "<wml><card id=\"c\">"
        "<do type=\"accept\"><go href=\"a\"/></do>"
        "<p><fieldset><do type=\"options\" name=\"deep\"><noop/></do></fieldset></p>"
        "<zz><do type=\"x\" name=\"unknown\"><noop/></do></zz>"
        "<zz/>"
        "</card></wml>";
    ASSERT_NE(LoadText(deck), nullptr);
    // One search: the attribute to compare, the value wanted and the expected status. With the
    // name attribute, "accept" finds the nameless do by its type, while "options" finds nothing
    // because that do is named "deep".
    struct Case {
        RZ_Uint16 attribute;
        const char* search;
        RZ_Status_t found;
    };
    const Case cases[] = {
        {RZ_WML_ATTR_NAME, "accept", RZ_STAT_SUCCESS},  // the type stands in for a missing name
        {RZ_WML_ATTR_TYPE, "accept", RZ_STAT_SUCCESS},
        {RZ_WML_ATTR_NAME, "deep", RZ_STAT_SUCCESS},
        {RZ_WML_ATTR_NAME, "options", RZ_STAT_FAILURE},  // it has a name
        {RZ_WML_ATTR_NAME, "unknown", RZ_STAT_SUCCESS},
        {RZ_WML_ATTR_NAME, "none", RZ_STAT_FAILURE},
    };
    for (const Case& c : cases) {
        const RZ_Wml_Element_t card = Card();
        EXPECT_EQ(RZ_Wml_Decoder_FindDoElement(interp_.decoder, interp_.var_list, &card, c.attribute, P(U(c.search))),
                  c.found)
            << c.search;
    }
}

// Flattens a list into "name=value" strings in list order. A null list gives an empty vector, and
// a null value looks the same as an empty one.
std::vector<std::string> Fields(RZ_NVPair_t* fields) {
    std::vector<std::string> pairs;
    const RZ_Ucs2 *name = nullptr, *value = nullptr;
    while (fields && RZ_NVPair_GetNext(fields, &name, &value) == RZ_STAT_SUCCESS)
        pairs.push_back(S(name) + "=" + (value ? S(value) : ""));
    return pairs;
}

TEST_F(WmlDecoder, PostfieldsInDocumentOrderWithVariables) {
    const std::string deck =
        "<wml><card id=\"c\"><p>"
        "<anchor>one<go href=\"a\"><postfield name=\"a\" value=\"1\"/><postfield name=\"b\" value=\"$(x)\"/>"
        "<postfield value=\"nameless\"/><postfield name=\"c\"/></go></anchor>"
        "<anchor>two<go href=\"b\"/></anchor>"
        "<anchor>three<go href=\"c\"><postfield name=\"\" value=\"1\"/></go></anchor>"
        "</p></card></wml>";
    for (bool compiled : {true, false}) {
        SCOPED_TRACE(compiled ? "compiled" : "text");
        ASSERT_NE(compiled ? LoadCompiled(deck) : LoadText(deck), nullptr);
        ASSERT_EQ(Set("x", "2"), RZ_STAT_SUCCESS);
        // Holds the go of each anchor in document order: index 0 has four postfields, index 1
        // none, index 2 one with an empty name.
        std::vector<RZ_Wml_Element_t> gos;
        const RZ_Wml_Element_t p = Find(Card(), RZ_WML_ELEM_P);
        RZ_Wml_ChildIter_t anchors;
        RZ_Wml_Decoder_ChildIterInit(&anchors, interp_.decoder, &p);
        RZ_Wml_Element_t anchor;
        while (RZ_Wml_Decoder_ChildIterNext(&anchors, &anchor)) gos.push_back(Find(anchor, RZ_WML_ELEM_GO));
        ASSERT_EQ(gos.size(), 3u);

        RZ_NVPair_t* fields = nullptr;
        // Four postfields give three pairs. The nameless one is left out without failing the call,
        // and c stays in the list although it has no value.
        ASSERT_EQ(RZ_Wml_Decoder_GetPostfields(interp_.decoder, interp_.var_list, &gos[0], &fields), RZ_STAT_SUCCESS);
        EXPECT_EQ(Fields(fields), (std::vector<std::string>{"a=1", compiled ? "b=$(x)" : "b=2", "c="}))
            << "a postfield without a name adds nothing; a missing value is empty";
        // The caller owns the returned list. It has to be deleted before fields is overwritten
        // below, or the list would leak.
        RZ_NVPair_Delete(fields);

        // A pointer that is never valid goes in, so the null seen afterwards must have been
        // written by the call. It must not be read or deleted.
        fields = reinterpret_cast<RZ_NVPair_t*>(1);
        EXPECT_EQ(RZ_Wml_Decoder_GetPostfields(interp_.decoder, interp_.var_list, &gos[1], &fields), RZ_STAT_SUCCESS);
        EXPECT_EQ(fields, nullptr) << "a go without postfields";

        // A name that is present but empty is an error for the whole go, unlike a missing name,
        // which only skips its postfield. No list is handed out, so there is nothing to delete.
        EXPECT_EQ(RZ_Wml_Decoder_GetPostfields(interp_.decoder, interp_.var_list, &gos[2], &fields),
                  RZ_STAT_WML_BAD_DECK)
            << "an empty name";
        EXPECT_EQ(fields, nullptr);
        RZ_Wml_VarList_Clear(interp_.var_list);
    }
}

TEST_F(WmlDecoder, EmptyOrUnparsableContentIsABadDeck) {
    RZ_Wml_Decoder_t* decoder = RZ_Wml_Decoder_New();
    ASSERT_NE(decoder, nullptr);
    // Empty content, no content and three bytes that do not parse all give the same status. One
    // decoder takes all three in turn, so a failed SetDeck must leave it fit for another call.
    EXPECT_EQ(RZ_Wml_Decoder_SetDeck(decoder, HeapBuffer({}), RZ_CHARSET_UTF_8, 0), RZ_STAT_WML_BAD_DECK);
    EXPECT_EQ(RZ_Wml_Decoder_SetDeck(decoder, nullptr, RZ_CHARSET_UTF_8, 0), RZ_STAT_WML_BAD_DECK);
    EXPECT_EQ(RZ_Wml_Decoder_SetDeck(decoder, HeapBuffer({0x03, 0x0A, 0x6A}), RZ_CHARSET_UTF_8, 0),
              RZ_STAT_WML_BAD_DECK);
    RZ_Wml_Element_t card;
    // After the failures the decoder has no card to offer.
    EXPECT_FALSE(RZ_Wml_Decoder_GetCardElement(decoder, &card));
    // A null name normally selects the first card; without a deck there is none, so even this
    // search fails.
    EXPECT_EQ(RZ_Wml_Decoder_SetCardByName(decoder, nullptr), RZ_STAT_WML_CARD_NOT_FOUND);
    RZ_Wml_Decoder_Delete(decoder);
    // Deleting null has to be harmless, so callers need no check of their own.
    RZ_Wml_Decoder_Delete(nullptr);
}

}  // namespace

}  // namespace decoder_test
