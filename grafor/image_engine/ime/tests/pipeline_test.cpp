// The session's planning arithmetic: link sizes, format negotiation, the
// conversion's parameters and the reduced-size JPEG decoding.
#include <gtest/gtest.h>

#include "ime_stage.h"

namespace pipeline_test {

namespace {

TEST(LinkSize, TheLargestCommonMultipleWithin4096OrTheUnitsThemselves) {
    struct Case {
        std::uint32_t producer, consumer, size, full;
        std::uint32_t step, reason;
    };
    // 3 and 4 have the common multiple 12, and 341 * 12 = 4092 is the last within 4096. Past that
    // limit the larger unit serves if the other divides it, else the sum, 5000 + 3000 = 8000. In
    // each accepted row full is the size less one consumer unit: 4092 - 4 = 4088. A 32-bit sum of
    // 0xFFFFFFFF and 3 would wrap to 2 and look small enough.
    const Case cases[] = {
        {3, 4, 4092, 4088, 1, 0},
        {4096, 4096, 4096, 0, 1, 0},
        {5000, 3000, 8000, 5000, 1, 0},
        {400, 400, 4000, 3600, 1, 0},
        {256, 160, 3840, 3680, 1, 0},
        {14400, 240, 14400, 14160, 1, 0},  // a consumer unit that divides the producer's
        {240, 14400, 14400, 0, 1, 0},
        {2000, 3000, 5000, 2000, 1, 0},    // neither divides: their sum
        {1000, 1500, 3000, 1500, 1, 0},    // a common multiple within 4096
        {30000, 50000, 0, 0, 0, IME_REASON_TOO_LARGE},
        {70001, 1, 0, 0, 0, IME_REASON_TOO_LARGE},
        {0xFFFFFFFFu, 3, 0, 0, 0, IME_REASON_TOO_LARGE},  // no wrap in the sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.producer << " -> " << c.consumer);
        std::uint32_t size = 0, full = 0;
        const IME_RESULT r = ime_link_size(c.producer, c.consumer, &size, &full);
        EXPECT_EQ(r.step, c.step);
        if (!c.step) {
            EXPECT_EQ(r.value, c.reason);
            continue;
        }
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(full, c.full);
    }
}

TEST(Negotiation, AConversionGoesWhereFormatsDoNotMeet) {
    struct Case {
        const char* what;
        std::uint32_t have, accept;
        std::uint32_t step, reason;
        bool convert;
    };
    // Sharing a layout is not enough to go without a conversion: 0x202 into 0x2 would lose the
    // alpha bit 0x200, and the extra bit 0x100000 forces one even where 0x202 meets 0x202. Sharing
    // only the alpha bit counts as no common format. Bit 0x80000 makes the encoder impossible
    // where plain 0x2 is merely converted.
    const Case cases[] = {
        {"RGB with alpha into the output", 0x202, 0x202, 1, 0, false},
        {"RGB into the output", 0x2, 0x202, 1, 0, false},
        {"RGB with alpha into the scaler", 0x202, 0x203E2, 1, 0, false},
        {"YUV 4:2:0 into the output", 0x80, 0x202, 1, 0, true},
        {"alpha lost", 0x202, 0x2, 1, 0, true},
        {"a caller's pixmap", 0x100202, 0x202, 1, 0, true},
        {"nothing accepted", 0x202, 0x200, 0, IME_REASON_NO_COMMON_FORMAT, false},
        {"tag 2 = 4 leaves nothing", 0x202, 0x203 & 0, 0, IME_REASON_NO_COMMON_FORMAT, false},
        {"bottom-up rows into the JPEG encoder", 0x80002, 0x401E0, 0, IME_REASON_IMPOSSIBLE, false},
        {"top-down RGB into the JPEG encoder", 0x2, 0x401E0, 1, 0, true},
        {"top-down YUV into the JPEG encoder", 0x80, 0x401E0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
        bool convert = !c.convert;
        const IME_RESULT r = ime_formats_negotiate(c.have, c.accept, &convert);
        EXPECT_EQ(r.step, c.step);
        if (c.step)
            EXPECT_EQ(convert, c.convert);
        else
            EXPECT_EQ(r.value, c.reason);
    }
}

TEST(Negotiation, TheConversionsTargetAndAlphaMode) {
    struct Case {
        std::uint32_t fin, fout, target, alpha;
    };
    // The target follows the output's layout bit: 0x20, 0x40, 0x80 and 0x100 give 1 to 4, and 0x2
    // gives 5. The alpha mode is 0 for input without bit 0x200, 1 if the output drops the alpha
    // and 2 if it keeps it.
    const Case cases[] = {
        {0x80, 0x202, 5, 0},     {0x4000, 0x40, 2, 0},  {0x4000, 0x2, 5, 0},  {0x8000, 0x80, 3, 0},
        {0x2000, 0x100, 4, 0},   {0x2000, 0x2, 5, 0},   {0x100, 0x80, 3, 0},  {0x100, 0x40, 2, 0},
        {0x100, 0x20, 1, 0},     {0x302, 0x202, 5, 2},  {0x302, 0x2, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fin << " -> " << c.fout);
        IME_CONVERT_PARAMS p{};
        ASSERT_EQ(ime_convert_params_choose(c.fin, c.fout, &p).step, 1u);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.alpha_mode, c.alpha);
    }
    IME_CONVERT_PARAMS p{};
    const IME_RESULT none = ime_convert_params_choose(0x4000, 0x100, &p);
    EXPECT_EQ(none.step, 0u);
    EXPECT_EQ(none.value, IME_REASON_IMPOSSIBLE);
}

TEST(JpegPrescale, HalvesWhileBothEdgesStayAtTheTarget) {
    struct Case {
        std::uint16_t w, h, dx, dy;
        std::int16_t ow, oh;
        std::uint32_t reduction;
    };
    // 1600 x 1200 halves to 800 x 600, 400 x 300 and 200 x 150; another step would give 100 x 75,
    // below 128. An edge equal to the target still counts, as 512 x 384 shows. With no halving the
    // reduction is 0, not 1.
    const Case cases[] = {
        {1600, 1200, 128, 128, 200, 150, 8},
        {500, 400, 128, 128, 250, 200, 2},
        {100, 80, 128, 128, 100, 80, 0},
        {4000, 3000, 100, 100, 250, 186, 8},  // four halvings decode at 1/8
        {1024, 768, 512, 384, 512, 384, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        IME_JPEG_PARAMS params{1, 0, 0, 0};
        IME_STAGE stage{};
        stage.type = IME_STAGE_JPEG;
        stage.params = &params;
        IME_GLOBAL g{};
        g.width = c.w;
        g.height = c.h;
        g.dest_x = c.dx;
        g.dest_y = c.dy;
        ASSERT_EQ(ime_jpeg_prescale(&stage, &g).step, 1u);
        EXPECT_EQ(g.out_width, c.ow);
        EXPECT_EQ(g.out_height, c.oh);
        EXPECT_EQ(params.reduction, c.reduction);
    }
}

TEST(JpegPrescale, ATargetWithAZeroEdgeIsRefused) {
    IME_JPEG_PARAMS params{1, 0, 0, 0};
    IME_STAGE stage{};
    stage.params = &params;
    IME_GLOBAL g{};
    g.width = 640;
    g.height = 480;
    // One zero edge is enough for the refusal. Halving could never take an edge below 0, so such a
    // target would put no limit on it.
    g.dest_x = 0;
    g.dest_y = 100;
    const IME_RESULT r = ime_jpeg_prescale(&stage, &g);
    EXPECT_EQ(r.step, 0u);
    EXPECT_EQ(r.value, IME_REASON_BAD_ARGUMENT);
}

}  // namespace

}  // namespace pipeline_test
