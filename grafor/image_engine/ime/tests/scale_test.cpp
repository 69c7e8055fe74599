// The scaler stage on its own: fit modes, when it leaves the chain, the
// sampling of packed and planar layouts, and frames of an animation.
#include <gtest/gtest.h>

#include <vector>

#include "ime_heap.h"
#include "ime_scale.h"

namespace scale_test {

namespace {

struct Rig {
    IME_GLOBAL g{};
    IME_STAGE_IO io{};
    IME_SCALE_PARAMS params{1, 0, 0};
    IME_UNITS units{};

    Rig(int w, int h, int tw, int th, std::uint32_t format, std::uint32_t mode = 0) {
        g.width = static_cast<std::uint16_t>(w);
        g.height = static_cast<std::uint16_t>(h);
        g.dest_x = static_cast<std::uint16_t>(tw);
        g.dest_y = static_cast<std::uint16_t>(th);
        g.out_width = static_cast<std::int16_t>(w);
        g.out_height = static_cast<std::int16_t>(h);
        params.fit_mode = mode;
        ime_stream_new(&io.in, 1 << 20, 0, format);
        ime_stream_new(&io.out, 1 << 20, 0, 0);
    }
    ~Rig() {
        // The stage goes before the streams it works on. This also runs after a create that was
        // refused or that left the chain, when there is no state.
        ime_scale_stage_destroy(&io);
        ime_stream_free(io.in);
        ime_stream_free(io.out);
    }
    IME_RESULT create() {
        const IME_RESULT r = ime_scale_stage_create(&g, &params, &io);
        // The units are copied out before the result that points to them is freed; after a refusal
        // they stay zero.
        if (r.step == IME_STEP_UNITS) units = *reinterpret_cast<IME_UNITS*>(r.value);
        ime_result_free(r);
        return r;
    }
    // A frame's rectangle as the decoder reports it before each frame,
    // the frame set-up, the units again, then rows until the frame is
    // complete.
    IME_RESULT run_frame(int x, int y, int w, int h) {
        g.x = static_cast<std::int16_t>(x);
        g.y = static_cast<std::int16_t>(y);
        g.out_width = static_cast<std::int16_t>(w);
        g.out_height = static_cast<std::int16_t>(h);
        // Each frame takes three calls in this order: one takes in the rectangle, one reports the
        // units, and one moves rows. The stage writes the scaled rectangle back into g, so g has
        // to be filled in again for each frame. If the last call returns IME_STEP_NEED_INPUT, the
        // caller feeds more and calls the stage directly, without this set-up.
        IME_RESULT r = ime_scale_stage_process(&g, &io);
        if (r.step != IME_STEP_NOTHING) return r;
        r = ime_scale_stage_process(&g, &io);
        if (r.step != IME_STEP_UNITS) return r;
        units = *reinterpret_cast<IME_UNITS*>(r.value);
        ime_result_free(r);
        return ime_scale_stage_process(&g, &io);
    }
    void feed(const std::vector<std::uint8_t>& b) {
        ime_stream_write(io.in, b.data(), static_cast<std::uint32_t>(b.size()));
    }
    std::vector<std::uint8_t> output() {
        const std::uint32_t n = ime_stream_available(io.out);
        const std::uint8_t* p = ime_stream_read(io.out, n);
        // Copied, because the pointer leads into the stream. Reading also empties it, so the next
        // call returns only newer output.
        return std::vector<std::uint8_t>(p, p + n);
    }
};

TEST(Scaler, FitModesChooseTheRatios) {
    struct Case {
        std::uint32_t mode;
        std::uint16_t w, h;
    };
    // The ratios are 128 / 320 = 0.4 and 128 / 240 = 0.533. Using the smaller for both edges gives
    // 128 x 96, the larger 171 x 128 (170.7 rounded), and mode 0 scales each edge by its own. For
    // this image modes 1 and 3 agree, as do 2 and 4, so the table does not tell them apart. Create
    // writes the resulting size back into dest_x and dest_y.
    for (const Case c : {Case{3, 128, 96}, Case{4, 171, 128}, Case{0, 128, 128}, Case{1, 128, 96}, Case{2, 171, 128}}) {
        SCOPED_TRACE(c.mode);
        Rig rig(320, 240, 128, 128, IME_FMT_RGB, c.mode);
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        EXPECT_EQ(rig.g.dest_x, c.w);
        EXPECT_EQ(rig.g.dest_y, c.h);
        EXPECT_EQ(rig.g.out_width, c.w);
        EXPECT_EQ(rig.units.in, 320u * 3);
        EXPECT_EQ(rig.units.out, c.w * 3u);
    }
}

TEST(Scaler, WithNothingToResizeItLeavesTheChain) {
    struct Case {
        const char* what;
        int w, h, tw, th;
        std::uint8_t no_enlarge;
        bool leaves;
    };
    // In mode 3 the smaller ratio decides. 100 x 300 into 200 x 200 has ratios 2 and 0.67, so it
    // shrinks and no_enlarge does not matter. 100 x 100 into 100 x 101 has the smaller ratio 1 and
    // stays as it is. Leaving the chain is reported as a success with both units 0 and no state.
    const Case cases[] = {
        {"the target size already", 100, 100, 100, 100, 0, true},
        {"no enlarging", 100, 100, 200, 200, 1, true},
        {"enlarging", 100, 100, 200, 200, 0, false},
        {"no enlarging, but one edge shrinks", 100, 300, 200, 200, 1, false},
        {"a ratio that rounds back to the image size", 100, 100, 100, 101, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.w, c.h, c.tw, c.th, IME_FMT_RGB, 3);
        rig.params.no_enlarge = c.no_enlarge;
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        EXPECT_EQ(rig.units.in == 0 && rig.units.out == 0, c.leaves);
        EXPECT_EQ(rig.io.state == nullptr, c.leaves);
    }
}

TEST(Scaler, CreateRefusesBadArguments) {
    struct Case {
        const char* what;
        std::uint32_t method, format;
        int w, tw;
    };
    const Case cases[] = {
        {"method 2", 2, IME_FMT_RGB, 8, 4},
        {"method 3", 3, IME_FMT_RGB, 8, 4},
        {"two layouts", 1, IME_FMT_RGB | IME_FMT_GREY, 8, 4},
        {"no layout", 1, IME_FMT_ENCODED, 8, 4},
        {"a zero target", 1, IME_FMT_RGB, 8, 0},
        {"a zero image", 1, IME_FMT_RGB, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.w, 8, c.tw, 4, c.format);
        rig.params.method = c.method;
        EXPECT_EQ(rig.create().value, IME_REASON_BAD_ARGUMENT);
    }
    // The stage keeps its state in io, so a second create on the same io is refused rather than
    // replacing it.
    Rig twice(8, 8, 4, 4, IME_FMT_RGB);
    ASSERT_EQ(twice.create().step, IME_STEP_UNITS);
    EXPECT_EQ(twice.create().value, IME_REASON_BAD_ARGUMENT);
}

TEST(Scaler, FourColumnsToTwoTakeTheFirstAndTheLast) {
    Rig rig(4, 4, 2, 2, IME_FMT_RGB);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) rows.insert(rows.end(), {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), 7});
    rig.feed(rows);
    EXPECT_EQ(rig.run_frame(0, 0, 4, 4).step, IME_STEP_IMAGE);
    // The first and last source positions map to the first and last output ones: the step is (4 -
    // 1) / (2 - 1) = 3, giving positions 0 and 3. Pixels are picked, not averaged; each output
    // triple is row, column and 7 of one input pixel.
    EXPECT_EQ(rig.output(), (std::vector<std::uint8_t>{0, 0, 7, 0, 3, 7, 3, 0, 7, 3, 3, 7}));
    EXPECT_EQ(ime_stream_available(rig.io.in), 0u);
}

// Planes of a unit: value = plane * 64 + image row * 8 + column.
std::uint8_t v(int plane, int row, int col) { return static_cast<std::uint8_t>(plane * 64 + row * 8 + col); }

TEST(Scaler, PlanarLayoutsAreSampledPlaneByPlane) {
    // 4 x 4 to 2 x 2: columns and rows 0 and 3.
    struct Case {
        const char* what;
        std::uint32_t format;
        std::vector<std::uint8_t> in, out;
    };
    std::vector<Case> cases;
    {  // grey with alpha: grey row, alpha row
        Case c{"grey with alpha", IME_FMT_GREY | IME_FMT_ALPHA, {}, {}};
        for (int r = 0; r < 4; ++r)
            for (int p = 0; p < 2; ++p)
                for (int x = 0; x < 4; ++x) c.in.push_back(v(p, r, x));
        for (int r : {0, 3})
            for (int p = 0; p < 2; ++p)
                for (int x : {0, 3}) c.out.push_back(v(p, r, x));
        cases.push_back(c);
    }
    {  // 4:4:4: Y, Cb, Cr rows
        Case c{"YUV 4:4:4", IME_FMT_YUV444, {}, {}};
        for (int r = 0; r < 4; ++r)
            for (int p = 0; p < 3; ++p)
                for (int x = 0; x < 4; ++x) c.in.push_back(v(p, r, x));
        for (int r : {0, 3})
            for (int p = 0; p < 3; ++p)
                for (int x : {0, 3}) c.out.push_back(v(p, r, x));
        cases.push_back(c);
    }
    {  // 4:2:2: Y row, Cb and Cr of two columns; chroma column 0 of one
        Case c{"YUV 4:2:2", IME_FMT_YUV422, {}, {}};
        for (int r = 0; r < 4; ++r) {
            for (int x = 0; x < 4; ++x) c.in.push_back(v(0, r, x));
            for (int p = 1; p < 3; ++p)
                for (int x = 0; x < 2; ++x) c.in.push_back(v(p, r, x));
        }
        for (int r : {0, 3}) {
            for (int x : {0, 3}) c.out.push_back(v(0, r, x));
            // Two output columns share one chroma sample, and a single sample takes position 0,
            // not the last one as the luma row does.
            c.out.push_back(v(1, r, 0));
            c.out.push_back(v(2, r, 0));
        }
        cases.push_back(c);
    }
    {  // 4:2:0 with alpha: units of two rows Y0 Y1 Cb Cr A0 A1; the pair
       // takes Y and alpha of rows 0 and 3 and chroma of unit 1
        Case c{"YUV 4:2:0 with alpha", IME_FMT_YUV420 | IME_FMT_ALPHA, {}, {}};
        for (int u = 0; u < 2; ++u) {
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 4; ++x) c.in.push_back(v(0, 2 * u + r, x));
            for (int p = 1; p < 3; ++p)
                for (int x = 0; x < 2; ++x) c.in.push_back(v(p, u, x));
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 4; ++x) c.in.push_back(v(3, 2 * u + r, x));
        }
        for (int r : {0, 3})
            for (int x : {0, 3}) c.out.push_back(v(0, r, x));
        // The output's single chroma row comes from unit 1, the one that holds image row 3, the
        // later of the two luma rows: v(1, 1, 0) = 64 + 8 = 72.
        c.out.push_back(v(1, 1, 0));
        c.out.push_back(v(2, 1, 0));
        for (int r : {0, 3})
            for (int x : {0, 3}) c.out.push_back(v(3, r, x));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(4, 4, 2, 2, c.format);
        ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
        EXPECT_EQ(ime_stream_format(rig.io.out), c.format);
        // The input a few bytes at a time: the stage waits at any byte.
        IME_RESULT r = rig.run_frame(0, 0, 4, 4);
        // Steps of 5 bytes cut across the rows of 4 and 2 bytes, so the stage has to resume inside
        // a row and between planes. The first call has no input at all. If the input is used up
        // and the stage still wants more, the loop ends and the check for IME_STEP_IMAGE fails.
        for (std::size_t at = 0; r.step == IME_STEP_NEED_INPUT && at < c.in.size(); at += 5) {
            rig.feed(std::vector<std::uint8_t>(c.in.begin() + static_cast<std::ptrdiff_t>(at),
                                               c.in.begin() + static_cast<std::ptrdiff_t>(std::min(at + 5, c.in.size()))));
            r = ime_scale_stage_process(&rig.g, &rig.io);
        }
        EXPECT_EQ(r.step, IME_STEP_IMAGE);
        EXPECT_EQ(rig.output(), c.out);
    }
}

TEST(Scaler, AnOddWidthOf420IsHandledAsTheNextEvenOne) {
    Rig rig(101, 50, 50, 25, IME_FMT_YUV420, 0);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    // The width of 101 counts as 102, which gives 51 chroma samples; a unit is two luma rows and
    // one row each of Cb and Cr, 306 bytes.
    EXPECT_EQ(rig.units.in, 2u * (102 + 51));
    EXPECT_EQ(rig.units.out, 2u * (50 + 25));
}

TEST(Scaler, AFramesRectangleLandsOnTheScaledCanvas) {
    // A 200-wide canvas scaled to 100: column step 199 * 4096 / 99 = 8233;
    // column 25 is the first whose source position reaches 50.
    Rig rig(200, 100, 100, 50, IME_FMT_RGB | IME_FMT_ALPHA);
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    std::vector<std::uint8_t> canvas(200 * 100 * 4, 1);
    rig.feed(canvas);
    EXPECT_EQ(rig.run_frame(0, 0, 200, 100).step, IME_STEP_IMAGE);
    rig.output();
    // The next frame: 40 x 20 at 50, 30.
    std::vector<std::uint8_t> frame;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) frame.insert(frame.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
    rig.feed(frame);
    EXPECT_EQ(rig.run_frame(50, 30, 40, 20).step, IME_STEP_IMAGE);
    // The frame covers canvas columns 50 to 89. Output column 24 reads 24 * 8233 / 4096 = 48,
    // column 25 reads 50, column 44 reads 88 and column 45 reads 90, so columns 25 to 44 belong to
    // it, 20 in all. Rows work alike with a step of 99 * 4096 / 49 = 8275: rows 15 to 24 read 30
    // to 48, which makes 10.
    EXPECT_EQ(rig.g.x, 25);
    EXPECT_EQ(rig.g.y, 15);
    EXPECT_EQ(rig.g.out_width, 20);
    EXPECT_EQ(rig.g.out_height, 10);
    const std::vector<std::uint8_t> out = rig.output();
    ASSERT_EQ(out.size(), 20u * 10 * 4);
    // Output column 25 of the canvas takes canvas column 50, the frame's 0.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ime_stream_available(rig.io.in), 0u);
    // A frame larger than the first is refused.
    rig.g.x = rig.g.y = 0;
    // The first frame was 200 wide; one column more is enough for the refusal.
    rig.g.out_width = 201;
    rig.g.out_height = 10;
    EXPECT_EQ(ime_scale_stage_process(&rig.g, &rig.io).value, IME_REASON_BAD_ARGUMENT);
}

TEST(Scaler, LargeReductionsKeepTheirStep) {
    // 3000 columns to 10: a step of 299 * 4096 / 9 would not fit 16 bits.
    Rig rig(3000, 1, 10, 1, IME_FMT_GREY, 0);
    // A height of 1 on both sides also covers the edge where a step over the target size less one
    // would divide by zero.
    ASSERT_EQ(rig.create().step, IME_STEP_UNITS);
    std::vector<std::uint8_t> row(3000);
    for (int x = 0; x < 3000; ++x) row[x] = static_cast<std::uint8_t>(x / 12);
    rig.feed(row);
    EXPECT_EQ(rig.run_frame(0, 0, 3000, 1).step, IME_STEP_IMAGE);
    const std::vector<std::uint8_t> out = rig.output();
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[0], 0);
    // The step is 2999 * 4096 / 9 = 1364878, and nine of them lead to column 2998 because the
    // division rounds down. Dividing columns by 12 hides that: 2998 and 2999 both give 249, which
    // also fits a byte. Cut to 16 bits the step would be 54158 and the last output would read
    // column 119, giving 9.
    EXPECT_EQ(out[9], 2999 / 12);
}

}  // namespace

}  // namespace scale_test
