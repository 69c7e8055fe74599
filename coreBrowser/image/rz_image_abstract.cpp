/*
 * Supplies the defaults that image classes put in their slots: loop count, delay and the animated
 * flag come straight from the object's fields, while suspend and resume do nothing. Size, drawing
 * and advancing are left null in the class table, so a subclass must fill them before an instance
 * is used.
 */
#include "rz_image_abstract.h"

RZ_Int16 RZ_Image_AbstractImage_GetLoopCount(RZ_Image_AbstractImage_t* image) { return image->loopCount; }

RZ_Status_t RZ_Image_AbstractImage_SetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count) {
    image->loopCount = count;
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_Image_AbstractImage_GetDelay(RZ_Image_AbstractImage_t* image) { return image->frameDelay; }

RZ_Bool RZ_Image_AbstractImage_IsAnimated(RZ_Image_AbstractImage_t* image) { return image->animated != 0; }

void RZ_Image_AbstractImage_Suspend(RZ_Image_AbstractImage_t*) {}

void RZ_Image_AbstractImage_Resume(RZ_Image_AbstractImage_t*) {}

void RZ_Image_AbstractImage_DecrementLoopCount(RZ_Image_AbstractImage_t* image) {
    const RZ_Int16 count = RZ_Image_AbstractImage_CallGetLoopCount(image);
    // A count of 3 becomes 2 and 1 becomes 0, which is stopped; -1 and 0 fail the test.
    if (count >= 1) RZ_Image_AbstractImage_CallSetLoopCount(image, static_cast<RZ_Int16>(count - 1));
}

const RZ_Image_AbstractImage_Class_t RZ_Image_AbstractImage_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_AbstractImage_t),
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    RZ_Image_AbstractImage_Suspend,
    RZ_Image_AbstractImage_Resume};
