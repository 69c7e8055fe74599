#include "ImageFactory.h"

#include <cstring>

#include "rzx_mem_ujx.h"

namespace {

RZ_Image_WbmpImage_t* Wbmp(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<RZ_Image_WbmpImage_t*>(image); }

void WbmpDestruct(RZ_Object_t* object) {
    auto* image = reinterpret_cast<RZ_Image_WbmpImage_t*>(object);
    RZ_Mem_Free(image->data);
    image->data = nullptr;
}

RZ_Status_t WbmpGetSize(RZ_Image_AbstractImage_t* image, RZ_GDI_Extent_t* size) {
    size->width = static_cast<RZ_Int16>(Wbmp(image)->bitmap.width);
    size->height = static_cast<RZ_Int16>(Wbmp(image)->bitmap.height);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t WbmpDraw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    const RZ_GDI_Point_t at{rect->x, rect->y};
    return RZ_GDI_DeviceContext_DrawBitmap(dc, &at, 0, &Wbmp(image)->bitmap);
}

RZ_Status_t NoFrames(RZ_Image_AbstractImage_t*) { return RZ_STAT_FAILURE; }

// A multi-byte integer of WBMP; false past the end or above 16 bits.
bool ReadInteger(const RZ_Uint8* data, RZ_Uint32 length, RZ_Uint32* at, RZ_Uint32* value) {
    RZ_Uint32 n = 0;
    for (int i = 0; i < 5; ++i) {
        if (*at >= length) return false;
        const RZ_Uint8 b = data[(*at)++];
        n = n << 7 | (b & 0x7F);
        if (n > 0xFFFF) return false;
        if (!(b & 0x80)) {
            *value = n;
            return true;
        }
    }
    return false;
}

RZ_Image_AbstractImage_t* Square() {
    auto* square = reinterpret_cast<RZ_Image_SimpleImage_t*>(
        RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_SQUARE));
    const RZ_Uint32 bytes = (square->bitmap.width + 7u) / 8u * square->bitmap.height;
    auto* image = static_cast<RZ_Image_WbmpImage_t*>(RZ_Object_New(&RZ_Image_WbmpImage_Class));
    if (!image) return nullptr;
    image->data = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes));
    if (!image->data) {
        RZ_Object_Delete(image);
        return nullptr;
    }
    std::memcpy(image->data, square->bitmap.data, bytes);
    image->bitmap = square->bitmap;
    image->bitmap.data = image->data;
    return &image->super;
}

}  // namespace

const RZ_Image_AbstractImage_Class_t RZ_Image_WbmpImage_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_WbmpImage_t),
     nullptr,
     WbmpDestruct},
    WbmpGetSize,
    WbmpDraw,
    NoFrames,
    RZ_Image_AbstractImage_DefaultGetLoopCount,
    RZ_Image_AbstractImage_DefaultSetLoopCount,
    RZ_Image_AbstractImage_DefaultGetDelay,
    RZ_Image_AbstractImage_DefaultIsAnimated,
    RZ_Image_AbstractImage_Nothing,
    RZ_Image_AbstractImage_Nothing};

RZ_Image_AbstractImage_t* RZ_Image_WbmpImage_New(const RZ_Uint8* data, RZ_Uint32 length) {
    if (!data || length < 4 || data[0] != 0 || data[1] != 0) return nullptr;
    RZ_Uint32 at = 2, width = 0, height = 0;
    if (!ReadInteger(data, length, &at, &width) || !ReadInteger(data, length, &at, &height)) return nullptr;
    if (width == 0 || height == 0) return nullptr;
    const RZ_Uint32 bytes = (width + 7) / 8 * height;
    if (length - at < bytes) return nullptr;
    auto* image = static_cast<RZ_Image_WbmpImage_t*>(RZ_Object_New(&RZ_Image_WbmpImage_Class));
    if (!image) return nullptr;
    image->data = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes));
    if (!image->data) {
        RZ_Object_Delete(image);
        return nullptr;
    }
    std::memcpy(image->data, data + at, bytes);
    image->bitmap = RZ_GDI_Image_t{static_cast<RZ_Uint16>(width), static_cast<RZ_Uint16>(height), 0, image->data, 1};
    return &image->super;
}

const RZ_Image_ImageFactory_t RZ_Image_ImageFactory = {{&RZ_Object_Core_Class}};

RZ_Image_AbstractImage_t* RZ_Image_ImageFactory_CreateImage(const RZ_Image_ImageFactory_t*, RZ_Uint16,
                                                            RZ_Uint8* data, RZ_Uint32 length, RZ_HED_DocumentNode_t*) {
    RZ_Image_AbstractImage_t* image = RZ_Image_WbmpImage_New(data, length);
    RZ_Mem_Free(data);
    return image ? image : Square();
}
