// The vCalendar store helpers' fuzz entry under the regular sanitizer
// build: a whole reply of every reader cut short at every length, then a
// fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "vcal_note.h"
#include "vcal_note_fuzz_entry.h"
#include "versit_test_text.h"

namespace {

using versit_test::Take;

using Bytes = std::vector<std::uint8_t>;

// One whole reply for each reader (the first byte picks it).
std::vector<Bytes> WholeReplies() {
    std::vector<Bytes> out;
    std::uint32_t ids[] = {1, 2, 3, 4, 5, 6, 7};
    cldr_note_ids_resp list{};
    list.status = 0, list.count = 7, list.total = 300, list.ids = ids;
    out.push_back(Take(cldr_kmf_note_ids_resp_pack(CLDR_NOTE_IDS_RESP, &list)));
    out.front().insert(out.front().begin(), 10);  // a table filled to 275
    ucs2_char text[] = {'a', 'b', 'c', 0};
    CldrNoteRead read{};
    read.type = 4, read.start_year = 2005, read.start_month = 6, read.start_day = 10, read.alarm_lead = 60;
    read.end_year = 0xFFFF, read.text1 = text, read.text1_length = 3, read.subject = text, read.subject_length = 3;
    read.number = text, read.number_length = 3;
    out.push_back(Take(cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, &read)));
    out.back().insert(out.back().begin(), 1);
    for (std::uint8_t pick : {2, 3, 4})
        out.push_back(Bytes{pick, 15, 0x70, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0});
    out.push_back(Bytes{5, 15, 0xA7, 1, 0, 0, 0, 0, 0});
    out.push_back(Bytes{6, 32, 0x20, 1, 3, 5, 8, 1, 0, 0, 0, 0, 0, 6, 4, 0, 0, 7, 4, 3, 0x88});
    out.push_back(Bytes{17, 31, 0x0B, 1, 2, 1, 12, 1, 3, 0x07, 0xE9, 7, 1, 12, 0, 0, 0, 4, 4, 1, 0});
    out.push_back(Bytes{8, 1, 0x2B, 2});
    // A send request of kind 1 with three 1-character texts and a recipient
    // of 4 bytes.
    Bytes note(1 + 44 + 6 + 44 + 4, 0);
    note[0] = 9;
    note[1 + 2] = 1;
    note[1 + 35] = note[1 + 37] = note[1 + 38] = 1;
    note[1 + 40] = 1;
    note[1 + 42] = 4;
    for (std::size_t i = 1 + 44; i < 1 + 50; ++i) note[i] = '5';
    for (std::size_t i = 1 + 50; i < 1 + 90; i += 2) note[i + 1] = '1';
    note[1 + 50 + 40] = 4;
    note[1 + 95] = '7', note[1 + 97] = '8';
    out.push_back(note);
    return out;
}

TEST(VcalNoteFuzzReplay, EveryReplyCutShortAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    const std::size_t live = os_live_blocks_for_test().size();
    for (const Bytes& whole : WholeReplies()) {
        SCOPED_TRACE(int{whole[0]});
        for (std::size_t n = 1; n <= whole.size(); ++n) ASSERT_EQ(vcal_note_fuzz_one(whole.data(), n), 0);
    }
    std::mt19937 random(167);
    Bytes input;
    for (int i = 0; i < 8000; ++i) {
        input.resize(1 + (i % 10 == 0 ? random() % 300 : random() % 80));
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 8 == 0 ? random() : random() % 13);
        input[0] = static_cast<std::uint8_t>(i % 20);
        if (input.size() > 3 && (i % 20 == 6 || i % 20 == 7 || i % 20 == 17 || i % 20 == 16)) input[3] = 1;
        ASSERT_EQ(vcal_note_fuzz_one(input.data(), input.size()), 0);
    }
    // Every block taken is given back.
    EXPECT_EQ(os_live_blocks_for_test().size(), live);
}

}  // namespace
