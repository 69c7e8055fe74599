// The style engine's image list: one entry per distinct URL text (compared
// character by character, case matters), its image once loaded (made by
// the image factory for the data's content type), and virtual images over
// it for the boxes.
#pragma once

#include "rz_adt_vector.h"
#include "rz_image_abstract.h"
#include "rz_text.h"

struct RZ_HED_DocumentNode_t;

// Two pointers.
struct RZ_CSS_ImageList_Entry {
    RZ_Text_Abstract_t* url;           // owned
    RZ_Image_AbstractImage_t* image;   // owned; null until loaded
};

struct RZ_CSS_ImageList_t {
    RZ_Object_Core_t core;
    RZ_ADT_ResizableVector_t* imageList;  // of entries
};
extern const RZ_Object_DynamicClass_t RZ_CSS_ImageList_Class;

RZ_CSS_ImageList_t* RZ_CSS_ImageList_New();
// Takes the URL text over in every case; 1 (also when listed already), 10.
RZ_Status_t RZ_CSS_ImageList_AddUrl(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url);
// 1 and the entry (when asked for), 20 absent, 10 when the URL's characters
// cannot be had. URLs compare character by character.
RZ_Status_t RZ_CSS_ImageList_FindEntry(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url,
                                       RZ_CSS_ImageList_Entry** entry);
// 0 when the URL has no entry (the data stays the caller's); else the
// image made by the image factory and 1 (the data is the image's from then
// on).
RZ_Status_t RZ_CSS_ImageList_SetImage(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url, RZ_Uint8* data,
                                      RZ_Uint32 length, RZ_Uint16 contentType, RZ_HED_DocumentNode_t* owner);
// 20 absent; 1 and null while loading; 1 and a new virtual image the caller
// owns; 10.
RZ_Status_t RZ_CSS_ImageList_GetImage(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url,
                                      RZ_Image_AbstractImage_t** image);
