// Stand-in for the browser's image objects (the image layer comes later):
// the built-in images (list bullets and the placeholders for a missing image
// and for one not arrived yet), the constant image class they belong to,
// and the virtual image through which a box owns a shared image.
#pragma once

#include "rz_image_abstract.h"

// The constant image class of built-in images: drawn as one-bit pictures
// (black where the picture is set), never deleted, no frames to step.
extern const RZ_Image_AbstractImage_Class_t RZ_Image_SimpleImage;

struct RZ_Image_SimpleImage_t {
    RZ_Image_AbstractImage_t super;
    RZ_GDI_Image_t bitmap;  // depth 1
};

enum : RZ_Uint8 {
    RZ_IMAGE_CANNED_SQUARE = 1,
    RZ_IMAGE_CANNED_DISC = 2,
    RZ_IMAGE_CANNED_CIRCLE = 3,
    RZ_IMAGE_CANNED_MISSING = 4,
    RZ_IMAGE_CANNED_PENDING = 5,
};

struct RZ_Image_CannedImages_t {
    RZ_Object_Core_t core;
};
extern const RZ_Image_CannedImages_t RZ_Image_CannedImages;

// The built-in image of an id (1 to 5), null for another.
RZ_Image_AbstractImage_t* RZ_Image_CannedImages_GetImage(const RZ_Image_CannedImages_t* table, RZ_Uint8 id);

// A box-ownable image over another (which it neither owns nor copies):
// size, drawing, frames and loops are the other image's. Null when out of
// memory.
RZ_Image_AbstractImage_t* RZ_Image_VirtualImage_New(RZ_Image_AbstractImage_t* image);
extern const RZ_Image_AbstractImage_Class_t RZ_Image_VirtualImage_Class;
struct RZ_Image_VirtualImage_t {
    RZ_Image_AbstractImage_t super;
    RZ_Image_AbstractImage_t* image;  // not owned
};
