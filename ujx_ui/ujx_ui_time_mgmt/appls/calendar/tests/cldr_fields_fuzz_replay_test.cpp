// The received-note save rule's fuzz entry under the regular sanitizer
// build: a well-formed note of each class cut short at every length and
// with its bytes varied one at a time, then a fixed series of pseudo-random
// inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cldr_fields.h"
#include "cldr_fields_fuzz_entry.h"
#include "kmf_msg.h"
#include "os_mem_ready.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Note(std::uint8_t category) {
    CldrNote n{};
    n.transaction = 1;
    n.category = category;
    n.type = CLDR_TYPE_MEETING;
    n.icon = CLDR_ICON_MEETING;
    n.start_year = 2004, n.start_month = 5, n.start_day = 6, n.start_hour = 10, n.start_minute = 0;
    n.end_year = 2004, n.end_month = 5, n.end_day = 6, n.end_hour = 9, n.end_minute = 0;
    n.repeat = 48;
    n.priority = 0x20;
    ucs2_char subject[3] = {'a', 'b', 0};
    n.subject = subject;
    n.subject_length = 2;
    std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n);
    const std::uint32_t length = cldr_note_write_req_length(&n);
    Bytes b(m, m + length);
    CM_KMFMes_Free(m);
    return b;
}

TEST(CldrFieldsFuzzReplay, NotesCutShortVariedAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    for (std::uint8_t category : {0, 1, 2}) {
        const Bytes note = Note(category);
        for (std::size_t n = 0; n <= note.size(); ++n) ASSERT_EQ(cldr_fields_fuzz_one(note.data(), n), 0);
        for (std::size_t at = 2; at < note.size(); ++at)
            for (std::uint8_t v : {0x00, 0x01, 0x07, 0x30, 0x80, 0xFF}) {
                Bytes b = note;
                b[at] = v;
                ASSERT_EQ(cldr_fields_fuzz_one(b.data(), b.size()), 0) << at << " " << int{v};
            }
    }
    // A calendar note with a start date out of range and a valid later end.
    const Bytes later_end = {3, 0, 0, 0x2E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 3, 0, 8, 8, 8, 8, 8,
                             8, 8, 8, 0, 0xF8, 0xF7, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0x41, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 3};
    ASSERT_EQ(cldr_fields_fuzz_one(later_end.data(), later_end.size()), 0);
    std::mt19937 random(159);
    Bytes input;
    for (int i = 0; i < 4000; ++i) {
        input.resize(i % 10 == 0 ? random() % 600 : 52 + random() % 40);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 4 == 0 ? random() : random() % 8);
        ASSERT_EQ(cldr_fields_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
