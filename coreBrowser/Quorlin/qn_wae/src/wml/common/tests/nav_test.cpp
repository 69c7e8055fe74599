// URL navigation over the recording fixture: the URL rules (absolute
// forms, bare fragments, file URLs with backslashes, the same-deck test,
// the patched request URL), card selection, go within the deck and its
// failures, image sources, and a loaded deck taken over by task type.
#include <gtest/gtest.h>

#include "agent_test_support.h"
#include "rz_hed_urlresponse.h"
#include "rz_text.h"
#include "rz_wml_history.h"
#include "rz_wml_nav.h"
#include "rz_wml_render.h"
#include "rz_wml_task.h"
#include "rzx_string.h"

namespace nav_test {

namespace {

using namespace wmlt;

// The card order matters to the tests: c1 comes first, so it is where a failed card lookup lands,
// and it holds the deck's single img. c2 has text only, so its name shows that a selection or a go
// really moved.
const char* const kDeck =
    "<wml><card id=\"c1\"><p>one<img src=\"i.png\" alt=\"i\"/></p></card>"
    "<card id=\"c2\"><p>two</p></card></wml>";

class WmlNav : public WmlAgentTest {
protected:
    // An empty string is passed on as null, which leaves the card without a URL. The ASSERT inside
    // this void helper returns from the helper alone, so a test calling it runs on after a
    // failure.
    void SetResponseUrl(const std::string& url) {
        ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, url.empty() ? nullptr : P(U(url))), RZ_STAT_SUCCESS);
    }
    // Status and result of a URL operation with an allocated result.
    std::pair<RZ_Status_t, std::string> Resolve(const std::string& url) {
        // Starts as null so that an operation that writes no result compares as the null text
        // instead of reading an uninitialised pointer.
        RZ_Ucs2* out = nullptr;
        const RZ_Status_t status = RZ_Wml_ResolveUrl(&interp_, P(U(url)), &out);
        return {status, Take(out)};
    }
    std::string CardName() {
        RZ_Ucs2* name = nullptr;
        if (!interp_.decoder || RZ_Wml_Decoder_GetCardName(interp_.decoder, &name) != RZ_STAT_SUCCESS)
            return "<none>";
        return Take(name);
    }
    // The caller owns the returned object and deletes it with RZ_Object_Delete once the deck
    // response has been processed.
    RZ_HED_UrlResponse_t* Response(const std::string& url) {
        const std::u16string wide = U(url);
        // The characters belong to the local string, which ends with this function, hence
        // RZ_TEXT_COPY; the const_cast only satisfies the constructor's non-const parameter.
        RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<char16_t*>(wide.data()),
                                                    static_cast<RZ_Text_Length_t>(wide.size()), RZ_TEXT_COPY);
        RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(text);
        RZ_Object_Delete(text);
        RZ_HED_UrlResponse_SetCharset(response, RZ_CHARSET_UTF_8);
        return response;
    }
};

using Result = std::pair<RZ_Status_t, std::string>;

TEST_F(WmlNav, UrlsOfTheDeckResolveAgainstTheCardsUrl) {
    SetResponseUrl("http://h.test/dir/d.wml#c1");
    // Each row holds the raw status and the result. The base directory is /dir/, so
    // "../up.wml?q=1#c" drops dir and gives /up.wml with its own query and fragment kept. The
    // base's #c1 never carries over, as the e.wml row shows.
    const struct {
        const char* url;
        Result expected;
    } cases[] = {
        {"#c2", {1, "http://h.test/dir/d.wml#c2"}},
        {"e.wml", {1, "http://h.test/dir/e.wml"}},
        {"../up.wml?q=1#c", {1, "http://h.test/up.wml?q=1#c"}},
        {"http://other.test/x", {1, "http://other.test/x"}},
        {"https://s.test/", {1, "https://s.test/"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Resolve(c.url), c.expected) << c.url;

    // Without a URL for the card only absolute URLs resolve.
    SetResponseUrl("");
    EXPECT_EQ(Resolve("#c2"), (Result{0, "<null>"}));
    EXPECT_EQ(Resolve("e.wml"), (Result{0, "<null>"}));
    EXPECT_EQ(Resolve("http://other.test/x"), (Result{1, "http://other.test/x"}));
}

TEST_F(WmlNav, BackslashesOfAFileDeckBecomeSlashes) {
    SetResponseUrl("file:///cards/dir/d.wml");
    // The C++ literal holds a single backslash: sub\e.wml is joined to /cards/dir/ and comes out
    // as /cards/dir/sub/e.wml.
    EXPECT_EQ(Resolve("sub\\e.wml"), (Result{1, "file:///cards/dir/sub/e.wml"}));
    // A link of the deck the same way (its href escaped for a query first).
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><p><a href=\"sub\\e.wml\">x</a></p></card></wml>"));
    // Goes through the element's href instead of a URL passed in directly, so the deck's own link
    // has to reach the same result.
    const RZ_Wml_Element_t link = Find(Card(), RZ_WML_ELEM_A);
    RZ_Ucs2* href = nullptr;
    EXPECT_EQ(RZ_Wml_GetElementHref(&interp_, &link, &href), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(href), "file:///cards/dir/sub/e.wml");
    // Not for a deck of another scheme.
    SetResponseUrl("http://h.test/dir/d.wml");
    // Checks only that the slash conversion did not happen for http; the exact result is left
    // open.
    EXPECT_NE(Resolve("sub\\e.wml").second, "http://h.test/dir/sub/e.wml");
}

TEST_F(WmlNav, TheSameDeckTestAndThePatchedRequestUrl) {
    // Has to run before SetResponseUrl, while the interpreter has no card URL to compare with.
    EXPECT_EQ(RZ_Wml_IsSameDeck(&interp_, P(U("http://h.test/d.wml"))), RZ_STAT_FAILURE) << "no card URL yet";
    SetResponseUrl("http://h.test/d.wml#c1");
    // Fragments are left out of the comparison on both sides: #c1 against #c9, or against no
    // fragment, is still the same deck.
    EXPECT_EQ(RZ_Wml_IsSameDeck(&interp_, P(U("http://h.test/d.wml#c9"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_IsSameDeck(&interp_, P(U("http://h.test/d.wml"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_IsSameDeck(&interp_, P(U("http://h.test/e.wml#c1"))), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_Wml_IsSameDeck(&interp_, P(U("http://H.test/d.wml"))), RZ_STAT_FAILURE) << "exact comparison";

    RZ_Ucs2* out = nullptr;
    EXPECT_EQ(RZ_Wml_GetDeckUrl(&interp_, nullptr, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(out), "http://h.test/d.wml");
    // The card name is given without its "#". It replaces the current fragment, so #c1 becomes
    // #c2, while a null name yields the URL with no fragment.
    EXPECT_EQ(RZ_Wml_PatchRequestUrl(&interp_, P(U("c2")), &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(out), "http://h.test/d.wml#c2");
    EXPECT_EQ(RZ_Wml_PatchRequestUrl(&interp_, nullptr, &out), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(out), "http://h.test/d.wml");
}

TEST_F(WmlNav, CardSelectionFallsBackToTheFirstCard) {
    ASSERT_TRUE(LoadCompiled(kDeck));
    EXPECT_EQ(RZ_Wml_SelectCard(&interp_, P(U("c2"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    // c2 is current at this point, so ending on c1 proves a move to the first card and not just an
    // unchanged selection.
    EXPECT_EQ(RZ_Wml_SelectCard(&interp_, P(U("none"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c1");
    EXPECT_EQ(RZ_Wml_SelectCard(&interp_, P(U(""))), RZ_STAT_SUCCESS);
    // A deck with a template but no card leaves nothing to fall back on, the one case here where
    // selection fails.
    ASSERT_TRUE(LoadCompiled("<wml><template><do type=\"help\"><noop/></do></template></wml>"));
    EXPECT_EQ(RZ_Wml_SelectCard(&interp_, nullptr), RZ_STAT_WML_CARD_NOT_FOUND);
}

TEST_F(WmlNav, AGoInsideTheDeckEntersTheCardAndAMissingCardKeepsTheOld) {
    ASSERT_TRUE(LoadCompiled(kDeck));
    SetResponseUrl("http://h.test/d.wml#c1");
    EXPECT_EQ(RZ_Wml_Go(&interp_, P(U("http://h.test/d.wml#c2")), nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    RZ_Ucs2* url = nullptr;
    ASSERT_EQ(RZ_Wml_History_GetResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(url), "http://h.test/d.wml#c2");
    // Taking the log here also empties it, so the comparison at the end of the test sees only what
    // the second go caused.
    const std::vector<std::string> log = api_.TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "endCard");

    // 143 is reported, the card stays, the assignments go.
    ASSERT_EQ(RZ_Wml_ParamList_Set(interp_.param_list, interp_.mem_segment_general, P(U("x")), P(U("1"))),
              RZ_STAT_SUCCESS);
    // The call returns success although the card is missing, so a caller can't detect the miss
    // from the status.
    EXPECT_EQ(RZ_Wml_Go(&interp_, P(U("http://h.test/d.wml#zz")), nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    // The list's head stays allocated and a null next means it is empty. With x still unset, the
    // pending assignment was dropped and not applied.
    EXPECT_EQ(interp_.param_list->next, nullptr);
    EXPECT_EQ(Get("x"), "<unset>");
    EXPECT_EQ(api_.TakeLog(), (std::vector<std::string>{"timer.isRunning 0"})) << "nothing shown";
}

TEST_F(WmlNav, AMalformedUrlIsRefusedAndAnotherDeckIsLoaded) {
    ASSERT_TRUE(LoadCompiled(kDeck));
    SetResponseUrl("http://h.test/d.wml#c1");
    // The port is not a number and %zz is not a valid escape.
    EXPECT_EQ(RZ_Wml_Go(&interp_, P(U("http://h.test:x/%zz")), nullptr), RZ_STAT_WML_BAD_URL);
    EXPECT_EQ(RZ_Wml_Go(&interp_, nullptr, nullptr), RZ_STAT_WML_BAD_URL);
    // Both values are seeded to differ from what the go should leave, so that the checks below
    // can't pass by accident.
    interp_.entryEventCount = 7;
    interp_.taskType = RZ_WML_TASK_PREV;
    // The status is ignored on purpose of the checks: they look at the interpreter's state, and
    // the current card remains c1 because no response has been processed yet.
    RZ_Wml_Go(&interp_, P(U("http://other.test/e.wml")), nullptr);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_GO);
    EXPECT_EQ(interp_.entryEventCount, 0) << "a load starts the count afresh";
    EXPECT_EQ(CardName(), "c1");
}

TEST_F(WmlNav, ImageSourcesByElementId) {
    ASSERT_TRUE(LoadCompiled(kDeck));
    SetResponseUrl("http://h.test/dir/d.wml#c1");
    ASSERT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
    RZ_Int16 img = -1;
    // The table ends at a null entry. Each element gets its index as id, so the index found for
    // the img can be passed to the calls below as the element id.
    for (RZ_Int16 i = 0; interp_.elementTable[i]; ++i) {
        interp_.elementTable[i]->id = i;
        RZ_Uint16 type = 0;
        RZ_Wml_Decoder_GetElementType(interp_.decoder, interp_.elementTable[i], &type);
        if (type == RZ_WML_ELEM_IMG) img = i;
    }
    ASSERT_GE(img, 0);
    RZ_Ucs2* url = nullptr;
    EXPECT_EQ(RZ_Wml_GetImgSrc(&interp_, img, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(url), "http://h.test/dir/i.png");
    // url still holds the old pointer from the call above, so the null check after this proves
    // that a failure clears the output.
    EXPECT_EQ(RZ_Wml_GetImgLocalSrc(&interp_, img, &url), RZ_STAT_FAILURE);
    EXPECT_EQ(url, nullptr);
    EXPECT_EQ(RZ_Wml_GetImgSrc(&interp_, 0, &url), RZ_STAT_BAD_INPUT_PARAM) << "not an img";
    EXPECT_EQ(RZ_Wml_GetImgSrc(&interp_, 99, &url), RZ_STAT_BAD_INPUT_PARAM);
}

TEST_F(WmlNav, ALoadedDeckIsEnteredByTheTaskTypeAtItsFragment) {
    RZ_HED_UrlResponse_t* response = Response("http://h.test/d.wml#c2");
    interp_.taskType = RZ_WML_TASK_GO;
    // The fragment of the response's URL picks the card, c2 here, not the deck's first. The test
    // deletes the response itself but never the heap buffer it passes in.
    EXPECT_EQ(RZ_Wml_ProcessDeckResponse(&interp_, HeapBuffer(CompileDeck(kDeck)), 0, response), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    RZ_Ucs2* url = nullptr;
    ASSERT_EQ(RZ_Wml_History_GetResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(url), "http://h.test/d.wml#c2");
    std::vector<std::string> log = api_.TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "clearCard");
    EXPECT_EQ(log[1], "startCard");
    EXPECT_EQ(log.back(), "endCard");
    RZ_Object_Delete(response);

    // A deck that does not build: the card before stays and is shown again.
    RZ_Wml_Decoder_t* before = interp_.decoder;
    response = Response("http://h.test/bad.wml");
    const Bytes garbage{0x03, 0x0A, 0x6A, 0x00, 0x7F, 0x7F};
    EXPECT_NE(RZ_Wml_ProcessDeckResponse(&interp_, HeapBuffer(garbage), 0, response), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.decoder, before);
    EXPECT_EQ(CardName(), "c2");
    log = api_.TakeLog();
    ASSERT_FALSE(log.empty());
    // A deck that is taken logs clearCard first, as above; starting with startCard shows that the
    // old card was redrawn without that step.
    EXPECT_EQ(log.front(), "startCard");
    RZ_Object_Delete(response);

    // Neither go nor prev: the deck is taken, no card is entered.
    response = Response("http://h.test/d2.wml");
    interp_.taskType = RZ_WML_TASK_REFRESH;
    // The status is a failure even though the deck was taken; the lone clearCard, with no
    // startCard after it, tells this case from a refused deck.
    EXPECT_EQ(RZ_Wml_ProcessDeckResponse(&interp_, HeapBuffer(CompileDeck(kDeck)), 0, response), RZ_STAT_FAILURE);
    EXPECT_EQ(api_.TakeLog(), (std::vector<std::string>{"clearCard"}));
    RZ_Object_Delete(response);
}

TEST_F(WmlNav, ADeckLoadedForPrevIsEnteredBackward) {
    RZ_HED_UrlResponse_t* response = Response("http://h.test/d.wml#c2");
    interp_.taskType = RZ_WML_TASK_PREV;
    // Only c2 has the onenterbackward event, and only that event sets b, so b being 1 shows both
    // the right card and the backward entry.
    const char* deck = "<wml><card id=\"c1\"><p>one</p></card><card id=\"c2\"><onevent type=\"onenterbackward\">"
                       "<refresh><setvar name=\"b\" value=\"1\"/></refresh></onevent><p>two</p></card></wml>";
    EXPECT_EQ(RZ_Wml_ProcessDeckResponse(&interp_, HeapBuffer(CompileDeck(deck)), 0, response), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    EXPECT_EQ(Get("b"), "1") << "onenterbackward ran";
    RZ_Object_Delete(response);
}

}  // namespace

}  // namespace nav_test
