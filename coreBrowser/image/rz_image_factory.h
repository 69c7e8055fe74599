// The image factory: the image classes by WSP content-type code, searched
// in table order, and the creation of an image over a response body.
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_image_abstract.h"

struct RZ_HED_DocumentNode_t;

// WSP content-type codes of pictures.
enum : RZ_Uint16 {
    RZ_IMAGE_TYPE_ANY = 0x1C,   // image/*
    RZ_IMAGE_TYPE_GIF = 0x1D,   // image/gif
    RZ_IMAGE_TYPE_JPEG = 0x1E,  // image/jpeg
    RZ_IMAGE_TYPE_PNG = 0x20,   // image/png
    RZ_IMAGE_TYPE_WBMP = 0x21,  // image/vnd.wap.wbmp
};

struct RZ_Image_ImageFactory_Entry_t {
    RZ_Uint16 contentType;
    const RZ_Image_AbstractImage_Class_t* imageClass;  // null: no decoder here, no image
};
struct RZ_Image_ImageFactory_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint16 count;
    const RZ_Image_ImageFactory_Entry_t* entries;
};
struct RZ_Image_ImageFactory_t {
    RZ_Object_Core_t core;
};
extern const RZ_Image_ImageFactory_Class_t RZ_Image_ImageFactory_Class;
extern const RZ_Image_ImageFactory_t RZ_Image_ImageFactory;

// An image of the class of the first entry with the code, constructed with
// (body buffer, pointer to the code, owner); null when no entry has the code
// or the construction failed. The image takes the data out of the buffer
// (the record is cleared; the image frees the data): GIF and media images
// whenever the buffer holds data, a WBMP image only when its header is
// valid. Without an image the buffer is as its class left it.
RZ_Image_AbstractImage_t* RZ_Image_ImageFactory_CreateImage(const RZ_Image_ImageFactory_t* factory,
                                                            RZ_Uint16 contentType, RZ_Buffer* body,
                                                            RZ_HED_DocumentNode_t* owner);
