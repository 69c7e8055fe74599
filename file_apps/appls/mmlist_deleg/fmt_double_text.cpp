// Decimal text of a double in fixed notation.
#include "fmt_double_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

int fmt_double_text(char* out, std::size_t capacity, double value, int fraction_digits, char separator) {
    std::string text;
    if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        // Fixed notation of a double has at most 309 integer digits; the
        // shortest form of the smallest subnormal has 324 fraction digits.
        const std::size_t room = fraction_digits < 0 ? 700 : 320 + static_cast<std::size_t>(fraction_digits);
        text.resize(room);
        const auto r = fraction_digits < 0
                           ? std::to_chars(text.data(), text.data() + room, value, std::chars_format::fixed)
                           : std::to_chars(text.data(), text.data() + room, value, std::chars_format::fixed,
                                           fraction_digits);
        text.resize(r.ec == std::errc{} ? static_cast<std::size_t>(r.ptr - text.data()) : 0);
        if (const auto point = text.find('.'); point != std::string::npos) text[point] = separator;
    }
    if (capacity > 0) {
        const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return static_cast<int>(text.size());
}
