// WBMP files of pbmtowbmp and 1-bit BMP files of python3-pil in the
// vertical 1-bit layout; PNG and JPEG files through the image engine bridge
// against the engine's own decoding; the bitmap draw against golden
// pictures; the frames of animation sets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "conv_files.h"
#include "engine_run.h"
#include "gif_corpus.h"
#include "gifconv.h"
#include "golden.h"
#include "ime.h"
#include "jpeg_oracle.h"
#include "os_mem.h"
#include "png_corpus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a w x h picture, row after row, that is the same for the same arguments. A pixel is set
// when two middle bits of a linear congruential step are both 0, about one in four, and column
// seed % w is set as well, so no row is empty. A 13 x 9 picture with seed 22 has column 9 set from
// top to bottom. It needs w above 0 and a seed that is not negative.
std::vector<bool> pattern(int w, int h, int seed) {
    std::vector<bool> v(static_cast<std::size_t>(w) * h);
    std::uint32_t s = 0x12345u + static_cast<std::uint32_t>(seed);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The unsigned product wraps modulo 2^32, which is defined. The test below takes bits 16
        // and 17, as the low bits of such a generator repeat after a few steps.
        s = s * 1103515245u + 12345u;
        v[i] = ((s >> 16) & 3) == 0 || (i % static_cast<std::size_t>(w)) == static_cast<std::size_t>(seed % w);
    }
    return v;
}

// Reads the layout the decoders write: bands of eight rows, one byte per column in a band, the top
// row in bit 0. With w = 13, the pixel at x = 2, y = 9 is bit 1 of byte 1 * 13 + 2 = 15.
bool vertical_bit(const std::uint8_t* bits, int w, int x, int y) { return bits[(y / 8) * w + x] >> (y % 8) & 1; }

TEST(WbmpDecoder, FilesOfPbmtowbmpGiveTheirBlackPixels) {
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {8, 8}, {13, 9}, {128, 200}, {130, 3}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const std::vector<bool> black = pattern(s.w, s.h, s.w + s.h);
        const Bytes file = conv_files::wbmp_by_netpbm(s.w, s.h, black);
        const auto n = static_cast<std::uint32_t>(file.size());
        const std::uint16_t size = wbmp_size(file.data(), n);
        // Four bytes stand before the bands, and a band begun counts whole: 13 x 9 needs 13 * 2 +
        // 4 = 30 bytes.
        ASSERT_EQ(size, s.w * ((s.h + 7) / 8) + 4);
        EXPECT_EQ(wbmp_fits(file.data(), n), 1);
        // The filler has both set and clear bits, so a byte the decoder leaves alone shows up in
        // the pixel comparison. The 7 in loop_count likewise proves that the decoder writes the 0
        // expected further down.
        Bytes bitmap(size, 0xA5);
        GIF_PUBLIC out{};
        out.pBitmap = bitmap.data();
        out.loop_count = 7;
        ASSERT_EQ(wbmp_decode(file.data(), n, &out), 1);
        EXPECT_EQ(out.nWidth, s.w);
        EXPECT_EQ(out.nHeight, s.h);
        EXPECT_EQ(out.loop_count, 0);
        EXPECT_EQ(out.frames_decoded, 1);
        EXPECT_EQ(std::memcmp(bitmap.data(), "\0\0\0\0", 4), 0);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                ASSERT_EQ(vertical_bit(bitmap.data() + 4, s.w, x, y), black[static_cast<std::size_t>(y) * s.w + x])
                    << x << "," << y;
        // Short sources fail.
        EXPECT_EQ(wbmp_decode(file.data(), n - 1, &out), 0);
        // File rows are padded to whole bytes, so 13 x 9 takes 2 * 9 = 18 bytes, and what comes
        // before them is the header.
        const std::uint32_t header = n - static_cast<std::uint32_t>((s.w + 7) / 8 * s.h);
        // wbmp_fits counts the bits without row padding: 13 * 9 / 8 = 14 bytes are enough for it,
        // though the decoder already fails with 17 of the 18. An answer of 1 is therefore no
        // promise that wbmp_decode succeeds.
        EXPECT_EQ(wbmp_fits(file.data(), header + s.w * s.h / 8), 1);
        // A 1 x 1 picture gives 1 / 8 = 0 bytes, and one less would cut into the header instead of
        // the pixels.
        if (s.w * s.h / 8 > 0) EXPECT_EQ(wbmp_fits(file.data(), header + s.w * s.h / 8 - 1), 0);
    }
}

TEST(WbmpDecoder, Headers) {
    // Dimensions are stored in groups of seven bits, the high bit meaning that another byte
    // follows: 0x81 0x02 is 1 * 128 + 2 = 130, and with a height of 3 the frame takes 130 + 4
    // bytes. 0x83 0xFF 0x7F is 65535, which fits 16 bits as a dimension, but a frame of that width
    // and height does not. In the extension case the bytes 0x80 0x80 0x00 are passed over before
    // the 8 x 8 that gives 8 + 4 = 12.
    const struct {
        const char* name;
        Bytes file;
        std::uint16_t size;
    } cases[] = {
        {"type 1", {1, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"width 0", {0, 0, 0, 8}, 0},
        {"height 0", {0, 0, 8, 0}, 0},
        {"two-byte width 130", {0, 0, 0x81, 0x02, 3}, 130 + 4},
        {"extension header bytes", {0, 0x80, 0x80, 0x00, 8, 8}, 12},
        {"width beyond 16 bits", {0, 0, 0x84, 0x80, 0x80, 0x00, 1}, 0},
        {"frame beyond 16 bits", {0, 0, 0x83, 0xFF, 0x7F, 0x83, 0xFF, 0x7F}, 0},
        {"header cut", {0, 0, 0x81}, 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted files here hold few or no pixel bytes, so wbmp_size must answer from the
        // header alone; whether the pixels are present is left to wbmp_fits and wbmp_decode.
        EXPECT_EQ(wbmp_size(c.file.data(), static_cast<std::uint32_t>(c.file.size())), c.size);
    }
}

TEST(BmpMonoDecoder, FilesOfPilGiveTheirSetBits) {
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {32, 8}, {33, 17}, {100, 30}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        // A seed that is a multiple of the width sets column 0 throughout, which pins down the
        // left edge.
        const std::vector<bool> set = pattern(s.w, s.h, s.w * 3);
        const Bytes file = conv_files::bmp_by_pil(s.w, s.h, set);
        // Unlike the GIF and WBMP frames, this output has no four bytes in front: 33 x 17 takes 33
        // * 3 = 99 bytes.
        const std::uint32_t need = s.w * ((s.h + 7) / 8);
        Bytes bitmap(need, 0xA5);
        std::uint16_t w = 0, h = 0;
        ASSERT_EQ(bmp_mono_decode(bitmap.data(), need, file.data(), static_cast<std::uint32_t>(file.size()), &w, &h), 1);
        EXPECT_EQ(w, s.w);
        EXPECT_EQ(h, s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                ASSERT_EQ(vertical_bit(bitmap.data(), s.w, x, y), set[static_cast<std::size_t>(y) * s.w + x])
                    << x << "," << y;
        // Rows the data does not hold, or an output block too small, fail.
        EXPECT_EQ(bmp_mono_decode(bitmap.data(), need, file.data(), static_cast<std::uint32_t>(file.size()) - 1, &w, &h), 0);
        EXPECT_EQ(bmp_mono_decode(bitmap.data(), need - 1, file.data(), static_cast<std::uint32_t>(file.size()), &w, &h), 0);
        Bytes taller = file;
        // Byte 22 is the low byte of the height in the BMP header, so the file now claims one row
        // more than it holds. The output room is doubled because 8 rows becoming 9 start a second
        // band; the failure then comes from the missing source row and not from a small block.
        taller[22] = static_cast<std::uint8_t>(s.h + 1);
        EXPECT_EQ(bmp_mono_decode(bitmap.data(), need * 2, taller.data(), static_cast<std::uint32_t>(taller.size()), &w, &h), 0);
    }
}

// The list the bridge builds: operation 0 into the caller's bitmap.
IME_TAGLIST* bridge_list() {
    // The pair of zeros closes the two tags. The block is handed on by address and not released
    // here; whoever calls this function gives the returned list back with engine_run::list_free.
    auto* pairs = static_cast<IME_TAG_PAIR*>(os_block_alloc((ime_taglist_room(2) + 1) * sizeof(IME_TAG_PAIR)));
    pairs[0] = {IME_TAG_OPERATION, IME_OP_DECODE};
    pairs[1] = {IME_TAG_OUTPUT_KIND, IME_OUTPUT_BITMAP};
    pairs[2] = {0, 0};
    IME_TAGLIST* list = ime_taglist_new(nullptr, &pairs, &ime_tag_table);
    ime_taglist_enter(list);
    ime_taglist_ref(list);
    return list;
}

// How often the engine answers 12 (a slice of stage steps ended) while it
// decodes the file into a 128 x 128 canvas.
int slices_needed(const Bytes& file, std::uint32_t kind) {
    std::vector<std::uint16_t> canvas(128 * 128);
    IME_BITMAP_DESC desc{reinterpret_cast<std::uint8_t*>(canvas.data()), 0, 0, 128, 128, IME_PIXMAP_TYPE_CANVAS};
    IME_TAGLIST* list = bridge_list();
    IME_SESSION* session = nullptr;
    std::size_t fed = 0;
    // Hands out the file in pieces of at most 2048 bytes that point into it, so the file must
    // outlive the session. Once all is fed the piece has length 0.
    auto next = [&] {
        const std::size_t n = std::min<std::size_t>(2048, file.size() - fed);
        IME_CHUNK c{static_cast<std::uint32_t>(n), file.data() + fed};
        fed += n;
        return c;
    };
    IME_CHUNK chunk = next();
    IME_RESULT r = ime_open(IME_OP_LIST, list, &chunk, kind, &desc, &session);
    // Opening may need more than the first piece, so it is repeated with the following ones until
    // the engine stops asking or the file ends.
    while (r.step == IME_STEP_NEED_INPUT && fed < file.size()) {
        chunk = next();
        r = ime_open(IME_OP_LIST, list, &chunk, kind, &desc, &session);
    }
    int slices = 0;
    const IME_CHUNK* input = nullptr;
    // A finished step does not end the decoding; the loop runs until the engine gives some other
    // answer, or asks for input when the file is used up.
    while (r.step == IME_STEP_DONE || r.step == IME_STEP_SLICE || r.step == IME_STEP_NEED_INPUT) {
        r = ime_process(input, session);
        // A piece is passed in once. Later calls get null until the engine asks again, or the same
        // bytes would be offered twice.
        input = nullptr;
        if (r.step == IME_STEP_SLICE) ++slices;
        if (r.step == IME_STEP_NEED_INPUT) {
            if (fed >= file.size()) break;
            chunk = next();
            input = &chunk;
        }
    }
    // The session was opened with the list, so it is closed before the list is released.
    ime_close(&session);
    engine_run::list_free(list);
    return slices;
}

// A 128 x 128 PNG and JPEG, and a large PNG that the engine scales down in
// several slices of stage steps (step 12): the bridge's bitmap equals the
// engine's decoding into a white type-8 canvas.
TEST(ImageEngineBridge, PngAndJpegAsTheEngineDecodesThem) {
    png_corpus::Image image = png_corpus::make(128, 128, 2, 8, false, 7, true);
    const Bytes png = png_corpus::write(image);
    const Bytes large = png_corpus::write(png_corpus::make(512, 512, 2, 8, false, 8));
    jpeg_test::EncodeOptions options;
    const Bytes jpeg = jpeg_test::encode(jpeg_test::make_picture(128, 128, 3, 9), 128, 128, options);
    const std::uint16_t white = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 255, 255, 255));
    const struct {
        const char* name;
        const Bytes& file;
        std::uint8_t kind;
        int slices;  // at least
    } cases[] = {{"PNG", png, IME_SRC_PNG, 0}, {"JPEG", jpeg, IME_SRC_JPEG, 0}, {"512 x 512 PNG", large, IME_SRC_PNG, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IMAGE_DETECT_REC rec{};
        image_detect(&rec, c.file.data(), static_cast<std::uint32_t>(c.file.size()));
        ASSERT_EQ(rec.recognised, 1);
        // A slice count above 0 also marks the 512 x 512 file. Detection reports the source's
        // size, while the conversion below asks for 128 x 128.
        EXPECT_EQ(rec.width, c.slices ? 512 : 128);
        EXPECT_EQ(rec.height, c.slices ? 512 : 128);
        EXPECT_EQ(rec.format_class, IMAGE_CLASS_ENGINE);
        EXPECT_EQ(rec.detector_kind, c.kind);

        IME_TAGLIST* list = bridge_list();
        const engine_run::Run run =
            engine_run::decode(c.file, 2048, 128, 128, GDI_TYPE_RGB444, white, rec.detector_kind, list);
        engine_run::list_free(list);
        ASSERT_FALSE(run.frames.empty());
        EXPECT_GE(slices_needed(c.file, rec.detector_kind), c.slices);

        std::uint8_t* bitmap = image_convert(c.file.data(), static_cast<std::uint32_t>(c.file.size()), 128, 128, rec.detector_kind);
        ASSERT_NE(bitmap, nullptr);
        std::vector<std::uint16_t> got(128 * 128);
        std::memcpy(got.data(), bitmap, got.size() * 2);
        os_block_dealloc(bitmap);
        EXPECT_EQ(got, run.frames.back());
    }
}

TEST(ImageEngineBridge, DetectionOfOwnFormatsAndFailures) {
    const Bytes gif = gif_corpus::encode([] {
        auto f0 = gif_corpus::frame(0, 0, 10, 6, 4, 1);
        f0.control = true;
        auto r = gif_corpus::recipe(true, 10, 6, 4, 1, {f0, f0, f0});
        r.loops = 3;
        return r;
    }());
    // The same record serves all three detections without being cleared, so the last one must
    // itself turn recognised from 1 back to 0.
    IMAGE_DETECT_REC rec{};
    image_detect(&rec, gif.data(), static_cast<std::uint32_t>(gif.size()));
    EXPECT_EQ(rec.recognised, 1);
    EXPECT_EQ(rec.format_class, IMAGE_CLASS_OWN);
    EXPECT_EQ(rec.detector_kind, IME_SRC_GIF);
    EXPECT_EQ(rec.width, 10);
    EXPECT_EQ(rec.height, 6);
    EXPECT_EQ(rec.frame_count, 3);
    EXPECT_EQ(rec.loop_count, 3);

    const Bytes wbmp = conv_files::wbmp_by_netpbm(16, 9, pattern(16, 9, 1));
    image_detect(&rec, wbmp.data(), static_cast<std::uint32_t>(wbmp.size()));
    EXPECT_EQ(rec.recognised, 1);
    EXPECT_EQ(rec.format_class, IMAGE_CLASS_OWN);
    EXPECT_EQ(rec.detector_kind, IME_SRC_WBMP);
    EXPECT_EQ(rec.width, 16);
    EXPECT_EQ(rec.height, 9);

    const Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0xFF, 0xFE};
    image_detect(&rec, junk.data(), static_cast<std::uint32_t>(junk.size()));
    EXPECT_EQ(rec.recognised, 0);

    // A PNG cut short gives what was decoded of it, as the engine ends when
    // the input does; an unknown source no bitmap.
    png_corpus::Image image = png_corpus::make(64, 64, 2, 8, false, 3, true);
    Bytes png = png_corpus::write(image);
    png.resize(png.size() / 2);
    std::uint8_t* half = image_convert(png.data(), static_cast<std::uint32_t>(png.size()), 64, 64, IME_SRC_PNG);
    EXPECT_NE(half, nullptr);
    os_block_dealloc(half);
    EXPECT_EQ(image_convert(junk.data(), static_cast<std::uint32_t>(junk.size()), 64, 64, IME_SRC_DETECT), nullptr);
}

// Draws a GIF frame, a WBMP and an engine bitmap, each a part of it, on a
// grey display.
TEST(BitmapDraw, VisiblePartsOfEachFormat) {
    std::vector<std::uint8_t> lcd(GDI_LCD_BYTES);
    GDI_DISPLAY disp{lcd.data(), 0, 0, 128, 128, GDI_TYPE_RGB444};
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 160, 160, 200));
    gdi_fillrect(&disp, &ctx, 0, 0, 128, 128);

    auto f = gif_corpus::frame(0, 0, 40, 30, 16, 5);
    f.control = true;
    f.transparent = 2;
    const Bytes gif = gif_corpus::encode(gif_corpus::recipe(true, 40, 30, 16, 5, {f}));
    // The block starts as 0xFF because gif_decode leaves pixels of the transparent index
    // unwritten; the draw with the transparent attribute relies on that value. The size is 40 * 30
    // + 4 = 1204 bytes.
    Bytes frame(gif_frame_size(gif.data(), static_cast<std::uint32_t>(gif.size())), 0xFF);
    GIF_PUBLIC out{};
    out.pBitmap = frame.data();
    ASSERT_EQ(gif_decode(gif.data(), static_cast<std::uint32_t>(gif.size()), &out, 0), 1);
    // GIF and WBMP pixels start after the four leading bytes, whereas the engine's bitmap further
    // down is used from its first byte.
    IMAGE_DESC gif_image{frame.data() + 4, 40, 30};
    BITMAP_DRAW_REC rec{&gif_image, BITMAP_FORMAT_GIF, 4, 4, 10, 5, 30, 25, GDI_ATTRIB_TRANSPARENT};
    bitmap_draw(&disp, &rec);

    const Bytes wbmp = conv_files::wbmp_by_netpbm(50, 20, pattern(50, 20, 4));
    Bytes wbits(wbmp_size(wbmp.data(), static_cast<std::uint32_t>(wbmp.size())));
    out.pBitmap = wbits.data();
    ASSERT_EQ(wbmp_decode(wbmp.data(), static_cast<std::uint32_t>(wbmp.size()), &out), 1);
    IMAGE_DESC wbmp_image{wbits.data() + 4, 50, 20};
    rec = BITMAP_DRAW_REC{&wbmp_image, BITMAP_FORMAT_WBMP, 60, 10, 0, 4, 50, 12, 0};
    bitmap_draw(&disp, &rec);

    png_corpus::Image image = png_corpus::make(64, 64, 2, 8, false, 11, true);
    const Bytes png = png_corpus::write(image);
    std::uint8_t* bitmap = image_convert(png.data(), static_cast<std::uint32_t>(png.size()), 64, 64, IME_SRC_PNG);
    ASSERT_NE(bitmap, nullptr);
    IMAGE_DESC png_image{bitmap, 64, 64};
    rec = BITMAP_DRAW_REC{&png_image, BITMAP_FORMAT_ENGINE, 30, 50, 16, 8, 48, 56, GDI_ATTRIB_COPY};
    bitmap_draw(&disp, &rec);
    // Without a buffer nothing is drawn.
    IMAGE_DESC none{nullptr, 64, 64};
    // This draw comes before the golden comparison, so anything it put on the display would show
    // there.
    rec = BITMAP_DRAW_REC{&none, BITMAP_FORMAT_ENGINE, 0, 0, 0, 0, 64, 64, GDI_ATTRIB_COPY};
    bitmap_draw(&disp, &rec);
    os_block_dealloc(bitmap);

    EXPECT_TRUE(golden::MatchesGolden("bitmap_draw_formats", disp));
}

TEST(AnimationSet, FramesAndTheirPixmaps) {
    // A set is a 32-byte head followed by its frames. One frame here is four leading bytes and 4 *
    // 2 pixels, 12 bytes in all.
    std::vector<std::uint8_t> block(32 + 3 * 12);
    auto* set = reinterpret_cast<ANIM_SET*>(block.data());
    set->width = 4;
    set->height = 2;
    set->count = 3;
    set->frame_size = 12;
    EXPECT_EQ(anim_frame(set, 0), block.data() + 32);
    EXPECT_EQ(anim_frame(set, 2), block.data() + 32 + 24);
    GDI_PIXMAP pixmap{};
    anim_frame_pixmap(&pixmap, set, 1, GDI_TYPE_RGB332);
    // Frame 1 starts at 32 + 12 = 44, and the pixmap points past its four leading bytes, to 48.
    EXPECT_EQ(pixmap.pixels, block.data() + 32 + 12 + 4);
    EXPECT_EQ(pixmap.width, 4);
    EXPECT_EQ(pixmap.height, 2);
    // The valid indices are 0 to 2. The death tests match the text of the failed assertion, so
    // renaming idx or pAnim in anim_frame breaks them.
    EXPECT_DEATH(anim_frame(set, 3), "idx < pAnim->count");
    EXPECT_DEATH(anim_frame(nullptr, 0), "pAnim");
}

}  // namespace
