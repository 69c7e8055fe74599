/*
 * Turns fuzz bytes into a format mask and a value, and aborts the process when the format
 * functions break a rule checked here. Units decodes the bytes, the first zero unit splits them,
 * and both strings then go through validation under combinations of emptyOk, partial and publicId.
 * Copies taken beforehand reveal a write into either string.
 */
#include "format_fuzz.h"

#include <cstdlib>
#include <vector>

#include "rz_wml_format.h"

namespace {

std::vector<RZ_Ucs2> Units(const std::uint8_t* data, std::size_t size, bool wide) {
    std::vector<RZ_Ucs2> units;
    if (wide) {
        // An odd last byte has no partner and is dropped.
        for (std::size_t i = 0; i + 1 < size; i += 2)
            units.push_back(static_cast<RZ_Ucs2>(data[i] | (data[i + 1] << 8)));
    } else {
        units.assign(data, data + size);
    }
    return units;
}

}  // namespace

int format_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<RZ_Ucs2> units = Units(data + 1, size - 1, (data[0] & 1) != 0);
    std::size_t split = 0;
    while (split < units.size() && units[split] != 0) ++split;
    // Each string in a buffer of exactly its size, terminator included, so
    // that a read past its end is the sanitizer's finding.
    std::vector<RZ_Ucs2> mask(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(split));
    mask.push_back(0);
    std::vector<RZ_Ucs2> value;
    if (split < units.size()) value.assign(units.begin() + static_cast<std::ptrdiff_t>(split) + 1, units.end());
    // A zero inside the value would end it early, so it becomes a space: the units N 0 1 0 2 give
    // the mask "N" and the value "1 2".
    for (RZ_Ucs2& unit : value)
        if (unit == 0) unit = ' ';
    value.push_back(0);
    const std::vector<RZ_Ucs2> maskBefore = mask, valueBefore = value;

    const bool wellFormed = RZ_Wml_IsValidFormat(mask.data()) != 0;
    if (mask != maskBefore) std::abort();
    const bool empty = value.size() == 1;
    int accepted = 0;
    for (RZ_Uint32 emptyOk : {0u, 1u, 2u}) {
        bool finished[2] = {};
        for (int partial = 0; partial < 2; ++partial) {
            bool verdict = false;
            for (RZ_Uint32 publicId : {0u, 2u, 4u, 5u}) {
                const bool ok = RZ_Wml_ValidateInput(value.data(), mask.data(), emptyOk, partial != 0, publicId) != 0;
                if (mask != maskBefore || value != valueBefore) std::abort();
                // Public id 0 runs first and sets the verdict that the other three must match.
                if (publicId == 0) verdict = ok;
                else if (ok != verdict) std::abort();
            }
            finished[partial] = verdict;
            accepted += verdict ? 1 : 0;
            if (empty && emptyOk == 1 && !verdict) std::abort();
            if (empty && emptyOk == 2 && verdict) std::abort();
            if (!wellFormed && !verdict && !(empty && emptyOk == 2)) std::abort();
        }
        if (finished[0] && !finished[1]) std::abort();
    }
    // A null value and a null mask read as empty ones.
    if ((RZ_Wml_ValidateInput(nullptr, mask.data(), 0, false, 0) != 0) !=
        (RZ_Wml_ValidateInput(value.data() + value.size() - 1, mask.data(), 0, false, 0) != 0))
        std::abort();
    // Without a mask a non-empty value has to be accepted; for an empty one either verdict passes.
    if (RZ_Wml_ValidateInput(value.data(), nullptr, 0, false, 0) == 0 && !empty) std::abort();
    return accepted;
}
