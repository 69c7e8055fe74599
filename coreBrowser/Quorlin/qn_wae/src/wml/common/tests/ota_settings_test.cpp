// The over-the-air settings reader over characteristic lists compiled by
// libwbxml2's xml2wbxml at test time (its OTA settings language, chosen by
// the CHARACTERISTIC-LIST document type), and a few hand-made documents for
// what the tool cannot write; the browser heap is as before every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "browser_test_support.h"
#include "rz_ota_settings.h"
#include "rzx_mem_ujx.h"
#include "wml_test_support.h"

namespace ota_settings_test {

namespace {

using wmlt::Bytes;

// The body is pasted in unescaped, so a value holding a quote, an ampersand or an angle bracket
// would make the XML ill-formed. Callers pass plain text and ready-made elements.
std::string DocumentText(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE CHARACTERISTIC-LIST SYSTEM \"/DTD/characteristic_list.xml\">\n"
           "<CHARACTERISTIC-LIST>" +
           body + "</CHARACTERISTIC-LIST>";
}

Bytes Compile(const std::string& body) { return wmlt::CompileWbxml(DocumentText(body), true, false); }

std::string Address(const std::string& parms) {
    return "<CHARACTERISTIC TYPE=\"ADDRESS\">" + parms + "</CHARACTERISTIC>";
}
std::string Parm(const std::string& name, const std::string& value) {
    return "<PARM NAME=\"" + name + "\" VALUE=\"" + value + "\"/>";
}
std::string Url(const std::string& url) { return "<CHARACTERISTIC TYPE=\"URL\" VALUE=\"" + url + "\"/>"; }
std::string Name(const std::string& name) {
    return "<CHARACTERISTIC TYPE=\"NAME\">" + Parm("NAME", name) + "</CHARACTERISTIC>";
}

// A null field becomes readable text because building a std::string from a null pointer is
// undefined. A field the parser left unset then shows up as a failed comparison instead of a
// crash.
std::string Text(const char* text) { return text ? text : "<none>"; }

// A document parsed; the list freed at the end of the case.
class Parsed {
public:
    // The bytes are moved into the member before parsing, since parsed entries point into the
    // buffer they were read from. Parsing the argument itself would leave them pointing at a
    // vector about to go. An empty document is passed as an explicit null, because data() of an
    // empty vector may or may not be null.
    explicit Parsed(Bytes document) : document_(std::move(document)) {
        ok = RZ_OtaSettings_Parse(document_.empty() ? nullptr : document_.data(),
                                  static_cast<RZ_Uint32>(document_.size()), &result) != 0;
    }
    // Runs after a failed parse too, since entries read before the failure are still on the list.
    // The destructor body runs before the members are destroyed, so the document is still there
    // while the list is freed.
    ~Parsed() { RZ_OtaSettings_FreeList(&result); }
    // A copy would free the same list a second time, and its entries would still point into the
    // first object's bytes.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    std::vector<const RZ_OtaSettings_Entry*> Entries() const {
        std::vector<const RZ_OtaSettings_Entry*> out;
        // The head is a node inside the result that carries no entry of its own, so the walk
        // starts at its successor. The pointers are borrowed: they outlive the returned vector but
        // not this object.
        for (const RZ_OtaSettings_Node* node = result.head.next; node; node = node->next) out.push_back(node->entry);
        return out;
    }
    // Tells a borrowed text from a copied one by asking whether its address lies in the half-open
    // range of the document's bytes.
    bool InDocument(const char* text) const {
        const auto* p = reinterpret_cast<const std::uint8_t*>(text);
        return p >= document_.data() && p < document_.data() + document_.size();
    }

    bool ok = false;
    // Starts zeroed, so a parse that fails at once leaves a count of 0 and an empty list for the
    // destructor to free.
    RZ_OtaSettings result{};

private:
    Bytes document_;
};

// The converted array, freed at the end of the case.
class Converted {
public:
    // The count is kept beside the array because the array has no end mark and freeing it needs
    // the number of entries. The texts in it are its own copies, so it does not depend on the
    // parsed document afterwards.
    explicit Converted(const RZ_OtaSettings& result) : entries(RZ_OtaSettings_ToArray(&result)), count(result.count) {}
    ~Converted() { RZ_OtaSettings_FreeArray(entries, count); }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;

    RZ_OtaSettings_Entry* entries;
    RZ_Uint32 count;
};

// Whatever a case allocates has to be released inside its body. Parsed and Converted do so by
// scope, while the plain string copies are freed by hand.
class OtaSettings : public bt::BrowserLeakTest {};

TEST_F(OtaSettings, AddressUrlAndNameWithEveryField) {
    // PROXY_AUTHNAME at the end has no field in the entry. It is there to show that such a
    // parameter is passed over without failing the parse or disturbing the fields around it.
    Parsed parsed(Compile(Address(Parm("BEARER", "GSM/CSD") + Parm("PROXY", "10.1.2.3") + Parm("PORT", "9201") +
                                  Parm("PROXY_TYPE", "IPV4") + Parm("SMS_SMSC_ADDRESS", "+3580000") +
                                  Parm("USSD_SERVICE_CODE", "*100#") + Parm("GPRS_ACCESSPOINTNAME", "internet") +
                                  Parm("PPP_LOGINTYPE", "MANUAL") + Parm("CSD_DIALSTRING", "+4512345") +
                                  Parm("PPP_AUTHTYPE", "PAP") + Parm("PPP_AUTHNAME", "user") +
                                  Parm("PPP_AUTHSECRET", "pw") + Parm("CSD_CALLTYPE", "ANALOGUE") +
                                  Parm("CSD_CALLSPEED", "9600") + Parm("PROXY_AUTHNAME", "ignored")) +
                          Url("http://wap.test/") + Name("Home")));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.result.count, 3u);
    EXPECT_EQ(parsed.result.charset, 106);
    EXPECT_EQ(parsed.result.mms, 0);
    const auto entries = parsed.Entries();
    ASSERT_EQ(entries.size(), 3u);
    const RZ_OtaSettings_Entry& a = *entries[0];
    EXPECT_EQ(a.kind, RZ_OTA_ENTRY_ADDRESS);
    // libwbxml's value tokens: GSM/CSD, IPV4, MANUAL, PAP, ANALOGUE, 9600.
    EXPECT_EQ(a.bearer, 0x45);
    EXPECT_EQ(a.proxyType, 0x77);
    EXPECT_EQ(a.loginType, 0x65);
    EXPECT_EQ(a.authType, 0x70);
    EXPECT_EQ(a.callType, 0x72);
    EXPECT_EQ(a.callSpeed, 0x6B);
    // Unlike the bearer or the call speed, which are stored as raw tokens, a port token is
    // translated. The tool writes 9201 as 0x61 and the entry holds the number 9201.
    EXPECT_EQ(a.port, 9201);
    EXPECT_EQ(Text(a.proxyAddress), "10.1.2.3");
    EXPECT_EQ(Text(a.smsCentre), "+3580000");
    EXPECT_EQ(Text(a.ussdCode), "*100#");
    EXPECT_EQ(Text(a.accessPoint), "internet");
    EXPECT_EQ(Text(a.dialString), "+4512345");
    EXPECT_EQ(Text(a.authName), "user");
    EXPECT_EQ(Text(a.authSecret), "pw");
    // The parser does not copy texts: the proxy address is a pointer into the document's own
    // bytes. The conversion below is what makes copies.
    EXPECT_TRUE(parsed.InDocument(a.proxyAddress));
    EXPECT_EQ(entries[1]->kind, RZ_OTA_ENTRY_URL);
    EXPECT_EQ(Text(entries[1]->url), "http://wap.test/");
    EXPECT_EQ(entries[2]->kind, RZ_OTA_ENTRY_NAME);
    EXPECT_EQ(Text(entries[2]->name), "Home");

    Converted array(parsed.result);
    ASSERT_NE(array.entries, nullptr);
    EXPECT_EQ(array.entries[0].port, 9201);
    EXPECT_EQ(array.entries[0].bearer, 0x45);
    EXPECT_EQ(Text(array.entries[0].proxyAddress), "10.1.2.3");
    EXPECT_EQ(Text(array.entries[0].authSecret), "pw");
    EXPECT_EQ(Text(array.entries[1].url), "http://wap.test/");
    EXPECT_EQ(Text(array.entries[2].name), "Home");
    // An entry carries the fields of all kinds, and those its kind does not use stay null through
    // the conversion.
    EXPECT_EQ(array.entries[2].url, nullptr);
    for (const char* text : {array.entries[0].proxyAddress, array.entries[1].url, array.entries[2].name})
        EXPECT_FALSE(parsed.InDocument(text)) << "copied";
}

// The port arrives either as a value token or as decimal text, and both must end in the same
// 16-bit field. 65535 is the largest accepted; 65536 is refused and not wrapped to 0, and so are
// empty text and text with a letter in it.
TEST_F(OtaSettings, Port) {
    const struct {
        const char* value;
        bool ok;
        RZ_Uint16 port;
    } rows[] = {
        {"9200", true, 9200}, {"9201", true, 9201}, {"9203", true, 9203},  // value tokens 0x60 to 0x63
        {"8080", true, 8080}, {"0", true, 0},       {"65535", true, 65535},  {"65536", false, 0},
        {"80a", false, 0},    {"", false, 0},       {"AUTOMATIC", false, 0},  // a value token that is no port
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Parsed parsed(Compile(Address(Parm("PORT", row.value))));
        EXPECT_EQ(parsed.ok, row.ok);
        // The address is counted before its parameters are read, so a bad port fails the parse but
        // still leaves one entry.
        ASSERT_EQ(parsed.result.count, 1u);
        if (row.ok) EXPECT_EQ(parsed.Entries()[0]->port, row.port);
    }
    // What the tool wrote for 9201 and for 8080.
    const Bytes token = Compile(Address(Parm("PORT", "9201"))), inline8080 = Compile(Address(Parm("PORT", "8080")));
    // 0x87 is the parameter tag 0x07 with the attribute bit 0x80, and 0x14 stands for the name
    // PORT. The token 0x61 follows directly, while other text needs 0x11 for the value, 0x03 for
    // an inline string and a closing zero. Finding both forms proves that the table above
    // exercises both ways of reading a port.
    const Bytes portToken{0x87, 0x14, 0x61}, portString{0x87, 0x14, 0x11, 0x03, '8', '0', '8', '0', 0x00};
    EXPECT_NE(std::search(token.begin(), token.end(), portToken.begin(), portToken.end()), token.end());
    EXPECT_NE(std::search(inline8080.begin(), inline8080.end(), portString.begin(), portString.end()),
              inline8080.end());
}

TEST_F(OtaSettings, MmsUrlIsAUrlEntryWithTheFlag) {
    Parsed parsed(Compile("<CHARACTERISTIC TYPE=\"MMSURL\" VALUE=\"http://mms.test/\"/>"));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.result.count, 1u);
    EXPECT_EQ(parsed.Entries()[0]->kind, RZ_OTA_ENTRY_URL);
    EXPECT_EQ(Text(parsed.Entries()[0]->url), "http://mms.test/");
    // The flag belongs to the whole result and not to the entry, whose kind is the same as that of
    // an ordinary URL.
    EXPECT_EQ(parsed.result.mms, 1);
}

TEST_F(OtaSettings, Utf8NameKeepsItsLowBytesOtherTextsCopiedAsTheyStand) {
    // C3 A9 is U+00E9, which fits in one Latin-1 byte. E4 B8 AD is U+4E2D, which does not. The URL
    // carries a non-ASCII character as well, to show that only the name is converted.
    const Bytes document = Compile(Name("Caf\xC3\xA9\xE4\xB8\xAD") + Url("http://x.test/\xC3\xA9"));
    {
        // The braces are needed: with parentheses this line would declare a function taking a
        // parameter called document. The explicit copy keeps the original for the second half of
        // the case.
        Parsed parsed{Bytes(document)};
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.result.charset, 106);
        EXPECT_EQ(Text(parsed.Entries()[0]->name), "Caf\xC3\xA9\xE4\xB8\xAD");
        Converted array(parsed.result);
        ASSERT_NE(array.entries, nullptr);
        EXPECT_EQ(Text(array.entries[0].name), "Caf\xE9\x2D");  // U+4E2D keeps its low byte
        EXPECT_EQ(Text(array.entries[1].url), "http://x.test/\xC3\xA9");
    }
    // The same document said to be ISO-8859-1: the name copied byte for byte.
    ASSERT_EQ(document[2], 0x6A);
    Bytes latin1 = document;
    // Byte 2 is the character set, after one byte of version and one of public identifier. 4 is
    // the registered number of ISO-8859-1, as 106 is that of UTF-8. The rest of the document stays
    // as it was, so any difference in the result comes from this byte.
    latin1[2] = 4;
    Parsed parsed{std::move(latin1)};
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.result.charset, 4);
    Converted array(parsed.result);
    ASSERT_NE(array.entries, nullptr);
    EXPECT_EQ(Text(array.entries[0].name), "Caf\xC3\xA9\xE4\xB8\xAD");
}

// What is limited is the depth of elements with content: five are accepted and a sixth fails. A
// URL characteristic has only attributes and adds no level, whereas an address with parameters
// does, so four lists around an address reach the same depth as five around a URL.
TEST_F(OtaSettings, NestingBelowSixLevels) {
    const struct {
        int lists;         // including the document's own
        bool withContent;  // the characteristic has parameters, one level more
        bool ok;
    } rows[] = {
        {5, false, true},
        {6, false, false},
        {4, true, true},
        {5, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.lists) + (row.withContent ? " with content" : ""));
        std::string body = row.withContent ? Address(Parm("PORT", "8080")) : Url("http://n.test/");
        // Starts at 1 because Compile adds the document's own list. A row with 5 lists gets four
        // wrappers here.
        for (int i = 1; i < row.lists; ++i) body = "<CHARACTERISTIC-LIST>" + body + "</CHARACTERISTIC-LIST>";
        Parsed parsed(Compile(body));
        EXPECT_EQ(parsed.ok, row.ok);
        if (row.ok) {
            ASSERT_EQ(parsed.result.count, 1u);
            if (row.withContent) EXPECT_EQ(parsed.Entries()[0]->port, 8080);
        }
    }
}

TEST_F(OtaSettings, FifteenCharacteristicsAtMost) {
    const struct {
        int known;
        bool withUnknown;
        bool ok;
    } rows[] = {{15, false, true}, {15, true, true}, {16, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.known);
        std::string body;
        for (int i = 0; i < row.known; ++i) body += Url("http://e.test/" + std::to_string(i));
        // A type the reader does not know is skipped and takes up none of the fifteen places, so
        // fifteen URLs and a bookmark still parse.
        if (row.withUnknown) body += "<CHARACTERISTIC TYPE=\"BOOKMARK\">" + Parm("NAME", "b") + "</CHARACTERISTIC>";
        Parsed parsed(Compile(body));
        EXPECT_EQ(parsed.ok, row.ok);
        // The entries before the failure stay for the list's owner to free.
        EXPECT_EQ(parsed.result.count, 15u);
        // The URLs are numbered from 0, so the fifteenth ends in 14. In the row with sixteen, the
        // one ending in 15 is refused and never reaches the list.
        EXPECT_EQ(Text(parsed.Entries().back()->url), "http://e.test/14");
    }
}

TEST_F(OtaSettings, EveryCutOfADocumentFails) {
    const Bytes document =
        Compile(Address(Parm("BEARER", "GSM/CSD") + Parm("PROXY", "10.1.2.3") + Parm("PORT", "8080")) + Name("N"));
    ASSERT_FALSE(document.empty());
    // The lengths run from 0, which goes in as a null buffer, to one byte short of the whole,
    // where only the END of the outer list is missing. Each failed parse also has to leave a list
    // that can be freed.
    for (std::size_t n = 0; n < document.size(); ++n) {
        Parsed parsed(Bytes(document.begin(), document.begin() + n));
        EXPECT_FALSE(parsed.ok) << n;
    }
    Parsed whole{Bytes(document)};
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.result.count, 2u);
    RZ_OtaSettings none{};
    // A null buffer is refused even when the size claims four bytes.
    EXPECT_EQ(RZ_OtaSettings_Parse(nullptr, 4, &none), 0);
    // An empty list converts to a null pointer, not to an array of no entries, so null alone does
    // not mean that the conversion failed.
    EXPECT_EQ(RZ_OtaSettings_ToArray(&none), nullptr);
}

// Documents the tool cannot write: headers of other versions and character
// sets, string tables, malformed elements and values.
TEST_F(OtaSettings, HandMadeDocuments) {
    // A URL characteristic: 86 07 11 03 "u" 00 01.
    const Bytes url{0x86, 0x07, 0x11, 0x03, 'u', 0x00, 0x01};
    auto body = [](const std::vector<Bytes>& parts) {
        Bytes out{0x45};  // characteristic list with content
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        out.push_back(0x01);
        return out;
    };
    // The header comes by value, so appending the body leaves the shared v13 header unchanged for
    // the other rows.
    auto document = [](Bytes header, const Bytes& body) {
        header.insert(header.end(), body.begin(), body.end());
        return header;
    };
    // Version 1.3, public identifier 1, character set 106 (UTF-8) and a string table of length 0.
    const Bytes v13{0x03, 0x01, 0x6A, 0x00};
    // The count tells how far a failing document got: 0 means it was refused before an entry was
    // added, 1 that the entry was already on the list. Numbers in the header may take several
    // bytes: 0x87 0x68 is 7 * 128 + 104 = 1000, the registered number of UCS-2.
    const struct {
        const char* what;
        Bytes bytes;
        bool ok;
        RZ_Uint32 count;
    } rows[] = {
        {"WBXML 1.0: no character set", document({0x00, 0x01, 0x00}, body({{0x86, 0x07, 0x11, 0x03, 'u', 0x00, 0x01}})),
         true, 1},
        {"public id 0 and its string-table index", document({0x03, 0x00, 0x05, 0x6A, 0x00}, body({})), true, 0},
        {"UCS-2 refused", document({0x03, 0x01, 0x87, 0x68, 0x00}, body({})), false, 0},
        {"a string table skipped",
         document({0x03, 0x01, 0x6A, 0x03, 'a', 0x00, 0x01}, body({{0x86, 0x07, 0x11, 0x03, 'u', 0x00, 0x01}})), true,
         1},
        {"a string table past the end", document({0x03, 0x01, 0x6A, 0x40, 'a'}, body({})), false, 0},
        {"a reference into the string table",
         document({0x03, 0x01, 0x6A, 0x02, 'a', 0x00}, body({{0x86, 0x07, 0x11, 0x83, 0x00, 0x01}})), false, 1},
        {"a parameter's reference into the string table",
         document({0x03, 0x01, 0x6A, 0x02, 'a', 0x00},
                  body({{0xC6, 0x06, 0x01, 0x87, 0x13, 0x11, 0x83, 0x00, 0x01, 0x01}})),
         false, 1},
        {"an empty body ends at once", document(v13, {0x01}), true, 0},
        {"a list without content", document(v13, {0x05, 0x01}), false, 0},
        {"a list with attributes", document(v13, {0xC5, 0x01, 0x01}), false, 0},
        {"a characteristic without attributes", document(v13, body({{0x46, 0x01}})), false, 0},
        {"a parameter with content", document(v13, body({{0xC6, 0x06, 0x01, 0xC7, 0x14, 0x60, 0x01, 0x01, 0x01}})),
         false, 1},
        {"a token field given VALUE",
         document(v13, body({{0xC6, 0x06, 0x01, 0x87, 0x12, 0x11, 0x03, 'x', 0x00, 0x01, 0x01}})), false, 1},
        {"a text field given a token", document(v13, body({{0xC6, 0x06, 0x01, 0x87, 0x13, 0x45, 0x01, 0x01}})), false,
         1},
        {"an unterminated string", document(v13, body({{0x86, 0x07, 0x11, 0x03, 'u'}})), false, 1},
        {"a URL without its value", document(v13, body({{0x86, 0x07, 0x01}})), true, 1},
        {"an unknown tag skipped with its content",
         document(v13, body({{0xE9, 0x30, 0x01, 0x4A, 0x8B, 0x01, 0x01, 0x01}, url})), true, 1},
        {"an unknown type skipped with its content",
         document(v13, body({{0xC6, 0x55, 0x01, 0x87, 0x13, 0x01, 0x01}, url})), true, 1},
        {"a parameter before any characteristic", document(v13, body({{0x87, 0x14, 0x60, 0x01}, url})), true, 1},
        {"no END", document(v13, {0x45, 0x86, 0x07, 0x11, 0x03, 'u', 0x00, 0x01}), false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Parsed parsed{Bytes(row.bytes)};
        EXPECT_EQ(parsed.ok, row.ok);
        EXPECT_EQ(parsed.result.count, row.count);
    }
}

// Tokens 0x41 and 0x46 are both stored as 0x46, so code that reads the entry has one value to
// handle. The other two rows show that the remaining tokens tried here pass through unchanged.
TEST_F(OtaSettings, BearerTokenKeptUnderItsOtherValue) {
    const struct {
        std::uint8_t token;
        std::uint8_t stored;
    } rows[] = {{0x41, 0x46}, {0x46, 0x46}, {0x45, 0x45}, {0x49, 0x49}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.token);
        // After the four header bytes, 0x45 opens the list and C6 06 01 opens an address with
        // content. 87 12, the token and 01 form the bearer parameter, and the last two ENDs close
        // the address and the list.
        Parsed parsed{Bytes{0x03, 0x01, 0x6A, 0x00, 0x45, 0xC6, 0x06, 0x01, 0x87, 0x12, row.token, 0x01, 0x01, 0x01}};
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.Entries()[0]->bearer, row.stored);
    }
}

// A parameter whose attributes end after its name sets nothing; the next
// parameter is read as one.
TEST_F(OtaSettings, ParameterWithoutValueLeavesItsField) {
    Parsed parsed{Bytes{0x03, 0x01, 0x6A, 0x00, 0x45, 0xC6, 0x06, 0x01, 0x87, 0x12, 0x01, 0x87, 0x14, 0x60, 0x01,
                        0x87, 0x13, 0x01, 0x01, 0x01}};
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.result.count, 1u);
    // Zero is what the entry starts with. The bearer had no value to store, while the port after
    // it was still read as 9200.
    EXPECT_EQ(parsed.Entries()[0]->bearer, 0);
    EXPECT_EQ(parsed.Entries()[0]->port, 9200);
    EXPECT_EQ(parsed.Entries()[0]->proxyAddress, nullptr);
}

TEST_F(OtaSettings, StrDup) {
    EXPECT_EQ(RZ_Wae_StrDup(nullptr), nullptr);
    EXPECT_EQ(RZ_Wae_StrDupUtf8ToLatin1(nullptr), nullptr);
    char* copy = RZ_Wae_StrDup("abc");
    EXPECT_STREQ(copy, "abc");
    RZ_Mem_Free(copy);
    // Six bytes of UTF-8 become three: the letter a, then E9 for U+00E9, then 2D, the low byte of
    // U+4E2D. Both kinds of copy come from the browser heap and go back through RZ_Mem_Free.
    copy = RZ_Wae_StrDupUtf8ToLatin1("a\xC3\xA9\xE4\xB8\xAD");
    EXPECT_STREQ(copy, "a\xE9\x2D");
    RZ_Mem_Free(copy);
}

}  // namespace

}  // namespace ota_settings_test
