// Navigation inside a deck whose owner sits under a real document root:
// the entries a jump pushes on the root's history stack, prev within the
// deck, the new context's history, and the processing phases a chain of
// jumps leaves behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlresponse.h"
#include "http_header_fields.h"
#include "rz_hed_header.h"
#include "test_loader_client.h"
#include "rz_text.h"
#include "rz_wml_history.h"
#include "rz_wml_nav.h"
#include "rz_wml_task.h"
#include "rzx_string.h"
#include "wml_test_support.h"

namespace treenav_test {

namespace {

using namespace wmlt;

// The recording tables answer for the owner they are given; here the owner
// is the content handler, so the calls are passed on to the fixture's.
RecordingApi* g_recording = nullptr;
// The entries are matched to the fields by position, so their order has to follow the struct. The
// owner argument is ignored in every function, and g_recording has to be set before any of them is
// called.
const RZ_Wml_DisplayApi_t kDisplay{
    [](void*) { return g_recording->display.startCard(g_recording); },
    [](void*) { return g_recording->display.endCard(g_recording); },
    [](void*) { return g_recording->display.clearCard(g_recording); },
    [](void*, RZ_Uint16 type, RZ_Wml_Element_t* e) { return g_recording->display.addElement(g_recording, type, e); },
    [](void*) { return g_recording->display.intrinsicEventHook(g_recording); },
    [](void*, RZ_Int16 id, RZ_Uint8* s) { return g_recording->display.getOptionState(g_recording, id, s); },
    [](void*, RZ_Int16 id, RZ_Uint8 s) { return g_recording->display.setOptionState(g_recording, id, s); },
    [](void*) { return g_recording->display.cardEnteredHook(g_recording); }};
// Filled by position like the display table, and with the same need for g_recording.
const RZ_Wml_TimerApi_t kTimer{
    [](void*, RZ_Uint16 t) { return g_recording->timer.create(g_recording, t); },
    [](void*, RZ_Uint16* t) { return g_recording->timer.read(g_recording, t); },
    [](void*) { return g_recording->timer.destroy(g_recording); },
    [](void*) { return g_recording->timer.resume(g_recording); },
    [](void*) { return g_recording->timer.pause(g_recording); },
    [](void*, RZ_Uint8* r) { return g_recording->timer.isRunning(g_recording, r); }};
const RZ_Wml_Api_t kApi{&kDisplay, &kTimer};

// Fixture with a document root, so that a jump also changes a real history stack and the root's
// processing depth. The decks and the recording work as in the other fixtures.
class WmlTreeNav : public WmlRootTest {
protected:
    // gtest makes a new fixture object for each test, so the global has to be pointed at the
    // current api_ every time. Both assignments come before a deck is loaded, as later display and
    // timer calls go through them.
    void SetUp() override {
        WmlRootTest::SetUp();
        g_recording = &api_;
        interp_.wml_api = &kApi;
    }


    // The deck loaded as the document root records it, and its card URL.
    void Open(const std::string& url, const std::string& deck) {
        // The deck is loaded before its page is recorded, and a failure here leaves the helper
        // without adding an entry.
        ASSERT_TRUE(LoadCompiled(deck));
        Record(url);
    }
    // The entry of a load of the URL, which becomes the card's URL.
    void Record(const std::string& url) {
        // The stack entry and the card URL are set as a pair. If they differed, a step back and a
        // relative target would start from different pages.
        PushPage(url);
        const std::u16string text = U(url);
        ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(text)), RZ_STAT_SUCCESS);
        api_.TakeLog();
    }


    std::string CardName() {
        RZ_Ucs2* name = nullptr;
        if (RZ_Wml_Decoder_GetCardName(interp_.decoder, &name) != RZ_STAT_SUCCESS) return "<none>";
        return Take(name);
    }

};

// c1 leads to c2 by a link, and c2 leads back by a prev that carries a setvar, so one deck serves
// for both directions.
const char* const kDeck =
    "<wml><card id=\"c1\"><p><a href=\"#c2\">two</a></p></card>"
    "<card id=\"c2\"><do type=\"prev\"><prev><setvar name=\"back\" value=\"yes\"/></prev></do><p>two</p></card></wml>";

TEST_F(WmlTreeNav, AJumpToAFragmentPushesOneEntryAndPrevStepsBack) {
    Open("http://h.test/d.wml", kDeck);
    const RZ_Wml_Element_t link = Find(Card(), RZ_WML_ELEM_A);
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &link), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    // The star marks the current entry. The first entry comes from opening the page; the jump adds
    // the second one with the fragment in its URL.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"http://h.test/d.wml|http://h.test/d.wml",
                                                   "*http://h.test/d.wml#c2|http://h.test/d.wml#c2"}));
    // The content handler keeps its own pointer to an entry, and a jump has to move that along
    // with the stack.
    EXPECT_EQ(RZ_HED_ContentHandler_GetAssociatedHistoryEntry(handler_),
              RZ_HED_HistoryStack_GetEntry(Stack(), RZ_HED_HISTORY_CURRENT));
    // A depth of 0 means that each processing phase opened for the jump was closed again.
    EXPECT_EQ(root_->processingDepth, 0);

    // The prev do: back to c1 within the deck, entered backward with its
    // setvar committed, the history one step back.
    const RZ_Wml_Element_t prevDo = Find(Card(), RZ_WML_ELEM_DO);
    // Emptied so that the endCard found below belongs to the step back.
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &prevDo), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c1");
    EXPECT_EQ(Get("back"), "yes");
    // The index goes from 1 to 0.
    EXPECT_EQ(Stack()->currentIndex, 0);
    RZ_Ucs2* url = nullptr;
    ASSERT_EQ(RZ_Wml_History_GetResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    // The URL is that of the first entry and has no fragment, although the card shown is c1.
    EXPECT_EQ(Take(url), "http://h.test/d.wml");
    const std::vector<std::string> log = api_.TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "endCard");
    EXPECT_EQ(root_->processingDepth, 0);
}

TEST_F(WmlTreeNav, ANewContextKeepsOnlyTheCurrentEntry) {
    Open("http://h.test/a.wml", kDeck);
    // Opening a second page leaves two entries on the stack, with d.wml as the current one.
    Open("http://h.test/d.wml", kDeck);
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_NewContext(&interp_), RZ_STAT_SUCCESS);
    // The entry of a.wml is gone and d.wml stays, so there is nothing left to step back to.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*http://h.test/d.wml|http://h.test/d.wml"}));
    EXPECT_EQ(Get("x"), "<unset>");
}

TEST_F(WmlTreeNav, AStoppedChainOfJumpsLeavesNoProcessingPhaseOpen) {
    Open("http://h.test/d.wml#c1", "<wml><card id=\"c1\" onenterforward=\"#c1\"><p>t</p></card></wml>");
    // The chain is cut off by the limit on entry events, which leaves several jumps nested inside
    // each other to be unwound with an error.
    EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_WML_BAD_DECK);
    // The phases have to be closed on the error path as well; a depth left above 0 would make the
    // root look busy for good.
    EXPECT_EQ(root_->processingDepth, 0);
    // The refused chain has pushed entries on its way, and their number has to stay within the
    // capacity of the stack.
    EXPECT_LE(RZ_HED_HistoryStack_GetCount(Stack()), RZ_HED_HISTORY_CAPACITY);
}

// An owner that keeps the saved variable context, as the WML content
// handler does.
RZ_HED_Context_t* g_saved = nullptr;
// The interpreter's browser_app is an untyped pointer to its owner, which in this fixture is a
// document node.
RZ_HED_DocumentNode_t* SavingNode(RZ_Wml_Interp_t* interp) {
    return static_cast<RZ_HED_DocumentNode_t*>(interp->browser_app);
}
// The address of the slot is returned, so that the interpreter can both store a context in it and
// clear it. The argument is ignored: all interpreters share the one slot.
RZ_HED_Context_t** SavedSlot(RZ_Wml_Interp_t*) { return &g_saved; }
const RZ_Wml_OwnerServices_t kSavingOwner{SavingNode, SavedSlot};

TEST_F(WmlTreeNav, ARestoreBringsBackTheVariablesOfTheLastJump) {
    // The services are installed without naming an interpreter, so they apply beyond this test and
    // are set back to null at its end.
    RZ_Wml_SetOwnerServices(&kSavingOwner);
    Open("http://h.test/d.wml", "<wml><card id=\"c1\"><timer value=\"20\"/><p>one</p></card>"
                                "<card id=\"c2\"><p>two</p></card></wml>");
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    // x is 1 at the time of the jump, and that is the value saved for the restore.
    EXPECT_EQ(RZ_Wml_NavigateInDeck(&interp_, RZ_WML_TASK_GO, false, P(U("http://h.test/d.wml#c2"))),
              RZ_STAT_SUCCESS);
    ASSERT_NE(g_saved, nullptr) << "made from the variables";
    // Changed after the jump, so that x reads 1 again only if the saved variables have really
    // replaced the present ones.
    ASSERT_EQ(Set("x", "2"), RZ_STAT_SUCCESS);
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_NavigateInDeck(&interp_, RZ_WML_TASK_RESTORE, true, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("x"), "1");
    // The saved context is used up by the restore, so the slot is empty again for the next jump.
    EXPECT_EQ(g_saved, nullptr) << "dropped";
    EXPECT_EQ(CardName(), "c1") << "no URL: the first card";
    const std::vector<std::string> log = api_.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "endCard"), log.end());
    // One entry is from opening the page and one from the jump to c2.
    EXPECT_EQ(Entries().size(), 2u) << "a restore pushes nothing";
    RZ_Wml_SetOwnerServices(nullptr);
}

TEST_F(WmlTreeNav, ADeckWhoseAccessElementRefusesItKeepsTheDeckBefore) {
    Open("http://h.test/d.wml", kDeck);
    // The pointer is kept so that the test can tell the old decoder from a new one that happens to
    // hold a similar deck.
    RZ_Wml_Decoder_t* before = interp_.decoder;
    const std::u16string url = U("http://h.test/locked.wml");
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(P(url)), url.size(), RZ_TEXT_TERMINATED);
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(text);
    RZ_Object_Delete(text);
    RZ_HED_UrlResponse_SetCharset(response, RZ_CHARSET_UTF_8);
    // The response is handled as the result of a go, so the task type has to say so before it is
    // processed.
    interp_.taskType = RZ_WML_TASK_GO;
    // Opened first: no previous entry to refer from.
    EXPECT_EQ(RZ_Wml_ProcessDeckResponse(
                  &interp_,
                  HeapBuffer(CompileDeck("<wml><head><access domain=\"h.test\"/></head><card id=\"k\"><p>k</p>"
                                         "</card></wml>")),
                  0, response),
              RZ_STAT_WML_ACCESS_DENIED);
    // The same pointer shows that the decoder was not replaced and put back: the check comes
    // before the deck is taken over.
    EXPECT_EQ(interp_.decoder, before);
    EXPECT_EQ(CardName(), "c1");
    RZ_Object_Delete(response);
}

TEST_F(WmlTreeNav, TheRequestsOfGoTasks) {
    // From here on the loader's client is the test's own, and the loads it was asked to start can
    // be read back with ht::Started.
    ht::TestLoaderClient* client = ht::UseTestLoaderClient(root_->loader);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(LoadText(DeckText(
        "<wml><card id=\"c1\"><p>"
        "<anchor>a<go href=\"other.wml\"><postfield value=\"nameless\"/><postfield name=\"a\" value=\"1\"/></go>"
        "</anchor>"
        "<anchor>b<go href=\"d.wml#c1\" method=\"post\"><postfield name=\"a\" value=\"1\"/></go></anchor>"
        "<anchor>c<go href=\"d.wml#c1\" method=\"post\" cache-control=\"no-cache\">"
        "<postfield name=\"a\" value=\"1\"/></go></anchor>"
        "<anchor>d<go href=\"#c1\"/></anchor></p></card></wml>")));
    // The targets d.wml#c1 and #c1 name this very page, which is what makes them the same deck.
    // other.wml resolves to its neighbour.
    Record("http://h.test/d.wml");
    ASSERT_GE(RZ_Wml_Decoder_GetVersion(interp_.decoder), 2) << "WBXML 1.2 or later";
    // The four anchors are siblings in one paragraph, so stepping from the last one found reaches
    // them all. The address of back() is taken anew in each round, because push_back may move the
    // vector's elements.
    std::vector<RZ_Wml_Element_t> anchors{Find(Card(), RZ_WML_ELEM_ANCHOR)};
    for (RZ_Wml_Element_t next; RZ_Wml_Decoder_GetNextSibling(interp_.decoder, &anchors.back(), &next);)
        anchors.push_back(next);
    ASSERT_EQ(anchors.size(), 4u);
    // The first load starts; the root replaces it, so each later one waits
    // as the root's pending request.
    const auto request = [&](size_t i) {
        EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[i]), RZ_STAT_SUCCESS);
        RZ_HED_UrlRequest_t* pending = root_->pendingRequest;
        if (!pending) return std::string("<none>");
        return S(RZ_HED_UrlRequest_GetRawUrl(pending)) + " m=" + std::to_string(RZ_HED_UrlRequest_GetMethod(pending)) +
               " c=" + std::to_string(RZ_HED_UrlRequest_GetCacheMode(pending)) +
               " body=" + (RZ_HED_UrlRequest_GetBody(pending) ? "yes" : "no");
    };
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[0]), RZ_STAT_SUCCESS);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    // Another deck: the fields as a query (a postfield without name adds
    // nothing).
    EXPECT_EQ(loads[0].url, "http://h.test/other.wml?a=1");
    EXPECT_EQ(loads[0].method, 0);
    EXPECT_EQ(loads[0].cacheMode, 0u);
    // A post to the same deck reloads it without fields, unless no-cache
    // asks for them.
    EXPECT_EQ(request(1), "http://h.test/d.wml#c1 m=0 c=0 body=no");
    // The same go with no-cache keeps its post and its field, and the cache mode changes from 0 to
    // 3.
    EXPECT_EQ(request(2), "http://h.test/d.wml#c1 m=1 c=3 body=yes");
    // A jump to a card loads nothing.
    RZ_HED_UrlRequest_t* before = root_->pendingRequest;
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[3]), RZ_STAT_SUCCESS);
    // The pointer is still the request of the anchor before, so the jump has neither replaced nor
    // cancelled it.
    EXPECT_EQ(root_->pendingRequest, before);
    EXPECT_EQ(ht::Started(root_->loader).size(), 1u);
}

// Collects just the Referer lines, so that other headers do not disturb the comparison. A null
// request or one without a header gives an empty list.
std::vector<std::string> HeaderLines(RZ_HED_UrlRequest_t* request) {
    std::vector<std::string> out;
    HTTP_Headers* list = nullptr;
    RZ_HED_Header_t* header = request ? RZ_HED_UrlRequest_GetHeader(request) : nullptr;
    if (header) RZ_HED_Header_GetHeaderList(header, &list);
    for (HTTP_ListNode* n = list ? HTTP_List_Head(list) : nullptr; n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        // The line is built from its length and does not rely on a terminating zero.
        const std::string text(reinterpret_cast<const char*>(line->data), line->length);
        if (text.rfind("Referer", 0) == 0) out.push_back(text);
    }
    return out;
}

TEST_F(WmlTreeNav, SendrefererGivesTheRelativeFormOnTheSameHostAndTheAbsoluteOneElsewhere) {
    ht::UseTestLoaderClient(root_->loader);
    ASSERT_TRUE(LoadText(DeckText("<wml><card id=\"c1\"><p>"
                                  "<anchor>e<go href=\"http://other.test/x.wml\" sendreferer=\"true\"/></anchor>"
                                  "<anchor>f<go href=\"e.wml\" sendreferer=\"true\"/></anchor>"
                                  "<anchor>g<go href=\"e.wml\"/></anchor></p></card></wml>")));
    // The page lies in a directory and has a fragment, so the test can see how both are treated in
    // the Referer.
    Record("http://h.test/dir/d.wml#c1");
    std::vector<RZ_Wml_Element_t> anchors{Find(Card(), RZ_WML_ELEM_ANCHOR)};
    for (RZ_Wml_Element_t next; RZ_Wml_Decoder_GetNextSibling(interp_.decoder, &anchors.back(), &next);)
        anchors.push_back(next);
    ASSERT_EQ(anchors.size(), 3u);
    // The first load starts; the later ones wait as the root's pending request.
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[2]), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[0]), RZ_STAT_SUCCESS);
    // The other host gets the full URL of the page, with the fragment #c1 cut off.
    EXPECT_EQ(HeaderLines(root_->pendingRequest), (std::vector<std::string>{"Referer: http://h.test/dir/d.wml"}));
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[1]), RZ_STAT_SUCCESS);
    // e.wml resolves into the same directory as the page, so the relative form is down to the file
    // name.
    EXPECT_EQ(HeaderLines(root_->pendingRequest), (std::vector<std::string>{"Referer: d.wml"}));
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[2]), RZ_STAT_SUCCESS);
    // The same target as before, but its go has no sendreferer, so the header must not be carried
    // over from the earlier request.
    EXPECT_TRUE(HeaderLines(root_->pendingRequest).empty()) << "none without sendreferer";
}

TEST_F(WmlTreeNav, AScriptsGoWithAHeaderIsAPostThatLoadsEvenForTheSameDeck) {
    ht::UseTestLoaderClient(root_->loader);
    Open("http://h.test/d.wml#c1", kDeck);
    // A header is handed over along with the target. An empty one is enough, since its presence
    // alone decides how the go is made.
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, RZ_Str_CvtFromAscii("other.wml"), nullptr,
                                  reinterpret_cast<RZ_HED_Header_t*>(RZ_HED_HttpHeader_New(nullptr, 0, 0))),
              RZ_STAT_SUCCESS);
    // Setting the go loads nothing yet; it is run here, once the script has ended with success.
    EXPECT_EQ(RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS), RZ_STAT_SUCCESS);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, "http://h.test/other.wml");
    // No method was asked for: the header alone makes the request a post.
    EXPECT_EQ(loads[0].method, 1);
    EXPECT_EQ(interp_.pendingGoHeader, nullptr) << "handed on";

    // Without a header this target would be a jump within the deck, as the link to #c2 in the
    // first test is.
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, RZ_Str_CvtFromAscii("#c2"), nullptr,
                                  reinterpret_cast<RZ_HED_Header_t*>(RZ_HED_HttpHeader_New(nullptr, 0, 0))),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS), RZ_STAT_SUCCESS);
    // The load of other.wml has already been started, so this request waits at the root.
    ASSERT_NE(root_->pendingRequest, nullptr);
    EXPECT_EQ(S(RZ_HED_UrlRequest_GetRawUrl(root_->pendingRequest)), "http://h.test/d.wml#c2");
    EXPECT_EQ(RZ_HED_UrlRequest_GetMethod(root_->pendingRequest), 1);
    EXPECT_EQ(CardName(), "c1") << "no jump";
}

}  // namespace

}  // namespace treenav_test
