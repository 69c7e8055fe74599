// The grammar against tinycss2: libxml2-doc's style sheet (linked by the
// pages of its reference manual), the style elements of its other pages
// and a corpus of sheets of our own; every rule set whose selectors stay
// inside the grammar is reported with the same selectors in the same order,
// and with the specificity counted from tinycss2's tokens; rule sets
// outside the grammar are absent.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "css_test_support.h"
#include "rzx_mem_ujx.h"

namespace {

// The events as the oracle writes them: each simple selector as its element
// name ("*" for none) and its conditions, and the specificity.
struct Canonical {
    // First member, so that Selector can cast the listener pointer back to this type.
    RZ_CSS_EventListener_t super;
    RZ_Uint8* buffer;
    RZ_Uint32 length;
    std::vector<std::string>* lines;
};

std::string Text(const RZ_CSS_Token_t& token, RZ_Uint32 encoding) { return ct::TokenText(token, encoding); }

// Reads the reported selector again from its text with a parser of its own, so the parse that made
// the call keeps its position. A name li with a type 2 condition x and a reported specificity of
// 11 becomes the line li.x|11.
RZ_Status_t Selector(RZ_CSS_EventListener_t* listener, RZ_Uint8* selectorText, const RZ_CSS_Token_t*,
                     RZ_Uint32 specificity) {
    auto* self = reinterpret_cast<Canonical*>(listener);
    RZ_CSS_TextParser_t parser{};
    RZ_CSS_TextParser_Initialize(&parser, self->buffer, self->length, listener->encoding);
    // The reader works by offset, so the pointer is turned into a distance from the start of the
    // sheet.
    parser.reader.position = static_cast<RZ_Uint32>(selectorText - self->buffer);
    std::string line;
    for (;;) {
        RZ_CSS_SimpleSelector_t simple{};
        if (RZ_CSS_TextParser_ReadSimpleSelector(&parser, &simple) != RZ_STAT_CSS_MORE) break;
        // Reading the conditions moves this same reader, so the place after the simple selector is
        // kept and restored at the end of the turn.
        const RZ_Uint32 after = parser.reader.position;
        if (!line.empty()) line += ' ';
        line += RZ_CSS_Token_IsEmpty(&simple.elementName) ? "*" : Text(simple.elementName, listener->encoding);
        if (simple.conditions) {
            parser.reader.position = static_cast<RZ_Uint32>(simple.conditions - self->buffer);
            RZ_Uint8 type = 0;
            RZ_CSS_Token_t v1{}, v2{};
            while (RZ_CSS_TextParser_ParseCondition(&parser, &type, &v1, &v2) == RZ_STAT_CSS_MORE) {
                switch (type) {
                    case 1: line += "#" + Text(v1, listener->encoding); break;
                    case 2: line += "." + Text(v1, listener->encoding); break;
                    case 3: line += "[" + Text(v1, listener->encoding) + "=" + Text(v2, listener->encoding) + "]"; break;
                    case 18: line += ":link"; break;
                    case 19: line += ":visited"; break;
                    case 20: line += ":focus"; break;
                    case 21: line += ":active"; break;
                    case 22: line += ":cached"; break;
                    // A type not listed still leaves a mark in the line, so the comparison can
                    // show it.
                    default: line += ":?"; break;
                }
                // Cleared so that a condition with fewer values does not carry tokens over from
                // the one before.
                v1 = v2 = RZ_CSS_Token_t{};
            }
        }
        parser.reader.position = after;
    }
    RZ_Object_Terminate(&parser);
    self->lines->push_back(line + "|" + std::to_string(specificity));
    return RZ_STAT_SUCCESS;
}

// The Selector slot is the one that writes lines. There is no constructor, so Engine fills the
// fields by hand after initialising the object.
const RZ_CSS_EventListener_Class_t kCanonicalClass = {
    {{{RZ_Class(&RZ_CSS_EventListener_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(Canonical),
     nullptr,
     nullptr},
    RZ_CSS_EventListener_Nothing,
    RZ_CSS_EventListener_Nothing,
    Selector,
    RZ_CSS_EventListener_Import,
    RZ_CSS_EventListener_Nothing};

std::vector<std::string> Engine(const ct::Bytes& sheet) {
    std::vector<std::string> lines;
    // The parser and the listener take a pointer to writable bytes, and both must see the same
    // buffer for the offsets in Selector to hold.
    ct::Bytes bytes = sheet;
    Canonical listener{};
    RZ_Object_Initialize(&kCanonicalClass, &listener);
    listener.buffer = bytes.data();
    listener.length = static_cast<RZ_Uint32>(bytes.size());
    listener.lines = &lines;
    RZ_CSS_TextParser_t parser{};
    RZ_CSS_TextParser_Initialize(&parser, bytes.data(), static_cast<RZ_Uint32>(bytes.size()), 106);
    RZ_CSS_TextParser_GetEncoding(&parser);
    RZ_CSS_TextParser_Parse(&parser, &listener.super);
    RZ_Object_Terminate(&parser);
    RZ_Object_Terminate(&listener);
    return lines;
}

// The oracle's lines of every sheet of a folder, by file name.
std::map<std::string, std::vector<std::string>> Oracle(const std::string& folder) {
    bool ok = false;
    const std::string out = cxt::Run(std::string("'") + R740_TINYCSS2_PYTHON + "' '" + R740_CSS_TEST_DIR +
                                         "/css_oracle.py' '" + folder + "'",
                                     &ok);
    EXPECT_TRUE(ok) << "the tinycss2 oracle did not run (python3-tinycss2)";
    std::map<std::string, std::vector<std::string>> sheets;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : cxt::Lines(out)) {
        // A line starting with two equals signs and a space names a sheet and opens its list, even
        // if no selectors follow, so sheets without any still count in the result. Pointers to map
        // values stay valid while further sheets are added.
        if (line.rfind("== ", 0) == 0)
            current = &sheets[line.substr(3)];
        else if (current)
            current->push_back(line);
    }
    return sheets;
}

// libxml2-doc's pages and its linked style sheet.
std::vector<std::string> DocFiles(const std::string& suffix) {
    std::vector<std::string> files;
    for (const std::string& path : cxt::Lines(cxt::Run("dpkg -L libxml2-doc 2>/dev/null"))) {
        struct stat info {};
        // The size test comes first because the subtraction would wrap for a path shorter than the
        // suffix. lstat does not follow symbolic links, so a link to a page is not counted as a
        // second one.
        if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The contents of a page's style elements.
std::vector<std::string> StyleElements(const std::string& page) {
    std::string lower = page;
    // Lowering byte by byte keeps the length, so offsets found in the copy fit the original text.
    // The unsigned char parameter matters: tolower is undefined for most negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string> out;
    // With an opening tag that ends at 6 and a closing tag at 10, the 3 characters from 7 are
    // taken. The next search starts at the closing tag, whose slash keeps it from matching again.
    // An unclosed element ends the loop.
    for (std::size_t at = 0; (at = lower.find("<style", at)) != std::string::npos;) {
        const std::size_t open = lower.find('>', at);
        const std::size_t close = lower.find("</style", open);
        if (open == std::string::npos || close == std::string::npos) break;
        out.push_back(page.substr(open + 1, close - open - 1));
        at = close;
    }
    return out;
}

class CssOracle : public ct::CssTest {};

TEST_F(CssOracle, SelectorsAsTinycss2ReadsThem) {
    cxt::TempFolder folder;
    std::map<std::string, ct::Bytes> sheets;
    // The reference manual's sheet, linked by its pages.
    const std::vector<std::string> css = DocFiles("style.css");
    // Ends the test on failure, since css[0] is read further down.
    ASSERT_EQ(css.size(), 1u) << "libxml2-doc's style.css";
    int linking = 0;
    for (const std::string& page : DocFiles(".html")) {
        const cxt::Bytes bytes = cxt::ReadFile(page);
        const std::string text(bytes.begin(), bytes.end());
        if (text.find("href=\"style.css\"") != std::string::npos) ++linking;
        for (const std::string& style : StyleElements(text)) {
            // The name comes from the content, so a style element repeated on many pages is
            // compared once.
            const std::string name = "element" + std::to_string(std::hash<std::string>{}(style) % 100000) + ".css";
            sheets[name] = ct::Ascii(style);
        }
    }
    EXPECT_EQ(linking, 49) << "the pages that link style.css";
    EXPECT_GE(sheets.size(), 1u) << "the distinct style elements";
    const cxt::Bytes manual = cxt::ReadFile(css[0]);
    sheets["style.css"] = ct::Bytes(manual.begin(), manual.end());
    for (const auto& entry : std::filesystem::directory_iterator(std::string(R740_CSS_TEST_DIR) + "/corpus")) {
        const cxt::Bytes bytes = cxt::ReadFile(entry.path().string());
        sheets["corpus-" + entry.path().filename().string()] = ct::Bytes(bytes.begin(), bytes.end());
    }
    for (const auto& [name, bytes] : sheets) cxt::WriteFile(folder / name, cxt::Bytes(bytes.begin(), bytes.end()));
    const auto expected = Oracle(folder.path());
    // Each sheet must have its heading in the oracle's output, including one without selectors.
    ASSERT_EQ(expected.size(), sheets.size());
    std::size_t selectors = 0;
    for (const auto& [name, bytes] : sheets) {
        ASSERT_TRUE(expected.count(name)) << name;
        EXPECT_EQ(Engine(bytes), expected.at(name)) << name;
        selectors += expected.at(name).size();
    }
    // Guards against agreement on empty lists.
    EXPECT_GE(selectors, 60u);
    std::printf("tinycss2: %zu sheets, %zu selectors reported alike\n", sheets.size(), selectors);
}

}  // namespace
