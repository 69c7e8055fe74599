/*
 * Keeps a vector of URL and image pairs that FindEntry searches from the front, and that the other
 * operations reach through it. A URL has to be listed with AddUrl before SetImage can store a
 * picture for it, and GetImage gives out a new virtual image over the stored one, which stays
 * owned by the list. Deleting the list deletes its URL texts and images along with the vector.
 */
#include "rz_css_imagelist.h"

#include <cstring>

#include "rz_image_factory.h"
#include "rz_image_virtual.h"
#include "rzx_mem_ujx.h"

namespace {

RZ_Status_t Construct(RZ_Object_t* object, va_list*) {
    auto* list = reinterpret_cast<RZ_CSS_ImageList_t*>(object);
    list->imageList = RZ_ADT_ResizableVector_New(sizeof(RZ_CSS_ImageList_Entry), 1, 2);
    return list->imageList ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

void Destruct(RZ_Object_t* object) {
    auto* list = reinterpret_cast<RZ_CSS_ImageList_t*>(object);
    if (!list->imageList) return;
    // The index counts down to 1 and is used as i - 1, because an unsigned counter tested for >= 0
    // would never end the loop. An empty list skips it.
    for (RZ_Uint16 i = RZ_ADT_Vector_GetSize(list->imageList); i > 0; --i) {
        auto* entry = static_cast<RZ_CSS_ImageList_Entry*>(RZ_ADT_Vector_ElementAt(list->imageList, i - 1));
        RZ_Object_Delete(entry->url);
        if (entry->image) RZ_Object_Delete(entry->image);
    }
    RZ_Object_Delete(list->imageList);
    list->imageList = nullptr;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_CSS_ImageList_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_CSS_ImageList_t),
    Construct,
    Destruct};

RZ_CSS_ImageList_t* RZ_CSS_ImageList_New() {
    return static_cast<RZ_CSS_ImageList_t*>(RZ_Object_New(&RZ_CSS_ImageList_Class));
}

RZ_Status_t RZ_CSS_ImageList_FindEntry(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url,
                                       RZ_CSS_ImageList_Entry** entry) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* wanted =
        RZ_Text_Abstract_GetUCS2Buffer(url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!wanted) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_NOT_FOUND;
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(list->imageList) && status == RZ_STAT_NOT_FOUND; ++i) {
        auto* candidate = static_cast<RZ_CSS_ImageList_Entry*>(RZ_ADT_Vector_ElementAt(list->imageList, i));
        RZ_Text_Length_t n = 0;
        RZ_Bool free = false;
        RZ_Ucs2* have = RZ_Text_Abstract_GetUCS2Buffer(candidate->url,
                                                       RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &n, &free);
        // An unreadable entry ends the search with an error. Going on could end in "not found",
        // and AddUrl would then list the same URL twice.
        if (!have) {
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        // The equal lengths keep the comparison inside both buffers. The terminator is compared
        // too: for a URL of 2 characters, 3 units.
        if (n == count && std::memcmp(have, wanted, (count + 1u) * sizeof(RZ_Ucs2)) == 0) {
            status = RZ_STAT_SUCCESS;
            if (entry) *entry = candidate;
        }
        if (free) RZ_Mem_Free(have);
    }
    if (mustFree) RZ_Mem_Free(wanted);
    return status;
}

RZ_Status_t RZ_CSS_ImageList_AddUrl(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url) {
    const RZ_Status_t found = RZ_CSS_ImageList_FindEntry(list, url, nullptr);
    if (found != RZ_STAT_NOT_FOUND) {
        RZ_Object_Delete(url);
        return found == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS : found;
    }
    const RZ_CSS_ImageList_Entry entry{url, nullptr};
    if (!RZ_ADT_DynamicVector_InsertAt(list->imageList, &entry, RZ_ADT_VECTOR_LAST)) {
        RZ_Object_Delete(url);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_CSS_ImageList_SetImage(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url, RZ_Uint8* data,
                                      RZ_Uint32 length, RZ_Uint16 contentType, RZ_HED_DocumentNode_t* owner) {
    RZ_CSS_ImageList_Entry* entry = nullptr;
    if (RZ_CSS_ImageList_FindEntry(list, url, &entry) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // The old image goes before the new one is made. A null from the factory is stored as it is
    // and the result is still success, so GetImage then answers as for a URL whose image has not
    // arrived.
    if (entry->image) RZ_Object_Delete(entry->image);
    RZ_Buffer body{length, length, data};
    entry->image = RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, contentType, &body, owner);
    RZ_Mem_Free(body.data);  // what no image took
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_CSS_ImageList_GetImage(RZ_CSS_ImageList_t* list, RZ_Text_Abstract_t* url,
                                      RZ_Image_AbstractImage_t** image) {
    *image = nullptr;
    RZ_CSS_ImageList_Entry* entry = nullptr;
    const RZ_Status_t found = RZ_CSS_ImageList_FindEntry(list, url, &entry);
    if (found != RZ_STAT_SUCCESS) return found;
    if (!entry->image) return RZ_STAT_SUCCESS;
    *image = RZ_Image_VirtualImage_New(entry->image);
    return *image ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}
