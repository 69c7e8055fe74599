// The provisioning document parser over documents compiled by xml2wbxml:
// what each characteristic keeps, the limits and mandatory parameters that
// reject a whole document, the coded values, and malformed bytes refused
// without a fault. Each case on a fresh phone heap that ends as it began.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "prov_parser.h"
#include "prov_test_support.h"
#include "rzx_logger_ujx.h"

namespace prov_parser_test {

namespace {

using namespace prov_test;

// Lets unique_ptr free the document with the parser's own function, also when a failed ASSERT
// leaves a test early.
struct DocFree {
    void operator()(ProvConnDoc* d) const { WapParser_FreeDoc(d); }
};
using Doc = std::unique_ptr<ProvConnDoc, DocFree>;

// Empty bytes are passed as null with length 0, so Parse({}) tests the parser's handling of a null
// pointer as well.
Doc Parse(const Bytes& bytes) {
    return Doc(WapParser_Parse(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

template <class T>
const T* At(const ProvList* list, unsigned i) {
    // The list holds untyped elements, so nothing checks that T is what the list really contains.
    // A wrong T compiles and reads other memory.
    return static_cast<const T*>(ProvList_At(list, i));
}
template <class T>
const T* At(const ProvList& list, unsigned i) {
    // The document's top-level lists are pointers, null when absent, while the lists inside a
    // record are part of it. This overload lets both be read in the same way.
    return At<T>(&list, i);
}
std::string Str(const ProvList& list, unsigned i) { return S(At<RZ_Ucs2>(list, i)); }
// Gives 0xDEAD for a missing element. Since no expected code has that value, a missing cell fails
// the comparison instead of passing as code 0.
std::uint32_t Cell(const ProvList& list, unsigned i) {
    const auto* c = At<std::uint32_t>(list, i);
    return c ? *c : 0xDEADu;
}
// Collects the whole list, so one comparison checks the number of elements, their order and their
// texts.
std::vector<std::string> Strings(const ProvList& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.numElements; ++i) out.push_back(Str(list, i));
    return out;
}

std::string Text(unsigned n, char c = 'a') { return std::string(n, c); }

// A logical proxy that passes every check, with the parms given.
std::string Logical(const std::string& extra = "", const std::string& name = "Operator") {
    return Char("PXLOGICAL", Parm("PROXY-ID", "px1") + Parm("NAME", name) + extra);
}
// Gives no address type unless extra does, so the address is held to the E.164 limit of 20 and not
// to the 100 of an APN.
std::string Nap(const std::string& address, const std::string& extra = "") {
    return Char("NAPDEF", Parm("NAPID", "nap1") + Parm("NAME", "Dial-up") + Parm("NAP-ADDRESS", address) + extra);
}
std::string Application(const std::string& appId, const std::string& extra = "") {
    return Char("APPLICATION", Parm("APPID", appId) + extra);
}

class ProvParser : public bt::BrowserLeakTest {};

TEST_F(ProvParser, AFullDocumentKeepsEveryParameter) {
    // Besides ordinary values the document holds some that must not come through: a second NAME, a
    // fifth DOMAIN, PULLENABLED as "true" and a NETWORK in the ACCESS part. The second PXPHYSICAL
    // and the APPADDR leave out their address types, to show the values used in their absence.
    const std::string doc =
        Char("PXLOGICAL",
             Parm("PROXY-ID", "px1") + Parm("PROXY-PW", "pw") + Parm("NAME", "Operator") + Parm("NAME", "Second") +
                 Parm("DOMAIN", "d1") + Parm("DOMAIN", "d2") + Parm("DOMAIN", "d3") + Parm("DOMAIN", "d4") +
                 Parm("DOMAIN", "d5") + Flag("MASTER") + Flag("TRUST") + Parm("PUSHENABLED", "1") +
                 Parm("PULLENABLED", "true") + Parm("STARTPAGE", "http://home.example/") +
                 Parm("BASAUTH-ID", "user") + Parm("BASAUTH-PW", "secret") + Parm("PPGAUTH-TYPE", "HTTP-DIGEST") +
                 Char("PXAUTHINFO", Parm("PXAUTH-TYPE", "HTTP-BASIC") + Parm("PXAUTH-ID", "pid")) +
                 Char("PORT", Parm("PORTNBR", "8080") + Parm("SERVICE", "CO-WSP")) +
                 Char("PXPHYSICAL",
                      Parm("PHYSICAL-PROXY-ID", "pp1") + Parm("PXADDR", "10.0.0.1") + Parm("PXADDRTYPE", "IPV4") +
                          Parm("TO-NAPID", "nap1") + Parm("TO-NAPID", "nap2") +
                          Char("PORT", Parm("PORTNBR", "9201") + Parm("SERVICE", "CL-SEC-WTA") +
                                           Parm("SERVICE", "CO-SEC-WTA") + Parm("SERVICE", "CL-WSP"))) +
                 Char("PXPHYSICAL", Parm("PHYSICAL-PROXY-ID", "pp2") + Parm("PXADDR", "proxy.example"))) +
        Char("NAPDEF", Parm("NAPID", "nap1") + Parm("NAME", "Dial-up") + Parm("NAP-ADDRESS", "+4912345") +
                           Parm("NAP-ADDRTYPE", "E164") + Parm("CALLTYPE", "V.110") + Parm("LINKSPEED", "14400") +
                           Parm("BEARER", "GSM-CSD") + Parm("BEARER", "GSM-GPRS") + Flag("INTERNET") +
                           Parm("LINGER", "30") +
                           Char("NAPAUTHINFO", Parm("AUTHTYPE", "CHAP") + Parm("AUTHNAME", "dial") +
                                                   Parm("AUTHSECRET", "word")) +
                           Char("VALIDITY", Parm("COUNTRY", "262") + Parm("NETWORK", "01"))) +
        Char("BOOTSTRAP", Parm("NAME", "Boot") + Parm("NETWORK", "n1") + Parm("NETWORK", "n2") +
                              Parm("PROVURL", "http://prov.example/")) +
        Char("VENDORCONFIG", Parm("NAME", "vendor")) +
        Char("APPLICATION",
             Parm("APPID", "w2") + Parm("NAME", "Browser") + Parm("TO-PROXY", "px1") + Parm("ADDR", "http://a/") +
                 Char("APPADDR", Parm("ADDR", "http://b/") + Char("PORT", Parm("PORTNBR", "80"))) +
                 Char("APPAUTH", Parm("AAUTHLEVEL", "APPSRV") + Parm("AAUTHTYPE", "DIGEST,BASIC") +
                                     Parm("AAUTHNAME", "an") + Parm("AAUTHSECRET", "as")) +
                 Char("RESOURCE", Parm("URI", "http://r.example/") + Parm("AACCEPT", "text/html") +
                                      Parm("AACCEPT", "text/plain") + Parm("AAUTHTYPE", "BASIC") + Flag("STARTPAGE"))) +
        Char("ACCESS", Parm("RULE", "r1") + Parm("APPID", "w4") + Parm("PORTNBR", "9200") + Parm("RULE", "r2") +
                           Parm("TO-PROXY", "px1") + Parm("NETWORK", "skipped"));
    // The same document is compiled twice, with its texts in the string table and with them
    // inline. Both forms must give the same result, so the expectations are written once.
    for (bool table : {true, false}) {
        SCOPED_TRACE(table ? "with a string table" : "inline strings");
        Doc d = Parse(Compile(doc, table));
        // Fatal, since everything below reads through the document.
        ASSERT_TRUE(d);
        ASSERT_EQ(ProvList_Count(d->pxLogical), 1u);
        const auto* px = At<ProvPxLogical>(d->pxLogical, 0);
        EXPECT_EQ(S(px->proxyId), "px1");
        EXPECT_EQ(S(px->proxyPw), "pw");
        EXPECT_EQ(S(px->name), "Operator") << "a second NAME is ignored";
        EXPECT_EQ(Strings(px->domain), (std::vector<std::string>{"d1", "d2", "d3", "d4"})) << "the fifth is ignored";
        EXPECT_EQ(px->master, 1);
        EXPECT_EQ(px->trust, 1);
        EXPECT_EQ(px->pushEnabled, 1);
        EXPECT_EQ(px->pullEnabled, 0) << "\"true\" is not \"1\"";
        EXPECT_EQ(S(px->startPage), "http://home.example/");
        EXPECT_EQ(S(px->basAuthId), "user");
        EXPECT_EQ(S(px->basAuthPw), "secret");
        // Authentication types are coded by their text: HTTP-DIGEST is 3 here and HTTP-BASIC is 2
        // in the PXAUTHINFO below.
        EXPECT_EQ(px->ppgAuthType, 3u);
        ASSERT_EQ(px->pxAuthInfo.numElements, 1u);
        EXPECT_EQ(At<ProvPxAuthInfo>(px->pxAuthInfo, 0)->pxAuthType, 2u);
        EXPECT_EQ(S(At<ProvPxAuthInfo>(px->pxAuthInfo, 0)->pxAuthId), "pid");
        // The logical proxy's own port, 8080, is kept apart from the 9201 inside its physical
        // proxy. The parser does not copy one to the other.
        ASSERT_EQ(px->port.numElements, 1u);
        EXPECT_EQ(S(At<ProvPort>(px->port, 0)->portNbr), "8080");
        EXPECT_EQ(Cell(At<ProvPort>(px->port, 0)->service, 0), 2u);
        ASSERT_EQ(px->pxPhysical.numElements, 2u);
        const auto* pp = At<ProvPxPhysical>(px->pxPhysical, 0);
        EXPECT_EQ(S(pp->physicalProxyId), "pp1");
        EXPECT_EQ(S(pp->pxAddr), "10.0.0.1");
        EXPECT_EQ(pp->pxAddrType, 1u);
        EXPECT_EQ(Strings(pp->toNapId), (std::vector<std::string>{"nap1", "nap2"}));
        // A reference into the document, valid only as long as d lives.
        const ProvList& services = At<ProvPort>(pp->port, 0)->service;
        ASSERT_EQ(services.numElements, 3u);
        // The services keep the order of the document, 6, 5 and 1, and are not sorted by code.
        EXPECT_EQ(Cell(services, 0), 6u) << "CL-SEC-WTA";
        EXPECT_EQ(Cell(services, 1), 5u) << "CO-SEC-WTA";
        EXPECT_EQ(Cell(services, 2), 1u);
        EXPECT_EQ(At<ProvPxPhysical>(px->pxPhysical, 1)->pxAddrType, 1u) << "IPv4 when absent";

        ASSERT_EQ(ProvList_Count(d->napDef), 1u);
        const auto* nap = At<ProvNapDef>(d->napDef, 0);
        EXPECT_EQ(S(nap->napAddress), "+4912345");
        EXPECT_EQ(nap->napAddrType, 3u);
        EXPECT_EQ(nap->callType, 2u);
        EXPECT_EQ(nap->linkSpeed, 3u);
        // The document has no LOCAL-ADDRTYPE. The value when absent is 2, the same code that
        // "IPV6" gives, whereas an unknown text gives 0.
        EXPECT_EQ(nap->localAddrType, 2u);
        EXPECT_EQ(nap->internet, 1);
        ASSERT_EQ(nap->bearer.numElements, 2u);
        // Both BEARER parameters are kept, in their order. A repeated parameter is a list here,
        // unlike NAME, where the first one stays.
        EXPECT_EQ(Cell(nap->bearer, 0), 9u);
        EXPECT_EQ(Cell(nap->bearer, 1), 10u);
        const auto* auth = At<ProvNapAuthInfo>(nap->napAuthInfo, 0);
        ASSERT_NE(auth, nullptr);
        EXPECT_EQ(auth->authType, 2u);
        EXPECT_EQ(S(auth->authName), "dial");
        EXPECT_EQ(S(auth->authSecret), "word");
        EXPECT_EQ(S(At<ProvValidity>(nap->validity, 0)->country), "262");

        const auto* boot = At<ProvBootstrap>(d->bootstrap, 0);
        ASSERT_NE(boot, nullptr);
        EXPECT_EQ(S(boot->name), "Boot");
        EXPECT_EQ(Strings(boot->network), (std::vector<std::string>{"n1", "n2"}));
        EXPECT_EQ(S(boot->provUrl), "http://prov.example/");
        EXPECT_EQ(S(At<ProvVendorConfig>(d->vendorConfig, 0)->name), "vendor");

        ASSERT_EQ(ProvList_Count(d->application), 1u);
        const auto* app = At<ProvApplication>(d->application, 0);
        EXPECT_EQ(app->appId, 1u);
        EXPECT_EQ(S(app->name), "Browser");
        EXPECT_EQ(Strings(app->toProxy), std::vector<std::string>{"px1"});
        EXPECT_EQ(Strings(app->addr), std::vector<std::string>{"http://a/"});
        const auto* appAddr = At<ProvAppAddr>(app->appAddr, 0);
        ASSERT_NE(appAddr, nullptr);
        // Without an ADDRTYPE the code stays 0, and the address must then be a URL. The limits
        // test below rejects one that is not.
        EXPECT_EQ(appAddr->addrType, 0u);
        EXPECT_EQ(S(appAddr->addr), "http://b/");
        EXPECT_EQ(appAddr->port.numElements, 1u);
        const auto* appAuth = At<ProvAppAuth>(app->appAuth, 0);
        ASSERT_NE(appAuth, nullptr);
        EXPECT_EQ(appAuth->level, 1u);
        EXPECT_EQ(appAuth->type, 4u) << "DIGEST first";
        EXPECT_EQ(S(appAuth->name), "an");
        EXPECT_EQ(S(appAuth->secret), "as");
        const auto* res = At<ProvResource>(app->resource, 0);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(S(res->uri), "http://r.example/");
        // The opposite rule to NAME: here a later value replaces the earlier one.
        EXPECT_EQ(S(res->accept), "text/plain") << "the last AACCEPT is kept";
        EXPECT_EQ(res->authType, 3u);
        EXPECT_EQ(res->startPage, 1);

        ASSERT_EQ(ProvList_Count(d->access), 1u);
        // Each RULE opens a new rule and the parameters after it belong to that rule until the
        // next one. APPID and PORTNBR thus fall to r1, and TO-PROXY, which follows r2, falls to
        // r2.
        const ProvList& rules = At<ProvAccess>(d->access, 0)->rules;
        ASSERT_EQ(rules.numElements, 2u);
        EXPECT_EQ(S(At<ProvAccessRule>(rules, 0)->rule), "r1");
        EXPECT_EQ(Cell(At<ProvAccessRule>(rules, 0)->appId, 0), 2u);
        EXPECT_EQ(Strings(At<ProvAccessRule>(rules, 0)->portNbr), std::vector<std::string>{"9200"});
        EXPECT_EQ(Strings(At<ProvAccessRule>(rules, 1)->toProxy), std::vector<std::string>{"px1"});
    }
}

// Which documents parse and which are rejected whole.
struct Verdict {
    const char* name;
    // The XML body that is compiled for the case. Where it holds a valid part beside the bad one,
    // it shows that the valid part does not save the document.
    std::string body;
    bool accepted;
};

TEST_F(ProvParser, LimitsAndMandatoryParametersRejectTheWholeDocument) {
    const Verdict cases[] = {
        {"NAME of 20 characters", Logical("", Text(20)), true},
        {"NAME of 21 characters", Logical("", Text(21)) + Nap("+49"), false},
        {"no PROXY-ID, beside a valid NAPDEF",
         Char("PXLOGICAL", Parm("NAME", "x")) + Nap("+49"), false},
        {"no NAME", Char("PXLOGICAL", Parm("PROXY-ID", "p")), false},
        {"E.164 address of 20 without an address type", Nap(Text(20, '1')), true},
        {"E.164 address of 21 without an address type", Nap(Text(21, '1')), false},
        {"APN address of 21", Nap(Text(21), Parm("NAP-ADDRTYPE", "APN")), true},
        {"APN address of 100", Nap(Text(100), Parm("NAP-ADDRTYPE", "APN")), true},
        {"APN address of 101", Nap(Text(101), Parm("NAP-ADDRTYPE", "APN")), false},
        {"NAPDEF NAME of 21", Char("NAPDEF", Parm("NAPID", "n") + Parm("NAME", Text(21)) + Parm("NAP-ADDRESS", "1")),
         false},
        {"NAPDEF without NAPID", Char("NAPDEF", Parm("NAME", "n") + Parm("NAP-ADDRESS", "1")), false},
        {"AUTHNAME of 32", Nap("1", Char("NAPAUTHINFO", Parm("AUTHTYPE", "PAP") + Parm("AUTHNAME", Text(32)))), true},
        {"AUTHNAME of 33", Nap("1", Char("NAPAUTHINFO", Parm("AUTHTYPE", "PAP") + Parm("AUTHNAME", Text(33)))), false},
        {"AUTHSECRET of 21",
         Nap("1", Char("NAPAUTHINFO", Parm("AUTHTYPE", "PAP") + Parm("AUTHSECRET", Text(21)))), false},
        {"NAPAUTHINFO without AUTHTYPE", Nap("1", Char("NAPAUTHINFO", Parm("AUTHNAME", "a"))), false},
        {"PXADDR of 100",
         Logical(Char("PXPHYSICAL", Parm("PHYSICAL-PROXY-ID", "p") + Parm("PXADDR", Text(100)))), true},
        {"PXADDR of 101",
         Logical(Char("PXPHYSICAL", Parm("PHYSICAL-PROXY-ID", "p") + Parm("PXADDR", Text(101)))), false},
        {"PXPHYSICAL without PXADDR", Logical(Char("PXPHYSICAL", Parm("PHYSICAL-PROXY-ID", "p"))), false},
        {"PORT without PORTNBR", Logical(Char("PORT", Parm("SERVICE", "CO-WSP"))), false},
        {"STARTPAGE that is no URL", Logical(Parm("STARTPAGE", "not a url")), false},
        {"STARTPAGE of 101 characters", Logical(Parm("STARTPAGE", "http://x/" + Text(92))), false},
        {"STARTPAGE of 100 characters", Logical(Parm("STARTPAGE", "http://x/" + Text(91))), true},
        {"APPID w7", Application("w7"), false},
        {"APPID missing", Char("APPLICATION", Parm("NAME", "x")), false},
        {"a later APPID replaces an unknown one", Application("w7", Parm("APPID", "w4")), true},
        {"RESOURCE without URI", Application("w2", Char("RESOURCE", Parm("NAME", "n"))), false},
        {"APPADDR without type whose ADDR is no URL", Application("w2", Char("APPADDR", Parm("ADDR", "no url"))),
         false},
        {"APPADDR with a type takes any ADDR",
         Application("w2", Char("APPADDR", Parm("ADDR", "+491") + Parm("ADDRTYPE", "E164"))), true},
        {"VENDORCONFIG without NAME", Char("VENDORCONFIG", Parm("OTHER", "x")), false},
        {"a coded parameter without a value", Nap("1", Flag("BEARER")), false},
        {"CALLTYPE without a value", Nap("1", Flag("CALLTYPE")), false},
        {"ACCESS beginning with APPID", Char("ACCESS", Parm("APPID", "w2") + Parm("RULE", "r")), false},
        {"ACCESS with NETWORK inside", Char("ACCESS", Parm("RULE", "r") + Parm("NETWORK", "n")), true},
        {"unknown characteristics only", Char("FOO", Parm("NAME", "x")) + Char("BAR", ""), true},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Compile(c.body);
        // A document that did not compile would be rejected for being empty and make the negative
        // cases pass for the wrong reason.
        ASSERT_FALSE(bytes.empty());
        ProvConnDoc* doc = nullptr;
        // This entry point gives a status beside the document. The two must agree: a rejection
        // leaves the pointer null, not a half-filled document.
        const RZ_Status_t status = WapParser_ParseDoc(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &doc);
        EXPECT_EQ(status, c.accepted ? PROV_PARSE_SUCCESS : PROV_PARSE_REJECTED);
        EXPECT_EQ(doc != nullptr, c.accepted);
        // Also called with null for the rejected cases, which the parser accepts.
        WapParser_FreeDoc(doc);
    }
}

TEST_F(ProvParser, UnknownCharacteristicsLeaveEveryListAbsent) {
    // PROXY-ID and NAME are real parameter names, but inside a characteristic that is not known
    // they start no record.
    Doc d = Parse(Compile(Char("FOO", Parm("NAME", "x")) + Char("SOMETHING", Parm("PROXY-ID", "p"))));
    ASSERT_TRUE(d);
    // A list that was not needed is null and not an empty list, so a reader of the document has to
    // check the pointer first.
    EXPECT_EQ(d->pxLogical, nullptr);
    EXPECT_EQ(d->napDef, nullptr);
    EXPECT_EQ(d->bootstrap, nullptr);
    EXPECT_EQ(d->clientIdentity, nullptr);
    EXPECT_EQ(d->vendorConfig, nullptr);
    EXPECT_EQ(d->application, nullptr);
    EXPECT_EQ(d->access, nullptr);
}

// The coded values through the parms that carry them.
struct Coded {
    // Usually the parameter's name. In the two tables further down where value is "", it holds the
    // parameter's text instead, because the parameter is the same for the whole table.
    const char* parm;
    const char* value;
    std::uint32_t expected;
};

TEST_F(ProvParser, CodedValues) {
    // The table includes texts that have no code, to fix what each parameter falls back to:
    // CALLTYPE to 6 and the others to 0. For LOCAL-ADDRTYPE this differs from leaving it out,
    // which gives 2.
    const Coded napCases[] = {
        {"CALLTYPE", "ANALOG-MODEM", 0}, {"CALLTYPE", "DIRECT-ASYNCHRONOUS-DATA-SERVICE", 5},
        {"CALLTYPE", "other", 6},         {"LINKSPEED", "AUTOBAUDING", 1},
        {"LINKSPEED", "9600", 2},         {"LINKSPEED", "43200", 7},
        {"LINKSPEED", "57600", 0},        {"NAP-ADDRTYPE", "IPV4", 1},
        {"NAP-ADDRTYPE", "MAN", 8},       {"NAP-ADDRTYPE", "weird", 0},
        {"LOCAL-ADDRTYPE", "IPV6", 2},    {"LOCAL-ADDRTYPE", "E164", 0},
        {"BEARER", "GSM-USSD", 1},        {"BEARER", "MOBITEX-MPAK", 23},
        {"BEARER", "other", 0},
    };
    for (const Coded& c : napCases) {
        SCOPED_TRACE(std::string(c.parm) + "=" + c.value);
        Doc d = Parse(Compile(Nap("1", Parm(c.parm, c.value))));
        ASSERT_TRUE(d);
        const auto* nap = At<ProvNapDef>(d->napDef, 0);
        // A std::string, so that the comparisons below are of text and not of pointers.
        const std::string p = c.parm;
        // Picks the field that the parameter should have filled. Names not listed fall through to
        // the bearer, so a new parameter in the table needs a branch of its own here.
        const std::uint32_t got = p == "CALLTYPE"         ? nap->callType
                                  : p == "LINKSPEED"      ? nap->linkSpeed
                                  : p == "NAP-ADDRTYPE"   ? nap->napAddrType
                                  : p == "LOCAL-ADDRTYPE" ? nap->localAddrType
                                                          : Cell(nap->bearer, 0);
        EXPECT_EQ(got, c.expected);
    }
    // w0 and w2 share code 1, which is why the settings entries treat both as browsing.
    const Coded appCases[] = {{"w0", "", 1}, {"w2", "", 1}, {"w4", "", 2}, {"w5", "", 3}};
    for (const Coded& c : appCases) {
        SCOPED_TRACE(c.parm);
        Doc d = Parse(Compile(Application(c.parm)));
        ASSERT_TRUE(d);
        EXPECT_EQ(At<ProvApplication>(d->application, 0)->appId, c.expected);
    }
    const Coded authCases[] = {
        {"AUTHTYPE", "PAP", 1}, {"AUTHTYPE", "CHAP", 2}, {"AUTHTYPE", "MD5", 3},
    };
    for (const Coded& c : authCases) {
        SCOPED_TRACE(c.value);
        Doc d = Parse(Compile(Nap("1", Char("NAPAUTHINFO", Parm(c.parm, c.value)))));
        ASSERT_TRUE(d);
        EXPECT_EQ(At<ProvNapAuthInfo>(At<ProvNapDef>(d->napDef, 0)->napAuthInfo, 0)->authType, c.expected);
    }
    // HTTP-DIGEST and the meaningless "x" both give 5, so this code also stands for a text that
    // was not recognised.
    const Coded aauth[] = {{"BASIC", "", 3}, {"DIGEST,BASIC", "", 4}, {"HTTP-DIGEST", "", 5}, {"x", "", 5}};
    for (const Coded& c : aauth) {
        SCOPED_TRACE(c.parm);
        Doc d = Parse(Compile(Application("w2", Char("APPAUTH", Parm("AAUTHTYPE", c.parm)))));
        ASSERT_TRUE(d);
        EXPECT_EQ(At<ProvAppAuth>(At<ProvApplication>(d->application, 0)->appAuth, 0)->type, c.expected);
    }
}

// A characteristic whose type token lies on attribute page 2 is skipped
// without a trace; a document with such a characteristic still parses.
TEST_F(ProvParser, ACharacteristicOnAttributePageTwoIsSkipped) {
    // wap-provisioningdoc { characteristic [SWITCH_PAGE 2, 0x51] {} }
    const Bytes bytes = {0x03, 0x0B, 0x6A, 0x00, 0x45, 0xC6, 0x00, 0x02, 0x51, 0x01, 0x01, 0x01};
    Doc d = Parse(bytes);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pxLogical, nullptr);
    // The same on page 0 is a logical proxy, which its missing parms reject.
    const Bytes page0 = {0x03, 0x0B, 0x6A, 0x00, 0x45, 0xC6, 0x51, 0x01, 0x01, 0x01};
    EXPECT_FALSE(Parse(page0));
}

// Bytes that are no provisioning document: refused, logged, no fault.
TEST_F(ProvParser, MalformedBytesAreRefused) {
    const Bytes good = Compile(Logical() + Nap("+49", Parm("BEARER", "GSM-CSD")));
    // The cuts and flips below prove something only if the uncut document parses. It is checked
    // before the log capture starts.
    ASSERT_TRUE(Parse(good));
    bt::DebugOutputCapture capture;
    // The level is raised after the capture is in place and before the first bad input, so that
    // the messages checked at the end are there to be found.
    RZ_Logger_SetLevel(1);
    EXPECT_FALSE(Parse({}));
    EXPECT_FALSE(Parse({0x03}));
    EXPECT_FALSE(Parse({0x03, 0x0B, 0x6A, 0x00}));
    // Another root element.
    EXPECT_FALSE(Parse({0x03, 0x0B, 0x6A, 0x00, 0x46, 0x01}));
    // Every cut of a good document.
    for (std::size_t n = 1; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        Doc d = Parse(cut);
        // Weaker than "does not parse": what is ruled out is a cut document that still gives both
        // the proxy and the access point, as if it were complete.
        EXPECT_FALSE(d && d->pxLogical && d->napDef) << n;
    }
    // Every byte flipped in turn.
    for (std::size_t i = 4; i < good.size(); ++i) {
        Bytes bad = good;
        // Inverts all eight bits of one byte, on a fresh copy each time so that the changes do not
        // add up.
        bad[i] ^= 0xFF;
        // No verdict is expected, because a changed letter in a name can leave a valid document.
        // The round passes if the parser neither crashes nor leaves memory behind, and the handle
        // frees whatever was returned.
        Doc d = Parse(bad);
        (void)d;
    }
    // This message comes from the 0x46 root above, and the next one from rejected documents in
    // general.
    EXPECT_NE(capture.Text().find("ERROR: Element not WAP_PROVISIONINGDOC"), std::string::npos);
    EXPECT_NE(capture.Text().find("Provisioning: document rejected"), std::string::npos);
}

// The caller's bytes stay as they came (their MAC is checked on them
// afterwards), also for a UCS-2 document, whose text the tiny DOM turns into
// the machine's byte order where it parses.
TEST_F(ProvParser, TheCallersBytesStayUntouched) {
    // The character set takes two bytes: 0x87 gives 7 times 128 and 0x68 adds 104, together 1000.
    // Each character is two bytes with the high one first, and a text ends with two zero bytes, so
    // a parser that swapped them in place would change this array.
    const Bytes ucs2 = {0x03, 0x0B, 0x87, 0x68, 0x00,  // WBXML 1.3, PROV, UCS-2 (1000), no string table
                        0x45, 0xC6, 0x51, 0x01,        // wap-provisioningdoc, characteristic PXLOGICAL
                        0x87, 0x15, 0x06, 0x03, 0x00, 'p', 0x00, 'x', 0x00, 0x00, 0x01,  // PROXY-ID "px"
                        0x87, 0x07, 0x06, 0x03, 0x00, 'N', 0x00, 0x00, 0x01,             // NAME "N"
                        0x01, 0x01};
    // Keeps the original bytes for the comparison at the end.
    const Bytes before = ucs2;
    Doc d = Parse(ucs2);
    ASSERT_TRUE(d);
    // The text has to come out right as well, since leaving the bytes alone would be no proof if
    // nothing had been converted.
    EXPECT_EQ(S(At<ProvPxLogical>(d->pxLogical, 0)->proxyId), "px");
    EXPECT_EQ(ucs2, before);
}

TEST_F(ProvParser, UnknownParmsAreTracedAndSkipped) {
    bt::DebugOutputCapture capture;
    RZ_Logger_SetLevel(1);
    // COUNTRY and PROVURL are valid parameters elsewhere, in VALIDITY and BOOTSTRAP, but not in
    // the characteristics they stand in here. Each is logged and passed over, and the document is
    // still accepted.
    Doc d = Parse(Compile(Logical(Parm("COUNTRY", "x")) + Nap("1", Parm("PROVURL", "http://x/"))));
    ASSERT_TRUE(d);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("ERROR: Unknown PXLOGICAL element"), std::string::npos) << log;
    // The NAPDEF message also gives the token's number, so a change to either the text or the
    // number breaks this check.
    EXPECT_NE(log.find("ERROR: Unknown NAPDEF element. Token = 24"), std::string::npos) << log;
}

TEST_F(ProvParser, TheApplicationPartsComeAndGoAlone) {
    // The parts of an application can be made and freed without a document around them. A new one
    // starts with its level at 0 and its name null, so it can be freed before anything is filled
    // in.
    ProvAppAuth* auth = WapParser_AppAuthNew();
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->level, 0u);
    EXPECT_EQ(auth->name, nullptr);
    WapParser_AppAuthFree(auth);
    // Null is accepted and does nothing that the test would notice.
    WapParser_AppAuthFree(nullptr);
    ProvResource* resource = WapParser_ResourceNew();
    ASSERT_NE(resource, nullptr);
    // Takes the address of the pointer, unlike WapParser_AppAuthFree, and sets it to null. That is
    // why the second call with the same variable below does not free the resource twice.
    WapParser_ResourceFree(&resource);
    EXPECT_EQ(resource, nullptr);
    WapParser_ResourceFree(&resource);
    WapParser_FreeDoc(nullptr);
}

}  // namespace

}  // namespace prov_parser_test
