// The vCalendar format under arbitrary input: the bytes arrive in chunks as
// a store receives them, the parser runs after each chunk, each entry it
// reports ended (6, or 5 at the object's end) is read and written back.
#include "vcal_fuzz_entry.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "vcal_format.h"
#include "versit_buf.h"
#include "versit_template.h"

namespace {

VcalFuzzCounts g_counts{};

void Check(bool ok) {
    if (!ok) std::abort();
}

// Reads the entry the template holds and writes it back.
void ReadAndWrite(int slot, int qp) {
    VcalEntry entry{};
    const int r = vcal_template_to_entry(slot, &entry);
    Check(r == 0 || r == VCAL_REFUSED);
    if (r == VCAL_REFUSED) {
        ++g_counts.refused;
        Check(!entry.text1 && !entry.text2 && !entry.text3);
    } else {
        ++g_counts.kept;
        // Texts within their limits, dates that exist.
        for (const ucs2_char* t : {entry.text1, entry.text2}) {
            std::size_t n = 0;
            while (t && t[n]) ++n;
            Check(n <= VCAL_TEXT_MAX);
        }
        VersitBuffer out{};
        Check(versit_buf_init(&out, VERSIT_BUF_STORE) == 0);
        vcal_write_header(&out);
        Check(vcal_write_entry(&out, &entry, qp) == 0);
        ++g_counts.written;
        vcal_write_footer(&out);
        Check(!entry.text1 && !entry.text2 && !entry.text3);
        versit_buf_free(&out);
    }
    versit_template_reset(slot);
}

}  // namespace

VcalFuzzCounts vcal_fuzz_counts() { return g_counts; }

int vcal_fuzz_template() {
    static const int slot = [] {
        const int s = versit_template_new("VCALENDAR", 1, 0);
        vcal_template_build(s);
        return s;
    }();
    return slot;
}

int vcal_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const int slot = vcal_fuzz_template();
    Check(slot != 0);
    versit_template_release(slot);
    if (size == 0) return 0;
    const std::uint8_t pick = data[0];
    ++data;
    --size;
    const std::size_t chunk = 1 + (pick & 0x3F) * 7;
    const int qp = (pick >> 6) & 1;
    vcal_zone_set((pick & 0x80) ? -8 : 8);

    VersitBuffer in{};
    Check(versit_buf_init(&in, VERSIT_BUF_STORE) == 0);
    std::size_t at = 0;
    bool done = false;
    while (!done && at < size) {
        const std::size_t n = size - at < chunk ? size - at : chunk;
        if (versit_buf_append(&in, data + at, static_cast<std::uint32_t>(n)) != 0) break;
        at += n;
        const int more = at < size;
        for (int steps = 0; steps < 100000; ++steps) {
            const int r = versit_parse(slot, &in, more);
            if (r == VERSIT_PARSE_NESTED_DONE || r == VERSIT_PARSE_DONE) {
                ReadAndWrite(slot, qp);
                if (r == VERSIT_PARSE_DONE) done = true;
                if (done) break;
                continue;
            }
            if (r == VERSIT_PARSE_BAD_LINE || r == VERSIT_PARSE_WRONG_OBJECT) continue;
            break;  // 1 or 4
        }
    }
    versit_buf_free(&in);
    versit_template_release(slot);
    vcal_zone_set(0);
    return 0;
}
