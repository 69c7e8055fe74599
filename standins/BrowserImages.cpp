/*
 * Turns small character drawings into one-bit bitmaps held by static image objects, and lets a
 * second image class forward its calls to an image it does not own. The first lookup fills the
 * bits in g_pictures and the objects that point into them. Later lookups return the same objects,
 * so callers share them and must not free them. A virtual image is made around such an object, or
 * another image, and asks it for size, drawing, frames and loops at each call.
 */
#include "BrowserImages.h"

#include <cstring>

namespace {

// Pictures of our own: '#' black, '.' white.
const char* const kSquare[] = {"#####", "#####", "#####", "#####", "#####"};
const char* const kDisc[] = {".###.", "#####", "#####", "#####", ".###."};
const char* const kCircle[] = {".###.", "#...#", "#...#", "#...#", ".###."};
const char* const kMissing[] = {"############", "#..........#", "#.#......#.#", "#..#....#..#",
                                "#...#..#...#", "#....##....#", "#....##....#", "#...#..#...#",
                                "#..#....#..#", "#.#......#.#", "#..........#", "############"};
const char* const kPending[] = {"############", "#..........#", "#..........#", "#..........#",
                                "#..........#", "#.##..##..##", "#.##..##..##", "#..........#",
                                "#..........#", "#..........#", "#..........#", "############"};

// These bound the largest drawing: 12 rows of 12 pixels take (12 + 7) / 8 = 2 bytes each, so bits
// holds 24 bytes. A bigger picture needs them raised first, as Bits checks neither.
constexpr int kMaxRows = 12;
constexpr int kMaxRowBytes = 2;

struct Picture {
    const char* const* rows;
    int height;
    RZ_Uint8 bits[kMaxRows * kMaxRowBytes];
};

// The order must follow the image ids, since the lookup uses id - 1 as index: id 4 is kMissing at
// index 3. The bits stay zero until the first lookup.
Picture g_pictures[] = {{kSquare, 5, {}}, {kDisc, 5, {}}, {kCircle, 5, {}}, {kMissing, 12, {}}, {kPending, 12, {}}};

// One-bit rows, most significant bit first, a set bit white.
const RZ_Uint8* Bits(Picture& p, RZ_Uint16 width) {
    // Rounded up to whole bytes: width 5 gives 1 byte a row, width 12 gives 2.
    const int rowBytes = (width + 7) / 8;
    // Starts all white, padding bits included, so the loop only clears bits for '#'. With width
    // 12, the pixel x = 11, y = 1 is in byte 1 * 2 + 1 = 3 under mask 0x80 >> 3 = 0x10.
    std::memset(p.bits, 0xFF, sizeof p.bits);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < width; ++x)
            if (p.rows[y][x] == '#') p.bits[y * rowBytes + x / 8] &= static_cast<RZ_Uint8>(~(0x80u >> (x % 8)));
    return p.bits;
}

// The cast relies on super being the first member of the simple image.
RZ_Image_SimpleImage_t* Simple(RZ_Image_AbstractImage_t* image) {
    return reinterpret_cast<RZ_Image_SimpleImage_t*>(image);
}

RZ_Status_t SimpleGetSize(RZ_Image_AbstractImage_t* image, RZ_GDI_Extent_t* size) {
    size->width = static_cast<RZ_Int16>(Simple(image)->bitmap.width);
    size->height = static_cast<RZ_Int16>(Simple(image)->bitmap.height);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SimpleDraw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    // Only the corner of the rectangle is used; its width and height do not scale the picture.
    const RZ_GDI_Point_t at{rect->x, rect->y};
    return RZ_GDI_DeviceContext_DrawBitmap(dc, &at, 0, &Simple(image)->bitmap);
}

RZ_Status_t SimpleIncrementFrame(RZ_Image_AbstractImage_t*) { return RZ_STAT_FAILURE; }

// The pointer is followed at each call, so the wrapped image must outlive the virtual one.
RZ_Image_AbstractImage_t* Wrapped(RZ_Image_AbstractImage_t* image) {
    return reinterpret_cast<RZ_Image_VirtualImage_t*>(image)->image;
}

// Takes the wrapped image from the argument that RZ_Image_VirtualImage_New passes on, and refuses
// null because the forwarding functions use the pointer unchecked. The three animation fields are
// copied once, here; the getters below ask the wrapped image instead.
RZ_Status_t VirtualConstruct(RZ_Object_t* object, va_list* args) {
    auto* v = reinterpret_cast<RZ_Image_VirtualImage_t*>(object);
    v->image = reinterpret_cast<RZ_Image_AbstractImage_t*>(va_arg(*args, RZ_Word));
    if (!v->image) return RZ_STAT_BAD_INPUT_PARAM;
    v->super.animated = v->image->animated;
    v->super.frameDelay = v->image->frameDelay;
    v->super.loopCount = v->image->loopCount;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t VirtualGetSize(RZ_Image_AbstractImage_t* image, RZ_GDI_Extent_t* size) {
    return RZ_Image_AbstractImage_GetSize(Wrapped(image), size);
}
RZ_Status_t VirtualDraw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    return RZ_Image_AbstractImage_Draw(Wrapped(image), dc, rect);
}
RZ_Status_t VirtualIncrementFrame(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_IncrementFrame(Wrapped(image));
}
RZ_Int16 VirtualGetLoopCount(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_GetLoopCount(Wrapped(image));
}
// The count goes to the wrapped image alone, leaving the copy in super as it was constructed.
RZ_Status_t VirtualSetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count) {
    return RZ_Image_AbstractImage_SetLoopCount(Wrapped(image), count);
}
RZ_Uint16 VirtualGetDelay(RZ_Image_AbstractImage_t* image) { return RZ_Image_AbstractImage_GetDelay(Wrapped(image)); }
RZ_Bool VirtualIsAnimated(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_IsAnimated(Wrapped(image));
}

}  // namespace

// The entries are positional and must keep the field order of the abstract class. There is no
// constructor here because the lookup fills the static objects by hand.
const RZ_Image_AbstractImage_Class_t RZ_Image_SimpleImage = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_SimpleImage_t),
     nullptr,
     nullptr},
    SimpleGetSize,
    SimpleDraw,
    SimpleIncrementFrame,
    RZ_Image_AbstractImage_DefaultGetLoopCount,
    RZ_Image_AbstractImage_DefaultSetLoopCount,
    RZ_Image_AbstractImage_DefaultGetDelay,
    RZ_Image_AbstractImage_DefaultIsAnimated,
    RZ_Image_AbstractImage_Nothing,
    RZ_Image_AbstractImage_Nothing};

const RZ_Image_AbstractImage_Class_t RZ_Image_VirtualImage_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_VirtualImage_t),
     VirtualConstruct,
     nullptr},
    VirtualGetSize,
    VirtualDraw,
    VirtualIncrementFrame,
    VirtualGetLoopCount,
    VirtualSetLoopCount,
    VirtualGetDelay,
    VirtualIsAnimated,
    RZ_Image_AbstractImage_Nothing,
    RZ_Image_AbstractImage_Nothing};

const RZ_Image_CannedImages_t RZ_Image_CannedImages = {nullptr};

RZ_Image_AbstractImage_t* RZ_Image_CannedImages_GetImage(const RZ_Image_CannedImages_t*, RZ_Uint8 id) {
    static RZ_Image_SimpleImage_t images[5];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 5; ++i) {
            // The first row sets the width for the whole picture, so its rows must all be equally
            // long; a shorter one would be read past its end.
            const auto width = static_cast<RZ_Uint16>(std::strlen(g_pictures[i].rows[0]));
            images[i].super.core.objClass = RZ_Class(&RZ_Image_SimpleImage);
            images[i].bitmap = RZ_GDI_Image_t{width, static_cast<RZ_Uint16>(g_pictures[i].height), 0,
                                              Bits(g_pictures[i], width), 1};
        }
        made = true;
    }
    // Checked before indexing: 0 and 6 give null, 1 and 5 the first and last object.
    if (id < RZ_IMAGE_CANNED_SQUARE || id > RZ_IMAGE_CANNED_PENDING) return nullptr;
    return &images[id - 1].super;
}

RZ_Image_AbstractImage_t* RZ_Image_VirtualImage_New(RZ_Image_AbstractImage_t* image) {
    return static_cast<RZ_Image_AbstractImage_t*>(RZ_Object_New(&RZ_Image_VirtualImage_Class, image));
}
