// Provisioned settings entries from documents compiled by xml2wbxml: the
// connection each document resolves into its setting sets, the application
// settings taken along, the security record and its MAC checked against
// Python's hmac, and the content-type parameters a pushed document carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "cryptolib.h"
#include "prov_content_type.h"
#include "prov_entries.h"
#include "prov_parse_fuzz.h"
#include "prov_parser.h"
#include "prov_test_support.h"
#include "sett_dialogs.h"
#include "user_setting.h"
#include "wapsett_store.h"
#include "wapsett_test_store.h"

namespace prov_entries_test {

namespace {

using namespace prov_test;

// The entries of a compiled document, freed at the end of the scope.
struct Entries {
    // The constructor does the whole path: parse, convert, then free the parsed document before a
    // test reads the list. The tests therefore also show that the entries stay readable without
    // the document they came from.
    ProvSettingsEntry* list = nullptr;
    int result = 0;
    explicit Entries(const Bytes& bytes) {
        // A fatal gtest assertion cannot be used in a constructor, so this check is an EXPECT and
        // the conversion below runs even after a failed parse.
        ProvConnDoc* doc = WapParser_Parse(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_NE(doc, nullptr) << "the document does not parse";
        result = ProvSettings_FromDocument(doc, &list);
        WapParser_FreeDoc(doc);
    }
    ~Entries() { ProvSettings_FreeList(list); }
    unsigned Count() const {
        unsigned n = 0;
        for (const ProvSettingsEntry* e = list; e; e = e->next) ++n;
        return n;
    }
    // Walks i links and gives null when the list ends first, so At(1) on a list of one entry is
    // null.
    const ProvSettingsEntry* At(unsigned i) const {
        const ProvSettingsEntry* e = list;
        while (e && i--) e = e->next;
        return e;
    }
    // Dereferences At(i) without a check. A test must assert the count before it calls this, or a
    // missing entry becomes a crash instead of a failure.
    const WapFullSet& Set(unsigned i = 0) const { return *At(i)->set; }
};

// Turns null into an empty string, since std::string may not be built from null. A comparison
// through T thus does not tell an absent text from an empty one.
std::string T(const char* s) { return s ? s : ""; }

// The nap text goes into TO-NAPID, which ties the proxy to the NAPDEF whose NAPID is the same. It
// carries no port of its own unless one comes in extra.
std::string Physical(const std::string& id, const std::string& address, const std::string& nap,
                     const std::string& extra = "") {
    return Char("PXPHYSICAL", Parm("PHYSICAL-PROXY-ID", id) + Parm("PXADDR", address) + Parm("PXADDRTYPE", "IPV4") +
                                  Parm("TO-NAPID", nap) + extra);
}
std::string Logical(const std::string& id, const std::string& name, const std::string& body) {
    return Char("PXLOGICAL", Parm("PROXY-ID", id) + Parm("NAME", name) + body);
}
// A dial-up access point without a NAP-ADDRTYPE, in contrast to GprsNap, which names its address
// an APN.
std::string CsdNap(const std::string& id, const std::string& extra = "") {
    return Char("NAPDEF", Parm("NAPID", id) + Parm("NAME", "Dial " + id) + Parm("NAP-ADDRESS", "+4912345") +
                              Parm("BEARER", "GSM-CSD") + extra);
}
std::string GprsNap(const std::string& id, const std::string& apn, const std::string& extra = "") {
    return Char("NAPDEF", Parm("NAPID", id) + Parm("NAME", "GPRS " + id) + Parm("NAP-ADDRESS", apn) +
                              Parm("NAP-ADDRTYPE", "APN") + Parm("BEARER", "GSM-GPRS") + extra);
}

// xml2wbxml codes "HTTP-BASIC" with the proxy authentication's value token;
// the application authentication's own tokens ("HTTP-" "BASIC" ",") are
// put in place of the ones "DIGEST,BASIC" compiles to.
Bytes WithHttpBasic(Bytes doc) {
    // Both sequences are three bytes long, so the exchange moves nothing else in the document and
    // no length in it needs to change. Only the first match is replaced.
    const Bytes from = {0x93, 0x90, 0x92}, to = {0x91, 0x92, 0x90};
    auto at = std::search(doc.begin(), doc.end(), from.begin(), from.end());
    EXPECT_NE(at, doc.end());
    // The EXPECT above does not stop the function, so the copy needs its own guard against writing
    // at the end of the bytes.
    if (at != doc.end()) std::copy(to.begin(), to.end(), at);
    return doc;
}

class ProvEntries : public bt::BrowserLeakTest {};

// There is no APPLICATION here: the logical proxy alone is enough for one entry of type 0, without
// application settings. Both physical proxies point at the same access point, so they share one
// set instead of making two.
TEST_F(ProvEntries, TwoPhysicalProxiesOnOneDataCallFillProxyEntriesZeroAndOne) {
    Entries e(Compile(Logical("px", "Operator",
                              Parm("STARTPAGE", "http://home.example/") + Char("PORT", Parm("PORTNBR", "9201")) +
                                  Physical("pp1", "10.0.0.1", "nap1") + Physical("pp2", "10.0.0.2", "nap1")) +
                      CsdNap("nap1", Parm("CALLTYPE", "V.110") + Parm("LINKSPEED", "14400") +
                                         Char("NAPAUTHINFO", Parm("AUTHTYPE", "CHAP") + Parm("AUTHNAME", "user") +
                                                                 Parm("AUTHSECRET", "secret")))));
    // Stops the test here when the list is empty, before Set() follows the pointer.
    ASSERT_EQ(e.Count(), 1u);
    EXPECT_EQ(e.result, 1);
    const WapFullSet& s = e.Set();
    EXPECT_EQ(e.At(0)->type, 0u);
    EXPECT_EQ(e.At(0)->applicationSettings, nullptr);
    EXPECT_EQ(T(s.proxies[0].address), "10.0.0.1");
    // The PORT stands in the PXLOGICAL and neither PXPHYSICAL has one, so both proxies inherit
    // 9201 from their parent.
    EXPECT_EQ(s.proxies[0].port, 9201);
    EXPECT_EQ(T(s.proxies[1].address), "10.0.0.2");
    EXPECT_EQ(s.proxies[1].port, 9201);
    EXPECT_EQ(T(s.proxies[2].address), "");
    EXPECT_EQ(s.selector, WAPSETT_BEARER_DATA_CALL);
    EXPECT_EQ(s.noProxy, 0);
    EXPECT_EQ(T(s.name), "Operator") << "the logical proxy's name replaces the access point's";
    EXPECT_EQ(T(s.homePage), "http://home.example/");
    EXPECT_EQ(s.sessionMode, 0);
    EXPECT_EQ(s.security, 0);
    EXPECT_TRUE(s.flags & WAPSETT_FLAG_DEFINED);
    // The data call's gateway is the address of the first proxy, the one in entry zero.
    EXPECT_EQ(T(s.dcGateway), "10.0.0.1");
    EXPECT_EQ(T(s.dcNumber), "+4912345");
    EXPECT_EQ(T(s.dcUser), "user");
    EXPECT_EQ(T(s.dcPassword), "secret");
    // The set has codes of its own, here one below the parser's: CHAP is 2 in the parsed document
    // and 1 here, V.110 is 2 and becomes 1, and a link speed of 14400 is 3 and becomes 2.
    EXPECT_EQ(s.dataCall[0], 1) << "CHAP";
    EXPECT_EQ(s.dataCall[1], 1) << "ISDN";
    EXPECT_EQ(s.dataCall[2], 2) << "14400";
    EXPECT_EQ(s.dataCall[3], 2);
    EXPECT_EQ(s.dataCall[4], 1);
}

// The application names the access point directly through TO-NAPID and no PXLOGICAL exists. For
// GPRS that still makes a connection, with noProxy set and the proxy addresses empty. The same
// shape over a data call resolves to nothing, as a later test shows.
TEST_F(ProvEntries, GprsWithoutAProxyConnectsDirectly) {
    Entries e(Compile(Char("APPLICATION", Parm("APPID", "w2") + Parm("NAME", "Web") + Parm("TO-NAPID", "gp") +
                                              Char("RESOURCE", Parm("URI", "http://start.example/") + Flag("STARTPAGE"))) +
                      GprsNap("gp", "internet.example",
                              Char("NAPAUTHINFO", Parm("AUTHTYPE", "PAP") + Parm("AUTHNAME", "g")))));
    ASSERT_EQ(e.Count(), 1u);
    const WapFullSet& s = e.Set();
    EXPECT_EQ(s.selector, WAPSETT_BEARER_GPRS);
    EXPECT_EQ(s.noProxy, 1);
    for (const WapFullProxy& p : s.proxies) EXPECT_EQ(T(p.address), "");
    EXPECT_EQ(T(s.gprsAccessPoint), "internet.example");
    // Without a proxy to name, the gateway field takes the access point's address, the same text
    // as gprsAccessPoint.
    EXPECT_EQ(T(s.gprsGateway), "internet.example");
    EXPECT_EQ(T(s.gprsUser), "g");
    // PAP is 1 in the parsed document and 0 in the set, the same step down as for the data call.
    EXPECT_EQ(s.gprs[0], 0) << "PAP";
    EXPECT_EQ(s.gprs[1], 1);
    EXPECT_EQ(T(s.name), "GPRS gp") << "the access point's name without a proxy or bootstrap";
    // The home page comes from the RESOURCE because it carries the STARTPAGE flag. Without that
    // flag the resource is still kept in the application settings, but the home page stays empty.
    EXPECT_EQ(T(s.homePage), "http://start.example/");
    const ProvAppSettings* a = e.At(0)->applicationSettings;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(S(a->name), "Web");
    ASSERT_NE(a->resource, nullptr);
    EXPECT_EQ(S(a->resource->uri), "http://start.example/");
}

TEST_F(ProvEntries, BrowsingAndMessagingApplicationsMakeOneEntryEach) {
    // The proxy's TO-NAPID is "INTERNET" while the access point's NAPID is "n". They meet through
    // the INTERNET flag in the NAPDEF and not through equal ids, so dropping the flag would leave
    // the proxy without an access point.
    const std::string proxies = Logical("px", "Operator", Physical("pp", "10.1.1.1", "INTERNET")) +
                                Char("NAPDEF", Parm("NAPID", "n") + Parm("NAME", "N") + Parm("NAP-ADDRESS", "apn.example") +
                                                   Parm("NAP-ADDRTYPE", "APN") + Flag("INTERNET") +
                                                   Parm("BEARER", "GSM-GPRS"));
    // The document mixes parts that are taken with parts that must be passed over: an ALPHA
    // address before an E164 one, an OBEX login before an APPSRV one, and a second browsing
    // application. Where two compete, a field such as the name "http" or the number "+4977" shows
    // which one was used.
    Entries e(WithHttpBasic(Compile(
        proxies +
        Char("APPLICATION", Parm("APPID", "w2") + Parm("TO-PROXY", "px") + Parm("ADDR", "http://first/") +
                                Char("APPADDR", Parm("ADDR", "+49") + Parm("ADDRTYPE", "ALPHA")) +
                                Char("APPADDR", Parm("ADDR", "+4977") + Parm("ADDRTYPE", "E164")) +
                                Char("APPAUTH", Parm("AAUTHLEVEL", "OBEX") + Parm("AAUTHTYPE", "BASIC") +
                                                    Parm("AAUTHNAME", "plain")) +
                                Char("APPAUTH", Parm("AAUTHLEVEL", "APPSRV") + Parm("AAUTHTYPE", "DIGEST,BASIC") +
                                                    Parm("AAUTHNAME", "http")) +
                                Char("RESOURCE", Parm("URI", "http://res/"))) +
        Char("APPLICATION", Parm("APPID", "w0") + Parm("TO-PROXY", "px") + Parm("NAME", "second browser")) +
        Char("APPLICATION", Parm("APPID", "w4") + Parm("TO-PROXY", "px") + Parm("ADDR", "http://mms.example/")) +
        Char("BOOTSTRAP", Parm("PROVURL", "http://prov.example/")))));
    // The parser gives w2 and w0 the same application code, 1, so both mean browsing and the first
    // in the document wins. The w4 application makes the second entry.
    ASSERT_EQ(e.Count(), 2u) << "the second browsing application is skipped";
    EXPECT_EQ(e.At(0)->type, 0u);
    EXPECT_EQ(e.At(1)->type, 1u);
    // The bootstrap wins over the logical proxy's name "Operator", and it has no NAME here, so its
    // PROVURL stands in.
    EXPECT_EQ(T(e.Set(0).name), "http://prov.example/") << "the bootstrap's PROVURL without its NAME";
    EXPECT_EQ(T(e.Set(0).homePage), "") << "the resource is no start page";
    // A messaging entry takes its home page from the application's ADDR. The browsing entry has an
    // ADDR too, but keeps it only as the address in its application settings.
    EXPECT_EQ(T(e.Set(1).homePage), "http://mms.example/");
    EXPECT_EQ(T(e.Set(0).gprsAccessPoint), "apn.example");
    EXPECT_EQ(T(e.Set(0).proxies[0].address), "10.1.1.1");
    const ProvAppSettings* a = e.At(0)->applicationSettings;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(S(a->address), "http://first/");
    EXPECT_EQ(S(a->appAddress), "+4977") << "ALPHA is not taken";
    EXPECT_EQ(a->appAddressType, 2);
    ASSERT_NE(a->auth, nullptr);
    // The first APPAUTH is skipped and the second is used, whose value WithHttpBasic has patched.
    // Without the patch it would still read "DIGEST,BASIC".
    EXPECT_EQ(a->auth->level, 1u) << "BASIC alone is not HTTP basic";
    EXPECT_EQ(a->auth->type, 1u);
    EXPECT_EQ(S(a->auth->name), "http");
    ASSERT_NE(a->resource, nullptr);
    EXPECT_EQ(S(a->resource->uri), "http://res/");
}

TEST_F(ProvEntries, AnApplicationWithoutAConnectionDiscardsTheEntriesBeforeIt) {
    // The first two blocks differ only in the order of the good and the failing application, so
    // the order alone decides between no entry and one.
    const std::string good = Logical("px", "Operator", Physical("pp", "10.0.0.1", "nap1")) + CsdNap("nap1");
    {
        Entries e(Compile(good + Char("APPLICATION", Parm("APPID", "w2") + Parm("TO-PROXY", "px")) +
                          Char("APPLICATION", Parm("APPID", "w4") + Parm("TO-PROXY", "nobody"))));
        // The w2 application had already resolved when "nobody" failed to match a proxy. The list
        // built so far is dropped with it, and the result is 0 instead of the 1 of a successful
        // conversion.
        EXPECT_EQ(e.Count(), 0u);
        EXPECT_EQ(e.result, 0);
    }
    {
        // A later application starts a new list.
        Entries e(Compile(good + Char("APPLICATION", Parm("APPID", "w4") + Parm("TO-PROXY", "nobody")) +
                          Char("APPLICATION", Parm("APPID", "w2") + Parm("TO-PROXY", "px"))));
        ASSERT_EQ(e.Count(), 1u);
        EXPECT_EQ(e.At(0)->type, 0u);
    }
    {
        // A data call needs an IPv4 proxy: without one nothing resolves.
        Entries e(Compile(Char("APPLICATION", Parm("APPID", "w2") + Parm("TO-NAPID", "nap1")) + CsdNap("nap1")));
        EXPECT_EQ(e.Count(), 0u);
    }
    {
        // Applications of other kinds only: nothing.
        Entries e(Compile(good + Char("APPLICATION", Parm("APPID", "w5") + Parm("TO-PROXY", "px"))));
        // The parser accepts w5 and gives it code 3, so the empty list comes from the conversion
        // and not from a rejected document. An application of another kind also stops the proxy
        // from making an entry on its own, which it does when there is no APPLICATION.
        EXPECT_EQ(e.Count(), 0u);
    }
}

TEST_F(ProvEntries, NewEntriesAndSharedNames) {
    // Types 0 (browsing) and 1 (messaging) can be made; type 2 gives null even with a valid name.
    EXPECT_EQ(ProvSettings_NewEntry(2, "x"), nullptr);
    ProvSettingsEntry* mms = ProvSettings_NewEntry(1, "MMS name");
    ProvSettingsEntry* browse = ProvSettings_NewEntry(0, nullptr);
    ProvSettingsEntry* named = ProvSettings_NewEntry(0, "Browsing");
    ASSERT_TRUE(mms && browse && named);
    EXPECT_EQ(T(browse->set->name), "");
    EXPECT_EQ(T(browse->set->homePage), "");
    EXPECT_EQ(browse->security->mac, nullptr);
    EXPECT_EQ(browse->security->type, PROV_SEC_NONE) << "unauthenticated until told otherwise";
    // The entry that has the browsing name is put last, behind an unnamed one of its own type.
    // ShareName has to search past both earlier entries to find it.
    mms->next = browse;
    browse->next = named;
    ProvSettings_ShareName(mms);
    // The messaging entry had a name of its own, "MMS name", and loses it. Sharing replaces names
    // of the other type and does not just fill gaps.
    EXPECT_EQ(T(mms->set->name), "Browsing") << "another type takes the browsing name";
    EXPECT_EQ(T(browse->set->name), "Browsing") << "an entry without a name takes it";
    // Left without values on purpose of the call below: CountTypes fills both cells, indexed by
    // type, and returns the number of entries, three here for two types.
    bool present[2];
    EXPECT_EQ(ProvSettings_CountTypes(mms, present), 3u);
    EXPECT_TRUE(present[0] && present[1]);
    // Frees all three entries through the links set above, so browse and named must not be freed
    // again or used after this.
    ProvSettings_FreeList(mms);

    // The first counts differ by 1 and the second are equal, so out becomes {1, 0} and the call
    // returns 1.
    const std::uint32_t a[2] = {1, 3}, b[2] = {2, 3};
    std::uint32_t out[2];
    EXPECT_EQ(ProvSettings_CompareCounts(a, b, out), 1u);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 0u);
}

TEST_F(ProvEntries, TheLengthChecksAtTheirLimits) {
    const struct {
        int kind;
        std::uint32_t limit;
    } limits[] = {{PROV_LENGTH_URL, 100},         {PROV_LENGTH_PROXY_ADDRESS, 100}, {PROV_LENGTH_AUTH_NAME, 32},
                  {PROV_LENGTH_AUTH_SECRET, 20},  {PROV_LENGTH_E164_ADDRESS, 20},   {PROV_LENGTH_APN_ADDRESS, 100},
                  {PROV_LENGTH_NAME, 20}};
    // Each limit is inclusive: a name of 20 passes and one of 21 fails. The parser tests reject
    // whole documents at the same lengths, so a changed limit has to be changed in both places.
    for (const auto& l : limits) {
        EXPECT_TRUE(ProvSettings_CheckLength(l.kind, l.limit)) << l.kind;
        EXPECT_FALSE(ProvSettings_CheckLength(l.kind, l.limit + 1)) << l.kind;
    }
    // The kinds 7 and -1 have no limit behind them. They are refused even for length 0, which
    // would pass under any real limit.
    EXPECT_FALSE(ProvSettings_CheckLength(7, 0));
    EXPECT_FALSE(ProvSettings_CheckLength(-1, 0));
}

// The MAC of a document under its key, as Python computes it: right, wrong,
// missing, and a text of the wrong length.
TEST_F(ProvEntries, TheMacCheck) {
    const Bytes doc = Compile(Logical("px", "Operator", Physical("pp", "10.0.0.1", "n")) + CsdNap("n"));
    const Bytes key = {0x29, 0x41, 0x63, 0x05, 0x11, 0x32};
    const std::string mac = Hex(Hmac(key, doc));
    // Fatal, because the next lines write to index 39 and cut the text at fixed places.
    ASSERT_EQ(mac.size(), 40u);
    std::string wrong = mac;
    // Changes the last digit to another valid one: '0' becomes '1' and anything else becomes '0'.
    // The text still decodes to 20 bytes and differs only in the last of them, so a comparison
    // that stopped early would pass it.
    wrong[39] = wrong[39] == '0' ? '1' : '0';
    std::string upper = mac;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* name;
        std::string text;  // "" for none
        bool withKey;
        bool withDocument;
        int verdict;
        // Tells two kinds of mismatch apart: a text that could not be decoded leaves no MAC in the
        // record, while a well-formed but wrong one is stored and fails only in the comparison.
        bool macStored;
    } cases[] = {
        {"right", mac, true, true, PROV_MAC_MATCH, true},
        {"right, upper case", upper, true, true, PROV_MAC_MATCH, true},
        {"right, 41 characters", mac + "x", true, true, PROV_MAC_MATCH, true},
        {"one digit wrong", wrong, true, true, PROV_MAC_MISMATCH, true},
        {"38 digits", mac.substr(0, 38), true, true, PROV_MAC_MISMATCH, false},
        {"42 digits", mac + "00", true, true, PROV_MAC_MISMATCH, false},
        {"not hexadecimal", "zz" + mac.substr(2), true, true, PROV_MAC_MISMATCH, false},
        {"no MAC", "", true, true, PROV_MAC_MISMATCH, false},
        {"no key", mac, false, true, PROV_MAC_MISMATCH, true},
        {"no document", mac, true, false, PROV_MAC_MISMATCH, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two entries of different types are linked so that the loop below can see that
        // SetSecurity and SetKey reach the whole list and not just its head.
        ProvSettingsEntry* list = ProvSettings_NewEntry(0, "n");
        list->next = ProvSettings_NewEntry(1, "m");
        // The text is a heap copy made for this call, and the test neither keeps the pointer nor
        // frees it. In the "no document" case the pointer is null while the length is still that
        // of the document, so the length alone must not be taken as proof that there are bytes.
        ProvSettings_SetSecurity(PROV_SEC_NETWORK_PIN, c.text.empty() ? nullptr : strdup(c.text.c_str()),
                                 c.withDocument ? doc.data() : nullptr, static_cast<std::uint32_t>(doc.size()), list);
        if (c.withKey) ProvSettings_SetKey(list, key.data(), static_cast<std::uint16_t>(key.size()));
        for (const ProvSettingsEntry* e = list; e; e = e->next) {
            const ProvSecurityInfo* s = e->security;
            EXPECT_EQ(s->type, PROV_SEC_NETWORK_PIN);
            EXPECT_EQ(s->mac != nullptr, c.macStored);
            // Compares contents and not addresses, and only where a document was given, since
            // otherwise there is no range to read.
            if (c.withDocument) EXPECT_EQ(Bytes(s->document, s->document + s->documentLength), doc);
            EXPECT_EQ(ProvSecurity_VerifyMac(s), c.verdict);
        }
        ProvSettings_FreeList(list);
    }
    // A missing record counts as a mismatch, so a caller cannot take it for a verified one.
    EXPECT_EQ(ProvSecurity_VerifyMac(nullptr), PROV_MAC_MISMATCH);
}

TEST_F(ProvEntries, TheCryptoLayersHmacAgainstPython) {
    const Bytes data = {'w', 'h', 'a', 't'};
    // SHA-1 works on blocks of 64 bytes, and HMAC first hashes a key that is longer than a block.
    // 64 and 65 lie on the two sides of that step, 5 needs padding and 100 is well beyond it.
    for (std::size_t keyLength : {5u, 64u, 65u, 100u}) {
        SCOPED_TRACE(keyLength);
        const Bytes key(keyLength, 0x5A);
        std::uint8_t out[20];
        // Goes in as the room in out and comes back as the number of bytes written, which the
        // comparison below uses as the end of the digest.
        std::uint16_t length = sizeof out;
        ASSERT_EQ(cryptolib_hmac(CRYPTOLIB_SHA1, data.data(), 4, key.data(), static_cast<std::uint32_t>(keyLength), out,
                                 &length),
                  CRYPTOLIB_OK);
        EXPECT_EQ(Bytes(out, out + length), Hmac(key, data));
    }
    // The statuses the MAC check tells apart: no context (another
    // algorithm, an empty key) and missing arguments.
    std::uint8_t out[20];
    std::uint16_t length = sizeof out;
    EXPECT_EQ(cryptolib_hmac(64, data.data(), 4, data.data(), 4, out, &length), CRYPTOLIB_ERR_ALG);
    // Here the key pointer is valid and only the length is 0, which gives the algorithm error. The
    // next call has the same length with a null pointer and gives the argument error, so the
    // pointer is what separates them.
    EXPECT_EQ(cryptolib_hmac(CRYPTOLIB_SHA1, data.data(), 4, out, 0, out, &length), CRYPTOLIB_ERR_ALG);
    EXPECT_EQ(cryptolib_hmac(CRYPTOLIB_SHA1, data.data(), 4, nullptr, 0, out, &length), CRYPTOLIB_ERR_ARG);
    // Exactly the size of an MD5 digest: room for 16 bytes is enough, with nothing to spare.
    length = 16;
    EXPECT_EQ(cryptolib_hmac(CRYPTOLIB_MD5, data.data(), 4, data.data(), 4, out, &length), CRYPTOLIB_OK);
    EXPECT_EQ(length, 16u);
}

// The content-type parameters of a pushed document.
struct Param {
    const char* name;
    Bytes value;
    std::uint8_t token;
    // The expected return of FindParam: 0 for not found, 1 for an integer value and 2 for a text.
    // It decides which of the next two fields is compared.
    int kind;
    std::uint32_t integer;
    const char* text;
};

TEST(ProvContentType, FindParam) {
    // In the first case the leading 0x03 counts the three bytes after it: the media type 0xB6, the
    // parameter token 0x91 and its value 0x81, a short integer whose low seven bits give 1. The
    // long integer case has a length of 2 and then 0x01 0x02, high byte first, giving 0x0102. A
    // leading 0x1F says that the length follows as a uintvar. The broken inputs must end as "not
    // found" without a read past the given bytes.
    const Param cases[] = {
        {"well-known type, SEC 0x81", {0x03, 0xB6, 0x91, 0x81}, 0x91, 1, 1, nullptr},
        {"SEC 0 and a MAC text", {0x08, 0xB6, 0x91, 0x80, 0x92, 'a', 'b', 'c', 0}, 0x92, 2, 0, "abc"},
        {"SEC behind a MAC text", {0x08, 0xB6, 0x92, 'a', 'b', 'c', 0, 0x91, 0x81}, 0x91, 1, 1, nullptr},
        {"a long-integer SEC", {0x05, 0xB6, 0x91, 0x02, 0x01, 0x02}, 0x91, 1, 0x0102, nullptr},
        {"a text media type", {0x06, 'a', '/', 'b', 0, 0x91, 0x81}, 0x91, 1, 1, nullptr},
        {"absent", {0x03, 0xB6, 0x92, 0x81}, 0x91, 0, 0, nullptr},
        {"the token as the last byte", {0x02, 0xB6, 0x91}, 0x91, 0, 0, nullptr},
        {"a length past the bytes", {0x09, 0xB6, 0x91, 0x81}, 0x91, 0, 0, nullptr},
        {"no value length", {0xB6, 0x91, 0x81}, 0x91, 0, 0, nullptr},
        {"a uintvar length", {0x1F, 0x03, 0xB6, 0x91, 0x81}, 0x91, 1, 1, nullptr},
        {"an unterminated media type", {0x03, 'a', 'b', 'c'}, 0x91, 0, 0, nullptr},
        {"empty", {}, 0x91, 0, 0, nullptr},
    };
    for (const Param& c : cases) {
        SCOPED_TRACE(c.name);
        // FindParam leaves here where it found the value, and the two readers below take it
        // unchanged. It means something only when the kind is not 0.
        std::uint32_t position = 0;
        // The empty case passes a plain null with length 0, whatever data() would return for an
        // empty vector.
        const std::uint8_t* v = c.value.empty() ? nullptr : c.value.data();
        const auto n = static_cast<std::uint32_t>(c.value.size());
        EXPECT_EQ(WspContentType_FindParam(v, n, c.token, &position), c.kind);
        if (c.kind == 1) EXPECT_EQ(WspContentType_ParamInteger(v, n, position), c.integer);
        if (c.kind == 2) EXPECT_STREQ(WspContentType_ParamText(v, n, position), c.text);
    }
}

// The seeds of the parser's fuzz target: every one through the parse and
// the conversion without a fault or a block left in use.
TEST(ProvParserFuzz, TheSeedsReplay) {
    // The macro comes from the build and names a neighbouring seed folder, so moving prov_seeds
    // breaks the path here.
    const std::string dir = std::string(R740_SETTINGS_SEED_DIR) + "/../prov_seeds";
    unsigned files = 0, parsed = 0;
    for (const char* name : {"csd_two_proxies", "csd_two_proxies_inline", "gprs_no_proxy", "gprs_no_proxy_inline",
                             "browser_and_mms", "browser_and_mms_inline", "access_vendor", "access_vendor_inline",
                             "rejected_name", "rejected_name_inline", "unknown", "unknown_inline", "page_two"}) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        Bytes bytes;
        // An int and not a byte, so that a 0xFF in the seed is not mistaken for EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        ++files;
        // The target's result is summed as 1 for a document that parsed and 0 for one that was
        // rejected.
        parsed += static_cast<unsigned>(prov_parse_fuzz_one(bytes.data(), bytes.size()));
    }
    EXPECT_EQ(files, 13u);
    // 13 files less rejected_name and rejected_name_inline leave 11. The seeds with unknown
    // characteristics and the one on page two count as parsed, since such parts are skipped.
    EXPECT_EQ(parsed, 11u) << "all but the rejected name";
}

}  // namespace

// The functions over the stored sets, on a freshly formatted store.
class ProvStoredSets : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        // The order matters: the store is made new before the user settings are loaded from it,
        // and a setting is selected before its field 19 is written. The 0 there starts each test
        // with settings access unlimited.
        ASSERT_TRUE(wapsett_test_store_anew());
        ASSERT_EQ(user_settings_load(), 0);
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(19, 0, 0, 0), 0);
        // Taken last, so that what the setup itself leaves allocated is not counted against the
        // test.
        TakeBaseline();
    }
    void TearDown() override {
        // The limiter's state is removed before the base class's TearDown, so that it is gone when
        // the base class ends the test.
        LimitSettingsAccess_Delete();
        bt::BrowserLeakTest::TearDown();
        // The program's kernel cases fork from this process and start from
        // its first state: the user settings' cache read again from an empty
        // store (no variant), and the manager stopped (a child only forgets
        // the store's connection it inherits).
        pmm_stop();
        // The folder is exchanged while the manager is stopped. It is then started just long
        // enough to read the settings once from the empty store, and stopped again.
        pmm_test_folder_anew();
        pmm_init();
        EXPECT_EQ(user_settings_load(), 0);
        pmm_stop();
    }
    // Settings access limited or not (user setting 19), and the limiter's
    // unlock sequence entered or not.
    static void SetAccess(bool limited, bool unlocked) {
        // A failed ASSERT in these helpers leaves only the helper. The test goes on, with the
        // failure recorded.
        ASSERT_EQ(user_setting_field_set(19, 0, 0, limited ? 1 : 0), 0);
        // The two switches are independent: limited and unlocked together still give access, which
        // TheTypesOfTheEntries relies on.
        LimitSettingsAccessSetUnlockedForTest(unlocked);
    }
    static void SetFlags(std::uint8_t type, std::uint8_t set, std::uint8_t flags) {
        WapSettingSet* record = nullptr;
        // Reads the whole record first so that the write changes nothing but the flags. The flags
        // are replaced, not added to, so a caller passes DEFINED again if the set is to keep it.
        ASSERT_EQ(WapSett_ReadSet(type, set, &record), WAPSETT_OK);
        record->flags = flags;
        ASSERT_EQ(WapSett_WriteSet(type, set, record), WAPSETT_OK);
    }
};

TEST_F(ProvStoredSets, ProvisionedAndDefinedSets) {
    // Starts as the opposite of the expected answer, so a call that returned true without writing
    // it would fail the test.
    bool unprovisioned = false;
    ASSERT_TRUE(ProvSettings_IsUnprovisioned(0, &unprovisioned));
    EXPECT_TRUE(unprovisioned);
    // Marks only the messaging set. The browsing set of the same number stays unmarked, yet the
    // question about set 0 is answered for both types together.
    SetFlags(1, 0, WAPSETT_FLAG_DEFINED | WAPSETT_FLAG_PROVISIONED);
    ASSERT_TRUE(ProvSettings_IsUnprovisioned(0, &unprovisioned));
    EXPECT_FALSE(unprovisioned) << "either type's mark counts";

    // Indexed by type and filled with the opposite of what is expected, so both cells have to be
    // written by the call.
    bool defined[2] = {false, true};
    ASSERT_TRUE(ProvSettings_DefinedSets(2, defined));
    EXPECT_TRUE(defined[0]) << "a default set";
    EXPECT_FALSE(defined[1]) << "the MMS fallback";
    SetFlags(1, 2, WAPSETT_FLAG_DEFINED | WAPSETT_FLAG_PROTECTED);
    defined[1] = false;
    // The MMS set is DEFINED as well as PROTECTED here, so the refusal comes from the protection.
    // The call fails as a whole, and the messaging cell keeps the false it was given.
    EXPECT_FALSE(ProvSettings_DefinedSets(2, defined)) << "a protected set is not checked";
    EXPECT_FALSE(defined[1]);
}

TEST_F(ProvStoredSets, TheTypesOfTheEntries) {
    ProvSettingsEntry* both = ProvSettings_NewEntry(0, "b");
    both->next = ProvSettings_NewEntry(1, "m");
    ProvSettingsEntry* mms = ProvSettings_NewEntry(1, "m");
    std::uint8_t count = 0;
    EXPECT_TRUE(ProvSettings_CheckTypes(both, &count));
    EXPECT_EQ(count, WAPSETT_SETS_PER_TYPE);
    // With access limited and not unlocked, one browsing entry is enough to refuse the whole list,
    // although its messaging entry would pass alone.
    SetAccess(true, false);
    EXPECT_FALSE(ProvSettings_CheckTypes(both, &count)) << "browsing settings locked";
    EXPECT_TRUE(ProvSettings_CheckTypes(mms, &count)) << "messaging settings are not";
    SetAccess(true, true);
    EXPECT_TRUE(ProvSettings_CheckTypes(both, &count)) << "unlocked";
    // Written straight into the entry, because ProvSettings_NewEntry gives null for type 2. It is
    // set back to 1 before the list is freed.
    mms->type = 2;
    EXPECT_FALSE(ProvSettings_CheckTypes(mms, &count)) << "a type the store does not know";
    mms->type = 1;
    ProvSettings_FreeList(both);
    ProvSettings_FreeList(mms);
    EXPECT_EQ(ProvSettings_DefaultName(2), nullptr);
}

}  // namespace prov_entries_test
