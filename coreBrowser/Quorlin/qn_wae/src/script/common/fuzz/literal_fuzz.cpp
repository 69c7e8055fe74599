#include "literal_fuzz.h"

#include <cmath>
#include <limits>
#include <string>

#include "rzx_string.h"
#include "scr_context.h"
#include "scr_conv.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

std::u16string UnitsOf(const std::uint8_t* data, std::size_t size) {
    std::u16string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            out += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        } else {
            out += static_cast<char16_t>(data[i]);
        }
    }
    return out;
}

const RZ_Ucs2* P(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }

bool Normal(float f) {
    const float m = std::fabs(f);
    return std::isfinite(f) && (m == 0.0f || m >= std::numeric_limits<float>::min());
}

// The text form of a number parses back to a number, in 15 characters.
bool TextParsesBack(ScriptStr* text, bool asInt, RZ_Int32 n, float f) {
    if (!text) return false;
    bool ok = str_length(text) <= 15;
    bool all = false;
    if (asInt) {
        RZ_Int32 back = 0;
        // -2147483648 is not an integer literal.
        if (n != std::numeric_limits<RZ_Int32>::min())
            ok = ok && RZ_Script_ParseInt(text, &back, &all) && all && back == n;
    } else {
        // The largest floats print rounded up past the range; the others
        // read back.
        float back = 0;
        const bool read = RZ_Script_ParseFloat(text, &back, &all);
        ok = ok && (read ? all && Normal(back) : std::fabs(f) >= 3.4028e38f);
    }
    str_free(text);
    return ok;
}

}  // namespace

bool wmls_literal_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return true;
    const std::u16string units = UnitsOf(data, size);
    bool ok = true;

    // The parsers see the units as they are, zeros included.
    ScriptStr* s = str_new(static_cast<RZ_Uint32>(units.size()), P(units));
    if (!s) return false;
    RZ_Int32 n = 0;
    bool all = false;
    const bool isInt = RZ_Script_ParseInt(s, &n, &all);
    const bool wholeInt = isInt && all;
    if (isInt) ok = ok && TextParsesBack(RZ_Script_IntToStr(n), true, n, 0);
    float f = 0;
    const bool isFloat = RZ_Script_ParseFloat(s, &f, &all);
    if (isFloat) ok = ok && Normal(f) && TextParsesBack(RZ_Script_FloatToStr(f), false, 0, f);
    // A text that is just an integer literal is a float literal of the same
    // value.
    if (wholeInt && !(isFloat && all && f == static_cast<float>(n))) ok = false;

    // The terminated texts have no zeros inside.
    std::u16string text = units;
    for (char16_t& c : text)
        if (c == 0) c = u' ';
    const RZ_Ucs2* begin = P(text);
    const RZ_Ucs2* end = begin + text.size();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != u'\'' && text[at] != u'"') continue;
        const RZ_Ucs2* pos = begin + at;
        RZ_Ucs2* literal = RZ_Script_ReadStringLiteral(&pos);
        if (literal) {
            // Past its closing quote, and never longer than what it read.
            if (pos <= begin + at + 1 || pos > end || RZ_Str_StrlenWide(literal) > static_cast<RZ_Uint32>(pos - begin - at - 2))
                ok = false;
            RZ_Str_Delete(literal);
        } else if (pos != begin + at) {
            ok = false;
        }
    }

    ScriptVar values[] = {
        RZ_Script_Val_Int(isInt ? n : 7),
        RZ_Script_Val_Float(isFloat ? f : 2.5f),
        RZ_Script_Val_TakeString(&s),
        RZ_Script_Val_Bool(true),
        RZ_Script_Val_Invalid(),
        RZ_Script_Val_EmptyString(),
    };
    for (ScriptVar& v : values) {
        bool success = false;
        ScriptStr* out = RZ_Script_FormatValue(P(text), v, &success);
        if (success != (out != nullptr) || str_length(out) > SCR_FORMAT_OUTPUT_CHARS) ok = false;
        str_free(out);
        RZ_Ucs2 decimal[SCR_FORMAT_NUMBER_CHARS];
        for (RZ_Int32 precision : {-1, 0, 2, 9}) {
            if (RZ_Script_FormatDecimalText(decimal, SCR_FORMAT_NUMBER_CHARS, precision, v) &&
                RZ_Str_StrlenWide(decimal) >= SCR_FORMAT_NUMBER_CHARS)
                ok = false;
        }
        RZ_Script_Val_Free(&v);
    }
    str_free(s);

    if (RZ_Script_GetError() != SCR_ERR_NONE) ok = false;
    return ok;
}
