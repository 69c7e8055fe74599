/*
 * Supplies the base class table of the image objects and its default accessors, which read and
 * write the image's own fields, so a class that keeps the defaults needs no code for loop count,
 * delay or animation.
 */
#include "rz_image_abstract.h"

RZ_Int16 RZ_Image_AbstractImage_DefaultGetLoopCount(RZ_Image_AbstractImage_t* image) { return image->loopCount; }

RZ_Status_t RZ_Image_AbstractImage_DefaultSetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count) {
    image->loopCount = count;
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_Image_AbstractImage_DefaultGetDelay(RZ_Image_AbstractImage_t* image) { return image->frameDelay; }

RZ_Bool RZ_Image_AbstractImage_DefaultIsAnimated(RZ_Image_AbstractImage_t* image) { return image->animated != 0; }

RZ_Status_t RZ_Image_AbstractImage_Nothing(RZ_Image_AbstractImage_t*) { return RZ_STAT_SUCCESS; }

// The entries go by position: the three nulls before the accessors are getSize, draw and
// incrementFrame, which have no default here.
const RZ_Image_AbstractImage_Class_t RZ_Image_AbstractImage_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Image_AbstractImage_t),
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr,
    RZ_Image_AbstractImage_DefaultGetLoopCount,
    RZ_Image_AbstractImage_DefaultSetLoopCount,
    RZ_Image_AbstractImage_DefaultGetDelay,
    RZ_Image_AbstractImage_DefaultIsAnimated,
    RZ_Image_AbstractImage_Nothing,
    RZ_Image_AbstractImage_Nothing};
