// The bookmark documents the sender builds and the receiver reads: the two
// built forms and what the reader takes from hand-made WBXML bodies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bookmark_doc.h"
#include "bookmark_doc_fuzz.h"
#include "bookmark_fixture.h"
#include "os_mem.h"

namespace bookmark_doc_test {

namespace {

using namespace bookmark_test;
using Bytes = std::vector<std::uint8_t>;

Bytes Build(const std::u16string& url, const std::u16string& title) {
    Bookmark* e = Entry(url, title);
    BookmarkDocBuffer doc{};
    EXPECT_EQ(bookmark_doc_build(&doc, e), 1);
    Bytes out(doc.data, doc.data + doc.size);
    os_block_dealloc(doc.data);
    Bookmark_Delete(e);
    return out;
}

struct Parsed {
    int result;
    std::u16string url, title;
};

Parsed Parse(const Bytes& body) {
    Bookmark e{};
    const BookmarkDocBuffer in{const_cast<std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size())};
    Parsed p{bookmark_doc_parse(&in, &e), Str(e.url), Str(e.title)};
    if (p.result == 0) {
        EXPECT_EQ(e.url, nullptr);
        EXPECT_EQ(e.title, nullptr);
    }
    if (e.url) os_block_dealloc(e.url);
    if (e.title) os_block_dealloc(e.title);
    return p;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// WBXML 1.3, public id 1, UTF-8, no string table.
const Bytes kHeader = {0x03, 0x01, 0x6A, 0x00};
Bytes Parm(std::uint8_t name, const std::string& value) {
    Bytes b = {0x87, name, 0x11, 0x03};
    b.insert(b.end(), value.begin(), value.end());
    b.insert(b.end(), {0x00, 0x01});
    return b;
}
Bytes Characteristic(bool bookmark, const Bytes& content) {
    Bytes b = {0xC6};
    if (bookmark) b.push_back(0x7F);
    else b.push_back(0x50);  // another type
    b.push_back(0x01);
    b.insert(b.end(), content.begin(), content.end());
    b.push_back(0x01);
    return b;
}
Bytes List(const Bytes& content) { return Cat({{0x45}, content, {0x01}}); }
Bytes Nested(unsigned levels, const Bytes& inner) { return levels == 0 ? inner : List(Nested(levels - 1, inner)); }
const Bytes kBookmark = Characteristic(true, Cat({Parm(0x15, "Name"), Parm(0x17, "http://n/")}));

struct ReadCase {
    const char* name;
    Bytes body;
    int result;
    std::u16string url, title;
};

void Reading() {
    const ReadCase cases[] = {
        {"plain", Cat({kHeader, List(kBookmark)}), 1, u"http://n/", u"Name"},
        {"other_type_first_skipped",
         Cat({kHeader, List(Cat({Characteristic(false, Cat({Parm(0x15, "X"), Parm(0x17, "http://x/")})), kBookmark}))}),
         1, u"http://n/", u"Name"},
        {"first_of_each_taken",
         Cat({kHeader, List(Characteristic(true, Cat({Parm(0x15, "A"), Parm(0x15, "B"), Parm(0x17, "http://a/"),
                                                      Parm(0x17, "http://b/")})))}),
         1, u"http://a/", u"A"},
        {"utf8_title", Cat({kHeader, List(Characteristic(true, Cat({Parm(0x15, "Caf\xC3\xA9"), Parm(0x17, "http://c/")})))}),
         1, u"http://c/", u"Caf\u00e9"},
        {"url_without_name", Cat({kHeader, List(Characteristic(true, Parm(0x17, "http://n/")))}), 0, u"", u""},
        // Four lists and the bookmark: five levels; one list more is too deep.
        {"five_levels", Cat({kHeader, Nested(4, kBookmark)}), 1, u"http://n/", u"Name"},
        {"six_levels", Cat({kHeader, Nested(5, kBookmark)}), 0, u"", u""},
        {"list_with_attributes", Cat({kHeader, {0xC5, 0x01}, kBookmark, {0x01}}), 0, u"", u""},
        {"parm_with_content", Cat({kHeader, List(Characteristic(true, {0xC7, 0x15, 0x01, 0x01}))}), 0, u"", u""},
        {"unterminated_string", Bytes{0x03, 0x01, 0x6A, 0x00, 0x45, 0xC6, 0x7F, 0x01, 0x87, 0x15, 0x11, 0x03, 'N'}, 0,
         u"", u""},
        {"end_unbalanced", Cat({kHeader, List(kBookmark), {0x01}}), 0, u"", u""},
        {"header_only", kHeader, 0, u"", u""},
        {"empty", {}, 0, u"", u""},
        {"string_table_past_end", Bytes{0x03, 0x01, 0x6A, 0x7F}, 0, u"", u""},
    };
    const unsigned blocks = dialog_test::LiveBlocks();
    for (const ReadCase& c : cases) {
        const Parsed p = Parse(c.body);
        EXPECT_EQ(p.result, c.result) << c.name;
        EXPECT_EQ(p.url, c.url) << c.name;
        EXPECT_EQ(p.title, c.title) << c.name;
    }
    EXPECT_EQ(dialog_test::LiveBlocks(), blocks) << "nothing left over";
}
TEST(BookmarkDoc, Reading) { dialog_test::Run(Reading); }

// The 8-bit form (69 + t + u bytes) and the UCS-2 form (73 + 2 (t + u)),
// each read back.
void Building() {
    const Bytes narrow = Build(u"http://a.b/", u"Home");
    ASSERT_EQ(narrow.size(), 69u + 4 + 11);
    EXPECT_EQ(Bytes(narrow.begin(), narrow.begin() + 5), (Bytes{0x01, 0x06, 0x2D, 0x1F, 0x2B}));
    EXPECT_EQ(Bytes(narrow.begin() + 48, narrow.begin() + 51), (Bytes{0x00, 0x01, 0x00}));
    Parsed p = Parse(Bytes(narrow.begin() + BOOKMARK_DOC_BODY_OFFSET, narrow.end()));
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.url, u"http://a.b/");
    EXPECT_EQ(p.title, u"Home");

    const Bytes wide = Build(u"http://a.b/", u"H\u00e9");
    ASSERT_EQ(wide.size(), 73u + 2 * (2 + 11));
    EXPECT_EQ(Bytes(wide.begin() + 48, wide.begin() + 53), (Bytes{0x01, 0x01, 0x87, 0x68, 0x00}));
    p = Parse(Bytes(wide.begin() + BOOKMARK_DOC_BODY_OFFSET, wide.end()));
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.url, u"http://a.b/");
    EXPECT_EQ(p.title, u"H\u00e9");
}
TEST(BookmarkDoc, Building) { dialog_test::Run(Building); }

// libwbxml2's xml2wbxml compiling the same bookmark (WBXML 1.3, UTF-8, no
// string table): what follows its header is our 8-bit body byte for byte,
// and its documents read.
Bytes Xml2Wbxml(const std::string& xml) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("bookmark-doc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path in = dir / "bookmark.xml", out = dir / "bookmark.wbxml";
    std::ofstream(in) << xml;
    const std::string command =
        std::string(R740_XML2WBXML) + " -n -v 1.3 -o " + out.string() + " " + in.string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(file), {}};
    std::filesystem::remove_all(dir);
    return bytes;
}

std::string BookmarkXml(const std::string& title, const std::string& url) {
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE CHARACTERISTIC-LIST SYSTEM \"/DTD/characteristic_list.xml\">\n"
           "<CHARACTERISTIC-LIST><CHARACTERISTIC TYPE=\"BOOKMARK\"><PARM NAME=\"NAME\" VALUE=\"" + title +
           "\"/><PARM NAME=\"URL\" VALUE=\"" + url + "\"/></CHARACTERISTIC></CHARACTERISTIC-LIST>\n";
}

void AgainstLibwbxml2() {
    const Bytes theirs = Xml2Wbxml(BookmarkXml("Home", "http://a.b/"));
    ASSERT_GE(theirs.size(), 4u);
    EXPECT_EQ(Bytes(theirs.begin(), theirs.begin() + 4), (Bytes{0x03, 0x01, 0x6A, 0x00})) << "1.3, UTF-8";
    const Bytes ours = Build(u"http://a.b/", u"Home");
    constexpr std::size_t kBody = BOOKMARK_DOC_BODY_OFFSET + 3;  // after the 8-bit WBXML header
    ASSERT_EQ(ours[kBody], 0x45);
    EXPECT_EQ(Bytes(ours.begin() + kBody, ours.end()), Bytes(theirs.begin() + 4, theirs.end()));
    Parsed p = Parse(theirs);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.url, u"http://a.b/");
    EXPECT_EQ(p.title, u"Home");

    // UTF-8 beyond ASCII, read as UCS-2.
    const Bytes wide = Xml2Wbxml(BookmarkXml("Caf\xC3\xA9 \xE2\x82\xAC", "http://x.y/z?a=1&amp;b=2"));
    p = Parse(wide);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.title, u"Caf\u00e9 \u20ac");
    EXPECT_EQ(p.url, u"http://x.y/z?a=1&b=2");
    // Cut anywhere inside the body, it does not read.
    for (std::size_t n = 4; n < wide.size(); ++n) EXPECT_EQ(Parse(Bytes(wide.begin(), wide.begin() + n)).result, 0) << n;
}
TEST(BookmarkDoc, AgainstLibwbxml2) { dialog_test::Run(AgainstLibwbxml2); }

// The fuzz target's seeds, whole, cut short and with bytes changed.
void ReplaySeeds() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const auto& e : std::filesystem::directory_iterator(R740_BOOKMARK_SEED_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        seeds.emplace_back(e.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 5u);
    const unsigned blocks = dialog_test::LiveBlocks();
    int read = 0;
    for (const auto& [name, bytes] : seeds) {
        read += bookmark_doc_fuzz_one(bytes.data(), bytes.size());
        for (std::size_t n = 0; n < bytes.size(); ++n) bookmark_doc_fuzz_one(bytes.data(), n);
        Bytes changed = bytes;
        for (std::size_t i = 0; i < changed.size(); i += 3) {
            changed[i] ^= 0x5A;
            bookmark_doc_fuzz_one(changed.data(), changed.size());
        }
        EXPECT_EQ(dialog_test::LiveBlocks(), blocks) << name;
    }
    EXPECT_EQ(read, static_cast<int>(seeds.size()) - 1) << "all but the one without a name read";
}
TEST(BookmarkDoc, ReplaySeeds) { dialog_test::Run(ReplaySeeds); }

}  // namespace

}  // namespace bookmark_doc_test
