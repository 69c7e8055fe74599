// Real WBXML: WML 1.3 decks of the tests' own compiled by libwbxml2's
// xml2wbxml (white space kept, with and without a string table) parse into
// DOM trees whose walk equals the source as Python's xml.etree reads it; the
// same decks converted from their text by the browser decode with
// wbxml2xml to that tree, references kept as written, and parse into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rz_dom.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_mem_ujx.h"

namespace real_wbxml_test {

namespace {

using cxt::Bytes;

const std::string kTests = R740_CXML_TEST_DIR;
const char* const kDecks[] = {"travel", "news"};
// A deck of the attributes that the browser's WML dictionary writes with
// plain-name tokens of its own (0x65 to 0x6F: method, sendreferer, emptyok,
// multiple, mode, newcontext, optional, ordered, cache-control), which
// libwbxml's WML 1.3 table does not know: compiled only.
const char* const kCompiledOnly[] = {"options"};

std::string Deck(const char* name) { return kTests + "/decks/" + name + ".wml"; }

std::vector<std::string> Tree(const std::string& options, const std::string& path) {
    bool ok = false;
    const std::string out = cxt::Run("python3 " + kTests + "/xml_tree.py " + options + " " + path, &ok);
    EXPECT_TRUE(ok) << path;
    return cxt::Lines(out);
}

// A text line of white space only (as escaped by the walk).
bool BlankText(const std::string& line) {
    if (line.rfind("T ", 0) != 0) return false;
    for (std::size_t i = 2; i < line.size(); ++i) {
        if (line[i] == ' ') continue;
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 'r' || line[i + 1] == 't')) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

using RealWbxml = cxt::MarkupTest;

TEST_F(RealWbxml, CompiledDecksParseIntoTheirSourceTree) {
    cxt::TempFolder folder;
    std::vector<const char*> decks(std::begin(kDecks), std::end(kDecks));
    decks.insert(decks.end(), std::begin(kCompiledOnly), std::end(kCompiledOnly));
    for (const char* deck : decks) {
        const std::vector<std::string> expected = Tree("", Deck(deck));
        ASSERT_GT(expected.size(), 40u) << deck;
        // With a string table and without, and in each WBXML version
        // libwbxml writes (1.3 by default).
        const struct {
            bool table;
            const char* version;
        } forms[] = {{true, "1.3"}, {false, "1.3"}, {true, "1.0"}, {true, "1.1"}, {true, "1.2"}};
        for (const auto& [table, version] : forms) {
            SCOPED_TRACE(std::string("WBXML ") + version);
            const std::string out =
                folder / (std::string(deck) + (table ? "" : ".n") + "." + version + ".wbxml");
            bool ok = false;
            cxt::Run(std::string("xml2wbxml -k -v ") + version + " " + (table ? "" : "-n ") + "-o " + out + " " +
                         Deck(deck) + " 2>/dev/null",
                     &ok);
            ASSERT_TRUE(ok) << "xml2wbxml " << deck;
            Bytes bytes = cxt::ReadFile(out);
            RZ_DOM_DocumentHandle handle{};
            RZ_DOM_Node_t* document = RZ_DOM_DocumentNode_BuildWbxmlTree(
                &handle, bytes.data(), static_cast<RZ_Uint32>(bytes.size()), false, false);
            ASSERT_NE(document, nullptr) << deck;
            EXPECT_EQ(RZ_DOM_DocumentNode_getPublicId(document), 0x0Au);
            EXPECT_EQ(handle.context.document.stringTableLength > 0, table) << deck << ": a string table when asked";
            EXPECT_EQ(cxt::DomWalk(document), expected) << deck << (table ? "" : " without a string table");
            RZ_DOM_DocumentNode_ReleaseHandle(&handle);
        }
    }
}

TEST_F(RealWbxml, ConvertedDecksDecodeToTheirSourceTree) {
    cxt::TempFolder folder;
    for (const char* deck : kDecks) {
        // References stay as written; text of white space only and the line
        // end right after a start tag are set aside.
        const std::vector<std::string> expected =
            Tree("--references-as-written --no-blank-text --no-line-end-after-tag", Deck(deck));
        // From the root element on: libwbxml's decoder reads no text before
        // the first element, and the line ends after the XML declaration and
        // the document type would be text there.
        Bytes text = cxt::ReadFile(Deck(deck));
        const std::string all(text.begin(), text.end());
        text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(all.find("<wml>")));
        RZ_Buffer input{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size()), text.data()};
        RZ_Buffer* out = nullptr;
        RZ_Uint32 line = 0;
        ASSERT_EQ(RZ_HTMLP_ToWbxml(&input, RZ_CHARSET_UTF_8, &out, &line, 0x0A, RZ_HTMLP_WML_ELEMENT_COUNT,
                                   RZ_HTMLP_WmlElements),
                  RZ_STAT_SUCCESS)
            << deck << " line " << line;
        const std::string wbxml = folder / (std::string(deck) + ".wbxml"), xml = folder / (std::string(deck) + ".xml");
        cxt::WriteFile(wbxml, Bytes(out->data, out->data + out->length));
        bool ok = false;
        cxt::Run("wbxml2xml -m 0 -k -o " + xml + " " + wbxml + " 2>/dev/null", &ok);
        ASSERT_TRUE(ok) << "wbxml2xml " << deck;
        EXPECT_EQ(Tree("--no-blank-text", xml), expected) << deck;

        // The browser's own parse of the converted bytes reads the same.
        RZ_DOM_DocumentHandle handle{};
        RZ_DOM_Node_t* document = RZ_DOM_DocumentNode_BuildWbxmlTree(&handle, out->data, out->length, true, false);
        RZ_Mem_Free(out);
        ASSERT_NE(document, nullptr) << deck;
        std::vector<std::string> walk;
        for (const std::string& l : cxt::DomWalk(document))
            if (!BlankText(l)) walk.push_back(l);
        EXPECT_EQ(walk, expected) << deck;
        RZ_DOM_DocumentNode_ReleaseHandle(&handle);
    }
}

}  // namespace

}  // namespace real_wbxml_test
