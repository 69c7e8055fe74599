/*
 * Maps a WSP content-type code to an image class and builds an image of that class over the body.
 * The lookup goes through the factory object's class, which holds the table and its length, and
 * the first matching entry decides.
 */
#include "rz_image_factory.h"

#include "rz_image_gif.h"
#include "rz_image_media.h"
#include "rz_imagech_wbmp.h"

namespace {

const RZ_Image_AbstractImage_Class_t* const kMediaImageClass = &RZ_ImageCH_UJXMOImageDelegate_Class;
const RZ_Image_AbstractImage_Class_t* const kGifImageClass = &RZ_ImageCH_GIF_Class;

// JPEG and PNG share the media class. The count below comes from the table's size, so a new row
// needs no other change.
const RZ_Image_ImageFactory_Entry_t kEntries[] = {
    {RZ_IMAGE_TYPE_JPEG, kMediaImageClass},
    {RZ_IMAGE_TYPE_PNG, kMediaImageClass},
    {RZ_IMAGE_TYPE_WBMP, &RZ_ImageCH_WBMP_Class},
    {RZ_IMAGE_TYPE_GIF, kGifImageClass},
};

}  // namespace

const RZ_Image_ImageFactory_Class_t RZ_Image_ImageFactory_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
    static_cast<RZ_Uint16>(sizeof kEntries / sizeof kEntries[0]),
    kEntries};

const RZ_Image_ImageFactory_t RZ_Image_ImageFactory = {{&RZ_Image_ImageFactory_Class.core}};

RZ_Image_AbstractImage_t* RZ_Image_ImageFactory_CreateImage(const RZ_Image_ImageFactory_t* factory,
                                                            RZ_Uint16 contentType, RZ_Buffer* body,
                                                            RZ_HED_DocumentNode_t* owner) {
    const auto* cls = RZ_ClassOf<RZ_Image_ImageFactory_Class_t>(factory);
    for (RZ_Uint16 i = 0; i < cls->count; ++i) {
        const RZ_Image_ImageFactory_Entry_t& entry = cls->entries[i];
        if (entry.contentType != contentType) continue;
        if (!entry.imageClass) return nullptr;
        // The constructor gets a pointer to this local copy, so it must not keep it after the
        // call.
        const RZ_Uint16 code = contentType;
        return static_cast<RZ_Image_AbstractImage_t*>(RZ_Object_New(entry.imageClass, body, &code, owner));
    }
    return nullptr;
}
