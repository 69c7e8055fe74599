// Test support of the GIF image: a device context that keeps the last
// picture drawn and reports a chosen colour depth, GIF images made from
// bytes, GIF files written by hand (any minimum code size, any index), and
// the oracle: the frames the image is to show, composed from giflib's
// rasters by the image's rules, at 8 bits (RGB 3-3-2) or 1 bit (the test's
// own luminance, stretch and ordered dither). No test framework here: the
// fuzz target and the benchmark use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif_corpus.h"
#include "layout_test_support.h"
#include "rz_image_gif.h"

namespace gt {

using Bytes = std::vector<std::uint8_t>;

// What the capture device context saw last.
struct Capture {
    int draws = 0;
    int x = 0, y = 0;
    int width = 0, height = 0, bits = 0;
    Bytes pixels;  // as drawn, rows of whole bytes at 1 bit
};
// The test device context of the layout tests made to keep its last
// bitmap in `capture` and to report `depth` (both may change later).
void MakeCapturing(lt::TestDC* dc, Capture* capture, RZ_Uint8* depth);

// A GIF image over a copy of the bytes; null when construction fails.
RZ_ImageCH_GIF_t* NewGif(const Bytes& file);

// ---- Files by hand ----

// The codes of a code stream of literals only, as a decoder reads them
// (widths grow with the table), packed into sub-blocks; with `end` the end
// code closes it. The result starts with the minimum code size byte and
// ends with the block terminator.
Bytes LiteralStream(int minimumCodeSize, const Bytes& pixels, bool clearFirst = true, bool end = true);
// A whole file: screen, global palette (2^(size+1) entries of `palette`,
// padded with black), one image descriptor for the frame and its stream.
Bytes OneFrameFile(int width, int height, int paletteSizeField, const Bytes& palette, int left, int top,
                   int frameWidth, int frameHeight, const Bytes& stream, bool interlaced = false);

// ---- The corpus ----

gif_corpus::Frame Controlled(gif_corpus::Frame f, int disposal, int delay, int transparent = -1);
// The screen's global colour table size field, as the file says.
int GlobalSizeField(const Bytes& file);
struct Named {
    std::string name;
    Bytes file;
};
// Stills and animations written by giflib: both versions, global and local
// palettes, interlacing, transparency over the previous frame, disposals 1
// to 3, loop counts absent, 0 and 2, frames without a graphic control; the
// last is the largest animation.
std::vector<Named> Corpus();

// ---- The oracle ----

// The frames the image shows as Draw and Advance go: the same rules, over
// giflib's rasters.
class Oracle {
public:
    Oracle(const gif_corpus::Slurped& gif, int globalSizeField, int bits);
    void Draw();
    void Advance();
    const Bytes& buffer() const { return buffer_; }
    int loops() const { return loops_; }

private:
    void Compose(const gif_corpus::FrameFacts& f);
    void Fill(int left, int top, int width, int height);
    const gif_corpus::Slurped& gif_;
    int globalSize_;
    int bits_;
    Bytes buffer_;
    int count_;
    int current_ = 0;
    bool readControl_ = true;  // the current frame's control extension is still to read
    int next_ = 0;
    int left_;
    int loops_;
    bool newFrame_ = true;
    int previousDisposal_ = 0, disposal_ = 0;
    bool transparency_ = false;
    int transparent_ = 0;
    int delay_ = 0;
    int rect_[4] = {0, 0, 0, 0};
};

// The oracle's parts on their own.
std::uint8_t Luminance(const std::uint8_t* rgb);
// The threshold at a place of a frame, from the recursive Bayer matrix.
std::uint8_t Threshold(int row, int column);
// The stretched luminance table of a frame (256 entries).
std::vector<int> FrameLuminance(const gif_corpus::FrameFacts& f, int globalSizeField, bool transparency,
                                int transparent);

}  // namespace gt
