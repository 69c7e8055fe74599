// The text editor dialog's counter text and options availability.
#include "edit_app.h"
#include "text.h"

namespace {

// Appends a number in the current language's digits.
ucs2_char* Append(ucs2_char* at, std::uint32_t value) {
    // Twelve units hold the ten digits of the largest 32-bit value and the closing zero.
    ucs2_char digits[12] = {};
    text_number_format(value, digits);
    ucs2_char local[12] = {};
    text_digits_localize(local, digits);
    for (const ucs2_char* p = local; *p; ++p) *at++ = *p;
    *at = 0;
    // Points at the closing zero, so the next write, such as the slash of the segment counter,
    // replaces it and carries the text on.
    return at;
}

}  // namespace

void edit_deleg_counter_text(const EditDelegStart& r, std::uint16_t length, std::uint16_t maximum, bool reduced,
                             ucs2_char out[8]) {
    const std::int32_t L = length, M = maximum;
    std::int32_t U = r.used;
    out[0] = 0;
    const bool sizes = r.single_size != 0 || r.part_size != 0;
    if (sizes || r.counter_kind == EDIT_COUNTER_SEGMENTS || r.counter_kind == EDIT_COUNTER_UCS2_SEGMENTS) {
        std::int32_t S = 160, P = 153, excess = 0;
        // One size alone still selects the segment counter, but only both together replace the
        // built-in pairs.
        if (r.single_size != 0 && r.part_size != 0) {
            S = r.single_size;
            P = r.part_size;
        } else if (r.counter_kind == EDIT_COUNTER_UCS2_SEGMENTS) {
            S = 70;
            P = 67;
        } else if (r.unicode_capable == 1 && reduced) {
            S = 70;
            P = 67;
            const std::int32_t R = r.maximum;
            // Converted at 16 bits to a unit against 7: with R + U = 160 this is 1 * 67 + 7 * 7 /
            // 16 = 70.
            const std::int32_t capacity = ((R + U) / 153) * 67 + ((R + U) % 153) * 7 / 16;
            U = (U * 16 + 6) / 7;
            excess = U + L - capacity > 0 ? U + L - capacity : 0;
        }
        if (L > M || excess > 0) {
            out[0] = '-';
            Append(out + 1, static_cast<std::uint32_t>(excess > 0 ? excess : L - M));
            return;
        }
        std::int32_t remaining, n;
        if (L + U <= S) {
            n = 1;
            // The maximum caps the count when it ends before the segment does: S = 160, M = 100, U
            // = 0 and L = 30 give 70, not 130.
            remaining = S > M + U ? M - L : S - (L + U);
        } else {
            // Rounds up: L + U = 161 with P = 153 gives 160 / 153 + 1 = 2, and with a large M 153
            // - 8 = 145 remain; 306 is still 2, with 0 left.
            n = (L + U - 1) / P + 1;
            remaining = P > M - ((n - 1) * P - U) ? M - L : P - (L + U - (n - 1) * P);
        }
        // Eight bits keep each number to three digits, so "255/255" and its zero just fill out[8].
        ucs2_char* at = Append(out, static_cast<std::uint8_t>(remaining));
        *at++ = '/';
        Append(at, static_cast<std::uint8_t>(n));
        return;
    }
    if (r.counter_kind == EDIT_COUNTER_REMAINING) {
        if (L > M) {
            out[0] = '-';
            Append(out + 1, static_cast<std::uint32_t>(L - M));
        } else {
            Append(out, static_cast<std::uint32_t>(M - L));
        }
        return;
    }
    if (r.counter_kind == EDIT_COUNTER_COUNT) Append(out, static_cast<std::uint32_t>(L + U));
}

// A clear bit counts the option as still offered for that case. Two options with hidden_when_empty
// 3 and hidden_when_present 1 leave empty = 0 and present = 1, so the result is 2. Without options
// or entries it is 3.
std::uint8_t edit_deleg_availability(const EditDelegStart& r, unsigned entries_offered) {
    unsigned empty = 0, present = 0;
    for (unsigned i = 0; i < r.option_count && i < EDIT_DELEG_OPTIONS; ++i) {
        if (!(r.hidden_when_empty >> i & 1)) ++empty;
        if (!(r.hidden_when_present >> i & 1)) ++present;
    }
    if (entries_offered > 0 || (empty > 0 && present > 0)) return 0;
    if (empty == 0 && present == 0) return 3;
    return empty > 0 ? 1 : 2;
}
