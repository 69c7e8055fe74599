// The fuzz entry of the number cleaning (bcardrec_fuzz_entry.h).
#include "bcardrec_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "bcardrec.h"

namespace {

bool Kept(ucs2_char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == 'p' || c == 'w';
}
// Applied before Kept, which would refuse ',', 'P' and 'W' as they come.
ucs2_char Mapped(ucs2_char c) { return c == ',' || c == 'P' ? 'p' : c == 'W' ? 'w' : c; }

}  // namespace

int bcardrec_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // An odd last byte is ignored: 5 bytes give 2 units.
    const std::size_t units = size / 2;
    if (units == 0 || units > 4096) return 0;
    std::vector<ucs2_char> in(units), text(units);
    std::memcpy(in.data(), data, units * 2);
    text = in;
    const unsigned left = bcardrec_clean_number(text.data(), static_cast<unsigned>(units));
    // The bound is tested first, so text[left] is read only inside the buffer.
    if (left >= units || text[left] != 0) __builtin_trap();
    // The kept characters of the input, in order, up to its terminator.
    std::vector<ucs2_char> want;
    for (std::size_t i = 0; i < units && in[i]; ++i)
        if (Kept(Mapped(in[i]))) want.push_back(Mapped(in[i]));
    // Only an input of nothing but kept units gets here; the terminator takes the last place, so
    // "1234" in 4 units leaves "123".
    if (want.size() >= units) want.resize(units - 1);
    if (want != std::vector<ucs2_char>(text.begin(), text.begin() + left)) __builtin_trap();
    std::vector<ucs2_char> again = text;
    // Compares the whole buffer, including what lies behind the terminator.
    if (bcardrec_clean_number(again.data(), static_cast<unsigned>(units)) != left || again != text) __builtin_trap();
    return 0;
}
