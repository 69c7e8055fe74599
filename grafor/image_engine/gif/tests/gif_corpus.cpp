/*
 * Builds GIF files with giflib's encoder, reads files back with its decoder, and works out which
 * 16-bit pictures a viewer should show for them. frame, pattern and palette make content from
 * seeds, encode turns a Recipe into bytes, slurp turns bytes into plain facts, and compose replays
 * those facts onto a bitmap. Content depends on the arguments alone, so a file can be rebuilt
 * exactly from its seeds. Failures in encoding throw, while slurp reports a file that giflib
 * refuses through its ok flag.
 */
#include "gif_corpus.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace gif_corpus {

namespace {

// giflib compares the returned count with the one it asked for, so n is reported once the bytes
// are appended to the vector behind UserData.
int write_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

struct Source {
    const Bytes* file;
    std::size_t pos;
};

// Gives what is left when giflib asks for more, and 0 at the end; giflib takes the short count as
// a failed read. With 10 bytes in the file and pos at 7, a request for 5 yields 3 and leaves pos
// at 10.
int read_bytes(GifFileType* gif, GifByteType* bytes, int n) {
    auto* src = static_cast<Source*>(gif->UserData);
    const std::size_t left = src->file->size() - src->pos;
    const std::size_t take = std::min<std::size_t>(left, static_cast<std::size_t>(n));
    std::memcpy(bytes, src->file->data() + src->pos, take);
    src->pos += take;
    return static_cast<int>(take);
}

// The caller frees the result. Null stands for no colour map. GifMakeMapObject copies the colours
// and refuses a count that is no power of two, so a palette of 3 colours throws here.
ColorMapObject* map_of(const Bytes& palette) {
    if (palette.empty()) return nullptr;
    const int count = static_cast<int>(palette.size() / 3);
    ColorMapObject* map = GifMakeMapObject(count, reinterpret_cast<const GifColorType*>(palette.data()));
    if (!map) throw std::runtime_error("GifMakeMapObject failed");
    return map;
}

void check(int rc, const char* what) {
    if (rc != GIF_OK) throw std::runtime_error(std::string("giflib: ") + what);
}

// EGifPutLine stores rows as they come, so the interlaced order has to be made here. Height 10
// gives 0 8, then 4, then 2 6, then 1 3 5 7 9. Height 1 gives row 0 alone, as the later passes
// start below the image.
std::vector<int> row_order(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = first[pass]; y < height; y += step[pass]) rows.push_back(y);
    return rows;
}

// Keeps the high four bits of each channel: 0x12, 0x34, 0x56 become 0x135. The top four bits of
// the result stay clear, and compose sets them for the pixels it draws.
std::uint16_t rgb12(const std::uint8_t* c) {
    return static_cast<std::uint16_t>((c[0] >> 4) << 8 | (c[1] & 0xF0) | c[2] >> 4);
}

Frame with_control(Frame f, int disposal, int delay, int transparent = -1) {
    f.control = true;
    f.disposal = disposal;
    f.delay = delay;
    f.transparent = transparent;
    return f;
}

}  // namespace

Bytes encode(const Recipe& recipe) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_bytes, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    // Must come before the screen descriptor, because giflib writes the signature along with it.
    EGifSetGifVersion(gif, recipe.gif89);
    ColorMapObject* global = map_of(recipe.global_palette);
    check(EGifPutScreenDesc(gif, recipe.width, recipe.height, 8, recipe.background, global), "screen");
    // giflib made its own copy, so this map is still ours to free; null is accepted.
    GifFreeMapObject(global);
    if (recipe.loops >= 0) {
        // The count goes low byte first: 300 loops are stored as 1, 44, 1.
        const std::uint8_t loops[3] = {1, static_cast<std::uint8_t>(recipe.loops & 0xFF),
                                       static_cast<std::uint8_t>(recipe.loops >> 8)};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
        check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop id");
        check(EGifPutExtensionBlock(gif, 3, loops), "loop count");
        check(EGifPutExtensionTrailer(gif), "loop trailer");
    }
    for (const Frame& f : recipe.frames) {
        if (f.comment) {
            const std::string text =
                f.comment_bytes ? std::string(static_cast<std::size_t>(f.comment_bytes), 'c') : "written by the image engine's tests";
            check(EGifPutComment(gif, text.c_str()), "comment");
        }
        if (f.unknown_extension) {
            const char body[] = "unknown";
            check(EGifPutExtensionLeader(gif, 0x77), "unknown leader");
            // Length 7 leaves out the array's closing zero.
            check(EGifPutExtensionBlock(gif, 7, body), "unknown block");
            check(EGifPutExtensionTrailer(gif), "unknown trailer");
        }
        if (f.control) {
            GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), "control");
        }
        ColorMapObject* local = map_of(f.local_palette);
        check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local), "image");
        GifFreeMapObject(local);
        Bytes row(static_cast<std::size_t>(f.width));
        for (int y : row_order(f.height, f.interlaced)) {
            // EGifPutLine takes a writable pointer and may mask the pixels in place, so each row
            // passes through a scratch copy. The pixels must hold width * height bytes, since y
            // reaches every row.
            std::memcpy(row.data(), f.pixels.data() + static_cast<std::size_t>(y) * f.width, row.size());
            check(EGifPutLine(gif, row.data(), f.width), "line");
        }
        // giflib keeps its copy of a local palette when the next image has
        // none, and never frees it then.
        GifFreeMapObject(gif->Image.ColorMap);
        // Cleared so that neither the next image descriptor nor EGifCloseFile frees the same map
        // again.
        gif->Image.ColorMap = nullptr;
    }
    // Closing writes the trailer byte through write_bytes and frees gif, so out is a complete file
    // only after this call.
    if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("EGifCloseFile failed");
    return out;
}

Frame frame(int left, int top, int width, int height, int colours, int seed) {
    Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels = pattern(width, height, colours, seed);
    return f;
}

// colours sizes the global palette only, and 0 leaves it out. A frame with more colours than that
// needs a local palette, as in still89_interlaced: 4 global colours, 256 in the frame.
Recipe recipe(bool gif89, int width, int height, int colours, int seed, std::vector<Frame> frames) {
    Recipe r;
    r.gif89 = gif89;
    r.width = width;
    r.height = height;
    if (colours) r.global_palette = palette(colours, seed);
    r.frames = std::move(frames);
    return r;
}

Bytes palette(int count, int seed) {
    Bytes p;
    for (int i = 0; i < count; ++i) {
        // Unsigned, so large products wrap. The low byte of v is dropped: entry 0 with seed 1
        // gives v = 40503 = 0x9E37, which is the colour 0, 0, 0x9E.
        const unsigned v = static_cast<unsigned>(i * 2654435761u + seed * 40503u);
        p.push_back(static_cast<std::uint8_t>(v >> 24));
        p.push_back(static_cast<std::uint8_t>(v >> 16));
        p.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return p;
}

// colours must be 1 to 256: it is a divisor, and the indexes are bytes.
Bytes pattern(int width, int height, int colours, int seed) {
    Bytes px(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Runs of equal indexes between noise, as pictures have.
            const int base = (x / 3 + y / 2 + seed) % colours;
            // The top four bits of state choose: 5 of their 16 values give noise taken from other
            // bits, the rest give base. With seed 0 and enough colours, row 0 has the bases 0 0 0
            // 1 1 1 and row 2 has 1 1 1 2 2 2.
            px[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((state >> 28) < 5 ? (state >> 8) % colours : base);
        }
    return px;
}

// A file giflib can't open or decode comes back with ok false and the other fields at their
// defaults. All facts are copied out before DGifCloseFile frees the images.
Slurped slurp(const Bytes& file) {
    Slurped s;
    Source src{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, read_bytes, &error);
    if (!gif) return s;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return s;
    }
    s.gif89 = file.size() > 5 && std::memcmp(file.data() + 3, "89a", 3) == 0;
    s.width = gif->SWidth;
    s.height = gif->SHeight;
    s.background = gif->SBackGroundColor;
    if (gif->SColorMap)
        s.global_palette.assign(reinterpret_cast<const std::uint8_t*>(gif->SColorMap->Colors),
                                reinterpret_cast<const std::uint8_t*>(gif->SColorMap->Colors) +
                                    3 * gif->SColorMap->ColorCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& sp = gif->SavedImages[i];
        FrameFacts f{};
        f.left = sp.ImageDesc.Left;
        f.top = sp.ImageDesc.Top;
        f.width = sp.ImageDesc.Width;
        f.height = sp.ImageDesc.Height;
        f.interlaced = sp.ImageDesc.Interlace;
        if (sp.ImageDesc.ColorMap)
            f.palette.assign(reinterpret_cast<const std::uint8_t*>(sp.ImageDesc.ColorMap->Colors),
                             reinterpret_cast<const std::uint8_t*>(sp.ImageDesc.ColorMap->Colors) +
                                 3 * sp.ImageDesc.ColorMap->ColorCount);
        else
            f.palette = s.global_palette;
        // DGifSlurp has already put interlaced rows in top-down order, so row_order is not needed
        // on this side.
        f.raster.assign(sp.RasterBits, sp.RasterBits + static_cast<std::size_t>(f.width) * f.height);
        GraphicsControlBlock gcb;
        // Without a control extension giflib still fills gcb with its defaults, disposal 0, delay
        // 0 and transparent -1, so the three reads below are valid either way.
        f.control = DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK;
        f.disposal = gcb.DisposalMode;
        f.delay = gcb.DelayTime;
        f.transparent = gcb.TransparentColor;
        // The loop extension is saved as two neighbouring blocks, the identifier and then the
        // count, so pairs are examined and the bound leaves room for next. The first match in the
        // file wins. The bytes 1, 20, 0 give 20.
        for (int e = 0; e + 1 < sp.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = sp.ExtensionBlocks[e];
            const ExtensionBlock& next = sp.ExtensionBlocks[e + 1];
            if (s.loops < 0 && b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1)
                s.loops = next.Bytes[1] | next.Bytes[2] << 8;
        }
        s.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    s.ok = true;
    return s;
}

// Each pass draws the frames in file order. What a frame's disposal asks for is queued and carried
// out only when the next frame is about to be drawn, so every picture pushed to shown still has
// its own frame in place.
Shown compose(const Slurped& gif, int W, int H, int type, std::uint16_t key, int replay_limit) {
    Shown shown;
    std::vector<std::uint16_t> bitmap(static_cast<std::size_t>(W) * H, key);
    const bool canvas_type = type == 8;
    // The canvas is cleared to the key without its top four bits: 0xF123 becomes 0x0123. Drawn
    // pixels have those bits set, so the two stay distinct.
    const std::uint16_t fill = canvas_type ? (key & 0x0FFF) : 0;

    // The canvas frames must lie in, and the size the image is placed by.
    int canvas_w = gif.width, canvas_h = gif.height, placed_w = gif.width, placed_h = gif.height;
    if (!gif.gif89) {
        // For 87a files the screen size is ignored: the first frame that is not empty and ends
        // within 0xFFFF sets both sizes. In still87_local the screen is 99 x 99, but the image is
        // placed as 33 x 17.
        canvas_w = canvas_h = 0xFFFF;
        for (const FrameFacts& f : gif.frames)
            if (f.width && f.height && f.left + f.width <= 0xFFFF && f.top + f.height <= 0xFFFF) {
                canvas_w = f.left + f.width;
                canvas_h = f.top + f.height;
                placed_w = f.width;
                placed_h = f.height;
                break;
            }
    }
    // Centres the image. The offsets turn negative when it is larger than the bitmap, and the
    // clipping below then cuts it on both sides.
    const int h_off = (W - placed_w) / 2, v_off = (H - placed_h) / 2;

    struct Op {
        int kind;
        std::uint16_t colour;
    };
    // Operations queued for the last drawn frame, run in order: 2 fills its rectangle, 3 puts back
    // the saved pixels, 4 clears the whole bitmap between passes.
    std::vector<Op> pending;
    bool save_pending = false;
    std::vector<std::uint16_t> saved;
    int saved_w = -1, saved_h = -1;
    int rx = 0, ry = 0, rw = 0, rh = 0;  // the last frame's rectangle in the bitmap
    // Copies the last frame's rectangle (rw x rh pixels) between rows of
    // the given strides.
    auto copy_rect = [&](const std::uint16_t* from, int from_stride, std::uint16_t* to, int to_stride) {
        for (int j = 0; j < rh; ++j) std::copy_n(from + j * from_stride, rw, to + j * to_stride);
    };
    auto fill_rect = [&](int x, int y, int w, int h, std::uint16_t v) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) bitmap[static_cast<std::size_t>(y + j) * W + x + i] = v;
    };

    // These outlive the frame and the pass: a frame without a control extension goes on with the
    // last values seen, even those of a frame that was skipped.
    int disposal = 0, delay = 0, transparent = -1;
    bool first = true;
    int previous_delay = 0;
    // Passes after the first. With a limit of 11, no loop extension gives 0, a count of 3 gives 3,
    // and both 0 (endless) and 20 give 11.
    const int loops = gif.loops < 0 ? 0 : gif.loops == 0 || gif.loops > replay_limit ? replay_limit : gif.loops;
    const bool background = !gif.global_palette.empty() && gif.background < static_cast<int>(gif.global_palette.size() / 3);
    for (int pass = 0; pass <= loops; ++pass) {
        for (const FrameFacts& f : gif.frames) {
            if (f.control) {
                disposal = f.disposal;
                delay = f.delay;
                transparent = f.transparent;
                if (disposal == 3) save_pending = true;
            }
            // Skipped after its control values were taken, and before any stop or disposal, so the
            // queue waits for the next frame that is drawn.
            if (!f.width || !f.height || f.left + f.width > canvas_w || f.top + f.height > canvas_h) continue;
            // The stop belongs to the frame shown before this one: a delay of 30 is reported as
            // 30, a delay of 7 as 15.
            if (!first) shown.stops.push_back(static_cast<std::uintptr_t>(std::max(previous_delay, 15)));
            previous_delay = delay;
            // Has to run before rx, ry, rw and rh take the new frame's values, since the
            // operations refer to the old rectangle.
            for (const Op& op : pending) {
                if (op.kind == 2) fill_rect(rx, ry, rw, rh, canvas_type ? fill : op.colour);
                if (op.kind == 4) fill_rect(0, 0, W, H, fill);
                if (op.kind == 3) {
                    if (!saved.empty() && saved_w == rw && saved_h == rh) copy_rect(saved.data(), rw, &bitmap[0] + ry * W + rx, W);
                    saved.clear();
                    saved_w = saved_h = -1;
                }
            }
            pending.clear();
            // The frame clipped to the bitmap.
            const int fx = f.left + h_off, fy = f.top + v_off;
            const int x0 = std::max(fx, 0), y0 = std::max(fy, 0);
            const int x1 = std::min(fx + f.width, W), y1 = std::min(fy + f.height, H);
            rx = x0;
            ry = y0;
            rw = std::max(x1 - x0, 0);
            rh = std::max(y1 - y0, 0);
            if (!rw || !rh) rw = rh = 0;
            // The copy is taken after the queued disposals and before drawing, so it holds what
            // the frame will cover. Only a control extension sets save_pending: in
            // anim89_disposals the fifth frame inherits disposal 3 without saving, and its restore
            // finds nothing to put back.
            if (save_pending) {
                saved.assign(static_cast<std::size_t>(rw) * rh, 0);
                copy_rect(&bitmap[0] + ry * W + rx, W, saved.data(), rw);
                saved_w = rw;
                saved_h = rh;
                save_pending = false;
            }
            for (int j = 0; j < rh; ++j)
                for (int i = 0; i < rw; ++i) {
                    const int sx = rx + i - fx, sy = ry + j - fy;
                    const int index = f.raster[static_cast<std::size_t>(sy) * f.width + sx];
                    std::uint16_t& px = bitmap[static_cast<std::size_t>(ry + j) * W + rx + i];
                    // On the canvas a transparent pixel leaves what lies beneath; in the other
                    // type it gets a fixed value.
                    if (index == transparent) {
                        if (!canvas_type) px = 0x0777;
                    } else {
                        const std::uint8_t black[3] = {0, 0, 0};
                        // An index beyond the palette is drawn black: with 4 colours (12 bytes)
                        // index 3 needs 12 and passes, index 4 needs 15 and does not.
                        const std::uint8_t* c = 3 * index + 3 <= static_cast<int>(f.palette.size())
                                                    ? f.palette.data() + 3 * index
                                                    : black;
                        px = static_cast<std::uint16_t>(0xF000 | rgb12(c));
                    }
                }
            shown.frames.push_back(bitmap);
            first = false;
            if (disposal == 2 && background)
                pending.push_back(Op{2, rgb12(gif.global_palette.data() + 3 * gif.background)});
            if (disposal == 3) pending.push_back(Op{3, 0});
        }
        // Queued after the last frame's own disposal, so the clear has the final word before the
        // next pass.
        if (pass < loops) pending.push_back(Op{4, 0});
    }
    return shown;
}

std::vector<Named> corpus() {
    std::vector<Named> out;
    out.push_back({"still89", encode(recipe(true, 40, 30, 16, 1, {frame(0, 0, 40, 30, 16, 1)})), false});
    {
        Frame f = frame(0, 0, 33, 17, 8, 2);
        f.local_palette = palette(8, 2);
        Recipe r = recipe(false, 99, 99, 0, 2, {f});
        out.push_back({"still87_local", encode(r), false});
    }
    {
        Frame f = frame(0, 0, 60, 45, 256, 3);
        f.local_palette = palette(256, 4);
        f.interlaced = true;
        out.push_back({"still89_interlaced", encode(recipe(true, 60, 45, 4, 3, {f})), false});
    }
    out.push_back({"still89_transparent",
                   encode(recipe(true, 32, 24, 8, 5, {with_control(frame(0, 0, 32, 24, 8, 5), 0, 0, 3)})), false});
    {
        Frame f1 = with_control(frame(4, 6, 20, 16, 4, 7), 2, 30, 2);
        f1.local_palette = palette(4, 7);
        Frame f2 = with_control(frame(20, 15, 24, 20, 16, 8), 3, 7);
        f2.interlaced = true;
        Frame outside = frame(30, 5, 30, 10, 16, 9);  // beyond the screen's right edge
        outside.local_palette = palette(16, 9);
        outside.comment = true;
        outside.unknown_extension = true;
        Frame f4 = frame(0, 24, 16, 16, 16, 10);
        f4.comment = true;
        Frame f5 = with_control(frame(1, 1, 10, 1, 16, 11), 2, 12, 0);
        f5.interlaced = true;
        Frame f6 = with_control(frame(0, 0, 48, 40, 16, 12), 0, 0);
        f6.unknown_extension = true;
        Recipe r = recipe(true, 48, 40, 16, 6,
                          {with_control(frame(0, 0, 48, 40, 16, 6), 1, 10), f1, f2, outside, f4, f5, f6});
        // Lies within the 16 global colours, so compose accepts it as a background for the
        // disposal-2 frames.
        r.background = 5;
        r.loops = 3;
        out.push_back({"anim89_disposals", encode(r), true});
    }
    {
        Frame f = frame(5, 5, 10, 9, 2, 14);
        f.local_palette = palette(2, 14);
        f.interlaced = true;
        out.push_back({"anim87", encode(recipe(false, 20, 20, 32, 13, {frame(0, 0, 20, 20, 32, 13), f})), true});
    }
    for (int loops : {0, 20}) {
        Recipe r = recipe(true, 16, 12, 4, 15 + loops,
                          {with_control(frame(0, 0, 16, 12, 4, 15), 1, 5), with_control(frame(2, 2, 8, 8, 4, 16), 2, 20, 1)});
        r.loops = loops;
        out.push_back({"anim89_loops" + std::to_string(loops), encode(r), true});
    }
    {
        Recipe r = recipe(true, 96, 64, 64, 17, {});
        // Frames shrink evenly around the centre: the last is 36 x 24 at 30, 20. Disposals run 0 1
        // 2 3 0 1, and of the delays 0 to 20 only the last two exceed the minimum stop of 15.
        for (int i = 0; i < 6; ++i) {
            Frame f = with_control(frame(i * 6, i * 4, 96 - i * 12, 64 - i * 8, 64, 17 + i), i % 4, 4 * i);
            f.interlaced = i % 2 == 1;
            r.frames.push_back(f);
        }
        out.push_back({"anim89_large", encode(r), true});
    }
    return out;
}

Truncated early_end() {
    Truncated t;
    t.file = encode(recipe(true, 30, 20, 8, 21, {frame(0, 0, 30, 8, 8, 21)}));
    // Read before the height is changed, while giflib still accepts the file.
    t.facts = slurp(t.file);
    // The descriptor follows the screen and the global palette: its height
    // says 20 rows, the code stream holds 8.
    const std::size_t descriptor = 13 + 3 * 8;
    if (t.file.at(descriptor) != 0x2C) throw std::runtime_error("descriptor not where expected");
    // The height follows the separator, left, top and width (1 + 2 + 2 + 2 bytes), low byte first.
    t.file[descriptor + 7] = 20;
    t.file[descriptor + 8] = 0;
    FrameFacts& f = t.facts.frames.at(0);
    f.height = 20;
    // Grows the raster from 240 to 600 indexes; the 8 decoded rows stay and the 12 new ones are 0.
    f.raster.resize(30 * 20, 0);
    return t;
}

}  // namespace gif_corpus
