/*
 * Parses the bytes as a format into arrays of exactly the required size, then looks up positions
 * on and around the mask and traps when a result breaks its bounds; an odd last byte is ignored.
 */
#include "form_fuzz.h"

#include <vector>

#include "form_mask.h"

unsigned form_fuzz_one(const std::uint8_t* data, std::size_t size) {
    std::vector<char16_t> form(size / 2);
    for (std::size_t i = 0; i < form.size(); ++i)
        form[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    // Exactly the room the method allocates: form length + 2 units each.
    std::vector<char16_t> units(form.size() + 2), kinds(form.size() + 2);
    FormMask mask{units.data(), kinds.data(), 0, 0, 0, 0};
    form_mask_parse(form.data(), form.size(), &mask);
    if (mask.last_entry + 1 >= static_cast<std::int32_t>(units.size()) || mask.entries > FORM_MAX_ENTRIES)
        __builtin_trap();
    std::uint8_t kept = 0;
    // When the mask has kinds, this runs from below the first to two past the last, so both clamps
    // are reached.
    for (std::int32_t p = -1; p <= mask.last_kind + 2; ++p) {
        const FormPosition r = form_position(mask, p, &kept, 0, 0);
        if (r.group > 5) __builtin_trap();
    }
    return mask.positions;
}
