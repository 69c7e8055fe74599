/*
 * Measures text and decides how much of it fits a width, using a device context's text extent slot
 * for every measurement, and computes rectangle overlap and union. FitText picks a fitter by mode.
 * The character and word fitters first measure the whole text, then guess a position in proportion
 * to the width and walk from there, measuring prefixes through Width and GetSubstringExtent, which
 * builds a temporary text for each call. A fitter sets its count to 0 before anything can fail, so
 * a status other than success leaves 0 there.
 */
#include "rz_gdi_dc.h"

#include <algorithm>

#include "rzx_mem_ujx.h"
#include "rzx_string.h"

// All 37 slots are null because this class is abstract. The inline slot calls do not test for
// null, so a concrete class must fill each slot that is called on it. Entries are positional and
// must keep the header's order.
const RZ_GDI_DeviceContext_Class_t RZ_GDI_DeviceContext_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_GDI_DeviceContext_t),
     nullptr,
     nullptr},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const RZ_GDI_Font_Class_t RZ_GDI_Font_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_GDI_Font_t),
     nullptr,
     nullptr}};

namespace {

constexpr RZ_Ucs2 kLineFeed = 0x000A;
constexpr RZ_Ucs2 kHyphenMinus = 0x002D;
constexpr RZ_Ucs2 kSoftHyphen = 0x00AD;

// The characters of a text, terminated, freed with the holder.
class Characters {
public:
    explicit Characters(RZ_Text_Abstract_t* text) {
        chars_ = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_TERMINATED, &count_, &mustFree_);
    }
    ~Characters() {
        if (mustFree_) RZ_Mem_Free(chars_);
    }
    // A copy would hold the same pointer and flag, and the buffer would be freed twice.
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;
    const RZ_Ucs2* get() const { return chars_; }
    RZ_Text_Length_t count() const { return count_; }

private:
    RZ_Ucs2* chars_ = nullptr;
    RZ_Text_Length_t count_ = 0;
    RZ_Bool mustFree_ = false;
};

// The width of `count` characters from `first`, with the failure folded.
RZ_Status_t Width(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int32 first, RZ_Int32 count, RZ_Int32* width) {
    RZ_GDI_Extent_t extent{};
    // Zero counts do reach this point: FitAtWord asks for the text before a break at index 0, and
    // FitAtCharacter can ask for nothing after a skipped leading space. Both get width 0 without a
    // measurement.
    if (count <= 0) {
        *width = 0;
        return RZ_STAT_SUCCESS;
    }
    const RZ_Status_t status =
        RZ_GDI_DeviceContext_GetSubstringExtent(dc, text, static_cast<RZ_Text_Length_t>(first),
                                                static_cast<RZ_Text_Length_t>(count), 0, 0, &extent);
    *width = extent.width;
    return RZ_Status_Fold(status);
}

RZ_Status_t WholeWidth(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int32* width) {
    RZ_GDI_Extent_t extent{};
    const RZ_Status_t status = RZ_GDI_DeviceContext_GetTextExtent(dc, text, 0, 0, &extent);
    *width = extent.width;
    return RZ_Status_Fold(status);
}

bool IsBreak(RZ_Ucs2 c) { return RZ_Str_Isspace(c) || c == kHyphenMinus || c == kSoftHyphen; }

}  // namespace

RZ_Status_t RZ_GDI_DeviceContext_GetSubstringExtent(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Text_Length_t first,
                                                    RZ_Text_Length_t count, RZ_Word, RZ_Word,
                                                    RZ_GDI_Extent_t* extent) {
    RZ_ASSERT(extent != nullptr);
    *extent = RZ_GDI_Extent_t{};
    const Characters chars(text);
    if (!chars.get()) return RZ_STAT_OUT_OF_MEMORY;
    // The sum is taken in 32 bits so that it is not cut to the length type. This test comes before
    // the one for a zero count, so an empty part that starts past the end is still a failure.
    if (static_cast<RZ_Uint32>(first) + count > chars.count()) return RZ_STAT_FAILURE;
    if (count == 0) return RZ_STAT_SUCCESS;
    // The characters after the part are read as its end: copy the part.
    auto* part = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((static_cast<std::size_t>(count) + 1) * sizeof(RZ_Ucs2)));
    if (!part) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Memcpy(part, chars.get() + first, static_cast<std::size_t>(count) * sizeof(RZ_Ucs2));
    part[count] = 0;
    // The new text takes over the copied buffer, so there is no separate free after the piece is
    // deleted.
    RZ_Text_Abstract_t* piece = RZ_Text_UCS2_New(part, count, RZ_TEXT_TAKE_OWNERSHIP);
    if (!piece) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_GDI_DeviceContext_GetTextExtent(dc, piece, 0, 0, extent);
    RZ_Object_Delete(piece);
    return RZ_Status_Fold(status);
}

RZ_Status_t RZ_GDI_DeviceContext_FitText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width, RZ_Word, RZ_Word,
                                         RZ_Text_Length_t* count, RZ_Uint8 mode) {
    if (mode == RZ_GDI_FIT_LINE_FEED) return RZ_GDI_DeviceContext_FitAtLineFeed(dc, text, width, count);
    if (mode == RZ_GDI_FIT_CHARACTER) return RZ_GDI_DeviceContext_FitAtCharacter(dc, text, width, count);
    // Modes 0 and 2, and any unknown mode, end up here.
    return RZ_GDI_DeviceContext_FitAtWord(dc, text, width, count);
}

RZ_Status_t RZ_GDI_DeviceContext_FitAtCharacter(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width,
                                                RZ_Text_Length_t* count) {
    RZ_ASSERT(count != nullptr);
    const RZ_Int32 n = text->characterCount;
    *count = 0;
    if (n == 0) return RZ_STAT_SUCCESS;
    // A negative width is no limit (it would start the walk below at a
    // negative index).
    if (width < 0) {
        *count = static_cast<RZ_Text_Length_t>(n);
        return RZ_STAT_SUCCESS;
    }
    RZ_Int32 whole = 0;
    RZ_Status_t status = WholeWidth(dc, text, &whole);
    if (status != RZ_STAT_SUCCESS) return status;
    if (width >= whole) {
        *count = static_cast<RZ_Text_Length_t>(n);
        return RZ_STAT_SUCCESS;
    }
    // A leading space is left out of the measured width but still included in the count. With
    // characters 10 wide, " abcd" at width 30 gives 4, since "abc" alone measures 30.
    const RZ_Int32 s = (RZ_Text_GetCharacterAt(text, 0) == ' ' && n > 1) ? 1 : 0;
    // Here 0 <= width < whole, so the divisor is positive and the estimate is below n.
    const RZ_Int32 estimate = static_cast<RZ_Int32>(static_cast<RZ_Int64>(width) * n / whole);
    RZ_Int32 last = -1;
    // Walk forward while the text still fits; the first position that is too wide ends the search.
    for (RZ_Int32 k = estimate; k < n; ++k) {
        RZ_Int32 w = 0;
        if ((status = Width(dc, text, s, k - s + 1, &w)) != RZ_STAT_SUCCESS) return status;
        if (w > width) break;
        last = k;
    }
    // Index 0 is not accepted here, because after a skipped space it stands for an empty
    // measurement. The walk below settles that case: it returns 1 if a first character that is not
    // skipped fits, and 0 if only the skipped space would.
    if (last > 0) {
        *count = static_cast<RZ_Text_Length_t>(last + 1);
        return RZ_STAT_SUCCESS;
    }
    // The estimate was too far along, so step back. With widths 20, 20, 5, 5 and a limit of 30,
    // the estimate is 2 (45 wide); index 1 is 40 wide, index 0 is 20, and the count is 1.
    RZ_Int32 k = estimate;
    for (; k >= s; --k) {
        RZ_Int32 w = 0;
        if ((status = Width(dc, text, s, k - s + 1, &w)) != RZ_STAT_SUCCESS) return status;
        if (w <= width) break;
    }
    *count = static_cast<RZ_Text_Length_t>(k >= s ? k + 1 : 0);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_GDI_DeviceContext_FitAtLineFeed(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width,
                                               RZ_Text_Length_t* count) {
    RZ_ASSERT(count != nullptr);
    const RZ_Int32 n = text->characterCount;
    *count = 0;
    if (n == 0) return RZ_STAT_SUCCESS;
    // Without a line feed the part is the whole text. For "ab", a line feed and "cd", it is 3, and
    // the line feed is measured too.
    RZ_Int32 p = n;
    for (RZ_Int32 i = 0; i < n; ++i) {
        if (RZ_Text_GetCharacterAt(text, static_cast<RZ_Text_Length_t>(i)) == kLineFeed) {
            p = i + 1;
            break;
        }
    }
    if (width < 0) {
        *count = static_cast<RZ_Text_Length_t>(p);
        return RZ_STAT_SUCCESS;
    }
    RZ_Int32 w = 0;
    const RZ_Status_t status = Width(dc, text, 0, p, &w);
    if (status != RZ_STAT_SUCCESS) return status;
    if (w > width) return RZ_STAT_LMGR_SPLIT;
    *count = static_cast<RZ_Text_Length_t>(p);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_GDI_DeviceContext_FitAtWord(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width,
                                           RZ_Text_Length_t* count) {
    RZ_ASSERT(count != nullptr);
    const RZ_Int32 n = text->characterCount;
    *count = 0;
    if (n == 0) return RZ_STAT_SUCCESS;
    const Characters chars(text);
    if (!chars.get()) return RZ_STAT_OUT_OF_MEMORY;
    // The last character is excluded since a break there would mean the whole text, which is
    // handled separately.
    const auto breakAt = [&](RZ_Int32 i) { return i < n - 1 && IsBreak(chars.get()[i]); };
    // Every negative width is "no limit": the first word (any other negative
    // value would divide below by a zero extent or walk from a negative
    // index).
    if (width < 0) {
        for (RZ_Int32 i = 0; i < n; ++i) {
            if (!breakAt(i)) continue;
            *count = static_cast<RZ_Text_Length_t>(i + 1);
            return RZ_STAT_SUCCESS;
        }
        *count = static_cast<RZ_Text_Length_t>(n);
        return RZ_STAT_SUCCESS;
    }
    RZ_Int32 whole = 0;
    RZ_Status_t status = WholeWidth(dc, text, &whole);
    if (status != RZ_STAT_SUCCESS) return status;
    if (width >= whole) {
        *count = static_cast<RZ_Text_Length_t>(n);
        return RZ_STAT_SUCCESS;
    }
    const RZ_Int32 estimate = static_cast<RZ_Int32>(static_cast<RZ_Int64>(width) * n / whole);
    RZ_Int32 found = -1;
    // Only the text before the break is measured, so the break character itself may pass the
    // limit. With characters 10 wide, "ab cd ef" at width 50 starts at 5, where "ab cd" fits
    // exactly, and the count is 6.
    for (RZ_Int32 i = estimate; i < n; ++i) {
        if (!breakAt(i)) continue;
        RZ_Int32 w = 0;
        if ((status = Width(dc, text, 0, i, &w)) != RZ_STAT_SUCCESS) return status;
        if (w > width) break;
        found = i;
    }
    if (found < 0) {
        // The forward walk has already tried the estimate. For the same text at width 40, the
        // break at 5 is too wide, so this walk finds the one at 2 and the count is 3. A break at
        // index 0 always fits, as nothing precedes it.
        for (RZ_Int32 i = std::min(estimate, n) - 1; i >= 0; --i) {
            if (!breakAt(i)) continue;
            RZ_Int32 w = 0;
            if ((status = Width(dc, text, 0, i, &w)) != RZ_STAT_SUCCESS) return status;
            if (w <= width) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) return RZ_STAT_LMGR_SPLIT;
    *count = static_cast<RZ_Text_Length_t>(found + 1);
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_GDI_Rectangle_Intersect(const RZ_GDI_Rectangle_t* a, const RZ_GDI_Rectangle_t* b, RZ_GDI_Rectangle_t* out) {
    RZ_ASSERT(a && b);
    // Ordering by y makes the second rectangle's y the top of any overlap.
    const RZ_GDI_Rectangle_t* first = a->y <= b->y ? a : b;
    const RZ_GDI_Rectangle_t* second = first == a ? b : a;
    // Right and bottom are the last covered positions, so an empty rectangle ends before it starts
    // and never overlaps. Spans 0 to 9 and 9 to 13 share one column; a second span starting at 10
    // shares none.
    const RZ_Int32 right1 = first->x + first->width - 1, bottom1 = first->y + first->height - 1;
    const RZ_Int32 right2 = second->x + second->width - 1, bottom2 = second->y + second->height - 1;
    const RZ_Int32 x0 = std::max<RZ_Int32>(first->x, second->x);
    const RZ_Int32 y0 = second->y;
    const RZ_Int32 x1 = std::min(right1, right2);
    const RZ_Int32 y1 = std::min(bottom1, bottom2);
    if (x1 < x0 || y1 < y0) {
        if (out) *out = RZ_GDI_Rectangle_t{};
        return false;
    }
    // Both inputs have been read by now, so `out` may be one of them.
    if (out)
        *out = RZ_GDI_Rectangle_t{static_cast<RZ_Int16>(x0), static_cast<RZ_Int16>(y0),
                                  static_cast<RZ_Int16>(x1 - x0 + 1), static_cast<RZ_Int16>(y1 - y0 + 1)};
    return true;
}

void RZ_GDI_Rectangle_Union(const RZ_GDI_Rectangle_t* a, const RZ_GDI_Rectangle_t* b, RZ_GDI_Rectangle_t* out) {
    RZ_ASSERT(a && b && out);
    const RZ_Int32 x = std::min(a->x, b->x), y = std::min(a->y, b->y);
    // Edges here lie one past the last position, so the size is a plain difference without the +1
    // used in the intersection. For x 0 width 10 and x 20 width 5, the result is x 0 width 25, gap
    // included.
    const RZ_Int32 right = std::max<RZ_Int32>(a->x + a->width, b->x + b->width);
    const RZ_Int32 bottom = std::max<RZ_Int32>(a->y + a->height, b->y + b->height);
    *out = RZ_GDI_Rectangle_t{static_cast<RZ_Int16>(x), static_cast<RZ_Int16>(y), static_cast<RZ_Int16>(right - x),
                              static_cast<RZ_Int16>(bottom - y)};
}
