// The SI and SL readers over documents written as XML and compiled by
// libwbxml2's xml2wbxml at test time, and over hand-made bytes where a
// compiler would not write them: the fields, defaults, dates, hrefs and their
// parts, the string table, the limits, the tokens that make a document
// invalid, every cut-short document; and the inbox's date and time helpers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inbox_fuzz.h"
#include "inbox_parse.h"
#include "time_lib.h"
#include "os_mem.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char kSiDoctype[] =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/si.dtd\">\n";
const char kSlDoctype[] =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE sl PUBLIC \"-//WAPFORUM//DTD SL 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/sl.dtd\">\n";

Bytes Compile(const std::string& xml) {
    char pattern[] = "/tmp/inbox_parse_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    if (!dir) return {};
    const std::string in = std::string(dir) + "/doc.xml", out = std::string(dir) + "/doc.wbxml";
    {
        std::ofstream file(in, std::ios::binary);
        file << xml;
    }
    const std::string command = "xml2wbxml -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    EXPECT_EQ(rc, 0) << "xml2wbxml refused:\n" << xml;
    std::ifstream file(out, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::remove(in.c_str());
    std::remove(out.c_str());
    ::rmdir(dir);
    return bytes;
}

Bytes Si(const std::string& body) { return Compile(kSiDoctype + std::string("<si>") + body + "</si>\n"); }
Bytes Sl(const std::string& attributes) { return Compile(kSlDoctype + std::string("<sl ") + attributes + "/>\n"); }

bool Contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct SiResult {
    bool valid = false;
    InboxSi si{};
    std::u16string href, siId, text;
    bool hasHref = false, hasId = false, hasText = false;
};

SiResult ParseSi(const Bytes& doc) {
    SiResult r;
    r.valid = InboxSi_Parse(doc.data(), static_cast<std::uint32_t>(doc.size()), &r.si);
    r.href = Text(r.si.href);
    r.siId = Text(r.si.siId);
    r.text = Text(r.si.text);
    r.hasHref = r.si.href != nullptr;
    r.hasId = r.si.siId != nullptr;
    r.hasText = r.si.text != nullptr;
    for (ucs2_char* s : {r.si.href, r.si.siId, r.si.text})
        if (s) os_block_dealloc(s);
    return r;
}

struct SlResult {
    bool valid = false;
    std::uint8_t action = 0;
    std::u16string url;
    bool hasUrl = false;
};

SlResult ParseSl(const Bytes& doc) {
    SlResult r;
    InboxSl sl{};
    r.valid = InboxSl_Parse(doc.data(), static_cast<std::uint32_t>(doc.size()), &sl);
    r.action = sl.action;
    r.url = Text(sl.url);
    r.hasUrl = sl.url != nullptr;
    if (sl.url) os_block_dealloc(sl.url);
    return r;
}

class InboxParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
};

// ---- SI ----

TEST_F(InboxParseTest, SiFields) {
    const Bytes doc = Si(
        "<indication href=\"http://www.xyz.com/ppaid/123/abc.wml\" created=\"2003-12-25T00:00:00Z\" "
        "si-expires=\"2004-01-02T10:20:30Z\" si-id=\"id-1\" action=\"signal-high\">You have 4 new emails"
        "</indication>");
    // The compiler wrote the created date as 0x0A, OPAQUE and 4 BCD bytes, and
    // the href in four parts: prefix, string, ".com/", string.
    ASSERT_TRUE(Contains(doc, {0x0A, 0xC3, 0x04, 0x20, 0x03, 0x12, 0x25}));
    ASSERT_TRUE(Contains(doc, {0x0D, 0x03, 'x', 'y', 'z', 0x00, 0x85, 0x03}));
    const SiResult r = ParseSi(doc);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.si.action, INBOX_SI_SIGNAL_HIGH);
    EXPECT_EQ(r.href, u"http://www.xyz.com/ppaid/123/abc.wml");
    EXPECT_EQ(r.siId, u"id-1");
    EXPECT_EQ(r.text, u"You have 4 new emails");
    const InboxDate created{25, 12, 2003, 0, 0, 0, 0}, expires{2, 1, 2004, 10, 20, 30, 0};
    EXPECT_EQ(InboxDate_Compare(&r.si.created, &created), 2);
    EXPECT_EQ(InboxDate_Compare(&r.si.expires, &expires), 2);
    EXPECT_EQ(r.si.next, INBOX_SI_END);
}

TEST_F(InboxParseTest, SiActionsAndDefaults) {
    struct Case {
        std::string attribute;
        std::uint8_t action;
    };
    const Case cases[] = {
        {"", INBOX_SI_SIGNAL_MEDIUM},
        {" action=\"signal-none\"", INBOX_SI_SIGNAL_NONE},
        {" action=\"signal-low\"", INBOX_SI_SIGNAL_LOW},
        {" action=\"signal-medium\"", INBOX_SI_SIGNAL_MEDIUM},
        {" action=\"signal-high\"", INBOX_SI_SIGNAL_HIGH},
        {" action=\"delete\"", INBOX_SI_DELETE},
    };
    for (const Case& c : cases) {
        const SiResult r = ParseSi(Si("<indication href=\"http://a/\"" + c.attribute + ">t</indication>"));
        ASSERT_TRUE(r.valid) << c.attribute;
        EXPECT_EQ(r.si.action, c.action) << c.attribute;
    }
    // Nothing given: no strings, no dates.
    const SiResult r = ParseSi(Si("<indication/>"));
    ASSERT_TRUE(r.valid);
    EXPECT_FALSE(r.hasHref || r.hasId || r.hasText);
    EXPECT_EQ(r.si.created.year, 0);
    EXPECT_EQ(r.si.expires.year, 0);
}

TEST_F(InboxParseTest, ClassOnIndicationIsInvalidOnItemKept) {
    struct Case {
        std::string body;
        bool valid;
        std::uint8_t itemClass;
    };
    const Case cases[] = {
        {"<indication class=\"x\" href=\"http://a/\">t</indication>", false, 0},
        {"<indication href=\"http://a/\">t</indication><info><item class=\"x\">i</item></info>", true, 'x'},
        // The first item's class only.
        {"<indication>t</indication><info><item class=\"a\"/><item class=\"b\"/></info>", true, 'a'},
        {"<indication>t</indication><info><item/><item class=\"b\"/></info>", true, 0},
        // The first info only: a second one is read and dropped.
        {"<indication>t</indication><info><item class=\"a\"/></info><info><item class=\"b\"/></info>", true, 'a'},
        {"<indication>t</indication><info><item class=\"\">i</item></info>", true, 0},
    };
    for (const Case& c : cases) {
        const SiResult r = ParseSi(Si(c.body));
        EXPECT_EQ(r.valid, c.valid) << c.body;
        EXPECT_EQ(r.si.itemClass, c.itemClass) << c.body;
    }
}

TEST_F(InboxParseTest, SiWithoutIndicationCarriesNothing) {
    const SiResult r = ParseSi(Si("<info><item class=\"z\">x</item></info>"));
    ASSERT_TRUE(r.valid);
    EXPECT_FALSE(r.hasHref || r.hasId || r.hasText);
    EXPECT_EQ(r.si.action, INBOX_SI_SIGNAL_MEDIUM);
    EXPECT_EQ(r.si.created.year, 0);
}

TEST_F(InboxParseTest, TheFirstOfEachIsKept) {
    // A second indication is decoded and dropped; in one indication the
    // first text string is the message.
    const SiResult r = ParseSi(Si("<indication href=\"http://one/\" si-id=\"1\" action=\"signal-low\">first"
                                  "</indication><indication href=\"http://two/\" si-id=\"2\" "
                                  "action=\"delete\">second</indication>"));
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.href, u"http://one/");
    EXPECT_EQ(r.siId, u"1");
    EXPECT_EQ(r.text, u"first");
    EXPECT_EQ(r.si.action, INBOX_SI_SIGNAL_LOW);
    // A second indication that is invalid makes the document invalid.
    EXPECT_FALSE(ParseSi(Si("<indication>a</indication><indication class=\"c\">b</indication>")).valid);
}

TEST_F(InboxParseTest, Dates) {
    struct Case {
        std::string value;
        InboxDate date;
    };
    const Case cases[] = {
        {"2003-12-25T00:00:00Z", {25, 12, 2003, 0, 0, 0, 0}},
        {"2003-12-25T10:00:00Z", {25, 12, 2003, 10, 0, 0, 0}},
        {"2003-12-25T10:11:12Z", {25, 12, 2003, 10, 11, 12, 0}},
        {"2010-01-01T00:00:00Z", {1, 1, 2010, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SiResult r = ParseSi(Si("<indication created=\"" + c.value + "\" si-expires=\"" + c.value + "\"/>"));
        ASSERT_TRUE(r.valid) << c.value;
        EXPECT_EQ(InboxDate_Compare(&r.si.created, &c.date), 2) << c.value;
        EXPECT_EQ(InboxDate_Compare(&r.si.expires, &c.date), 2) << c.value;
    }
}

// Hand-made SI bytes: the header of a compiled document and one
// indication with the given attribute bytes.
Bytes SiBytes(const Bytes& attributes, const Bytes& content = {}) {
    Bytes doc = {0x03, 0x05, 0x6A, 0x00, 0x45, static_cast<std::uint8_t>(0x06 | 0x80 | (content.empty() ? 0 : 0x40))};
    doc.insert(doc.end(), attributes.begin(), attributes.end());
    doc.push_back(0x01);
    if (!content.empty()) {
        doc.insert(doc.end(), content.begin(), content.end());
        doc.push_back(0x01);
    }
    doc.push_back(0x01);
    return doc;
}

TEST_F(InboxParseTest, HandMadeSiTokens) {
    struct Case {
        const char* name;
        Bytes doc;
        bool valid;
    };
    const Case cases[] = {
        {"date of 7 bytes", SiBytes({0x0A, 0xC3, 0x07, 0x20, 0x03, 0x12, 0x25, 0x23, 0x59, 0x59}), true},
        {"date of 8 bytes", SiBytes({0x0A, 0xC3, 0x08, 0x20, 0x03, 0x12, 0x25, 0x23, 0x59, 0x59, 0x00}), false},
        {"date of 0 bytes", SiBytes({0x10, 0xC3, 0x00}), true},
        {"date without opaque", SiBytes({0x0A, 0x03, '1', 0x00}), false},
        {"si-id without a string", SiBytes({0x11, 0x85}), false},
        {"si-id from the table past its end", SiBytes({0x11, 0x83, 0x00}), false},
        {"entity token among attributes", SiBytes({0x02, 0x41}), false},
        {"inline string among attributes", SiBytes({0x03, 'a', 0x00}), false},
        {"literal attribute", SiBytes({0x04, 0x00}), false},
        {"unknown attribute", SiBytes({0x13}), false},
        {"value token in content", SiBytes({0x05}, {0x85}), false},
        {"opaque in content", SiBytes({0x05}, {0xC3, 0x01, 0x41}), false},
        {"two texts", SiBytes({0x05}, {0x03, 'a', 0x00, 0x03, 'b', 0x00}), true},
        {"unknown element", Bytes{0x03, 0x05, 0x6A, 0x00, 0x45, 0x09, 0x01}, false},
        {"root that is no si", Bytes{0x03, 0x05, 0x6A, 0x00, 0x46, 0x01}, false},
        {"root without content", Bytes{0x03, 0x05, 0x6A, 0x00, 0x05}, false},
        {"item among info", Bytes{0x03, 0x05, 0x6A, 0x00, 0x45, 0x47, 0x46, 0x01, 0x01}, false},
        {"item with unknown attribute", Bytes{0x03, 0x05, 0x6A, 0x00, 0x45, 0x47, 0x88, 0x0B, 0x01, 0x01, 0x01},
         false},
        {"item with a tag in content", Bytes{0x03, 0x05, 0x6A, 0x00, 0x45, 0x47, 0x48, 0x08, 0x01, 0x01, 0x01},
         false},
        {"item class token value", Bytes{0x03, 0x05, 0x6A, 0x00, 0x45, 0x47, 0x88, 0x12, 0x86, 0x01, 0x01, 0x01},
         true},
        {"string table too short", Bytes{0x03, 0x05, 0x6A, 0x05, 'a', 0x00}, false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSi(c.doc).valid, c.valid) << c.name;

    // The 7-byte date holds seconds; the class value token is kept as it is.
    SiResult r = ParseSi(cases[0].doc);
    EXPECT_EQ(r.si.created.hour, 23);
    EXPECT_EQ(r.si.created.second, 59);
    r = ParseSi(cases[19].doc);
    EXPECT_EQ(r.si.itemClass, 0x86);
    r = ParseSi(cases[12].doc);
    EXPECT_EQ(r.text, u"a");
}

TEST_F(InboxParseTest, StringTable) {
    // The compiler puts a string used three times into the table.
    const Bytes doc = Si("<indication si-id=\"same\">same</indication><info><item class=\"same\">same</item></info>");
    ASSERT_TRUE(Contains(doc, {0x11, 0x83, 0x00}));
    const SiResult r = ParseSi(doc);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.siId, u"same");
    EXPECT_EQ(r.text, u"same");
    EXPECT_EQ(r.si.itemClass, 's');

    // The table where the header puts it, also when the public id is a
    // string of the table (its index after a 0) and the length is not the
    // document's fourth byte; an offset inside the table, one at its end.
    const Bytes table = {'-', '/', '/', 'x', 0x00, 'm', 'e', 's', 's', 'a', 'g', 'e', 0x00};
    Bytes doc2 = {0x03, 0x00, 0x00, 0x04, static_cast<std::uint8_t>(table.size())};
    doc2.insert(doc2.end(), table.begin(), table.end());
    const Bytes body = {0x45, 0x46, 0x83, 0x05, 0x01, 0x01};
    doc2.insert(doc2.end(), body.begin(), body.end());
    const SiResult r2 = ParseSi(doc2);
    ASSERT_TRUE(r2.valid);
    EXPECT_EQ(r2.text, u"message");
    doc2[doc2.size() - 3] = static_cast<std::uint8_t>(table.size());
    EXPECT_FALSE(ParseSi(doc2).valid);
    // A table string must end within the table.
    Bytes doc3 = {0x03, 0x05, 0x6A, 0x02, 'a', 'b', 0x45, 0x46, 0x83, 0x00, 0x01, 0x00, 0x01};
    EXPECT_FALSE(ParseSi(doc3).valid);
}

TEST_F(InboxParseTest, SiLimits) {
    struct Case {
        std::size_t href, siId, text;
        bool valid;
        std::size_t keptId, keptText;
    };
    // "http://" and the rest make the href's length.
    const Case cases[] = {
        {255, 255, 160, true, 255, 160},
        {256, 1, 1, false, 0, 0},
        {10, 256, 161, true, 255, 160},
        {10, 300, 200, true, 255, 160},
    };
    for (const Case& c : cases) {
        const std::string href = "http://" + std::string(c.href - 7, 'h');
        const SiResult r = ParseSi(Si("<indication href=\"" + href + "\" si-id=\"" + std::string(c.siId, 'i') + "\">" +
                                      std::string(c.text, 't') + "</indication>"));
        EXPECT_EQ(r.valid, c.valid) << c.href;
        if (!c.valid) {
            EXPECT_FALSE(r.hasHref || r.hasId || r.hasText);
            continue;
        }
        EXPECT_EQ(r.href.size(), c.href);
        EXPECT_EQ(r.siId.size(), c.keptId);
        EXPECT_EQ(r.text.size(), c.keptText);
    }
}

TEST_F(InboxParseTest, EveryCutShortDocumentIsInvalid) {
    const Bytes si = Si(
        "<indication href=\"http://www.xyz.com/a\" created=\"2003-12-25T10:11:12Z\" si-id=\"x\">t</indication>"
        "<info><item class=\"c\">i</item></info>");
    const Bytes sl = Sl("href=\"https://www.xyz.org/b\" action=\"execute-high\"");
    ASSERT_TRUE(ParseSi(si).valid);
    ASSERT_TRUE(ParseSl(sl).valid);
    for (std::size_t n = 0; n < si.size(); ++n) {
        const Bytes cut(si.begin(), si.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(ParseSi(cut).valid) << n;
    }
    for (std::size_t n = 0; n < sl.size(); ++n) {
        const Bytes cut(sl.begin(), sl.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(ParseSl(cut).valid) << n;
    }
}

// ---- SL ----

TEST_F(InboxParseTest, SlHrefsAndActions) {
    struct Case {
        std::string attributes;
        std::uint8_t action;
        std::u16string url;
    };
    const Case cases[] = {
        {"href=\"http://www.xyz.com/\"", INBOX_SL_EXECUTE_LOW, u"http://www.xyz.com/"},
        {"href=\"http://a.b/\" action=\"execute-low\"", INBOX_SL_EXECUTE_LOW, u"http://a.b/"},
        {"href=\"https://a.b/\" action=\"execute-high\"", INBOX_SL_EXECUTE_HIGH, u"https://a.b/"},
        {"href=\"https://www.a.edu/\" action=\"cache\"", INBOX_SL_CACHE, u"https://www.a.edu/"},
        {"href=\"ftp://a.net/\"", INBOX_SL_EXECUTE_LOW, u"ftp://a.net/"},
    };
    for (const Case& c : cases) {
        const SlResult r = ParseSl(Sl(c.attributes));
        ASSERT_TRUE(r.valid) << c.attributes;
        EXPECT_EQ(r.action, c.action) << c.attributes;
        EXPECT_EQ(r.url, c.url) << c.attributes;
    }
    // The prefix token 0x0A, a string and 0x85, in that order.
    const Bytes doc = Sl("href=\"http://www.xyz.com/\"");
    ASSERT_TRUE(Contains(doc, {0x0A, 0x03, 'x', 'y', 'z', 0x00, 0x85}));
}

TEST_F(InboxParseTest, HrefParts) {
    struct Case {
        const char* name;
        Bytes attributes;  // of the SL root
        bool valid;
        std::u16string url;
    };
    const Case cases[] = {
        {"prefix, string, domain", {0x0A, 0x03, 'x', 0x00, 0x85}, true, u"http://www.x.com/"},
        {"bare href and a string", {0x08, 0x03, 'a', 0x00}, true, u"a"},
        {"bare href alone", {0x08}, true, u""},
        {"four parts", {0x09, 0x03, 'a', 0x00, 0x86, 0x03, 'b', 0x00}, true, u"http://a.edu/b"},
        {"a fifth part goes back to the attributes", {0x09, 0x03, 'a', 0x00, 0x86, 0x03, 'b', 0x00, 0x88}, false,
         u""},
        {"the first href is the URL", {0x0B, 0x03, 'a', 0x00, 0x0C, 0x03, 'b', 0x00, 0x08, 0x03, 'c', 0x00}, true,
         u"https://ahttps://www.b"},
        {"an href after an action", {0x06, 0x0C, 0x03, 'q', 0x00, 0x87}, true, u"https://www.q.net/"},
        {"later actions are ignored", {0x07, 0x05, 0x08, 0x03, 'z', 0x00}, true, u"z"},
        {"unterminated string", {0x08, 0x03, 'a'}, false, u""},
        {"entity token", {0x02, 0x41}, false, u""},
        {"inline string as attribute", {0x03, 'a', 0x00}, false, u""},
        {"literal attribute", {0x04, 0x00}, false, u""},
        {"an SI token", {0x0D}, false, u""},
    };
    for (const Case& c : cases) {
        Bytes doc = {0x03, 0x06, 0x6A, 0x00, 0x85};
        doc.insert(doc.end(), c.attributes.begin(), c.attributes.end());
        doc.push_back(0x01);
        const SlResult r = ParseSl(doc);
        EXPECT_EQ(r.valid, c.valid) << c.name;
        if (r.valid) EXPECT_EQ(r.url, c.url) << c.name;
        // An empty URL is absent.
        if (r.valid && c.url.empty()) EXPECT_FALSE(r.hasUrl) << c.name;
    }
    SlResult r = ParseSl(Bytes{0x03, 0x06, 0x6A, 0x00, 0x85, 0x07, 0x05, 0x08, 0x03, 'z', 0x00, 0x01});
    EXPECT_EQ(r.action, INBOX_SL_CACHE);
}

TEST_F(InboxParseTest, SlLimitsAndRoot) {
    for (std::size_t n : {255u, 256u}) {
        const SlResult r = ParseSl(Sl("href=\"http://" + std::string(n - 7, 'u') + "\""));
        EXPECT_EQ(r.valid, n < 256) << n;
        EXPECT_EQ(r.url.size(), n < 256 ? n : 0u) << n;
    }
    // A root without attributes.
    const Bytes bare = Compile(kSlDoctype + std::string("<sl/>"));
    ASSERT_EQ(bare.back(), 0x05);
    EXPECT_FALSE(ParseSl(bare).valid);
    // No href: valid, without URL.
    const SlResult r = ParseSl(Sl("action=\"cache\""));
    EXPECT_TRUE(r.valid);
    EXPECT_FALSE(r.hasUrl);
    EXPECT_EQ(r.action, INBOX_SL_CACHE);
    // An SI is no SL, and an SL no SI: their tags and tokens differ.
    EXPECT_FALSE(ParseSl(Si("<indication href=\"http://a/\">t</indication>")).valid);
    EXPECT_FALSE(ParseSi(Sl("href=\"http://a/\"")).valid);
}

TEST_F(InboxParseTest, CharacterSets) {
    // Latin-1 and UTF-8 inline strings by the header's character set.
    const Bytes latin = {0x03, 0x05, 0x04, 0x00, 0x45, 0x46, 0x03, 0xE9, 't', 0xE9, 0x00, 0x01, 0x01};
    EXPECT_EQ(ParseSi(latin).text, u"\u00e9t\u00e9");
    const Bytes utf8 = {0x03, 0x05, 0x6A, 0x00, 0x45, 0x46, 0x03, 0xC3, 0xA9, 0x00, 0x01, 0x01};
    EXPECT_EQ(ParseSi(utf8).text, u"\u00e9");
    // A broken UTF-8 sequence cannot be read.
    const Bytes broken = {0x03, 0x05, 0x6A, 0x00, 0x45, 0x46, 0x03, 0xC3, 0x41, 0x00, 0x01, 0x01};
    EXPECT_FALSE(ParseSi(broken).valid);
    // Also after characters that can be read.
    Bytes brokenLater = {0x03, 0x05, 0x6A, 0x00, 0x45, 0x46, 0x03};
    brokenLater.insert(brokenLater.end(), 40, 'a');
    brokenLater.insert(brokenLater.end(), {0xC3, 0x41, 'd', 0x00, 0x01, 0x01});
    EXPECT_FALSE(ParseSi(brokenLater).valid);
    const SiResult compiled = ParseSi(Si("<indication>caf\xc3\xa9</indication>"));
    EXPECT_EQ(compiled.text, u"caf\u00e9");
}

// The fuzz target's seeds: each SI seed a valid SI, each SL seed a valid SL,
// each "bad" one neither, nothing left allocated.
TEST_F(InboxParseTest, FuzzSeedsReplay) {
    std::vector<std::filesystem::path> seeds;
    for (const auto& e : std::filesystem::directory_iterator(R740_INBOX_SEED_DIR "/parse")) seeds.push_back(e.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 8u);
    for (const auto& path : seeds) {
        std::ifstream file(path, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const std::uint32_t before = inbox_fuzz_live_blocks();
        const unsigned valid = inbox_fuzz_document(bytes.data(), bytes.size());
        const std::string name = path.filename().string();
        const unsigned expected = name.rfind("si_", 0) == 0 ? 1u : name.rfind("sl_", 0) == 0 ? 2u : 0u;
        EXPECT_EQ(valid, expected) << path;
        EXPECT_EQ(inbox_fuzz_live_blocks(), before) << path;
    }
}

// ---- Dates and times ----

TEST(InboxDateTimeTest, SecondsFrom2050) {
    struct Case {
        time_date date;
        time_of_day time;
        std::int32_t seconds;
    };
    const Case cases[] = {
        {{2050, 1, 1}, {0, 0, 0}, 0},
        {{2050, 1, 2}, {0, 0, 1}, 86401},
        {{2049, 12, 31}, {23, 59, 59}, -1},
        {{2002, 1, 1}, {0, 0, 0}, -1514764800},
        {{2004, 2, 29}, {12, 0, 0}, -1446552000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime_DiffTo2050(&c.date, &c.time), c.seconds) << c.date.year;
        time_date date{};
        time_of_day time{};
        DateTime_FromSeconds(c.seconds, &date, &time);
        EXPECT_EQ(std::memcmp(&date, &c.date, sizeof date), 0) << c.seconds;
        EXPECT_EQ(std::memcmp(&time, &c.time, sizeof time), 0) << c.seconds;
        time_of_day only{};
        DateTime_TimeOfDay(c.seconds, &only);
        EXPECT_EQ(only.hours, c.time.hours);
        EXPECT_EQ(only.seconds, c.time.seconds);
    }
    const time_date bad{2003, 2, 29};
    const time_of_day noon{12, 0, 0}, badTime{24, 0, 0};
    const time_date good{2003, 2, 28};
    EXPECT_EQ(DateTime_DiffTo2050(&bad, &noon), 0);
    EXPECT_EQ(DateTime_DiffTo2050(&good, &badTime), 0);

    // Now: the phone clock's seconds from 2002 on the offset, or the offset
    // alone without a clock.
    const std::uint32_t clock = time_current_secs_get();
    const std::int32_t now = DateTime_NowSeconds();
    if (clock == TIME_SECS_INVALID) {
        EXPECT_EQ(now, -1514764800);
    } else {
        EXPECT_GE(now, static_cast<std::int32_t>(-1514764800 + static_cast<std::int64_t>(clock)));
        EXPECT_LE(now, static_cast<std::int32_t>(-1514764800 + static_cast<std::int64_t>(clock) + 5));
    }
    const InboxDate today = INBOXServer_Now();
    EXPECT_GE(today.year, 2002);
    EXPECT_TRUE(InboxDate_IsValid(&today) || today.year > 2050);
}

TEST(InboxDateTimeTest, Calendar) {
    struct Week {
        time_date date;
        std::uint8_t week;
    };
    const Week weeks[] = {
        {{2004, 1, 1}, 1},    // a Thursday
        {{2005, 1, 1}, 53},   // Saturday: the last week of 2004
        {{2005, 1, 3}, 1},    // Monday
        {{2006, 1, 1}, 52},   // Sunday: the last week of 2005
        {{2008, 12, 29}, 1},  // Monday of the week of 1 January 2009
        {{2008, 12, 28}, 52},
        {{2009, 12, 31}, 53},  // Thursday
        {{2003, 12, 29}, 1},   // 31 December 2003 is a Wednesday
        {{2003, 12, 28}, 52},
        {{2010, 1, 3}, 53},
    };
    for (const Week& w : weeks) {
        std::uint8_t week = 0;
        ASSERT_TRUE(DateTime_WeekNumber(&w.date, &week));
        EXPECT_EQ(week, w.week) << w.date.year << "-" << int(w.date.month) << "-" << int(w.date.day);
    }
    const time_date thursday{2004, 1, 1}, sunday{2006, 1, 1}, last{2004, 12, 31};
    EXPECT_EQ(DateTime_DayOfWeek(&thursday), 3);
    EXPECT_EQ(DateTime_DayOfWeek(&sunday), 6);
    EXPECT_EQ(DateTime_DayOfYear(&thursday), 1);
    EXPECT_EQ(DateTime_DayOfYear(&last), 366);
    EXPECT_TRUE(DateTime_IsLeapYear(2000));
    EXPECT_FALSE(DateTime_IsLeapYear(2100));
    EXPECT_TRUE(DateTime_IsLeapYear(2004));

    struct Valid {
        time_date date;
        bool valid;
    };
    const Valid valids[] = {
        {{1982, 1, 1}, true},   {{1981, 12, 31}, false}, {{2117, 12, 31}, true}, {{2118, 1, 1}, false},
        {{2004, 2, 29}, true},  {{2100, 2, 29}, false},  {{2003, 4, 30}, true},  {{2003, 4, 31}, false},
        {{2003, 0, 1}, false},  {{2003, 13, 1}, false},  {{2003, 1, 0}, false},
    };
    for (const Valid& v : valids) EXPECT_EQ(DateTime_DateIsValid(&v.date), v.valid) << v.date.year;
    const time_of_day ok{23, 59, 59}, hour{24, 0, 0}, minute{0, 60, 0}, second{0, 0, 60};
    EXPECT_TRUE(DateTime_TimeIsValid(&ok));
    EXPECT_FALSE(DateTime_TimeIsValid(&hour));
    EXPECT_FALSE(DateTime_TimeIsValid(&minute));
    EXPECT_FALSE(DateTime_TimeIsValid(&second));
}

}  // namespace
