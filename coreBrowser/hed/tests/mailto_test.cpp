// Mailto URLs parsed into the message editor's record: recipients before
// and after the '?', the copy recipient and body whatever their case, the
// last other parameter kept whole, and the URLs refused with their status;
// wtai URLs always handed on.
#include <gtest/gtest.h>

#include <string>

#include "hed_test_support.h"
#include "rz_hed_loader.h"
#include "rz_hed_mailto.h"

namespace mailto_test {

namespace {

class HedMailto : public bt::BrowserLeakTest {};

// A field as UTF-8, "-" when absent.
std::string F(const RZ_Ucs2* field) { return field ? bt::S(field) : "-"; }

TEST_F(HedMailto, ParsedRecordsAndRefusals) {
    struct Case {
        const char16_t* url;
        RZ_Status_t status;
        const char* to;
        const char* cc;
        const char* body;
        const char* other;
    };
    const Case cases[] = {
        {u"mailto:pat", 1, "pat", "-", "-", "-"},
        {u"mailto:pat?subject=Hi&body=Hello%20there", 1, "pat", "-", "Hello there", "subject=Hi"},
        {u"mailto:?TO=pat&CC=lee", 1, "pat", "lee", "-", "-"},
        {u"MAILTO:Pat@Host?Body=x&bOdY=y", 1, "Pat@Host", "-", "y", "-"},  // met again: replaced
        {u"mailto:pat?to=lee", 1, "lee", "-", "-", "-"},                 // to= replaces the recipient
        {u"mailto:pat?a=1&b=2", 1, "pat", "-", "-", "b=2"},               // the last one is kept
        {u"mailto:pat?x&cc=", 1, "pat", "", "-", "x"},
        {u"mailto:pat?", 1, "pat", "-", "-", "-"},
        {u"mailto:pat%3Fa=1", 1, "pat", "-", "-", "a=1"},  // an escaped '?' counts once unescaped
        {u"mailto:", 17, nullptr, nullptr, nullptr, nullptr},            // nothing after the colon
        {u"mailto:pat&lee", 0, nullptr, nullptr, nullptr, nullptr},      // '&' without '?'
        {u"mailto:a?b?c", 0, nullptr, nullptr, nullptr, nullptr},        // two '?'
        {u"mailto:pat?body=%C3%A9", 0, nullptr, nullptr, nullptr, nullptr},  // decodes past ASCII
        // The URL parser refuses raw characters past ASCII and a '%' without
        // two hexadecimal digits before anything is unescaped.
        {u"mailto:p\u00e9t", 17, nullptr, nullptr, nullptr, nullptr},
        {u"mailto:pat%7", 17, nullptr, nullptr, nullptr, nullptr},
        {u"mailto:pat%zz", 17, nullptr, nullptr, nullptr, nullptr},
        {u"mailto:pat%7F", 1, "pat\x7f", "-", "-", "-"},                 // the last ASCII character
        {u"mailto:pat%80", 0, nullptr, nullptr, nullptr, nullptr},       // the first past it
        {u"pat@host", 10, nullptr, nullptr, nullptr, nullptr},           // no scheme
    };
    for (const Case& c : cases) {
        RZ_HED_MailtoRecord_t* record = reinterpret_cast<RZ_HED_MailtoRecord_t*>(1);
        const std::string url = bt::S(std::u16string(c.url));
        EXPECT_EQ(RZ_HED_Mailto_Parse(bt::P(c.url), &record), c.status) << url;
        if (c.status != RZ_STAT_SUCCESS) {
            EXPECT_EQ(record, nullptr) << url;
            continue;
        }
        ASSERT_NE(record, nullptr) << url;
        EXPECT_EQ(F(record->to), c.to) << url;
        EXPECT_EQ(F(record->cc), c.cc) << url;
        EXPECT_EQ(F(record->body), c.body) << url;
        EXPECT_EQ(F(record->otherParameter), c.other) << url;
        RZ_HED_Mailto_DeleteRecord(record);
    }
}

TEST_F(HedMailto, AUrlThatDoesNotParseIsRefusedWith17AndNothingIsLeft) {
    RZ_HED_MailtoRecord_t* record = nullptr;
    EXPECT_EQ(RZ_HED_Mailto_Parse(bt::P(u"mailto:a b#c#d"), &record), RZ_STAT_BAD_URL);
    EXPECT_EQ(record, nullptr);
    // A dispatcher hands on only what parses; the page hears the parse's
    // status and nothing is sent.
    EXPECT_EQ(RZ_HED_UJXMailtoDispatcher_Dispatch(&RZ_HED_UJXMailtoDispatcher, bt::P(u"mailto:a?b?c")),
              RZ_STAT_FAILURE);
}

TEST_F(HedMailto, EveryWtaiUrlIsHandedOnWhateverItsFunction) {
    // Without the browser application's WTA interface nothing is sent, and
    // the page still hears that the URL was handed on.
    for (const char16_t* url : {u"wtai://wp/mc;12345", u"wtai://wp/sd;9", u"wtai://wp/ap;1;n", u"wtai://x/unknown",
                                u"wtai:"})
        EXPECT_EQ(RZ_HED_UJXWtaiDispatcher_Dispatch(&RZ_HED_UJXWtaiDispatcher, bt::P(url)), RZ_STAT_LOAD_CANCELLED)
            << bt::S(std::u16string(url));
}

}  // namespace

}  // namespace mailto_test
