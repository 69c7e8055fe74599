// Stand-in for the image content handler: an embeddable content handler
// that makes the image of its response through the image factory (data the
// factory makes no image of gives none), reports itself changed, and gives
// an image box over the picture through its box-tree slot.
#pragma once

#include "rz_hed_compositecontenthandler.h"
#include "rz_image_factory.h"

struct RZ_ImageCH_ContentHandler_t {
    RZ_HED_ContentHandler_t super;
    RZ_Image_AbstractImage_t* image;  // owned; null until decoded, or none
    RZ_LMgr_Box_t* boxToUpdate;       // not owned
    RZ_Uint8 placeholder;             // stands for an embedded load that failed
    RZ_Uint32 errorCode;              // the failed load's code
};
extern const RZ_HED_ContentHandler_Class_t RZ_ImageCH_ContentHandler_Class;

// An image handler under the parent; null when out of memory.
RZ_ImageCH_ContentHandler_t* RZ_ImageCH_ContentHandler_New(RZ_HED_DocumentNode_t* parent);
// The handler of an embedded load that failed with the code (it shows the
// built-in broken-image picture, number 5); null when out of memory.
RZ_ImageCH_ContentHandler_t* RZ_ImageCH_ContentHandler_NewPlaceholder(RZ_HED_DocumentNode_t* parent,
                                                                      RZ_HED_UrlRequest_t* request,
                                                                      RZ_Uint32 errorCode);
