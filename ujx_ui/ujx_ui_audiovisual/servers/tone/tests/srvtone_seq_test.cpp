// The note sequence's walk and the byte order of its frequency values: the
// element lengths, the frequency table's sixteen-value limit, and every
// bound of the walk one byte inside and one byte outside the data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "srvtone.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The offsets of the walk from 0 to code 11, or up to -1.
std::vector<long> Walk(const Bytes& s) {
    std::vector<long> at;
    long p = 0;
    while (p >= 0) {
        at.push_back(p);
        if (s[static_cast<std::size_t>(p)] == SRVTONE_SEQ_END) break;
        p = srvtone_seq_next_in({s.data(), static_cast<std::uint32_t>(s.size())}, static_cast<std::uint32_t>(p));
        if (p < 0) at.push_back(-1);
    }
    return at;
}

TEST(SrvToneSeq, ElementsHaveTheirLengths) {
    // Every kind of element once: header, skipped, invalid note, DTMF, loop,
    // stop, control, tempo, wait and take, a table of one value, a note.
    const Bytes s = {12, 1, 0, 3, 0, 19, 0, 4, '5', 9, 5, 2, 6, 7, 9, 10, 1, 13, 14, 15, 16,
                     17, 4, 18, 0x01, 0xB8, 0, 0, 64, 20, 200, 1, 11};
    const std::vector<long> expected = {0, 1, 3, 5, 7, 10, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 28, 30, 32};
    EXPECT_EQ(Walk(s), expected);
    // The unchecked walk agrees.
    const std::uint8_t* e = s.data();
    for (std::size_t i = 1; i < expected.size(); ++i) {
        e = srvtone_seq_next(e);
        EXPECT_EQ(e - s.data(), expected[i]);
    }
    EXPECT_EQ(srvtone_seq_next(e), e);  // code 11 does not move
}

TEST(SrvToneSeq, FrequencyTableStopsAtItsTerminatorOrSixteenValues) {
    // Fifteen non-zero values and a sixteenth non-zero one: all sixteen are
    // stepped over and converted.
    Bytes s = {0, 18};
    for (int i = 1; i <= 16; ++i) {
        const std::uint16_t v = static_cast<std::uint16_t>(0x0100 + i);
        s.resize(s.size() + 2);
        std::memcpy(&s[s.size() - 2], &v, 2);
    }
    s.push_back(64);
    s.push_back(10);
    s.push_back(11);
    EXPECT_EQ(srvtone_seq_next(s.data() + 1) - s.data(), 34);
    EXPECT_EQ(Walk(s), (std::vector<long>{0, 1, 34, 36}));
    ASSERT_EQ(srvtone_seq_normalize(s.data(), static_cast<std::uint32_t>(s.size()), SRVTONE_SEQ_TO_WIRE),
              SRVTONE_SEQ_VALID);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(s[static_cast<std::size_t>(2 * i)], 0x01);
        EXPECT_EQ(s[static_cast<std::size_t>(2 * i + 1)], i);
    }
    ASSERT_EQ(srvtone_seq_normalize(s.data(), static_cast<std::uint32_t>(s.size()), SRVTONE_SEQ_TO_HOST),
              SRVTONE_SEQ_VALID);
    std::uint16_t first;
    std::memcpy(&first, &s[2], 2);
    EXPECT_EQ(first, 0x0101);

    // A terminator after two values: the walk goes on after it.
    const Bytes t = {0, 18, 1, 0, 2, 0, 0, 0, 64, 1, 11};
    EXPECT_EQ(Walk(t), (std::vector<long>{0, 1, 8, 10}));
}

struct NormalizeCase {
    const char* name;
    Bytes data;
    std::uint8_t result;
    Bytes after;  // empty: unchanged
};

TEST(SrvToneSeq, NormalizeChecksEveryBoundOfTheWalk) {
    const std::vector<NormalizeCase> cases = {
        {"MIDI file", {'M', 'T', 'h', 'd', 18, 1, 2, 0, 0}, 0, {}},
        {"MIDI magic cut to 3 bytes", {'M', 'T', 'h'}, 14, {}},
        {"empty", {}, 14, {}},
        {"last byte not 11", {0, 18, 1, 2, 0, 0, 64, 1}, 14, {}},
        {"no frequency table", {0, 64, 10, 11}, 14, {}},
        {"one table", {0, 18, 1, 2, 0, 0, 11}, 0, {0, 18, 2, 1, 0, 0, 11}},
        {"two tables", {0, 18, 1, 2, 0, 0, 18, 3, 4, 0, 0, 11}, 0, {0, 18, 2, 1, 0, 0, 18, 4, 3, 0, 0, 11}},
        // A note and a DTMF tone one byte inside (an end after them) and
        // one byte outside (taking the end code, or reaching past it).
        {"note inside", {0, 18, 0, 0, 64, 11, 11}, 0, {}},
        {"note taking the end code", {0, 18, 0, 0, 64, 11}, 14, {}},
        // DTMF (3 bytes).
        {"DTMF inside", {0, 18, 0, 0, 4, '1', 11, 11}, 0, {}},
        {"DTMF reaching past the end", {0, 18, 0, 0, 4, 11}, 14, {}},
        {"DTMF taking the end code", {0, 18, 0, 0, 4, '1', 11}, 14, {}},
        // A frequency value whose second byte would be past the end, and one
        // that takes the end code.
        {"value reaching past the end", {0, 18, 1, 2, 11}, 14, {0, 18, 2, 1, 11}},
        {"value ending at the end", {0, 18, 1, 11}, 14, {0, 18, 11, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.data;
        EXPECT_EQ(srvtone_seq_normalize(data.empty() ? nullptr : data.data(), static_cast<std::uint32_t>(data.size()),
                                        SRVTONE_SEQ_TO_WIRE),
                  c.result);
        // On this little-endian host both directions swap.
        EXPECT_EQ(data, c.after.empty() ? c.data : c.after);
        Bytes back = data;
        EXPECT_EQ(srvtone_seq_normalize(back.empty() ? nullptr : back.data(), static_cast<std::uint32_t>(back.size()),
                                        SRVTONE_SEQ_TO_HOST),
                  c.result);
    }
}

TEST(SrvToneSeq, CheckedWalkStopsAtTheEnd) {
    const Bytes s = {0, 4, '1', 9, 11};
    const ToneSequence whole{s.data(), 5};
    EXPECT_EQ(srvtone_seq_next_in(whole, 1), 4);
    EXPECT_EQ(srvtone_seq_next_in(whole, 4), 4);
    EXPECT_EQ(srvtone_seq_next_in({s.data(), 4}, 1), 4);   // ends at the end
    EXPECT_EQ(srvtone_seq_next_in({s.data(), 3}, 1), -1);  // one byte past
    EXPECT_EQ(srvtone_seq_next_in(whole, 5), -1);
    EXPECT_EQ(srvtone_seq_next_in({nullptr, 0}, 0), -1);
}

}  // namespace
