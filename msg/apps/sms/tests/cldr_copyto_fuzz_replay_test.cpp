// The copy to calendar's fuzz entry over whole and cut calendar answers
// and note writes, on the phone's memory blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cldr_msg.h"
#include "cldr_copyto_fuzz_entry.h"
#include "dialog_harness.h"
#include "kmf_msg.h"

namespace cldr_copyto_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the packed message into a vector by the length the block itself reports, so the bytes
// stay usable after the block is freed.
Bytes WriteOf(const CldrNote& note) {
    std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &note);
    EXPECT_NE(m, nullptr);
    Bytes out(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return out;
}

// The block is allocated at exactly n bytes, so a cut message carries its cut length. n must not
// exceed b.size(), and the caller frees the block.
std::uint8_t* Payload(const Bytes& b, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memcpy(m, b.data(), n);
    return m;
}

// Checks the pack and unpack pair first, so the seeds built further down start from messages known
// to be whole.
void Replay() {
    ucs2_char text[] = {'H', 'i', 0};
    CldrNote note{};
    note.transaction = 1, note.note_id = 0x01020304, note.icon = 0x8000005F, note.type = 8;
    note.start_year = 2003, note.start_month = 4, note.start_day = 5;
    note.end_year = 2003, note.end_month = 4, note.end_day = 6;
    note.subject_length = 2, note.subject = text;
    const Bytes write = WriteOf(note);
    // 52 bytes come before the subject, then two characters of two bytes each: 52 + 4 = 56.
    ASSERT_EQ(write.size(), 56u);
    EXPECT_EQ(write[1], CLDR_NOTE_WRITE_REQ);
    EXPECT_EQ((Bytes{write.begin() + 4, write.begin() + 8}), (Bytes{1, 2, 3, 4})) << "the id high byte first";
    EXPECT_EQ((Bytes{write.begin() + 46, write.begin() + 48}), (Bytes{0, 2})) << "the subject's length";
    EXPECT_EQ((Bytes{write.begin() + 52, write.end()}), (Bytes{0, 'H', 0, 'i'}));
    std::uint8_t* m = Payload(write, write.size());
    CldrNote back{};
    ASSERT_TRUE(cldr_kmf_note_write_req_unpack(m, &back));
    EXPECT_EQ(back.note_id, 0x01020304u);
    EXPECT_EQ(back.start_year, 2003);
    EXPECT_EQ(back.end_day, 6);
    ASSERT_EQ(back.subject_length, 2);
    EXPECT_EQ(back.subject[1], 'i');
    cldr_note_write_req_clean(&back);
    CM_KMFMes_Free(m);
    // 55 bytes hold only three of the subject's four, while the length field still says two
    // characters.
    m = Payload(write, write.size() - 1);
    EXPECT_FALSE(cldr_kmf_note_write_req_unpack(m, &back)) << "one byte of the subject missing";
    EXPECT_EQ(back.subject, nullptr);
    CM_KMFMes_Free(m);

    // Twelve bytes, with the note id in bytes 4 to 7, high byte first: 0, 0, 0, 9 reads as 9.
    const Bytes id = {1, CLDR_NOTE_ID_RESP, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0};
    cldr_note_id_resp r{};
    m = Payload(id, id.size());
    EXPECT_TRUE(cldr_kmf_note_id_resp_unpack(m, &r));
    EXPECT_EQ(r.note_id, 9u);
    CM_KMFMes_Free(m);
    m = Payload(id, id.size() - 1);
    EXPECT_FALSE(cldr_kmf_note_id_resp_unpack(m, &r)) << "an answer one byte short";
    CM_KMFMes_Free(m);

    // The entry over each message cut at every length.
    std::vector<Bytes> seeds;
    // Each seed is one leading byte, 0, 1 or 2, followed by a different message.
    Bytes s = {0};
    s.insert(s.end(), id.begin(), id.end());
    seeds.push_back(s);
    s = {1, 1, CLDR_NOTE_WRITE_RESP, 10, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    seeds.push_back(s);
    s = {2};
    s.insert(s.end(), write.begin(), write.end());
    seeds.push_back(s);
    // Cuts start at 1, so the leading byte is present in each call. Seeds of 13, 13 and 57 bytes
    // make 83 calls, the last of each seed being the whole message.
    for (const Bytes& seed : seeds)
        for (std::size_t n = 1; n <= seed.size(); ++n) EXPECT_EQ(cldr_copyto_fuzz_one(seed.data(), n), 0);
}

TEST(CldrCopytoFuzzReplay, CalendarAnswersAndNoteWrites) { dialog_test::Run(Replay); }

}  // namespace
}  // namespace cldr_copyto_fuzz_replay_test
