// Helpers of the vCalendar tests: date-times made in one call and shown
// readably, and the first entry of an object as the phone reads it.
#pragma once

#include <cstdio>
#include <string>

#include "vcal_format.h"
#include "versit_buf.h"
#include "versit_template.h"

namespace versit_test {

inline VcalDateTime DT(std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h = 0, std::uint8_t mi = 0,
                       std::uint8_t s = 0) {
    VcalDateTime t{};
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
    return t;
}

inline std::string Show(const VcalDateTime& t) {
    char b[32];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return b;
}

// Parses the whole object with the calendar template in `slot` and reads
// its first entry into *entry (zeroed first): vcal_template_to_entry's
// result, -1 when no entry ended. Lines the parser refuses are passed over.
inline int FirstEntry(int slot, const std::string& text, VcalEntry* entry) {
    versit_template_release(slot);
    VersitBuffer in{};
    if (versit_buf_init(&in, VERSIT_BUF_STORE) != 0) return -1;
    versit_buf_append(&in, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
    int result = -1;
    for (int i = 0; i < 50; ++i) {
        const int r = versit_parse(slot, &in, 0);
        if (r == VERSIT_PARSE_NESTED_DONE) {
            *entry = VcalEntry{};
            result = vcal_template_to_entry(slot, entry);
            break;
        }
        if (r != VERSIT_PARSE_BAD_LINE && r != VERSIT_PARSE_WRONG_OBJECT) break;
    }
    versit_buf_free(&in);
    versit_template_release(slot);
    return result;
}

}  // namespace versit_test
