/*
 * Turns a format into a template to draw and a list of kinds, then answers from the kinds what a
 * position allows. The parser records the last indexes, and the lookup uses them to clamp a
 * position and to find a closing repeat. The case-kept flag belongs to the caller and is only ever
 * set here, so it carries over from one lookup to the next.
 */
#include "form_mask.h"

void form_mask_parse(const char16_t* form, std::size_t length, FormMask* mask) {
    // t starts after the leading 0 and each pass turns one or two units into one entry, so t ends
    // at length + 1 at most and the closing 0 still fits.
    std::size_t t = 1, i = 0;
    std::uint16_t positions = 0;
    mask->template_units[0] = 0;
    for (std::size_t k = 0; form && k < length && t <= FORM_MAX_ENTRIES; ++k) {
        const char16_t c = form[k];
        if (c == FORM_REPEAT || c == FORM_ESCAPE) {
            if (k + 1 >= length) break;  // nothing after it: dropped
            const char16_t next = form[++k];
            if (c == FORM_REPEAT) {
                // The repeat and its code share one entry: F6F7 F6F2 gives the template 0, FF8E, 0
                // and the single kind F6F2.
                mask->template_units[t] = FORM_TEMPLATE_REPEAT;
                mask->kinds[i++] = next;
                ++positions;
            } else {
                mask->template_units[t] = next;
            }
        } else if (c >= FORM_UPPER_LETTER && c <= FORM_DIGIT_OR_SYMBOL) {
            mask->template_units[t] = FORM_TEMPLATE_POSITION;
            mask->kinds[i++] = c;
            ++positions;
        } else {
            mask->template_units[t] = c;  // a fixed character
        }
        ++t;
    }
    mask->template_units[t] = 0;
    mask->kinds[i] = 0;
    mask->entries = static_cast<std::uint16_t>(t - 1);
    mask->positions = positions;
    mask->last_kind = static_cast<std::int32_t>(i) - 1;
    mask->last_entry = static_cast<std::int32_t>(t) - 1;
}

FormPosition form_position(const FormMask& mask, std::int32_t p, std::uint8_t* case_kept, std::uint8_t current_group,
                           std::uint8_t current_case) {
    FormPosition r{0, current_case, FORM_TABLE_ANY};
    if (mask.positions == 0 || mask.last_kind < 0) return r;
    if (p < 0) p = 0;
    // With only a repeated M, p = 1 becomes 0 and sets the flag before it is read below, so this
    // same call already keeps the current case.
    if (p > mask.last_kind) {
        p = mask.last_kind;
        if (mask.last_entry >= 1 && mask.template_units[mask.last_entry] == FORM_TEMPLATE_REPEAT && case_kept)
            *case_kept = 1;
    }
    const bool kept = case_kept && *case_kept;
    switch (mask.kinds[p]) {
    case FORM_UPPER_LETTER: return {3, 1, FORM_TABLE_LETTERS};
    case FORM_LOWER_LETTER: return {3, 0, FORM_TABLE_LETTERS};
    case FORM_DIGIT: return {1, 1, FORM_TABLE_NUMERIC};
    case FORM_UPPER_ANY: return {2, 1, FORM_TABLE_ANY};
    case FORM_LOWER_ANY: return {2, 0, FORM_TABLE_ANY};
    case FORM_UPPER_FIRST: return {4, kept ? current_case : std::uint8_t{1}, FORM_TABLE_ANY};
    case FORM_LOWER_FIRST: return {4, kept ? current_case : std::uint8_t{0}, FORM_TABLE_ANY};
    case FORM_DIGIT_OR_SYMBOL: return {5, 1, FORM_TABLE_NUMERIC};
    default: return {current_group, current_case, FORM_TABLE_NONE};
    }
}
