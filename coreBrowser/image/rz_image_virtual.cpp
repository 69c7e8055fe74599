/*
 * Makes one image stand in for another by forwarding calls. Each forwarding slot swaps the handle
 * for the image stored in it and repeats the same abstract call there, so the real image's own
 * class decides the result. State lives in the real image: a frame step or loop count set through
 * one handle shows through the others. The stored pointer is set at construction and not freed
 * here, so the real image must outlive its handles.
 */
#include "rz_image_virtual.h"

namespace {

RZ_Image_AbstractImage_t* Real(RZ_Image_AbstractImage_t* image) {
    return reinterpret_cast<RZ_Image_Virtual_t*>(image)->image;
}

}  // namespace

RZ_Status_t RZ_Image_VirtualImage_Construct(RZ_Object_t* object, va_list* args) {
    auto* image = reinterpret_cast<RZ_Image_AbstractImage_t*>(va_arg(*args, RZ_Word));
    // Checked before the store, because the cast above accepts whatever word was passed. A refused
    // argument leaves the handle's pointer unwritten.
    if (!RZ_Object_IsInstanceOf(image, &RZ_Image_AbstractImage_Class)) return RZ_STAT_BAD_INPUT_PARAM;
    reinterpret_cast<RZ_Image_Virtual_t*>(object)->image = image;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Image_VirtualImage_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    return RZ_Image_AbstractImage_GetSize(Real(image), size);
}
RZ_Status_t RZ_Image_VirtualImage_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc,
                                       const RZ_GDI_Rectangle_t* location) {
    return RZ_Image_AbstractImage_Draw(Real(image), dc, location);
}
RZ_Status_t RZ_Image_VirtualImage_Advance(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_Advance(Real(image));
}
RZ_Int16 RZ_Image_VirtualImage_GetLoopCount(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_CallGetLoopCount(Real(image));
}
RZ_Status_t RZ_Image_VirtualImage_SetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count) {
    return RZ_Image_AbstractImage_CallSetLoopCount(Real(image), count);
}
RZ_Uint16 RZ_Image_VirtualImage_GetDelay(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_CallGetDelay(Real(image));
}
RZ_Bool RZ_Image_VirtualImage_IsAnimated(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_CallIsAnimated(Real(image));
}

// The destruct slot is null because the handle owns nothing. Suspend and resume use the abstract
// image's functions, which receive the handle and not the real image.
const RZ_Image_AbstractImage_Class_t RZ_Image_Virtual_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_Virtual_t),
     RZ_Image_VirtualImage_Construct,
     nullptr},
    RZ_Image_VirtualImage_GetSize,
    RZ_Image_VirtualImage_Draw,
    RZ_Image_VirtualImage_Advance,
    RZ_Image_VirtualImage_GetLoopCount,
    RZ_Image_VirtualImage_SetLoopCount,
    RZ_Image_VirtualImage_GetDelay,
    RZ_Image_VirtualImage_IsAnimated,
    RZ_Image_AbstractImage_Suspend,
    RZ_Image_AbstractImage_Resume};

RZ_Image_AbstractImage_t* RZ_Image_VirtualImage_New(RZ_Image_AbstractImage_t* image) {
    return static_cast<RZ_Image_AbstractImage_t*>(RZ_Object_New(&RZ_Image_Virtual_Class, image));
}
