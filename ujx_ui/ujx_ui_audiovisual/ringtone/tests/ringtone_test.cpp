// The ringing-tone decoder on streams of the tests' writer: the closing rest
// of an empty stream, titles through the code table and in UCS-2, a note's
// duration by style, loops and pattern repeats, a song cut short by a bad
// pattern header, the output limit, and decodings running at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os_mem.h"
#include "os_mem_ready.h"
#include "ringtone.h"
#include "ringtone_writer.h"
#include "srvtone.h"
#include "ucs2.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ringtone_test::StreamWriter;

const Bytes kHead = {0, 2, 252, 10, 1};
const Bytes kTail = {10, 254, 10, 10, 64, 40, 7, 11};

struct Decoded {
    std::u16string title;
    std::uint8_t error = 0;
    Bytes sequence;  // up to its code 11
    Bytes block;     // the whole result block
};

Decoded Decode(const Bytes& input) {
    std::uint8_t* r = ringtone_bitstream_to_sequence(input.empty() ? nullptr : input.data(),
                                                     static_cast<std::uint16_t>(input.size()));
    Decoded d;
    if (!r) return d;
    d.block.assign(r, r + RINGTONE_RESULT_SIZE);
    for (std::size_t i = 0; i < RINGTONE_TITLE_UNITS; ++i) {
        std::uint16_t u;
        std::memcpy(&u, r + RINGTONE_TITLE_AT + 2 * i, 2);
        if (!u) break;
        d.title.push_back(static_cast<char16_t>(u));
    }
    d.error = r[RINGTONE_ERROR_AT];
    const ToneSequence s{r + RINGTONE_SEQUENCE_AT, RINGTONE_SEQUENCE_MAX};
    long at = 0;
    while (at >= 0 && s.data[at] != SRVTONE_SEQ_END) at = srvtone_seq_next_in(s, static_cast<std::uint32_t>(at));
    if (at >= 0) d.sequence.assign(s.data, s.data + at + 1);
    os_block_dealloc(r);
    return d;
}

// The sequence's elements after the fixed head, `n` bytes of them.
Bytes Body(const Decoded& d, std::size_t n) {
    if (d.sequence.size() < kHead.size() + n) return {};
    return Bytes(d.sequence.begin() + static_cast<long>(kHead.size()),
                 d.sequence.begin() + static_cast<long>(kHead.size() + n));
}

// One song without a title of one pattern with the given instructions.
template <typename F>
Bytes Song(unsigned instructions, F&& write) {
    StreamWriter w;
    w.Commands(1).Sound(nullptr, 1).Pattern(0, 0, instructions);
    write(w);
    w.End();
    return w.bytes();
}

class Ringtone : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }
};

TEST_F(Ringtone, EmptyStreamGivesTheClosingRestAndTheFixedEnds) {
    // 7,200 ms of rest (8 x 950 - 400) as 7,195 ms and 5 ms, in pieces of a
    // second, the bar of 3,800 ms closed with a vibra toggle, the 5-second
    // mark after the fifth second.
    Bytes expected = kHead;
    const Bytes rest = {64, 100, 64, 100, 64, 100, 64, 80, 10, 254, 64, 20, 64, 100, 10, 10,
                        64, 100, 64, 100, 64, 19, 64, 1};
    expected.insert(expected.end(), rest.begin(), rest.end());
    expected.insert(expected.end(), kTail.begin(), kTail.end());
    const Decoded d = Decode({});
    EXPECT_EQ(d.sequence, expected);
    EXPECT_EQ(d.title, u"");
    EXPECT_EQ(d.error, 0);
    // A stream whose command count is 0 decodes the same.
    EXPECT_EQ(Decode({0, 0xFF}).sequence, expected);
}

TEST_F(Ringtone, TitleGoesThroughTheCodeTableOrAsUcs2) {
    const ucs2_char* saved = text_code_table;
    std::vector<ucs2_char> table(256);
    for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<ucs2_char>(i);
    table['B'] = 0x0392;
    text_code_table_set_for_test(table.data());
    const std::u16string abc = u"ABC";
    StreamWriter w;
    w.Commands(1).Sound(&abc, 1).Pattern(0, 0, 1).Note(1, 2, 0).End();
    const Decoded d = Decode(w.bytes());
    text_code_table_set_for_test(saved);
    EXPECT_EQ(d.title, u"A\u0392C");
    ASSERT_EQ(d.block.size(), RINGTONE_RESULT_SIZE);
    EXPECT_EQ(d.block[6], 0);
    EXPECT_EQ(d.block[7], 0);
    EXPECT_EQ(Bytes(d.block.begin() + 33, d.block.begin() + 38), kHead);
    EXPECT_EQ(Body(d, 4), (Bytes{64 + 33, 94, 64, 1}));

    // 16-bit characters after the Unicode command; its cancel goes back to
    // 8 bits.
    const std::u16string omega = u"\u03A9z";
    StreamWriter u;
    u.Commands(2).Unicode().Sound(&omega, 0, true).End();
    EXPECT_EQ(Decode(u.bytes()).title, omega);
    StreamWriter c;
    c.Commands(3).Unicode().CancelUnicode().Sound(&abc, 0).End();
    EXPECT_EQ(Decode(c.bytes()).title, u"ABC");
}

TEST_F(Ringtone, NoteDurationFollowsTheStyle) {
    struct Case {
        const char* name;
        unsigned style;
        Bytes body;
    };
    // Note value 1 on scale 1 (index 33), duration 2, specifier 0: 950 ms.
    const std::vector<Case> cases = {
        {"natural", 0, {97, 94, 64, 1}},
        {"style 3 as natural", 3, {97, 94, 64, 1}},
        {"staccato", 2, {97, 1, 64, 94}},
        {"continuous", 1, {97, 95, 64 + 34, 95}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(Song(3, [&](StreamWriter& w) { w.Style(c.style).Note(1, 2, 0).Note(2, 2, 0); }));
        EXPECT_EQ(Body(d, 4), c.body);
    }
    // Two equal notes in continuous style: the first ends 5 ms early and a
    // 10 ms rest separates them.
    const Decoded d = Decode(Song(3, [](StreamWriter& w) { w.Style(1).Note(1, 2, 0).Note(1, 2, 0); }));
    EXPECT_EQ(Body(d, 6), (Bytes{97, 94, 64, 1, 97, 95}));
    // Tempo, scale and specifier: index 31 (60 ms beats), scale 0's note
    // value 10 is index 30, duration 0 with specifier 3 is 8T/3 = 160 ms.
    const Decoded t = Decode(Song(3, [](StreamWriter& w) { w.Tempo(31).Scale(0).Note(10, 0, 3); }));
    EXPECT_EQ(Body(t, 4), (Bytes{64 + 30, 15, 64, 1}));
}

TEST_F(Ringtone, LoopsAndRepeatedPatterns) {
    StreamWriter w;
    w.Commands(1).Sound(nullptr, 5);
    w.Pattern(0, 2, 1).Note(1, 2, 0);  // looped: 5 3, the note, 6
    w.Pattern(1, 1, 1).Volume(3);      // a loop around nothing: 5 2, then 6 alone
    w.Pattern(1, 0, 0);                // its first and last index are equal: nothing
    w.Pattern(0, 2, 0);                // the first pattern again in a loop of its own
    w.Pattern(3, 0, 0);                // never defined: nothing
    w.End();
    const Bytes looped = {5, 3, 97, 94, 64, 1, 6};
    Bytes expected = looped;
    expected.insert(expected.end(), {5, 2, 6});
    expected.insert(expected.end(), looped.begin(), looped.end());
    const Decoded d = Decode(w.bytes());
    EXPECT_EQ(Body(d, expected.size()), expected);
    EXPECT_EQ(d.sequence[kHead.size() + expected.size()], 64);  // the closing rest
}

TEST_F(Ringtone, BadPatternHeaderEndsTheSongAndTheNextCommandIsRead) {
    StreamWriter w;
    // A song of two patterns whose first header id is 1, then a second sound
    // command with one note.
    w.Commands(2).Bits(29, 7).Bits(2, 3).Bits(2, 8).Bits(1, 3).End();
    w.Sound(nullptr, 1).Pattern(0, 0, 1).Note(2, 2, 0).End();
    EXPECT_EQ(Body(Decode(w.bytes()), 4), (Bytes{64 + 34, 94, 64, 1}));
}

TEST_F(Ringtone, LongTonesAreCutAtTheLimitAndTheEndsStillFit) {
    const Decoded d = Decode(Song(255, [](StreamWriter& w) {
        for (int i = 0; i < 255; ++i) w.Note(static_cast<unsigned>(1 + i % 12), 0, 1);
    }));
    EXPECT_EQ(d.error, 0);
    ASSERT_GE(d.sequence.size(), kHead.size() + kTail.size());
    EXPECT_LE(d.sequence.size(), RINGTONE_SEQUENCE_MAX);
    EXPECT_GT(d.sequence.size(), 380u);
    EXPECT_EQ(Bytes(d.sequence.end() - static_cast<long>(kTail.size()), d.sequence.end()), kTail);
    EXPECT_EQ(d.block.back(), 0);
}

TEST_F(Ringtone, DecodingsAtOnceKeepTheirOwnState) {
    // Two streams that differ in every piece of the decoder's state: title,
    // character width, tempo, scale, style, loop and patterns.
    const std::u16string a_title = u"Alpha", b_title = u"\u0411eta";
    StreamWriter a;
    a.Commands(1).Sound(&a_title, 2).Pattern(0, 3, 5).Style(1).Note(1, 1, 0).Note(1, 1, 0).Note(5, 3, 2);
    a.Volume(2).Pattern(0, 0, 0).End();
    StreamWriter b;
    b.Commands(2).Unicode().Sound(&b_title, 1, true).Pattern(2, 0, 5).Tempo(20).Scale(3).Style(2).Note(12, 4, 3);
    b.Note(7, 0, 0).End();
    const Bytes inputs[2] = {a.bytes(), b.bytes()};
    const Bytes expected[2] = {Decode(inputs[0]).block, Decode(inputs[1]).block};
    ASSERT_NE(expected[0], expected[1]);
    std::atomic<int> mismatches{0};
    auto run = [&](int which) {
        for (int i = 0; i < 300; ++i) {
            std::uint8_t* r = ringtone_bitstream_to_sequence(inputs[which].data(),
                                                             static_cast<std::uint16_t>(inputs[which].size()));
            if (!r || std::memcmp(r, expected[which].data(), RINGTONE_RESULT_SIZE) != 0) ++mismatches;
            if (r) os_block_dealloc(r);
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
