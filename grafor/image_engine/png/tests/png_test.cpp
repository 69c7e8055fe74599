// The PNG decoder's rules on small files made here: sample tables, alpha and
// background, filters, interlacing of tiny images, chunk order, CRCs, the
// compressed stream's end, sizes, and detection.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_run.h"
#include "ime_codecs.h"
#include "ime_heap.h"
#include "ime_png.h"
#include "png_corpus.h"
#include "stage_run.h"

namespace {

using png_corpus::Bytes;
using png_corpus::Chunk;

// The file as libpng writes it.
Bytes file_of(const png_corpus::Image& im) { return png_corpus::write(im); }

// Samples go in row by row with a pixel's values side by side, at the image's own bit depth and
// not scaled to 8 bits. Palette, transparency, background and interlacing stay at their defaults
// until a test sets them on the returned image.
png_corpus::Image image(int w, int h, int type, int depth, std::vector<std::uint16_t> samples) {
    png_corpus::Image im;
    im.width = w;
    im.height = h;
    im.colour_type = type;
    im.bit_depth = depth;
    im.samples = std::move(samples);
    return im;
}

// The PNG stage alone over a file: its output bytes.
stage_run::Output stage(const Bytes& file, bool keep_alpha = true, bool read_to_end = true, std::size_t chunk = 0) {
    IME_PNG_PARAMS params{1, static_cast<std::uint8_t>(keep_alpha), static_cast<std::uint8_t>(read_to_end)};
    return stage_run::run(ime_png_stage_ops, &params, file, chunk);
}

// Through the engine into a type-9 bitmap of the image's size.
engine_run::Run shown(const Bytes& file, int w, int h, std::size_t chunk = 0, bool keep_alpha = true) {
    // The list is made and freed around the decode, so it stays allocated for as long as the
    // engine runs on it.
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_KEEP_ALPHA, keep_alpha ? 1u : 0u}});
    engine_run::Run run = engine_run::decode(file, chunk, w, h, 9, 0x1234, IME_SRC_PNG, list);
    engine_run::list_free(list);
    return run;
}

// A file of the chunks with the image data of `raw` (filter bytes included).
Bytes made_of(std::vector<Chunk> before, const Bytes& raw, std::vector<Chunk> after = {}) {
    // `before` is a copy, so a test can pass the same chunks again. Nothing here checks `raw`
    // against the header, which lets tests build streams that are too short, too long or oddly
    // filtered. The chunks in `after` land between the image data and IEND.
    before.push_back(Chunk{"IDAT", png_corpus::deflate_with(raw, 15)});
    before.insert(before.end(), after.begin(), after.end());
    before.push_back(Chunk{"IEND", {}});
    return png_corpus::assemble(before);
}

std::vector<Chunk> chunks_of(const Bytes& file) { return png_corpus::chunks_of(file); }

// The expected grey values are not plain multiples: 1 of 3 would be 85 and 8 of 15 would be 136,
// but the tables hold 86 and 137. Replacing the tables by a multiplication with 85 or 17 fails
// here.
TEST(PngSamples, TablesAndDepthsGiveTheirBytes) {
    struct Case {
        const char* what;
        png_corpus::Image im;
        Bytes want;
        std::uint32_t format;
    };
    // The 16-bit case wants truncation, not rounding: 0x00FF gives 0x00 although it is nearly
    // 0x0100. In the case of grey with alpha the pixels (10, 20) and (30, 40) go in interleaved
    // and come out as 10, 30 and then 20, 40.
    const Case cases[] = {
        {"1 x 1 grey: one byte", image(1, 1, 0, 8, {77}), {77}, IME_FMT_GREY},
        {"2-bit grey: 1 is 86", image(4, 1, 0, 2, {0, 1, 2, 3}), {0, 86, 170, 255}, IME_FMT_GREY},
        {"4-bit grey: 8 is 137",
         image(16, 1, 0, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
         {0, 17, 34, 51, 68, 85, 102, 119, 137, 154, 171, 188, 205, 222, 240, 255}, IME_FMT_GREY},
        {"1-bit grey", image(3, 1, 0, 1, {1, 0, 1}), {255, 0, 255}, IME_FMT_GREY},
        {"16-bit samples give their high byte", image(2, 1, 2, 16, {0x1234, 0xABCD, 0x00FF, 0xFF00, 1, 2}),
         {0x12, 0xAB, 0x00, 0xFF, 0, 0}, IME_FMT_RGB},
        {"grey with alpha: a grey plane, then an alpha plane", image(2, 1, 4, 8, {10, 20, 30, 40}),
         {10, 30, 20, 40}, IME_FMT_GREY | IME_FMT_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const stage_run::Output out = stage(file_of(c.im));
        // The stage alone finishes with the step IMAGE, while runs through the whole engine finish
        // with ENDED. The two helpers therefore need different checks.
        EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
        EXPECT_EQ(out.format, c.format);
        EXPECT_EQ(out.bytes, c.want);
    }
}

TEST(PngAlpha, TransparencyIsKeptOrCompositedOntoTheBackground) {
    // An RGB image with a transparency key: alpha 0 exactly on the key.
    png_corpus::Image rgb = image(3, 1, 2, 8, {1, 2, 3, 1, 2, 4, 9, 9, 9});
    // The second pixel (1, 2, 4) differs from the key in blue alone and must stay opaque, so a
    // match needs all three samples.
    rgb.trns = true;
    rgb.trns_key[0] = 1, rgb.trns_key[1] = 2, rgb.trns_key[2] = 3;
    stage_run::Output out = stage(file_of(rgb));
    EXPECT_EQ(out.format, IME_FMT_RGB | IME_FMT_ALPHA);
    EXPECT_EQ(out.bytes, (Bytes{1, 2, 3, 0, 1, 2, 4, 255, 9, 9, 9, 255}));
    // With a background and alpha not asked for: 3 bytes a pixel, the key
    // colour replaced by the background.
    rgb.bkgd = true;
    rgb.bkgd_value[0] = 200, rgb.bkgd_value[1] = 100, rgb.bkgd_value[2] = 50;
    // Alpha is dropped here because two conditions meet: the caller did not ask for it, and the
    // file names a background. The last case of this test has no usable background and keeps its
    // alpha channel.
    out = stage(file_of(rgb), false);
    EXPECT_EQ(out.format, IME_FMT_RGB);
    EXPECT_EQ(out.bytes, (Bytes{200, 100, 50, 1, 2, 4, 9, 9, 9}));
    // Asked for, alpha is kept over the background.
    out = stage(file_of(rgb), true);
    EXPECT_EQ(out.format, IME_FMT_RGB | IME_FMT_ALPHA);

    // A palette whose transparency covers fewer entries than it has.
    png_corpus::Image pal = image(4, 1, 3, 8, {0, 1, 2, 3});
    // Twelve bytes make four entries. The transparency list covers entries 0 and 1, and entries 2
    // and 3 must come out with alpha 255.
    pal.palette = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    pal.trns = true;
    pal.trns_alpha = {0, 128};
    out = stage(file_of(pal));
    EXPECT_EQ(out.bytes, (Bytes{10, 11, 12, 0, 20, 21, 22, 128, 30, 31, 32, 255, 40, 41, 42, 255}));
    // Composited onto entry 3: alpha 0 is the background, 128 blended.
    pal.bkgd = true;
    pal.bkgd_index = 3;
    out = stage(file_of(pal), false);
    // This divides by 255 without a division: 257 / 65536 is just under 1 / 255, and the added 255
    // keeps exact multiples from falling one short. For 20 over 40 the sum is 128 * 20 + 127 * 40
    // = 7640, and the result is 29. Blending a colour with itself gives it back unchanged.
    const auto blend = [](int c, int b) { return static_cast<std::uint8_t>(((128 * c + 127 * b) * 257 + 255) >> 16); };
    EXPECT_EQ(out.bytes, (Bytes{40, 41, 42, blend(20, 40), blend(21, 41), blend(22, 42), 30, 31, 32, 40, 41, 42}));
    // A background index beyond the palette is dropped: alpha stays.
    pal.bkgd_index = 3;
    // Nine bytes leave entries 0 to 2, so background index 3 has no colour. The samples change as
    // well, since the last pixel would otherwise name the removed entry.
    pal.palette.resize(9);
    pal.samples = {0, 1, 2, 2};
    out = stage(file_of(pal), false);
    EXPECT_EQ(out.format, IME_FMT_RGB | IME_FMT_ALPHA);
}

TEST(PngFilters, AFilterByteAboveFourLeavesTheRow) {
    // Two rows of two grey pixels: filter 5 (unknown), then 2 (Up).
    const Bytes raw = {5, 10, 20, 2, 1, 1};
    // The rows are put together by hand because the filter byte 5 is not one that PNG defines.
    const Bytes file = made_of({png_corpus::ihdr(2, 2, 8, 0, 0)}, raw);
    const stage_run::Output out = stage(file);
    EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
    // The first row passes through as 10, 20. It must also serve as the previous row for the Up
    // filter below it: 1 + 10 = 11 and 1 + 20 = 21.
    EXPECT_EQ(out.bytes, (Bytes{10, 20, 11, 21}));
}

// Adam7 passes without pixels take no bytes in the stream, not even a filter byte. A 2 x 1 image
// has pixels in passes 1 and 6 alone, so a decoder that expected a row for pass 2 would read the
// wrong bytes from there on.
TEST(PngInterlace, TinyImagesSkipTheEmptyPasses) {
    // Pass 2 starts at column 4 and pass 3 at row 4, so widths and heights below 5 leave them
    // empty. The sizes 5 x 1 and 1 x 5 are the smallest that reach one of the two.
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 2}, {2, 3}, {4, 4}, {5, 1}, {1, 5}, {4, 2}};
    std::uint32_t seed = 77;
    for (const auto& s : sizes) {
        // Grey and RGB with alpha take one and four bytes a pixel at this depth, the two ends of
        // the range for 8-bit samples.
        for (int type : {0, 6}) {
            SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]) + " type " + std::to_string(type));
            png_corpus::Image im = png_corpus::make(s[0], s[1], type, 8, true, seed++);
            const Bytes file = file_of(im);
            const engine_run::Run run = shown(file, s[0], s[1]);
            ASSERT_EQ(run.end.step, IME_STEP_ENDED) << run.end.value;
            // This has to be an ASSERT: the next line indexes the first frame, which would be out
            // of range if none came out.
            ASSERT_EQ(run.frames.size(), 1u);
            EXPECT_EQ(run.frames[0], png_corpus::reference(file, true));
        }
    }
}

// The raw data is two rows, each with filter byte 0, holding the palette indices 1, 2 and 3, 4.
// The palette's 15 bytes are five entries, so index 4 is the last valid one.
TEST(PngChunks, UnknownChunksAreSkippedAndTheOrderRulesHold) {
    const Bytes raw = {0, 1, 2, 0, 3, 4};
    const Chunk head = png_corpus::ihdr(2, 2, 8, 3, 0);
    const Chunk plte{"PLTE", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0}};
    const Chunk trns{"tRNS", {0, 255}};
    const Chunk bkgd{"bKGD", {1}};
    // In PNG a capital first letter marks a chunk as critical and a small one as ancillary. The
    // first case wants both unknown kinds skipped; the second of them is empty, which covers a
    // length of 0.
    const Chunk critical{"XyZw", {1, 2, 3, 4, 5}};
    const Chunk ancillary{"zeRo", {}};
    struct Case {
        const char* what;
        Bytes file;
        bool decodes;
    };
    // The refused files break one rule at a time. Sizes count as well as order: an IHDR has 13
    // bytes, a PLTE is a multiple of 3, a bKGD of a palette image is one index, and a tRNS has at
    // most one byte per palette entry, so 6 bytes for 5 entries fail.
    const Case cases[] = {
        {"a critical unknown chunk between IHDR and IDAT", made_of({head, critical, plte, ancillary}, raw), true},
        {"tRNS after PLTE", made_of({head, plte, trns, bkgd}, raw), true},
        {"tRNS before PLTE", made_of({head, trns, plte}, raw), false},
        {"PLTE after bKGD", made_of({head, bkgd, plte}, raw), false},
        {"a second PLTE", made_of({head, plte, plte}, raw), false},
        {"a second IHDR", made_of({head, head, plte}, raw), false},
        {"a chunk before IHDR", made_of({critical, head, plte}, raw), false},
        {"PLTE after the image data", made_of({head, plte}, raw, {plte}), false},
        {"a palette image without PLTE", made_of({head}, raw), false},
        {"IEND before any IDAT", png_corpus::assemble({head, plte, Chunk{"IEND", {}}}), false},
        {"an IHDR of 12 bytes", made_of({Chunk{"IHDR", Bytes(head.data.begin(), head.data.end() - 1)}, plte}, raw), false},
        {"a PLTE of 4 bytes", made_of({head, Chunk{"PLTE", {1, 2, 3, 4}}}, raw), false},
        {"a bKGD of 2 bytes in a palette image", made_of({head, plte, Chunk{"bKGD", {0, 1}}}, raw), false},
        {"tRNS longer than the palette", made_of({head, plte, Chunk{"tRNS", Bytes(6, 1)}}, raw), false},
        {"IEND with data", png_corpus::assemble({head, plte, Chunk{"IDAT", png_corpus::deflate_with(raw, 15)},
                                                 Chunk{"IEND", {0}}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both chunk settings must lead to the same verdict for a file.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
            const engine_run::Run run = shown(c.file, 2, 2, chunk);
            if (c.decodes) {
                EXPECT_EQ(run.end.step, IME_STEP_ENDED);
                ASSERT_EQ(run.frames.size(), 1u);
                // The bitmap holds four bits a channel with alpha on top. Entry 4 is D0, E0, F0
                // and opaque, since the tRNS chunk covers entries 0 and 1 alone, which gives
                // 0xFDEF.
                EXPECT_EQ(run.frames[0][3], 0xFDEF);  // entry 4
            } else {
                EXPECT_EQ(run.end.step, IME_STEP_FAILED);
                // This matters most for the PLTE after the image data and the IEND with data: all
                // pixels have been read by then, and still no frame may come out.
                EXPECT_TRUE(run.frames.empty());
            }
        }
    }
}

// An RGB image does not need a palette, but a PLTE in it still has to come before tRNS. The tRNS
// data is three 16-bit samples, here the colour (1, 2, 3). The last check refuses a second tRNS.
TEST(PngChunks, APaletteAfterTransparencyFailsInAnRgbImageToo) {
    const Bytes raw = {0, 1, 2, 3, 4, 5, 6};
    const Chunk head = png_corpus::ihdr(2, 1, 8, 2, 0);
    const Chunk trns{"tRNS", {0, 1, 0, 2, 0, 3}};
    const Chunk plte{"PLTE", {1, 2, 3}};
    EXPECT_EQ(shown(made_of({head, plte, trns}, raw), 2, 1).end.step, IME_STEP_ENDED);
    EXPECT_EQ(shown(made_of({head, trns, plte}, raw), 2, 1).end.step, IME_STEP_FAILED);
    EXPECT_EQ(shown(made_of({head, trns, trns}, raw), 2, 1).end.step, IME_STEP_FAILED);
}

TEST(PngChunks, ACorruptedCrcFailsTheDecode) {
    png_corpus::Image im = png_corpus::make(6, 5, 2, 8, false, 9);
    std::vector<Chunk> chunks = chunks_of(file_of(im));
    // One unknown chunk goes right after IHDR and the other right before IEND, so skipped chunks
    // are covered on both sides of the image data.
    chunks.insert(chunks.begin() + 1, Chunk{"teXt", {'a', 0, 'b'}});
    chunks.insert(chunks.end() - 1, Chunk{"zzZz", {1, 2}});
    const Bytes good = png_corpus::assemble(chunks);
    // The undamaged file has to decode first; otherwise the failures below could have another
    // cause than the changed CRC.
    ASSERT_EQ(shown(good, 6, 5).end.step, IME_STEP_ENDED);
    // Each chunk's CRC in turn: the known ones, the skipped ones, the one
    // after the image data and IEND's.
    std::size_t at = 8;
    // `at` is the offset of the current chunk: 4 bytes of length, 4 of type, the data, then 4 of
    // CRC. For IHDR it is 8, the CRC starts at 8 + 8 + 13 = 29, byte 32 is changed, and the next
    // chunk begins at 33.
    for (const Chunk& c : chunks) {
        const std::size_t crc_at = at + 8 + c.data.size();
        // A fresh copy for each round keeps the damage to a single CRC.
        Bytes bad = good;
        bad[crc_at + 3] ^= 0x01;
        SCOPED_TRACE(c.type);
        EXPECT_EQ(shown(bad, 6, 5).end.step, IME_STEP_FAILED);
        at = crc_at + 4;
    }
}

TEST(PngData, TheCompressedStreamMustHoldTheImageExactly) {
    const Chunk head = png_corpus::ihdr(3, 2, 8, 0, 0);
    // A 3 x 2 grey image needs 2 * (1 + 3) = 8 bytes, counting the filter bytes. The short version
    // has 7, and the long one has 12, a whole row more.
    const Bytes raw = {0, 1, 2, 3, 0, 4, 5, 6};
    const Bytes short_raw(raw.begin(), raw.end() - 1);
    Bytes long_raw = raw;
    long_raw.insert(long_raw.end(), {0, 7, 8, 9});
    // The extra byte goes behind the finished compressed stream but inside the same IDAT, so the
    // chunk's length and CRC include it.
    Bytes after_end = png_corpus::deflate_with(raw, 15);
    after_end.push_back(0);
    struct Case {
        const char* what;
        Bytes file;
        bool decodes;
    };
    // Too much data is refused just as too little is, whether the surplus is inside the stream,
    // behind it in the same chunk, or in an IDAT of its own.
    const Case cases[] = {
        {"the image exactly", made_of({head}, raw), true},
        {"a stream that ends early", made_of({head}, short_raw), false},
        {"a stream with a row too many", made_of({head}, long_raw), false},
        {"bytes after the stream's end in its chunk",
         png_corpus::assemble({head, Chunk{"IDAT", after_end}, Chunk{"IEND", {}}}), false},
        {"an IDAT after the stream's end",
         png_corpus::assemble({head, Chunk{"IDAT", png_corpus::deflate_with(raw, 15)}, Chunk{"IDAT", {1}},
                               Chunk{"IEND", {}}}),
         false},
        {"bad compressed data", png_corpus::assemble({head, Chunk{"IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}},
                                                      Chunk{"IEND", {}}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine_run::Run run = shown(c.file, 3, 2);
        EXPECT_EQ(run.end.step, c.decodes ? IME_STEP_ENDED : IME_STEP_FAILED);
    }
    // A 16 x 16 RGB image compressed with a 32 KiB window (as zlib and most
    // encoders announce for any size) decodes.
    png_corpus::Image im = png_corpus::make(16, 16, 2, 8, false, 3);
    const Bytes file = file_of(im);
    // The pixel data stays the same and just its compression changes, so the picture of the
    // original file is still the right one to compare with. The 16 rows are 784 bytes unpacked,
    // far below the announced window.
    const Bytes wide = png_corpus::with_data(file, png_corpus::deflate_with(png_corpus::raw_data(file), 15), {});
    const engine_run::Run run = shown(wide, 16, 16);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0], png_corpus::reference(file, true));
}

TEST(PngData, ReadingToTheEndChecksTheChunksAfterTheImage) {
    png_corpus::Image im = png_corpus::make(4, 3, 0, 8, false, 5);
    std::vector<Chunk> chunks = chunks_of(file_of(im));
    chunks.insert(chunks.end() - 1, Chunk{"tEXt", {'k', 0, 'v'}});
    Bytes file = png_corpus::assemble(chunks);
    // An empty IEND takes 12 bytes at the end of the file, and the 4 bytes before it are this CRC.
    // The index is that of its last byte, 13 from the end.
    file[file.size() - 12 - 4 + 3] ^= 1;  // the tEXt chunk's CRC
    // The engine reads to the end: the bad CRC fails the decode.
    EXPECT_EQ(shown(file, 4, 3).end.step, IME_STEP_FAILED);
    // The stage fails without the engine around it too, so the check belongs to the PNG stage and
    // depends on its read-to-end parameter.
    EXPECT_EQ(stage(file, true, true).end.step, IME_STEP_FAILED);
    // Without reading to the end the image is complete when its data ends.
    const stage_run::Output out = stage(file, true, false);
    EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
    // All 4 * 3 grey bytes are there although a damaged chunk follows the image data.
    EXPECT_EQ(out.bytes.size(), 12u);
}

TEST(PngHeader, SizesAndSignatures) {
    png_corpus::Image im = png_corpus::make(5, 4, 0, 8, false, 1);
    const Bytes file = file_of(im);
    // Only the header is exchanged; the image data stays that of the 5 x 4 picture. The sizes and
    // modes must be refused from the IHDR alone.
    auto with_ihdr = [&](Chunk head) {
        std::vector<Chunk> chunks = chunks_of(file);
        chunks[0] = std::move(head);
        return png_corpus::assemble(chunks);
    };
    // Byte 6 lies in the second four of the signature's eight bytes, so the first four still look
    // like a PNG.
    Bytes half_signature = file;
    half_signature[6] = 0;
    // Detection tries the other formats after a PNG header it refuses, and
    // finds none; the engine's PNG stage tells its reason.
    struct Case {
        // `reason` is what the engine reports, and `detected` tells whether detection alone
        // accepts the file.
        const char* what;
        Bytes file;
        std::uint32_t reason;
        bool detected;
    };
    // The reason 0 goes with headers that PNG itself forbids, and TOO_LARGE with sizes that PNG
    // allows but this decoder does not take. That is why 2^31 - 1, the largest legal size, gives
    // TOO_LARGE while 2^31 gives 0. A width of 6000 passes detection and is refused by the engine.
    const Case cases[] = {
        {"a width of 65,536", with_ihdr(png_corpus::ihdr(65536, 4, 8, 0, 0)), IME_REASON_TOO_LARGE, false},
        {"a height of 2^31 - 1", with_ihdr(png_corpus::ihdr(5, 0x7FFFFFFF, 8, 0, 0)), IME_REASON_TOO_LARGE, false},
        {"a width of 2^31", with_ihdr(png_corpus::ihdr(0x80000000u, 4, 8, 0, 0)), 0, false},
        {"a width of 0", with_ihdr(png_corpus::ihdr(0, 4, 8, 0, 0)), 0, false},
        {"6000 x 4 (the engine's limit)", with_ihdr(png_corpus::ihdr(6000, 4, 8, 0, 0)), IME_REASON_TOO_LARGE, true},
        {"bit depth 3", with_ihdr(png_corpus::ihdr(5, 4, 3, 0, 0)), 0, false},
        {"16-bit palette", with_ihdr(png_corpus::ihdr(5, 4, 16, 3, 0)), 0, false},
        {"2-bit RGB", with_ihdr(png_corpus::ihdr(5, 4, 2, 2, 0)), 0, false},
        {"colour type 5", with_ihdr(png_corpus::ihdr(5, 4, 8, 5, 0)), 0, false},
        {"interlace method 2", with_ihdr(png_corpus::ihdr(5, 4, 8, 0, 2)), 0, false},
        {"a broken second half of the signature", half_signature, IME_REASON_UNKNOWN_FORMAT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine_run::Run run = shown(c.file, 5, 4);
        EXPECT_EQ(run.end.step, IME_STEP_FAILED);
        EXPECT_EQ(run.end.value, c.reason);
        std::uint32_t kind = IME_SRC_PNG;
        void* state = nullptr;
        const IME_CHUNK in{static_cast<std::uint32_t>(c.file.size()), c.file.data()};
        const IME_RESULT r = ime_detect_format(&in, IME_DETECT_SIZE, &kind, &state);
        EXPECT_EQ(r.step, c.detected ? IME_STEP_INFO : IME_STEP_FAILED);
        // The result's value has two meanings: with INFO it is a pointer to a block that the
        // caller must free, and with FAILED it is a reason code.
        if (r.step == IME_STEP_INFO) ime_free(reinterpret_cast<void*>(r.value));
        else EXPECT_EQ(r.value, IME_REASON_UNKNOWN_FORMAT);
        // Once detection has given its answer, good or bad, no state may be left behind, because
        // the caller has nothing further to release.
        EXPECT_EQ(state, nullptr);
    }
    // The PNG parser itself tells why.
    const Case own[] = {
        {"a width of 65,536", with_ihdr(png_corpus::ihdr(65536, 4, 8, 0, 0)), IME_REASON_TOO_LARGE, false},
        {"a width of 0", with_ihdr(png_corpus::ihdr(0, 4, 8, 0, 0)), 0, false},
        {"a broken second half of the signature", half_signature, IME_REASON_CORRUPT, false},
    };
    // These call the parser without detection around it, so the broken signature shows as CORRUPT
    // here and as UNKNOWN_FORMAT above. The `detected` field is not read in this loop.
    for (const Case& c : own) {
        SCOPED_TRACE(c.what);
        void* state = nullptr;
        const IME_CHUNK in{static_cast<std::uint32_t>(c.file.size()), c.file.data()};
        const IME_RESULT r = ime_png_parse_header(&in, IME_DETECT_SIZE, &state);
        EXPECT_EQ(r.step, IME_STEP_FAILED);
        EXPECT_EQ(r.value, c.reason);
        EXPECT_EQ(state, nullptr);
    }
}

// The 33 bytes are 8 of signature, 4 of length, 4 of type, 13 of header data and 4 of CRC.
TEST(PngHeader, DetectionNeedsTheSignatureAndTheWholeIhdrChunk) {
    png_corpus::Image im = png_corpus::make(300, 20, 2, 8, false, 1);
    const Bytes file = file_of(im);
    for (std::uint32_t call : {IME_DETECT_SIZE, IME_DETECT_HEADER}) {
        SCOPED_TRACE(call);
        // 32 bytes are not enough; the 33rd completes the IHDR chunk's CRC.
        std::uint32_t kind = IME_SRC_PNG;
        void* state = nullptr;
        IME_CHUNK in{32, file.data()};
        EXPECT_EQ(ime_detect_format(&in, call, &kind, &state).step, IME_STEP_NEED_INPUT);
        in = IME_CHUNK{1, file.data() + 32};
        // This call hands over a single byte, so the width and height it reports must come from
        // what `state` kept of the first 32.
        IME_RESULT r = ime_detect_format(&in, call, &kind, &state);
        ASSERT_EQ(r.step, IME_STEP_INFO);
        auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
        EXPECT_EQ(info->width, 300);
        EXPECT_EQ(info->height, 20);
        EXPECT_EQ(info->animation, call == IME_DETECT_SIZE ? 0u : 2u);
        ime_free(info);
        EXPECT_EQ(state, nullptr);
        // One byte a call gives the same; kind 6 finds the format.
        kind = IME_SRC_DETECT;
        // The result is set back to NEED_INPUT so that the loop starts; `state` is null again
        // after the first detection and can be used for a new one.
        r = IME_RESULT{IME_STEP_NEED_INPUT, 0};
        std::size_t at = 0;
        // The bound on `at` ends the loop if detection keeps asking for more than the file has,
        // and the ASSERT below then reports it.
        while (r.step == IME_STEP_NEED_INPUT && at < file.size()) {
            in = IME_CHUNK{1, file.data() + at++};
            r = ime_detect_format(&in, call, &kind, &state);
        }
        ASSERT_EQ(r.step, IME_STEP_INFO);
        // `kind` works in both directions: it goes in as a request to detect and comes back as the
        // format found.
        EXPECT_EQ(kind, IME_SRC_PNG);
        EXPECT_EQ(reinterpret_cast<IME_IMAGE_INFO*>(r.value)->width, 300);
        ime_free(reinterpret_cast<void*>(r.value));
    }
}

TEST(PngStage, UnitsFormatsAndTheLinkOfAnInterlacedImage) {
    // Units: one output row, or the whole image when interlaced; the depth
    // message tells 3 samples of at most 8 bits for RGB.
    png_corpus::Image rgb = png_corpus::make(10, 4, 2, 16, false, 1);
    // The samples are 16 bits wide in the file, but a row still comes out as 10 * 3 = 30 bytes and
    // the depth as 3 * 8 = 24.
    stage_run::Output out = stage(file_of(rgb));
    EXPECT_EQ(out.units.in, 1u);
    EXPECT_EQ(out.units.out, 30u);
    EXPECT_EQ(out.depth, 24u);
    rgb.interlaced = true;
    out = stage(file_of(rgb));
    // Interlaced rows are complete only after the last pass, so the unit grows to all 4 rows of 30
    // bytes.
    EXPECT_EQ(out.units.out, 120u);
    EXPECT_EQ(out.bytes.size(), 120u);
    png_corpus::Image grey = png_corpus::make(10, 4, 0, 4, false, 1);
    EXPECT_EQ(stage(file_of(grey)).depth, 4u);
    // An interlaced image whose whole exceeds the 70,000-byte link.
    png_corpus::Image big = png_corpus::make(160, 160, 2, 8, true, 2, true);
    // The whole image is 160 * 160 * 3 = 76,800 bytes, which is over the limit. Without
    // interlacing the unit is one row of 480 bytes, and the same picture decodes.
    EXPECT_EQ(shown(file_of(big), 160, 160, 2048).end.value, IME_REASON_TOO_LARGE);
    big.interlaced = false;
    EXPECT_EQ(shown(file_of(big), 160, 160, 2048).end.step, IME_STEP_ENDED);
}

// With the scaler in the chain (tag 7 unset), every output layout of the
// decoder reaches the bitmap: a picture of one colour fills a bitmap twice
// its size with that colour.
TEST(PngStage, EveryLayoutGoesThroughTheScaler) {
    struct Case {
        const char* what;
        png_corpus::Image im;
        std::uint16_t pixel;
    };
    png_corpus::Image grey_alpha = image(3, 2, 4, 8, {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF});
    // All pixels use entry 1, and entry 0 is black, so a mix-up of indices would show in the
    // colour.
    png_corpus::Image palette = image(3, 2, 3, 2, std::vector<std::uint16_t>(6, 1));
    palette.palette = {0, 0, 0, 0x20, 0x40, 0x60};
    png_corpus::Image rgba = image(3, 2, 6, 8, {});
    for (int i = 0; i < 6; ++i) rgba.samples.insert(rgba.samples.end(), {0x10, 0x20, 0x30, 0xFF});
    const Case cases[] = {
        {"grey", image(3, 2, 0, 8, std::vector<std::uint16_t>(6, 0x50)), 0xF555},
        {"grey with alpha", grey_alpha, 0xF888},
        {"RGB", image(3, 2, 2, 8, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20,
                                   0x30, 0x10, 0x20, 0x30}),
         0xF123},
        {"RGB with alpha", rgba, 0xF123},
        {"palette", palette, 0xF246},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value 0 leaves scaling allowed, which the 6 x 4 bitmap for a 3 x 2 picture needs.
        IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, 0}});
        const engine_run::Run run = engine_run::decode(file_of(c.im), 0, 6, 4, 9, 0x1234, IME_SRC_PNG, list);
        engine_run::list_free(list);
        ASSERT_EQ(run.end.step, IME_STEP_ENDED) << run.end.value;
        ASSERT_EQ(run.frames.size(), 1u);
        // With a single colour the scaler's way of mixing neighbours cannot change the result, so
        // one expected pixel is enough. For example 0x10, 0x20, 0x30 becomes 0xF123, and pictures
        // without alpha come out opaque too.
        for (std::uint16_t p : run.frames[0]) EXPECT_EQ(p, c.pixel);
    }
}

}  // namespace
