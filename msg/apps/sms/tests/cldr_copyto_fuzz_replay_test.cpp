// The copy to calendar's fuzz entry over whole and cut calendar answers
// and note writes, on the phone's memory blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CalendarServer.h"
#include "cldr_copyto_fuzz_entry.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "sm_runtime.h"

namespace cldr_copyto_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes WriteOf(const CldrNote& note) {
    std::uint8_t* m = cldr_kmf_note_write_req_pack(&note);
    EXPECT_NE(m, nullptr);
    Bytes out(m, m + CLDR_NOTE_WRITE_HEADER + 2u * note.text_length);
    CM_KMFMes_Free(m);
    return out;
}

void Replay() {
    ucs2_char text[] = {'H', 'i', 0};
    const CldrNote note = {1, 0, 0x01020304, 0x8000005F, 8, {2003, 4, 5}, {2003, 4, 6}, 0, 0, 2, 0, text};
    const Bytes write = WriteOf(note);
    ASSERT_EQ(write.size(), 31u);
    EXPECT_EQ(write[1], CLDR_NOTE_WRITE_REQ);
    EXPECT_EQ((Bytes{write.begin() + 3, write.begin() + 7}), (Bytes{1, 2, 3, 4})) << "the id high byte first";
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(write.size()));
    std::memcpy(m, write.data(), write.size());
    CldrNote back{};
    ASSERT_TRUE(cldr_kmf_note_write_req_unpack(m, static_cast<std::uint32_t>(write.size()), &back));
    EXPECT_EQ(back.note_id, 0x01020304u);
    EXPECT_EQ(back.start.year, 2003);
    EXPECT_EQ(back.end.day, 6);
    ASSERT_EQ(back.text_length, 2);
    EXPECT_EQ(back.text[1], 'i');
    SM_Free(back.text);
    EXPECT_FALSE(cldr_kmf_note_write_req_unpack(m, static_cast<std::uint32_t>(write.size() - 1), &back))
        << "one unit of the text missing";
    EXPECT_EQ(back.text, nullptr);
    CM_KMFMes_Free(m);

    const Bytes id = {1, CLDR_NOTE_ID_RESP, 0, 0, 0, 0, 9};
    CldrNoteResp r{};
    EXPECT_TRUE(cldr_kmf_note_id_resp_unpack(id.data(), 7, &r));
    EXPECT_EQ(r.note_id, 9u);
    EXPECT_FALSE(cldr_kmf_note_id_resp_unpack(id.data(), 6, &r)) << "an answer one byte short";
    EXPECT_FALSE(cldr_kmf_note_write_resp_unpack(id.data(), 7, &r)) << "an answer of the other kind";

    // The entry over each message cut at every length.
    std::vector<Bytes> seeds;
    Bytes s = {0};
    s.insert(s.end(), id.begin(), id.end());
    seeds.push_back(s);
    s = {1, 1, CLDR_NOTE_WRITE_RESP, 10, 0, 0, 0, 1};
    seeds.push_back(s);
    s = {2};
    s.insert(s.end(), write.begin(), write.end());
    seeds.push_back(s);
    for (const Bytes& seed : seeds)
        for (std::size_t n = 1; n <= seed.size(); ++n) EXPECT_EQ(cldr_copyto_fuzz_one(seed.data(), n), 0);
}

TEST(CldrCopytoFuzzReplay, CalendarAnswersAndNoteWrites) { dialog_test::Run(Replay); }

}  // namespace
}  // namespace cldr_copyto_fuzz_replay_test
