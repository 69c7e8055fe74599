// Image boxes: leaf boxes that show one image object inside their padding
// and border and mark focus with a rectangle; the animated image box also
// carries an aggregate that steps the image through its frames on a timer,
// one frame an expiry, redrawing the box each time.
#pragma once

#include "rz_image_abstract.h"
#include "rz_lmgr_text.h"
#include "rz_system_timer_ujx.h"

struct RZ_LMgr_ImageBox_t {
    RZ_LMgr_LeafBox_t super;
    RZ_Image_AbstractImage_t* image;  // owned unless a simple image; may be null
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_ImageBox_Class;

struct RZ_LMgr_AnimatedImageAggregate_t {
    RZ_Object_Core_t core;
    RZ_Uint8 animating;                 // a frame timer was started
    RZ_System_UJXTimer_t* frameTimer;   // owned
};
struct RZ_LMgr_AnimatedImageAggregate_Class_t {
    RZ_Object_AggregateClass_t aggregate;
    RZ_Status_t (*animate)(RZ_LMgr_AnimatedImageAggregate_t* aggregate);
    RZ_Image_AbstractImage_t* (*getImage)(RZ_LMgr_AnimatedImageAggregate_t* aggregate);
};
extern const RZ_LMgr_AnimatedImageAggregate_Class_t RZ_LMgr_AnimatedImageAggregate_Class;

struct RZ_LMgr_AnimatedImageBox_t {
    RZ_LMgr_ImageBox_t super;
    RZ_LMgr_AnimatedImageAggregate_t aggregate;
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_AnimatedImageBox_Class;

RZ_LMgr_ImageBox_t* RZ_LMgr_ImageBox_New(RZ_Uint16 capacity, RZ_Image_AbstractImage_t* image);
RZ_LMgr_AnimatedImageBox_t* RZ_LMgr_AnimatedImageBox_New(RZ_Uint16 capacity, RZ_Image_AbstractImage_t* image);
RZ_Status_t RZ_LMgr_ImageBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_LMgr_ImageBox_Destruct(RZ_Object_t* object);
RZ_Status_t RZ_LMgr_ImageBox_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_LMgr_ImageBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Status_t RZ_LMgr_AnimatedImageBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Image_AbstractImage_t* RZ_LMgr_AnimatedImageBox_GetImage(RZ_LMgr_AnimatedImageAggregate_t* aggregate);

RZ_Status_t RZ_LMgr_AnimatedImageAggregate_Animate(RZ_LMgr_AnimatedImageAggregate_t* aggregate);
RZ_Status_t RZ_LMgr_AnimatedImageAggregate_StartTimer(RZ_LMgr_AnimatedImageAggregate_t* aggregate, RZ_Uint16 delay);
void RZ_LMgr_AnimatedImageAggregate_StopTimer(RZ_LMgr_AnimatedImageAggregate_t* aggregate);
void RZ_LMgr_AnimatedImageAggregate_TimerCallback(void* aggregate);
RZ_Status_t RZ_LMgr_AnimatedImageAggregate_NextFrame(RZ_LMgr_AnimatedImageAggregate_t* aggregate);
