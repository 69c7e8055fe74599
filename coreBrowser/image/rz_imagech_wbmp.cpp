/*
 * Draws a WBMP body straight from the bytes it arrived in. Construction validates the body and
 * takes its data; after that, size and draw parse the header afresh on each call, and nothing
 * decoded is kept. Those later parses run without an end limit, so they depend on construction
 * having refused anything cut short, and on the bytes staying unchanged until destruction frees
 * them.
 */
#include "rz_imagech_wbmp.h"

#include "rzx_mem_ujx.h"

namespace {

RZ_ImageCH_WBMP_t* Wbmp(void* image) { return static_cast<RZ_ImageCH_WBMP_t*>(image); }

}  // namespace

bool RZ_ImageCH_WBMP_ReadMultiByte(const RZ_Uint8*, const RZ_Uint8* end, const RZ_Uint8** position,
                                   RZ_Uint32* value) {
    RZ_Uint32 result = 0;
    // A null end removes the limit, so the loop then stops only at a byte with a clear top bit or
    // at a value above 16 bits.
    for (const RZ_Uint8* at = *position; !end || at < end; ++at) {
        // The bytes 0x81 0x48 give 1, then 1 * 128 + 72 = 200. As result is at most 0xFFFF before
        // the shift, it cannot overflow 32 bits.
        result = result << 7 | (*at & 0x7Fu);
        if (result > 0xFFFF) return false;
        if (!(*at & 0x80)) {
            *position = at + 1;
            *value = result;
            return true;
        }
    }
    return false;
}

RZ_Status_t RZ_ImageCH_WBMP_Validate(const RZ_Buffer* body) {
    // Five bytes is the smallest picture: one each for type, fixed header, width and height, and
    // one of pixels.
    if (!body || !body->data || body->length < 5) return RZ_STAT_FAILURE;
    const RZ_Uint8* data = body->data;
    const RZ_Uint8* end = data + body->length;
    if (data[0] != 0 || data[1] != 0) return RZ_STAT_FAILURE;
    const RZ_Uint8* at = data;
    RZ_Uint32 type = 0, width = 0, height = 0;
    // The first byte is already known to be 0, so this reads exactly one byte and leaves the
    // position on the fixed header, well inside the five bytes.
    if (!RZ_ImageCH_WBMP_ReadMultiByte(data, end, &at, &type) || type != 0) return RZ_STAT_FAILURE;
    if (*at++ != 0) return RZ_STAT_FAILURE;  // the fixed header
    if (!RZ_ImageCH_WBMP_ReadMultiByte(data, end, &at, &width) || width > RZ_IMAGECH_WBMP_MAX_SIDE)
        return RZ_STAT_FAILURE;
    if (!RZ_ImageCH_WBMP_ReadMultiByte(data, end, &at, &height) || height > RZ_IMAGECH_WBMP_MAX_SIDE)
        return RZ_STAT_FAILURE;
    // Rows are rounded up to whole bytes: 12 pixels take 2 bytes. The side limit keeps the product
    // at 125 * 1000 = 125000 or less, and a zero width or height shows up as 0 bytes. Extra bytes
    // after the rows are accepted.
    const RZ_Uint32 pixelBytes = (width + 7) / 8 * height;
    if (pixelBytes == 0 || static_cast<RZ_Uint32>(end - at) < pixelBytes) return RZ_STAT_FAILURE;
    return RZ_STAT_SUCCESS;
}

const RZ_Uint8* RZ_ImageCH_WBMP_ReadHeader(const RZ_Uint8* data, RZ_ImageCH_WBMP_Header_t* header) {
    const RZ_Uint8* at = data;
    RZ_Uint32 width = 0, height = 0;
    *header = RZ_ImageCH_WBMP_Header_t{};
    // The results are ignored and no end is given because the data passed validation, which also
    // makes the 16-bit casts below lossless.
    RZ_ImageCH_WBMP_ReadMultiByte(data, nullptr, &at, &header->type);
    header->fixedHeader = *at++;
    RZ_ImageCH_WBMP_ReadMultiByte(data, nullptr, &at, &width);
    RZ_ImageCH_WBMP_ReadMultiByte(data, nullptr, &at, &height);
    header->width = static_cast<RZ_Uint16>(width);
    header->height = static_cast<RZ_Uint16>(height);
    return at;
}

RZ_Status_t RZ_ImageCH_WBMP_Construct(RZ_Object_t* object, va_list* args) {
    auto* body = reinterpret_cast<RZ_Buffer*>(va_arg(*args, RZ_Word));
    if (RZ_ImageCH_WBMP_Validate(body) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // The pointer is taken before the record is cleared; clearing leaves the data with one owner,
    // which frees it in the destructor.
    Wbmp(object)->data = body->data;
    *body = RZ_Buffer{};
    return RZ_STAT_SUCCESS;
}

void RZ_ImageCH_WBMP_Destruct(RZ_Object_t* object) {
    RZ_Mem_Free(Wbmp(object)->data);
    Wbmp(object)->data = nullptr;
}

RZ_Status_t RZ_ImageCH_WBMP_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    RZ_ImageCH_WBMP_Header_t header;
    RZ_ImageCH_WBMP_ReadHeader(Wbmp(image)->data, &header);
    *size = RZ_Image_Size_t{header.width, header.height, 1};
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ImageCH_WBMP_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* location) {
    RZ_ImageCH_WBMP_Header_t header;
    const RZ_Uint8* rows = RZ_ImageCH_WBMP_ReadHeader(Wbmp(image)->data, &header);
    // The record points at rows inside the owned body, so no pixels are copied.
    const RZ_GDI_Image_t record{header.width, header.height, 0, rows, 1, 0, nullptr, 0, 0};
    const RZ_GDI_Rectangle_t source{0, 0, static_cast<RZ_Int16>(header.width), static_cast<RZ_Int16>(header.height)};
    const RZ_GDI_Point_t at{location->x, location->y};
    return RZ_GDI_DeviceContext_DrawBitmap(dc, &at, reinterpret_cast<RZ_Word>(&source), &record);
}

const RZ_Image_AbstractImage_Class_t RZ_ImageCH_WBMP_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ImageCH_WBMP_t),
     RZ_ImageCH_WBMP_Construct,
     RZ_ImageCH_WBMP_Destruct},
    RZ_ImageCH_WBMP_GetSize,
    RZ_ImageCH_WBMP_Draw,
    nullptr,  // never animated: no frames to step
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    RZ_Image_AbstractImage_Suspend,
    RZ_Image_AbstractImage_Resume};
