/*
 * Gives the markup tests their shared ground: byte and text conversions, a printable walk of a DOM
 * tree, small file and shell helpers, and the two fixtures. DomWalk turns a tree into lines by
 * passing names and values through Utf8 and Escape, so trees from different sources compare as
 * plain string vectors. The fixtures stack on the browser leak test: each SetUp runs its base
 * first and each TearDown runs its base last. Parse on TinyDomTest relies on the context that its
 * SetUp initialized and keeps the input alive beside the tree.
 */
#include "cxml_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rz_dom.h"
#include "rz_wbxml_dictionary.h"
#include "rzx_mem_ujx.h"

namespace cxt {

// Pairs up hex digits and skips every other character, even between the two digits of a pair. "6A"
// gives 6 * 16 + 10 = 106; a lone last digit is dropped.
Bytes Hex(const std::string& hex) {
    Bytes out;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Room for the longest piece: a blank, two digits and the terminating zero.
    char buffer[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", data[i]);
        out += buffer;
    }
    return out;
}

Bytes StringBytes(const RZ_String_t& string) {
    const auto* p = static_cast<const std::uint8_t*>(string.storage);
    if (!p) return {};
    // The length field is masked, so only its length bits count toward the copy.
    return Bytes(p, p + (string.length & RZ_STRING_LENGTH_MASK));
}

std::string Utf8(const RZ_String_t& string, std::uint32_t encoding) {
    if (!string.storage) return "";
    RZ_Ucs2* units = nullptr;
    if (RZ_String_stringToUCS2Char(&string, encoding, &units) != RZ_STAT_SUCCESS || !units) return "<invalid>";
    const std::string out = bt::S(units);
    // The conversion hands over a heap buffer, which is freed once its text has been copied.
    RZ_Mem_Free(units);
    return out;
}

Bytes Encode(const std::string& utf8, std::uint32_t encoding) {
    Bytes out;
    if (encoding == RZ_CHARSET_UTF_8) {
        out.assign(utf8.begin(), utf8.end());
        out.push_back(0);
        return out;
    }
    const std::u16string units = bt::U(utf8);
    for (char16_t u : units) {
        if (encoding == RZ_CHARSET_UCS_2) {
            // Copying the unit's two bytes from memory gives the host's byte order.
            const auto v = static_cast<std::uint16_t>(u);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
            out.push_back(b[0]);
            out.push_back(b[1]);
        } else {
            // One byte per UTF-16 unit, the low one: U+00E9 becomes E9. Text for a single-byte
            // encoding must therefore stay below U+0100.
            out.push_back(static_cast<std::uint8_t>(u));
        }
    }
    out.push_back(0);
    // With the zero above, this makes the terminator a full 16-bit unit.
    if (encoding == RZ_CHARSET_UCS_2) out.push_back(0);
    return out;
}

// Keeps each walk entry on one line. The backslash is doubled too, so a real line break (\n) and a
// typed backslash followed by n (\\n) stay distinct.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

// A document without a root element gives an empty walk. A name or value that cannot be read
// becomes a "<status" entry rather than ending the walk, so callers can search the lines for it.
std::vector<std::string> DomWalk(RZ_TinyTree_Node_t* document) {
    std::vector<std::string> out;
    RZ_DOM_Node_t* element = RZ_DOM_DocumentNode_getDocumentElement(document);
    if (!element) return out;
    const std::uint32_t encoding = RZ_DOM_DocumentNode_getCharacterEncoding(document);
    RZ_cXML_DOM_DOMVisitor visitor{};
    RZ_cXML_DOM_DOMVisitor_Initialize(&visitor, element);
    while (RZ_DOM_Node_t* node = RZ_cXML_DOM_DOMVisitor_Next(&visitor, RZ_DOM_ELEMENT_NODE | RZ_DOM_TEXT_NODE)) {
        // Declared inside the loop so that its storage is released on every pass, also through the
        // continue below.
        OwnedString s;
        if (RZ_DOM_Node_getNodeType(node) == RZ_DOM_TEXT_NODE) {
            const RZ_Status_t status = RZ_DOM_TextNode_getValue(node, &s.s);
            out.push_back(status == RZ_STAT_SUCCESS ? "T " + Escape(Utf8(s.s, encoding))
                                                    : "T <status " + std::to_string(status) + ">");
            continue;
        }
        const RZ_Status_t named = RZ_DOM_Node_getNodeName(node, &s.s);
        out.push_back("E " + (named == RZ_STAT_SUCCESS ? Utf8(s.s, encoding) : "<status " + std::to_string(named) + ">"));
        std::vector<std::string> attributes;
        RZ_DOM_AttributeListHandle list;
        if (RZ_DOM_ElementNode_getAttributeListHandle(node, &list) == RZ_STAT_SUCCESS) {
            RZ_DOM_AttributeHandle attribute;
            while (RZ_DOM_AttributeListHandle_getNextAttribute(&list, &attribute) == RZ_STAT_WBXML_ITERATE_MORE) {
                OwnedString name, value;
                const RZ_Status_t n = RZ_DOM_AttributeHandle_getName(&attribute, &name.s);
                const RZ_Status_t v = RZ_DOM_AttributeHandle_getValue(&attribute, &value.s);
                attributes.push_back("A " + (n == RZ_STAT_SUCCESS ? Utf8(name.s, encoding) : "<status>") + "=" +
                                     (v == RZ_STAT_SUCCESS ? Escape(Utf8(value.s, encoding))
                                                           : "<status " + std::to_string(v) + ">"));
            }
        }
        // Sorted per element, so the order in which attributes were stored does not affect a
        // comparison.
        std::sort(attributes.begin(), attributes.end());
        out.insert(out.end(), attributes.begin(), attributes.end());
    }
    return out;
}

// A file that cannot be opened reads as empty bytes.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The command goes through the shell, so it may hold redirections. A program that is not found
// still yields a pipe; it shows up as a nonzero exit status, not as a null pipe.
std::string Run(const std::string& command, bool* ok) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (ok) *ok = status == 0;
    return out;
}

// A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X in place, hence the writable name. On failure path_ stays empty
    // and the destructor removes nothing.
    std::string name = (std::filesystem::temp_directory_path() / "markup_XXXXXX").string();
    if (::mkdtemp(name.data())) path_ = name;
}

TempFolder::~TempFolder() {
    // The error_code overload reports failures without throwing a filesystem error, which must not
    // leave a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void MarkupTest::SetUp() {
    bt::BrowserLeakTest::SetUp();
    // Reset before registering, so the dictionary indexes do not depend on what an earlier test
    // registered.
    RZ_WBXML_Dictionary_ResetForTest();
    ASSERT_EQ(RZ_WBXML_Dictionary_registerBrowserDictionaries(), RZ_STAT_SUCCESS);
}

void MarkupTest::TearDown() {
    RZ_WBXML_Dictionary_ResetForTest();
    bt::BrowserLeakTest::TearDown();
}

void TinyDomTest::SetUp() {
    MarkupTest::SetUp();
    ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
}

void TinyDomTest::TearDown() {
    RZ_TinyDOM_ParserDelete(&context_);
    MarkupTest::TearDown();
}

// The tree reads bytes_ in place, so a second call invalidates the tree of the first. Clearing
// root_ beforehand keeps a failed parse from leaving the old root behind.
RZ_Status_t TinyDomTest::Parse(const std::string& hex) {
    bytes_ = Hex(hex);
    root_ = nullptr;
    return RZ_TinyDOM_Parse(&context_, bytes_.data(), static_cast<RZ_Uint32>(bytes_.size()), &root_);
}

}  // namespace cxt
