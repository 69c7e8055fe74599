// The WML history over a real document root's history stack: the entries
// pushed for cards of a deck, the step back, keep-current-only and the URLs
// of the current and previous entries.
#include <gtest/gtest.h>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_text.h"
#include "rz_wml_history.h"
#include "rzx_string.h"
#include "wml_test_support.h"

namespace history_test {

namespace {

using namespace wmlt;

// Works on the root's real stack. Entries lists it from the oldest entry up, with a star on the
// current one, and HostLines records what the host was told.
class WmlHistory : public WmlRootTest {
protected:


    void Load(const std::string& url) { PushPage(url); }


    // Puts status and URL into one string, so a single comparison covers both: "1 " and the URL
    // for a previous entry, "0 <null>" when there is none.
    std::string Prev() {
        RZ_Ucs2* url = nullptr;
        const RZ_Status_t status = RZ_Wml_History_GetPrevUrl(&interp_, &url);
        return std::to_string(status) + " " + Take(url);
    }

};

TEST_F(WmlHistory, PushedCardEntryBecomesCurrentAndAssociated) {
    Load("http://h.test/d.wml");
    // Adds an entry for a card of the deck already loaded; no page is loaded for it.
    ASSERT_EQ(RZ_Wml_History_Push(&interp_, P(U("http://h.test/d.wml#c2")), P(U("http://h.test/d.wml#c2"))),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"http://h.test/d.wml|http://h.test/d.wml", "*http://h.test/d.wml#c2|http://h.test/d.wml#c2"}));
    // The handler must move on to the new entry along with the stack. Both calls have to give the
    // same object, not merely an entry with an equal URL.
    EXPECT_EQ(RZ_HED_ContentHandler_GetAssociatedHistoryEntry(handler_),
              RZ_HED_HistoryStack_GetEntry(Stack(), RZ_HED_HISTORY_CURRENT));
    EXPECT_EQ(Prev(), "1 http://h.test/d.wml");
    RZ_Ucs2* url = nullptr;
    ASSERT_EQ(RZ_Wml_History_GetCurrentResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(url), "http://h.test/d.wml#c2");
    // This call hands out a holder, which the caller frees with RZ_Wml_FreeStringHolder.
    RZ_Wml_StringHolder_t* holder = nullptr;
    ASSERT_EQ(RZ_Wml_History_GetPrevRequestUrl(&interp_, &holder), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(holder->string), "http://h.test/d.wml");
    RZ_Wml_FreeStringHolder(holder);
}

TEST_F(WmlHistory, BackStepsOnceAndOnOneEntryReportsNothing) {
    Load("http://h.test/a.wml");
    // Drops the report of the load, so the check for silence further down speaks only of the
    // failed step.
    HostLines().clear();
    RZ_Wml_StringHolder_t* holder = nullptr;
    // Even when the step fails, the holder is filled, with the URL of the entry that stays
    // current. It therefore has to be freed on failure as well.
    EXPECT_EQ(RZ_Wml_History_Back(&interp_, &holder), RZ_STAT_FAILURE) << "one entry";
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(S(holder->string), "http://h.test/a.wml");
    RZ_Wml_FreeStringHolder(holder);
    EXPECT_EQ(Prev(), "0 <null>") << "no previous entry on a stack of one";
    // The invalid start value shows that the failing call itself writes null, so a caller can test
    // the pointer afterwards.
    RZ_Wml_StringHolder_t* none = reinterpret_cast<RZ_Wml_StringHolder_t*>(1);
    EXPECT_EQ(RZ_Wml_History_GetPrevRequestUrl(&interp_, &none), RZ_STAT_FAILURE);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(HostLines().empty()) << "the failed step back reports nothing";

    HostLines().clear();
    Load("http://h.test/b.wml");
    // The holder is optional: null is accepted from a caller that does not want the URL.
    EXPECT_EQ(RZ_Wml_History_Back(&interp_, nullptr), RZ_STAT_SUCCESS);
    // Going back only moves the current mark; the entry of b.wml stays on the stack above it.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*http://h.test/a.wml|http://h.test/a.wml",
                                                   "http://h.test/b.wml|http://h.test/b.wml"}));
    ASSERT_EQ(HostLines().size(), 2u);
    // rfind with position 0 tests for a prefix, as the rest of the line is not compared.
    EXPECT_EQ(HostLines()[0].rfind("pushHistory", 0), 0u);
    EXPECT_EQ(HostLines()[1], "host back") << "reported once, for the step that was made";
}

TEST_F(WmlHistory, KeepCurrentOnlyLeavesTheCurrentEntry) {
    RZ_Wml_History_KeepCurrentOnly(&interp_);  // an empty stack: nothing happens
    EXPECT_TRUE(Entries().empty());
    for (const char* url : {"http://h.test/1", "http://h.test/2", "http://h.test/3"}) Load(url);
    // Steps from 3 back to 2, so there is an entry on each side of the current one. Both must go,
    // not just the older ones.
    ASSERT_EQ(RZ_HED_HistoryStack_SetCurrent(Stack(), RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    RZ_Wml_History_KeepCurrentOnly(&interp_);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*http://h.test/2|http://h.test/2"}));
}

// The host hears of the entries whose pages landed (a failed load's entry
// is pushed untold by the document root): the WML step back over such an
// entry is no step of the host's, and keeping the current entry only tells
// the host of it again after the clear when it had heard of it before.
TEST_F(WmlHistory, TheHostHearsOnlyOfEntriesItWasToldOf) {
    // Pushes an entry the way a failed load leaves it: on the stack and current, but without a
    // report to the host. The same text serves as request and response URL, so Entries shows it
    // twice.
    auto pushUntold = [&](const std::string& url) {
        const std::u16string text = U(url);
        RZ_Text_Abstract_t* t = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(P(text)), text.size(), RZ_TEXT_TERMINATED);
        RZ_HED_HistoryEntry_t* entry =
            RZ_HED_HistoryEntry_New(RZ_HED_UrlRequest_New(t, 0, nullptr, nullptr, 0, 0), RZ_HED_UrlResponse_New(t));
        RZ_Object_Delete(t);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(RZ_HED_HistoryStack_PushEntryUntold(Stack(), entry), RZ_STAT_SUCCESS);
    };
    Load("http://h.test/a.wml");
    pushUntold("http://h.test/failed.wml");
    HostLines().clear();
    // The WML stack moves from failed.wml to a.wml, but the host still stands on a.wml, so a
    // report would take it one page too far.
    EXPECT_EQ(RZ_Wml_History_Back(&interp_, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*http://h.test/a.wml|http://h.test/a.wml",
                                                   "http://h.test/failed.wml|http://h.test/failed.wml"}));
    EXPECT_TRUE(HostLines().empty()) << "back over the failed entry";

    Load("http://h.test/b.wml");
    HostLines().clear();
    // The host knows b.wml. The clear wipes its whole list, so b.wml has to be pushed to it again.
    RZ_Wml_History_KeepCurrentOnly(&interp_);
    ASSERT_EQ(HostLines().size(), 2u);
    EXPECT_EQ(HostLines()[0], "clearHistory");
    EXPECT_EQ(HostLines()[1].rfind("pushHistory", 0), 0u) << "told again after the clear";
    pushUntold("http://h.test/failed2.wml");
    HostLines().clear();
    // This time the current entry was never reported. It stays on the stack, yet the host gets
    // only the clear.
    RZ_Wml_History_KeepCurrentOnly(&interp_);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*http://h.test/failed2.wml|http://h.test/failed2.wml"}));
    EXPECT_EQ(HostLines(), (std::vector<std::string>{"clearHistory"}));
}

TEST_F(WmlHistory, ResponseUrlIsAnOwnedCopy) {
    RZ_Ucs2* url = reinterpret_cast<RZ_Ucs2*>(1);
    // No URL stored yet is not an error: the call succeeds and writes null over the invalid start
    // value.
    EXPECT_EQ(RZ_Wml_History_GetResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(url, nullptr) << "none after set-up";
    std::u16string text = U("http://h.test/d.wml#c");
    ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(text)), RZ_STAT_SUCCESS);
    // Changes the caller's buffer after the call. The unchanged URL below proves that the
    // interpreter stored a copy, so callers may reuse or free their string.
    text[0] = 'X';
    ASSERT_EQ(RZ_Wml_History_GetResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(url), "http://h.test/d.wml#c");
    // The stored response URL is separate from the history: with an empty stack this still
    // succeeds and gives null, not the URL set above.
    EXPECT_EQ(RZ_Wml_History_GetCurrentResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(url, nullptr) << "no entry";
}

}  // namespace

}  // namespace history_test
