// Constant pictures: the simple image class, whose instances are fixed
// one-bit pictures that are never deleted and never animated, and the
// built-in images the browser draws by id (list bullets, the image
// placeholder and the broken image).
#pragma once

#include "rz_image_abstract.h"

struct RZ_Image_Simple_t {
    RZ_Image_AbstractImage_t super;
    RZ_Uint16 width;
    RZ_Uint16 height;
    RZ_Uint32 depth;
    const RZ_Uint8* data;  // rows of whole bytes, a set bit white
    RZ_Uint32 transparent;
};
extern const RZ_Image_AbstractImage_Class_t RZ_Image_Simple_Class;

// Width, height and the stored depth; 1.
RZ_Status_t RZ_Image_Simple_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size);
// The picture at the location's top-left corner, 1 bit per pixel; the
// device context's status.
RZ_Status_t RZ_Image_Simple_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* location);
// No frames: 0.
RZ_Status_t RZ_Image_Simple_Advance(RZ_Image_AbstractImage_t* image);

// Ids of the built-in images.
enum : RZ_Uint8 {
    RZ_IMAGE_CANNED_SQUARE = 1,       // square list bullet, 8 x 8
    RZ_IMAGE_CANNED_DISC = 2,         // disc list bullet, 8 x 8
    RZ_IMAGE_CANNED_CIRCLE = 3,       // circle list bullet, 8 x 8
    RZ_IMAGE_CANNED_PLACEHOLDER = 4,  // image placeholder, 12 x 12
    RZ_IMAGE_CANNED_BROKEN = 5,       // broken image, 12 x 12
};

struct RZ_Image_CannedImages_Entry_t {
    RZ_Uint8 id;
    RZ_Image_AbstractImage_t* image;
};
struct RZ_Image_CannedImages_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint8 count;
    const RZ_Image_CannedImages_Entry_t* entries;
};
struct RZ_Image_CannedImages_t {
    RZ_Object_Core_t core;
};
extern const RZ_Image_CannedImages_Class_t RZ_Image_CannedImages_Class;
extern const RZ_Image_CannedImages_t RZ_Image_CannedImages;

// The image of the first entry with the id; null when there is none. The
// image is constant data: never deleted.
RZ_Image_AbstractImage_t* RZ_Image_CannedImages_GetImage(const RZ_Image_CannedImages_t* images, RZ_Uint8 id);
