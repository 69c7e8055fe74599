// The access check of a newly loaded deck and the scan of its meta
// elements, over test decks of the WML decoder stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rzx_wml_access.h"

namespace {

using bt::U;

class WmlDeckAccess : public bt::BrowserLeakTest {};

constexpr RZ_Uint8 kTemplate = 0x3B;
// A token that is neither access nor meta, for a child the scan has to pass over.
constexpr RZ_Uint8 kText = 1;

// A null argument leaves the attribute out altogether, which is not the same as giving it an empty
// value.
RZ_Wml_Node_t Access(const char* domain, const char* path) {
    RZ_Wml_Node_t node{RZ_WML_TOKEN_ACCESS, {}, {}};
    if (domain) node.attributes.push_back({RZ_WML_ATTR_DOMAIN, domain});
    if (path) node.attributes.push_back({RZ_WML_ATTR_PATH, path});
    return node;
}

// The access element is tested against the page the user comes from. Without a domain attribute
// the deck's own host is the domain, and without an access element any previous page will do.
TEST_F(WmlDeckAccess, TheAccessElementDecidesWhoMayComeToTheDeck) {
    const RZ_Wml_Node_t meta{RZ_WML_TOKEN_META, {{RZ_WML_ATTR_NAME, "a"}}, {}};
    struct Case {
        const char* what;
        bool hasHead;
        std::vector<RZ_Wml_Node_t> head;
        const char* previous;  // null: first page
        const char* deck;
        RZ_Status_t expected;
    };
    const Case cases[] = {
        {"no head", false, {}, "http://other.org/", "http://www.example.com/deck.wml", RZ_STAT_SUCCESS},
        {"no access element", true, {meta}, "http://other.org/", "http://www.example.com/deck.wml",
         RZ_STAT_SUCCESS},
        {"same host", true, {Access(nullptr, nullptr)}, "http://www.example.com/a/b.wml",
         "http://www.example.com/deck.wml", RZ_STAT_SUCCESS},
        {"other host", true, {Access(nullptr, nullptr)}, "http://other.org/a.wml", "http://www.example.com/deck.wml",
         RZ_STAT_FAILURE},
        {"first page", true, {Access(nullptr, nullptr)}, nullptr, "http://www.example.com/deck.wml",
         RZ_STAT_FAILURE},
        {"parent domain", true, {Access("example.com", nullptr)}, "http://shop.example.com/x.wml",
         "http://www.example.com/deck.wml", RZ_STAT_SUCCESS},
        {"a name that only ends alike", true, {Access("example.com", nullptr)}, "http://badexample.com/x.wml",
         "http://www.example.com/deck.wml", RZ_STAT_FAILURE},
        {"within the path", true, {Access("example.com", "/shop")}, "http://www.example.com/shop/cart.wml",
         "http://www.example.com/deck.wml", RZ_STAT_SUCCESS},
        {"outside the path", true, {Access("example.com", "/shop")}, "http://www.example.com/news/a.wml",
         "http://www.example.com/deck.wml", RZ_STAT_FAILURE},
        {"the first access element counts", true, {meta, Access(nullptr, nullptr), Access("other.org", nullptr)},
         "http://www.example.com/a.wml", "http://www.example.com/deck.wml", RZ_STAT_SUCCESS},
    };
    for (const Case& c : cases) {
        RZ_Wml_Context_t context;
        context.decoder.hasHead = c.hasHead;
        context.decoder.head = {kTemplate, {}, c.head};
        // A first page is told by this flag, so previousUrl may stay unset.
        context.hasPrevious = c.previous != nullptr;
        if (c.previous) context.previousUrl = c.previous;
        const std::u16string deck = U(c.deck);
        EXPECT_EQ(RZ_Wml_CheckDeckAccess(&context, bt::P(deck)), c.expected) << c.what;
    }
}

TEST_F(WmlDeckAccess, OutOfMemoryIsPassedOn) {
    // The history, the domain and the path read each fail in turn.
    for (unsigned failRead : {0u, 1u, 2u}) {
        RZ_Wml_Context_t context;
        context.decoder.hasHead = true;
        context.decoder.head = {kTemplate, {}, {Access("example.com", "/")}};
        context.hasPrevious = true;
        // This URL lies within the domain and under the path, so a refusal cannot be what ends the
        // check.
        context.previousUrl = "http://www.example.com/";
        // In the round with 0 the history fails and the attribute reads are left alone; 1 then
        // fails the domain and 2 the path.
        context.previousOutOfMemory = failRead == 0;
        context.decoder.failRead = failRead;
        const std::u16string deck = U("http://www.example.com/deck.wml");
        EXPECT_EQ(RZ_Wml_CheckDeckAccess(&context, bt::P(deck)), RZ_STAT_OUT_OF_MEMORY) << failRead;
    }
}

// All four attributes are asked for in a fixed order, even those an element lacks: meta1 has two,
// but still accounts for four reads.
TEST_F(WmlDeckAccess, TheMetaScanReadsTheFourAttributesOfEachMetaElement) {
    const std::vector<RZ_Uint8> four = {RZ_WML_ATTR_HTTP_EQUIV, RZ_WML_ATTR_NAME, RZ_WML_ATTR_CONTENT,
                                        RZ_WML_ATTR_SCHEME};
    const RZ_Wml_Node_t meta1{RZ_WML_TOKEN_META,
                              {{RZ_WML_ATTR_HTTP_EQUIV, "Cache-Control"}, {RZ_WML_ATTR_CONTENT, "max-age=0"}},
                              {}};
    const RZ_Wml_Node_t meta2{RZ_WML_TOKEN_META,
                              {{RZ_WML_ATTR_NAME, "author"}, {RZ_WML_ATTR_CONTENT, "x"}, {RZ_WML_ATTR_SCHEME, "s"}},
                              {}};
    const RZ_Wml_Node_t text{kText, {}, {}};
    struct Case {
        const char* what;
        bool hasHead;
        std::vector<RZ_Wml_Node_t> head;
        unsigned failRead;
        RZ_Status_t expected;
        std::size_t reads;
    };
    // Two metas make 2 * 4 = 8 reads, and the text and access elements between them add none. With
    // read 6 failing, the first meta takes four, and the name of the second is the sixth and last:
    // the failed read is recorded too, and the scan stops there. An empty head succeeds, while a
    // missing one is a failure.
    const Case cases[] = {
        {"no head", false, {}, 0, RZ_STAT_FAILURE, 0},
        {"empty head", true, {}, 0, RZ_STAT_SUCCESS, 0},
        {"two metas among others", true, {text, meta1, Access(nullptr, nullptr), meta2}, 0, RZ_STAT_SUCCESS, 8},
        {"out of memory in the second", true, {meta1, meta2}, 6, RZ_STAT_OUT_OF_MEMORY, 6},
    };
    for (const Case& c : cases) {
        RZ_Wml_Context_t context;
        context.decoder.hasHead = c.hasHead;
        context.decoder.head = {kTemplate, {}, c.head};
        context.decoder.failRead = c.failRead;
        EXPECT_EQ(RZ_Wml_ScanDeckMeta(&context), c.expected) << c.what;
        const auto& read = context.decoder.attributesRead;
        // The loop below relies on this size, so a mismatch ends the test.
        ASSERT_EQ(read.size(), c.reads) << c.what;
        // The order starts over with each element: read 5, counted from 0, is four[1], the name of
        // the second meta.
        for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], four[i % 4]) << c.what << " " << i;
    }
}

}  // namespace
