// Stand-in for the browser's image factory (the image layer comes later):
// WBMP type 0 data becomes an image of its own (past the header its rows are
// already the device context's one-bit picture, a set bit white); any other
// data becomes a copy of the built-in square, as before there were decoders.
#pragma once

#include "BrowserImages.h"

struct RZ_HED_DocumentNode_t;

struct RZ_Image_WbmpImage_t {
    RZ_Image_AbstractImage_t super;
    RZ_GDI_Image_t bitmap;  // depth 1, over `data`
    RZ_Uint8* data;         // owned
};
extern const RZ_Image_AbstractImage_Class_t RZ_Image_WbmpImage_Class;

// The WBMP type 0 picture of the bytes (copied), null when they are no such
// picture or memory runs out.
RZ_Image_AbstractImage_t* RZ_Image_WbmpImage_New(const RZ_Uint8* data, RZ_Uint32 length);

struct RZ_Image_ImageFactory_t {
    RZ_Object_Core_t core;
};
extern const RZ_Image_ImageFactory_t RZ_Image_ImageFactory;
// An image over the data (taken over in every case); null when out of memory.
RZ_Image_AbstractImage_t* RZ_Image_ImageFactory_CreateImage(const RZ_Image_ImageFactory_t* factory,
                                                            RZ_Uint16 contentType, RZ_Uint8* data, RZ_Uint32 length,
                                                            RZ_HED_DocumentNode_t* owner);
