// Test helpers of the markup library: a browser test with the browser
// shell's dictionaries registered, byte strings from hex, and cXML strings
// compared as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rz_cxml_string.h"
#include "rz_tinydom.h"
#include "rz_tinytree.h"

namespace cxt {

using Bytes = std::vector<std::uint8_t>;

// "03 01 6A 00" (blanks optional) as bytes.
Bytes Hex(const std::string& hex);
std::string ToHex(const std::uint8_t* data, std::size_t size);
inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }
// The bytes of a cXML string, its terminator included.
Bytes StringBytes(const RZ_String_t& string);
// A string's text as UTF-8 for messages and comparisons (its encoding
// given); "<invalid>" when it does not decode.
std::string Utf8(const RZ_String_t& string, std::uint32_t encoding);
// A UTF-8 text in one of the four encodings (UCS-2 native), terminated.
Bytes Encode(const std::string& utf8, std::uint32_t encoding);

// A browser leak test whose dictionary registry holds the browser shell's
// five dictionaries, in its order (indexes 1 to 5).
class MarkupTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A markup test with a tiny DOM context of its own, initialized (no page
// yet) before each case and deleted after it.
class TinyDomTest : public MarkupTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Parses the page given in hex into the context: its bytes stay in
    // bytes_ (the tree reads them), its document node in root_.
    RZ_Status_t Parse(const std::string& hex);
    RZ_TinyDom_Context_t context_{};
    Bytes bytes_;
    RZ_TinyTree_Node_t* root_ = nullptr;
};

// The walk of a DOM document in the form of tests/xml_tree.py: from the
// document element, "E name", "A name=value" (sorted, whole values) and
// "T text" lines in pre-order, text escaped; processing instructions left
// out.
std::vector<std::string> DomWalk(RZ_TinyTree_Node_t* document);
std::string Escape(const std::string& text);

// Files, commands and a temporary folder for tests that use outside tools.
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
// The command's standard output; `ok` false when it did not exit with 0.
std::string Run(const std::string& command, bool* ok = nullptr);
std::vector<std::string> Lines(const std::string& text);
// A new folder under the system's temporary folder, removed at the end of
// the scope.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An owned cXML string freed at the end of the scope.
struct OwnedString {
    RZ_String_t s{};
    ~OwnedString() { RZ_String_deleteStorage(&s); }
};

}  // namespace cxt
