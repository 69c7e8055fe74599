/*
 * Builds a form input request from bytes and runs the input analysis, the mask translation and the
 * number cleaning on the same format text, one after the other. Each result is checked against
 * rules that hold for every input and then freed. A broken rule aborts the process, which is how a
 * fuzzer notices it. Empty input does nothing.
 */
#include "input_format_fuzz.h"

#include <cstdlib>
#include <vector>

#include "rz_browser_appservices.h"
#include "rzx_mem_ujx.h"

namespace {

std::size_t Length(const RZ_Ucs2* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

}  // namespace

void input_format_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::uint8_t flags = data[0];
    std::vector<RZ_Ucs2> units;
    // A last byte without a partner is dropped: 5 bytes of input give two units, 4 bytes give one.
    for (std::size_t i = 1; i + 1 < size; i += 2) units.push_back(static_cast<RZ_Ucs2>(data[i] << 8 | data[i + 1]));
    units.push_back(0);
    const RZ_Ucs2* format = units.data();
    const RZ_Ucs2* rest = format + Length(format);
    // Steps over the format's terminator to the second text. When the format ends at the zero
    // added above there is no second text, and rest stays on that zero as an empty string.
    if (rest < units.data() + units.size() - 1) ++rest;

    RZ_FBox_EditorRequest_t request{};
    request.format = (flags & 8) ? nullptr : format;
    request.emptyOk = (flags & 4) ? rest : nullptr;
    request.password = flags & 1;
    request.numeric = flags & 2;
    // The whole flag byte also scales the length limit, from 0 to 0xFF0.
    request.maxChars = static_cast<RZ_Uint16>(flags << 4);
    RZ_Browser_InputAnalysis_t analysis{};
    if (RZ_Browser_AnalyseInput(&request, &analysis)) {
        // A mask exists exactly in mode 8, and the flags are their parts.
        if ((analysis.mode == RZ_BROWSER_INPUT_MODE_MASK) != (analysis.mask != nullptr)) std::abort();
        if ((analysis.flags & 0xF) != analysis.mode + (request.password ? RZ_BROWSER_INPUT_PASSWORD : 0)) std::abort();
        RZ_Mem_Free(analysis.mask);
    }

    std::uint32_t count = 0;
    if (RZ_Ucs2* mask = RZ_Browser_TranslateMask(format, &count)) {
        // Every mask unit comes from a format character: no more units than
        // nine per character.
        if (Length(mask) > 9 * Length(format)) std::abort();
        if (count > 9) std::abort();
        for (const RZ_Ucs2* p = mask; *p; ++p)
            if (*p == RZ_BROWSER_MASK_ESCAPE && !p[1]) std::abort();
        RZ_Mem_Free(mask);
    }

    const std::size_t n = Length(format);
    auto* number = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((n + 1) * sizeof(RZ_Ucs2)));
    if (!number) return;
    for (std::size_t i = 0; i <= n; ++i) number[i] = format[i];
    if (RZ_Ucs2* cleaned = RZ_Browser_CleanNumber(number)) {
        // Cleaning never lengthens a number and leaves no separator.
        if (Length(cleaned) > n) std::abort();
        for (const RZ_Ucs2* p = cleaned; *p; ++p)
            if (*p == ',' || *p == '/' || *p == '(' || *p == ')' || *p == '-' || *p == '.' || *p == ' ') std::abort();
        RZ_Mem_Free(cleaned);
    }
}
