// The image objects that image boxes show: an abstract class with its
// size, drawing and frame stepping left to the images of the document
// layer, and the accessors of the animation fields every image has.
#pragma once

#include "rz_gdi_dc.h"

// The fields that the default accessors use directly. `core` stays first, so that the object
// functions can take an image pointer as it is.
struct RZ_Image_AbstractImage_t {
    RZ_Object_Core_t core;
    RZ_Uint8 animated;
    RZ_Uint16 frameDelay;  // milliseconds
    RZ_Int16 loopCount;    // -1 endless; lowered as loops complete
};

// One table per class, filled by position, so the order of the slots must not change. The inline
// functions below call a slot without testing it, and the base table leaves slots 1 to 3 null: a
// class that images are made from has to fill those three.
struct RZ_Image_AbstractImage_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*getSize)(RZ_Image_AbstractImage_t* image, RZ_GDI_Extent_t* size);                      // 1
    RZ_Status_t (*draw)(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect);  // 2
    RZ_Status_t (*incrementFrame)(RZ_Image_AbstractImage_t* image);                                        // 3
    RZ_Int16 (*getLoopCount)(RZ_Image_AbstractImage_t* image);                                             // 4
    RZ_Status_t (*setLoopCount)(RZ_Image_AbstractImage_t* image, RZ_Int16 count);                          // 5
    RZ_Uint16 (*getDelay)(RZ_Image_AbstractImage_t* image);                                                // 6
    RZ_Bool (*isAnimated)(RZ_Image_AbstractImage_t* image);                                                // 7
    // Slots 8 and 9 both default to a function that does nothing and returns success.
    RZ_Status_t (*operation8)(RZ_Image_AbstractImage_t* image);                                            // 8
    RZ_Status_t (*operation9)(RZ_Image_AbstractImage_t* image);                                            // 9
};
extern const RZ_Image_AbstractImage_Class_t RZ_Image_AbstractImage_Class;

// The defaults of slots 4 to 9.
RZ_Int16 RZ_Image_AbstractImage_DefaultGetLoopCount(RZ_Image_AbstractImage_t* image);
// Stores the count as given with no range check, so -1 and 0 go in like any other value.
RZ_Status_t RZ_Image_AbstractImage_DefaultSetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count);
RZ_Uint16 RZ_Image_AbstractImage_DefaultGetDelay(RZ_Image_AbstractImage_t* image);
// Any nonzero `animated` counts as true.
RZ_Bool RZ_Image_AbstractImage_DefaultIsAnimated(RZ_Image_AbstractImage_t* image);
RZ_Status_t RZ_Image_AbstractImage_Nothing(RZ_Image_AbstractImage_t* image);

// Takes the table from the object itself, so a class that replaces a slot is reached through the
// same inline call. The assertion checks the class before the cast relies on it.
inline const RZ_Image_AbstractImage_Class_t* RZ_Image_AbstractImage_ClassOf(RZ_Image_AbstractImage_t* image) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(image, &RZ_Image_AbstractImage_Class));
    return RZ_ClassOf<RZ_Image_AbstractImage_Class_t>(image);
}
// The result of the class's own function is passed back unchanged, so the caller has to look at
// the status before it uses `size`.
inline RZ_Status_t RZ_Image_AbstractImage_GetSize(RZ_Image_AbstractImage_t* image, RZ_GDI_Extent_t* size) {
    return RZ_Image_AbstractImage_ClassOf(image)->getSize(image, size);
}
inline RZ_Status_t RZ_Image_AbstractImage_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc,
                                               const RZ_GDI_Rectangle_t* rect) {
    return RZ_Image_AbstractImage_ClassOf(image)->draw(image, dc, rect);
}
// Stepping is left to the class, since the base object keeps no frame number.
inline RZ_Status_t RZ_Image_AbstractImage_IncrementFrame(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->incrementFrame(image);
}
inline RZ_Int16 RZ_Image_AbstractImage_GetLoopCount(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->getLoopCount(image);
}
inline RZ_Status_t RZ_Image_AbstractImage_SetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count) {
    return RZ_Image_AbstractImage_ClassOf(image)->setLoopCount(image, count);
}
inline RZ_Uint16 RZ_Image_AbstractImage_GetDelay(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->getDelay(image);
}
inline RZ_Bool RZ_Image_AbstractImage_IsAnimated(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->isAnimated(image);
}
