// The access check of a newly loaded deck and the scan of its meta
// elements, over decks compiled by xml2wbxml and converted from text, with
// the previous page in a real document root's history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_text.h"
#include "rzx_wml_access.h"
#include "wml_test_support.h"

namespace deck_access_test {

namespace {

using namespace wmlt;

// Fixture for the access check, which depends on two separate things: the deck loaded into interp_
// and the pages on the root's history stack. A test sets up both itself, the deck through
// LoadCompiled or LoadText and the stack through History.
class WmlDeckAccess : public WmlRootTest {
protected:

    // The previous page and the deck's own entry on the history stack;
    // none: the deck is the first page.
    void History(const char* previous, const std::string& deck) {
        // Without emptying the stack, entries of the case before would lie under the new ones, and
        // a first page case would find a previous page after all.
        RZ_HED_HistoryStack_DeleteAll(Stack());
        // The order matters: the deck goes on last and becomes the current entry, with the
        // previous page directly below it. A null previous is skipped, which leaves the deck alone
        // on the stack.
        for (const char* url : {previous, deck.c_str()})
            if (url) PushPage(url);
    }

};

// An empty string leaves out the head element itself, so a deck with a head that has no children
// cannot be built here.
std::string Deck(const std::string& head) {
    return "<wml>" + (head.empty() ? std::string() : "<head>" + head + "</head>") + "<card id=\"c\"><p>x</p></card></wml>";
}

TEST_F(WmlDeckAccess, TheAccessElementDecidesWhoMayComeToTheDeck) {
    const std::string deckUrl = "http://www.example.com/deck.wml";
    struct Case {
        const char* what;
        const char* head;      // null: no head
        const char* previous;  // null: first page
        RZ_Status_t expected;
    };
    const Case cases[] = {
        {"no head", nullptr, "http://other.org/", RZ_STAT_SUCCESS},
        {"no access element", "<meta name=\"a\" content=\"b\"/>", "http://other.org/", RZ_STAT_SUCCESS},
        {"same host", "<access/>", "http://www.example.com/a/b.wml", RZ_STAT_SUCCESS},
        {"other host", "<access/>", "http://other.org/a.wml", RZ_STAT_FAILURE},
        {"first page", "<access/>", nullptr, RZ_STAT_FAILURE},
        {"parent domain", "<access domain=\"example.com\"/>", "http://shop.example.com/x.wml", RZ_STAT_SUCCESS},
        {"a name that only ends alike", "<access domain=\"example.com\"/>", "http://badexample.com/x.wml",
         RZ_STAT_FAILURE},
        {"within the path", "<access domain=\"example.com\" path=\"/shop\"/>", "http://www.example.com/shop/cart.wml",
         RZ_STAT_SUCCESS},
        {"outside the path", "<access domain=\"example.com\" path=\"/shop\"/>", "http://www.example.com/news/a.wml",
         RZ_STAT_FAILURE},
        {"the first access element counts", "<meta name=\"a\" content=\"b\"/><access/><access domain=\"other.org\"/>",
         "http://www.example.com/a.wml", RZ_STAT_SUCCESS},
    };
    // The expected results do not depend on how the deck was made, so one table serves both forms.
    for (bool compiled : {true, false}) {
        for (const Case& c : cases) {
            const std::string text = c.head ? Deck(c.head) : "<wml><card id=\"c\"><p>x</p></card></wml>";
            ASSERT_NE(compiled ? LoadCompiled(text) : LoadText(text), nullptr) << c.what;
            History(c.previous, deckUrl);
            EXPECT_EQ(RZ_Wml_CheckDeckAccess(&interp_, P(U(deckUrl))), c.expected)
                << c.what << (compiled ? " (compiled)" : " (text)");
        }
    }
}

TEST_F(WmlDeckAccess, TheDomainMayComeFromAVariable) {
    // Attribute values are read with the variables (a deck converted from
    // text scans them for references).
    ASSERT_NE(LoadText(Deck("<access domain=\"$(d)\"/>")), nullptr);
    // The previous page stays the same for both checks below, so only the value of d can change
    // the result.
    History("http://shop.example.com/x.wml", "http://www.example.com/deck.wml");
    ASSERT_EQ(Set("d", "example.com"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_CheckDeckAccess(&interp_, P(U("http://www.example.com/deck.wml"))), RZ_STAT_SUCCESS);
    // The deck is not loaded again: with d changed, shop.example.com no longer lies in the domain.
    // The attribute is therefore resolved at each check and not once at load.
    ASSERT_EQ(Set("d", "other.org"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_CheckDeckAccess(&interp_, P(U("http://www.example.com/deck.wml"))), RZ_STAT_FAILURE);
}

TEST_F(WmlDeckAccess, WithoutADeckOrAMalformedDeckUrl) {
    // These two calls need an interpreter without a deck, so they come before the load. The access
    // check lets the page through, while the meta scan reports failure.
    EXPECT_EQ(RZ_Wml_CheckDeckAccess(&interp_, P(U("http://h.test/d.wml"))), RZ_STAT_SUCCESS) << "no decoder";
    EXPECT_EQ(RZ_Wml_ScanDeckMeta(&interp_), RZ_STAT_FAILURE) << "no decoder";
    // No domain attribute: the host of a URL without one.
    ASSERT_NE(LoadCompiled(Deck("<access/>")), nullptr);
    History("http://h.test/a.wml", "d.wml");
    // The relative d.wml has no host that could stand in for the missing domain. Either error
    // status will do; what matters is that access is not granted.
    const RZ_Status_t status = RZ_Wml_CheckDeckAccess(&interp_, P(U("d.wml")));
    EXPECT_TRUE(status == RZ_STAT_BAD_URL || status == RZ_STAT_FAILURE) << status;
}

TEST_F(WmlDeckAccess, TheMetaScanWalksTheHead) {
    struct Case {
        const char* what;
        const char* head;
        RZ_Status_t expected;
    };
    // A missing head and an empty one differ: without a head there is nothing to scan and the call
    // fails, while a head without metas counts as scanned.
    const Case cases[] = {
        {"no head", nullptr, RZ_STAT_FAILURE},
        {"empty head", "", RZ_STAT_SUCCESS},
        {"two metas among others",
         "<meta http-equiv=\"Cache-Control\" content=\"max-age=0\"/><access/>"
         "<meta name=\"author\" content=\"x\" scheme=\"s\"/>",
         RZ_STAT_SUCCESS},
    };
    for (const Case& c : cases) {
        // The markup is written out here because Deck would drop the empty head and turn the
        // second case into the first.
        std::string text = "<wml><card id=\"c\"><p>x</p></card></wml>";
        if (c.head) text = "<wml><head>" + std::string(c.head) + "</head><card id=\"c\"><p>x</p></card></wml>";
        ASSERT_NE(LoadText(text), nullptr) << c.what;
        EXPECT_EQ(RZ_Wml_ScanDeckMeta(&interp_), c.expected) << c.what;
    }
}

}  // namespace

}  // namespace deck_access_test
