/*
 * Feeds the GIF tests from two sides: it builds the input bytes, by hand or through giflib, and
 * works out the picture that should come back. MakeCapturing gives a test context a number in one
 * shared table, through which the context's draw and depth calls find their Capture and depth. On
 * the expected side, an Oracle keeps a screen buffer that Draw composes frames into and Advance
 * moves on, so both must be called in the same order as on the image it is compared with.
 */
#include "gif_test_support.h"

#include <algorithm>
#include <cstring>

#include "SimPhoneServices.h"
#include "gdi.h"
#include "rzx_mem_ujx.h"

namespace gt {

namespace {

// Both pointers are borrowed: the capture and the depth must live as long as their context may
// still be drawn on or asked for its depth.
struct Hooks {
    Capture* capture;
    RZ_Uint8* depth;
};
// The capturing context's hooks, by the context's user value.
std::vector<Hooks>& AllHooks() {
    // Entries are added but never removed, so a context's slot number stays good even when the
    // vector moves its storage; a pointer to an entry would not.
    static std::vector<Hooks> hooks;
    return hooks;
}
// The user value is 0x6100 plus the slot, so 0x6102 leads to slot 2; at() throws when the result
// lies outside the table.
Hooks& HooksOf(RZ_GDI_DC* dc) { return AllHooks().at(reinterpret_cast<lt::TestDC*>(dc)->userValue - 0x6100); }

RZ_Status_t CaptureBitmap(RZ_GDI_DC* dc, const RZ_GDI_Point_t* p, RZ_Word, const RZ_GDI_Image_t* image) {
    Capture* c = HooksOf(dc).capture;
    ++c->draws;
    c->x = p->x;
    c->y = p->y;
    c->width = image->width;
    c->height = image->height;
    c->bits = static_cast<int>(image->bitsPerPixel);
    // At 1 bit a row is rounded up to whole bytes, so 33 pixels take 5; other depths count as one
    // byte a pixel.
    const std::size_t bytes =
        image->bitsPerPixel == 1 ? (image->width + 7u) / 8u * image->height : std::size_t{image->width} * image->height;
    c->pixels.assign(image->data, image->data + bytes);
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 CaptureDepth(RZ_GDI_DC* dc) { return *HooksOf(dc).depth; }

const RZ_GDI_DeviceContext_Class_t* CapturingClass() {
    static const RZ_GDI_DeviceContext_Class_t cls = [] {
        RZ_GDI_DeviceContext_Class_t c = lt::kTestDCClass;
        c.drawBitmap = CaptureBitmap;
        c.getColorDepth = CaptureDepth;
        return c;
    }();
    return &cls;
}

// Codes into bytes, least significant bit first, and bytes into sub-blocks.
struct BitWriter {
    Bytes bytes;
    std::uint32_t bits = 0;
    int count = 0;
    void Put(std::uint32_t code, int size) {
        // Fewer than 8 bits are pending here, so a 12-bit code fills 19 bits at most. The code
        // must fit its size, or its upper bits would spoil the next one.
        bits |= code << count;
        count += size;
        while (count >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    void Flush() {
        if (count) bytes.push_back(static_cast<std::uint8_t>(bits));
        bits = 0;
        count = 0;
    }
};

void Put16(Bytes* out, int v) {
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

void MakeCapturing(lt::TestDC* dc, Capture* capture, RZ_Uint8* depth) {
    std::vector<Hooks>& all = AllHooks();
    std::size_t slot = 0;
    while (slot < all.size() && !(all[slot].capture == capture && all[slot].depth == depth)) ++slot;
    // A known pair gets its old slot back, so repeated calls with the same pair don't grow the
    // table.
    if (slot == all.size()) all.push_back(Hooks{capture, depth});
    dc->userValue = static_cast<RZ_Uint32>(0x6100 + slot);
    dc->super.core.objClass = RZ_Class(CapturingClass());
}

RZ_ImageCH_GIF_t* NewGif(const Bytes& file) {
    RZ_Buffer body{};
    body.length = static_cast<std::uint32_t>(file.size());
    body.capacity = body.length;
    // One byte at least, so an empty file still hands over a non-null buffer, with length 0.
    body.data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(file.size() ? file.size() : 1));
    if (!body.data) return nullptr;
    if (!file.empty()) std::memcpy(body.data, file.data(), file.size());
    const RZ_Uint16 type = 0x1D;
    // The constructor must clear the data pointer when it takes the bytes; the free below is for a
    // pointer left set.
    auto* image = static_cast<RZ_ImageCH_GIF_t*>(RZ_Object_New(&RZ_ImageCH_GIF_Class, &body, &type, nullptr));
    // Taken over whatever the outcome, when there was data.
    if (body.data) RZ_Mem_Free(body.data);
    return image;
}

Bytes LiteralStream(int m, const Bytes& pixels, bool clearFirst, bool end) {
    // With m = 2 the clear code is 4, the end code 5 and the first free table entry 6, at 3 bits a
    // code. The single pixel 0 then gives codes 4, 0, 5, packed as 0x44 0x01.
    const std::uint32_t clear = 1u << m;
    int size = m + 1;
    std::uint32_t limit = 1u << size, next = clear + 2;
    BitWriter w;
    if (clearFirst) w.Put(clear, size);
    bool first = true;
    for (std::uint8_t p : pixels) {
        // A pixel must be below the clear code to be read as a literal.
        w.Put(p, size);
        // A decoder adds no table entry for the first literal and one for each later one. With m =
        // 2 the third pixel brings next to 8, so the fourth is written at 4 bits; growth stops at
        // 12.
        if (!first && next < 4096) ++next;
        first = false;
        if (next >= limit && size < 12) {
            ++size;
            limit <<= 1;
        }
    }
    if (end) w.Put(clear + 1, size);
    w.Flush();
    Bytes out{static_cast<std::uint8_t>(m)};
    for (std::size_t at = 0; at < w.bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, w.bytes.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), w.bytes.begin() + static_cast<long>(at), w.bytes.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
    return out;
}

Bytes OneFrameFile(int width, int height, int sizeField, const Bytes& palette, int left, int top, int fw, int fh,
                   const Bytes& stream, bool interlaced) {
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    Put16(&out, width);
    Put16(&out, height);
    out.push_back(static_cast<std::uint8_t>(0x80 | sizeField));
    out.push_back(0);
    out.push_back(0);
    Bytes table = palette;
    // Cuts a palette that is too long as well as padding a short one: size field 1 makes 12 bytes,
    // 4 entries.
    table.resize(3u << (sizeField + 1), 0);
    out.insert(out.end(), table.begin(), table.end());
    out.push_back(0x2C);
    Put16(&out, left);
    Put16(&out, top);
    Put16(&out, fw);
    Put16(&out, fh);
    out.push_back(interlaced ? 0x40 : 0);
    out.insert(out.end(), stream.begin(), stream.end());
    out.push_back(0x3B);
    return out;
}

// ---- The corpus ----

gif_corpus::Frame Controlled(gif_corpus::Frame f, int disposal, int delay, int transparent) {
    f.control = true;
    f.disposal = disposal;
    f.delay = delay;
    f.transparent = transparent;
    return f;
}

int GlobalSizeField(const Bytes& file) { return file.at(10) & 7; }

std::vector<Named> Corpus() {
    using namespace gif_corpus;
    std::vector<Named> out;
    out.push_back({"still89", encode(recipe(true, 40, 30, 16, 1, {frame(0, 0, 40, 30, 16, 1)}))});
    {
        // Frames have to lie inside the screen, as Compose doesn't clip: this one ends at column
        // 38 of 41 and row 19 of 23.
        Frame f = frame(5, 2, 33, 17, 8, 2);
        f.local_palette = palette(8, 2);
        out.push_back({"still87_local_only", encode(recipe(false, 41, 23, 0, 2, {f}))});
    }
    {
        Frame f = frame(0, 0, 60, 45, 256, 3);
        f.local_palette = palette(256, 4);
        f.interlaced = true;
        out.push_back({"still89_interlaced_local", encode(recipe(true, 60, 45, 4, 3, {f}))});
    }
    out.push_back({"still89_transparent",
                   encode(recipe(true, 32, 24, 8, 5, {Controlled(frame(0, 0, 32, 24, 8, 5), 0, 0, 3)}))});
    {
        // Disposal 1 keeps, 2 whitens, 3 leaves the buffer; transparent
        // pixels over the frame before; local palettes and interlacing.
        Frame f1 = Controlled(frame(4, 6, 20, 16, 4, 7), 2, 30, 2);
        f1.local_palette = palette(4, 7);
        Frame f2 = Controlled(frame(10, 8, 24, 20, 16, 8), 3, 7, 1);
        f2.interlaced = true;
        Frame f3 = Controlled(frame(0, 24, 16, 16, 16, 10), 1, 12, 5);
        Frame f4 = Controlled(frame(1, 1, 10, 3, 16, 11), 2, 12, 0);
        f4.interlaced = true;
        Recipe r = recipe(true, 48, 40, 16, 6, {Controlled(frame(0, 0, 48, 40, 16, 6), 1, 10), f1, f2, f3, f4});
        r.loops = 2;
        out.push_back({"anim89_disposals_loops2", encode(r)});
    }
    {
        // Without graphic controls: one picture of both frames.
        Frame f = frame(5, 5, 10, 9, 2, 14);
        f.local_palette = palette(2, 14);
        f.interlaced = true;
        out.push_back({"anim87_no_control", encode(recipe(false, 20, 20, 32, 13, {frame(0, 0, 20, 20, 32, 13), f}))});
    }
    for (int loops : {-1, 0}) {
        Recipe r = recipe(true, 16, 12, 4, 15, {Controlled(frame(0, 0, 16, 12, 4, 15), 1, 5),
                                               Controlled(frame(2, 2, 8, 8, 4, 16), 2, 50, 1)});
        r.loops = loops;
        out.push_back({"anim89_loops" + std::to_string(loops), encode(r)});
    }
    {
        // The largest: eight frames over 120 x 90, every disposal, some
        // interlaced, some with palettes of their own.
        Recipe r = recipe(true, 120, 90, 64, 17, {});
        // The last frame, i = 7, is 50 x 48 at (35, 21). Frames 2 and 5 have a transparent index;
        // 1, 4 and 7 have their own palette.
        for (int i = 0; i < 8; ++i) {
            Frame f = Controlled(frame(i * 5, i * 3, 120 - i * 10, 90 - i * 6, 64, 17 + i), i % 4, 4 * i,
                                 i % 3 == 2 ? i : -1);
            f.interlaced = i % 2 == 1;
            if (i % 3 == 1) f.local_palette = palette(128, 30 + i);
            r.frames.push_back(f);
        }
        r.loops = 1;
        out.push_back({"anim89_large", encode(r)});
    }
    return out;
}

// ---- The oracle ----

std::uint8_t Luminance(const std::uint8_t* c) {
    // The fraction is dropped, not rounded: full green gives 149.685 and so 149.
    return static_cast<std::uint8_t>(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
}

namespace {
struct Matrix {
    std::uint8_t t[8][8];
    Matrix() {
        int b[8][8] = {{0}};
        for (int n = 1; n < 8; n *= 2)
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    // Read before its cell is overwritten, since all four quadrants grow from it.
                    // The first pass makes the rows 0 2 and 3 1.
                    const int v = 4 * b[r][c];
                    b[r][c] = v;
                    b[r][c + n] = v + 2;
                    b[r + n][c] = v + 3;
                    b[r + n][c + n] = v + 1;
                }
        // Rows and columns are swapped, and 0 to 63 becomes 0 to 252, so luminance 0 never passes
        // a threshold and 255 always does. Place (0, 1) holds 192 and (1, 0) holds 128.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) t[r][c] = static_cast<std::uint8_t>(4 * b[c][r]);
    }
};
const Matrix kMatrix;
}  // namespace

std::uint8_t Threshold(int row, int column) { return kMatrix.t[row & 7][column & 7]; }

std::vector<int> FrameLuminance(const gif_corpus::FrameFacts& f, int globalSizeField, bool transparency,
                                int transparent) {
    const int entries = static_cast<int>(f.palette.size() / 3);
    std::vector<int> lum(256, 0);
    // The transparent entry counts as white in the histogram too, so its pixels can raise the
    // upper bound.
    for (int i = 0; i < entries && i < 256; ++i)
        lum[i] = transparency && i == transparent ? 255 : Luminance(f.palette.data() + 3 * i);
    auto at = [&](int index) { return lum[index < entries ? index : 0]; };
    long h[256] = {0};
    for (std::uint8_t index : f.raster) ++h[at(index)];
    // Finds the darkest and brightest levels left after passing over clip pixels at each end. With
    // 1200 pixels and a clip of 12, the 13th pixel from an end decides.
    auto bounds = [&](long clip, int* low, int* high) {
        *low = 255;
        long sum = 0;
        for (int i = 0; i <= 254; ++i)
            if ((sum += h[i]) > clip) {
                *low = i;
                break;
            }
        *high = 0;
        sum = 0;
        for (int j = 255; j >= 1; --j)
            if ((sum += h[j]) > clip) {
                *high = j;
                break;
            }
    };
    int low = 0, high = 0;
    bounds(static_cast<long>(f.width) * f.height / 100, &low, &high);
    bool stretch = true;
    // One level holds nearly the whole frame, so look again without clipping. If the bounds still
    // meet, the stretch is skipped, which also avoids dividing by zero.
    if (low == high) {
        bounds(0, &low, &high);
        stretch = low != high;
    }
    if (stretch) {
        // The global size field limits the stretch even for a larger local palette: field 1
        // touches 4 entries at most. Between bounds 50 and 200, 125 becomes 127 and 200 becomes
        // 254; levels above 200 become 255.
        const int n = std::min(2 << globalSizeField, entries);
        for (int i = 0; i < n; ++i) {
            const int v = lum[i];
            lum[i] = v < low ? 0 : v > high ? 255 : (v - low) * 254 / (high - low);
        }
    }
    for (int i = entries; i < 256; ++i) lum[i] = lum[0];
    return lum;
}

// The slurped file is kept by reference and must outlive the oracle.
Oracle::Oracle(const gif_corpus::Slurped& gif, int globalSizeField, int bits)
    : gif_(gif), globalSize_(globalSizeField), bits_(bits) {
    const std::size_t stride = bits == 1 ? (gif.width + 7) / 8 : gif.width;
    buffer_.assign(stride * gif.height, 0xFF);
    // The count is held to one byte. With 256 frames it is 0, and the first Advance wraps left_ to
    // 255, so a pass still takes 256 advances.
    count_ = static_cast<int>(gif.frames.size() % 256);
    left_ = count_;
    loops_ = gif.loops <= 0 ? -1 : gif.loops;
}

void Oracle::Fill(int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            if (bits_ == 8)
                buffer_[static_cast<std::size_t>(y) * gif_.width + x] = 0xFF;
            else
                buffer_[static_cast<std::size_t>(y) * ((gif_.width + 7) / 8) + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
}

void Oracle::Compose(const gif_corpus::FrameFacts& f) {
    const int entries = static_cast<int>(f.palette.size() / 3);
    const std::vector<int> lum = bits_ == 1 ? FrameLuminance(f, globalSize_, transparency_, transparent_) : std::vector<int>();
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int index = f.raster[static_cast<std::size_t>(y) * f.width + x];
            if (transparency_ && index == transparent_) continue;
            const int sx = f.left + x, sy = f.top + y;
            if (bits_ == 8) {
                const std::uint8_t* c = f.palette.data() + 3 * (index < entries ? index : 0);
                buffer_[static_cast<std::size_t>(sy) * gif_.width + sx] =
                    static_cast<std::uint8_t>(gdi_rgb_to_color(GDI_TYPE_RGB332, c[0], c[1], c[2]));
            } else {
                std::uint8_t& byte = buffer_[static_cast<std::size_t>(sy) * ((gif_.width + 7) / 8) + sx / 8];
                const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (sx & 7));
                // The dither pattern starts at the frame's corner, not the screen's. A dark pixel
                // must clear its bit, because the buffer still holds the picture before.
                if (Threshold(y, x) < lum[index])
                    byte |= mask;
                else
                    byte = static_cast<std::uint8_t>(byte & ~mask);
            }
        }
}

void Oracle::Draw() {
    const int n = static_cast<int>(gif_.frames.size());
    for (int i = current_; i < n; ++i) {
        const gif_corpus::FrameFacts& f = gif_.frames[i];
        // The starting frame's control is read once per Advance, so a second Draw doesn't bring
        // disposal_ back; frames further on in the same call are read whenever reached.
        if (f.control && (i != current_ || readControl_)) {
            disposal_ = f.disposal;
            transparency_ = f.transparent >= 0;
            transparent_ = transparency_ ? f.transparent : 0;
            // Hundredths of a second become milliseconds, with 350 the least: 7 gives 350, 50
            // gives 500.
            delay_ = std::max(f.delay, 35) * 10;
        }
        current_ = i;
        readControl_ = false;
        if (newFrame_) {
            // rect_ still describes the frame before, so this must come ahead of the new
            // rectangle.
            if (previousDisposal_ == 2) Fill(rect_[0], rect_[1], rect_[2], rect_[3]);
            previousDisposal_ = disposal_;
            // A later frame without a control must not inherit this disposal; delay and
            // transparency do carry over.
            disposal_ = 0;
            newFrame_ = false;
        }
        rect_[0] = f.left;
        rect_[1] = f.top;
        rect_[2] = f.width;
        rect_[3] = f.height;
        Compose(f);
        // The delay is 0 only until a first control has been read; until then frames pile up in
        // one picture.
        if (delay_) {
            next_ = i + 1;
            return;
        }
    }
}

void Oracle::Advance() {
    current_ = next_;
    readControl_ = true;
    left_ = (left_ - 1) & 0xFF;
    newFrame_ = true;
    // A pass is over: the last frame's area turns white whatever its disposal, and a loop count of
    // -1 is left alone.
    if (left_ == 0) {
        if (loops_ >= 1) --loops_;
        left_ = count_;
        current_ = 0;
        Fill(rect_[0], rect_[1], rect_[2], rect_[3]);
    }
}

}  // namespace gt
