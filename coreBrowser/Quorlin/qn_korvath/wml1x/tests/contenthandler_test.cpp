// The WML 1.x content handler under a document root whose loads the tests'
// loader client answers: decks opened through the root, the variables
// carried over a suspension in the root's contexts 1 and 2 (not the
// "Ecom_" ones) and restored by a handler of a later request that is not a
// plain new load, requests for the same deck handled inside it, a textual
// deck the converter refuses, and the placement of a card's images.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "root_test_support.h"
#include "rz_hed_context.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_imagech_contenthandler.h"
#include "rz_lmgr_image.h"
#include "rz_lmgr_container.h"
#include "rz_wml1x_display.h"
#include "rz_wml_interp.h"
#include "rz_wml_timer.h"
#include "rz_wml_nav.h"
#include "wml1x_test_support.h"

namespace contenthandler_test {

namespace {

using w1t::CardName;
using w1t::Var;

// The address carries no fragment. Tests add "#c1" or "#c2" to name a card of the deck already
// open, so the in-deck checks rest on this exact prefix.
const std::string kUrl = "http://example.test/dir/deck.wml";

// The first card is the one shown after a load, and only its title is "One", so both the card name
// and the title tell the two cards apart.
const std::string kTwoCards =
    "<wml><card id=\"c1\" title=\"One\"><p>one <a href=\"#c2\">two</a></p></card>"
    "<card id=\"c2\" title=\"Two\"><p>two</p></card></wml>";

// Gives the class table of the object itself, so initialize, suspend, resume and allLoadsComplete
// are called through the same function pointers that dispatch on the object's real class.
const RZ_HED_DocumentNode_Class_t* NodeClass(void* node) { return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node); }

// A context holding the pairs.
RZ_HED_Context_t* MakeContext(const std::vector<std::pair<std::string, std::string>>& pairs) {
    RZ_HED_Context_t* context = RZ_HED_Context_New();
    for (const auto& [name, value] : pairs) {
        // Both UTF-16 strings are named locals because the RZ_Strings are set up from pointers
        // into them. A temporary would end before SetVariable runs and leave key or text with a
        // dangling pointer.
        const std::u16string n = bt::U(name);
        const std::u16string v = bt::U(value);
        RZ_String_t key{};
        RZ_String_t text{};
        RZ_String_initFromUCS2(&key, bt::P(n));
        RZ_String_initFromUCS2(&text, bt::P(v));
        RZ_HED_Context_SetVariable(context, &key, &text);
    }
    return context;
}

class Wml1xHandler : public w1t::Wml1xTest {
protected:
    // Replaces the root's context under the id instead of merging into it, so a test knows exactly
    // which pairs are there. The ASSERT ends only this helper: after a failure the calling test
    // goes on.
    void PutContext(RZ_Uint8 id, RZ_HED_Context_t* context) {
        if (auto* old = Context(id)) {
            // The root lets go of the old context before it is deleted; in the other order it
            // would hold a pointer to a freed object for a while.
            RZ_HED_DocumentRoot_RemoveContext(root_, id);
            RZ_Object_Delete(old);
        }
        RZ_Uint8 at = id;
        ASSERT_EQ(RZ_HED_DocumentRoot_SetContext(root_, context, &at), RZ_STAT_SUCCESS);
    }
};

TEST_F(Wml1xHandler, ADeckOpenedThroughTheRootShowsItsFirstCard) {
    RZ_Wml1x_ContentHandler_t* ch = Open(kUrl, kTwoCards, w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(CardName(&ch->interp), "c1");
    EXPECT_EQ(RZ_Wae_Get()->wml, &ch->interp);
    EXPECT_EQ(RZ_Wml1x_GetInterpreter(ch), &ch->interp);
    // The lookup finds an interpreter only by way of a WML handler: the document root, although it
    // has that handler as its page, gives null.
    EXPECT_EQ(RZ_Wml1x_GetInterpreter(root_), nullptr);
    RZ_Text_Abstract_t* title = RZ_HED_DocumentRoot_GetTitle(root_);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(w1t::TextUtf8(title), "One");
    // An empty page would walk as its root box alone, so more than one entry means that the card's
    // content was laid into the tree.
    EXPECT_GT(w1t::BoxWalk(ch->super.super.boxTree).size(), 1u) << "the card's boxes";

    // The compiled twin shows the same card.
    const std::string compiled = w1t::Compile(w1t::WmlDocument(kTwoCards));
    // A failed compile stops the test here, so that it is not mistaken for a handler that cannot
    // read the compiled form.
    ASSERT_FALSE(compiled.empty()) << "xml2wbxml";
    ch = Open("http://example.test/dir/twin.wmlc", compiled, w1t::kWmlc);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(CardName(&ch->interp), "c1");
}

// The request, response and handler are made by hand instead of through Open, because the status
// that initialize returns is what is compared.
TEST_F(Wml1xHandler, ATextTheConverterRefusesGives150AndNoCard) {
    struct Case {
        const char* what;
        std::string body;
        RZ_Uint16 charset;
    };
    // The second body needs its explicit length: the literal starts with a zero byte, so without
    // the 5 the string would be empty and repeat the first case. Its five bytes make two whole
    // UCS-2 units with one byte left over.
    const Case cases[] = {
        {"empty", "", 4},
        {"odd UCS-2 byte count", std::string("\x00<\x00w\x00", 5), 1000},
    };
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* text = w1t::NewText(kUrl);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_USER, 0);
        // The test's text is needed only while the request is made from it. Each request built in
        // these tests follows the same order: text, request, text deleted.
        RZ_Object_Delete(text);
        ht::LoaderAnswer answer;
        answer.body = c.body;
        answer.contentType = w1t::kWmlText;
        answer.contentTypeText = "text/vnd.wap.wml";
        RZ_HED_UrlResponse_t* response = ht::NewResponse(kUrl, answer);
        RZ_HED_UrlResponse_SetCharset(response, c.charset);
        // Both objects go into the root's history first and are used again below, the request to
        // make the handler and the response to initialize it. The test deletes neither.
        ASSERT_EQ(hr::PushEntry(root_, request, response), RZ_STAT_SUCCESS);
        auto* ch = static_cast<RZ_Wml1x_ContentHandler_t*>(
            RZ_Object_New(&RZ_Wml1x_ContentHandler_Class, &root_->super, request));
        ASSERT_NE(ch, nullptr);
        // The handler is the root's page while it initializes, and is taken off again at the end
        // of each round so that the next case starts without a page.
        hr::SetPage(root_, &ch->super.super);
        EXPECT_EQ(NodeClass(ch)->initialize(&ch->super.super.super, response), RZ_STAT_WML_CONVERSION_FAILED)
            << c.what;
        // The refusal may leave no decoder at all or a decoder without a deck; both read as null
        // here. The test for the decoder must come first, or the first of these would be a null
        // access.
        EXPECT_EQ(ch->interp.decoder ? ch->interp.decoder->deck : nullptr, nullptr) << c.what;
        // CardName gives "-" when no card is shown, as Var does for a variable that is not set.
        EXPECT_EQ(CardName(&ch->interp), "-") << c.what;
        hr::SetPage(root_, nullptr);
    }
}

TEST_F(Wml1xHandler, ALaterHandlerThatIsNoPlainNewLoadRestoresContext1AndCommitsContext2) {
    // The pairs overlap on purpose: a is only in context 1, c only in context 2, and b is in both
    // with different values. The result a=1, b=2, c=3 then shows that both were read and that
    // context 2 wins over "old".
    PutContext(RZ_HED_CONTEXT_VARIABLES, MakeContext({{"a", "1"}, {"b", "old"}}));
    PutContext(RZ_HED_CONTEXT_SECOND, MakeContext({{"b", "2"}, {"c", "3"}}));
    // A plain new load (reason 1) starts empty and leaves the contexts.
    RZ_Wml1x_ContentHandler_t* ch = Open(kUrl, kTwoCards, w1t::kWmlText, RZ_HED_REASON_USER);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(Var(&ch->interp, "a"), "-");
    EXPECT_EQ(w1t::ContextVars(Context(RZ_HED_CONTEXT_VARIABLES)), (std::vector<std::string>{"a=1", "b=old"}));
    hr::SetPage(root_, nullptr);
    // Both contexts are filled afresh once the first page is gone, so the navigation below does
    // not depend on what that page or its removal did to them.
    PutContext(RZ_HED_CONTEXT_VARIABLES, MakeContext({{"a", "1"}, {"b", "old"}}));
    PutContext(RZ_HED_CONTEXT_SECOND, MakeContext({{"b", "2"}, {"c", "3"}}));

    // A navigation (reason 5): the variables of context 1, the pending
    // assignments of context 2 committed over them; both contexts emptied.
    // The host hears of a new set of context 1's variables, then of each
    // commit.
    w1t::HostReports().clear();
    ch = Open("http://example.test/dir/next.wml", kTwoCards, w1t::kWmlText, RZ_HED_REASON_NAVIGATION);
    ASSERT_NE(ch, nullptr);
    // A copy, since HostReports gives access to the live list and anything run later could add to
    // it.
    const std::vector<std::string> reports = w1t::HostReports();
    // The next check takes a range of three from the start, which would run past the end of a
    // shorter list; hence an ASSERT and not an EXPECT.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(reports.begin(), reports.begin() + 3),
              (std::vector<std::string>{"host cleared", "host changed a=1", "host changed b=old"}));
    // The commits are looked for at any place in the list, not at fixed positions, so other
    // reports may stand between them. Only the first three have a fixed order.
    EXPECT_NE(std::find(reports.begin(), reports.end(), "host changed b=2"), reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), "host changed c=3"), reports.end());
    EXPECT_EQ(Var(&ch->interp, "a"), "1");
    EXPECT_EQ(Var(&ch->interp, "b"), "2");
    EXPECT_EQ(Var(&ch->interp, "c"), "3");
    EXPECT_TRUE(w1t::ContextVars(Context(RZ_HED_CONTEXT_VARIABLES)).empty());
    EXPECT_TRUE(w1t::ContextVars(Context(RZ_HED_CONTEXT_SECOND)).empty());
}

TEST_F(Wml1xHandler, ASuspensionKeepsEveryVariableButTheEcomOnesAndResumeShowsTheCardAgain) {
    RZ_Wml1x_ContentHandler_t* ch = Open(kUrl, kTwoCards, w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    // The names probe the edges of the filter. Only "Ecom_Payment" has the exact prefix "Ecom_";
    // "ecom_x" differs in case and "Ecom" lacks the underscore, so both of these must be kept.
    w1t::SetVar(&ch->interp, "Ecom_Payment", "card");
    w1t::SetVar(&ch->interp, "ecom_x", "kept");
    w1t::SetVar(&ch->interp, "Ecom", "kept too");
    w1t::SetVar(&ch->interp, "plain", "p");
    // The handler embeds its base types as first members, so the node is the same object seen
    // three levels down, as the class table's functions take it.
    RZ_HED_DocumentNode_t* node = &ch->super.super.super;
    ASSERT_EQ(NodeClass(ch)->suspend(node), RZ_STAT_SUCCESS);
    EXPECT_EQ(ch->suspended, 1);
    EXPECT_EQ(RZ_Wae_Get()->wml, nullptr);
    const std::vector<std::string> saved = w1t::ContextVars(Context(RZ_HED_CONTEXT_VARIABLES));
    // Counting single entries leaves the order and any other variables open, while a count of
    // exactly 1 still catches a pair that was saved twice.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "Ecom_Payment=card"), 0);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "ecom_x=kept"), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "Ecom=kept too"), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "plain=p"), 1);
    EXPECT_NE(Context(RZ_HED_CONTEXT_SECOND), nullptr) << "the pending assignments' context";
    // A second suspend changes nothing.
    EXPECT_EQ(NodeClass(ch)->suspend(node), RZ_STAT_SUCCESS);

    // Resume undoes both marks of the suspension: the suspended flag goes back to 0 and the WAE
    // context points to this handler's interpreter again.
    ASSERT_EQ(NodeClass(ch)->resume(node), RZ_STAT_SUCCESS);
    EXPECT_EQ(ch->suspended, 0);
    EXPECT_EQ(RZ_Wae_Get()->wml, &ch->interp);
    EXPECT_EQ(CardName(&ch->interp), "c1");

    // The handler of the next deck, opened for a navigation, starts with
    // them; the one before, destroyed after it was made, does not clear
    // the WAE context's interpreter of the new one.
    ch = Open("http://example.test/dir/next.wml", kTwoCards, w1t::kWmlText, RZ_HED_REASON_NAVIGATION);
    ASSERT_NE(ch, nullptr);
    // Compared with the address of the new interpreter, so the check fails both when the old
    // handler's end sets the field to null and when the field still points to the old one.
    EXPECT_EQ(RZ_Wae_Get()->wml, &ch->interp);
    EXPECT_EQ(Var(&ch->interp, "ecom_x"), "kept");
    // The first handler did have this variable. It is missing here because the suspension never
    // wrote it to context 1, the only way by which variables reach the next deck's handler in this
    // test.
    EXPECT_EQ(Var(&ch->interp, "Ecom_Payment"), "-");
}

TEST_F(Wml1xHandler, AResumeBringsBackTheVariablesThatTheLastJumpInsideTheDeckSaved) {
    RZ_Wml1x_ContentHandler_t* ch = Open(kUrl, kTwoCards, w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    w1t::SetVar(&ch->interp, "x", "before");
    const std::u16string target = bt::U(kUrl + "#c2");
    // The jump runs while x is "before", and that is the state it saves in varContext. The later
    // change to "after" is made only in the interpreter, so the test can tell which of the two a
    // resume brings back.
    ASSERT_EQ(RZ_Wml_NavigateInDeck(&ch->interp, RZ_WML_TASK_GO, false, bt::P(target)), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(&ch->interp), "c2");
    ASSERT_NE(ch->varContext, nullptr) << "the jump saves the variables in the handler";
    w1t::SetVar(&ch->interp, "x", "after");
    RZ_HED_DocumentNode_t* node = &ch->super.super.super;
    ASSERT_EQ(NodeClass(ch)->suspend(node), RZ_STAT_SUCCESS);
    ASSERT_EQ(NodeClass(ch)->resume(node), RZ_STAT_SUCCESS);
    // The resume goes back to the state at the jump, not to the state at the suspension: "after"
    // is lost, while the card stays the one that was jumped to.
    EXPECT_EQ(Var(&ch->interp, "x"), "before");
    EXPECT_EQ(CardName(&ch->interp), "c2");
    EXPECT_EQ(ch->varContext, nullptr) << "the restore takes the saved context";
}

// The timer's value counts tenths of a second, so 50 means five seconds, long enough not to fire
// and enter c2 while the test runs.
TEST_F(Wml1xHandler, AResumedCardsTimerRunsAgain) {
    RZ_Wml1x_ContentHandler_t* ch =
        Open(kUrl, "<wml><card id=\"c1\" ontimer=\"#c2\"><timer value=\"50\"/><p>one</p></card>"
                   "<card id=\"c2\"><p>two</p></card></wml>",
             w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    RZ_HED_DocumentNode_t* node = &ch->super.super.super;
    ASSERT_EQ(NodeClass(ch)->suspend(node), RZ_STAT_SUCCESS);
    EXPECT_EQ(ch->cardTimer, nullptr) << "a suspension ends the card's timer";
    ASSERT_EQ(NodeClass(ch)->resume(node), RZ_STAT_SUCCESS);
    RZ_Uint8 running = 0;
    // The answer comes through the pointer and the returned status only tells whether the question
    // could be put, so both are checked. Starting from 0, running can be 1 only if the call wrote
    // it.
    ASSERT_EQ(RZ_Wml1x_TimerIsRunning(ch, &running), RZ_STAT_SUCCESS);
    EXPECT_EQ(running, 1) << "the restore starts the card's timer and it stays";
    RZ_Uint16 tenths = 0;
    ASSERT_EQ(RZ_Wml1x_TimerRead(ch, &tenths), RZ_STAT_SUCCESS);
    // A timer just started anew reads close to 50. The lower bound leaves the test a little under
    // one second between the resume and this reading.
    EXPECT_GT(tenths, 40);
    EXPECT_LE(tenths, 50);
}

TEST_F(Wml1xHandler, ACardsTextShowsTheVariablesTheGoIntoItSet) {
    RZ_Wml1x_ContentHandler_t* ch = Open(
        kUrl,
        "<wml><card id=\"c1\"><p><anchor>next<go href=\"#c2\"><setvar name=\"from\" value=\"c1\"/></go></anchor></p>"
        "</card><card id=\"c2\"><p>came from $(from)</p></card></wml>",
        w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    // Elements are numbered within the card from 0 in document order: the paragraph is 0 and the
    // anchor is 1. Activating 1 therefore runs the go with its setvar.
    ASSERT_EQ(RZ_Wml_ActivateElement(&ch->interp, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(&ch->interp), "c2");
    EXPECT_EQ(Var(&ch->interp, "from"), "c1");
    const std::vector<std::string> boxes = w1t::BoxWalk(ch->super.super.boxTree);
    // The walk's entry is made of the box kind, its text and the element id, so "c1" is the
    // variable's value and the last 1 is the id of the text. The setvar must have taken effect
    // before the text of c2 was built.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "text came from c1 1"), 1) << "the text with the variable's value";
}

TEST_F(Wml1xHandler, AHandlerThatGoesWithItsImagesStillLoadingLeavesNothingOfThemBehind) {
    // What a deck leaves in use once its handler is gone (its history
    // entry), with and without an image whose load never answered.
    const auto leftBy = [this](const std::string& card) {
        // Counted before the deck is opened and again after its page is gone. The difference is
        // not zero even for a plain deck, as the history entry stays, so only two such differences
        // can be compared.
        const std::uint32_t before = bt::LiveBlocks();
        RZ_Wml1x_ContentHandler_t* ch = Open(kUrl, "<wml><card id=\"c\"><p>" + card + "</p></card></wml>", w1t::kWmlText);
        EXPECT_NE(ch, nullptr);
        // Read before the page is taken off, since ch must not be used after that. A lambda that
        // returns a value cannot use ASSERT, so a failed open comes through here and gives -1,
        // which matches no expected count.
        const RZ_Int16 images = ch ? ch->interp.pendingImageLoads : -1;
        hr::SetPage(root_, nullptr);
        // The cast makes a fall in the block count readable: 98 after 100 wraps in unsigned
        // arithmetic and comes out as -2.
        return std::pair<int, RZ_Int16>(static_cast<int>(bt::LiveBlocks() - before), images);
    };
    const auto plain = leftBy("text");
    const auto withImage = leftBy("text<img src=\"i.wbmp\" alt=\"x\"/>");
    EXPECT_EQ(withImage.second, 1) << "the image's load is still running when the handler goes";
    EXPECT_EQ(withImage.first, plain.first);
}

TEST_F(Wml1xHandler, TheSameDeckWithAnotherFragmentIsHandledInsideItAPostIsNot) {
    RZ_Wml1x_ContentHandler_t* ch = Open(kUrl, kTwoCards, w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    // Started counts loads that have ended as well as those still running, so an unchanged count
    // proves that the request caused no load at all, not even one already answered.
    const std::size_t started = ht::Started(root_->loader).size();

    // The user asks for the deck at another card.
    RZ_Text_Abstract_t* text = w1t::NewText(kUrl + "#c2");
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    EXPECT_EQ(RZ_HED_DocumentRoot_StartRequest(root_, &root_->super, request, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(ht::Started(root_->loader).size(), started) << "nothing loaded";
    // The same node is still the root's page, so the card changed inside the living handler and no
    // new one was made for the deck.
    EXPECT_EQ(root_->childNode, &ch->super.super.super);
    EXPECT_EQ(CardName(&ch->interp), "c2");

    struct Case {
        const char* what;
        std::string url;
        RZ_Uint8 method;
        RZ_Uint8 reason;
    };
    // Four of the five cases name c1 while c2 is shown, so a request wrongly taken as a jump
    // inside the deck would also be seen in the card name. The navigation case has no fragment and
    // relies on the status.
    const Case refused[] = {
        {"a POST", kUrl + "#c1", 1, RZ_HED_REASON_USER},
        {"a reload", kUrl + "#c1", 0, RZ_HED_REASON_RELOAD},
        {"the user agent's own load of the deck (a go's reload)", kUrl, 0, RZ_HED_REASON_NAVIGATION},
        {"another deck", "http://example.test/dir/other.wml#c1", 0, RZ_HED_REASON_USER},
        {"an embedded load (an image of the card)", kUrl + "#c1", 0, RZ_HED_REASON_EMBEDDED},
    };
    for (const Case& c : refused) {
        text = w1t::NewText(c.url);
        request = RZ_HED_UrlRequest_New(text, c.method, nullptr, nullptr, c.reason, 0);
        RZ_Object_Delete(text);
        // The handler is asked directly and not through the root, so that its refusal is seen as a
        // status.
        EXPECT_EQ(RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(ch)->handleRequest(&ch->super.super, request),
                  RZ_STAT_FAILURE)
            << c.what;
        EXPECT_EQ(CardName(&ch->interp), "c2") << c.what;
        // A refused request stays with the caller, which must delete it. The one accepted above
        // through StartRequest is not deleted by the test.
        RZ_Object_Delete(request);
    }
    // A cache mode of 3 (reload) is refused too.
    text = w1t::NewText(kUrl + "#c1");
    request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    // Method and reason are those of the accepted request, so the cache mode alone must bring
    // about the refusal.
    RZ_HED_UrlRequest_SetCacheMode(request, RZ_HED_CACHE_RELOAD);
    EXPECT_EQ(RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(ch)->handleRequest(&ch->super.super, request),
              RZ_STAT_FAILURE);
    RZ_Object_Delete(request);
}

// An image whose source names another card of the deck is loaded like
// any image: the card shown stays, and no memory is left when the page goes
// (entering the other card while this one was completed used its freed
// boxes).
TEST_F(Wml1xHandler, AnImageNamingACardOfTheDeckIsLoadedNotEntered) {
    // Opens a deck whose image has the given source and returns how many loads were started and
    // how many blocks stayed in use after the page was gone.
    auto open = [&](const std::string& src) {
        const std::uint32_t before = bt::LiveBlocks();
        const std::size_t started = ht::Started(root_->loader).size();
        RZ_Wml1x_ContentHandler_t* ch = Open(
            kUrl, "<wml><card id=\"c1\"><p>a<img src=\"" + src + "\" alt=\"x\"/></p></card><card id=\"c2\"><p>b</p></card></wml>",
            w1t::kWmlText);
        EXPECT_NE(ch, nullptr) << src;
        if (ch) {
            EXPECT_EQ(CardName(&ch->interp), "c1") << src;
            EXPECT_EQ(ch->interp.pendingImageLoads, 1) << src;
        }
        const std::size_t loads = ht::Started(root_->loader).size() - started;
        hr::SetPage(root_, nullptr);
        return std::pair<std::size_t, int>(loads, static_cast<int>(bt::LiveBlocks() - before));
    };
    open("i.wbmp");  // what the first page leaves for good
    const auto plain = open("i.wbmp");
    const auto card = open("#c2");
    // A source taken as a jump to c2 would start no load for the image, and the count would be one
    // below that of the plain image.
    EXPECT_EQ(card.first, plain.first) << "the deck and its image were loaded";
    EXPECT_EQ(card.second, plain.second) << "nothing more left behind";
}

}  // namespace

namespace {

// The element ids follow document order: paragraph 0, "a" 1, img 2, "b" 3. The two spaces use
// different units, a percentage and a plain number, so that each way of storing them is covered.
const std::string kImageDeck =
    "<wml><card id=\"c\"><p>a<img src=\"i.wbmp\" alt=\"pic\" hspace=\"10%\" vspace=\"4\" align=\"baseline\"/>b</p>"
    "</card></wml>";
// The explicit length 6 is needed because the data begins with a zero byte; without it the string
// would be empty.
const std::string kWbmp = std::string("\0\0\x08\x02\xAA\x55", 6);

// The box of the tree with the element id whose class is exactly the
// container class (an img's placeholder); null when none.
RZ_LMgr_Box_t* Placeholder(RZ_LMgr_Box_t* box, RZ_Int32 id) {
    RZ_Int32 value = -1;
    // The property is compared only after it was read successfully, so a container without an
    // element id never matches. Containers of a derived class fail the exact test but are still
    // searched below.
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ContainerBox_Class) &&
        RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &value) ==
            RZ_STAT_SUCCESS &&
        value == id)
        return box;
    // Text, image and other boxes without children end the search here. This must stand before the
    // cast, which is valid only for containers.
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    // The search goes depth first and looks at a box before its children, so with two boxes of the
    // same id the earlier one in the tree is returned.
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
        if (RZ_LMgr_Box_t* found = Placeholder(RZ_LMgr_ContainerBox_GetChild(container, i), id)) return found;
    return nullptr;
}

// Each test starts with the image's load still running and two boxes of element 2 in the tree. A
// failed ASSERT in SetUp keeps the test body from running, so ch_ is not null there.
class Wml1xImages : public Wml1xHandler {
protected:
    void SetUp() override {
        Wml1xHandler::SetUp();
        ch_ = Open(kUrl, kImageDeck, w1t::kWmlText);
        ASSERT_NE(ch_, nullptr);
        // Taken before the twin is added. The placeholder "container 2" carries the id, while the
        // image box and the alt text "pic" behind it have none, which is why they are listed
        // without a number.
        ASSERT_EQ(w1t::BoxWalk(Tree()), (std::vector<std::string>{"container", "container 0", "text a 1",
                                                                   "container 2", "image", "text pic",
                                                                   "text b 3"}));
        ASSERT_EQ(ch_->interp.pendingImageLoads, 1);
        // A second box of the img's id, with a child of its own, behind the
        // first: both go when the image comes.
        RZ_LMgr_Box_t* first = Placeholder(Tree(), 2);
        ASSERT_NE(first, nullptr);
        RZ_LMgr_ContainerBox_t* twin = RZ_LMgr_ContainerBox_New(0);
        RZ_LMgr_Box_SetProperty(&twin->super, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_Value_Integer(2));
        RZ_LMgr_ContainerBox_AddChild(twin, reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ContainerBox_New(0)));
        RZ_LMgr_ContainerBox_InsertChildAfter(first->parent, &twin->super, first);
    }
    // Reads the handler's field at each call, so a check made after a load was answered sees the
    // tree as it is then.
    RZ_LMgr_Box_t* Tree() { return ch_->super.super.boxTree; }
    // Follows a single path: at each level it goes to the first child that is a container or an
    // image box, and never turns back. That is enough once the image is placed, since the
    // paragraph is the only container on the way and the text "a" is passed over.
    RZ_LMgr_Box_t* ImageBox() {
        for (RZ_LMgr_Box_t* box = Tree(); box;) {
            if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ImageBox_Class)) return box;
            auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
            RZ_LMgr_Box_t* next = nullptr;
            // The class test comes first in the condition, so the cast container is not used for a
            // box of another class. Without a suitable child next stays null and the outer loop
            // ends.
            for (RZ_Uint16 i = 0; RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class) &&
                                  i < RZ_LMgr_ContainerBox_GetChildCount(container) && !next;
                 ++i) {
                RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(container, i);
                if (RZ_Object_IsInstanceOf(child, &RZ_LMgr_ContainerBox_Class) ||
                    RZ_Object_IsInstanceOf(child, &RZ_LMgr_ImageBox_Class))
                    next = child;
            }
            box = next;
        }
        return nullptr;
    }
    RZ_Wml1x_ContentHandler_t* ch_ = nullptr;
};

TEST_F(Wml1xImages, AnImageTakesThePlaceOfEveryBoxOfItsElementWithItsSpacesAndNoBaselineAlignment) {
    ht::LoaderAnswer answer;
    answer.body = kWbmp;
    answer.contentType = 0x21;
    answer.contentTypeText = "image/vnd.wap.wbmp";
    const std::vector<ht::LoaderLoad> loads = ht::Running(root_->loader);
    // With only one load running, the transaction id below can only be that of the image.
    ASSERT_EQ(loads.size(), 1u);
    ht::Answer(root_->loader, loads[0].transactionId, answer);
    // One "image 2" stands for the placeholder, its contents and the twin with its child. Had the
    // twin stayed, a second "container 2" and its child would follow.
    EXPECT_EQ(w1t::BoxWalk(Tree()),
              (std::vector<std::string>{"container", "container 0", "text a 1", "image 2", "text b 3"}));
    EXPECT_EQ(ch_->interp.pendingImageLoads, 0);
    RZ_LMgr_Box_t* image = ImageBox();
    ASSERT_NE(image, nullptr);
    RZ_LMgr_PropertyValue_t v{};
    for (RZ_Uint16 side : {RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_PROP_PADDING_RIGHT}) {
        ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(image, side, &v), RZ_STAT_SUCCESS) << side;
        // The type is masked before it is compared, so other bits kept in the same field do not
        // matter. It also tells which member of the value to read: number for the percentage,
        // integer for pixels.
        EXPECT_EQ(v.type & RZ_CSS_VALUE_TYPE_MASK, RZ_CSS_ValueType_Percentage) << side;
        EXPECT_EQ(v.value.number, 10.0f) << side;
    }
    for (RZ_Uint16 side : {RZ_CSS_PROP_PADDING_TOP, RZ_CSS_PROP_PADDING_BOTTOM}) {
        ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(image, side, &v), RZ_STAT_SUCCESS) << side;
        EXPECT_EQ(v.type & RZ_CSS_VALUE_TYPE_MASK, RZ_CSS_ValueType_Px) << side;
        EXPECT_EQ(v.value.integer, 4) << side;
    }
    // The deck does say align="baseline", but no alignment is stored on the image box for it, so
    // the read must not succeed.
    EXPECT_NE(RZ_LMgr_Box_GetStoredProperty(image, RZ_CSS_PROP_VERTICAL_ALIGN, &v), RZ_STAT_SUCCESS);

    // The element's boxes are gone: a later image of the id is not placed.
    RZ_ImageCH_ContentHandler_t* late = RZ_ImageCH_ContentHandler_NewPlaceholder(&ch_->super.super.super, nullptr, 0);
    ASSERT_NE(late, nullptr);
    // After the refusal the tree still has its five boxes and the late handler was not taken over,
    // so the test deletes it itself.
    EXPECT_EQ(RZ_Wml1x_PlaceImage(ch_, &late->super.super, 2), RZ_STAT_FAILURE);
    EXPECT_EQ(w1t::BoxWalk(Tree()).size(), 5u);
    RZ_Object_Delete(late);
}

TEST_F(Wml1xImages, AFailedImageLeavesItsAltTextAfterTheEmptyImageBox) {
    ht::LoaderAnswer answer;
    answer.loadStatus = RZ_STAT_FAILURE;
    answer.noResponse = true;
    const std::vector<ht::LoaderLoad> loads = ht::Running(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    ht::Answer(root_->loader, loads[0].transactionId, answer);
    // The twin and the placeholder go here too, and the image box now carries id 2. Unlike after a
    // successful load, "pic" stays, directly behind the image box.
    EXPECT_EQ(w1t::BoxWalk(Tree()), (std::vector<std::string>{"container", "container 0", "text a 1", "image 2",
                                                               "text pic", "text b 3"}));
}

}  // namespace

namespace {

TEST_F(Wml1xHandler, TheCardTimerWaitsForTheImagesAndARestoredCardsLoadsDoNotStartItAgain) {
    RZ_Wml1x_ContentHandler_t* ch =
        Open(kUrl,
             "<wml><card id=\"c\" ontimer=\"#d\"><timer value=\"50\"/><p><img src=\"i.wbmp\" alt=\"x\"/></p></card>"
             "<card id=\"d\"><p>d</p></card></wml>",
             w1t::kWmlText);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->interp.pendingImageLoads, 1);
    // The card does have a timer element, so null here means that its start is put off and not
    // that there is nothing to start.
    EXPECT_EQ(RZ_Wml1x_GetTimer(ch), nullptr) << "the image is still loading";
    ht::LoaderAnswer answer;
    answer.body = kWbmp;
    answer.contentType = 0x21;
    answer.contentTypeText = "image/vnd.wap.wbmp";
    const std::vector<ht::LoaderLoad> loads = ht::Running(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    // This answer ends the only pending load, and the count reaching 0 is what lets the card's
    // timer start.
    ht::Answer(root_->loader, loads[0].transactionId, answer);
    EXPECT_EQ(ch->interp.pendingImageLoads, 0);
    EXPECT_NE(RZ_Wml1x_GetTimer(ch), nullptr) << "all loads ended";

    // A restored card's loads ending start nothing: the restore did.
    RZ_Wml1x_TimerDestroy(ch);
    // The task type is set by hand to put the interpreter in the state of a restored card. The
    // timer was destroyed just before, so one started by allLoadsComplete would show up in the
    // last check.
    ch->interp.taskType = RZ_WML_TASK_RESTORE;
    ch->interp.pendingImageLoads = 0;
    EXPECT_EQ(NodeClass(ch)->allLoadsComplete(&ch->super.super.super), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml1x_GetTimer(ch), nullptr);
}

}  // namespace

}  // namespace contenthandler_test
