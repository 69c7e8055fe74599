// The ordered dither of 1-bit GIF frames: the threshold matrix, the
// luminance table with the transparent colour white, the stretch over the
// frame's histogram, and whole frames drawn at 1 bit.
#include <bitset>
#include <cstring>
#include <vector>

#include "gif_test_support.h"
#include "layout_fixture.h"
#include "rz_image_dither.h"

namespace dither_test {

namespace {

using gt::Bytes;

class Dither : public lt::LayoutTest {
protected:
    void SetUp() override {
        lt::LayoutTest::SetUp();
        gt::MakeCapturing(tree_.dc, &capture_, &depth_);
    }
    // The 1-bit picture of a one-frame file at 1 bit.
    Bytes Draw1(const Bytes& file) {
        RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
        EXPECT_NE(gif, nullptr);
        if (!gif) return {};
        const RZ_GDI_Rectangle_t at{0, 0, 0, 0};
        EXPECT_EQ(RZ_Image_AbstractImage_Draw(&gif->super, dc(), &at), RZ_STAT_SUCCESS);
        EXPECT_EQ(capture_.bits, 1);
        RZ_Object_Delete(gif);
        return capture_.pixels;
    }
    static bool Bit(const Bytes& picture, int width, int x, int y) {
        return picture.at(static_cast<std::size_t>(y) * ((width + 7) / 8) + x / 8) & (0x80 >> (x & 7));
    }
    gt::Capture capture_;
    RZ_Uint8 depth_ = 1;
};

TEST_F(Dither, TheThresholdsAreTheTransposedBayerMatrixTimesFour) {
    const RZ_Uint8 firstRow[8] = {0, 192, 48, 240, 12, 204, 60, 252};
    EXPECT_EQ(std::memcmp(RZ_GIF_DitherThresholds[0], firstRow, 8), 0);
    std::vector<int> seen(256, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(RZ_GIF_DitherThresholds[r][c], gt::Threshold(r, c)) << r << "," << c;
            ++seen[RZ_GIF_DitherThresholds[r][c]];
        }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(seen[v], v % 4 == 0 ? 1 : 0) << v;
    // Luminance 0 is always black, 255 always white.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(RZ_GIF_DitherPixel(0, static_cast<RZ_Uint16>(r), static_cast<RZ_Uint16>(c)), 0);
            EXPECT_EQ(RZ_GIF_DitherPixel(255, static_cast<RZ_Uint16>(r), static_cast<RZ_Uint16>(c)), 1);
        }
}

TEST_F(Dither, TheStretch) {
    RZ_GIF_DecoderState_t s{};
    s.frameWidth = 10;
    s.frameHeight = 10;  // the clip is 1
    s.globalTableSize = 1;  // four entries stretched
    struct Case {
        std::vector<std::pair<int, int>> histogram;  // luminance, count
        std::vector<int> before, after;
    } cases[] = {
        // One value: low and high meet twice, nothing changes.
        {{{128, 100}}, {128, 10, 200, 255}, {128, 10, 200, 255}},
        // Black and white.
        {{{0, 50}, {255, 50}}, {0, 255, 128, 7}, {0, 254, 127, 6}},
        // The 1 % at each end saturates.
        {{{10, 1}, {50, 49}, {150, 49}, {250, 1}}, {10, 50, 100, 250}, {0, 0, 127, 255}},
        // Two values within the clip of each other's end: the second round
        // with clip 0 decides.
        {{{100, 1}, {120, 99}}, {100, 120, 110, 130}, {0, 254, 127, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.histogram));
        RZ_Uint32 h[256] = {0};
        for (auto [v, n] : c.histogram) h[v] = static_cast<RZ_Uint32>(n);
        RZ_Uint8 lum[256] = {0};
        for (std::size_t i = 0; i < c.before.size(); ++i) lum[i] = static_cast<RZ_Uint8>(c.before[i]);
        lum[4] = 99;  // past the stretched entries
        RZ_GIF_StretchLuminance(&s, h, lum, 5);
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(lum[i], c.after[i]) << "entry " << i;
        EXPECT_EQ(lum[4], 99);
    }
}

TEST_F(Dither, TheLuminanceTableHasTheTransparentColourWhite) {
    const RZ_Uint8 palette[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    RZ_GIF_DecoderState_t s{};
    s.palette = palette;
    s.paletteSize = 9;
    RZ_Uint8 lum[256];
    RZ_Uint16 entries = 0;
    ASSERT_EQ(RZ_GIF_MakeLuminanceTable(&s, lum, &entries), RZ_STAT_SUCCESS);
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(lum[0], 76);
    EXPECT_EQ(lum[1], 149);
    EXPECT_EQ(lum[2], 29);
    EXPECT_EQ(lum[3], 76);  // past the palette: the first entry
    s.transparency = 1;
    s.transparentIndex = 1;
    ASSERT_EQ(RZ_GIF_MakeLuminanceTable(&s, lum, &entries), RZ_STAT_SUCCESS);
    EXPECT_EQ(lum[1], 255);
    s.transparentIndex = 3;  // past the palette: no entry changes
    ASSERT_EQ(RZ_GIF_MakeLuminanceTable(&s, lum, &entries), RZ_STAT_SUCCESS);
    EXPECT_EQ(lum[3], 76);
    s.palette = nullptr;
    EXPECT_EQ(RZ_GIF_MakeLuminanceTable(&s, lum, &entries), RZ_STAT_FAILURE);
}

TEST_F(Dither, OneGreyLightsHalfTheCells) {
    const Bytes file =
        gt::OneFrameFile(8, 8, 0, {128, 128, 128, 0, 0, 0}, 0, 0, 8, 8, gt::LiteralStream(2, Bytes(64, 0)));
    const Bytes picture = Draw1(file);
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Bit(picture, 8, x, y), RZ_GIF_DitherThresholds[y][x] < 128) << x << "," << y;
            lit += Bit(picture, 8, x, y);
        }
    EXPECT_EQ(lit, 32);
}

TEST_F(Dither, BlackAndWhiteStayUndithered) {
    Bytes pixels(20 * 9);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 / 3) % 2);
    const Bytes file = gt::OneFrameFile(20, 9, 0, {0, 0, 0, 255, 255, 255}, 0, 0, 20, 9, gt::LiteralStream(2, pixels));
    const Bytes picture = Draw1(file);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(Bit(picture, 20, x, y), pixels[y * 20 + x] == 1) << x << "," << y;
}

TEST_F(Dither, TheTransparentColourCountsWhiteInTheHistogram) {
    // 50 black, 2 grey (100), 48 transparent of a black palette colour in
    // a 10 x 10 frame: counted white, high is 255 and grey becomes 99; were
    // they counted black, grey would be the top and turn white.
    Bytes pixels(100, 0);
    pixels[0] = pixels[1] = 1;
    for (int i = 52; i < 100; ++i) pixels[i] = 2;
    Bytes file = gt::OneFrameFile(10, 10, 1, {0, 0, 0, 100, 100, 100, 0, 0, 0}, 0, 0, 10, 10,
                                  gt::LiteralStream(2, pixels));
    // A graphic control with index 2 transparent before the image.
    const std::size_t descriptor = 13 + 12;
    ASSERT_EQ(file.at(descriptor), 0x2C);
    const Bytes control{0x21, 0xF9, 4, 0x01, 0, 0, 2, 0};
    file.insert(file.begin() + static_cast<long>(descriptor), control.begin(), control.end());
    const Bytes picture = Draw1(file);
    EXPECT_TRUE(Bit(picture, 10, 0, 0));   // 0 < 99
    EXPECT_FALSE(Bit(picture, 10, 1, 0));  // 192 >= 99
    EXPECT_FALSE(Bit(picture, 10, 2, 0));  // black
    EXPECT_TRUE(Bit(picture, 10, 9, 9));   // transparent: white as made
}

}  // namespace

}  // namespace dither_test
