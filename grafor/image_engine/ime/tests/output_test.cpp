// The output stage on its own: placement and clipping, the pixel writers,
// frame disposal, the effects it requests and the chunks of encoded output.
#include <gtest/gtest.h>

#include <vector>

#include "ime_heap.h"
#include "ime_output.h"

namespace output_test {

namespace {

// An output stage fed by hand: a frame record, an input stream of rows and
// a bitmap description (or a view).
struct Rig {
    // Several members hold the addresses of others: g.messages that of queue, params that of desc
    // or view, view that of bitmap, and desc points into pixels. A Rig must therefore stay where
    // it was built; a copy would still drive the first one's bitmap.
    IME_MSGQ* queue = nullptr;
    IME_GLOBAL g{};
    IME_STAGE_IO io{};
    IME_OUTPUT_PARAMS params{};
    std::vector<std::uint16_t> pixels;
    IME_BITMAP_DESC desc{};
    IME_BITMAP bitmap{};
    IME_PIXMAP_VIEW view{};

    // bw x bh is the bitmap and the destination, iw x ih the image and its first frame. The fill
    // of 0x1111 is a value px never gives, as px sets the top nibble to F, so an untouched pixel
    // can be told from a written one.
    Rig(int bw, int bh, int iw, int ih, std::uint32_t format, std::uint8_t type = 9, std::uint16_t fill = 0x1111)
        : pixels(static_cast<std::size_t>(bw) * bh, fill) {
        ime_msgq_new(&queue);
        g.width = static_cast<std::uint16_t>(iw);
        g.height = static_cast<std::uint16_t>(ih);
        g.dest_x = static_cast<std::uint16_t>(bw);
        g.dest_y = static_cast<std::uint16_t>(bh);
        g.out_width = static_cast<std::int16_t>(iw);
        g.out_height = static_cast<std::int16_t>(ih);
        g.messages = &queue;
        desc = IME_BITMAP_DESC{reinterpret_cast<std::uint8_t*>(pixels.data()), 0, 0, static_cast<std::uint16_t>(bw),
                               static_cast<std::uint16_t>(bh), type};
        params.kind = IME_OUTPUT_BITMAP;
        params.bitmap_desc = &desc;
        ime_stream_new(&io.in, 1 << 20, 0, format);
    }
    ~Rig() {
        ime_output_free(&io);
        ime_stream_free(io.in);
        ime_msgq_free(&queue);
    }
    // A view of the bitmap instead of the description (output kind 3).
    void use_view(int x, int y, int w, int h, std::uint32_t format = IME_BITMAP_ALPHA) {
        bitmap = IME_BITMAP{format, desc.width, desc.height, desc.pixels};
        view = IME_PIXMAP_VIEW{desc.width, desc.height, 12, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                               static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), &bitmap};
        params.kind = 3;
        params.view = &view;
        params.bitmap_desc = nullptr;
    }
    // The result is freed before it is returned, so callers may look at step and at a value that
    // is a plain reason code, but must not follow a value that is a pointer. Tests that read the
    // units call ime_output_create themselves.
    IME_RESULT create() {
        const IME_RESULT r = ime_output_create(&g, &params, &io);
        ime_result_free(r);
        return r;
    }
    void feed(const std::vector<std::uint8_t>& bytes) {
        ime_stream_write(io.in, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // Rows of w pixels whose red is the column and green the row.
    void feed_rows(int w, int h, bool alpha, int first_row = 0, std::uint8_t a = 0xFF) {
        std::vector<std::uint8_t> b;
        for (int y = first_row; y < first_row + h; ++y)
            for (int x = 0; x < w; ++x) {
                // The shift keeps only the low four bits of the column and the row, in the high
                // half of the byte, so the pattern repeats every 16 pixels: column 99 has red
                // 0x30. first_row continues the pattern when a picture is fed in pieces.
                b.insert(b.end(), {static_cast<std::uint8_t>(x << 4), static_cast<std::uint8_t>(y << 4), 0x50});
                if (alpha) b.push_back(a);
            }
        feed(b);
    }
    IME_RESULT process() { return ime_output_process(&g, &io); }
    std::uint16_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * desc.width + x]; }
    IME_OUTPUT_CTX* ctx() const { return static_cast<IME_OUTPUT_CTX*>(io.state); }
};

// The pixel feed_rows leads to, one nibble each for alpha, red, green and blue: column 99, row 49
// gives 0xF315.
std::uint16_t px(int column, int row) {
    return static_cast<std::uint16_t>(0xF000 | (column & 0xF) << 8 | (row & 0xF) << 4 | 0x5);
}

TEST(Output, Tag14PlacesTheImageInTheView) {
    struct Case {
        std::uintptr_t placement;
        int x, y;
    };
    // The placement is a set of bits, 1 for the left edge, 2 the right, 4 the top and 8 the
    // bottom; an axis with no bit set is centred. The room left over is 28 by 78, so 0 gives 14,
    // 39, while 10 is 2 | 8 and gives 28, 78.
    for (const Case c : {Case{0, 14, 39}, Case{5, 0, 0}, Case{10, 28, 78}, Case{1, 0, 39}, Case{8, 14, 78}}) {
        SCOPED_TRACE(c.placement);
        Rig rig(128, 128, 100, 50, IME_FMT_RGB);
        rig.params.placement = c.placement;
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        rig.feed_rows(100, 50, false);
        EXPECT_EQ(rig.process().step, IME_STEP_IMAGE);
        EXPECT_EQ(rig.at(c.x, c.y), px(0, 0));
        EXPECT_EQ(rig.at(c.x + 99, c.y + 49), px(99, 49));
        if (c.x) {
            EXPECT_EQ(rig.at(c.x - 1, c.y), 0x1111);
        }
        if (c.y) {
            EXPECT_EQ(rig.at(c.x, c.y - 1), 0x1111);
        }
        EXPECT_EQ(ime_stream_available(rig.io.in), 0u);
    }
}

TEST(Output, AnImageWiderThanTheViewLosesItsEdgesButItsRowsAreReadWhole) {
    Rig rig(128, 20, 138, 20, IME_FMT_RGB);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    // (128 - 138) / 2 = -5. A negative offset turns into clipping, so of each 138 pixels 5 are
    // dropped, 128 written and 5 dropped. The dropped ones must be read too, or the next row would
    // start among them.
    EXPECT_EQ(rig.ctx()->h_offset, -5);
    rig.feed_rows(138, 20, false);
    EXPECT_EQ(rig.process().step, IME_STEP_IMAGE);
    EXPECT_EQ(rig.ctx()->clip_left, 5u);
    EXPECT_EQ(rig.ctx()->clip_right, 5u);
    EXPECT_EQ(rig.at(0, 0), px(5, 0));
    EXPECT_EQ(rig.at(127, 19), px(132, 19));
    EXPECT_EQ(ime_stream_available(rig.io.in), 0u);
}

TEST(Output, RowsAboveAndBelowTheViewAreSkipped) {
    Rig rig(16, 10, 16, 30, IME_FMT_RGB);  // centred: 10 rows above, 10 below
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    // Rows 0 to 9 are skipped and rows 10 to 14 land on view rows 0 to 4, so the input runs out in
    // the middle of the view and the stage has to keep its place until the next call.
    rig.feed_rows(16, 15, false);
    EXPECT_EQ(rig.process().step, IME_STEP_NEED_INPUT);
    EXPECT_EQ(rig.ctx()->clip_above, 10u);
    EXPECT_EQ(rig.at(3, 4), px(3, 14));
    rig.feed_rows(16, 15, false, 15);
    EXPECT_EQ(rig.process().step, IME_STEP_IMAGE);
    EXPECT_EQ(rig.at(3, 9), px(3, 3));  // row 19 of the image: green wraps at 16
    EXPECT_EQ(ime_stream_available(rig.io.in), 0u);
}

TEST(Output, AFrameOutsideTheViewWritesNothingAndStillCompletes) {
    for (bool view : {false, true}) {
        SCOPED_TRACE(view);
        Rig rig(32, 32, 32, 32, IME_FMT_RGB);
        if (view) rig.use_view(0, 0, 32, 32);
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        // The rectangle moves after create, as it does between the frames of an animation. Column
        // 40 lies beyond the 32 columns of the bitmap, so nothing is visible, yet the 8 x 4 pixels
        // must leave the stream.
        rig.g.x = 40;
        rig.g.out_width = 8;
        rig.g.out_height = 4;
        rig.feed_rows(8, 4, false);
        const IME_RESULT r = rig.process();
        // A view ends its frame with IME_STEP_FRAME and the address of the bitmap's pixels, a
        // bitmap description with IME_STEP_IMAGE.
        if (view) {
            EXPECT_EQ(r.step, IME_STEP_FRAME);
            EXPECT_EQ(r.value, reinterpret_cast<std::uintptr_t>(rig.pixels.data()));
        } else {
            EXPECT_EQ(r.step, IME_STEP_IMAGE);
        }
        for (std::uint16_t p : rig.pixels) ASSERT_EQ(p, 0x1111);
        EXPECT_EQ(ime_stream_available(rig.io.in), 0u);
    }
}

TEST(Output, AViewIsARectangleOfItsBitmap) {
    Rig rig(32, 32, 8, 4, IME_FMT_RGB);
    rig.use_view(10, 20, 8, 4);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    rig.feed_rows(8, 4, false);
    EXPECT_EQ(rig.process().step, IME_STEP_FRAME);
    EXPECT_EQ(rig.at(10, 20), px(0, 0));
    EXPECT_EQ(rig.at(17, 23), px(7, 3));
    EXPECT_EQ(rig.at(9, 20), 0x1111);
}

TEST(Output, CreateRefusesWhatItCannotWriteTo) {
    struct Case {
        const char* what;
        std::uint8_t type;
        bool no_desc, view_without_bitmap, view_format_6;
        std::uintptr_t reason;
    };
    const Case cases[] = {
        {"pixmap type 7", 7, false, false, false, IME_REASON_BAD_ARGUMENT},
        {"no bitmap description", 9, true, false, false, 4},
        {"a view without a bitmap", 9, false, true, false, IME_REASON_BAD_ARGUMENT},
        {"bitmap format 6", 9, false, false, true, IME_REASON_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(8, 8, 8, 8, IME_FMT_RGB, c.type);
        if (c.no_desc) rig.params.bitmap_desc = nullptr;
        if (c.view_without_bitmap) {
            rig.use_view(0, 0, 8, 8);
            rig.view.bitmap = nullptr;
        }
        if (c.view_format_6) rig.use_view(0, 0, 8, 8, 6);
        // Counted after the Rig has made its stream and queue, so a difference can come only from
        // what the refused create left allocated.
        const long live = ime_heap_live();
        const IME_RESULT r = rig.create();
        EXPECT_EQ(r.step, 0u);
        EXPECT_EQ(r.value, c.reason);
        EXPECT_EQ(rig.io.state, nullptr);
        EXPECT_EQ(ime_heap_live(), live);
    }
}

TEST(Output, TheWritersEncodeAndBlend) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::vector<std::uint8_t> input;  // one pixel
        std::uint16_t under, result;
    };
    // A channel is stored as its high nibble: 12 34 56 becomes 0xF135. Type 8 blends: alpha 15
    // keeps the pixel below, 240 replaces it, and 0x80 mixes F over 0 to 8 and stores alpha nibble
    // 0. Type 9 does not blend: alpha 0x80 is stored as nibble 8 and alpha 0 as nibble 0, whatever
    // was there before.
    const Case cases[] = {
        {"RGB", 9, {0x12, 0x34, 0x56}, 0x1111, 0xF135},
        {"RGB into a canvas", 8, {0x12, 0x34, 0x56}, 0x1111, 0xF135},
        {"alpha 0x80 over 0xF000 in a canvas", 8, {0xF0, 0xF0, 0xF0, 0x80}, 0xF000, 0x0888},
        {"alpha 15 leaves the canvas", 8, {0xF0, 0xF0, 0xF0, 15}, 0xF123, 0xF123},
        {"alpha 240 is opaque", 8, {0xF0, 0xE0, 0xD0, 240}, 0xF123, 0xFFED},
        {"alpha as it comes", 9, {0xF0, 0xF0, 0xF0, 0x80}, 0xF000, 0x8FFF},
        {"a transparent GIF pixel", 9, {0x77, 0x77, 0x77, 0x00}, 0xF000, 0x0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool alpha = c.input.size() == 4;
        Rig rig(1, 1, 1, 1, alpha ? IME_FMT_RGB | IME_FMT_ALPHA : IME_FMT_RGB, c.type, c.under);
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        EXPECT_EQ(rig.ctx()->writer, alpha ? 1 : 0);
        rig.feed(c.input);
        EXPECT_EQ(rig.process().step, IME_STEP_IMAGE);
        EXPECT_EQ(rig.at(0, 0), c.result);
    }
}

TEST(Output, BottomUpRowsAreWrittenFromTheLastRowUp) {
    Rig rig(4, 3, 4, 3, IME_FMT_RGB);
    rig.g.flags = IME_GLOBAL_BOTTOM_UP;
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    rig.feed_rows(4, 3, false);
    EXPECT_EQ(rig.process().step, IME_STEP_IMAGE);
    EXPECT_EQ(rig.at(0, 2), px(0, 0));
    EXPECT_EQ(rig.at(3, 0), px(3, 2));
}

TEST(Output, TheKeyColourComesFromACanvassFirstPixel) {
    Rig canvas(4, 4, 4, 4, IME_FMT_RGB, 8, 0xF9AB);
    ASSERT_EQ(canvas.create().step, IME_STEP_UNITS);
    // The pixel is read at create, before a frame can overwrite it. Each colour nibble of 0xF9AB
    // becomes the high half of a byte, so 9 gives 0x90. Type 9 takes no key from the same
    // contents.
    EXPECT_EQ(canvas.ctx()->key_set, 1);
    EXPECT_EQ(canvas.ctx()->key_red, 0x90);
    EXPECT_EQ(canvas.ctx()->key_green, 0xA0);
    EXPECT_EQ(canvas.ctx()->key_blue, 0xB0);
    Rig plain(4, 4, 4, 4, IME_FMT_RGB, 9, 0xF9AB);
    ASSERT_EQ(plain.create().step, IME_STEP_UNITS);
    EXPECT_EQ(plain.ctx()->key_set, 0);
}

IME_FRAME_OP* op(std::uint32_t kind, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0) {
    // Allocated with ime_malloc and not freed here, because post hands it to the queue as an owned
    // message. For IME_FRAME_OP_PREVIOUS a tells saving (0) from restoring (1); for a background
    // fill a, b and c are the colour.
    auto* o = static_cast<IME_FRAME_OP*>(ime_malloc(sizeof(IME_FRAME_OP)));
    *o = IME_FRAME_OP{kind, {a, b, c, 0}};
    return o;
}

void post(Rig& rig, IME_FRAME_OP* o) {
    ime_msgq_post(&rig.queue, IME_MSG_FRAME_OP, IME_MSG_KIND_OWNED, reinterpret_cast<std::uintptr_t>(o));
}

// A frame of w x h at x, y of an 8 x 8 canvas, all one colour.
void frame(Rig& rig, int x, int y, int w, int h, std::uint8_t red) {
    rig.g.x = static_cast<std::int16_t>(x);
    rig.g.y = static_cast<std::int16_t>(y);
    rig.g.out_width = static_cast<std::int16_t>(w);
    rig.g.out_height = static_cast<std::int16_t>(h);
    std::vector<std::uint8_t> b;
    for (int i = 0; i < w * h; ++i) b.insert(b.end(), {red, 0, 0, 0xFF});
    rig.feed(b);
    // An ASSERT in a helper leaves only the helper: the test is marked as failed but goes on to
    // its own checks.
    ASSERT_EQ(rig.process().step, IME_STEP_IMAGE);
}

TEST(Output, ARestoreAfterASavePutsBackExactlyThePixelsUnderTheFrame) {
    Rig rig(8, 8, 8, 8, IME_FMT_RGB | IME_FMT_ALPHA, 8, 0x0ABC);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    frame(rig, 0, 0, 8, 8, 0x10);
    const std::vector<std::uint16_t> before = rig.pixels;
    post(rig, op(IME_FRAME_OP_PREVIOUS, 0));  // save the area of the next frame
    frame(rig, 2, 3, 4, 2, 0xF0);
    EXPECT_EQ(rig.at(2, 3), 0xFF00);
    post(rig, op(IME_FRAME_OP_PREVIOUS, 1));  // restore it before the frame after
    frame(rig, 0, 0, 1, 1, 0x20);
    // The restore comes before the 1 x 1 frame is drawn, so the outcome is the earlier picture,
    // 0xF100 everywhere, with that frame's single pixel on top: red 0x20 gives 0xF200.
    std::vector<std::uint16_t> want = before;
    want[0] = 0xF200;
    EXPECT_EQ(rig.pixels, want);
    EXPECT_EQ(rig.ctx()->saved_area, nullptr);
}

TEST(Output, ARestoreForAnotherRectangleThanTheSavedOneRestoresNothing) {
    Rig rig(8, 8, 8, 8, IME_FMT_RGB | IME_FMT_ALPHA, 8, 0x0ABC);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    post(rig, op(IME_FRAME_OP_PREVIOUS, 0));
    frame(rig, 2, 3, 4, 2, 0xF0);  // saves 4 x 2
    // The saved pixels are 0x0ABC and this frame paints 0xF100 over everything, so a restore that
    // ignored the size would leave eight pixels that differ from before.
    frame(rig, 0, 0, 8, 8, 0x10);  // no restore after the first frame
    const std::vector<std::uint16_t> before = rig.pixels;
    // A restore concerns the frame drawn last, here 8 x 8, and the saved area is 4 x 2. It is
    // dropped unused. The frame that follows paints the colour already there, so whole bitmaps can
    // be compared.
    post(rig, op(IME_FRAME_OP_PREVIOUS, 1));  // a restore of 8 x 8
    frame(rig, 7, 7, 1, 1, 0x10);
    EXPECT_EQ(rig.pixels, before);
    EXPECT_EQ(rig.ctx()->saved_area, nullptr);
}

TEST(Output, BackgroundAndReplayFillsUseTheKeyColourOfACanvas) {
    for (std::uint8_t type : {std::uint8_t{8}, std::uint8_t{9}}) {
        SCOPED_TRACE(type);
        Rig rig(8, 8, 8, 8, IME_FMT_RGB | IME_FMT_ALPHA, type, 0xFABC);
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        frame(rig, 1, 1, 3, 3, 0x30);
        post(rig, op(IME_FRAME_OP_BACKGROUND, 0x12, 0x34, 0x56));
        frame(rig, 6, 6, 1, 1, 0x40);
        // The fill covers the last frame's rectangle, columns and rows 1 to 3, and leaves 0, 0
        // alone. A canvas uses its key colour, ABC from 0xFABC, instead of the one in the message;
        // type 9 uses the message's 12 34 56. Both store alpha nibble 0.
        const std::uint16_t background = type == 8 ? 0x0ABC : 0x0135;
        EXPECT_EQ(rig.at(1, 1), background);
        EXPECT_EQ(rig.at(3, 3), background);
        EXPECT_EQ(rig.at(0, 0), 0xFABC);
        // A replay reaches beyond the last frame: 0, 0 is filled although no frame has touched it.
        // The new frame is drawn after the fill, so 6, 6 holds its colour.
        post(rig, op(IME_FRAME_OP_REPLAY));
        frame(rig, 6, 6, 1, 1, 0x40);
        EXPECT_EQ(rig.at(0, 0), type == 8 ? 0x0ABC : 0x0000);
        EXPECT_EQ(rig.at(6, 6), 0xF400);
    }
}

TEST(Output, TheSourcesDepthAndAutomaticLevelsRequestEffects) {
    struct Case {
        const char* what;
        std::uint32_t kind;
        std::uintptr_t depth;
        std::uint16_t view_depth;
        int w, h;
        bool effects;
        std::uint32_t unit;
    };
    // A source depth of 24 requests an effect for a depth-12 view but not for a depth-16 one, and
    // 0 requests none. The input unit is normally a row, 3 * 16 = 48 bytes. Levels need the whole
    // picture at once, 3 * 16 * 16 = 768; at 200 x 200 that would be 120000 bytes, so they are
    // given up and the unit is a row of 600 again.
    const Case cases[] = {
        {"24 bits into a depth-12 view", 3, 24, 12, 16, 16, true, 3 * 16},
        {"24 bits into a depth-16 view", 3, 24, 16, 16, 16, false, 3 * 16},
        {"dithering switched off", 3, 0, 12, 16, 16, false, 3 * 16},
        {"levels over a picture that fits a link", 5, 0, 12, 16, 16, true, 3 * 16 * 16},
        {"levels over a larger picture", 5, 0, 12, 200, 200, false, 3 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.w, c.h, c.w, c.h, IME_FMT_RGB);
        rig.use_view(0, 0, c.w, c.h);
        rig.view.depth = c.view_depth;
        ime_msgq_post(&rig.queue, c.kind == 3 ? IME_MSG_SOURCE_DEPTH : IME_MSG_AUTO_LEVELS, c.kind, c.depth);
        const IME_RESULT r = ime_output_create(&rig.g, &rig.params, &rig.io);
        ASSERT_EQ(r.step, IME_STEP_UNITS);
        EXPECT_EQ(reinterpret_cast<IME_UNITS*>(r.value)->in, c.unit);
        ime_result_free(r);
        EXPECT_EQ(rig.ctx()->effects != nullptr, c.effects);
        // No message of this class stays queued, whether or not an effect came of it.
        EXPECT_EQ(ime_msgq_has(&rig.queue, IME_MSG_CLASS_4000), 0);
    }
}

TEST(Output, EncodedBytesLeaveInChunksOfTheChunkSize) {
    Rig rig(1, 1, 1, 1, IME_FMT_ENCODED);
    rig.params.chunk_size = 512;
    const IME_RESULT created = ime_output_create(&rig.g, &rig.params, &rig.io);
    ASSERT_EQ(created.step, IME_STEP_UNITS);
    EXPECT_EQ(reinterpret_cast<IME_UNITS*>(created.value)->in, 512u + 1024u);
    ime_result_free(created);
    rig.feed(std::vector<std::uint8_t>(1300, 0xAB));
    std::vector<std::uint32_t> chunks;
    std::vector<std::uint32_t> steps;
    // 1300 bytes are 2 * 512 + 276. The full chunks leave at once; the 276 are held back until
    // input_ended is set and then leave as a short chunk. One more IME_STEP_NEED_INPUT comes
    // before IME_STEP_ENDED, so a caller has to go on calling. The limit of 8 makes a stage that
    // never ends fail instead of hanging the test.
    for (int i = 0; i < 8; ++i) {
        const IME_RESULT r = rig.process();
        steps.push_back(r.step);
        if (r.step == IME_STEP_CHUNK) {
            auto* chunk = reinterpret_cast<IME_ENCODED_CHUNK*>(r.value);
            chunks.push_back(chunk->length);
            EXPECT_EQ(chunk->bytes[chunk->length - 1], 0xAB);
            ime_result_free(r);
        }
        if (r.step == IME_STEP_NEED_INPUT) rig.g.input_ended = 1;
        if (r.step == IME_STEP_ENDED) break;
    }
    EXPECT_EQ(chunks, (std::vector<std::uint32_t>{512, 512, 276}));
    EXPECT_EQ(steps, (std::vector<std::uint32_t>{135, 135, 3, 135, 3, 6}));

    Rig zero(1, 1, 1, 1, IME_FMT_ENCODED);
    EXPECT_EQ(zero.create().value, IME_REASON_BAD_ARGUMENT);
}

TEST(Output, TheOutputKindNarrowsWhatTheStageAccepts) {
    struct Case {
        std::uintptr_t kind;
        std::uint32_t mask;
    };
    // The low byte alone does not settle the mask: 3 gives 0x202, but 0x0203 gives 0x1 and 0x0103
    // nothing.
    const Case cases[] = {{0x0201, 0x201}, {0x0101, 0}, {2, 0x202}, {0x0302, 0x202}, {3, 0x202},
                          {0x0203, 0x1},   {0x0103, 0}, {4, 0},     {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ime_output_accept_mask(c.kind), c.mask);
        EXPECT_EQ(ime_output_accept_mask(c.kind) & 0x203, ime_output_accept_mask(c.kind));
    }
}

}  // namespace

}  // namespace output_test
