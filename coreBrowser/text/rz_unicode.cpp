/*
 * Decides category membership by binary search over the sorted, non-overlapping ranges in the
 * class record of the category object; the base record defined here has no ranges, so a search in
 * it ends at once with false.
 */
#include "rz_unicode.h"

const RZ_Unicode_CategoryClass_t RZ_Unicode_Category_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary}, 0, nullptr};

bool RZ_Unicode_Category_IsMember(const void* category, RZ_Uint32 character) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(category, &RZ_Unicode_Category_Class));
    const auto* cls = RZ_ClassOf<RZ_Unicode_CategoryClass_t>(category);
    RZ_Int32 low = 0;
    RZ_Int32 high = static_cast<RZ_Int32>(cls->numRanges) - 1;
    while (low <= high) {
        const RZ_Int32 middle = (low + high) / 2;
        const RZ_Unicode_Range_t& range = cls->ranges[middle];
        // With step 2, a range 0x100 to 0x104 holds 0x102 (2 % 2 is 0) but not 0x103.
        if (character >= range.first && character <= range.last)
            return range.step == 0 || (character - range.first) % range.step == 0;
        if (character < range.first)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return false;
}
