// WBMP and OTA bitmaps: their headers, their rows of bits, and files written
// here decoded through ime_open and ime_process in every feed, each pixel as
// the formats' bit rules give it.
#include <gtest/gtest.h>

#include <random>

#include "engine_run.h"
#include "fuzz_seeds.h"
#include "ime_decoder_fuzz.h"
#include "ime_codecs.h"
#include "ime_heap.h"
#include "ime_wbmp_ota.h"
#include "stage_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Bits = std::vector<bool>;  // top row first

// About one bit in three is set. The generator's sequence is fixed by the C++ standard, so a seed
// gives the same picture on every platform.
Bits random_bits(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bits bits;
    for (int i = 0; i < w * h; ++i) bits.push_back(rng() % 3 == 0);
    return bits;
}

// Seven bits a byte, with the high bit set on the first of two: 200 becomes 0x81 0x48. Two bytes
// are the most it writes, so `v` must not exceed 16,383.
void put_multibyte(Bytes& out, int v) {
    if (v >= 128) out.push_back(static_cast<std::uint8_t>(0x80 | v >> 7));
    out.push_back(static_cast<std::uint8_t>(v & 0x7F));
}

// A WBMP: type 0, rows padded to whole bytes.
Bytes wbmp(int w, int h, const Bits& bits) {
    Bytes out = {0, 0};
    put_multibyte(out, w);
    put_multibyte(out, h);
    for (int y = 0; y < h; ++y) {
        // A fresh row of zeros each time, so unused bits at the end stay clear: 10 pixels take 2
        // bytes and leave 6 bits of padding. The leftmost pixel is the highest bit.
        Bytes row((w + 7) / 8, 0);
        for (int x = 0; x < w; ++x)
            if (bits[static_cast<std::size_t>(y) * w + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// An OTA bitmap: rows packed without padding; wide sizes for edges above
// 255, or when asked.
Bytes ota(int w, int h, const Bits& bits, bool wide = false, Bytes extensions = {}) {
    wide = wide || w > 255 || h > 255;
    // The info byte: 0x10 announces two-byte sizes, high byte first, and 0x80 announces extension
    // bytes, which stand between it and the sizes.
    Bytes out = {static_cast<std::uint8_t>((wide ? 0x10 : 0) | (extensions.empty() ? 0 : 0x80))};
    out.insert(out.end(), extensions.begin(), extensions.end());
    if (wide)
        out.insert(out.end(), {std::uint8_t(w >> 8), std::uint8_t(w), std::uint8_t(h >> 8), std::uint8_t(h)});
    else
        out.insert(out.end(), {std::uint8_t(w), std::uint8_t(h)});
    out.push_back(1);
    // The bits are counted over the whole picture and not by row: 10 x 2 pixels take 3 bytes here,
    // where a WBMP needs 4.
    Bytes data((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) data[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// What a type-9 bitmap shows: a WBMP's set bit white, clear bit black; an
// OTA bitmap's set bit black and opaque, clear bit white and transparent.
std::vector<std::uint16_t> shown_wbmp(const Bits& bits) {
    std::vector<std::uint16_t> out;
    for (bool b : bits) out.push_back(b ? 0xFFFF : 0xF000);
    return out;
}
std::vector<std::uint16_t> shown_ota(const Bits& bits) {
    std::vector<std::uint16_t> out;
    // The top four bits are alpha, so a clear bit is white with alpha 0 and differs from the
    // opaque white 0xFFFF of a WBMP.
    for (bool b : bits) out.push_back(b ? 0xF000 : 0x0FFF);
    return out;
}

// Runs one header parser over the whole file in a single call. The parser may leave a state
// behind, which is freed through the same kind's entry of the detection table. The info block is
// copied out before it is freed; on any other step `info` stays as the caller set it.
IME_RESULT parse(std::uint32_t kind, const Bytes& file, IME_IMAGE_INFO* info = nullptr) {
    void* state = nullptr;
    const IME_CHUNK in{static_cast<std::uint32_t>(file.size()), file.data()};
    const IME_RESULT r = kind == IME_SRC_WBMP ? ime_wbmp_parse_header(&in, IME_DETECT_HEADER, &state)
                                              : ime_ota_parse_header(&in, IME_DETECT_HEADER, &state);
    if (state) ime_detect_table[kind](nullptr, IME_DETECT_FREE, &state);
    if (r.step == IME_STEP_INFO) {
        if (info) *info = *reinterpret_cast<IME_IMAGE_INFO*>(r.value);
        ime_free(reinterpret_cast<void*>(r.value));
    }
    return r;
}

TEST(MonoHeader, SizesAndRefusals) {
    struct Case {
        const char* what;
        std::uint32_t kind;
        Bytes file;
        // `value` is compared only when the step is not IME_STEP_INFO: it is the reason of a
        // refusal, or the number that comes with IME_STEP_AGAIN, such as 5 for an OTA header cut
        // after three bytes.
        std::uint32_t step, value;
        int width, height;
    };
    // The multibyte cases follow the seven-bit rule: 0x81 0x00 is 1 * 128 + 0 = 128, and 0xFF 0x7F
    // is 127 * 128 + 127 = 16,383. In the extension case 0x81 has its high bit set, so 0x02 still
    // belongs to the extensions and the width is the 0x48 after it.
    const Case cases[] = {
        {"WBMP 10 x 10", IME_SRC_WBMP, {0, 0, 10, 10}, IME_STEP_INFO, 0, 10, 10},
        {"a WBMP width 0x81 0x00 is 128", IME_SRC_WBMP, {0, 0, 0x81, 0x00, 0x02}, IME_STEP_INFO, 0, 128, 2},
        {"two-byte WBMP fields reach 16,383", IME_SRC_WBMP, {0, 0, 0xFF, 0x7F, 0xFF, 0x7F}, IME_STEP_INFO, 0, 16383,
         16383},
        {"WBMP type 1", IME_SRC_WBMP, {1, 0, 10, 10}, 0, 0, 0, 0},
        {"WBMP width 0", IME_SRC_WBMP, {0, 0, 0, 10}, 0, IME_REASON_UNKNOWN_FORMAT, 0, 0},
        {"a three-byte WBMP field", IME_SRC_WBMP, {0, 0, 0x81, 0x81, 0x01, 1}, 0, IME_REASON_UNKNOWN_FORMAT, 0, 0},
        {"WBMP too short", IME_SRC_WBMP, {0, 0, 10}, IME_STEP_AGAIN, 4, 0, 0},
        {"OTA 00 48 1C 01", IME_SRC_OTA, {0x00, 0x48, 0x1C, 0x01}, IME_STEP_INFO, 0, 72, 28},
        {"OTA 10 00 48 00 1C 01", IME_SRC_OTA, {0x10, 0x00, 0x48, 0x00, 0x1C, 0x01}, IME_STEP_INFO, 0, 72, 28},
        {"OTA extensions 0x81 0x02 are skipped", IME_SRC_OTA, {0x80, 0x81, 0x02, 0x48, 0x1C, 0x01}, IME_STEP_INFO, 0, 72,
         28},
        {"OTA info bit 0x40", IME_SRC_OTA, {0x40, 0x48, 0x1C, 0x01}, 0, IME_REASON_UNKNOWN_FORMAT, 0, 0},
        {"OTA info bit 0x20", IME_SRC_OTA, {0x20, 0x48, 0x1C, 0x01}, 0, IME_REASON_UNKNOWN_FORMAT, 0, 0},
        {"OTA depth 0", IME_SRC_OTA, {0x00, 0x48, 0x1C, 0x00}, 0, IME_REASON_UNKNOWN_FORMAT, 0, 0},
        {"OTA height 0", IME_SRC_OTA, {0x00, 0x48, 0x00, 0x01}, 0, IME_REASON_UNKNOWN_FORMAT, 0, 0},
        {"OTA size incomplete", IME_SRC_OTA, {0x10, 0x00, 0x48}, IME_STEP_AGAIN, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IME_IMAGE_INFO info{};
        const IME_RESULT r = parse(c.kind, c.file, &info);
        EXPECT_EQ(r.step, c.step);
        if (r.step != IME_STEP_INFO) {
            EXPECT_EQ(r.value, c.value);
        }
        if (r.step != IME_STEP_INFO) continue;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.animation, 2u);
        // One byte a call through detection gives the same.
        std::uint32_t kind = c.kind;
        // The state carries the bytes seen so far between the calls, so each chunk holds one new
        // byte and nothing is repeated. The starting value of `d` only lets the loop begin.
        void* state = nullptr;
        IME_RESULT d{IME_STEP_NEED_INPUT, 0};
        for (std::size_t at = 0; d.step == IME_STEP_NEED_INPUT && at < c.file.size(); ++at) {
            const IME_CHUNK in{1, c.file.data() + at};
            d = ime_detect_format(&in, IME_DETECT_HEADER, &kind, &state);
        }
        ASSERT_EQ(d.step, IME_STEP_INFO);
        EXPECT_EQ(reinterpret_cast<IME_IMAGE_INFO*>(d.value)->width, c.width);
        ime_free(reinterpret_cast<void*>(d.value));
    }
}

TEST(MonoRows, BitsBecomeGreyAndAlpha) {
    // A 10 x 10 WBMP: 2 input bytes a row, 10 grey bytes out.
    Bits bits = random_bits(10, 10, 4);
    stage_run::Output out = stage_run::run(ime_wbmp_stage_ops, nullptr, wbmp(10, 10, bits));
    EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
    EXPECT_EQ(out.units.in, 2u);
    EXPECT_EQ(out.units.out, 10u);
    EXPECT_EQ(out.format, IME_FMT_GREY);
    EXPECT_EQ(out.depth, 1u);
    ASSERT_EQ(out.bytes.size(), 100u);
    // Row padding must not reach the output: the tenth pixel of a row is followed directly by the
    // first of the next.
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(out.bytes[i], bits[i] ? 255 : 0) << i;

    // A 10 x 2 OTA bitmap: 20 consecutive bits, the second row from bit 2
    // of the second byte; each row its 10 grey bytes, then 10 alpha bytes.
    const Bytes two_rows = {0x00, 0x0A, 0x02, 0x01, 0b11000000, 0b01100000, 0b00010000};
    // The 20 bits split into 1100000001 and 1000000001. The second row starts inside a byte, so
    // the decoder has to shift it into place.
    out = stage_run::run(ime_ota_stage_ops, nullptr, two_rows);
    EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
    EXPECT_EQ(out.units.in, 2u);
    EXPECT_EQ(out.units.out, 20u);
    EXPECT_EQ(out.format, IME_FMT_GREY | IME_FMT_ALPHA);
    Bytes both;
    // A set OTA bit is black and opaque, grey 0 and alpha 255, and a clear bit is the reverse.
    // Each row is grey first and alpha after it, not pixel by pixel.
    for (const Bits& row : {Bits{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}, Bits{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}}) {
        for (bool b : row) both.push_back(b ? 0 : 255);
        for (bool b : row) both.push_back(b ? 255 : 0);
    }
    EXPECT_EQ(out.bytes, both);

    // 00 48 1C 01 and 252 bytes: 72 x 28 pixels.
    Bytes file = {0x00, 0x48, 0x1C, 0x01};
    // 72 x 28 pixels are 2016 bits, which is 252 bytes behind the 4 of the header.
    file.resize(4 + 252, 0xA5);
    // A row is 9 bytes here, so pieces of 1 and 7 bytes end in the middle of rows.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        out = stage_run::run(ime_ota_stage_ops, nullptr, file, chunk);
        EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
        EXPECT_EQ(out.bytes.size(), 2u * 72 * 28);
    }
    // Narrower than a byte: the input unit is one byte.
    out = stage_run::run(ime_ota_stage_ops, nullptr, ota(3, 5, random_bits(3, 5, 1)));
    EXPECT_EQ(out.units.in, 1u);
    EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
    // Truncated rows wait for more input.
    out = stage_run::run(ime_wbmp_stage_ops, nullptr, Bytes{0, 0, 10, 10, 0xFF});
    // The file has one of the two bytes the first row needs; the value is the row's input unit of
    // 2, not the 1 byte that is lacking.
    EXPECT_EQ(out.end.step, IME_STEP_NEED_INPUT);
    EXPECT_EQ(out.end.value, 2u);
}

TEST(MonoRows, ProcessAfterTheImageAnswersSix) {
    for (std::uint32_t kind : {IME_SRC_WBMP, IME_SRC_OTA}) {
        const IME_STAGE_OPS& ops = *ime_stage_table[kind];
        const Bytes file = kind == IME_SRC_WBMP ? wbmp(3, 1, {true, false, true}) : ota(3, 1, {true, false, true});
        IME_MSGQ* queue = nullptr;
        ime_msgq_new(&queue);
        IME_GLOBAL global{};
        global.messages = &queue;
        IME_STAGE_IO io{};
        ime_stream_new(&io.in, 64, 0, IME_FMT_ENCODED);
        ime_stream_new(&io.out, 64, 0, 0);
        ime_stream_write(io.in, file.data(), static_cast<std::uint32_t>(file.size()));
        // Create is called twice in a normal start: the first call reads the header and sets the
        // picture's size in `global`, the second returns the units block, which the caller frees.
        // Only then may process run.
        EXPECT_EQ(ops.create(&global, nullptr, &io).step, IME_STEP_NOTHING);
        EXPECT_EQ(global.width, 3);
        const IME_RESULT units = ops.create(&global, nullptr, &io);
        ASSERT_EQ(units.step, IME_STEP_UNITS);
        ime_free(reinterpret_cast<void*>(units.value));
        // The picture has a single row, so the first call already completes it.
        EXPECT_EQ(ops.process(&global, &io).step, IME_STEP_IMAGE);
        const IME_RESULT again = ops.process(&global, &io);
        EXPECT_EQ(again.step, IME_STEP_ENDED);
        EXPECT_EQ(again.value, 3u);
        // A create after the units is refused.
        EXPECT_EQ(ops.create(&global, nullptr, &io).step, IME_STEP_FAILED);
        // Destroy takes the struct that holds both streams, so they are freed after it, and the
        // queue that `global` points to goes last.
        ops.destroy(&io);
        ime_stream_free(io.in);
        ime_stream_free(io.out);
        ime_msgq_free(&queue);
    }
}

// One file with the picture it must decode to, as the 16-bit pixels of a type 9 bitmap.
struct MonoFile {
    std::string name;
    Bytes file;
    int width, height;
    std::vector<std::uint16_t> pixels;
    std::uint32_t kind;
};

std::vector<MonoFile> mono_corpus() {
    std::vector<MonoFile> out;
    std::uint32_t seed = 90;
    // The sizes sit at the formats' edges: 128 is the first width that takes two bytes in a WBMP,
    // 255 the largest that fits a one-byte OTA size, and 300 forces the wide form. Widths such as
    // 7 and 10 leave rows that do not fill their bytes.
    const int sizes[][2] = {{1, 1}, {7, 3}, {10, 10}, {128, 3}, {200, 150}, {300, 200}, {16, 1}, {255, 255}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const Bits bits = random_bits(w, h, seed++);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        out.push_back(MonoFile{"wbmp_" + size, wbmp(w, h, bits), w, h, shown_wbmp(bits), IME_SRC_WBMP});
        out.push_back(MonoFile{"ota_" + size, ota(w, h, bits), w, h, shown_ota(bits), IME_SRC_OTA});
    }
    // A small picture with two-byte sizes and extensions at once. Of the extension bytes, 0x85 and
    // 0x90 have the high bit set and 0x01 ends them.
    const Bits bits = random_bits(21, 9, seed++);
    out.push_back(MonoFile{"ota_wide_extended", ota(21, 9, bits, true, {0x85, 0x90, 0x01}), 21, 9, shown_ota(bits),
                           IME_SRC_OTA});
    return out;
}

// Built on first use and kept. The suite is instantiated during static initialisation and needs
// the file count by then; the tests later use the same vector, so an index means the same file
// throughout.
const std::vector<MonoFile>& corpus() {
    static const std::vector<MonoFile> files = mono_corpus();
    return files;
}

class MonoCorpus : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MonoCorpus, EveryFeedShowsTheBits) {
    const MonoFile& f = corpus()[GetParam()];
    std::vector<std::size_t> chunks = {2048, 1024, 1};
    // The whole file in one chunk is expected to decode only if it fits the engine's input
    // capacity; larger files get their own check at the end.
    if (f.file.size() <= IME_INPUT_CAPACITY) chunks.push_back(0);
    for (std::size_t chunk : chunks) {
        const std::string label = f.name + "_chunk" + std::to_string(chunk);
        const long live = ime_heap_live();
        // The prefill 0x1234 is none of the colours the expected pictures use, so a pixel the
        // engine never wrote shows up as a difference.
        const engine_run::Run run = engine_run::decode(f.file, chunk, f.width, f.height, 9, 0x1234, f.kind);
        EXPECT_EQ(ime_heap_live(), live) << label;
        ASSERT_EQ(run.end.step, IME_STEP_ENDED) << label << " ended with reason " << run.end.value;
        ASSERT_EQ(run.frames.size(), 1u) << label;
        EXPECT_EQ(engine_run::compare(::testing::TempDir(), label, run.frames[0], f.pixels, f.width, f.height), "");
    }
    if (f.file.size() > IME_INPUT_CAPACITY) {
        const engine_run::Run run = engine_run::decode(f.file, 0, f.width, f.height, 9, 0x1234, f.kind);
        EXPECT_EQ(run.end.step, IME_STEP_FAILED);
        EXPECT_EQ(run.end.value, IME_REASON_UNSPECIFIED);
    }
}

// The file names become test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Mono, MonoCorpus, ::testing::Range<std::size_t>(0, corpus().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return corpus()[info.param].name; });

// The fuzz targets' seeds: the corpus and its truncations.
TEST(MonoFuzzSeeds, TheCorpusAndItsTruncationsPassTheFuzzTargets) {
    // The target takes the format as an argument, so each kind is replayed by itself with its own
    // prefix.
    for (std::uint32_t kind : {IME_SRC_WBMP, IME_SRC_OTA}) {
        std::vector<Bytes> files;
        for (const MonoFile& f : corpus())
            if (f.kind == kind) files.push_back(f.file);
        const char* prefix = kind == IME_SRC_WBMP ? "wbmp" : "ota";
        // Eight WBMP files with eight cuts and six modes make 384 seeds. Mode 0x00 skips the cuts
        // above 4096 bytes, four each of the 300 x 200 and 255 x 255 files, which leaves 376; the
        // OTA files give 424.
        EXPECT_GT(fuzz_seeds::replay(files, prefix, {0x0F, 0x00, 0x3A, 0x5D, 0xF6, 0x97},
                                     [kind](const fuzz_seeds::Bytes& seed) {
                                         ime_decoder_fuzz_one(seed.data(), seed.size(), kind);
                                     }),
                  300);
    }
}

// With the scaler in the chain (tag 7 unset): grey and grey with alpha reach
// a bitmap twice the image's size.
TEST(MonoRows, GreyAndAlphaGoThroughTheScaler) {
    // With every bit set the picture has one colour, so the enlarged bitmap has a single expected
    // value however the scaler mixes neighbours.
    const Bits set(12, true);
    // This value replaces the default 1 that list_new sets. The list serves both decodes, and
    // decode does not free a list it was given, so it is released after the loop.
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, 0}});
    for (std::uint32_t kind : {IME_SRC_WBMP, IME_SRC_OTA}) {
        SCOPED_TRACE(kind);
        const Bytes file = kind == IME_SRC_WBMP ? wbmp(4, 3, set) : ota(4, 3, set);
        const engine_run::Run run = engine_run::decode(file, 0, 8, 6, 9, 0x1234, kind, list);
        ASSERT_EQ(run.end.step, IME_STEP_ENDED) << run.end.value;
        ASSERT_EQ(run.frames.size(), 1u);
        for (std::uint16_t p : run.frames[0]) EXPECT_EQ(p, kind == IME_SRC_WBMP ? 0xFFFF : 0xF000);
    }
    engine_run::list_free(list);
}

}  // namespace
