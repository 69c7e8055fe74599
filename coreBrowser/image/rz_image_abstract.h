// The image objects that image boxes show: the abstract class with its nine
// slots in a fixed order (size, drawing and the step to the next frame are
// each image's own; loop count, delay, the animated flag, suspend and
// resume have defaults over the fields every image has), and the loop
// count's decrement at the end of a pass over the frames.
#pragma once

#include "rz_gdi_dc.h"

// What GetSize answers: the picture's size and its bit depth (8 for GIF, 1
// for WBMP and the built-in pictures, 0 for pictures the media framework
// draws).
struct RZ_Image_Size_t {
    RZ_Uint16 width;
    RZ_Uint16 height;
    RZ_Uint32 depth;
};

struct RZ_Image_AbstractImage_t {
    RZ_Object_Core_t core;
    RZ_Uint8 animated;     // more than one frame, to be animated
    RZ_Uint16 frameDelay;  // of the current frame, milliseconds
    RZ_Int16 loopCount;    // passes left: -1 forever, 0 stopped
};

struct RZ_Image_AbstractImage_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*getSize)(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size);                     // 1
    RZ_Status_t (*draw)(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect);  // 2
    RZ_Status_t (*advance)(RZ_Image_AbstractImage_t* image);                                               // 3
    RZ_Int16 (*getLoopCount)(RZ_Image_AbstractImage_t* image);                                             // 4
    RZ_Status_t (*setLoopCount)(RZ_Image_AbstractImage_t* image, RZ_Int16 count);                          // 5
    RZ_Uint16 (*getDelay)(RZ_Image_AbstractImage_t* image);                                                // 6
    RZ_Bool (*isAnimated)(RZ_Image_AbstractImage_t* image);                                                // 7
    void (*suspend)(RZ_Image_AbstractImage_t* image);                                                      // 8
    void (*resume)(RZ_Image_AbstractImage_t* image);                                                       // 9
};
// Slots 1 to 3 are empty: no instance of the class itself.
extern const RZ_Image_AbstractImage_Class_t RZ_Image_AbstractImage_Class;

// The defaults of slots 4 to 9: the fields as they are, a stored loop count
// (1), and nothing for suspend and resume.
RZ_Int16 RZ_Image_AbstractImage_GetLoopCount(RZ_Image_AbstractImage_t* image);
RZ_Status_t RZ_Image_AbstractImage_SetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count);
RZ_Uint16 RZ_Image_AbstractImage_GetDelay(RZ_Image_AbstractImage_t* image);
RZ_Bool RZ_Image_AbstractImage_IsAnimated(RZ_Image_AbstractImage_t* image);
void RZ_Image_AbstractImage_Suspend(RZ_Image_AbstractImage_t* image);
void RZ_Image_AbstractImage_Resume(RZ_Image_AbstractImage_t* image);

// At the end of a pass: a loop count of at least 1, read and stored through
// the image's slots, is lowered by one; forever (-1) and stopped (0) stay.
void RZ_Image_AbstractImage_DecrementLoopCount(RZ_Image_AbstractImage_t* image);

// ---- Slot calls ----

inline const RZ_Image_AbstractImage_Class_t* RZ_Image_AbstractImage_ClassOf(RZ_Image_AbstractImage_t* image) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(image, &RZ_Image_AbstractImage_Class));
    return RZ_ClassOf<RZ_Image_AbstractImage_Class_t>(image);
}
inline RZ_Status_t RZ_Image_AbstractImage_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    return RZ_Image_AbstractImage_ClassOf(image)->getSize(image, size);
}
// The location is the box's content rectangle.
inline RZ_Status_t RZ_Image_AbstractImage_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc,
                                               const RZ_GDI_Rectangle_t* location) {
    return RZ_Image_AbstractImage_ClassOf(image)->draw(image, dc, location);
}
inline RZ_Status_t RZ_Image_AbstractImage_Advance(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->advance(image);
}
inline RZ_Int16 RZ_Image_AbstractImage_CallGetLoopCount(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->getLoopCount(image);
}
inline RZ_Status_t RZ_Image_AbstractImage_CallSetLoopCount(RZ_Image_AbstractImage_t* image, RZ_Int16 count) {
    return RZ_Image_AbstractImage_ClassOf(image)->setLoopCount(image, count);
}
inline RZ_Uint16 RZ_Image_AbstractImage_CallGetDelay(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->getDelay(image);
}
inline RZ_Bool RZ_Image_AbstractImage_CallIsAnimated(RZ_Image_AbstractImage_t* image) {
    return RZ_Image_AbstractImage_ClassOf(image)->isAnimated(image);
}
inline void RZ_Image_AbstractImage_CallSuspend(RZ_Image_AbstractImage_t* image) {
    RZ_Image_AbstractImage_ClassOf(image)->suspend(image);
}
inline void RZ_Image_AbstractImage_CallResume(RZ_Image_AbstractImage_t* image) {
    RZ_Image_AbstractImage_ClassOf(image)->resume(image);
}
