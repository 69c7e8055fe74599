// The GIF image: the screen, descriptor and graphic control limits, the
// pre-scan's animation facts, interlaced row order, frames without a graphic
// control composed by one Draw, broken data (built-in image 5 and a stopped
// animation), and a corpus written by giflib and by hand whose every Draw
// and Advance gives the frame composed from giflib's rasters by the same
// rules, at 8 bits (RGB 3-3-2) and at 1 bit (the test's own dither); the
// animation stepped on its browser timer.
#include <cstring>
#include <string>
#include <vector>

#include "rz_image_factory.h"
#include "rz_image_simple.h"
#include "rzx_mem_ujx.h"
#include "gdi.h"
#include "gif_test_support.h"
#include "layout_fixture.h"
#include "rz_image_dither.h"
#include "rz_system_timer_ujx.h"

namespace gif_test {

namespace {

using gt::Bytes;
using namespace gif_corpus;

using gt::Controlled;
using gt::GlobalSizeField;
using gt::Named;

// The capturing device context records what the last draw handed it in capture_. It was given the
// address of depth_, so a test changes the screen depth for its next draw just by assigning
// depth_.
class GifImage : public lt::LayoutTest {
protected:
    void SetUp() override {
        lt::LayoutTest::SetUp();
        // The base set-up must run first, as it prepares the tree whose device context is changed
        // here.
        gt::MakeCapturing(tree_.dc, &capture_, &depth_);
    }
    RZ_Image_AbstractImage_t* Image(RZ_ImageCH_GIF_t* gif) { return &gif->super; }
    // Draws at (7, 9).
    RZ_Status_t Draw(RZ_ImageCH_GIF_t* gif) {
        // The size of 100 x 100 matches none of the pictures; a draw is expected to use only the
        // corner.
        const RZ_GDI_Rectangle_t at{7, 9, 100, 100};
        return RZ_Image_AbstractImage_Draw(Image(gif), dc(), &at);
    }
    // Compares against the built-in picture's own bytes, so a change to that picture needs no
    // change here. The 24 is 12 rows of 2 bytes and must follow if its size changes. Reset
    // capture_ before drawing when an earlier draw may have left the same picture in it.
    bool DrewBroken() const {
        const auto* broken = reinterpret_cast<const RZ_Image_Simple_t*>(
            RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_BROKEN));
        return capture_.width == broken->width && capture_.height == broken->height && capture_.bits == 1 &&
               capture_.pixels == Bytes(broken->data, broken->data + 24);
    }
    // The frame buffer now.
    Bytes Buffer(RZ_ImageCH_GIF_t* gif) {
        // Call only after a draw or advance that succeeded: after a failed allocation the frame
        // buffer is null.
        const RZ_GIF_DecoderState_t* s = gif->state;
        const std::size_t bytes =
            (s->bufferBits == 1 ? (s->screenWidth + 7u) / 8u : s->screenWidth) * std::size_t{s->screenHeight};
        // At 1 bit rows are padded to whole bytes: 13 x 5 takes 2 * 5 = 10 bytes, against 13 * 5 =
        // 65 at 8 bits.
        return Bytes(s->frameBuffer, s->frameBuffer + bytes);
    }
    gt::Capture capture_;
    RZ_Uint8 depth_ = 8;
};

// ---- Limits and facts ----

TEST_F(GifImage, ScreenAndImageDescriptorLimits) {
    // Pairs on either side of each limit: a side of 32766 is accepted and 32767 refused; left 3
    // with width 7 ends exactly at the screen's 10, while width 8 reaches 11 and is refused. Zero
    // sides are refused for the screen and for the frame's width.
    struct Case {
        int screenWidth, screenHeight, left, width;
        bool made;
    } cases[] = {
        {0, 10, 0, 1, false},       {32767, 10, 0, 1, false}, {32766, 1, 0, 1, true},
        {10, 0, 0, 1, false},       {10, 32767, 0, 1, false}, {10, 10, 3, 7, true},
        {10, 10, 3, 8, false},      {10, 10, 0, 11, false},   {10, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) + " at " +
                     std::to_string(c.left) + " width " + std::to_string(c.width));
        // One row of pixels as wide as the frame, so in the refused cases the descriptor is at
        // fault and not a stream of the wrong length.
        const Bytes file = gt::OneFrameFile(c.screenWidth, c.screenHeight, 0, {0, 0, 0, 255, 255, 255}, c.left, 0,
                                            c.width, 1, gt::LiteralStream(2, Bytes(c.width, 1)));
        RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
        EXPECT_EQ(gif != nullptr, c.made);
        if (gif) RZ_Object_Delete(gif);
    }
}

TEST_F(GifImage, DelaysLoopCountsAndAnimation) {
    // File delays are in hundredths of a second and the expected ones in milliseconds, held
    // between 350 and 65535: 10 is 100, raised to 350; 50 is 500; 7000 would be 70000 and is cut
    // to 65535. Nothing has been drawn yet, and the expected figure is that of the last frame in
    // each animated row. A single frame, or frames without a graphic control, give 0 with no
    // minimum applied.
    struct Case {
        std::vector<int> delays;  // -1: no graphic control
        // A stored count of 0 means repeat for ever and is reported as -1, the same as no block at
        // all. A count is reported even for a single frame that is not animated.
        int loops;                // -1: no NETSCAPE block
        bool animated;
        int delay;
        int loopCount;
    } cases[] = {
        {{10}, 5, false, 0, 5},        {{10, 10}, -1, true, 350, -1}, {{50, 50}, 0, true, 500, -1},
        {{10, 50}, 2, true, 500, 2},   {{0, 34}, 1, true, 350, 1},    {{-1, -1}, -1, true, 0, -1},
        {{36, 7000}, 3, true, 65535, 3},
    };
    for (const Case& c : cases) {
        Recipe r = recipe(true, 8, 8, 4, 1, {});
        for (int d : c.delays) r.frames.push_back(d < 0 ? frame(0, 0, 8, 8, 4, 1) : Controlled(frame(0, 0, 8, 8, 4, 1), 0, d));
        r.loops = c.loops;
        SCOPED_TRACE(testing::PrintToString(c.delays) + " loops " + std::to_string(c.loops));
        RZ_ImageCH_GIF_t* gif = gt::NewGif(encode(r));
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(RZ_Image_AbstractImage_CallIsAnimated(Image(gif)), c.animated);
        EXPECT_EQ(RZ_Image_AbstractImage_CallGetDelay(Image(gif)), c.delay);
        EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)), c.loopCount);
        RZ_Image_Size_t size{};
        EXPECT_EQ(RZ_Image_AbstractImage_GetSize(Image(gif), &size), RZ_STAT_SUCCESS);
        EXPECT_EQ(size.width, 8);
        EXPECT_EQ(size.height, 8);
        // The recipe has only four colours; the depth reported is still 8.
        EXPECT_EQ(size.depth, 8u);
        RZ_Object_Delete(gif);
    }
}

TEST_F(GifImage, InterlacedRowOrder) {
    struct Case {
        // The passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd
        // from 1. Ten rows give 0 8, then 4, then 2 6, then 1 3 5 7 9. In shorter pictures a pass
        // that starts past the last row is empty: four rows skip the second.
        RZ_Uint16 height;
        std::vector<RZ_Uint16> decodedToOutput;
    } cases[] = {
        {1, {0}}, {2, {0, 1}}, {4, {0, 2, 1, 3}}, {5, {0, 4, 2, 1, 3}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const Case& c : cases) {
        std::vector<RZ_Uint16> rows(c.height);
        // Entry i receives the screen row for the i-th row decoded.
        RZ_GIF_MakeRowTable(c.height, true, rows.data());
        EXPECT_EQ(rows, c.decodedToOutput) << c.height << " rows";
    }
    std::vector<RZ_Uint16> rows(3);
    RZ_GIF_MakeRowTable(3, false, rows.data());
    EXPECT_EQ(rows, (std::vector<RZ_Uint16>{0, 1, 2}));
}

TEST_F(GifImage, MissingOrCutDataMakesNoImage) {
    EXPECT_EQ(gt::NewGif({}), nullptr);
    // The data is taken and freed with the failed image.
    RZ_Buffer body{6, 6, static_cast<std::uint8_t*>(RZ_Mem_Malloc(6))};
    std::memcpy(body.data, "GIF89a", 6);
    const RZ_Uint16 type = 0x1D;
    EXPECT_EQ(RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, type, &body, nullptr), nullptr);
    EXPECT_EQ(body.data, nullptr);
    EXPECT_EQ(body.length, 0u);
    const Bytes file = encode(recipe(true, 20, 10, 4, 3, {frame(0, 0, 20, 10, 4, 3)}));
    // The header and screen descriptor take 13 bytes and the four-colour palette 12 more. The cuts
    // fall after the signature, one byte short of the 13, inside the palette, and near the end;
    // even losing just the last byte means no image.
    for (std::size_t n : {std::size_t{6}, std::size_t{12}, std::size_t{20}, file.size() - 3, file.size() - 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(gt::NewGif(Bytes(file.begin(), file.begin() + static_cast<long>(n))), nullptr);
    }
    // The uncut file is made, so the refusals above come from the cuts alone.
    RZ_ImageCH_GIF_t* whole = gt::NewGif(file);
    ASSERT_NE(whole, nullptr);
    RZ_Object_Delete(whole);
    // A graphic control whose block size is not 4.
    Recipe r = recipe(true, 8, 8, 4, 1, {Controlled(frame(0, 0, 8, 8, 4, 1), 0, 10)});
    Bytes bad = encode(r);
    // The first block after the 13 fixed bytes and the 4 * 3 palette bytes. The two checks below
    // make the test stop if the encoder ever puts something else there.
    const std::size_t control = 13 + 12;
    ASSERT_EQ(bad.at(control), 0x21);
    ASSERT_EQ(bad.at(control + 1), 0xF9);
    bad[control + 2] = 5;
    EXPECT_EQ(gt::NewGif(bad), nullptr);
}

// ---- Files by hand ----

TEST_F(GifImage, MinimumCodeSizesOutsideOneToEightDrawTheBrokenImage) {
    struct Case {
        int size;
        bool broken;
    } cases[] = {{0, true}, {1, false}, {2, false}, {8, false}, {9, true}, {12, true}};
    // Long enough for the code size to grow past 3 bits.
    Bytes pixels;
    for (int i = 0; i < 40; ++i) pixels.push_back(static_cast<std::uint8_t>(i % 3 == 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes stream;
        // Sizes outside 1 to 8 get a stream written out by hand: the size byte, a data block of 3
        // bytes, and the 0 that ends the blocks.
        if (c.size >= 1 && c.size <= 8) {
            stream = gt::LiteralStream(c.size, pixels);
        } else {
            // The code size byte, then any codes.
            stream = {static_cast<std::uint8_t>(c.size), 3, 0x00, 0x10, 0x08, 0};
        }
        const Bytes file = gt::OneFrameFile(40, 1, 0, {0, 0, 0, 255, 255, 255}, 0, 0, 40, 1, stream);
        RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
        // A bad code size does not stop the image from being made; it comes to light when the
        // frame is decoded in Draw.
        ASSERT_NE(gif, nullptr);
        // Cleared so that DrewBroken judges this draw and not the one before.
        capture_ = {};
        EXPECT_EQ(Draw(gif), RZ_STAT_SUCCESS);
        EXPECT_EQ(DrewBroken(), c.broken);
        // Broken data still draws with success, and the stop shows in the loop count: 0 in place
        // of the -1 of a file without a loop block.
        EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)), c.broken ? 0 : -1);
        if (!c.broken) {
            // White and black as RGB 3-3-2; giflib reads the same stream
            // alike.
            Bytes expected;
            for (std::uint8_t p : pixels) expected.push_back(p ? 0xFF : 0x00);
            EXPECT_EQ(capture_.pixels, expected);
            const Slurped read = slurp(file);
            ASSERT_TRUE(read.ok);
            EXPECT_EQ(read.frames.at(0).raster, pixels);
            EXPECT_EQ(capture_.x, 7);
            EXPECT_EQ(capture_.y, 9);
        }
        RZ_Object_Delete(gif);
    }
}

TEST_F(GifImage, AnIndexPastTheTwoColourPaletteDrawsAsTheFirstEntry) {
    // Red and green; indexes 2 and 3 lie past them.
    const Bytes file = gt::OneFrameFile(4, 1, 0, {255, 0, 0, 0, 255, 0}, 0, 0, 4, 1, gt::LiteralStream(2, {0, 1, 2, 3}));
    RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    EXPECT_EQ(capture_.bits, 8);
    // In RGB 3-3-2 pure red is 0xE0, the top three bits, and pure green 0x1C, the middle three.
    EXPECT_EQ(capture_.pixels, (Bytes{0xE0, 0x1C, 0xE0, 0xE0}));
    // At 1 bit the luminances of red (76) and green (149), stretched to 0
    // and 254, every pixel past the palette as red.
    depth_ = 1;
    ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    EXPECT_EQ(capture_.bits, 1);
    // In row 0 the second column's threshold is 192, which green's 254 passes; red at 0 passes
    // none. The four pixels are 0100, and with four pad bits of 1 that makes 0x4F.
    EXPECT_EQ(capture_.pixels, (Bytes{0x4F}));  // the pad bits stay white
    RZ_Object_Delete(gif);
}

TEST_F(GifImage, ACodeStreamEndingInsideACodeDrawsTheBrokenImage) {
    const Bytes palette{0, 0, 0, 255, 255, 255};
    // A clear code and one literal (6 bits) without an end code: the
    // stream runs out two bits into the next code.
    const Bytes cut = gt::OneFrameFile(8, 2, 0, palette, 0, 0, 8, 2, gt::LiteralStream(2, {1}, true, false));
    // Minimum code size 2 starts with 3-bit codes, so a clear code and a literal fill 6 bits of
    // the single byte and leave 2, too few for another code.
    RZ_ImageCH_GIF_t* gif = gt::NewGif(cut);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    EXPECT_TRUE(DrewBroken());
    EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)), 0);
    RZ_Object_Delete(gif);
    // A code above the next free one.
    Bytes stream = {2, 2, 0x0C, 0x07, 0};  // clear (4), 1, then 7 with 6 the next free
    gif = gt::NewGif(gt::OneFrameFile(8, 2, 0, palette, 0, 0, 8, 2, stream));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    EXPECT_TRUE(DrewBroken());
    RZ_Object_Delete(gif);
    // Fewer pixels than the frame, ended by the end code: the rest stays
    // white.
    gif = gt::NewGif(gt::OneFrameFile(8, 2, 0, palette, 0, 0, 8, 2, gt::LiteralStream(2, {0, 0, 0})));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    // Too few pixels alone are not an error. The first stream also came up short; the end code is
    // what makes the difference.
    EXPECT_FALSE(DrewBroken());
    Bytes expected(16, 0xFF);
    expected[0] = expected[1] = expected[2] = 0;
    EXPECT_EQ(capture_.pixels, expected);
    RZ_Object_Delete(gif);
}

TEST_F(GifImage, FramesWithoutGraphicControlAreComposedByOneDraw) {
    // Three by two pixels at (2, 1) of the 6 x 4 screen, so both frames stay visible in the
    // composed picture.
    Frame second = frame(2, 1, 3, 2, 4, 9);
    const Bytes file = encode(recipe(true, 6, 4, 4, 8, {frame(0, 0, 6, 4, 4, 8), second}));
    const Slurped facts = slurp(file);
    ASSERT_TRUE(facts.ok);
    RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
    ASSERT_NE(gif, nullptr);
    // Two frames count as animated even though neither has a delay and one Draw shows both.
    EXPECT_TRUE(RZ_Image_AbstractImage_CallIsAnimated(Image(gif)));
    ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    EXPECT_EQ(capture_.draws, 1);
    gt::Oracle oracle(facts, GlobalSizeField(file), 8);
    oracle.Draw();
    EXPECT_EQ(capture_.pixels, oracle.buffer());
    // Both frames are in it.
    const auto rgb = [&](int frameIndex, int index) {
        const std::uint8_t* c = facts.frames[frameIndex].palette.data() + 3 * index;
        return static_cast<std::uint8_t>(gdi_rgb_to_color(GDI_TYPE_RGB332, c[0], c[1], c[2]));
    };
    EXPECT_EQ(capture_.pixels[0], rgb(0, facts.frames[0].raster[0]));
    // One byte a pixel: row 1, column 2 of a 6-wide screen, the top-left corner of the second
    // frame.
    EXPECT_EQ(capture_.pixels[1 * 6 + 2], rgb(1, facts.frames[1].raster[0]));
    RZ_Object_Delete(gif);
}

TEST_F(GifImage, TransparencyOverThePreviousFrameAndDisposalTwo) {
    // Frame 1 fills the screen with index 1; frame 2 covers its left half
    // with index 0 except for transparent pixels (index 2); frame 3, after
    // frame 2's disposal 2, is all transparent.
    const Bytes palette{0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0};
    Recipe r = recipe(true, 4, 2, 0, 1, {});
    // The recipe was given 0 colours, and the palette is set by hand so that the indexes have
    // known colours: 0 black, 1 red, 2 blue, 3 green. Blue must not show up, because index 2 is
    // the transparent one.
    r.global_palette = palette;
    Frame f1 = Controlled(frame(0, 0, 4, 2, 2, 1), 1, 10);
    f1.pixels.assign(8, 1);
    Frame f2 = Controlled(frame(0, 0, 2, 2, 3, 1), 2, 10, 2);
    // The two transparent pixels lie on one diagonal, so black and the red of frame 1 must
    // alternate in the left half.
    f2.pixels = {0, 2, 2, 0};
    Frame f3 = Controlled(frame(0, 0, 4, 2, 3, 1), 0, 10, 2);
    f3.pixels.assign(8, 2);
    r.frames = {f1, f2, f3};
    RZ_ImageCH_GIF_t* gif = gt::NewGif(encode(r));
    ASSERT_NE(gif, nullptr);
    const std::uint8_t red = 0xE0, black = 0x00, white = 0xFF;
    ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    EXPECT_EQ(capture_.pixels, Bytes(8, red));
    RZ_Image_AbstractImage_Advance(Image(gif));
    ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    // The left half reads black, red over red, black; the right half lies outside frame 2 and
    // keeps frame 1's red.
    EXPECT_EQ(capture_.pixels, (Bytes{black, red, red, red, red, black, red, red}));
    RZ_Image_AbstractImage_Advance(Image(gif));
    ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
    // Disposal 2 whitens the 2 x 2 area of frame 2 before frame 3 is laid over it. As frame 3 is
    // wholly transparent, the picture shows the result of the disposal alone.
    EXPECT_EQ(capture_.pixels, (Bytes{white, white, red, red, white, white, red, red}));
    RZ_Object_Delete(gif);
}

TEST_F(GifImage, TheFrameBufferIsMadeAnewWhenTheDepthChanges) {
    const Bytes file = encode(recipe(true, 13, 5, 8, 2, {frame(0, 0, 13, 5, 8, 2)}));
    const Slurped facts = slurp(file);
    RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
    ASSERT_NE(gif, nullptr);
    // The steps cover a change of buffer kind both ways (8 to 1, 4 to 8, 16 to 1) and changes of
    // depth that keep the kind (1 to 4, 8 to 16). Depths below 8 are drawn at 1 bit, the others at
    // 8.
    for (RZ_Uint8 depth : {8, 1, 4, 8, 16, 1}) {
        SCOPED_TRACE(static_cast<int>(depth));
        depth_ = depth;
        gt::Oracle oracle(facts, GlobalSizeField(file), depth < 8 ? 1 : 8);
        oracle.Draw();
        ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
        EXPECT_EQ(capture_.bits, depth < 8 ? 1 : 8);
        EXPECT_EQ(capture_.pixels, oracle.buffer());
    }
    RZ_Object_Delete(gif);
}

TEST_F(GifImage, AFrameBufferTheBrowserHeapCannotGiveFailsWithTen) {
    // The screen needs 32766 * 2000, about 65.5 million bytes, at 8 bits and 4096 * 2000, about
    // 8.2 million, at 1 bit. The frame itself is only 4 x 1, so the file stays tiny. The image can
    // still be made, because the frame buffer is allocated by Draw.
    const Bytes file = gt::OneFrameFile(32766, 2000, 0, {0, 0, 0, 255, 255, 255}, 0, 0, 4, 1,
                                        gt::LiteralStream(2, {1, 0, 1, 0}));
    RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
    ASSERT_NE(gif, nullptr);
    for (RZ_Uint8 depth : {8, 1}) {
        depth_ = depth;
        // Without the reset, the second round could pass on the broken image captured in the
        // first.
        capture_ = {};
        EXPECT_EQ(Draw(gif), RZ_STAT_OUT_OF_MEMORY);
        EXPECT_TRUE(DrewBroken());
        // The pointer stays null after a failed allocation, so no half-made buffer is left for the
        // next draw.
        EXPECT_EQ(gif->state->frameBuffer, nullptr);
    }
    EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)), 0);
    RZ_Object_Delete(gif);
}

// ---- The corpus against giflib ----

TEST_F(GifImage, EveryDrawAndAdvanceOfTheCorpusMatchesGiflibsRasters) {
    for (const Named& item : gt::Corpus()) {
        const Slurped facts = slurp(item.file);
        ASSERT_TRUE(facts.ok) << item.name;
        for (int bits : {8, 1}) {
            SCOPED_TRACE(item.name + " at " + std::to_string(bits) + " bits");
            depth_ = static_cast<RZ_Uint8>(bits == 8 ? 8 : 1);
            RZ_ImageCH_GIF_t* gif = gt::NewGif(item.file);
            ASSERT_NE(gif, nullptr);
            EXPECT_EQ(RZ_Image_AbstractImage_CallIsAnimated(Image(gif)), facts.frames.size() >= 2);
            gt::Oracle oracle(facts, GlobalSizeField(item.file), bits);
            // Six passes over the frames and one step more: 19 for three frames. This bounds files
            // that repeat for ever; stills and counted loops leave earlier.
            const int steps = 2 * static_cast<int>(facts.frames.size()) * 3 + 1;
            for (int step = 0; step < steps; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                // Cleared at each step so that a draw count of exactly 1 can be checked.
                capture_ = {};
                ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
                oracle.Draw();
                ASSERT_EQ(capture_.draws, 1);
                EXPECT_EQ(capture_.width, facts.width);
                EXPECT_EQ(capture_.height, facts.height);
                EXPECT_EQ(capture_.bits, bits);
                ASSERT_EQ(capture_.pixels, oracle.buffer());
                // Drawn again, as a refresh of the page draws it, the frame
                // stays.
                ASSERT_EQ(Draw(gif), RZ_STAT_SUCCESS);
                oracle.Draw();
                ASSERT_EQ(capture_.pixels, oracle.buffer()) << "drawn again";
                if (!RZ_Image_AbstractImage_CallIsAnimated(Image(gif))) break;
                // Tested after both draws, so the picture left on screen when the loops run out is
                // compared too.
                if (RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)) == 0) break;
                RZ_Image_AbstractImage_Advance(Image(gif));
                oracle.Advance();
                // Compared before any draw: Advance composes the next frame into the buffer by
                // itself, and Draw then only has to show it. The oracle must be stepped in the
                // same order, as its state follows the image's.
                ASSERT_EQ(Buffer(gif), oracle.buffer());
                EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)), oracle.loops());
            }
            RZ_Object_Delete(gif);
        }
    }
}

// ---- The animation on its timer ----

TEST_F(GifImage, TwoPassesOnTheBrowserTimerThenTheFirstFrameStays) {
    Recipe r = recipe(true, 8, 6, 4, 3, {Controlled(frame(0, 0, 8, 6, 4, 3), 1, 10),
                                         Controlled(frame(2, 1, 4, 4, 4, 4), 2, 50, 1),
                                         Controlled(frame(0, 0, 8, 6, 4, 5), 0, 20)});
    r.loops = 2;
    const Bytes file = encode(r);
    const Slurped facts = slurp(file);
    RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
    ASSERT_NE(gif, nullptr);
    RZ_LMgr_Box_t* box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_AnimatedImageBox_New(0, Image(gif)));
    ASSERT_NE(box, nullptr);
    Layout({box});
    auto* aggregate = &reinterpret_cast<RZ_LMgr_AnimatedImageBox_t*>(box)->aggregate;
    // A model stepped beside the real animation: one Advance for each timer expiry, one Draw for
    // each time the box is drawn.
    gt::Oracle oracle(facts, GlobalSizeField(file), 8);
    ASSERT_EQ(lt::Render(&tree_), RZ_STAT_SUCCESS);
    oracle.Draw();
    EXPECT_EQ(capture_.pixels, oracle.buffer());
    std::vector<RZ_Uint32> periods;
    int expiries = 0;
    // The timer pointer turns null when the animation stops. The limit of 20 makes an animation
    // that never stops fail the count below instead of hanging the test.
    while (aggregate->frameTimer && expiries < 20) {
        // Read before the expiry, which replaces or removes the timer.
        periods.push_back(aggregate->frameTimer->super.period);
        // Called directly, so the test does not wait for real time to pass.
        RZ_System_UJXTimer_Expired(aggregate->frameTimer->index);
        ++expiries;
        oracle.Advance();
        // An expiry must ask for exactly one refresh. The list is cleared for the next round, and
        // the box is drawn by hand below because the request is only recorded.
        ASSERT_EQ(tree_.refreshed.size(), 1u);
        tree_.refreshed.clear();
        RZ_LMgr_Box_DrawBox(box, dc(), false);
        oracle.Draw();
        ASSERT_EQ(capture_.pixels, oracle.buffer()) << "after expiry " << expiries;
    }
    // Three frames twice; the delay of each frame drawn is the period of the
    // timer that follows it.
    EXPECT_EQ(expiries, 6);
    // The file's delays of 10, 50 and 20 are 100, 500 and 200 ms; the first and last are raised to
    // 350.
    EXPECT_EQ(periods, (std::vector<RZ_Uint32>{350, 500, 350, 350, 500, 350}));
    EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(Image(gif)), 0);
    // The first frame again, and no timer.
    gt::Oracle first(facts, GlobalSizeField(file), 8);
    // A fresh oracle drawn once holds the first frame alone, free of anything the two passes left
    // behind.
    first.Draw();
    EXPECT_EQ(capture_.pixels, first.buffer());
    EXPECT_EQ(aggregate->frameTimer, nullptr);
    RZ_Object_Delete(box);
}

}  // namespace

}  // namespace gif_test
