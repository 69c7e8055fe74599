/*
 * Draws for a device context by way of a pixel graphics library and a text layout engine. Setters
 * only store state in the object; a drawing call copies that state into a short-lived Target, maps
 * logical coordinates to display coordinates and hands both to a primitive. Text is first copied
 * and cleaned, then laid out by a model and a view that exist for that one call, both for
 * measuring and for drawing. Measures of short texts are remembered per thread, because a layout
 * is built afresh whenever no remembered one matches. Set the display bounds and the origin before
 * the clip rectangle, since the clip is stored in display coordinates and bounds overwrite it.
 */
#include "rz_gdi_ujxdc.h"

#include <algorithm>
#include <memory>

#include "mtc.h"
#include "os_mem.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "ucs2.h"

namespace {

using DC = RZ_GDI_UJXDeviceContext_t;

constexpr RZ_Ucs2 kTab = 0x0009;
constexpr RZ_Ucs2 kLineFeed = 0x000A;
constexpr RZ_Ucs2 kNoBreakSpace = 0x00A0;
constexpr RZ_Ucs2 kSoftHyphen = 0x00AD;
constexpr RZ_Ucs2 kLetterH = 0x0048;
// As a width for the layout engine this means unlimited; a negative width limit in a measure
// request is turned into it.
constexpr std::uint16_t kNoLimit = 0xFFFF;
// The graphics library's mode that draws a glyph's ink only.
constexpr std::uint16_t kInkOnly = GDI_ATTRIB_TRANSPARENT_BG;
// Colour conversion, the display's pixel type and the reported depth all use this one constant, so
// that converted colours match the format the primitives write.
constexpr RZ_Uint8 kDisplayType = GDI_TYPE_RGB444;

// Checked downcast used by the slots. The class check is an assertion, so a caller must pass a
// context of this class.
DC* Ujx(RZ_GDI_DC* dc) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(dc, &RZ_GDI_UJXDeviceContext_Class));
    return reinterpret_cast<DC*>(dc);
}

// A missing font gives a null record, which measuring answers with RZ_GDI_UJXTEXT_MISSING and an
// empty result.
const gdi_font_record* RecordOf(RZ_GDI_Font_t* font) {
    if (!font) return nullptr;
    RZ_ASSERT(RZ_Object_IsInstanceOf(font, &RZ_GDI_UJXFont_Class));
    return reinterpret_cast<RZ_GDI_UJXFont_t*>(font)->record;
}

bool SmallCapitals(RZ_GDI_Font_t* font) {
    return font && reinterpret_cast<RZ_GDI_UJXFont_t*>(font)->variant == RZ_GDI_VARIANT_SMALL_CAPS;
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and ignores the top byte:
// 0xFF8000 gives red 0xFF, green 0x80, blue 0.
std::uint16_t DisplayColour(RZ_GDI_Color_t rgb) {
    return static_cast<std::uint16_t>(gdi_rgb_to_color(kDisplayType, static_cast<std::uint8_t>(rgb >> 16),
                                                       static_cast<std::uint8_t>(rgb >> 8),
                                                       static_cast<std::uint8_t>(rgb)));
}

// Logical to display coordinates: the origin is the logical point shown at the area's top left
// corner. With the area at x 10 and the origin at 4, x 7 lands on 7 + 10 - 4 = 13. GetClipRect
// does the reverse.
RZ_Int16 MapX(const DC* d, RZ_Int32 x) { return static_cast<RZ_Int16>(x + d->displayArea.x - d->origin.x); }
RZ_Int16 MapY(const DC* d, RZ_Int32 y) { return static_cast<RZ_Int16>(y + d->displayArea.y - d->origin.y); }

// What the primitives draw on and with.
struct Target {
    // The context can hold a pointer to the pattern bytes below, so a Target has to stay in place
    // and alive until the primitive returns. Copying one after PrepareLine would leave the copy
    // pointing into the first.
    GDI_DISPLAY display;
    GDI_CONTEXT context;
    std::uint8_t pattern[8];
};

// Paint mode 4 paints the foreground colour itself: the graphics library's
// mode 4 is an exclusive-or with the colour's complement, which would leave
// white text on a blue focus bar unchanged.
std::uint16_t ModeWord(RZ_Uint32 paintMode) {
    return paintMode == RZ_GDI_PAINT_INK ? GDI_ATTRIB_COPY : static_cast<std::uint16_t>(paintMode);
}

// Starts from the library's defaults on each call, so nothing set for one primitive carries over
// to the next. The clip is copied unmapped because it is already in display coordinates.
void Prepare(const DC* d, Target* t) {
    t->display = gdi_lcd_disp;
    t->display.type = kDisplayType;
    t->context = gdi_default_context;
    t->context.clip_x = d->clip.x;
    t->context.clip_y = d->clip.y;
    t->context.clip_width = d->clip.width;
    t->context.clip_height = d->clip.height;
    t->context.fg = DisplayColour(d->foreground);
    t->context.bg = DisplayColour(d->background);
    t->context.mode = ModeWord(d->paintMode);
}

void PrepareLine(const DC* d, Target* t) {
    Prepare(d, t);
    // The pen width has eight bits. A width of 300 becomes 255 here, where a plain cast would give
    // 44.
    t->context.pen_width = static_cast<std::uint8_t>(std::min<RZ_Uint16>(d->lineWidth, 255));
    // A zero pattern keeps the ink of the default context. Otherwise 0x04030201 gives the bytes 1,
    // 2, 3, 4, followed by four zeros.
    if (d->linePattern != 0) {
        // A line's pattern is the first four bytes of the ink, low byte first.
        for (int i = 0; i < 4; ++i) t->pattern[i] = static_cast<std::uint8_t>(d->linePattern >> (8 * i));
        for (int i = 4; i < 8; ++i) t->pattern[i] = 0;
        t->context.ink = t->pattern;
    }
}

// ---- Text preparation ----

// A private, terminated copy of the text's characters (capitals for a
// small-capitals font), on the stack when it is short; null characters when
// out of memory.
class PrivateCharacters {
public:
    // On any failure the character pointer stays null, which callers report as out of memory.
    // Whatever path is taken, the characters end up in storage this object may change, since
    // capitalising and filtering both work in place.
    PrivateCharacters(RZ_Text_Abstract_t* text, RZ_GDI_Font_t* font) {
        // The text's own storage when it is terminated UCS-2, otherwise a
        // new buffer: the same characters as a new buffer would hold.
        RZ_Bool mustFree = false;
        RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_TERMINATED, &count_, &mustFree);
        if (!chars) return;
        // A buffer that must be freed already belongs to us, so it is taken over without a second
        // copy.
        if (mustFree) {
            heap_ = chars;
        } else {
            // The text handed out its own storage: copy it before changing it.
            RZ_Ucs2* copy = count_ < kLocal ? local_ : RZ_Str_New(count_);
            if (!copy) return;
            // Only a heap buffer is recorded for release; the destructor must not free the array
            // inside the object.
            if (copy != local_) heap_ = copy;
            RZ_Mem_Memcpy(copy, chars, static_cast<std::size_t>(count_) * sizeof(RZ_Ucs2));
            copy[count_] = 0;
            chars = copy;
        }
        // Capitalising comes last, when the characters are certainly private; earlier it could
        // change the text object's own storage.
        if (SmallCapitals(font)) RZ_Str_Strupr(chars);
        chars_ = chars;
    }
    ~PrivateCharacters() {
        if (heap_) RZ_Str_Delete(heap_);
    }
    // Not copyable: a copy would free the same heap buffer again, or point into the other object's
    // local array.
    PrivateCharacters(const PrivateCharacters&) = delete;
    PrivateCharacters& operator=(const PrivateCharacters&) = delete;
    RZ_Ucs2* get() const { return chars_; }
    // The length before filtering. After Filter has run, its return value is the length to use.
    RZ_Text_Length_t count() const { return count_; }

private:
    // Texts of up to 159 characters stay on the stack, which leaves room for the terminator; 160
    // or more go to the heap.
    static constexpr RZ_Text_Length_t kLocal = 160;
    RZ_Ucs2 local_[kLocal];
    RZ_Ucs2* heap_ = nullptr;
    RZ_Ucs2* chars_ = nullptr;
    RZ_Text_Length_t count_ = 0;
};

// Drops soft hyphens and line feeds, turns tabs and no-break spaces into
// spaces; the new length.
RZ_Uint16 Filter(RZ_Ucs2* chars) {
    // Compacts in place. The write index never passes the read position, so no unread character is
    // overwritten. The characters a, tab, soft hyphen, b become "a b" with length 3.
    RZ_Uint16 out = 0;
    for (const RZ_Ucs2* p = chars; *p; ++p) {
        RZ_Ucs2 c = *p;
        if (c == kSoftHyphen || c == kLineFeed) continue;
        if (c == kTab || c == kNoBreakSpace) c = ' ';
        chars[out++] = c;
    }
    chars[out] = 0;
    return out;
}

// Passes no truncation text, so RZ_GDI_UJXTEXT_TRUNCATE sets no truncation here; without
// RZ_GDI_UJXTEXT_WORDS the layout simply breaks between characters. It also means that short texts
// can be answered from the remembered measures.
RZ_Uint8 MeasureWith(const gdi_font_record* font, const RZ_Ucs2* chars, RZ_Int16 width, RZ_Uint16 options,
                     RZ_GDI_UJXText_MeasureResult_t* result) {
    const RZ_GDI_UJXText_MeasureRequest_t request{chars, nullptr, font, width, 255, options};
    return RZ_GDI_UJXText_Measure(&request, result);
}

// ---- Slots ----

RZ_Status_t DrawBitmap(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point, RZ_Word, const RZ_GDI_Image_t* image) {
    mtc_idle_task_alive_set();
    DC* d = Ujx(dc);
    RZ_ASSERT(point && image);
    // Compared in logical coordinates and before any conversion, so a bitmap beyond the right or
    // bottom edge costs no memory. One that starts left of or above the area goes on, because part
    // of it may be visible.
    if (point->x > d->origin.x + d->displayArea.width || point->y > d->origin.y + d->displayArea.height)
        return RZ_STAT_SUCCESS;
    RZ_Uint8* converted = nullptr;
    GDI_PIXMAP pixmap{};
    pixmap.width = static_cast<std::int16_t>(image->width);
    pixmap.height = static_cast<std::int16_t>(image->height);
    if (image->bitsPerPixel == 1) {
        // Only one-bit images need a converted buffer, which this function owns and frees below.
        // Eight-bit images are drawn straight from the image's own data.
        if (RZ_GDI_UJXBitmap_ToVertical(image, &converted) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
        pixmap.type = GDI_TYPE_MONO_VER;
        pixmap.pixels = converted;
    } else if (image->bitsPerPixel == 8) {
        pixmap.type = GDI_TYPE_RGB332;
        pixmap.pixels = image->data;
    } else {
        // Other depths draw nothing and still count as success.
        return RZ_STAT_SUCCESS;
    }
    // An empty one-bit image converts successfully to a null buffer, so the pointer is tested as
    // well as the size.
    if (pixmap.pixels && image->width > 0 && image->height > 0) {
        Target t;
        Prepare(d, &t);
        gdi_pixmap(&t.display, &t.context, &pixmap, MapX(d, point->x), MapY(d, point->y));
    }
    RZ_Mem_Free(converted);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t DrawPixel(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point) {
    DC* d = Ujx(dc);
    Target t;
    Prepare(d, &t);
    gdi_pixel(&t.display, &t.context, MapX(d, point->x), MapY(d, point->y));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t DrawPolyline(RZ_GDI_DC* dc, RZ_Uint16 count, const RZ_GDI_Point_t* points, RZ_Uint8 closed) {
    DC* d = Ujx(dc);
    // Tested before the assertion, so an empty polyline may come with a null pointer.
    if (count == 0) return RZ_STAT_SUCCESS;
    RZ_ASSERT(points != nullptr);
    Target t;
    PrepareLine(d, &t);
    // A closed line of 4 points has 4 segments, and the modulo below joins point 3 back to point
    // 0; an open one has 3. A single point draws nothing when open and a segment onto itself when
    // closed.
    const RZ_Int32 lines = closed ? count : count - 1;
    for (RZ_Int32 i = 0; i < lines; ++i) {
        const RZ_GDI_Point_t& a = points[i];
        const RZ_GDI_Point_t& b = points[(i + 1) % count];
        gdi_line(&t.display, &t.context, MapX(d, a.x), MapY(d, a.y), MapX(d, b.x), MapY(d, b.y));
    }
    return RZ_STAT_SUCCESS;
}

// The corners are the last pixels inside the rectangle: x 10 with width 5 has its right edge at
// 14. The outline goes through DrawPolyline and so follows the line width and pattern.
RZ_Status_t DrawRectangle(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    const auto right = static_cast<RZ_Int16>(r->x + r->width - 1);
    const auto bottom = static_cast<RZ_Int16>(r->y + r->height - 1);
    const RZ_GDI_Point_t corners[4] = {{r->x, r->y}, {right, r->y}, {right, bottom}, {r->x, bottom}};
    return DrawPolyline(dc, 4, corners, 1);
}

RZ_Status_t DrawText(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point, RZ_Text_Abstract_t* text, RZ_Word,
                     RZ_Uint8 underline, RZ_Uint8 rightToLeft) {
    DC* d = Ujx(dc);
    const PrivateCharacters copy(text, d->font);
    RZ_Ucs2* chars = copy.get();
    if (!chars) return RZ_STAT_OUT_OF_MEMORY;
    // Filtering comes before the emptiness test, so a text made up only of soft hyphens and line
    // feeds draws nothing and succeeds.
    const RZ_Uint16 count = Filter(chars);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (count > 0) {
        auto* request = static_cast<RZ_GDI_UJXText_DrawRequest_t*>(RZ_Mem_Malloc(sizeof(RZ_GDI_UJXText_DrawRequest_t)));
        if (!request) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else {
            Target t;
            Prepare(d, &t);
            // Must follow Prepare, whose mode it replaces. Both the default and the ink mode draw
            // text without filling behind the glyphs; other modes pass through unchanged.
            t.context.mode = (d->paintMode == RZ_GDI_PAINT_DEFAULT || d->paintMode == RZ_GDI_PAINT_INK)
                                 ? kInkOnly
                                 : static_cast<std::uint16_t>(d->paintMode);
            t.context.attribute = static_cast<std::uint8_t>(d->textAttribute);
            RZ_Uint16 options = 0;
            if (underline & 1) options |= RZ_GDI_UJXTEXT_UNDERLINE;
            // RZ_GDI_UJXText_Draw looks at this bit on its own, without RZ_GDI_UJXTEXT_DIRECTION
            // beside it.
            if (rightToLeft == 1) options |= RZ_GDI_UJXTEXT_RTL;
            *request = RZ_GDI_UJXText_DrawRequest_t{chars, 0, RecordOf(d->font), &t.display, &t.context,
                                                    MapX(d, point->x), MapY(d, point->y), count, options};
            if (RZ_GDI_UJXText_Draw(request) != 0) status = RZ_STAT_OUT_OF_MEMORY;
            RZ_Mem_Free(request);
        }
    }
    return status;
}

// The colours are swapped in the local Target only, so the context's stored foreground and
// background stay as they were.
RZ_Status_t FillRectangle(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    DC* d = Ujx(dc);
    Target t;
    Prepare(d, &t);
    // The default mode fills with the background colour.
    if (d->paintMode == RZ_GDI_PAINT_DEFAULT) std::swap(t.context.fg, t.context.bg);
    gdi_fillrect(&t.display, &t.context, MapX(d, r->x), MapY(d, r->y), r->width, r->height);
    return RZ_STAT_SUCCESS;
}

// Colours are converted directly for the display, so the palette is accepted and then ignored.
RZ_Status_t SetColorPalette(RZ_GDI_DC*, const void* palette) {
    RZ_ASSERT(palette != nullptr);
    return RZ_STAT_SUCCESS;
}

RZ_GDI_Color_t GetBackgroundColor(RZ_GDI_DC* dc) { return Ujx(dc)->background; }

// Undoes the mapping of SetClipRect with the current origin. A stored x of 30, an origin of 5 and
// an area at 10 give 25; moving the origin later changes the answer although the clip on the
// display stays put.
RZ_GDI_Rectangle_t GetClipRect(RZ_GDI_DC* dc) {
    const DC* d = Ujx(dc);
    return RZ_GDI_Rectangle_t{static_cast<RZ_Int16>(d->clip.x + d->origin.x - d->displayArea.x),
                              static_cast<RZ_Int16>(d->clip.y + d->origin.y - d->displayArea.y), d->clip.width,
                              d->clip.height};
}

const RZ_GDI_Rectangle_t* GetDisplayBounds(RZ_GDI_DC* dc) { return &Ujx(dc)->displayArea; }

RZ_Uint8 GetColorDepth(RZ_GDI_DC*) {
    // Bits per pixel indexed by the library's type number, so the order of entries has to follow
    // that numbering. A number beyond the table gives 1.
    static constexpr RZ_Uint8 kBits[] = {1, 2, 4, 8, 2, 1, 12, 4, 16, 12, 1, 32, 32, 16};
    return kDisplayType < sizeof kBits ? kBits[kDisplayType] : 1;
}

RZ_Uint32 GetUserValue(RZ_GDI_DC* dc) { return Ujx(dc)->userValue; }

RZ_Status_t IsRightToLeft(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Bool* flag) {
    DC* d = Ujx(dc);
    RZ_ASSERT(flag != nullptr);
    *flag = false;
    RZ_Text_Length_t n = 0;
    RZ_Bool mustFree = false;
    // The characters are only read, so the text's own storage can be used directly and no private
    // copy is needed.
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_TERMINATED, &n, &mustFree);
    if (!chars) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (n > 0) {
        RZ_GDI_UJXText_MeasureResult_t result{};
        // No width limit and no direction option: the layout engine finds the direction from the
        // characters, and the flag stays false if it lacks memory.
        const RZ_Uint8 flags = MeasureWith(RecordOf(d->font), chars, -1, RZ_GDI_UJXTEXT_TRUNCATE, &result);
        if (flags & RZ_GDI_UJXTEXT_NO_MEMORY) status = RZ_STAT_OUT_OF_MEMORY;
        else if (flags & RZ_GDI_UJXTEXT_IS_RTL) *flag = true;
    }
    if (mustFree) RZ_Mem_Free(chars);
    return status;
}

RZ_GDI_Font_t* GetFont(RZ_GDI_DC* dc) { return Ujx(dc)->font; }

// Writes two bytes, height then ascent, so the caller must supply room for both. The capital H
// stands in for the whole font.
RZ_Status_t GetFontInfo(RZ_GDI_DC* dc, RZ_Uint8* info) {
    DC* d = Ujx(dc);
    RZ_ASSERT(info != nullptr);
    GDI_GLYPH glyph{};
    font_get_glyph(RecordOf(d->font), &glyph, kLetterH);
    info[0] = glyph.height;
    info[1] = glyph.ascent;
    return RZ_STAT_SUCCESS;
}

RZ_GDI_Color_t GetForegroundColor(RZ_GDI_DC* dc) { return Ujx(dc)->foreground; }
RZ_Uint32 GetLinePattern(RZ_GDI_DC* dc) { return Ujx(dc)->linePattern; }
RZ_Uint16 GetLineWidth(RZ_GDI_DC* dc) { return Ujx(dc)->lineWidth; }
const RZ_GDI_Point_t* GetOrigin(RZ_GDI_DC* dc) { return &Ujx(dc)->origin; }
RZ_Uint32 GetPaintMode(RZ_GDI_DC* dc) { return Ujx(dc)->paintMode; }
RZ_Uint32 GetTextAttribute(RZ_GDI_DC* dc) { return Ujx(dc)->textAttribute; }

RZ_Status_t GetTextExtent(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Word, RZ_Uint8 rightToLeft,
                          RZ_GDI_Extent_t* extent) {
    DC* d = Ujx(dc);
    RZ_ASSERT(extent != nullptr);
    *extent = RZ_GDI_Extent_t{};
    // The same copy and filter as in DrawText, so capitals and dropped characters are measured as
    // they will be drawn.
    const PrivateCharacters copy(text, d->font);
    RZ_Ucs2* chars = copy.get();
    if (!chars) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (Filter(chars) > 0) {
        // Underlining is measured whether or not the text will be drawn with it.
        RZ_Uint16 options = RZ_GDI_UJXTEXT_UNDERLINE;
        if (rightToLeft == 1) options |= RZ_GDI_UJXTEXT_DEFAULT_RTL;
        RZ_GDI_UJXText_MeasureResult_t result{};
        if (MeasureWith(RecordOf(d->font), chars, -1, options, &result) & RZ_GDI_UJXTEXT_NO_MEMORY) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else {
            // The extent is signed and the measure is not: 40000 is capped to 32767 where a cast
            // would turn it negative.
            extent->width = static_cast<RZ_Int16>(std::min<RZ_Uint16>(result.width, INT16_MAX));
            extent->height = static_cast<RZ_Int16>(std::min<RZ_Uint16>(result.height, INT16_MAX));
        }
    }
    return status;
}

RZ_Status_t Update(RZ_GDI_DC*) { return RZ_STAT_SUCCESS; }

RZ_Status_t Clear(RZ_GDI_DC* dc) {
    const DC* d = Ujx(dc);
    // Starting at the origin makes the mapping cancel out, so the fill begins exactly at the
    // area's corner. The paint mode and the clip still apply, as in any other fill.
    const RZ_GDI_Rectangle_t visible{d->origin.x, d->origin.y, d->displayArea.width, d->displayArea.height};
    return FillRectangle(dc, &visible);
}

RZ_Status_t SetBackgroundColor(RZ_GDI_DC* dc, RZ_GDI_Color_t colour) {
    Ujx(dc)->background = colour;
    return RZ_STAT_SUCCESS;
}

// The rectangle is converted with the origin in force now. A later SetOrigin does not move the
// clip, so set the origin first. Null opens the clip to the whole display area.
RZ_Status_t SetClipRect(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    DC* d = Ujx(dc);
    if (!r) {
        d->clip = d->displayArea;
        return RZ_STAT_SUCCESS;
    }
    const RZ_Int32 x = r->x - d->origin.x + d->displayArea.x;
    const RZ_Int32 y = r->y - d->origin.y + d->displayArea.y;
    d->clip.x = static_cast<RZ_Int16>(x > 0 ? x : 0);
    d->clip.y = static_cast<RZ_Int16>(y > 0 ? y : 0);
    d->clip.width = std::min(d->displayArea.width, r->width);
    d->clip.height = std::min(d->displayArea.height, r->height);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetUserValue(RZ_GDI_DC* dc, RZ_Uint32 value) {
    Ujx(dc)->userValue = value;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetFont(RZ_GDI_DC* dc, RZ_GDI_Font_t* font) {
    RZ_ASSERT(!font || RZ_Object_IsInstanceOf(font, &RZ_GDI_UJXFont_Class));
    // Only the pointer is stored and no reference is taken here, so the font has to outlive its
    // selection.
    Ujx(dc)->font = font;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetForegroundColor(RZ_GDI_DC* dc, RZ_GDI_Color_t colour) {
    Ujx(dc)->foreground = colour;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetLinePattern(RZ_GDI_DC* dc, RZ_Uint32 pattern) {
    Ujx(dc)->linePattern = pattern;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetLineWidth(RZ_GDI_DC* dc, RZ_Uint16 width) {
    Ujx(dc)->lineWidth = width;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetOrigin(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin) {
    RZ_ASSERT(origin != nullptr);
    Ujx(dc)->origin = *origin;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetPaintMode(RZ_GDI_DC* dc, RZ_Uint32 mode) {
    Ujx(dc)->paintMode = mode;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetTextAttribute(RZ_GDI_DC* dc, RZ_Uint32 attribute) {
    Ujx(dc)->textAttribute = attribute;
    return RZ_STAT_SUCCESS;
}

// Resets the clip to the new area, so a narrower clip has to be set after this call.
RZ_Status_t SetDisplayBounds(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* bounds) {
    RZ_ASSERT(bounds != nullptr);
    DC* d = Ujx(dc);
    d->displayArea = *bounds;
    d->clip = *bounds;
    return RZ_STAT_SUCCESS;
}

// Finds how many leading characters fit into the width. The copy is not filtered, because the
// answer counts characters of the original text, and dropping soft hyphens would shift it.
RZ_Status_t SplitText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 maxWidth, RZ_Word, RZ_Word,
                      RZ_Text_Length_t* count, RZ_Uint8 mode) {
    if (mode == RZ_GDI_FIT_LINE_FEED) return RZ_GDI_DeviceContext_FitAtLineFeed(dc, text, maxWidth, count);
    DC* d = Ujx(dc);
    RZ_ASSERT(count != nullptr);
    *count = 0;
    const RZ_Text_Length_t n = text->characterCount;
    if (n == 0) return RZ_STAT_SUCCESS;
    RZ_GDI_UJXText_MeasureResult_t result{};
    RZ_Uint8 flags = 0;
    {
        const PrivateCharacters copy(text, d->font);
        if (!copy.get()) return RZ_STAT_OUT_OF_MEMORY;
        const RZ_Uint16 options = mode == RZ_GDI_FIT_WORD ? RZ_GDI_UJXTEXT_WORDS : RZ_GDI_UJXTEXT_TRUNCATE;
        // All negative widths mean no limit; folding them into -1 lets them share one remembered
        // measure.
        flags = MeasureWith(RecordOf(d->font), copy.get(), maxWidth < 0 ? static_cast<RZ_Int16>(-1) : maxWidth,
                            options, &result);
    }
    // The right-to-left flag alone says nothing about the fit, so it falls through to the
    // character count.
    if (flags != 0 && flags != RZ_GDI_UJXTEXT_IS_RTL) {
        // When everything fits, the text's own length is the answer instead of the measured count.
        if (flags & RZ_GDI_UJXTEXT_ALL_FITS) {
            *count = n;
            return RZ_STAT_SUCCESS;
        }
        // Without a full fit or a lack of memory, what remains is a forced line break or nothing
        // fitting; the count stays 0 and the caller gets the split status.
        return (flags & RZ_GDI_UJXTEXT_NO_MEMORY) ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_LMGR_SPLIT;
    }
    if (result.count > 0 && result.count <= n) {
        *count = result.count;
        return RZ_STAT_SUCCESS;
    }
    if (result.count == 0) {
        // At least one character always goes on a line.
        *count = 1;
        return RZ_STAT_SUCCESS;
    }
    // Reached only when the measure counts more characters than the text holds.
    return RZ_STAT_UNEXPECTED_ERROR;
}

RZ_GDI_Font_t* CreateFont(RZ_GDI_DC* dc, RZ_Text_Abstract_t* family, RZ_Uint8 style, RZ_Uint8 size, RZ_Uint16 weight,
                          RZ_Uint8 variant) {
    return RZ_GDI_UJXFont_New(dc, family, style, size, weight, variant);
}

// ---- Fonts ----

struct FontName {
    // The pair under which font_find_by_name looks up a font.
    const char* family;
    const char* style;
};
// By size class, then normal, italic (or oblique), bold (also bold italic).
constexpr FontName kFonts[3][3] = {
    {{"pallo4_09p_a12_c12", "pallo4"}, {"pallo4_09i_a12_c12", "pallo4"}, {"pallo4_09b_a12_c12", "pallo4"}},
    {{"velto_12", "light"}, {"velto_12", "plain_italic"}, {"velto_12", "norm"}},
    {{"velto_16", "norm"}, {"velto_16", "plain_italic"}, {"velto_16", "bold"}},
};

}  // namespace

// The slots are filled by position, so their order must match the class structure. Several share a
// signature, such as GetBackgroundColor and GetForegroundColor, and the compiler would not notice
// if two of those changed places.
const RZ_GDI_DeviceContext_Class_t RZ_GDI_UJXDeviceContext_Class = {
    {{{RZ_Class(&RZ_GDI_DeviceContext_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_GDI_UJXDeviceContext_t),
     RZ_GDI_UJXDeviceContext_Construct,
     nullptr},
    DrawBitmap,         DrawPixel,          DrawPolyline,     DrawRectangle,   DrawText,
    FillRectangle,      SetColorPalette,    GetBackgroundColor, GetClipRect,   GetDisplayBounds,
    GetColorDepth,      GetUserValue,       IsRightToLeft,    GetFont,         GetFontInfo,
    GetForegroundColor, GetLinePattern,     GetLineWidth,     GetOrigin,       GetPaintMode,
    GetTextAttribute,   GetTextExtent,      Update,           Clear,           SetBackgroundColor,
    SetClipRect,        SetUserValue,       SetFont,          SetForegroundColor, SetLinePattern,
    SetLineWidth,       SetOrigin,          SetPaintMode,     SetTextAttribute, SetDisplayBounds,
    SplitText,          CreateFont};

const RZ_GDI_Font_Class_t RZ_GDI_UJXFont_Class = {
    {{{RZ_Class(&RZ_GDI_Font_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_GDI_UJXFont_t),
     RZ_GDI_UJXFont_Construct,
     nullptr}};

RZ_GDI_UJXDeviceContext_t* RZ_GDI_UJXDeviceContext_New() {
    return static_cast<RZ_GDI_UJXDeviceContext_t*>(RZ_Object_New(&RZ_GDI_UJXDeviceContext_Class));
}

RZ_Status_t RZ_GDI_UJXDeviceContext_Construct(RZ_Object_t* object, va_list*) {
    auto* d = reinterpret_cast<DC*>(object);
    d->userValue = 0;
    d->font = nullptr;
    d->linePattern = 0;
    d->lineWidth = 1;
    d->paintMode = RZ_GDI_PAINT_DEFAULT;
    d->textAttribute = 0;
    d->foreground = 0x000000;
    d->background = 0xFFFFFF;
    d->origin = RZ_GDI_Point_t{0, 0};
    d->displayArea = RZ_GDI_UJX_DISPLAY_AREA;
    // The clip starts as an all-zero rectangle, unlike the display area. SetDisplayBounds or
    // SetClipRect gives it a size.
    d->clip = RZ_GDI_Rectangle_t{};
    return RZ_STAT_SUCCESS;
}

RZ_GDI_Font_t* RZ_GDI_UJXFont_New(RZ_GDI_DC* dc, RZ_Text_Abstract_t* family, RZ_Uint8 style, RZ_Uint8 size,
                                  RZ_Uint16 weight, RZ_Uint8 variant) {
    // The constructor reads these arguments by position, so both lists must change together.
    return static_cast<RZ_GDI_Font_t*>(RZ_Object_New(&RZ_GDI_UJXFont_Class, dc, family, style, size, weight, variant));
}

// Chooses one of nine built-in fonts from size, style and weight; the requested family has no
// influence. Construction succeeds whatever the lookup says, and lookupStatus keeps its outcome.
RZ_Status_t RZ_GDI_UJXFont_Construct(RZ_Object_t* object, va_list* args) {
    auto* f = reinterpret_cast<RZ_GDI_UJXFont_t*>(object);
    // The value is discarded, but the read is needed: each one steps to the next argument, and
    // without it the style would be taken from the wrong place.
    va_arg(*args, RZ_Word);  // the device context
    va_arg(*args, RZ_Word);  // the family
    const auto style = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    auto size = static_cast<RZ_Int32>(static_cast<RZ_Uint8>(va_arg(*args, RZ_Word)));
    const auto weight = static_cast<RZ_Uint16>(va_arg(*args, RZ_Word));
    f->variant = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    // Small capitals are ordinary capitals in a smaller font. Size 12 becomes 9 after truncation
    // and moves from the middle size class to the smallest.
    if (f->variant == RZ_GDI_VARIANT_SMALL_CAPS) size = static_cast<RZ_Int32>(static_cast<float>(size) * 0.8f);
    const int sizeClass = size <= 9 ? 0 : size <= 12 ? 1 : 2;
    // Bold wins over italic, so weight 700 in italic gives 2. Weight 400 is not yet bold.
    const int kind = weight > 400 ? 2 : (style == RZ_GDI_FONT_ITALIC || style == RZ_GDI_FONT_OBLIQUE) ? 1 : 0;
    const FontName& name = kFonts[sizeClass][kind];
    f->lookupStatus = font_find_by_name(name.family, name.style, &f->record);
    // The fallback is tried only when the font was not found; any other status is kept as it is.
    if (f->lookupStatus == FONT_NOT_FOUND) f->lookupStatus = font_find_by_name("ftest", "plain", &f->record);
    return RZ_STAT_SUCCESS;
}

// ---- Text through the text layout engine ----

txl_source* RZ_GDI_UJXText_NewModel(const RZ_Ucs2* characters) {
    // Longer texts are cut at 65532 characters, which keeps the length and the terminator's index
    // within 16 bits. The caller owns the returned model and releases it through its destroy
    // operation.
    const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(ucs2_strlen(characters), 0xFFFE - 2));
    txl_source* model = txl_line_list_new(-n);
    if (!model) return nullptr;
    const std::int32_t length = std::min<std::int32_t>(n, model->capacity);
    // Characters are stored from index 1. "ab" fills chars[1] and chars[2], puts the terminator in
    // chars[3] and has length 2.
    for (std::int32_t i = 0; i < length; ++i) model->chars[i + 1] = characters[i];
    model->chars[length + 1] = 0;
    model->length = static_cast<std::uint16_t>(length);
    std::uint16_t value = 0;
    // Positions are set only once the characters and the length are in place. The position then
    // becomes 1, the index of the first character.
    model->ops->position(model, TXL_SRC_POS_SET_CHANGED, &value);
    value = 1;
    model->ops->position(model, TXL_SRC_POS_SET, &value);
    return model;
}

namespace {

// A model and a view over it, released together.
struct Layout {
    txl_source* model = nullptr;
    txl_text* view = nullptr;
    // The view goes first because it refers to the model. This also cleans up when Make stopped
    // halfway.
    ~Layout() {
        txl_view_release(view);
        if (model) model->ops->destroy(model);
    }
    // Call it once per Layout, since a second call would overwrite the pointers without releasing
    // them. Callers report false as a lack of memory.
    bool Make(const RZ_Ucs2* chars, const gdi_font_record* font) {
        model = RZ_GDI_UJXText_NewModel(chars);
        if (!model) return false;
        view = txl_view_new(font, 0, model, -1);
        if (!view) return false;
        txl_view_prepare(view);
        return true;
    }
};

// Options must be set before the view fits or breaks a line. RZ_GDI_UJXTEXT_DEFAULT_RTL only
// changes the default direction and yields to RZ_GDI_UJXTEXT_FORCE_LTR; RZ_GDI_UJXTEXT_DIRECTION
// sets the direction outright, and only then does RZ_GDI_UJXTEXT_RTL count here.
void SetOptions(txl_text* view, RZ_Uint16 options, const RZ_Ucs2* truncation) {
    if (!(options & RZ_GDI_UJXTEXT_WORDS)) txl_view_set_option(view, TXL_OPTION_STYLE, TXL_LINE_VIEW_WRAP_CHARACTERS, nullptr);
    if ((options & RZ_GDI_UJXTEXT_TRUNCATE) && truncation)
        txl_view_set_option(view, TXL_OPTION_TRUNCATION, 2031617, const_cast<RZ_Ucs2*>(truncation));
    if ((options & RZ_GDI_UJXTEXT_DEFAULT_RTL) && !(options & RZ_GDI_UJXTEXT_FORCE_LTR))
        txl_view_set_option(view, TXL_OPTION_DEFAULT_DIRECTION, 4, nullptr);
    if (options & RZ_GDI_UJXTEXT_UNDERLINE) txl_view_set_option(view, TXL_OPTION_STYLE, TXL_STYLE_UNDERLINE, nullptr);
    if (options & RZ_GDI_UJXTEXT_DIRECTION)
        txl_view_set_option(view, TXL_OPTION_DIRECTION, (options & RZ_GDI_UJXTEXT_RTL) ? 4 : 1, nullptr);
}

// The width of a truncation text in the font.
std::uint16_t TruncationWidth(const RZ_Ucs2* truncation, const gdi_font_record* font) {
    std::int32_t width = 0;
    for (const RZ_Ucs2* p = truncation; *p; ++p) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, *p);
        // A negative advance counts as 0, so no glyph can shrink the sum.
        width += std::max(0, gdi_glyph_advance(g));
    }
    return static_cast<std::uint16_t>(std::min(width, 0xFFFF));
}

}  // namespace

namespace {

// Recent measures of one thread. A measure depends on the characters, the
// font (its record and the load of the font table), the width limit and
// the options alone; one with a truncation text or a long text is made
// afresh, and one that lacked memory is not kept.
class MeasureMemory {
public:
    static constexpr std::size_t kChars = 64;
    // Has to stay a power of two, because a slot is chosen by masking with kEntries - 1.
    static constexpr std::size_t kEntries = 1024;

    // The slot for a request (null when the request is not kept).
    struct Entry {
        const gdi_font_record* font = nullptr;
        std::uint32_t generation = 0;
        RZ_Int16 width = 0;
        RZ_Uint16 options = 0;
        // A kept length is at most 64, so this start value can never match a request and a fresh
        // entry never gives a false hit.
        RZ_Uint16 length = 0xFFFF;  // no measure
        RZ_GDI_UJXText_MeasureResult_t result{};
        // Not terminated when all 64 places are used; the length marks the end.
        RZ_Ucs2 chars[kChars]{};
    };

    // Returns the slot on a miss too, so that the caller can store its new measure there. Null
    // means that the request cannot be remembered at all.
    Entry* Find(const RZ_GDI_UJXText_MeasureRequest_t& r, std::uint32_t generation, bool* hit) {
        *hit = false;
        // The generation follows the font table, so a font outside it could not be recognised as
        // stale.
        if (r.truncation || !font_in_table(r.font)) return nullptr;
        std::size_t n = 0;
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (; r.characters[n]; ++n) {
            // Reached only when a 65th character exists; a text of exactly 64 is still kept.
            if (n == kChars) return nullptr;
            h = (h ^ r.characters[n]) * 0x100000001B3ull;
        }
        h = (h ^ reinterpret_cast<std::uintptr_t>(r.font)) * 0x100000001B3ull;
        h = (h ^ static_cast<RZ_Uint16>(r.widthLimit)) * 0x100000001B3ull;
        h = (h ^ r.options) * 0x100000001B3ull;
        // Allocated on first need, so a thread that measures no suitable text pays nothing for the
        // table.
        if (!entries_) entries_.reset(new Entry[kEntries]);
        // Higher bits are folded in because the mask keeps only the lowest ten. The hash just
        // picks the slot; the full comparison below decides the hit. Requests that share a slot
        // replace one another.
        Entry& e = entries_[(h ^ (h >> 29)) & (kEntries - 1)];
        *hit = e.length == n && e.font == r.font && e.generation == generation && e.width == r.widthLimit &&
               e.options == r.options && std::equal(r.characters, r.characters + n, e.chars);
        return &e;
    }
    // The request must be the one Find returned this entry for; its length check is what keeps the
    // copy within the array.
    static void Keep(Entry* e, const RZ_GDI_UJXText_MeasureRequest_t& r, std::uint32_t generation,
                     const RZ_GDI_UJXText_MeasureResult_t& result) {
        std::size_t n = 0;
        for (; r.characters[n]; ++n) e->chars[n] = r.characters[n];
        e->font = r.font;
        e->generation = generation;
        e->width = r.widthLimit;
        e->options = r.options;
        e->length = static_cast<RZ_Uint16>(n);
        e->result = result;
    }

    void Forget() { entries_.reset(); }

private:
    std::unique_ptr<Entry[]> entries_;
};

// One table per thread needs no locking. Forgetting therefore clears the calling thread's measures
// only, and an entry pointer is valid only until then.
thread_local MeasureMemory t_measures;

}  // namespace

RZ_Uint8 RZ_GDI_UJXText_Measure(const RZ_GDI_UJXText_MeasureRequest_t* request,
                                RZ_GDI_UJXText_MeasureResult_t* result) {
    RZ_ASSERT(request && result);
    // Has to come before Find, which walks the characters and would follow a null pointer.
    if (!request->characters || !request->font) return RZ_GDI_UJXText_MeasureAfresh(request, result);
    // Read before measuring: if the font table is reloaded meanwhile, the result is stored under
    // the old generation and will not be matched later.
    const std::uint32_t generation = font_generation();
    bool hit = false;
    MeasureMemory::Entry* entry = t_measures.Find(*request, generation, &hit);
    if (hit) {
        *result = entry->result;
        return result->flags;
    }
    const RZ_Uint8 flags = RZ_GDI_UJXText_MeasureAfresh(request, result);
    // A shortage of memory may pass, so that answer is not kept and the next call tries again.
    if (entry && !(flags & RZ_GDI_UJXTEXT_NO_MEMORY)) MeasureMemory::Keep(entry, *request, generation, *result);
    return flags;
}

void RZ_GDI_UJXText_ForgetMeasures() { t_measures.Forget(); }

RZ_Uint8 RZ_GDI_UJXText_MeasureAfresh(const RZ_GDI_UJXText_MeasureRequest_t* request,
                                      RZ_GDI_UJXText_MeasureResult_t* result) {
    RZ_ASSERT(request && result);
    *result = RZ_GDI_UJXText_MeasureResult_t{};
    // The result is already cleared here, so a caller reads zero count and size on an early
    // return.
    if (!request->characters || !request->font) {
        result->flags = RZ_GDI_UJXTEXT_MISSING;
        return result->flags;
    }
    Layout layout;
    if (!layout.Make(request->characters, request->font)) {
        result->flags = RZ_GDI_UJXTEXT_NO_MEMORY;
        return result->flags;
    }
    SetOptions(layout.view, request->options, request->truncation);
    std::int32_t width = request->widthLimit < 0 ? kNoLimit : request->widthLimit;
    // Reserves room for the truncation text. A limit of 100 with a truncation 12 wide leaves 88, a
    // limit of 8 leaves 0, and an unlimited width stays unlimited.
    if ((request->options & RZ_GDI_UJXTEXT_TRUNCATE) && request->truncation && width != kNoLimit)
        width = std::max<std::int32_t>(0, width - TruncationWidth(request->truncation, request->font));
    txl_line_fit fit{};
    const std::uint32_t answer = txl_view_fit(layout.view, static_cast<std::uint16_t>(width), &fit);
    RZ_Uint8 flags = 0;
    if (answer & TXL_FIT_NO_MEMORY) flags |= RZ_GDI_UJXTEXT_NO_MEMORY;
    if (answer & TXL_FIT_ALL) flags |= RZ_GDI_UJXTEXT_ALL_FITS;
    if (answer & TXL_FIT_NOTHING) flags |= RZ_GDI_UJXTEXT_NOTHING_FITS;
    if (answer & TXL_FIT_LINE_BREAK) flags |= RZ_GDI_UJXTEXT_LINE_BREAK;
    // 4 is the same direction value that SetOptions passes for right to left. The bit is added to
    // the fit flags, so a caller has to ignore it when judging the fit.
    if (txl_view_direction(layout.view) == 4) flags |= RZ_GDI_UJXTEXT_IS_RTL;
    result->count = fit.count;
    result->width = fit.width;
    result->height = fit.height;
    result->flags = flags;
    return flags;
}

RZ_Uint8 RZ_GDI_UJXText_Draw(const RZ_GDI_UJXText_DrawRequest_t* request) {
    RZ_ASSERT(request != nullptr);
    if (!request->characters || !request->font || !request->display || !request->context)
        return RZ_GDI_UJXTEXT_MISSING;
    Layout layout;
    if (!layout.Make(request->characters, request->font)) return RZ_GDI_UJXTEXT_NO_MEMORY;
    // The direction bit is masked out so that SetOptions cannot force left to right; without
    // RZ_GDI_UJXTEXT_RTL the engine decides the direction itself.
    SetOptions(layout.view, static_cast<RZ_Uint16>(request->options & ~RZ_GDI_UJXTEXT_DIRECTION), nullptr);
    txl_view_set_option(layout.view, TXL_OPTION_STYLE, TXL_LINE_VIEW_ONE_LINE, nullptr);
    if (request->options & RZ_GDI_UJXTEXT_RTL) txl_view_set_option(layout.view, TXL_OPTION_DIRECTION, 4, nullptr);
    // The first entry is the line being drawn; the second receives the start of the one after it.
    txl_edit_line lines[2]{};
    std::int32_t top = request->y;
    RZ_Uint8 answer = 0;
    // Bounds the work to 255 lines even if the engine never reports the end.
    for (int guard = 0; guard < 255; ++guard) {
        const std::uint32_t end = txl_view_break_line(layout.view, lines, kNoLimit);
        // The pen sits on the baseline and returns to the left position for each line: top 20 with
        // ascent 11 gives y 31.
        txl_pen pen{request->x, static_cast<std::int16_t>(top + lines[0].ascent)};
        for (txl_run_node* run = lines[0].runs; run; run = run->next)
            txl_run_classes[run->klass % 3].draw(run, request->display, request->context, &pen);
        // A line that counts characters but has no runs could not be built, which is reported as a
        // lack of memory.
        if (lines[0].count > 0 && !lines[0].runs) answer = RZ_GDI_UJXTEXT_NO_MEMORY;
        top += lines[0].height;
        // Both starts are saved before the resets. The resets come before the exit test, so the
        // last line is cleared as well.
        const std::uint16_t next = lines[1].start;
        const std::uint16_t start = lines[0].start;
        txl_edit_line_reset(&lines[0], 0, 0);
        txl_edit_line_reset(&lines[1], 0, 0);
        // A next start that does not lie beyond the current one means no progress, and going on
        // would draw the same line again.
        if ((end & TXL_BREAK_END) || answer || next <= start) break;
        lines[0].start = next;
    }
    return answer;
}

// Turns rows of eight horizontal pixels per byte, leftmost in the high bit, into bands where each
// byte holds eight pixels of a column, topmost in the low bit. The caller owns the result and
// frees it with RZ_Mem_Free.
RZ_Status_t RZ_GDI_UJXBitmap_ToVertical(const RZ_GDI_Image_t* image, RZ_Uint8** pixels) {
    RZ_ASSERT(image && pixels);
    *pixels = nullptr;
    if (image->width == 0 || image->height == 0) return RZ_STAT_SUCCESS;
    const RZ_Uint32 width = image->width, height = image->height;
    // Rounded up: 12 rows need 2 bands, and 10 columns take 2 bytes per source row.
    const RZ_Uint32 bands = (height - 1) / 8 + 1;
    const RZ_Uint32 rowBytes = (width - 1) / 8 + 1;
    auto* out = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bands * width));
    if (!out) return RZ_STAT_OUT_OF_MEMORY;
    // The loop only ever sets bits, so the buffer has to start at zero.
    RZ_Mem_Memset(out, 0, bands * width);
    for (RZ_Uint32 row = 0; row < height; ++row)
        for (RZ_Uint32 column = 0; column < width; ++column) {
            const RZ_Uint8 byte = image->data[row * rowBytes + column / 8];
            // The polarity is reversed: a set source bit stays 0 in the output and a clear one
            // becomes 1.
            if (byte & (0x80u >> (column % 8))) continue;
            // With width 10, the pixel in row 10 and column 3 goes to byte 1 * 10 + 3 = 13, bit 2.
            out[(row / 8) * width + column] |= static_cast<RZ_Uint8>(1u << (row % 8));
        }
    *pixels = out;
    return RZ_STAT_SUCCESS;
}
