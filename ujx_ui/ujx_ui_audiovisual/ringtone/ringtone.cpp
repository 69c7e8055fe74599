// The ringing-tone decoder. The stream is a series of command blocks: an
// 8-bit command count, then the commands, each a 7-bit id and its fields,
// aligned to the next byte after it. The sound command carries the title and
// the song: patterns of note, scale, style, tempo and volume instructions,
// which the decoder writes as note elements at the current tempo, shaped by
// the style, with a vibra toggle at the end of every bar.
#include "ringtone.h"

#include <cstring>

#include "os_mem.h"
#include "srvtone.h"
#include "ucs2.h"

namespace {

// Beat length in milliseconds by the 5-bit tempo index.
constexpr int kTempo[32] = {2400, 2140, 1900, 1700, 1500, 1350, 1200, 1070, 950, 850, 760, 670, 600, 540, 480, 430,
                            380,  340,  300,  270,  240,  210,  190,  170,  150, 130, 120, 100, 90,  80,  70,  60};
// Note length as a fraction {numerator, denominator} of the beat, by
// duration (0 to 5) and specifier.
constexpr int kLength[6][4][2] = {
    {{4, 1}, {6, 1}, {7, 1}, {8, 3}},  {{2, 1}, {3, 1}, {7, 2}, {4, 3}},   {{1, 1}, {3, 2}, {7, 4}, {2, 3}},
    {{1, 2}, {3, 4}, {7, 8}, {1, 3}}, {{1, 4}, {3, 8}, {7, 16}, {1, 6}}, {{1, 8}, {3, 16}, {7, 32}, {1, 12}}};
// The lowest scale's note indexes for the note values 1 to 12.
constexpr int kScale0[12] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 30, 31, 32};

constexpr std::uint8_t kHead[] = {SRVTONE_SEQ_HEADER, 2, 252, SRVTONE_SEQ_CONTROL, 1};
constexpr std::uint8_t kTail[] = {SRVTONE_SEQ_CONTROL, 254, SRVTONE_SEQ_CONTROL, 10, SRVTONE_SEQ_NOTE, 40,
                                  SRVTONE_SEQ_STOP, SRVTONE_SEQ_END};

enum Command { kCancel = 5, kSound = 29, kUnicode = 34 };
enum Style { kNatural = 0, kContinuous = 1, kStaccato = 2 };

// One decoding's state.
struct Decoder {
    const std::uint8_t* in = nullptr;
    int last = -1;  // last input index
    int pos = 0;
    int bit = 0;
    std::uint8_t* out = nullptr;  // the sequence
    int len = 0;
    int limit = 388;  // highest output index that may be written
    bool error = false;
    std::uint16_t title[RINGTONE_TITLE_UNITS] = {};
    int T = 950;
    int scale = 1;
    int style = kNatural;
    bool loop_open = false, unicode = false, vibra = true, mark = false;
    int bar = 0;
    long total = 0;
    int last_note = -1;  // -1 none
    int last_ms = 0;
    int last_index = 0;  // the last note element's duration byte
    int first_of[4] = {}, last_of[4] = {};

    bool Passed() const { return pos > last; }
    // n bits, most significant first; bytes past the input read as 0. No
    // bits: to the next byte boundary.
    unsigned Read(int n) {
        if (n == 0) {
            if (bit) {
                bit = 0;
                ++pos;
            }
            return 0;
        }
        unsigned v = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned byte = pos <= last ? in[pos] : 0;
            v = v << 1 | ((byte >> (7 - bit)) & 1u);
            if (++bit == 8) {
                bit = 0;
                ++pos;
            }
        }
        return v;
    }
    void Put1(std::uint8_t a) {
        if (len <= limit) out[len++] = a;
    }
    void Put2(std::uint8_t a, std::uint8_t b) {
        if (len + 1 <= limit) {
            out[len++] = a;
            out[len++] = b;
        }
    }
    // All of the block or nothing.
    bool PutBlock(const std::uint8_t* b, int n) {
        if (n <= 0 || len + n - 1 > limit) return false;
        std::memmove(out + len, b, static_cast<std::size_t>(n));
        len += n;
        return true;
    }
    static std::uint8_t DurationByte(int ms) {
        const int units = ms / 10;
        return static_cast<std::uint8_t>(units < 1 ? 1 : (units > 255 ? 255 : units));
    }
    void NoteElement(int n, int ms) {
        last_note = n;
        last_ms = ms;
        last_index = len + 1;
        Put2(static_cast<std::uint8_t>(SRVTONE_SEQ_NOTE + n), DurationByte(ms));
    }
    void Vibra() {
        Put2(SRVTONE_SEQ_CONTROL, vibra ? 254 : 1);
        vibra = !vibra;
    }
    // d ms of note index n in pieces of at most a second, cut at the bars.
    void Part(int n, int d) {
        while (d > 0) {
            const int p = d > 1000 ? 1000 : d;
            d -= p;
            const int bar_length = 4 * T;
            if (bar + p >= bar_length) {
                int rest = p - (bar_length - bar);
                NoteElement(n, bar_length - bar);
                Vibra();
                bar = 0;
                while (rest >= bar_length) {
                    NoteElement(n, bar_length);
                    Vibra();
                    rest -= bar_length;
                }
                if (rest > 0) {
                    bar += rest;
                    NoteElement(n, rest);
                }
            } else {
                bar += p;
                NoteElement(n, p);
            }
            total += p;
            if (!mark && total >= 5000) {
                mark = true;
                Put2(SRVTONE_SEQ_CONTROL, 10);
            }
        }
    }
    void Emit(int n, int d) {
        int sound = d - 5, rest = 5;
        if (style == kContinuous) {
            // A repeated note: the one before ends 5 ms early and a 10 ms
            // rest, outside the bar count, separates them.
            if (n != 0 && n == last_note && last_ms - 5 > 0 && last_index + 1 <= limit) {
                last_ms -= 5;
                out[last_index] = DurationByte(last_ms);
                last_note = -1;
                Put2(SRVTONE_SEQ_NOTE, 1);
            }
            sound = d;
            rest = 0;
        } else if (style == kStaccato) {
            sound = 5;
            rest = d - 5;
        }
        Part(n, sound);
        Part(0, rest);
    }
    static int NoteIndex(int scale, unsigned value) {
        if (value < 1 || value > 12) return 0;
        if (scale == 0) return kScale0[value - 1];
        return 33 + 12 * (scale - 1) + static_cast<int>(value) - 1;
    }
    void Instruction() {
        switch (Read(3)) {
        case 1: {
            const unsigned value = Read(4);
            unsigned D = Read(3);
            const unsigned S = Read(2);
            if (D >= 6) D = 2;
            Emit(NoteIndex(scale, value), T * kLength[D][S][0] / kLength[D][S][1]);
            break;
        }
        case 2: scale = static_cast<int>(Read(2)); break;
        case 3: style = static_cast<int>(Read(2)); break;
        case 4: T = kTempo[Read(5)]; break;
        case 5: Read(4); break;  // the volume is not used
        default: break;
        }
    }
    void Title() {
        const unsigned count = Read(4);
        for (unsigned i = 0; i < count; ++i) {
            unsigned c = Read(unicode ? 16 : 8);
            if (!unicode && text_code_table) c = text_code_table[c];
            title[i] = static_cast<std::uint16_t>(c);
        }
        title[count] = 0;
    }
    void Song() {
        const unsigned patterns = Read(8);
        for (unsigned i = 0; i < patterns && !Passed(); ++i) {
            loop_open = false;
            if (Read(3) != 0) return;
            const unsigned id = Read(2);
            const unsigned L = Read(4);
            if (L != 0) {
                Put2(SRVTONE_SEQ_LOOP_START, static_cast<std::uint8_t>(L + 1));
                loop_open = true;
            }
            const unsigned N = Read(8);
            if (N == 0) {
                // The pattern again, when it was defined with elements.
                if (first_of[id] < last_of[id]) PutBlock(out + first_of[id], last_of[id] - first_of[id] + 1);
                continue;
            }
            first_of[id] = len;
            for (unsigned k = 0; k < N && !Passed(); ++k) Instruction();
            if (loop_open) {
                Put1(SRVTONE_SEQ_LOOP_END);
                loop_open = false;
                last_note = -1;
            }
            last_of[id] = len - 1;
        }
    }
    void Parse() {
        switch (Read(7)) {
        case kCancel:
            if (Read(7) == kUnicode) unicode = false;
            break;
        case kSound: {
            const unsigned type = Read(3);
            if (type == 1) {
                Title();
                Song();
            } else if (type == 2) {
                Song();
            }
            break;
        }
        case kUnicode: unicode = true; break;
        default: break;  // 37, ringing-tone programming, and the others
        }
        Read(0);
    }
};

}  // namespace

std::uint8_t* ringtone_bitstream_to_sequence(const std::uint8_t* input, std::uint16_t length) {
    auto* result = static_cast<std::uint8_t*>(os_block_alloc(RINGTONE_RESULT_SIZE));
    if (!result) return nullptr;
    std::memset(result, 0, RINGTONE_RESULT_SIZE);
    Decoder d;
    d.in = input;
    d.last = input ? static_cast<int>(length) - 1 : -1;
    d.out = result + RINGTONE_SEQUENCE_AT;
    if (!d.PutBlock(kHead, sizeof kHead)) d.error = true;
    if (length != 0 && input) {
        for (;;) {
            const unsigned count = d.Read(8);
            for (unsigned i = 0; i < count; ++i) d.Parse();
            if (d.Passed() || count == 0) break;
        }
    }
    d.limit = 389;
    if (d.loop_open) d.Put1(SRVTONE_SEQ_LOOP_END);
    d.limit = 391;
    if (8 * d.T > 400) d.Emit(0, 8 * d.T - 400);
    d.limit = 399;
    if (!d.PutBlock(kTail, sizeof kTail)) d.error = true;
    result[RINGTONE_ERROR_AT] = d.error ? 1 : 0;
    // The title in host order.
    std::memcpy(result + RINGTONE_TITLE_AT, d.title, sizeof d.title);
    return result;
}
