// The colour conversion stage on synthetic rows: the layouts it accepts and
// their units, and the pixels of its converters.
#include <gtest/gtest.h>

#include "ime_codecs.h"
#include "ime_convert.h"
#include "ime_heap.h"
#include "stage_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets source, destination and output to one size, so no scaling is implied. The stage lays out
// its rows from the output size, as the test of a new frame size shows.
IME_GLOBAL frame(int w, int h) {
    IME_GLOBAL g{};
    g.width = g.dest_x = static_cast<std::uint16_t>(w);
    g.height = g.dest_y = static_cast<std::uint16_t>(h);
    g.out_width = static_cast<std::int16_t>(w);
    g.out_height = static_cast<std::int16_t>(h);
    return g;
}

// Runs the stage alone over the rows given in one piece. Targets are 1 for 4:4:4, 2 for 4:2:2, 3
// for 4:2:0, 4 for grey and 5 for RGB. Alpha is 0 for an input without it, 1 to drop it and 2 to
// keep it.
stage_run::Output convert(std::uint32_t in_format, std::uint32_t target, std::uint32_t alpha, int w, int h,
                          const Bytes& rows) {
    IME_CONVERT_PARAMS params{target, alpha};
    return stage_run::run(ime_convert_stage_ops, &params, rows, 0, in_format, 0, frame(w, h));
}

// Calls create directly, since the units, the output format and the context have to be looked at
// before any row is processed.
TEST(ConvertLayout, UnitsRemovalsAndRefusals) {
    struct Case {
        const char* what;
        std::uint32_t in_format, target, alpha;
        int w, h;
        // in and out are the bytes of one unit on each side, and both are 0 when the stage is not
        // needed. format is the one expected on the output stream.
        std::uint32_t step, in, out, format;
    };
    const std::uint32_t kUnits = IME_STEP_UNITS, kFailed = IME_STEP_FAILED;
    // The first case traced: width 101 is padded to 102, so a unit is 2 x 102 luma bytes and 51
    // each of U and V, 306 in all, and it gives 2 x 101 x 3 = 606. RGB to 4:2:0 at width 11 takes
    // 2 x 33 = 66 bytes and gives 2 x 12 + 6 + 6 = 36. An alpha plane adds one byte a pixel: grey
    // of width 10 takes 20.
    const Case cases[] = {
        {"4:2:0 of 101 x 51 to RGB: two rows a unit, padded to 102", IME_FMT_YUV420, 5, 0, 101, 51, kUnits, 306, 606,
         IME_FMT_RGB},
        {"grey with alpha to RGB with alpha", IME_FMT_GREY | IME_FMT_ALPHA, 5, 2, 10, 3, kUnits, 20, 40,
         IME_FMT_RGB | IME_FMT_ALPHA},
        {"grey with alpha to RGB, the alpha dropped", IME_FMT_GREY | IME_FMT_ALPHA, 5, 1, 10, 3, kUnits, 20, 30,
         IME_FMT_RGB},
        {"RGB to 4:2:0 for the encoder", IME_FMT_RGB, 3, 0, 11, 5, kUnits, 66, 36, IME_FMT_YUV420},
        {"RGB to 4:2:2, odd width", IME_FMT_RGB, 2, 0, 5, 2, kUnits, 15, 12, IME_FMT_YUV422},
        {"RGB to grey", IME_FMT_RGB, 4, 0, 7, 2, kUnits, 21, 7, IME_FMT_GREY},
        {"4:4:4 to RGB", IME_FMT_YUV444, 5, 0, 7, 2, kUnits, 21, 21, IME_FMT_RGB},
        {"4:2:2 to RGB, odd width", IME_FMT_YUV422, 5, 0, 5, 2, kUnits, 12, 15, IME_FMT_RGB},
        {"4:2:0 to grey", IME_FMT_YUV420, 4, 0, 8, 4, kUnits, 24, 16, IME_FMT_GREY},
        {"packed 4:2:2 to planar 4:2:2", IME_FMT_YUV422_B, 2, 0, 8, 2, kUnits, 16, 16, IME_FMT_YUV422},
        {"packed 4:2:2 to RGB", IME_FMT_YUV422_B, 5, 0, 8, 2, kUnits, 16, 24, IME_FMT_RGB},
        {"4:4:4 to 4:4:4 dropping alpha", IME_FMT_YUV444 | IME_FMT_ALPHA, 1, 1, 4, 2, kUnits, 16, 12,
         IME_FMT_YUV444},
        {"RGB with alpha to RGB with alpha: removed", IME_FMT_RGB | IME_FMT_ALPHA, 5, 2, 4, 2, kUnits, 0, 0,
         IME_FMT_RGB | IME_FMT_ALPHA},
        {"grey to grey: removed", IME_FMT_GREY, 4, 0, 4, 2, kUnits, 0, 0, IME_FMT_GREY},
        {"RGB with alpha to RGB, dropping: no RGB converter", IME_FMT_RGB | IME_FMT_ALPHA, 5, 1, 4, 2, kFailed, 0, 0,
         0},
        {"a caller's pixmap", IME_FMT_RGB | IME_FMT_ALPHA | IME_FMT_CALLER_PIXMAP, 3, 2, 4, 2, kFailed, 0, 0, 0},
        {"a caller's 16-bit pixmap", IME_FMT_RAW16 | IME_FMT_CALLER_PIXMAP, 5, 0, 4, 2, kFailed, 0, 0, 0},
        {"4:2:0 of the second layout", IME_FMT_YUV420_B, 5, 0, 4, 2, kFailed, 0, 0, 0},
        {"alpha dropped from an input without it", IME_FMT_GREY, 5, 1, 4, 2, kFailed, 0, 0, 0},
        {"no alpha mode for an input with it", IME_FMT_GREY | IME_FMT_ALPHA, 5, 0, 4, 2, kFailed, 0, 0, 0},
        {"grey to 4:4:4", IME_FMT_GREY, 1, 0, 4, 2, kFailed, 0, 0, 0},
        {"packed 4:2:2 to 4:4:4", IME_FMT_YUV422_B, 1, 0, 4, 2, kFailed, 0, 0, 0},
        {"target 6", IME_FMT_RGB, 6, 0, 4, 2, kFailed, 0, 0, 0},
        {"alpha mode 3", IME_FMT_RGB | IME_FMT_ALPHA, 3, 3, 4, 2, kFailed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IME_MSGQ* queue = nullptr;
        IME_GLOBAL g = frame(c.w, c.h);
        g.messages = &queue;
        IME_STAGE_IO io{};
        ime_stream_new(&io.in, 64, 0, c.in_format);
        // The output stream starts with a format of its own, which create has to replace with the
        // one it settled on.
        ime_stream_new(&io.out, 0, 0, 0x3E2);
        IME_CONVERT_PARAMS params{c.target, c.alpha};
        const IME_RESULT r = ime_convert_stage_ops.create(&g, &params, &io);
        EXPECT_EQ(r.step, c.step);
        if (r.step == IME_STEP_UNITS) {
            // The units come in a heap block that the caller frees.
            const auto* units = reinterpret_cast<const IME_UNITS*>(r.value);
            EXPECT_EQ(units->in, c.in);
            EXPECT_EQ(units->out, c.out);
            EXPECT_EQ(ime_stream_format(io.out), c.format);
            EXPECT_EQ(io.state == nullptr, c.in == 0) << "a stage with nothing to do frees its context";
            ime_free(reinterpret_cast<void*>(r.value));
        } else {
            EXPECT_EQ(r.value, IME_REASON_BAD_ARGUMENT);
            // A refusal may come before or after the context is made. If there is one, it must be
            // marked as failed.
            if (io.state) {
                EXPECT_EQ(static_cast<IME_CONVERT_CTX*>(io.state)->state, IME_CONVERT_FAILED);
            }
        }
        // Called for each outcome, so destroy has to cope with a full context, a failed one and
        // none at all.
        ime_convert_stage_ops.destroy(&io);
        ime_stream_free(io.in);
        ime_stream_free(io.out);
    }
}

TEST(ConvertPixels, YuvAndRgbMeetAtTheirFormulas) {
    // Planar rows hold all Y, then all U, then all V. For the second pixel green is (1024 * 255 -
    // 731 * 127) >> 10 = 164, while red passes 255 and is clamped.
    EXPECT_EQ(convert(IME_FMT_YUV444, 5, 0, 2, 1, {128, 255, 128, 128, 128, 255}).bytes,
              (Bytes{128, 128, 128, 255, 164, 255}))
        << "Y 128 and U = V = 128 is grey; Y 255 with V 255 clamps red";
    EXPECT_EQ(convert(IME_FMT_RGB, 1, 0, 2, 1, {255, 255, 255, 0, 0, 0}).bytes, (Bytes{255, 0, 128, 128, 128, 128}))
        << "white and black";
    // Packed Y = 16 with U = V = 128: black in RGB, 0 in full range; 235
    // expands to 250, 240 to 255.
    EXPECT_EQ(convert(IME_FMT_YUV422_B, 5, 0, 2, 1, {16, 128, 16, 128}).bytes, (Bytes{0, 0, 0, 0, 0, 0}));
    // The packed order is Y, U, Y, V. The output gathers the four Y first, then U 100 and 110,
    // then V 150 and 160; only the luma is expanded.
    EXPECT_EQ(convert(IME_FMT_YUV422_B, 2, 0, 4, 1, {16, 100, 235, 150, 240, 110, 255, 160}).bytes,
              (Bytes{0, 250, 255, 255, 100, 110, 150, 160}));
    // RGB to 4:2:2: the pair keeps the chroma of its second pixel.
    const IME_YUV8 second = ime_rgb_to_yuv(200, 50, 50);
    // The first pixel is grey and the second reddish, so a chroma averaged over the pair would
    // differ from the one expected.
    const stage_run::Output pair = convert(IME_FMT_RGB, 2, 0, 2, 1, {10, 10, 10, 200, 50, 50});
    EXPECT_EQ(pair.bytes, (Bytes{ime_rgb_to_yuv(10, 10, 10).y, second.y, second.u, second.v}));
    // Grey with alpha to RGB with alpha.
    EXPECT_EQ(convert(IME_FMT_GREY | IME_FMT_ALPHA, 5, 2, 3, 1, {1, 2, 3, 4, 5, 6}).bytes,
              (Bytes{1, 1, 1, 4, 2, 2, 2, 5, 3, 3, 3, 6}));
}

TEST(ConvertPixels, A101By51Frame420ToRgbDropsThePadding) {
    const int w = 101, h = 51, u = 102;
    Bytes rows;
    // Real luma lies between 5 and 254 and padding is 1, so a padding byte that reaches the output
    // cannot pass for a pixel.
    auto luma = [](int x, int y) { return static_cast<std::uint8_t>(x < 101 && y < 51 ? (x * 2 + y * 3) % 250 + 5 : 1); };
    // 51 rows need 26 units of two rows, and the second row of the last unit is all padding.
    for (int pair = 0; pair < 26; ++pair) {
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < u; ++x) rows.push_back(luma(x, 2 * pair + r));
        // 51 bytes of U and 51 of V, all neutral, so each RGB channel equals the luma and checking
        // red is enough.
        rows.insert(rows.end(), u, 128);  // U then V
    }
    const stage_run::Output out = convert(IME_FMT_YUV420, 5, 0, w, h, rows);
    EXPECT_EQ(out.units.in, 306u);
    EXPECT_EQ(out.units.out, 606u);
    EXPECT_EQ(out.end.step, IME_STEP_IMAGE);
    // 26 units of 606 bytes would be 15,756. The padding row of 303 has to be cut, which leaves
    // 15,453.
    ASSERT_EQ(out.bytes.size(), 3u * w * h) << "51 rows of 101 pixels";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(out.bytes[3 * (y * w + x)], luma(x, y)) << x << ", " << y;
}

TEST(ConvertPixels, PlanarLayoutsResampleTheirChroma) {
    // 4:2:0 of 3 x 2 (padded to 4): Y rows, U (2), V (2).
    const Bytes yuv420 = {1, 2, 3, 9, 4, 5, 6, 9, 50, 60, 70, 80};
    EXPECT_EQ(convert(IME_FMT_YUV420, 1, 0, 3, 2, yuv420).bytes,
              (Bytes{1, 2, 3, 50, 50, 60, 70, 70, 80, 4, 5, 6, 50, 50, 60, 70, 70, 80}))
        << "to 4:4:4: each chroma sample twice, the padding column once";
    // Here the padding bytes 9 stay, because 4:2:2 also rounds the width up to 4.
    EXPECT_EQ(convert(IME_FMT_YUV420, 2, 0, 3, 2, yuv420).bytes,
              (Bytes{1, 2, 3, 9, 50, 60, 70, 80, 4, 5, 6, 9, 50, 60, 70, 80}))
        << "to 4:2:2: the same chroma for both rows";
    EXPECT_EQ(convert(IME_FMT_YUV420, 4, 0, 3, 2, yuv420).bytes, (Bytes{1, 2, 3, 4, 5, 6})) << "to grey";
    // 4:4:4 to 4:2:2: every second chroma sample; the padded Y repeats the last.
    EXPECT_EQ(convert(IME_FMT_YUV444, 2, 0, 3, 1, {1, 2, 3, 10, 11, 12, 20, 21, 22}).bytes,
              (Bytes{1, 2, 3, 3, 10, 12, 20, 22}));
    // 4:2:2 to 4:2:0: both rows' Y, the first row's chroma.
    EXPECT_EQ(convert(IME_FMT_YUV422, 3, 0, 2, 2, {1, 2, 10, 20, 3, 4, 11, 21}).bytes,
              (Bytes{1, 2, 3, 4, 10, 20}));
    // 4:4:4 with alpha to grey with alpha.
    EXPECT_EQ(convert(IME_FMT_YUV444 | IME_FMT_ALPHA, 4, 2, 2, 1, {1, 2, 10, 11, 20, 21, 7, 8}).bytes,
              (Bytes{1, 2, 7, 8}));
}

TEST(ConvertPixels, OddHeightsInto420TakeTheLastTwoRows) {
    // Grey RGB rows of value 10, 20, 30: the units are rows 0 and 1, then 1
    // and 2.
    const Bytes rgb = {10, 10, 10, 20, 20, 20, 30, 30, 30};
    // With three rows the second unit cannot start at row 2, as it would lack a partner, so it
    // steps back and reads row 1 again.
    const stage_run::Output three = convert(IME_FMT_RGB, 3, 0, 1, 3, rgb);
    EXPECT_EQ(three.end.step, IME_STEP_IMAGE);
    // A unit of width 1, padded to 2: two Y rows of 2, U and V.
    ASSERT_EQ(three.bytes.size(), 12u);
    // Bytes 4, 5, 10 and 11 are the U and V of the two units and are left out.
    const Bytes ys = {three.bytes[0], three.bytes[1], three.bytes[2], three.bytes[3],
                      three.bytes[6], three.bytes[7], three.bytes[8], three.bytes[9]};
    EXPECT_EQ(ys, (Bytes{10, 10, 20, 20, 20, 20, 30, 30}));
    // One row is read twice.
    const stage_run::Output one = convert(IME_FMT_RGB, 3, 0, 2, 1, {10, 10, 10, 90, 90, 90});
    EXPECT_EQ(one.end.step, IME_STEP_IMAGE);
    ASSERT_EQ(one.bytes.size(), 6u);
    EXPECT_EQ(one.bytes[0], one.bytes[2]);
    EXPECT_EQ(one.bytes[1], one.bytes[3]);
}

// Walks one context through two frames and the end of input by calling process directly. The order
// of the calls is what is tested.
TEST(ConvertStage, EachFrameStartsAgainAndANewSizeIsLaidOut) {
    IME_MSGQ* queue = nullptr;
    IME_GLOBAL g = frame(4, 1);
    g.messages = &queue;
    IME_STAGE_IO io{};
    ime_stream_new(&io.in, 64, 0, IME_FMT_GREY);
    ime_stream_new(&io.out, 64, 0, 0);
    IME_CONVERT_PARAMS params{5, 0};
    IME_RESULT r = ime_convert_stage_ops.create(&g, &params, &io);
    ASSERT_EQ(r.step, IME_STEP_UNITS);
    ime_free(reinterpret_cast<void*>(r.value));
    const Bytes row = {1, 2, 3, 4};
    ime_stream_write(io.in, row.data(), 4);
    // The frame is one row high, so four bytes complete it.
    EXPECT_EQ(ime_convert_stage_ops.process(&g, &io).step, IME_STEP_IMAGE);
    // The next frame is 6 wide: laid out again.
    g.out_width = 6;
    // The changed width is noticed at the start of the next frame, and the call returns new units
    // in place of pixels.
    r = ime_convert_stage_ops.process(&g, &io);
    ASSERT_EQ(r.step, IME_STEP_UNITS);
    EXPECT_EQ(reinterpret_cast<IME_UNITS*>(r.value)->in, 6u);
    EXPECT_EQ(reinterpret_cast<IME_UNITS*>(r.value)->out, 18u);
    ime_free(reinterpret_cast<void*>(r.value));
    // The layout is settled now, so the same call goes on to ask for rows.
    EXPECT_EQ(ime_convert_stage_ops.process(&g, &io).step, IME_STEP_NEED_INPUT);
    // A frame whose input has ended before it started: the stage is done.
    const Bytes six = {1, 2, 3, 4, 5, 6};
    ime_stream_write(io.in, six.data(), 6);
    // Takes the first frame's 12 bytes out of the output stream before the second frame is
    // written.
    ime_stream_read(io.out, ime_stream_available(io.out));
    EXPECT_EQ(ime_convert_stage_ops.process(&g, &io).step, IME_STEP_IMAGE);
    // Between frames this flag turns the request for input into the end of the stage.
    g.input_ended = 1;
    EXPECT_EQ(ime_convert_stage_ops.process(&g, &io).step, IME_STEP_ENDED);
    ime_convert_stage_ops.destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
}

}  // namespace
