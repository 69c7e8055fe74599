/*
 * Turns an encoded picture into a pixel buffer, steps a GIF through its frames, and supplies the
 * font and the single text line for the fallback text. Loading replaces the old buffer and keeps a
 * pointer to the encoded source, from which later GIF frames are decoded into the same buffer with
 * the resume state left by the load. A null buffer tells the delay and advance functions that
 * there is no image.
 */
#include "bitmap_image.h"

#include <cstring>

#include "gifconv.h"
#include "os_mem.h"
#include "outdev.h"
#include "wgt_phonenum.h"

// The buffer must be null or a block from an earlier load, because every load starts with this
// call. The size and count fields keep their old values.
void bitmap_image_free(BitmapImage* image) {
    os_block_dealloc(image->buffer);
    image->buffer = nullptr;
    image->gif_resume = GIF_RESUME{};
}

bool bitmap_image_load(BitmapImage* image, const std::uint8_t* src, std::uint32_t size) {
    bitmap_image_free(image);
    if (!src) return false;
    IMAGE_DETECT_REC rec{};
    image_detect(&rec, src, size);
    if (!rec.recognised) return false;
    if (rec.format_class == IMAGE_CLASS_OWN) {
        image->own = 1;
        const bool gif = size >= 3 && std::memcmp(src, "GIF", 3) == 0;
        image->kind = gif ? BITMAP_FORMAT_GIF : BITMAP_FORMAT_WBMP;
        const std::uint16_t frame_size = gif ? gif_frame_size(src, size) : wbmp_size(src, size);
        if (frame_size == 0) return false;
        auto* buffer = static_cast<std::uint8_t*>(os_block_alloc_no_wait(frame_size + 1u));
        if (!buffer) return false;
        // With the header zeroed, the delay reads 0 unless the decoder fills it in.
        std::memset(buffer, 0, 4);
        std::memset(buffer + 4, GIF_UNWRITTEN, frame_size - 4u);
        GIF_PUBLIC out{};
        out.pBitmap = buffer;
        if (!(gif ? gif_decode(src, size, &out, 0, &image->gif_resume) : wbmp_decode(src, size, &out))) {
            // Until decoding succeeds the block belongs to this function alone, so it is released
            // here and image->buffer stays null.
            os_block_dealloc(buffer);
            return false;
        }
        image->buffer = buffer;
        // Only the pointer is kept, so the encoded bytes of a GIF must stay in place while it is
        // animated.
        image->source = src;
        image->width = out.nWidth;
        image->height = out.nHeight;
        image->loop_count = out.loop_count;
        image->frame_count = gif ? out.frames_decoded : 1;
        image->frame_size = frame_size;
        return true;
    }
    image->own = 0;
    image->kind = BITMAP_FORMAT_ENGINE;
    image->source = src;
    image->width = rec.width;
    image->height = rec.height;
    image->loop_count = rec.loop_count;
    image->frame_count = rec.frame_count;
    image->frame_size = 0;
    image->buffer = image_convert(src, size, rec.width, rec.height, rec.detector_kind);
    return image->buffer != nullptr;
}

std::uint16_t bitmap_image_delay(const BitmapImage* image) {
    std::uint16_t delay = 0;
    // Engine bitmaps have no frame header; their first bytes must not be read as a delay.
    if (image->buffer && image->own) std::memcpy(&delay, image->buffer, sizeof delay);
    return delay;
}

bool bitmap_image_advance(BitmapImage* image, std::uint16_t* frame, std::uint16_t* loops_done,
                          std::uint16_t loop_count, std::uint16_t frame_count, std::uint32_t encoded) {
    // Only GIF frames are decoded again; other images show their first picture.
    if (!image->buffer || image->kind != BITMAP_FORMAT_GIF || frame_count == 0) return false;
    ++*frame;
    // With 3 frames and 2 loops, calls from frame 0 give 1, 2, 0, 1, 2; the sixth wraps to 0,
    // brings loops_done to 2 and returns before decoding, so the buffer still holds frame 2.
    if (*frame >= frame_count) {
        *frame = 0;
        if (loop_count != 0) {
            ++*loops_done;
            if (*loops_done >= loop_count) return false;
        }
    }
    GIF_PUBLIC out{};
    out.pBitmap = image->buffer;
    if (!gif_decode(image->source, encoded, &out, *frame, &image->gif_resume)) bitmap_image_free(image);
    return true;
}

const gdi_font_record* bitmap_text_font(OocWord first, OocWord second) {
    const auto* spec = reinterpret_cast<const FontSpec*>(second != 0 && second != ATTR_MISSING ? second : first);
    const gdi_font_record* font = nullptr;
    if (spec && first != ATTR_MISSING && spec->name && spec->style &&
        font_find_by_name(spec->name, spec->style, &font) != FONT_NOT_FOUND && font)
        return font;
    // Cleared again so that only the default lookup can set the result.
    font = nullptr;
    font_find_by_name(PHONENUM_DEFAULT_FONT.name, PHONENUM_DEFAULT_FONT.style, &font);
    return font;
}

bool bitmap_text_line(const BITMAP_TEXT_LINE& line, const WIDGET_RECT& rect, WIDGET_RECT* measured) {
    static const char16_t kEllipsis[] = u"...";
    static const char16_t kSpace[] = u" ";
    OutDev* d = OutDev_get();
    if (!d) return false;
    ooc_send0(d, OUTDEV_BEGIN);
    d->cut_lines = 1;
    d->cursor_flag = line.cursor;
    d->ellipsis = reinterpret_cast<const std::uint16_t*>(kEllipsis);
    d->spare = nullptr;
    OUTDEV_TEXT_STYLE style{};
    style.alignment = line.alignment;
    style.style_flags = 4;
    style.main_font = style.current_font = line.font;
    style.ctx = line.ctx;
    const std::uint16_t* text = line.text && line.text[0] ? line.text : reinterpret_cast<const std::uint16_t*>(kSpace);
    WIDGET_RECT area = rect;
    *measured = *reinterpret_cast<const WIDGET_RECT*>(
        ooc_send(d, OUTDEV_TEXT_MEASURE, ooc_ptr(text), ooc_ptr(&area), ooc_ptr(&style)));
    // The draw gets its own copy, so the caller's rectangle stays as measured.
    WIDGET_RECT into = *measured;
    ooc_send(d, OUTDEV_TEXT, ooc_ptr(text), ooc_ptr(&into), ooc_ptr(&style));
    ooc_send0(d, OUTDEV_END);
    return true;
}
