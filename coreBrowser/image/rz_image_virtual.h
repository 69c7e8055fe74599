// A second handle on a shared image: size, drawing, frames, loop count,
// delay and the animated flag are the real image's; suspend and resume are
// not passed on. Deleting the handle leaves the real image alone.
#pragma once

#include "rz_image_abstract.h"

struct RZ_Image_Virtual_t {
    RZ_Image_AbstractImage_t super;  // its own fields are never read
    RZ_Image_AbstractImage_t* image;  // not owned
};
extern const RZ_Image_AbstractImage_Class_t RZ_Image_Virtual_Class;

// Construction argument: the real image, which must be an image (else 15).
RZ_Status_t RZ_Image_VirtualImage_Construct(RZ_Object_t* object, va_list* args);
RZ_Status_t RZ_Image_VirtualImage_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size);
RZ_Status_t RZ_Image_VirtualImage_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc,
                                       const RZ_GDI_Rectangle_t* location);
RZ_Status_t RZ_Image_VirtualImage_Advance(RZ_Image_AbstractImage_t* image);
RZ_Int16 RZ_Image_VirtualImage_GetLoopCount(RZ_Image_AbstractImage_t* image);
RZ_Status_t RZ_Image_VirtualImage_SetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count);
RZ_Uint16 RZ_Image_VirtualImage_GetDelay(RZ_Image_AbstractImage_t* image);
RZ_Bool RZ_Image_VirtualImage_IsAnimated(RZ_Image_AbstractImage_t* image);

// A new virtual image over the image; null on failure.
RZ_Image_AbstractImage_t* RZ_Image_VirtualImage_New(RZ_Image_AbstractImage_t* image);
