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

// An owned cXML string freed at the end of the scope.
struct OwnedString {
    RZ_String_t s{};
    ~OwnedString() { RZ_String_deleteStorage(&s); }
};

}  // namespace cxt
