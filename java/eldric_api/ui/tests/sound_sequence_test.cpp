// The sequences the sound natives send to the tone server: a tone's ten
// bytes and note length, and a ringing tone decoded by the ringing-tone
// codec (on a phone task: it decodes into phone memory) with its skipped
// two-byte elements removed; the tone server's walk over note sequences.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ringtone.h"
#include "srvtone.h"
#include "os_mem.h"
#include "sound_natives.h"
#include "ui_natives_support.h"

namespace sound_sequence_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SoundToneSequence, BytesOptionAndNoteLength) {
    struct Case {
        std::int32_t frequency;
        std::int64_t duration;
        std::uint8_t lo, hi;
        std::uint16_t option;
        std::uint8_t length;
    };
    const Case cases[] = {
        {0, 1000, 0xF4, 0x01, 17, 100},     // the default tone: 500 Hz
        {440, 8, 0xB8, 0x01, 0, 1},         // shortest
        {1000, 10, 0xE8, 0x03, 0, 1},       // half of it 5: still 1
        {1000, 12, 0xE8, 0x03, 0, 1},       // 6 / 5
        {1000, 20, 0xE8, 0x03, 0, 2},
        {1000, 2550, 0xE8, 0x03, 0, 255},   // at the cap
        {1000, 2560, 0xE8, 0x03, 0, 255},   // beyond it: capped, not wrapped
        {1000, 3000, 0xE8, 0x03, 0, 255},   // 3 s would be 44 when truncated
        {1000, 132072, 0xE8, 0x03, 0, 255}, // beyond 16 bits
        {65535, -4, 0xFF, 0xFF, 0, 1},
    };
    for (const Case& c : cases) {
        const eldric_ui::SoundToneSequence s = eldric_ui::sound_tone_sequence(c.frequency, c.duration);
        const Bytes ten(s.data, s.data + 10);
        EXPECT_EQ(ten, (Bytes{0x00, 0x12, c.lo, c.hi, 0x00, 0x00, 0x41, c.length, 0x07, 0x0B}))
            << c.frequency << " Hz, " << c.duration << " ms";
        EXPECT_EQ(s.option, c.option) << c.frequency;
        EXPECT_EQ(eldric_ui::sound_tone_note_length(c.duration), c.length) << c.duration;
    }
}

TEST(ToneSequenceWalk, ElementLengths) {
    struct Case {
        Bytes element;
        std::ptrdiff_t length;
    };
    const Case cases[] = {
        {{0}, 1},   {{12}, 1},  {{1, 0}, 2},    {{2, 252}, 2}, {{3, 0}, 2},  {{4, 1, 2}, 3}, {{5, 3}, 2},
        {{6}, 1},   {{7}, 1},   {{8, 0}, 2},    {{9}, 1},      {{10, 1}, 2}, {{11}, 0},      {{13}, 1},
        {{14}, 1},  {{15}, 1},  {{16}, 1},      {{17, 9}, 2},  {{19, 0}, 2}, {{63, 0}, 2},   {{64, 1}, 2},
        {{255, 1}, 2},
        {{18, 0x01, 0xF4, 0x02, 0x00, 0x00, 0x00}, 7},  // two values and the terminator
        {{18, 0x00, 0x00}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(srvtone_seq_next(c.element.data()) - c.element.data(), c.length) << int(c.element[0]);
    // Fifteen values and a sixteenth that is not 0: all sixteen are taken.
    Bytes full(1 + 32 + 1, 0x11);
    full[0] = 18;
    EXPECT_EQ(srvtone_seq_next(full.data()) - full.data(), 33);
}

// Ringing-tone bit streams, most significant bit first.
class Bits {
public:
    Bits& Put(unsigned value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> bit_);
            bit_ = (bit_ + 1) % 8;
        }
        return *this;
    }
    Bits& Align() {
        bit_ = 0;
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    int bit_ = 0;
};

// One command "sound" (song without title) with one pattern of the given
// instructions (each a value and its width), then a command count of 0.
Bytes Song(const std::vector<std::pair<unsigned, int>>& instructions, unsigned count, unsigned loop = 0,
           unsigned header = 0) {
    Bits b;
    b.Put(1, 8).Put(29, 7).Put(2, 3).Put(1, 8).Put(header, 3).Put(0, 2).Put(loop, 4).Put(count, 8);
    for (const auto& [v, n] : instructions) b.Put(v, n);
    b.Align().Put(0, 8);
    return b.bytes();
}

// A note instruction: id 1, value, duration, specifier.
std::vector<std::pair<unsigned, int>> Note(unsigned value, unsigned d, unsigned s) {
    return {{1, 3}, {value, 4}, {d, 3}, {s, 2}};
}

struct Decoded {
    Bytes title, sequence;
    std::uint8_t error = 0;
};
// On the phone task.
Decoded Decode(const Bytes& in) {
    Decoded d;
    std::uint8_t* r = ringtone_bitstream_to_sequence(in.data(), static_cast<std::uint16_t>(in.size()));
    if (!r) return d;
    d.title.assign(r, r + 32);
    d.error = r[RINGTONE_ERROR_AT];
    const std::uint8_t* seq = r + RINGTONE_SEQUENCE_AT;
    for (const std::uint8_t* e = seq; e < seq + RINGTONE_SEQUENCE_MAX;) {
        const std::uint8_t* next = *e == 11 ? e + 1 : srvtone_seq_next(e);
        d.sequence.insert(d.sequence.end(), e, next);
        if (*e == 11) break;
        e = next;
    }
    os_block_dealloc(r);
    return d;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kHead = {0, 2, 252, 10, 1};
const Bytes kTail = {10, 254, 10, 10, 64, 40, 7, 11};
// The closing rest of 7,200 ms at T = 950 from bar position 0.
const Bytes kClosingRest = {64, 100, 64, 100, 64, 100, 64, 80, 10, 254, 64, 20, 64, 100, 10, 10,
                            64, 100, 64, 100, 64, 19, 64, 1};

TEST(RingingToneCodec, Decodings) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        {  // empty: the head, the closing rest in bars with vibra toggles, the tail
            const Decoded d = Decode({});
            EXPECT_EQ(d.sequence, Cat({kHead, kClosingRest, kTail}));
            EXPECT_EQ(d.title, Bytes(32, 0));
            EXPECT_EQ(d.error, 0);
        }
        {  // a title of three 8-bit characters and an empty song
            Bits b;
            b.Put(1, 8).Put(29, 7).Put(1, 3).Put(3, 4).Put('A', 8).Put('b', 8).Put('C', 8).Put(0, 8);
            b.Align().Put(0, 8);
            const Decoded d = Decode(b.bytes());
            Bytes title(32, 0);
            title[0] = 'A';
            title[2] = 'b';
            title[4] = 'C';
            EXPECT_EQ(d.title, title);
            EXPECT_EQ(d.sequence, Cat({kHead, kClosingRest, kTail}));
        }
        {  // C of scale 1, duration 2, specifier 0, natural: 945 ms and a 5 ms rest
            const Decoded d = Decode(Song(Note(1, 2, 0), 1));
            ASSERT_GE(d.sequence.size(), 9u);
            EXPECT_EQ(Bytes(d.sequence.begin(), d.sequence.begin() + 9), Cat({kHead, {97, 94, 64, 1}}));
        }
        {  // two equal notes, continuous: the first shortened by 5 ms, a 10 ms rest between
            auto ins = std::vector<std::pair<unsigned, int>>{{3, 3}, {1, 2}};
            for (int i = 0; i < 2; ++i) {
                const auto n = Note(1, 2, 0);
                ins.insert(ins.end(), n.begin(), n.end());
            }
            const Decoded d = Decode(Song(ins, 3));
            ASSERT_GE(d.sequence.size(), 11u);
            EXPECT_EQ(Bytes(d.sequence.begin(), d.sequence.begin() + 11), Cat({kHead, {97, 94, 64, 1, 97, 95}}));
        }
        {  // a pattern with loop value 2: loop start 3, its note, loop end
            const Decoded d = Decode(Song(Note(1, 2, 0), 1, 2));
            ASSERT_GE(d.sequence.size(), 12u);
            EXPECT_EQ(Bytes(d.sequence.begin(), d.sequence.begin() + 12), Cat({kHead, {5, 3, 97, 94, 64, 1, 6}}));
        }
        {  // a pattern header other than 0 ends the song: nothing decoded
            const Decoded d = Decode(Song(Note(1, 2, 0), 1, 0, 1));
            EXPECT_EQ(d.sequence, Cat({kHead, kClosingRest, kTail}));
        }
        {  // very long: cut at the limit, the closing elements and the tail still fit
            std::vector<std::pair<unsigned, int>> ins;
            for (int i = 0; i < 250; ++i) {
                const auto n = Note(1 + i % 12, 3, 0);
                ins.insert(ins.end(), n.begin(), n.end());
            }
            const Decoded d = Decode(Song(ins, 250));
            EXPECT_EQ(d.error, 0);
            ASSERT_GE(d.sequence.size(), 8u);
            EXPECT_LE(d.sequence.size(), RINGTONE_SEQUENCE_MAX);
            EXPECT_EQ(Bytes(d.sequence.end() - 8, d.sequence.end()), kTail);
        }
    }), 0);
}

TEST(SoundRingingTone, SkippedElementsRemoved) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        Bytes out;
        ASSERT_TRUE(eldric_ui::sound_ringtone_sequence(nullptr, 0, out));
        EXPECT_EQ(out, Cat({{0, 10, 1}, kClosingRest, kTail}));
        // Bytes of no stream decode to something playable too.
        const Bytes noise = {0xFF, 0x00, 0x5A, 0xA5, 0x3C};
        ASSERT_TRUE(eldric_ui::sound_ringtone_sequence(noise.data(), noise.size(), out));
        EXPECT_EQ(out.back(), 11);
        for (const std::uint8_t* e = out.data(); *e != 11; e = srvtone_seq_next(e)) EXPECT_NE(*e, 2);
        // Whatever the bytes (a MIDlet's), the sequence stays inside its
        // block and ends with the fixed tail.
        std::uint32_t seed = 86;
        for (int i = 0; i < 300; ++i) {
            const Bytes in = ui_test::NoiseBytes(seed, static_cast<std::size_t>(i * 7 % 600));
            ASSERT_TRUE(eldric_ui::sound_ringtone_sequence(in.data(), in.size(), out)) << i;
            ASSERT_GE(out.size(), kTail.size());
            EXPECT_LE(out.size(), RINGTONE_SEQUENCE_MAX);
            EXPECT_EQ(Bytes(out.end() - 8, out.end()), kTail) << i;
        }
    }), 0);
}

}  // namespace

}  // namespace sound_sequence_test
