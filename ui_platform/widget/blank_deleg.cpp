/*
 * Copies the start record's values into the delegate and answers the key conditions; the end-key
 * answer reads that copy, so the record must be taken first for its flag to count, while the
 * digit-key answer reads the record itself.
 */
#include "blank_deleg.h"

#include "blank_app.h"

int blank_deleg_TakeStartRecord(blank_delegApplication* d) {
    if (!d || !d->start) return 0;
    d->first = d->start->first;
    d->second = d->start->second;
    d->keep_on_end_key = d->start->keep_on_end_key;
    return 0;
}

std::uint16_t blank_deleg_DigitKeyEnds(const blank_delegApplication* d) {
    return d && d->start && d->start->digit_key == 1 ? BLANK_DELEG_YES : BLANK_DELEG_NO;
}

std::uint16_t blank_deleg_EndKeyEnds(const blank_delegApplication* d) {
    return d && d->keep_on_end_key == 1 ? BLANK_DELEG_NO : BLANK_DELEG_YES;
}
