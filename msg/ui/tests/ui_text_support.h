// UCS-2 texts of the message functions in the tests: read as strings,
// given as pointers into a string, and engine-heap texts taken back.
#pragma once

#include <string>

#include "msg_engine_interface.h"
#include "ucs2.h"

namespace ui_test {

inline std::u16string U(const ucs2_char* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}
inline const ucs2_char* W(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }
// An engine-heap text given back as a string; "<none>" for none.
inline std::u16string Take(ucs2_char* text) {
    if (!text) return u"<none>";
    std::u16string s = U(text);
    msgeng_wstr_free(&text);
    return s;
}

}  // namespace ui_test
