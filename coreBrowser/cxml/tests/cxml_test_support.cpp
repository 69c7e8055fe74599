#include "cxml_test_support.h"

#include <cstdio>

#include "rz_wbxml_dictionary.h"
#include "rzx_mem_ujx.h"

namespace cxt {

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
    return Bytes(p, p + (string.length & RZ_STRING_LENGTH_MASK));
}

std::string Utf8(const RZ_String_t& string, std::uint32_t encoding) {
    if (!string.storage) return "";
    RZ_Ucs2* units = nullptr;
    if (RZ_String_stringToUCS2Char(&string, encoding, &units) != RZ_STAT_SUCCESS || !units) return "<invalid>";
    const std::string out = bt::S(units);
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
            const auto v = static_cast<std::uint16_t>(u);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
            out.push_back(b[0]);
            out.push_back(b[1]);
        } else {
            out.push_back(static_cast<std::uint8_t>(u));
        }
    }
    out.push_back(0);
    if (encoding == RZ_CHARSET_UCS_2) out.push_back(0);
    return out;
}

void MarkupTest::SetUp() {
    bt::BrowserLeakTest::SetUp();
    RZ_WBXML_Dictionary_ResetForTest();
    ASSERT_EQ(RZ_WBXML_Dictionary_registerBrowserDictionaries(), RZ_STAT_SUCCESS);
}

void MarkupTest::TearDown() {
    RZ_WBXML_Dictionary_ResetForTest();
    bt::BrowserLeakTest::TearDown();
}

}  // namespace cxt
