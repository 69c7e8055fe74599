// BMP files written by python3-pil (1, 8 and 24 bits) and by the tests' own
// writer (4 bits, RLE8, RLE4) decoded through ime_open and ime_process in
// every feed show python3-pil's pixels; and the BMP decoder's rules on small
// files made here.
#include <gtest/gtest.h>

#include "bmp_files.h"
#include "engine_run.h"
#include "fuzz_seeds.h"
#include "ime_decoder_fuzz.h"
#include "ime_bmp.h"
#include "ime_codecs.h"
#include "ime_heap.h"
#include "stage_run.h"

namespace {

using bmp_files::Bytes;
using bmp_files::Header;

// files[i] and pictures[i] describe the same image: the corpus order is the only link between
// them, so nothing may be dropped from or sorted in one list alone.
struct Oracle {
    std::vector<bmp_files::Named> files;
    std::vector<bmp_files::Picture> pictures;
};

// Built on the first call and kept for the whole run. The corpus test and the fuzz seed test share
// it, so python3-pil's work is not repeated for the second one.
const Oracle& oracle() {
    static const Oracle o = [] {
        Oracle out;
        out.files = bmp_files::corpus();
        std::vector<Bytes> files;
        for (const auto& f : out.files) files.push_back(f.file);
        out.pictures = bmp_files::read_with_pil(files);
        return out;
    }();
    return o;
}

// (One test for the whole corpus: python3-pil writes and reads it once.)
TEST(BmpCorpus, EveryFeedShowsPilsPixels) {
    // Without this floor an empty corpus would let the loop below pass without decoding anything.
    ASSERT_GT(oracle().files.size(), 20u);
    for (std::size_t i = 0; i < oracle().files.size(); ++i) {
        const bmp_files::Named& named = oracle().files[i];
        const bmp_files::Picture& want = oracle().pictures[i];
        SCOPED_TRACE(named.name);
        // A picture with no width has no pixels to compare with, and its size is also used for the
        // target bitmap, so the test stops here.
        ASSERT_GT(want.width, 0) << "python3-pil did not read it";
        std::vector<std::size_t> chunks = {2048, 1024, 1};
        // Chunk 0 hands over the whole file at once, which works only while the file fits the
        // input capacity. The larger files get their own check after this loop.
        if (named.file.size() <= IME_INPUT_CAPACITY) chunks.push_back(0);
        for (std::size_t chunk : chunks) {
            const std::string label = named.name + "_chunk" + std::to_string(chunk);
            // Taken anew for each feed, so that a block left behind is reported under the label of
            // the feed that lost it.
            const long live = ime_heap_live();
            // The 1024-byte feed leaves the format to detection and the others name BMP, so both
            // ways into the decoder see each file.
            const engine_run::Run run = engine_run::decode(named.file, chunk, want.width, want.height, 9, 0x1234,
                                                           chunk == 1024 ? IME_SRC_DETECT : IME_SRC_BMP);
            EXPECT_EQ(ime_heap_live(), live) << label;
            // These two checks are ASSERTs because frames[0] is read next, and a failed run may
            // hold no frame.
            ASSERT_EQ(run.end.step, IME_STEP_ENDED) << label << " ended with reason " << run.end.value;
            ASSERT_EQ(run.frames.size(), 1u) << label;
            EXPECT_EQ(engine_run::compare(::testing::TempDir(), "bmp_" + label, run.frames[0], want.pixels,
                                          want.width, want.height),
                      "");
        }
        // A file above the input capacity offered in one piece must be refused outright, not
        // decoded in part.
        if (named.file.size() > IME_INPUT_CAPACITY) {
            const engine_run::Run run =
                engine_run::decode(named.file, 0, want.width, want.height, 9, 0x1234, IME_SRC_BMP);
            EXPECT_EQ(run.end.step, IME_STEP_FAILED);
            EXPECT_EQ(run.end.value, IME_REASON_UNSPECIFIED);
        }
    }
}

// The stage alone over a file: its RGB rows, bottom row first.
stage_run::Output stage(const Bytes& file, std::size_t chunk = 0) {
    IME_BMP_PARAMS params{1};
    return stage_run::run(ime_bmp_stage_ops, &params, file, chunk);
}

// Compression 1 is RLE8, 2 is RLE4 and 3 is bit-field masks. For an indexed file, used = 0 stands
// for the full palette of its depth, such as 16 entries at 4 bits.
Header header(std::int32_t w, std::int32_t h, int bpp, int compression = 0, std::uint32_t used = 0) {
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.bits_per_pixel = bpp;
    hd.compression = compression;
    hd.colours_used = used;
    return hd;
}

// Palette entry i is (i, 100 + i, 200 - i).
Bytes ramp(int entries) {
    // The casts wrap, so large palettes stay valid: entry 201 gets 200 - 201 = -1, stored as 255.
    Bytes p;
    for (int i = 0; i < entries; ++i) p.insert(p.end(), {std::uint8_t(i), std::uint8_t(100 + i), std::uint8_t(200 - i)});
    return p;
}

// The RGB bytes the stage should give for these palette indexes. It repeats ramp's formula, and
// the two must change together: rgb_of({15, 0}) is 15, 115, 185, 0, 100, 200.
Bytes rgb_of(std::initializer_list<int> indexes) {
    Bytes out;
    for (int i : indexes) out.insert(out.end(), {std::uint8_t(i), std::uint8_t(100 + i), std::uint8_t(200 - i)});
    return out;
}

// The n pixels that an encoded run of one palette entry should give.
Bytes repeat(int index, int n) {
    Bytes out;
    for (int k = 0; k < n; ++k) {
        const Bytes one = rgb_of({index});
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each row of the table is a whole file and the exact bytes expected from it, so a pixel too many
// fails as surely as a wrong colour.
TEST(BmpPixels, RowsAndRunsGiveTheirColours) {
    struct Case {
        const char* what;
        Bytes file;
        Bytes rows;  // RGB, bottom row first
    };
    // The delta case traced: {2, 5} writes 2 pixels of entry 5, {0, 2, 3, 1} moves 3 right and 1
    // down, which is 3 + 10 = 13 pixels, and {5, 7} writes the last 5, giving 20 = 10 x 2. In the
    // 1-bit case 0xA5 is 10100101 and the top bit of 0x80 is the ninth pixel; the two 0xFF bytes
    // would show as ones if the stride were not skipped. In the RLE4 case {3, 0x12} gives 1, 2, 1,
    // and the absolute run of 5 takes three bytes and one of padding.
    const Case cases[] = {
        {"a 1 x 1 24-bit file: B, G, R and a padding byte", bmp_files::file(header(1, 1, 24), {}, {1, 2, 3, 0}),
         {3, 2, 1}},
        {"a 4-bit file with colours used 0 has 16 entries",
         bmp_files::file(header(3, 1, 4), ramp(16), {0xF0, 0x70, 0, 0}), rgb_of({15, 0, 7})},
        {"a 1-bit row of width 9 reads 2 bytes and skips the rest of its stride",
         bmp_files::file(header(9, 1, 1, 0, 2), ramp(2), {0xA5, 0x80, 0xFF, 0xFF}),
         rgb_of({1, 0, 1, 0, 0, 1, 0, 1, 1})},
        {"an RLE8 delta (3, 1) at width 10 writes 13 pixels of entry 0",
         bmp_files::file(header(10, 2, 8, 1, 8), ramp(8), {2, 5, 0, 2, 3, 1, 5, 7}),
         joined({repeat(5, 2), repeat(0, 13), repeat(7, 5)})},
        {"an end of line in mid-row fills it with entry 0",
         bmp_files::file(header(5, 2, 8, 1, 8), ramp(8), {3, 4, 0, 0, 5, 6, 0, 1}),
         joined({repeat(4, 3), repeat(0, 2), repeat(6, 5)})},
        {"the last row complete without an end of bitmap: the rest is dropped",
         bmp_files::file(header(4, 1, 8, 1, 8), ramp(8), {4, 3, 9, 9, 9}), repeat(3, 4)},
        {"RLE4: encoded runs alternate their nibbles, absolute runs are padded to even bytes",
         bmp_files::file(header(8, 1, 4, 2, 16), ramp(16), {3, 0x12, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 1}),
         rgb_of({1, 2, 1, 10, 11, 12, 13, 14})},
        {"RLE8: an absolute run of three takes four bytes",
         bmp_files::file(header(4, 1, 8, 1, 8), ramp(8), {0, 3, 7, 6, 5, 0, 1, 4, 0, 1}), rgb_of({7, 6, 5, 4})},
        {"a run longer than the row goes on in the next one",
         bmp_files::file(header(3, 2, 8, 1, 8), ramp(8), {6, 2, 0, 1}), repeat(2, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, then one byte a call: the second feed splits run pairs, escapes and padding
        // between calls, so the decoder has to carry its position over.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
            const stage_run::Output out = stage(c.file, chunk);
            EXPECT_EQ(out.end.step, IME_STEP_IMAGE) << out.end.value;
            EXPECT_EQ(out.format, IME_FMT_RGB | IME_FMT_BOTTOM_UP);
            EXPECT_EQ(out.bytes, c.rows);
        }
    }
}

TEST(BmpPixels, TheDataOffsetIsHonoured) {
    // Gap bytes between the palette and the offset are skipped; an offset
    // inside the headers counts as right after the palette.
    Header hd = header(2, 1, 8, 0, 4);
    hd.gap = 5;
    // Fed one byte at a time, so the skip over the 5 gap bytes also has to last across calls.
    EXPECT_EQ(stage(bmp_files::file(hd, ramp(4), {3, 1, 0, 0}), 1).bytes, rgb_of({3, 1}));
    Bytes early = bmp_files::file(header(2, 1, 8, 0, 4), ramp(4), {3, 1, 0, 0});
    // Byte 10 is the low byte of the data offset. The info header starts at byte 14, so an offset
    // of 20 points into it.
    early[10] = 20;
    EXPECT_EQ(stage(early).bytes, rgb_of({3, 1}));
    // A 24-bit file may list any number of colours before its pixels; they
    // are taken as they arrive.
    Header many = header(1, 1, 24, 0, 3000);
    // At four bytes an entry the 3000 colours take 12,000 bytes, many times the 1024-byte feed
    // below, so they cannot be gathered from one call.
    const Bytes file = bmp_files::file(many, bmp_files::palette(3000, 1), {9, 8, 7, 0});
    for (std::size_t chunk : {std::size_t{1024}, std::size_t{0}}) {
        const stage_run::Output out = stage(file, chunk);
        EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
        EXPECT_EQ(out.bytes, (Bytes{7, 8, 9}));
    }
}

TEST(BmpHeader, RefusedFiles) {
    // In BMP a negative height means that the rows are stored top first. The decoder refuses this
    // as too large, not as a malformed header.
    Bytes negative = bmp_files::file(header(2, -2, 24), {}, Bytes(16, 0));
    // 65,536 is one more than 16 bits can hold.
    Bytes wide = bmp_files::file(header(65536, 1, 24), {}, Bytes(8, 0));
    Bytes info12 = bmp_files::file(header(2, 2, 24), {}, Bytes(16, 0));
    // Byte 14 is the low byte of the info header's size. The rest of the file stays as written, so
    // the size alone causes the refusal.
    info12[14] = 12;
    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t reason;
    };
    // The palette cases sit one above the limit of 2 to the power of the depth: 3, 17 and 257. In
    // the last case {2, 1} fills the first row of two and {0, 1} then ends the bitmap, so the
    // header passes and the failure comes from the pixel data.
    const Case cases[] = {
        {"a 1-bit file with colours used 3", bmp_files::file(header(8, 1, 1, 0, 3), ramp(3), {0, 0, 0, 0}), 0},
        {"a 4-bit file with colours used 17", bmp_files::file(header(8, 1, 4, 0, 17), ramp(17), Bytes(4, 0)), 0},
        {"an 8-bit file with colours used 257", bmp_files::file(header(4, 1, 8, 0, 257), ramp(256), Bytes(4, 0)), 0},
        {"16 bits a pixel", bmp_files::file(header(2, 1, 16), {}, Bytes(4, 0)), 0},
        {"bit-field masks", bmp_files::file(header(2, 1, 24, 3), {}, Bytes(8, 0)), 0},
        {"a 12-byte info header", info12, 0},
        {"a width of 0", bmp_files::file(header(0, 1, 24), {}, Bytes(4, 0)), 0},
        {"a top-down file (negative height)", negative, IME_REASON_TOO_LARGE},
        {"a width of 65,536", wide, IME_REASON_TOO_LARGE},
        {"an end of bitmap before the last row", bmp_files::file(header(2, 2, 8, 1, 4), ramp(4), {2, 1, 0, 1}),
         IME_REASON_CORRUPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine_run::Run run = engine_run::decode(c.file, 0, 4, 4, 9, 0, IME_SRC_BMP);
        EXPECT_EQ(run.end.step, IME_STEP_FAILED);
        EXPECT_EQ(run.end.value, c.reason);
    }
}

TEST(BmpHeader, DetectionReadsTheHeaderOnly) {
    Header hd = header(300, 200, 8, 0, 2);
    hd.info_size = 108;
    const Bytes file = bmp_files::file(hd, ramp(2), Bytes(300 * 200, 1));
    // 122 bytes of a file with a 108-byte info header tell the size.
    std::uint32_t kind = IME_SRC_BMP;
    void* state = nullptr;
    // 14 bytes of file header and 108 of info header make 122. One byte short must still ask for
    // input, and the single byte that follows completes it only if the first 121 were kept in
    // state.
    IME_CHUNK in{121, file.data()};
    EXPECT_EQ(ime_detect_format(&in, IME_DETECT_HEADER, &kind, &state).step, IME_STEP_NEED_INPUT);
    in = IME_CHUNK{1, file.data() + 121};
    IME_RESULT r = ime_detect_format(&in, IME_DETECT_HEADER, &kind, &state);
    ASSERT_EQ(r.step, IME_STEP_INFO);
    // With this step, value carries a pointer to a heap block that the caller must release with
    // ime_free.
    const auto* info = reinterpret_cast<const IME_IMAGE_INFO*>(r.value);
    EXPECT_EQ(info->width, 300);
    EXPECT_EQ(info->height, 200);
    // 2 marks a still image, as for a GIF of one frame.
    EXPECT_EQ(info->animation, 2u);
    ime_free(reinterpret_cast<void*>(r.value));
    // One byte a call, found by its signature.
    kind = IME_SRC_DETECT;
    r = IME_RESULT{IME_STEP_NEED_INPUT, 0};
    // Bounded by the file's size, so a parser that never answers ends in the ASSERT below and not
    // in a read past the data.
    for (std::size_t at = 0; r.step == IME_STEP_NEED_INPUT && at < file.size(); ++at) {
        in = IME_CHUNK{1, file.data() + at};
        r = ime_detect_format(&in, IME_DETECT_SIZE, &kind, &state);
    }
    ASSERT_EQ(r.step, IME_STEP_INFO);
    EXPECT_EQ(kind, IME_SRC_BMP);
    EXPECT_EQ(reinterpret_cast<const IME_IMAGE_INFO*>(r.value)->width, 300);
    ime_free(reinterpret_cast<void*>(r.value));
    // The parser refuses what the header reader refuses.
    Bytes bad = file;
    bad[28] = 2;  // 2 bits a pixel
    state = nullptr;
    in = IME_CHUNK{static_cast<std::uint32_t>(bad.size()), bad.data()};
    // Calls the parser directly, without the search, so the failure is its own. It must leave
    // state null, since the caller then has nothing to release.
    r = ime_bmp_parse_header(&in, IME_DETECT_SIZE, &state);
    EXPECT_EQ(r.step, IME_STEP_FAILED);
    EXPECT_EQ(state, nullptr);
}

// With the scaler in the chain (tag 7 unset), rows that arrive bottom-up
// fill a bitmap twice the image's size the right way up.
TEST(BmpPixels, BottomUpRowsGoThroughTheScaler) {
    // Two rows: the bottom one (first in the file) entry 1, the top entry 2.
    const Bytes file = bmp_files::file(header(2, 2, 8, 0, 3), {0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
                                       {1, 1, 0, 0, 2, 2, 0, 0});
    // The tag is given as 0 to keep the scaler in the chain; the 2 x 2 image then fills the 4 x 4
    // target.
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, 0}});
    const engine_run::Run run = engine_run::decode(file, 0, 4, 4, 9, 0x1234, IME_SRC_BMP, list);
    // Freed before the ASSERTs, which would leave the function without freeing it.
    engine_run::list_free(list);
    ASSERT_EQ(run.end.step, IME_STEP_ENDED) << run.end.value;
    ASSERT_EQ(run.frames.size(), 1u);
    // The first 8 of the 16 pixels are the two top rows. Entry 2 is (0x40, 0x50, 0x60), which
    // becomes 0xF456 with four bits a channel, and entry 1 becomes 0xF123. An image left upside
    // down would swap the halves.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(run.frames[0][i], i < 8 ? 0xF456 : 0xF123) << i;
}

// The fuzz target's seeds: the corpus and its truncations.
TEST(BmpFuzzSeeds, TheCorpusAndItsTruncationsPassTheFuzzTarget) {
    std::vector<Bytes> files;
    for (const bmp_files::Named& named : oracle().files) files.push_back(named.file);
    // A file that the decoder refuses, so that the seeds also cover a failure in the header.
    files.push_back(bmp_files::file(header(2, -2, 24), {}, Bytes(16, 0)));
    // The lower bound keeps a replay of few or no seeds from passing.
    EXPECT_GT(fuzz_seeds::replay(files, "bmp", {0x0F, 0x00, 0x3A, 0x5D, 0xF6, 0x97},
                                 [](const fuzz_seeds::Bytes& seed) { ime_decoder_fuzz_one(seed.data(), seed.size(), IME_SRC_BMP); }),
              1000);
}

}  // namespace
