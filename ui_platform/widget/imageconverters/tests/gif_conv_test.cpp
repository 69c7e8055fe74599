// The GIF decoder against giflib: files giflib writes at test time, each
// frame compared with giflib's rasters composed by the decoder's rules in
// RGB 3-3-2; and the decoder's edge cases on streams put together code by
// code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "conv_files.h"
#include "gdi.h"
#include "gif_conv_reference.h"
#include "gif_corpus.h"
#include "gifconv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame the decoder is to write for frame k: the caller's fill, the
// previous frame's "restore to background" (a fresh fill, and the current
// image's rectangle in the background colour unless it has a transparent
// index), then the frame's pixels but its transparent ones.
Bytes reference_frame(const gif_corpus::Slurped& gif, std::size_t k, std::uint8_t fill, std::uint16_t* delay) {
    const std::size_t w = static_cast<std::size_t>(gif.width), h = static_cast<std::size_t>(gif.height);
    Bytes px(w * h, fill);
    auto colour = [](const Bytes& palette, int index) -> std::uint8_t {
        if (static_cast<std::size_t>(index) * 3 + 2 >= palette.size()) return 0;
        return static_cast<std::uint8_t>(
            gdi_rgb_to_color(GDI_TYPE_RGB332, palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]));
    };
    const gif_corpus::FrameFacts& f = gif.frames[k];
    const bool restore = k > 0 && gif.frames[k - 1].control && gif.frames[k - 1].disposal == 2;
    if (restore) {
        std::fill(px.begin(), px.end(), 0xFF);
        if (!gif.global_palette.empty() && f.transparent < 0)
            for (int y = f.top; y < f.top + f.height; ++y)
                for (int x = f.left; x < f.left + f.width; ++x) px[y * w + x] = colour(gif.global_palette, gif.background);
    }
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int index = f.raster[static_cast<std::size_t>(y) * f.width + x];
            if (index == f.transparent) continue;
            px[(f.top + y) * w + f.left + x] = colour(f.palette, index);
        }
    // The delay of the last graphic control before the frame.
    int d = 0;
    for (std::size_t i = 0; i <= k; ++i)
        if (gif.frames[i].control) d = gif.frames[i].delay;
    *delay = static_cast<std::uint16_t>(d < 10 ? 10 : d);
    return px;
}

struct Decoded {
    int ok = 0;
    GIF_PUBLIC out{};
    Bytes bitmap;
};

Decoded decode(const Bytes& file, std::uint16_t wanted, std::uint8_t fill = 0xFF) {
    Decoded d;
    std::uint32_t size = gif_frame_size(file.data(), static_cast<std::uint32_t>(file.size()));
    // A file that cannot be measured still gets its screen's frame.
    if (size == 0 && file.size() >= 10) size = ((file[6] | file[7] << 8) * (file[8] | file[9] << 8) + 7) & ~3u;
    d.bitmap.assign(size ? size : 4, fill);
    d.out.pBitmap = d.bitmap.data();
    d.ok = gif_decode(file.data(), static_cast<std::uint32_t>(file.size()), &d.out, wanted);
    return d;
}

gif_corpus::Frame with_control(gif_corpus::Frame f, int disposal, int delay, int transparent = -1) {
    f.control = true;
    f.disposal = disposal;
    f.delay = delay;
    f.transparent = transparent;
    return f;
}

struct CorpusCase {
    const char* name;
    gif_corpus::Recipe recipe;
};

std::vector<CorpusCase> corpus_cases() {
    using gif_corpus::frame;
    using gif_corpus::recipe;
    std::vector<CorpusCase> cases;
    cases.push_back({"87a still, 16 colours", recipe(false, 20, 16, 16, 1, {frame(0, 0, 20, 16, 16, 1)})});
    {
        auto f = frame(0, 0, 24, 24, 8, 2);
        f.interlaced = true;
        cases.push_back({"89a interlaced still", recipe(true, 24, 24, 8, 2, {f})});
    }
    {
        auto f = frame(0, 0, 1, 8, 8, 3);
        for (int i = 0; i < 8; ++i) f.pixels[i] = static_cast<std::uint8_t>(i);
        f.interlaced = true;
        cases.push_back({"interlaced column of 8", recipe(true, 1, 8, 8, 3, {f})});
    }
    cases.push_back({"256 colours, 40 x 40", recipe(true, 40, 40, 256, 4, {frame(0, 0, 40, 40, 256, 4)})});
    {
        auto f0 = with_control(frame(0, 0, 32, 24, 4, 5), 1, 20);
        auto f1 = with_control(frame(4, 4, 16, 12, 8, 6), 2, 5, 3);
        f1.local_palette = gif_corpus::palette(8, 60);
        auto f2 = with_control(frame(10, 2, 20, 20, 4, 7), 3, 30);
        auto r = recipe(true, 32, 24, 4, 5, {f0, f1, f2});
        r.loops = 3;
        r.background = 2;
        cases.push_back({"disposals 1 to 3, local palette, loops 3", r});
    }
    {
        auto f0 = with_control(frame(0, 0, 30, 30, 16, 8), 2, 7);
        auto f1 = with_control(frame(5, 5, 20, 20, 16, 9), 2, 12);
        auto f2 = with_control(frame(0, 10, 30, 20, 16, 10), 0, 0, 1);
        auto r = recipe(true, 30, 30, 16, 8, {f0, f1, f2});
        r.loops = 0;
        r.background = 5;
        cases.push_back({"restores to background, loops 0", r});
    }
    {
        auto f0 = frame(0, 0, 16, 16, 2, 11);
        f0.local_palette = gif_corpus::palette(2, 12);
        f0.comment = true;
        auto r = recipe(true, 16, 16, 0, 11, {f0});
        cases.push_back({"local palette only, a comment", r});
    }
    cases.push_back({"1 x 1", recipe(true, 1, 1, 2, 13, {frame(0, 0, 1, 1, 2, 13)})});
    return cases;
}

TEST(GifDecoder, EveryFrameEqualsGiflibsRastersComposed) {
    for (const CorpusCase& c : corpus_cases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = gif_corpus::encode(c.recipe);
        const gif_corpus::Slurped gif = gif_corpus::slurp(file);
        ASSERT_TRUE(gif.ok);
        const std::uint32_t frame_size = (static_cast<std::uint32_t>(gif.width) * gif.height + 7) & ~3u;
        ASSERT_EQ(gif_frame_size(file.data(), static_cast<std::uint32_t>(file.size())), frame_size);
        for (std::size_t k = 0; k < gif.frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const Decoded d = decode(file, static_cast<std::uint16_t>(k));
            ASSERT_EQ(d.ok, 1);
            EXPECT_EQ(d.out.nWidth, gif.width);
            EXPECT_EQ(d.out.nHeight, gif.height);
            EXPECT_EQ(d.out.frames_decoded, gif.frames.size());
            EXPECT_EQ(d.out.loop_count, gif.loops < 0 ? 0 : gif.loops);
            std::uint16_t delay = 0;
            const Bytes want = reference_frame(gif, k, 0xFF, &delay);
            std::uint16_t got_delay;
            std::memcpy(&got_delay, d.bitmap.data(), 2);
            EXPECT_EQ(got_delay, delay);
            const Bytes got(d.bitmap.begin() + 4, d.bitmap.begin() + 4 + static_cast<long>(want.size()));
            ASSERT_EQ(got, want);
        }
    }
}

// A screen of 8 x 8 grey levels with one image of literal codes.
Bytes literal_gif(int sw, int sh, int left, int top, int w, int h, int min_code_size,
                  const std::vector<std::uint32_t>& pixels, std::uint8_t flags = 0, bool clear_in_time = true) {
    conv_files::RawImage image;
    image.left = left;
    image.top = top;
    image.width = w;
    image.height = h;
    image.flags = flags;
    image.min_code_size = min_code_size;
    image.codes = conv_files::literal_codes(pixels, min_code_size, clear_in_time);
    return conv_files::raw_gif(sw, sh, 1 << (min_code_size > 8 ? 8 : min_code_size), image);
}

std::vector<std::uint32_t> ramp(std::size_t n, std::uint32_t colours) {
    std::vector<std::uint32_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(i % colours);
    return v;
}

std::uint8_t grey(int level, int levels) {
    const int v = level * 200 / (levels - 1);
    return static_cast<std::uint8_t>(gdi_rgb_to_color(GDI_TYPE_RGB332, v, v, v));
}

TEST(GifDecoder, EdgeCases) {
    struct Case {
        const char* name;
        Bytes file;
        int ok;
        int unwritten;  // pixels left at the caller's fill, -1: not checked
    };
    std::vector<Case> cases;
    // 2100 literals without a clear fill the 2048 entries.
    cases.push_back({"more than 2048 entries", literal_gif(60, 40, 0, 0, 60, 35, 4, ramp(2100, 16), 0, false), 0, -1});
    cases.push_back({"2100 literals with clears in time", literal_gif(60, 40, 0, 0, 60, 35, 4, ramp(2100, 16)), 1, 300});
    cases.push_back({"code size 11", literal_gif(4, 4, 0, 0, 4, 4, 11, ramp(16, 4)), 0, 16});
    cases.push_back({"code size 1", literal_gif(4, 4, 0, 0, 4, 4, 1, ramp(16, 2)), 0, 16});
    // Code sizes 9 and 10 allow indexes the colour tables do not hold.
    cases.push_back({"indexes of 256 and more", literal_gif(4, 4, 0, 0, 4, 4, 9, {0, 300, 1, 511, 2, 256, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0}), 1, 3});
    // More pixels than the image has: the rows below stay unwritten.
    cases.push_back({"pixels past the image", literal_gif(4, 4, 0, 0, 4, 2, 2, ramp(16, 4)), 1, 8});
    cases.push_back({"image outside the screen", literal_gif(4, 4, 1, 0, 4, 4, 2, ramp(16, 4)), 0, 16});
    cases.push_back({"image wider than the screen", literal_gif(4, 4, 0, 0, 5, 1, 2, ramp(5, 4)), 0, 16});
    {
        Bytes f = literal_gif(4, 4, 0, 0, 4, 4, 2, ramp(16, 4));
        f.resize(f.size() - 1);  // no trailer
        cases.push_back({"no trailer", f, 0, -1});
    }
    {
        // Codes after the end code in its sub-block whose bytes, read as a
        // sub-block's length, would skip past the end of the file.
        conv_files::RawImage image;
        image.width = 4;
        image.height = 4;
        image.codes = conv_files::literal_codes(ramp(16, 4), 2);
        for (int i = 0; i < 8; ++i) image.codes.push_back(7);
        cases.push_back({"bytes of 0xFF after the end code", conv_files::raw_gif(4, 4, 4, image), 1, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.file, 0);
        EXPECT_EQ(d.ok, c.ok);
        if (c.unwritten >= 0) {
            const long unwritten = std::count(d.bitmap.begin() + 4, d.bitmap.begin() + 4 + d.out.nWidth * d.out.nHeight, 0xFF);
            EXPECT_EQ(unwritten, c.unwritten);
        }
    }
}

TEST(GifDecoder, InterlacedRowsTakeThePassOrder) {
    // Eight rows of one pixel whose colours are the order they come in.
    const Bytes file = literal_gif(1, 8, 0, 0, 1, 8, 3, ramp(8, 8), 0x40);
    const Decoded d = decode(file, 0);
    ASSERT_EQ(d.ok, 1);
    const int order[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.bitmap[4 + order[i]], grey(i, 8)) << "row " << order[i];
}

TEST(GifDecoder, FramesAfterDisposalTransparencyAndDelay) {
    using gif_corpus::frame;
    auto f0 = with_control(frame(0, 0, 8, 8, 4, 1), 2, 5);
    auto f1 = with_control(frame(2, 2, 4, 4, 4, 2), 1, 40, 0);
    for (auto& p : f1.pixels) p = 1;
    f1.pixels[0] = 0;  // one transparent pixel
    auto f2 = with_control(frame(0, 0, 8, 8, 4, 3), 0, 9);
    auto r = gif_corpus::recipe(true, 8, 8, 4, 1, {f0, f1, f2});
    r.background = 3;
    const Bytes file = gif_corpus::encode(r);

    // Frame 0: its delay of 5 is stored as 10.
    Decoded d0 = decode(file, 0);
    ASSERT_EQ(d0.ok, 1);
    std::uint16_t delay;
    std::memcpy(&delay, d0.bitmap.data(), 2);
    EXPECT_EQ(delay, 10);

    // Frame 1 over a caller's fill of 0x5A: frame 0 restores to background,
    // so the whole frame is 0xFF again; the transparent pixel keeps it, the
    // others are frame 1's, and nothing of frame 0 is written.
    Decoded d1 = decode(file, 1, 0x5A);
    ASSERT_EQ(d1.ok, 1);
    std::memcpy(&delay, d1.bitmap.data(), 2);
    EXPECT_EQ(delay, 40);
    const gif_corpus::Slurped gif = gif_corpus::slurp(file);
    const std::uint8_t one = static_cast<std::uint8_t>(
        gdi_rgb_to_color(GDI_TYPE_RGB332, gif.global_palette[3], gif.global_palette[4], gif.global_palette[5]));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6 && !(x == 2 && y == 2);
            EXPECT_EQ(d1.bitmap[4 + y * 8 + x], inside ? one : 0xFF) << x << "," << y;
        }
    EXPECT_EQ(d1.out.frames_decoded, 3);

    // A wanted frame past the last: nothing written, success.
    Decoded d9 = decode(file, 9, 0x5A);
    EXPECT_EQ(d9.ok, 1);
    EXPECT_EQ(std::count(d9.bitmap.begin(), d9.bitmap.end(), 0x5A), static_cast<long>(d9.bitmap.size()));
}

TEST(GifDecoder, SizesAndShortSources) {
    const Bytes one = gif_corpus::encode(gif_corpus::recipe(true, 1, 1, 2, 1, {gif_corpus::frame(0, 0, 1, 1, 2, 1)}));
    EXPECT_EQ(gif_frame_size(one.data(), static_cast<std::uint32_t>(one.size())), 8);
    // A 256 x 256 frame needs more than 16 bits.
    const Bytes big = literal_gif(256, 256, 0, 0, 1, 1, 2, {1});
    EXPECT_EQ(gif_frame_size(big.data(), static_cast<std::uint32_t>(big.size())), 0);
    GIF_PUBLIC out{};
    EXPECT_EQ(gif_decode(big.data(), static_cast<std::uint32_t>(big.size()), &out, 0), 0);
    // Every shorter piece of a file fails, and reads nothing past it.
    const Bytes file = gif_corpus::encode(gif_corpus::recipe(true, 12, 10, 4, 2, {gif_corpus::frame(0, 0, 12, 10, 4, 2)}));
    for (std::size_t n = 0; n < file.size(); ++n) {
        std::vector<std::uint8_t> piece(file.begin(), file.begin() + static_cast<long>(n));
        Bytes bitmap(128, 0xFF);
        GIF_PUBLIC o{};
        o.pBitmap = bitmap.data();
        EXPECT_EQ(gif_decode(piece.data(), static_cast<std::uint32_t>(n), &o, 0), 0) << n << " bytes";
    }
    EXPECT_EQ(gif_frame_size(nullptr, 0), 0);
}

// The decoder against its former path, kept as the reference: every frame
// (and one past the last) of files of every kind, and of broken pieces of
// them, over a caller's bitmap that is not blank, without a resume record,
// with the record its load keeps, and with one kept while frames are asked
// for in the widget's order and out of it. The bitmap, the answer and the
// output record are the same byte for byte.
struct FrameRun {
    int ok = 0;
    GIF_PUBLIC out{};
    Bytes bitmap;
    bool operator==(const FrameRun& o) const {
        return ok == o.ok && bitmap == o.bitmap && out.nWidth == o.out.nWidth && out.nHeight == o.out.nHeight &&
               out.loop_count == o.out.loop_count && out.frames_decoded == o.out.frames_decoded &&
               out.nSize == o.out.nSize && out.wanted_frame == o.out.wanted_frame;
    }
};

FrameRun run_decode(const Bytes& file, std::uint16_t wanted, const Bytes& before, GIF_RESUME* resume, bool reference) {
    FrameRun r;
    r.bitmap = before;
    r.out.pBitmap = r.bitmap.data();
    const auto n = static_cast<std::uint32_t>(file.size());
    r.ok = reference ? gif_decode_reference(file.data(), n, &r.out, wanted) : gif_decode(file.data(), n, &r.out, wanted, resume);
    r.out.pBitmap = nullptr;
    return r;
}

Bytes ragged_gif() {
    // Codes after the end code in the image's last sub-block.
    conv_files::RawImage image;
    image.width = 4;
    image.height = 4;
    image.codes = conv_files::literal_codes(ramp(16, 4), 2);
    for (std::uint32_t code : {1u, 2u, 3u, 0u, 1u, 2u, 3u, 0u}) image.codes.push_back(code);
    return conv_files::raw_gif(4, 4, 4, image);
}

TEST(GifDecoder, EveryFrameAsTheFormerPathGivesIt) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const CorpusCase& c : corpus_cases()) files.emplace_back(c.name, gif_corpus::encode(c.recipe));
    {
        // The benchmark's kind of animation: bands moving down, a local
        // palette of 2 colours on the last frame (without graphic control), a
        // transparent index on the one before.
        std::vector<gif_corpus::Frame> frames;
        for (int f = 0; f < 4; ++f) {
            gif_corpus::Frame frame = with_control(gif_corpus::frame(0, 0, 32, 32, 16, f), f == 1 ? 2 : 1, 10 * f, f == 2 ? 1 : -1);
            frame.control = f != 3;  // the transparent index ends with the frame that set it
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) frame.pixels[static_cast<std::size_t>(y) * 32 + x] = static_cast<std::uint8_t>((y / 4 + f + x / 8) % 16);
            if (f == 3) {
                frame.local_palette = gif_corpus::palette(2, 40);
                for (auto& p : frame.pixels) p &= 1;
            }
            frames.push_back(frame);
        }
        files.emplace_back("bands", gif_corpus::encode(gif_corpus::recipe(true, 32, 32, 16, 1, frames)));
    }
    const Bytes animation = files.back().second;
    files.emplace_back("2100 literals", literal_gif(60, 40, 0, 0, 60, 35, 4, ramp(2100, 16)));
    files.emplace_back("indexes of 256 and more",
                       literal_gif(4, 4, 0, 0, 4, 4, 9, {0, 300, 1, 511, 2, 256, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    files.emplace_back("pixels past the image", literal_gif(4, 4, 0, 0, 4, 2, 2, ramp(16, 4)));
    files.emplace_back("more than 2048 entries", literal_gif(60, 40, 0, 0, 60, 35, 4, ramp(2100, 16), 0, false));
    files.emplace_back("codes after the end code", ragged_gif());
    // Broken pieces of the first animation: cut short, and bytes changed.
    for (std::size_t cut : {animation.size() - 1, animation.size() * 2 / 3, animation.size() / 3})
        files.emplace_back("cut at " + std::to_string(cut), Bytes(animation.begin(), animation.begin() + static_cast<long>(cut)));
    std::uint32_t seed = 7;
    for (int i = 0; i < 12; ++i) {
        Bytes f = animation;
        seed = seed * 1103515245u + 12345u;
        const std::size_t at = 13 + (seed >> 8) % (f.size() - 13);
        f[at] = static_cast<std::uint8_t>(f[at] ^ (1u << (seed >> 4 & 7)));
        files.emplace_back("bit changed at " + std::to_string(at), f);
    }

    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        std::uint32_t size = gif_frame_size(file.data(), static_cast<std::uint32_t>(file.size()));
        if (size == 0 && file.size() >= 10) size = ((file[6] | file[7] << 8) * (file[8] | file[9] << 8) + 7) & ~3u;
        if (size == 0 || size > 0xFFFF) continue;
        Bytes before(size);
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i * 37 % 251);
        const FrameRun first = run_decode(file, 0, before, nullptr, true);
        const int frames = first.out.frames_decoded;
        // The record a load keeps: only for a source that decodes whole and
        // whose images end with their sub-blocks.
        GIF_RESUME loaded{};
        EXPECT_EQ(run_decode(file, 0, before, &loaded, false), first);
        EXPECT_EQ(loaded.src != nullptr, first.ok == 1 && name != "codes after the end code");
        if (loaded.src) {
            EXPECT_EQ(loaded.frames, frames);
            EXPECT_EQ(loaded.loop_count, first.out.loop_count);
        }
        // The widget's order from the load's record: each frame over the last.
        GIF_RESUME kept = loaded;
        Bytes shown = before, shown_ref = before;
        for (int k = 0; k <= frames; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const auto wanted = static_cast<std::uint16_t>(k);
            const FrameRun want = run_decode(file, wanted, before, nullptr, true);
            EXPECT_EQ(run_decode(file, wanted, before, nullptr, false), want);
            GIF_RESUME copy = loaded;
            EXPECT_EQ(run_decode(file, wanted, before, &copy, false), want);
            const FrameRun next_ref = run_decode(file, wanted, shown_ref, nullptr, true);
            const FrameRun next = run_decode(file, wanted, shown, &kept, false);
            EXPECT_EQ(next, next_ref);
            shown = next.bitmap;
            shown_ref = next_ref.bitmap;
        }
        // Backwards with the record kept.
        for (int k = frames; k-- > 0;) {
            const auto wanted = static_cast<std::uint16_t>(k);
            EXPECT_EQ(run_decode(file, wanted, before, &kept, false), run_decode(file, wanted, before, nullptr, true)) << "frame " << k;
        }
    }
}

TEST(GifDecoder, ResumeRecordOfAnotherSourceIsNotUsed) {
    const Bytes a = gif_corpus::encode(gif_corpus::recipe(true, 8, 8, 4, 1, {gif_corpus::frame(0, 0, 8, 8, 4, 1), gif_corpus::frame(0, 0, 8, 8, 4, 2)}));
    Bytes b = gif_corpus::encode(gif_corpus::recipe(true, 8, 8, 4, 1, {gif_corpus::frame(0, 0, 8, 8, 4, 3)}));
    const Bytes before(gif_frame_size(a.data(), static_cast<std::uint32_t>(a.size())), 0xFF);
    GIF_RESUME kept{};
    ASSERT_EQ(run_decode(a, 0, before, &kept, false).ok, 1);
    ASSERT_EQ(kept.src, a.data());
    // Another source: decoded whole, and the record is now its own.
    EXPECT_EQ(run_decode(b, 0, before, &kept, false), run_decode(b, 0, before, nullptr, true));
    EXPECT_EQ(kept.src, b.data());
    EXPECT_EQ(kept.frames, 1);
    // The same address with a different length is another source as well.
    b.push_back(0);
    EXPECT_EQ(run_decode(b, 0, before, &kept, false), run_decode(b, 0, before, nullptr, true));
    EXPECT_EQ(kept.size, b.size());
}

}  // namespace
