// The note sequence's check and playing time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_source.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "srvtone_tuneplayer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Calls the function on the whole vector, with its size as the length. Flag 1, the default, asks
// for the playing time in milliseconds; flag 0 asks for the header check, which answers 1 or 0.
std::uint32_t Duration(const Bytes& b, int flag = 1) {
    return srvtone_seq_duration(b.data(), static_cast<std::uint32_t>(b.size()), flag);
}

// A first byte of 0 or 12 passes. The check does not need an end element: {12, 99} passes without
// code 11, while {1, 11} fails in spite of having one.
TEST(SeqDuration, TheHeaderCheck) {
    EXPECT_EQ(srvtone_seq_duration(nullptr, 0, 0), 0u);
    EXPECT_EQ(Duration({}, 0), 0u);
    EXPECT_EQ(Duration({0}, 0), 1u);
    EXPECT_EQ(Duration({12, 99}, 0), 1u);
    EXPECT_EQ(Duration({1, 11}, 0), 0u);
    EXPECT_EQ(Duration({11}, 0), 0u);
}

TEST(SeqDuration, PlayingTimesAndInvalidSequences) {
    struct Case {
        Bytes sequence;
        std::uint32_t ms;
        const char* what;
    };
    // A result of 0 covers both an invalid sequence and one with nothing to play. Without a tempo
    // a unit lasts 10 ms: the three notes have 25 + 10 + 25 units, so 600 ms. The loop of 3 gives
    // 3 · 10 units plus 10 after it, so 400 ms. In the marked section row the pairs 10, 14 are the
    // markers and the other 10s are durations; the note between the markers is left out, which
    // leaves 100 ms.
    const Case cases[] = {
        {{0, 94, 25, 64, 10, 97, 25, 11}, 600, "three notes: 10 ms a unit"},
        {{0, 94, 25, 7}, 250, "code 7 ends a header-0 sequence"},
        {{12, 94, 25, 7}, 0, "code 7 after header 12"},
        {{0, 4, '5', 10, 11}, 100, "a DTMF element"},
        {{0, 94, 0, 11}, 1, "duration 0: 1 ms, endless"},
        {{0, 94, 0, 94, 5, 11}, 0, "an element after an endless one"},
        {{0, 94, 0, 7}, 0, "code 7 after an endless one"},
        {{0, 17, 20, 94, 3, 11}, 60, "tempo 20"},
        {{0, 17, 3, 94, 1, 11}, 3, "tempo 3: 2·1·1.5"},
        {{0, 17, 0, 94, 3, 11}, 30, "tempo 0: the default"},
        {{0, 5, 3, 94, 10, 6, 94, 10, 11}, 400, "a loop of 3"},
        {{0, 5, 0, 94, 10, 6, 11}, 0, "a loop count of 0 adds nothing"},
        {{0, 5, 2, 5, 2, 6, 6, 11}, 0, "a loop start inside a loop"},
        {{0, 6, 11}, 0, "a loop end outside a loop"},
        {{0, 5, 2, 94, 10, 11}, 0, "a loop open at the end"},
        {{0, 10, 14, 94, 10, 10, 14, 94, 10, 11}, 100, "a marked section does not count"},
        {{0, 10, 14, 94, 10, 11}, 0, "a single section marker"},
        {{0, 10, 14, 10, 14, 10, 14, 11}, 0, "a third section marker"},
        {{0, 10, 14, 5, 2, 10, 14, 6, 11}, 0, "the second marker at another loop level"},
        {{0, 0, 11}, 0, "a header after the first byte"},
        {{0, 12, 11}, 0, "header 12 after the first byte"},
        {{0, 3, 10, 11}, 0, "note code 3"},
        {{0, 63, 10, 11}, 0, "note code 63"},
        {{0, 13, 11}, 0, "a wait in a header-0 sequence"},
        {{12, 13, 14, 94, 10, 11}, 100, "wait and next note in a header-12 sequence"},
        {{0, 18, 100, 0, 200, 0, 0, 0, 65, 10, 11}, 100, "a frequency table"},
        {{0, 18, 100, 0}, 0, "a frequency table cut short"},
        {{0, 1, 2, 2, 2, 8, 2, 9, 15, 16, 10, 3, 94, 1, 11}, 10, "the skipped elements"},
        {{0, 94}, 0, "a duration byte past the length"},
        {{0, 4, '5'}, 0, "a DTMF duration past the length"},
        {{0, 94, 10}, 0, "no end element"},
        {{0, 11}, 0, "no timed element"},
    };
    for (const Case& c : cases) EXPECT_EQ(Duration(c.sequence), c.ms) << c.what;
}

TEST(SeqDuration, OnASourcesFirstFragmentWithoutConsumingIt) {
    os_mem_ready_once();
    // The source starts without a fragment, so there is no header byte to judge and the time is 0.
    const CM_SourceId id{7, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(srvtone_seq_source_duration(s, 1), 0u) << "no fragment";
    const std::uint8_t seq[] = {0, 94, 25, 11};
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(sizeof seq));
    std::memcpy(data, seq, sizeof seq);
    CM_Source_Write(s, CM_Fragment_Init(nullptr, data, sizeof seq, 0, nullptr));
    // 25 units of 10 ms. With flag 0 the same source gives the header check's 1.
    EXPECT_EQ(srvtone_seq_source_duration(s, 1), 250u);
    EXPECT_EQ(srvtone_seq_source_duration(s, 0), 1u);
    // The start value 0xEE differs from the header byte 0, so a peek that wrote nothing would
    // show. Had the measuring consumed the header, the peek would give 94.
    std::uint8_t first = 0xEE;
    EXPECT_EQ(CM_Source_Peek(s, &first, 1), 1u);
    EXPECT_EQ(first, 0) << "still at its start";
    CM_Source_EndOfData(s);
    EXPECT_EQ(srvtone_seq_source_duration(nullptr, 1), 0u);
    ooc_send0(s, OOC_DELETE);
    CM_Source_ParkedTableFree();
}

}  // namespace
