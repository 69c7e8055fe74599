// WBMP and 1-bit BMP pictures into vertical 1-bit pixmaps, the bridge to the
// image engine, the bitmap draw and the frames of animation sets.
#include <cstring>
#include <initializer_list>

#include "gifconv.h"
#include "host/fatal.h"
#include "ime.h"
#include "ime_heap.h"
#include "os_mem.h"

namespace {

// A WBMP header: type, fixed header, width and height. False when it is not
// type 0, runs past `length` or a number exceeds 16 bits; `pos` then points
// at the pixels.
bool wbmp_header(const std::uint8_t* src, std::uint32_t length, std::uint32_t* width, std::uint32_t* height,
                 std::uint32_t* pos) {
    if (!src || length < 2 || src[0] != 0) return false;
    std::uint32_t p = 1;
    // The fixed header byte and any extension bytes after it.
    while (p < length && (src[p++] & 0x80)) {
    }
    std::uint32_t* dims[2] = {width, height};
    for (std::uint32_t* d : dims) {
        // Each byte carries seven bits, highest group first, and a set top bit means another byte
        // follows: 0x81 0x20 gives 1 << 7 | 0x20 = 160. Checking the limit after every byte also
        // keeps the shift from overflowing, since v is at most 0xFFFF before it. Zero is accepted
        // here, so callers that need a real picture test for it themselves.
        std::uint32_t v = 0;
        for (;;) {
            if (p >= length) return false;
            const std::uint8_t b = src[p++];
            v = v << 7 | (b & 0x7F);
            if (v > 0xFFFF) return false;
            if (!(b & 0x80)) break;
        }
        *d = v;
    }
    *pos = p;
    return true;
}

// Pixels are stored in bands of eight rows, one byte per column, after a 4-byte frame header: 10
// by 12 pixels take 10 * 2 + 4 = 24 bytes.
std::uint32_t wbmp_frame_bytes(std::uint32_t width, std::uint32_t height) { return width * ((height + 7) / 8) + 4; }

}  // namespace

// Returns the buffer size wbmp_decode needs, or 0 for a bad header, an empty picture or a frame
// too big for 16 bits. Only the header is examined, so a nonzero result does not promise that the
// pixel data is complete.
std::uint16_t wbmp_size(const std::uint8_t* src, std::uint32_t size) {
    std::uint32_t w, h, pos;
    if (!wbmp_header(src, size, &w, &h, &pos) || w == 0 || h == 0) return 0;
    const std::uint32_t bytes = wbmp_frame_bytes(w, h);
    return bytes > 0xFFFF ? 0 : static_cast<std::uint16_t>(bytes);
}

int wbmp_fits(const std::uint8_t* data, std::uint32_t length) {
    std::uint32_t w, h, pos;
    if (!wbmp_header(data, length, &w, &h, &pos)) return 0;
    // The header reader leaves pos at or below length, so the subtraction cannot wrap, and two
    // 16-bit sizes multiply within 32 bits.
    return length - pos >= w * h / 8 ? 1 : 0;
}

// The function is not told the capacity of pBitmap, so the caller must provide at least wbmp_size
// bytes. A null pBitmap returns 0 here instead of measuring, and out is left untouched on failure.
int wbmp_decode(const std::uint8_t* src, std::uint32_t size, GIF_PUBLIC* out) {
    std::uint32_t w, h, pos;
    if (!out || !out->pBitmap || !wbmp_header(src, size, &w, &h, &pos) || w == 0 || h == 0) return 0;
    const std::uint32_t stride = (w + 7) / 8;
    // Dividing the remaining bytes by the row length counts the whole rows present without a
    // multiplication; w is nonzero by now, so stride is too.
    if (wbmp_frame_bytes(w, h) > 0xFFFF || (size - pos) / stride < h) return 0;
    std::uint8_t* bitmap = out->pBitmap;
    // Clearing comes first because the loop only sets bits; it also leaves the 4 header bytes
    // zero.
    std::memset(bitmap, 0, wbmp_frame_bytes(w, h));
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = src + pos + y * stride;
        // Source bits run left to right from the top bit, output bits top to bottom from the
        // lowest. A clear source bit sets the output bit. With w = 16, the pixel at x = 9, y = 10
        // is read from row[1] with mask 0x40 and goes to bitmap[4 + 16 + 9], bit 2.
        for (std::uint32_t x = 0; x < w; ++x)
            if (!(row[x / 8] & (0x80 >> (x % 8)))) bitmap[4 + (y / 8) * w + x] |= static_cast<std::uint8_t>(1u << (y % 8));
    }
    out->nWidth = static_cast<std::uint16_t>(w);
    out->nHeight = static_cast<std::uint16_t>(h);
    out->loop_count = 0;
    out->frames_decoded = 1;
    return 1;
}

// Converts into the same vertical bands as wbmp_decode but without the frame header, and here a
// set source bit sets the pixel. The caller must already know that the data is an uncompressed
// 1-bit BMP whose pixels start at offset 62, as neither is checked. Width and height are optional
// and written only on success.
int bmp_mono_decode(std::uint8_t* bitmap, std::uint32_t bitmap_size, const std::uint8_t* bmp, std::uint32_t size,
                    std::uint16_t* width, std::uint16_t* height) {
    constexpr std::uint32_t kPixels = 62;
    if (!bitmap || !bmp || size < kPixels) return 0;
    const std::uint32_t w = bmp[18] | bmp[19] << 8;
    const std::uint32_t h = bmp[22] | bmp[23] << 8;
    // BMP rows are padded to four bytes: a width of 33 gives 64 / 32 * 4 = 8 bytes.
    const std::uint32_t stride = (w + 31) / 32 * 4;
    // Rows the data must hold, and the output they need.
    if (w == 0 || h == 0 || (size - kPixels) / stride < h) return 0;
    const std::uint32_t out_bytes = w * ((h + 7) / 8);
    if (out_bytes > bitmap_size) return 0;
    std::memset(bitmap, 0, out_bytes);
    for (std::uint32_t r = 0; r < h; ++r) {
        const std::uint8_t* row = bmp + kPixels + r * stride;
        // Rows are stored bottom first, so stored row 0 becomes y = h - 1.
        const std::uint32_t y = h - 1 - r;
        for (std::uint32_t x = 0; x < w; ++x)
            if (row[x / 8] & (0x80 >> (x % 8))) bitmap[(y / 8) * w + x] |= static_cast<std::uint8_t>(1u << (y % 8));
    }
    if (width) *width = static_cast<std::uint16_t>(w);
    if (height) *height = static_cast<std::uint16_t>(h);
    return 1;
}

void image_detect(IMAGE_DETECT_REC* rec, const std::uint8_t* src, std::uint32_t size) {
    std::memset(rec, 0, sizeof *rec);
    if (!src || size == 0) return;
    IME_CHUNK chunk{size, src};
    // General detection runs first, and WBMP is tried by name only if that yields no information.
    for (std::uint32_t kind : {IME_SRC_DETECT, IME_SRC_WBMP}) {
        std::uint32_t found = kind;
        void* state = nullptr;
        const IME_RESULT r = ime_detect_format(&chunk, IME_DETECT_HEADER, &found, &state);
        if (r.step == IME_STEP_INFO) {
            // The result value carries a pointer to an information block that must be freed here.
            // If it is null the picture still counts as recognised, with its sizes left at zero.
            auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
            if (info) {
                rec->width = info->width;
                rec->height = info->height;
                rec->frame_count = info->frame_count;
                rec->loop_count = info->loop_count;
                ime_free(info);
            }
            rec->format_class = (found == IME_SRC_GIF || found == IME_SRC_WBMP) ? IMAGE_CLASS_OWN : IMAGE_CLASS_ENGINE;
            rec->recognised = 1;
            rec->detector_kind = static_cast<std::uint8_t>(found);
            if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &found, &state);
            return;
        }
        // The detector state is released before the next kind starts with a fresh one.
        ime_detect_format(nullptr, IME_DETECT_FREE, &found, &state);
    }
}

// Decodes through the image engine into a new RGB444 bitmap of the given size. The caller owns the
// result and frees it with os_block_dealloc; null means bad arguments, no memory or a failed
// decode.
std::uint8_t* image_convert(const std::uint8_t* src, std::uint32_t size, std::uint16_t width, std::uint16_t height,
                            std::uint32_t detector_kind) {
    if (!src || size == 0 || width == 0 || height == 0) return nullptr;
    std::uint32_t row_bytes = 0, rows = 0;
    gdi_bitmap_geometry(GDI_TYPE_RGB444, width, height, &row_bytes, &rows);
    auto* bitmap = static_cast<std::uint8_t*>(os_block_alloc_no_wait(row_bytes * rows));
    if (!bitmap) return nullptr;
    // Pixels the engine does not write stay white.
    const auto white = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 255, 255, 255));
    for (std::uint32_t i = 0; i < row_bytes * rows / 2; ++i) std::memcpy(bitmap + 2 * i, &white, 2);

    auto* pairs = static_cast<IME_TAG_PAIR*>(os_block_alloc_no_wait((ime_taglist_room(2) + 1) * sizeof(IME_TAG_PAIR)));
    IME_TAGLIST* list = nullptr;
    if (pairs) {
        pairs[0] = {IME_TAG_OPERATION, IME_OP_DECODE};
        pairs[1] = {IME_TAG_OUTPUT_KIND, IME_OUTPUT_BITMAP};
        pairs[2] = {0, 0};
        list = ime_taglist_new(nullptr, &pairs, &ime_tag_table);
        // The pairs are freed here only when no list was made; once a list exists, this function
        // leaves them alone.
        if (!list) os_block_dealloc(pairs);
    }
    if (!list) {
        os_block_dealloc(bitmap);
        return nullptr;
    }
    ime_taglist_enter(list);
    ime_taglist_ref(list);

    IME_BITMAP_DESC desc{bitmap, 0, 0, width, height, IME_PIXMAP_TYPE_CANVAS};
    IME_SESSION* session = nullptr;
    constexpr std::uint32_t kChunk = 2048;
    std::uint32_t fed = 0;
    // Advances fed with every chunk, so 5000 bytes go out as 2048, 2048 and 904.
    auto next_chunk = [&](IME_CHUNK* c) {
        const std::uint32_t n = size - fed < kChunk ? size - fed : kChunk;
        *c = IME_CHUNK{n, src + fed};
        fed += n;
    };
    bool ok = false;
    IME_CHUNK chunk;
    next_chunk(&chunk);
    IME_RESULT r = ime_open(IME_OP_LIST, list, &chunk, detector_kind, &desc, &session);
    bool failed = false;
    while (r.step == IME_STEP_NEED_INPUT) {
        if (fed >= size) {
            failed = true;
            break;
        }
        next_chunk(&chunk);
        r = ime_open(IME_OP_LIST, list, &chunk, detector_kind, &desc, &session);
    }
    if (!failed && r.step == IME_STEP_DONE && session) {
        // Each call without new input runs the next slice of stage steps.
        const IME_CHUNK* input = nullptr;
        for (;;) {
            r = ime_process(input, session);
            // A chunk is handed over once; keeping the pointer would feed the same bytes again on
            // the next slice.
            input = nullptr;
            if (r.step == IME_STEP_NEED_INPUT) {
                if (fed >= size) {
                    // Running out of data is not always a failure: the bitmap is kept unless the
                    // engine's value is 1.
                    ok = r.value != 1;
                    break;
                }
                next_chunk(&chunk);
                input = &chunk;
                continue;
            }
            if (r.step == IME_STEP_SLICE) continue;
            ok = !(r.step == IME_STEP_FAILED || r.step == IME_STEP_STOPPED || r.step == IME_STEP_AGAIN);
            break;
        }
    }
    // Success and failure both pass through here, and the session is closed before the list it was
    // opened with is given up.
    ime_close(&session);
    ime_taglist_unref(list);
    ime_taglist_release(list);
    ime_taglist_leave(list);
    if (!ok) {
        os_block_dealloc(bitmap);
        return nullptr;
    }
    return bitmap;
}

void bitmap_draw(GDI_DISPLAY* disp, const BITMAP_DRAW_REC* rec) {
    if (!disp || !rec || !rec->image || !rec->image->buffer) return;
    GDI_CONTEXT ctx = gdi_default_context;
    GDI_PIXMAP pixmap{};
    pixmap.width = static_cast<std::int16_t>(rec->image->width);
    pixmap.height = static_cast<std::int16_t>(rec->image->height);
    pixmap.pixels = rec->image->buffer;
    if (rec->format == BITMAP_FORMAT_WBMP) {
        pixmap.type = GDI_TYPE_MONO_VER;
        ctx.mode = GDI_ATTRIB_TRANSPARENT;
    } else {
        pixmap.type = rec->format == BITMAP_FORMAT_ENGINE ? GDI_TYPE_RGB444 : GDI_TYPE_RGB332;
        ctx.bg = 0xFF;
        ctx.mode = rec->mode;
    }
    // The clip is the visible target rectangle, while the whole pixmap is shifted so that the
    // source corner lands on it: x = 100 with src_x = 30 draws from 70 and shows from 100.
    ctx.clip_x = static_cast<std::int16_t>(rec->x);
    ctx.clip_y = static_cast<std::int16_t>(rec->y);
    ctx.clip_width = static_cast<std::int16_t>(rec->src_width);
    ctx.clip_height = static_cast<std::int16_t>(rec->src_height);
    gdi_pixmap(disp, &ctx, &pixmap, static_cast<std::int16_t>(rec->x - rec->src_x),
               static_cast<std::int16_t>(rec->y - rec->src_y));
}

// Returns the start of the frame, its 4-byte header included. With frame_size 204, index 2 lies at
// 32 + 408 = 440. The pointer refers into the set itself, so nothing is to be freed.
std::uint8_t* anim_frame(const ANIM_SET* pAnim, std::uint32_t idx) {
    HOST_ASSERT(pAnim);
    HOST_ASSERT(idx < pAnim->count);
    return const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(pAnim)) + ANIM_SET_HEAD +
           idx * pAnim->frame_size;
}

void anim_frame_pixmap(GDI_PIXMAP* pixmap, const ANIM_SET* set, std::uint32_t index, std::uint8_t type) {
    std::uint8_t* frame = anim_frame(set, index);
    pixmap->type = type;
    pixmap->width = static_cast<std::int16_t>(set->width);
    pixmap->height = static_cast<std::int16_t>(set->height);
    // Skips the frame header; the pixmap borrows the pixels, so the set must outlive it.
    pixmap->pixels = frame + 4;
}
