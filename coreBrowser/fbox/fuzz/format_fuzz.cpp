#include "format_fuzz.h"

#include <cstdlib>
#include <string>

#include "browser_fuzz_support.h"
#include "rz_fbox_ujxskins.h"
#include "rz_fbox_utils.h"
#include "rzx_mem_ujx.h"

namespace {

std::size_t Length(const RZ_Ucs2* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

RZ_Ucs2* HeapCopy(const RZ_Ucs2* s) {
    const std::size_t n = Length(s);
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((n + 1) * sizeof(RZ_Ucs2)));
    if (!copy) return nullptr;
    for (std::size_t i = 0; i <= n; ++i) copy[i] = s[i];
    return copy;
}

bool Same(const RZ_Ucs2* a, const RZ_Ucs2* b) {
    const std::size_t n = Length(a);
    if (Length(b) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The literals as the format defines them: a backslash and the character
// after it; a backslash at the end is an ordinary character.
std::size_t Literals(const RZ_Ucs2* format) {
    std::size_t n = 0;
    for (std::size_t i = 0; format[i]; ++i)
        if (format[i] == '\\' && format[i + 1]) {
            ++n;
            ++i;
        }
    return n;
}

}  // namespace

void format_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const auto maximum = static_cast<RZ_Uint16>(data[0] * 4u);
    std::size_t split = 1;
    while (split < size && data[split] != 0) ++split;
    const std::u16string format = browser_fuzz::Units(data + 1, split - 1);
    const std::u16string value =
        split < size ? browser_fuzz::Units(data + split + 1, size - split - 1) : std::u16string();
    const RZ_Ucs2* f = browser_fuzz::P(format);
    const RZ_Ucs2* v = browser_fuzz::P(value);

    const RZ_Uint16 literals = RZ_FBox_FormBoxUtils_CountFormatLiterals(f);
    if (literals != Literals(f)) std::abort();
    if (RZ_FBox_FormBoxUtils_CountFormatLiterals(nullptr) != 0) std::abort();

    // The editor's text: never longer than the value; the value itself
    // when there is nothing to strip.
    RZ_Ucs2* copy = HeapCopy(v);
    if (!copy) return;
    RZ_Ucs2* text = RZ_FBox_UJXInputSkin_MakeEditorText(f, copy);
    if (!text) return;
    if (Length(text) > value.size()) std::abort();
    if ((literals == 0 || value.empty()) && !Same(text, v)) std::abort();

    // The entry merged with the literals, and stripped again, gives the
    // entry back.
    RZ_Uint16 merged = 0;
    RZ_Ucs2* entry = RZ_FBox_UJXInputSkin_FormatEntry(f, text, &merged);
    if (entry) {
        if (merged != Length(entry) || merged > Length(text) + literals) std::abort();
        if (literals == 0 && !Same(entry, text)) std::abort();
        if (RZ_Ucs2* back = RZ_FBox_UJXInputSkin_MakeEditorText(f, HeapCopy(entry))) {
            if (!Same(back, text)) std::abort();
            RZ_Mem_Free(back);
        }
        RZ_Mem_Free(entry);
    }
    // No entry: an empty value.
    RZ_Uint16 none = 1;
    if (RZ_Ucs2* empty = RZ_FBox_UJXInputSkin_FormatEntry(f, nullptr, &none)) {
        if (none != 0 || empty[0] != 0) std::abort();
        RZ_Mem_Free(empty);
    }

    // The raw operations on a buffer sized for the value alone: stripping
    // writes no more than the value has.
    const std::size_t n = value.size();
    auto* buffer = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((n + 1) * sizeof(RZ_Ucs2)));
    if (buffer) {
        RZ_Mem_Memset(buffer, 0, (n + 1) * sizeof(RZ_Ucs2));
        RZ_FBox_FormBoxUtils_StripFormat(f, v, buffer, static_cast<RZ_Uint16>(n));
        if (buffer[n] != 0) std::abort();
        // Merging with a count of the value's length writes at most that.
        RZ_Mem_Memset(buffer, 0, (n + 1) * sizeof(RZ_Ucs2));
        const RZ_Ucs2* rest = RZ_FBox_FormBoxUtils_ApplyFormat(f, v, buffer, static_cast<RZ_Uint16>(n));
        if (buffer[n] != 0) std::abort();
        if (rest && (rest < v || rest > v + n)) std::abort();
        RZ_Mem_Free(buffer);
    }

    // A text area's maximum always holds the value; the reopened editor's
    // text never exceeds the maximum.
    const RZ_Uint32 length = static_cast<RZ_Uint32>(n) * 64u;
    const RZ_Uint16 raised = RZ_FBox_UJXTextAreaSkin_RaisedMaximum(maximum, length);
    if (raised < maximum || raised < (length < 0xFFFF ? length : 0xFFFF)) std::abort();
    if (length >= maximum && length + 500 <= 0xFFFF && raised != length + 500) std::abort();
    RZ_Mem_Free(text);
}
