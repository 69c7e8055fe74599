// Image boxes and animated image boxes.
#include "rz_lmgr_image.h"

#include "rz_image_simple.h"
#include "rz_lmgr.h"

namespace {

// Draws an image inside the border and padding of a box and, for animated images, steps through
// the frames with a timer. Drawing an animated box starts the timer, the timer's callback advances
// the image and refreshes the box, and the next draw starts a timer again with the delay then in
// force. The animation state sits in an aggregate embedded in the box, which reaches the image
// through its class record. The timer holds a plain pointer to the aggregate, so it has to be
// stopped before the aggregate goes away.
RZ_LMgr_ImageBox_t* AsImage(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_LMgr_ImageBox_Class));
    return reinterpret_cast<RZ_LMgr_ImageBox_t*>(box);
}

// Stops the timer at the end of the aggregate's life; otherwise the callback could run with a
// pointer to a destroyed object.
void AggregateDestruct(RZ_Object_t* object) {
    RZ_LMgr_AnimatedImageAggregate_StopTimer(reinterpret_cast<RZ_LMgr_AnimatedImageAggregate_t*>(object));
}

// Finds the aggregate through the box's class interfaces, and gives null for a box that has none.
RZ_LMgr_AnimatedImageAggregate_t* AggregateOf(RZ_LMgr_Box_t* box) {
    return reinterpret_cast<RZ_LMgr_AnimatedImageAggregate_t*>(
        RZ_Object_QuerySecondary(box, &RZ_LMgr_AnimatedImageAggregate_Class));
}

// Reads the class from the aggregate itself. For one embedded in a box this is kBoxAggregate,
// whose getImage is set, and not the general class below.
const RZ_LMgr_AnimatedImageAggregate_Class_t* AggregateClassOf(RZ_LMgr_AnimatedImageAggregate_t* aggregate) {
    return RZ_ClassOf<RZ_LMgr_AnimatedImageAggregate_Class_t>(aggregate);
}

}  // namespace

// The general class leaves getImage null. Animate and NextFrame test for this and then do nothing,
// so a class that embeds the aggregate has to supply its own getImage to animate.
const RZ_LMgr_AnimatedImageAggregate_Class_t RZ_LMgr_AnimatedImageAggregate_Class = {
    {{{RZ_Class(&RZ_Object_Aggregate_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr, AggregateDestruct},
    RZ_LMgr_AnimatedImageAggregate_Animate,
    nullptr};

namespace {

// The aggregate as the animated image box embeds it.
const RZ_LMgr_AnimatedImageAggregate_Class_t kBoxAggregate = {
    {{{RZ_Class(&RZ_LMgr_AnimatedImageAggregate_Class), RZ_Object_Core_QuerySecondary},
      offsetof(RZ_LMgr_AnimatedImageBox_t, aggregate)},
     nullptr,
     nullptr,
     nullptr},
    RZ_LMgr_AnimatedImageAggregate_Animate,
    RZ_LMgr_AnimatedImageBox_GetImage};
// The list ends with null. It gives the box class the embedded aggregate, at the offset that
// kBoxAggregate names.
const RZ_Object_Class_t* const kAnimatedInterfaces[] = {RZ_Class(&kBoxAggregate), nullptr};

}  // namespace

const RZ_LMgr_Box_Class_t RZ_LMgr_ImageBox_Class = {
    {{{RZ_Class(&RZ_LMgr_LeafBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_ImageBox_t),
     RZ_LMgr_ImageBox_Construct,
     RZ_LMgr_ImageBox_Destruct},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    RZ_LMgr_ImageBox_GetMinimumContentSize,
    RZ_LMgr_LeafBox_HasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_ImageBox_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

// Differs from the image box in its size, its interface list and its draw. The constructor is
// shared, so both kinds take the same arguments.
const RZ_LMgr_Box_Class_t RZ_LMgr_AnimatedImageBox_Class = {
    {{{RZ_Class(&RZ_LMgr_ImageBox_Class), RZ_Object_Core_QuerySecondary}, kAnimatedInterfaces},
     sizeof(RZ_LMgr_AnimatedImageBox_t),
     RZ_LMgr_ImageBox_Construct,
     nullptr},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    RZ_LMgr_ImageBox_GetMinimumContentSize,
    RZ_LMgr_LeafBox_HasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_AnimatedImageBox_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

// The arguments go through a variable list, so their order and types have to match what the
// constructors take out: first the capacity, then the image. The image may be null.
RZ_LMgr_ImageBox_t* RZ_LMgr_ImageBox_New(RZ_Uint16 capacity, RZ_Image_AbstractImage_t* image) {
    return static_cast<RZ_LMgr_ImageBox_t*>(RZ_Object_New(&RZ_LMgr_ImageBox_Class, capacity, image));
}

RZ_LMgr_AnimatedImageBox_t* RZ_LMgr_AnimatedImageBox_New(RZ_Uint16 capacity, RZ_Image_AbstractImage_t* image) {
    return static_cast<RZ_LMgr_AnimatedImageBox_t*>(RZ_Object_New(&RZ_LMgr_AnimatedImageBox_Class, capacity, image));
}

RZ_Status_t RZ_LMgr_ImageBox_Construct(RZ_Object_t* object, va_list* args) {
    // The base constructor has to run first, as it takes its own arguments from the shared list
    // and leaves the image as the next one.
    const RZ_Status_t status = RZ_LMgr_Box_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* box = reinterpret_cast<RZ_LMgr_ImageBox_t*>(object);
    box->image = reinterpret_cast<RZ_Image_AbstractImage_t*>(va_arg(*args, RZ_Word));
    if (!box->image) return RZ_STAT_SUCCESS;
    RZ_Image_Size_t size{};
    // The frame starts at the image's natural size, without border or padding. If the size can't
    // be had, construction still succeeds and the frame stays as the base left it.
    if (RZ_CHECK(RZ_Image_AbstractImage_GetSize(box->image, &size) == RZ_STAT_SUCCESS))
        box->super.super.frame = RZ_GDI_Rectangle_t{0, 0, static_cast<RZ_Int16>(size.width),
                                                    static_cast<RZ_Int16>(size.height)};
    return RZ_STAT_SUCCESS;
}

void RZ_LMgr_ImageBox_Destruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_LMgr_ImageBox_t*>(object);
    // The box owns its image and deletes it, except for images of RZ_Image_Simple_Class, which it
    // only refers to. A caller must not delete another kind of image after handing it over.
    if (box->image && !RZ_Object_IsInstanceOf(box->image, &RZ_Image_Simple_Class)) RZ_Object_Delete(box->image);
    box->image = nullptr;
}

// The size is set to zero first, so a box without an image, or one whose size lookup fails,
// reports 0 by 0. Only the second case returns an error.
RZ_Status_t RZ_LMgr_ImageBox_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    RZ_LMgr_ImageBox_t* self = AsImage(box);
    *size = RZ_LMgr_Size_t{};
    if (!self->image) return RZ_STAT_SUCCESS;
    RZ_Image_Size_t imageSize{};
    const RZ_Status_t status = RZ_Image_AbstractImage_GetSize(self->image, &imageSize);
    if (status == RZ_STAT_SUCCESS)
        *size = RZ_LMgr_Size_t{static_cast<RZ_Int16>(imageSize.width), static_cast<RZ_Int16>(imageSize.height)};
    return status;
}

// Paints in three layers: background and border, then the image, then the focus mark, so that the
// mark stays visible over the image.
RZ_Status_t RZ_LMgr_ImageBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    RZ_LMgr_ImageBox_t* self = AsImage(box);
    RZ_Status_t status = RZ_LMgr_Box_Draw(box, dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Edges_t border{}, padding{};
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_LMgr_Size_t size{};
    if ((status = RZ_LMgr_Box_GetMinimumContentSize(box, &size)) != RZ_STAT_SUCCESS) return status;
    const RZ_GDI_Rectangle_t& f = box->frame;
    // The image goes to the corner of the content area at its natural size, even where the frame
    // is larger. With a frame at x 10, a border of 2 and a padding of 5, it starts at x 17.
    const RZ_GDI_Rectangle_t at{static_cast<RZ_Int16>(f.x + border.left + padding.left),
                                static_cast<RZ_Int16>(f.y + border.top + padding.top), size.width, size.height};
    // Only lack of memory ends the draw here and at the colour lookup below; other failures are
    // passed over.
    if ((status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT)) == RZ_STAT_OUT_OF_MEMORY) return status;
    if (self->image && (status = RZ_Image_AbstractImage_Draw(self->image, dc, &at)) != RZ_STAT_SUCCESS) return status;
    RZ_Uint32 colour = 0;
    if (RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    const RZ_GDI_Color_t saved = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    status = RZ_GDI_DeviceContext_SetForegroundColor(dc, colour);
    if (status == RZ_STAT_SUCCESS && hasFocus) {
        // The mark runs along the inner side of the border and so encloses the padding as well as
        // the image.
        const RZ_GDI_Rectangle_t mark{static_cast<RZ_Int16>(f.x + border.left), static_cast<RZ_Int16>(f.y + border.top),
                                      static_cast<RZ_Int16>(f.width - border.left - border.right),
                                      static_cast<RZ_Int16>(f.height - border.top - border.bottom)};
        status = RZ_GDI_DeviceContext_DrawRectangle(dc, &mark);
    }
    // The colour is restored whether or not the mark could be drawn, and an earlier error is the
    // one returned.
    const RZ_Status_t restored = RZ_GDI_DeviceContext_SetForegroundColor(dc, saved);
    return status != RZ_STAT_SUCCESS ? status : restored;
}

RZ_Status_t RZ_LMgr_AnimatedImageBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    const RZ_Status_t status = RZ_LMgr_ImageBox_Draw(box, dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_AnimatedImageAggregate_t* aggregate = AggregateOf(box);
    if (!aggregate) return RZ_STAT_SUCCESS;
    // Runs only after a successful draw, so a box whose draw fails does not start its timer.
    return AggregateClassOf(aggregate)->animate(aggregate);
}

// Goes from the embedded aggregate back to the box that contains it, and gives null when there is
// no such box.
RZ_Image_AbstractImage_t* RZ_LMgr_AnimatedImageBox_GetImage(RZ_LMgr_AnimatedImageAggregate_t* aggregate) {
    auto* box = reinterpret_cast<RZ_LMgr_ImageBox_t*>(RZ_Object_GetPrimary(aggregate));
    return box ? box->image : nullptr;
}

RZ_Status_t RZ_LMgr_AnimatedImageAggregate_Animate(RZ_LMgr_AnimatedImageAggregate_t* aggregate) {
    const auto getImage = AggregateClassOf(aggregate)->getImage;
    RZ_Image_AbstractImage_t* image = getImage ? getImage(aggregate) : nullptr;
    if (!image || !RZ_Image_AbstractImage_CallIsAnimated(image)) return RZ_STAT_SUCCESS;
    // Any count but 0 keeps the animation going, including -1, which NextFrame treats as endless.
    // At 0 the timer is stopped and the current frame stays.
    if (RZ_Image_AbstractImage_CallGetLoopCount(image) != 0) {
        const RZ_Status_t status = RZ_LMgr_AnimatedImageAggregate_StartTimer(aggregate, RZ_Image_AbstractImage_CallGetDelay(image));
        if (status != RZ_STAT_SUCCESS) return status;
        aggregate->animating = 1;
        return RZ_STAT_SUCCESS;
    }
    RZ_LMgr_AnimatedImageAggregate_StopTimer(aggregate);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_AnimatedImageAggregate_StartTimer(RZ_LMgr_AnimatedImageAggregate_t* aggregate, RZ_Uint16 delay) {
    // At most one timer runs per aggregate. A box drawn again before its timer fires keeps the
    // running timer and its delay, so extra redraws do not speed up or restart the animation.
    if (aggregate->frameTimer) return RZ_STAT_SUCCESS;
    aggregate->frameTimer = RZ_System_UJXTimer_New(RZ_LMgr_AnimatedImageAggregate_TimerCallback, aggregate, delay, true);
    return aggregate->frameTimer ? RZ_STAT_SUCCESS : RZ_STAT_UNEXPECTED_ERROR;
}

void RZ_LMgr_AnimatedImageAggregate_StopTimer(RZ_LMgr_AnimatedImageAggregate_t* aggregate) {
    if (aggregate->frameTimer) RZ_Object_Delete(aggregate->frameTimer);
    // Clearing the pointer makes a second call harmless and lets StartTimer create a new timer.
    aggregate->frameTimer = nullptr;
}

void RZ_LMgr_AnimatedImageAggregate_TimerCallback(void* data) {
    auto* aggregate = static_cast<RZ_LMgr_AnimatedImageAggregate_t*>(data);
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_Object_GetPrimary(aggregate));
    RZ_LMgr_RootBox_t* root = box ? RZ_LMgr_Box_GetRootBox(box) : nullptr;
    // While blinking is disabled, or the box is under no root box, the frame is left as it is and
    // the timer is not stopped here.
    if (root && root->blinkEnabled) RZ_LMgr_AnimatedImageAggregate_NextFrame(aggregate);
}

RZ_Status_t RZ_LMgr_AnimatedImageAggregate_NextFrame(RZ_LMgr_AnimatedImageAggregate_t* aggregate) {
    const auto getImage = AggregateClassOf(aggregate)->getImage;
    RZ_Image_AbstractImage_t* image = getImage ? getImage(aggregate) : nullptr;
    if (!image) return RZ_STAT_SUCCESS;
    const RZ_Int16 loops = RZ_Image_AbstractImage_CallGetLoopCount(image);
    // The timer is removed before the image moves on. StartTimer ignores a new delay while one is
    // running, so without this a frame with its own delay would be shown for that of the frame
    // before.
    RZ_LMgr_AnimatedImageAggregate_StopTimer(aggregate);
    // The count was read before the advance: -1 and positive counts go on, while 0 and other
    // negative values end the animation with the timer already gone.
    if (loops != -1 && loops <= 0) return RZ_STAT_SUCCESS;
    const RZ_Status_t status = RZ_Image_AbstractImage_Advance(image);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_Object_GetPrimary(aggregate));
    return RZ_LMgr_Box_Refresh(box);
}
