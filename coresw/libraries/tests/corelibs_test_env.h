// Shared set-up of the base library tests: phone memory ready for use.
#pragma once

#include <string>
#include <vector>

#include "ucs2.h"

// UCS-2 text of an ASCII or UTF-16 literal.
inline std::vector<ucs2_char> U(const std::u16string& s) {
    std::vector<ucs2_char> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}
inline std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
