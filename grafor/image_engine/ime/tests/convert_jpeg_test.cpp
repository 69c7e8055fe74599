// The colour conversion fed by the JPEG decoder: the YUV and grey rows of
// files libjpeg-turbo writes, as the decoder stage hands them on, become the
// RGB pixels that libjpeg-turbo's raw planes give through the JFIF formulas.
#include <gtest/gtest.h>

#include "engine_run.h"
#include "ime_codecs.h"
#include "jpeg_oracle.h"
#include "stage_run.h"

namespace {

using jpeg_test::Bytes;

// The sum is in units of 1/1024. Negative sums are caught before the shift, and the shift
// truncates without rounding: 1024 * 200 + 1436 * 100 = 348400 gives 340, which becomes 255.
std::uint8_t clamp(int sum) { return static_cast<std::uint8_t>(sum < 0 ? 0 : (sum >> 10) > 255 ? 255 : sum >> 10); }

TEST(ConvertJpegRows, DecodedRowsBecomeTheRgbOfTheRawPlanes) {
    struct Case {
        const char* what;
        // h and v are the sampling factors of the first component, so 2 and 2 make 4:2:0, and 2
        // and 1 make 4:2:2.
        int width, height, components, h, v;
        std::uint32_t format;
    };
    const Case cases[] = {
        {"4:2:0, odd width and height", 61, 35, 3, 2, 2, IME_FMT_YUV420},
        {"4:2:2", 40, 17, 3, 2, 1, IME_FMT_YUV422},
        {"4:4:4", 23, 9, 3, 1, 1, IME_FMT_YUV444},
        {"grey", 30, 11, 1, 1, 1, IME_FMT_GREY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jpeg_test::EncodeOptions o;
        o.components = c.components;
        o.h[0] = c.h;
        o.v[0] = c.v;
        const Bytes file = jpeg_test::encode(jpeg_test::make_picture(c.width, c.height, c.components, 9), c.width,
                                             c.height, o);
        IME_JPEG_PARAMS jpeg{1, 0, 0, 0};
        const stage_run::Output rows = stage_run::run(*ime_stage_table[IME_STAGE_JPEG], &jpeg, file, 1024);
        ASSERT_EQ(rows.end.step, IME_STEP_IMAGE) << rows.end.value;
        EXPECT_EQ(rows.format, c.format);
        IME_CONVERT_PARAMS rgb{5, 0};
        // The decoder's own format and global are passed on, so the converter works from what the
        // decoder reported and not from values set by the test.
        const stage_run::Output out =
            stage_run::run(ime_convert_stage_ops, &rgb, rows.bytes, 0, rows.format, 0, rows.global);
        ASSERT_EQ(out.end.step, IME_STEP_IMAGE);
        // Exactly the picture's size: 61 x 35 gives 6405 bytes, so the padding of odd sizes must
        // be gone.
        ASSERT_EQ(out.bytes.size(), 3u * c.width * c.height);

        // Through the engine, every pixel of the bitmap is written.
        for (std::size_t chunk : {std::size_t{1024}, std::size_t{1}}) {
            const engine_run::Run run = engine_run::decode(file, chunk, c.width, c.height, 9, 0, IME_SRC_DETECT);
            ASSERT_EQ(run.end.step, IME_STEP_ENDED) << run.end.value;
            ASSERT_EQ(run.frames.size(), 1u);
            // The top four bits are set in a pixel that was written.
            for (std::uint16_t p : run.frames[0]) ASSERT_EQ(p & 0xF000, 0xF000);
        }

        const jpeg_test::RawImage raw = jpeg_test::decode_raw(file, 1);
        // How many pixels share a chroma sample each way. Grey has no chroma planes.
        const int hmax = c.components == 3 ? c.h : 1, vmax = c.components == 3 ? c.v : 1;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int l = 1024 * raw.planes[0].row(y)[x];
                // Left at 0 for grey, which makes all three channels equal to the luma.
                int cb = 0, cr = 0;
                if (c.components == 3) {
                    // The nearest sample is taken, with no smoothing between samples: in 4:2:0,
                    // pixel (5, 3) uses chroma (2, 1).
                    cb = raw.planes[1].row(y / vmax)[x / hmax] - 128;
                    cr = raw.planes[2].row(y / vmax)[x / hmax] - 128;
                }
                const std::uint8_t* p = out.bytes.data() + 3 * (y * c.width + x);
                // Over 1024 the factors are 1.402 for red, 0.344 and 0.714 for green, and 1.772
                // for blue. The match is exact, so the converter must truncate as clamp does.
                ASSERT_EQ(p[0], clamp(l + 1436 * cr)) << x << ", " << y;
                ASSERT_EQ(p[1], clamp(l - 352 * cb - 731 * cr)) << x << ", " << y;
                ASSERT_EQ(p[2], clamp(l + 1814 * cb)) << x << ", " << y;
            }
        }
    }
}

}  // namespace
