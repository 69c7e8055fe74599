/*
 * Builds five static one-bit pictures and plugs them into the abstract image's class table, so
 * code holding an abstract image pointer can size and draw them like other images. Each picture
 * carries the address of that table, and a lookup by id walks an entry list and hands out a
 * pointer to the static object itself. Callers asking for the same id therefore share one object.
 * Drawing wraps the picture's fields in a temporary record for the device context and returns its
 * status.
 */
#include "rz_image_simple.h"

namespace {

// The cast holds only while super stays the first member of RZ_Image_Simple_t.
RZ_Image_Simple_t* Simple(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<RZ_Image_Simple_t*>(image); }

// One byte a row for the bullets; two for the 12-pixel pictures, whose last
// four bits are not drawn.
const RZ_Uint8 kSquare[] = {0xFF, 0xFF, 0xC3, 0xC3, 0xC3, 0xC3, 0xFF, 0xFF};
const RZ_Uint8 kDisc[] = {0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF};
const RZ_Uint8 kCircle[] = {0xFF, 0xFF, 0xE7, 0xDB, 0xDB, 0xE7, 0xFF, 0xFF};
const RZ_Uint8 kPlaceholder[] = {0xFF, 0xF0, 0x80, 0x10, 0xBF, 0xF0, 0xB6, 0xD0, 0xB0, 0xF0, 0xB9, 0xD0,
                                 0xB9, 0xF0, 0xB0, 0xD0, 0xB6, 0xF0, 0xBF, 0xD0, 0xAA, 0xB0, 0xFF, 0xF0};
const RZ_Uint8 kBroken[] = {0xFF, 0xF0, 0x80, 0x10, 0xBF, 0xF0, 0xB6, 0xD0, 0xB0, 0xF0, 0xFF, 0xD0,
                            0xFF, 0xF0, 0xB0, 0xD0, 0xB6, 0xF0, 0xBF, 0xD0, 0xAA, 0xB0, 0xFF, 0xF0};

// One size serves as width and height, so pictures made here are square. Only the address of the
// class table is used, which is why the table can be defined further down. The rows are pointed
// to, not copied.
constexpr RZ_Image_Simple_t Picture(RZ_Uint16 size, const RZ_Uint8* rows) {
    return RZ_Image_Simple_t{{{&RZ_Image_Simple_Class.dynamic.base.core}, 0, 0, 0}, size, size, 1, rows, 1};
}

// Writable only because the loop-count slot stores into every image; no
// slot of a picture that is never animated does.
RZ_Image_Simple_t g_square = Picture(8, kSquare);
RZ_Image_Simple_t g_disc = Picture(8, kDisc);
RZ_Image_Simple_t g_circle = Picture(8, kCircle);
RZ_Image_Simple_t g_placeholder = Picture(12, kPlaceholder);
RZ_Image_Simple_t g_broken = Picture(12, kBroken);

const RZ_Image_CannedImages_Entry_t kEntries[] = {
    {RZ_IMAGE_CANNED_SQUARE, &g_square.super},
    {RZ_IMAGE_CANNED_DISC, &g_disc.super},
    {RZ_IMAGE_CANNED_CIRCLE, &g_circle.super},
    {RZ_IMAGE_CANNED_PLACEHOLDER, &g_placeholder.super},
    {RZ_IMAGE_CANNED_BROKEN, &g_broken.super},
};

}  // namespace

RZ_Status_t RZ_Image_Simple_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    const RZ_Image_Simple_t* simple = Simple(image);
    *size = RZ_Image_Size_t{simple->width, simple->height, simple->depth};
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Image_Simple_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* location) {
    const RZ_Image_Simple_t* simple = Simple(image);
    const RZ_GDI_Image_t record{simple->width, simple->height, simple->depth, simple->data, 1, 0, nullptr,
                                simple->transparent, 0};
    // The source covers the whole picture and only the location's corner is read, so the
    // location's width and height neither scale nor clip here.
    const RZ_GDI_Rectangle_t source{0, 0, static_cast<RZ_Int16>(simple->width), static_cast<RZ_Int16>(simple->height)};
    const RZ_GDI_Point_t at{location->x, location->y};
    return RZ_GDI_DeviceContext_DrawBitmap(dc, &at, reinterpret_cast<RZ_Word>(&source), &record);
}

RZ_Status_t RZ_Image_Simple_Advance(RZ_Image_AbstractImage_t*) { return RZ_STAT_FAILURE; }

// Initialised by position: the order must follow the class struct. The two nulls are the construct
// and destruct slots, which static pictures have no use for.
const RZ_Image_AbstractImage_Class_t RZ_Image_Simple_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_Simple_t),
     nullptr,
     nullptr},
    RZ_Image_Simple_GetSize,
    RZ_Image_Simple_Draw,
    RZ_Image_Simple_Advance,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    RZ_Image_AbstractImage_Suspend,
    RZ_Image_AbstractImage_Resume};

const RZ_Image_CannedImages_Class_t RZ_Image_CannedImages_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
    static_cast<RZ_Uint8>(sizeof kEntries / sizeof kEntries[0]),
    kEntries};

const RZ_Image_CannedImages_t RZ_Image_CannedImages = {{&RZ_Image_CannedImages_Class.core}};

RZ_Image_AbstractImage_t* RZ_Image_CannedImages_GetImage(const RZ_Image_CannedImages_t* images, RZ_Uint8 id) {
    const auto* cls = RZ_ClassOf<RZ_Image_CannedImages_Class_t>(images);
    // The entries come from the object's class. Id 5 matches at index 4, while 0 or 6 runs through
    // all five entries and gives null.
    for (RZ_Uint8 i = 0; i < cls->count; ++i)
        if (cls->entries[i].id == id) return cls->entries[i].image;
    return nullptr;
}
