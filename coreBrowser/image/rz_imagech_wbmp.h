// The Wireless Bitmap image: type 0 (black and white, uncompressed). Past
// its header the body's rows are already the device context's one-bit
// picture (whole bytes a row, most significant bit first, a set bit white),
// so the image draws them in place from the body it took over.
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_image_abstract.h"

// Widths and heights above this are refused.
constexpr RZ_Uint32 RZ_IMAGECH_WBMP_MAX_SIDE = 1000;

struct RZ_ImageCH_WBMP_t {
    RZ_Image_AbstractImage_t super;
    RZ_Uint8* data;  // the whole body, owned
};
extern const RZ_Image_AbstractImage_Class_t RZ_ImageCH_WBMP_Class;

struct RZ_ImageCH_WBMP_Header_t {
    RZ_Uint32 type;
    RZ_Uint8 fixedHeader;
    RZ_Uint16 width;
    RZ_Uint16 height;
};

// A multi-byte integer at *position (7 bits a byte, most significant group
// first, a set top bit: another byte follows), not reading at or past the
// end (none: data already validated); false when it runs past the end or
// above 16 bits.
bool RZ_ImageCH_WBMP_ReadMultiByte(const RZ_Uint8* data, const RZ_Uint8* end, const RZ_Uint8** position,
                                   RZ_Uint32* value);
// 1 when the body is a type 0 picture of at most 1000 x 1000 whose rows are
// all there, else 0.
RZ_Status_t RZ_ImageCH_WBMP_Validate(const RZ_Buffer* body);
// The header of valid data, and where its first pixel row starts.
const RZ_Uint8* RZ_ImageCH_WBMP_ReadHeader(const RZ_Uint8* data, RZ_ImageCH_WBMP_Header_t* header);

// Construction argument: the body buffer. A valid body's data is taken (the
// record is cleared) and 1 answered; else 0, the buffer untouched.
RZ_Status_t RZ_ImageCH_WBMP_Construct(RZ_Object_t* object, va_list* args);
void RZ_ImageCH_WBMP_Destruct(RZ_Object_t* object);
// Width and height from the header, depth 1; 1.
RZ_Status_t RZ_ImageCH_WBMP_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size);
// The rows at the location's top-left corner, 1 bit per pixel, no palette,
// no transparency; the device context's status.
RZ_Status_t RZ_ImageCH_WBMP_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* location);
