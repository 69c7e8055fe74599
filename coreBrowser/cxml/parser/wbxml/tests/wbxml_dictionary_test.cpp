// The dictionary registry, fully qualified tokens and the lookups between
// names and tokens, over the browser's five dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "cxml_test_support.h"
#include "rz_wbxml_dictionary.h"

namespace wbxml_dictionary_test {

namespace {

using bt::P;
using bt::S;
using bt::U;
using cxt::Bytes;

using WbxmlDictionary = cxt::MarkupTest;

const RZ_Ucs2 kEmpty[] = {0};
// A dictionary with no tag or attribute pages, so it holds no names; its public id and empty
// document type are what the tests use.
const RZ_WBXML_Dictionary_t kProvisioning = {0x0B, kEmpty, 0, nullptr, 0, nullptr};

// The registry has room for seven dictionaries and starts each run of this test with five. Indexes
// count from 1, and 0 means none, so both 0 and 6 give null while five are registered.
TEST_F(WbxmlDictionary, RegistryHoldsSevenAndIgnoresRepeats) {
    EXPECT_EQ(RZ_WBXML_Dictionary_getCount(), 5u);
    EXPECT_EQ(RZ_WBXML_Dictionary_registerBrowserDictionaries(), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_WBXML_Dictionary_getCount(), 5u) << "registering the same public ids again changes nothing";
    EXPECT_EQ(RZ_WBXML_Dictionary_getIndexByPublicId(0x37), 1u);
    EXPECT_EQ(RZ_WBXML_Dictionary_getIndexByPublicId(0x0A), 5u);
    EXPECT_EQ(RZ_WBXML_Dictionary_getByIndex(0), nullptr);
    EXPECT_EQ(RZ_WBXML_Dictionary_getByIndex(6), nullptr);

    // Three new public ids for two free places, so that the last one meets a full registry.
    const RZ_WBXML_Dictionary_t more[3] = {
        {0x20, kEmpty, 0, nullptr, 0, nullptr},
        {0x21, kEmpty, 0, nullptr, 0, nullptr},
        {0x22, kEmpty, 0, nullptr, 0, nullptr},
    };
    for (int i = 0; i < 3; ++i) {
        const RZ_WBXML_Dictionary_t* list[] = {&more[i]};
        // Registered one at a time, so each call shows its own result: the first two bring the
        // count to 6 and 7, the third fails and leaves it at 7.
        EXPECT_EQ(RZ_WBXML_Dictionary_initialize(1, list), i < 2 ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE) << i;
    }
    EXPECT_EQ(RZ_WBXML_Dictionary_getCount(), 7u);
    EXPECT_TRUE(RZ_WBXML_Dictionary_isRegistered(&more[1]));
    EXPECT_FALSE(RZ_WBXML_Dictionary_isRegistered(&more[2]));
    // Compares addresses: the registry returns the very object it was given, which therefore has
    // to stay alive while it is registered.
    EXPECT_EQ(RZ_WBXML_Dictionary_getByIndex(7), &more[1]);
}

TEST_F(WbxmlDictionary, NamesOfFullyQualifiedTokens) {
    // The arguments of RZ_WBXML_FqToken are the attribute flag, the dictionary's index in the
    // registry, the page and the token. The expected names therefore depend on the order of
    // registration.
    struct Case {
        RZ_Uint32 fq;
        const char* name;  // null: no name
    } cases[] = {
        {RZ_WBXML_FqToken(false, 1, 2, 0x19), nullptr},  // page 2 of XHTML has no 0x19
        {RZ_WBXML_FqToken(false, 1, 0, 0x19), "p"},
        {RZ_WBXML_FqToken(false, 1, 0, 0x59), "p"},      // content bit set
        {RZ_WBXML_FqToken(false, 1, 0, 0xD9), "p"},      // and attribute bit
        {RZ_WBXML_FqToken(true, 1, 0, 0x31), "href"},
        {RZ_WBXML_FqToken(true, 1, 0, 0xA4), "submit"},  // a value token
        {RZ_WBXML_FqToken(true, 1, 3, 0x31), nullptr},   // no attribute page 3
        {RZ_WBXML_FqToken(false, 5, 0, 0x27), "card"},
        {RZ_WBXML_FqToken(false, 5, 1, 0x18), "zzzunknown"},
        {RZ_WBXML_FqToken(true, 5, 0, 0x4B), "href=http://"},
        {RZ_WBXML_FqToken(false, 6, 0, 0x27), nullptr},  // no dictionary 6
        {RZ_WBXML_FqToken(false, 0, 0, 0x27), nullptr},
    };
    for (const Case& c : cases) {
        // For tags the two upper bits are ignored: 0x59 is 0x19 with 0x40, and 0xD9 adds 0x80, so
        // all three name "p". For attributes they belong to the token: 0xA4 is a value, and 0x4B
        // has a name of its own. Unknown dictionaries, pages and tokens give null.
        const RZ_Ucs2* name = RZ_WBXML_Dictionary_getNameByFqToken(c.fq);
        if (!c.name)
            EXPECT_EQ(name, nullptr) << std::hex << c.fq;
        else
            EXPECT_EQ(S(name), c.name) << std::hex << c.fq;
    }
}

// One name may stand for both an attribute start and an attribute value. Starts lie below 0x80 and
// values from 0x80 up, so the two lookups must return different tokens for the same text.
TEST_F(WbxmlDictionary, AttributeStartAndValueOfTheSameName) {
    const std::string onpick = "onpick";
    RZ_Uint16 token = 0;
    ASSERT_EQ(RZ_WBXML_Dictionary_getAttributeNameToken(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_US_ASCII, 6,
                                                        onpick.data(), &token),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(token, 0x0024);
    ASSERT_EQ(RZ_WBXML_Dictionary_getAttributeValueToken(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_US_ASCII, 6,
                                                         onpick.data(), &token),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(token, 0x0095);
    // A name of one kind only.
    EXPECT_EQ(RZ_WBXML_Dictionary_getAttributeValueToken(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_US_ASCII, 4, "href",
                                                         &token),
              RZ_STAT_FAILURE);
    // XHTML: "center" is a value on page 0; "alternate" a start on page 1 and
    // a value on page 2.
    ASSERT_EQ(RZ_WBXML_Dictionary_getAttributeValueToken(&RZ_WBXML_XhtmlDictionary, RZ_CHARSET_UTF_8, 9, "alternate",
                                                         &token),
              RZ_STAT_SUCCESS);
    // The page comes back in the high byte: 0x028C is token 0x8C on page 2, while the start found
    // next, 0x0107, is token 0x07 on page 1.
    EXPECT_EQ(token, 0x028C);
    ASSERT_EQ(RZ_WBXML_Dictionary_getAttributeNameToken(&RZ_WBXML_XhtmlDictionary, RZ_CHARSET_UTF_8, 9, "alternate",
                                                        &token),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(token, 0x0107);
    // UCS-2 names are searched in their encoding.
    const std::u16string align = U("align");
    // The length is 5 characters, not the 10 bytes they take in UCS-2.
    ASSERT_EQ(RZ_WBXML_Dictionary_getAttributeNameToken(&RZ_WBXML_XhtmlDictionary, RZ_CHARSET_UCS_2, 5, align.data(),
                                                        &token),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(token, 0x000A);
}

TEST_F(WbxmlDictionary, TagLookupsByName) {
    // The last argument chooses whether case matters. "BODY" finds the lower-case entry with false
    // and gives 0xFFFF, the not-found value, with true.
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, P(U("BODY")), false), 0x0005);
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, P(U("BODY")), true), 0xFFFF);
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, P(U("blink")), true), 0x0209);
    // The writer falls back on this token for a tag it can neither look up nor put in a string
    // table.
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, P(U("zzzunknown")), true), 0x011A);
    // A null dictionary or a null name is answered with 0xFFFF, the same as an unknown name.
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(nullptr, P(U("p")), true), 0xFFFF);
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, nullptr, true), 0xFFFF);

    RZ_Uint16 token = 0;
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagTokenEncoded(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_UTF_8, 4, "card", &token),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(token, 0x0027);
    // Only the given number of characters is compared: "cardx" cut to 4.
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagTokenEncoded(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_UTF_8, 4, "cardx", &token),
              RZ_STAT_SUCCESS);
    // The match must cover the whole entry: "car" is a prefix of "card" and is still not found.
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagTokenEncoded(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_UTF_8, 3, "car", &token),
              RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_WBXML_Dictionary_getTagTokenEncoded(&RZ_WBXML_Wml13Dictionary, RZ_CHARSET_UTF_8, 4, "CARD", &token),
              RZ_STAT_FAILURE) << "encoded names compare with case";

    const std::u16string name = U("name");
    RZ_String_t wide{};
    RZ_String_initFromUCS2(&wide, P(name));
    // The same attribute has a different token in each dictionary: 0x0021 in WML 1.3 here and
    // 0x0047 in XHTML below, where "NAME" is found because case is ignored.
    EXPECT_EQ(RZ_WBXML_Dictionary_getAttributeTokenFromString(&RZ_WBXML_Wml13Dictionary, &wide, RZ_CHARSET_UCS_2, true),
              0x0021);
    const Bytes utf8 = cxt::Encode("NAME", RZ_CHARSET_UTF_8);
    RZ_String_t narrow{};
    RZ_String_initialize(&narrow, utf8.data(), RZ_CHARSET_UTF_8);
    EXPECT_EQ(RZ_WBXML_Dictionary_getAttributeTokenFromString(&RZ_WBXML_XhtmlDictionary, &narrow, RZ_CHARSET_UTF_8,
                                                              false),
              0x0047);
}

// Every entry of every page is found again by its name: the name indexes
// are sorted as the searches need.
TEST_F(WbxmlDictionary, EveryNameFindsItsToken) {
    for (const RZ_WBXML_Dictionary_t* d : {&RZ_WBXML_XhtmlDictionary, &RZ_WBXML_Wml13Dictionary}) {
        for (RZ_Uint32 p = 0; p < d->tagPageCount; ++p)
            for (RZ_Uint32 i = 0; i < d->tagPages[p].count; ++i) {
                const RZ_WBXML_TokenEntry_t& e = d->tagPages[p].tokens[i];
                // The page's position in the array is its page number, so entry 0x09 of page 2 has
                // to come back as 0x0209. A name held twice among one dictionary's tags would fail
                // here for at least one of its entries.
                EXPECT_EQ(RZ_WBXML_Dictionary_getTagToken(d, e.name, true), (p << 8) | e.token) << S(e.name);
            }
        for (RZ_Uint32 p = 0; p < d->attributePageCount; ++p)
            for (RZ_Uint32 i = 0; i < d->attributePages[p].count; ++i) {
                const RZ_WBXML_TokenEntry_t& e = d->attributePages[p].tokens[i];
                const std::string ascii = S(e.name);
                RZ_Uint16 token = 0;
                // The last argument asks for a start when the entry is below 0x80 and for a value
                // otherwise. Without it "onpick" in WML 1.3, held as both 0x24 and 0x95, could not
                // give the right token for both entries. A missing name stops the test, since the
                // token compared next would mean nothing.
                ASSERT_EQ(RZ_WBXML_Dictionary_getAttributeToken(d, RZ_CHARSET_US_ASCII, ascii.size(), ascii.data(),
                                                                &token, e.token < 0x80),
                          RZ_STAT_SUCCESS)
                    << ascii;
                EXPECT_EQ(token, (p << 8) | e.token) << ascii;
            }
    }
}

TEST_F(WbxmlDictionary, DocumentTypesPickTheirDictionary) {
    // Returns the registry index of the dictionary whose document type the text begins with, or 0
    // when there is none.
    const auto byDocType = [](const std::string& text) {
        const Bytes bytes = cxt::Encode(text, RZ_CHARSET_UTF_8);
        RZ_String_t s{};
        RZ_String_initialize(&s, bytes.data(), RZ_CHARSET_UTF_8);
        return RZ_WBXML_Dictionary_getIndexByDocType(&s, RZ_CHARSET_UTF_8);
    };
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD WML 1.1//EN"), 3u);
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD WML 1.3//EN"), 5u);
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD WML 1.3//EN and more"), 5u) << "a prefix match";
    // The prefix rule works one way: the text may run on after the registered type but may not be
    // shorter than it.
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD WML 1.3//E"), 0u);
    // Has no match for now; the same text is tried again below, once the dictionary with the empty
    // type is registered.
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD SI 1.0//EN"), 0u);
    EXPECT_EQ(RZ_WBXML_Dictionary_getIndexByDocType(nullptr, RZ_CHARSET_UTF_8), 0u);
    // UCS-2 document types are read in their encoding.
    const std::u16string wide = U("-//WAPFORUM//DTD WML 1.2//EN");
    RZ_String_t w{};
    RZ_String_initFromUCS2(&w, P(wide));
    EXPECT_EQ(RZ_WBXML_Dictionary_getByDocType(&w, RZ_CHARSET_UCS_2), &RZ_WBXML_Wml12Dictionary);

    // The provisioning dictionary, with an empty document type, takes what
    // no other matches.
    const RZ_WBXML_Dictionary_t* list[] = {&kProvisioning};
    // Takes index 6, the next after the five registered at the start.
    ASSERT_EQ(RZ_WBXML_Dictionary_initialize(1, list), RZ_STAT_SUCCESS);
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD SI 1.0//EN"), 6u);
    // An empty type is a prefix of every text, so this checks that it does not take over a type
    // that another dictionary matches.
    EXPECT_EQ(byDocType("-//WAPFORUM//DTD WML 1.1//EN"), 3u);
}

TEST_F(WbxmlDictionary, FillingFullyQualifiedTokens) {
    const Bytes href = cxt::Encode("href", RZ_CHARSET_UTF_8);
    RZ_String_t name{};
    RZ_String_initialize(&name, href.data(), RZ_CHARSET_UTF_8);
    // An attribute of dictionary 1 without a known page and token.
    RZ_Uint32 fq = RZ_WBXML_FqToken(false, 1, 9, 0x04);
    // The third argument says whether the name is a tag. With false the result also carries the
    // attribute flag, although the token passed in was built without it; the dictionary index 1 is
    // kept, and page 9 and token 0x04 are replaced by what the name lookup finds.
    ASSERT_EQ(RZ_WBXML_Dictionary_fillFqToken(&fq, &name, false, RZ_CHARSET_UTF_8, true), RZ_STAT_SUCCESS);
    EXPECT_EQ(fq, RZ_WBXML_FqToken(true, 1, 0, 0x31));
    // A token that names something stays.
    RZ_Uint32 p = RZ_WBXML_FqToken(false, 1, 0, 0x19);
    // The name given is "href", yet the token for "p" is left as it is: the name is used just when
    // the token itself has none.
    EXPECT_EQ(RZ_WBXML_Dictionary_fillFqToken(&p, &name, true, RZ_CHARSET_UTF_8, true), RZ_STAT_SUCCESS);
    EXPECT_EQ(p, RZ_WBXML_FqToken(false, 1, 0, 0x19));
    // As a tag name "href" is unknown.
    RZ_Uint32 tag = RZ_WBXML_FqToken(false, 5, 0, 0x04);
    // The lookup stays within the dictionary named in the token and within the kind asked for;
    // "href" exists there as an attribute, which does not help a tag.
    EXPECT_EQ(RZ_WBXML_Dictionary_fillFqToken(&tag, &name, true, RZ_CHARSET_UTF_8, true), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_WBXML_Dictionary_fillFqToken(&tag, nullptr, true, RZ_CHARSET_UTF_8, true), RZ_STAT_FAILURE);
    const Bytes card = cxt::Encode("card", RZ_CHARSET_UTF_8);
    RZ_String_initialize(&name, card.data(), RZ_CHARSET_UTF_8);
    // The same variable is used again after two failed calls, so this also shows that they left
    // its dictionary index 5 usable.
    ASSERT_EQ(RZ_WBXML_Dictionary_fillFqToken(&tag, &name, true, RZ_CHARSET_UTF_8, true), RZ_STAT_SUCCESS);
    EXPECT_EQ(tag, RZ_WBXML_FqToken(false, 5, 0, 0x27));
}

}  // namespace

}  // namespace wbxml_dictionary_test
