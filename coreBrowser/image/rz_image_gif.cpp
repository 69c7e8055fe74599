/*
 * Keeps a GIF file's bytes and shows it one frame at a time. Construction takes over the body and
 * scans the whole file for its frame count, delay and loops; after that Draw decodes from the
 * current position into the state's frame buffer, and Advance moves that position. Decoding in
 * Draw is what sets the next position, so the steps are meant to alternate: Draw, wait for the
 * delay, Advance. The colour tables exist just during a Draw, while the frame buffer carries
 * pixels from one frame to the next.
 */
#include "rz_image_gif.h"

#include "SimPhoneServices.h"
#include "rz_image_simple.h"
#include "rzx_mem_ujx.h"

namespace {

RZ_ImageCH_GIF_t* Gif(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<RZ_ImageCH_GIF_t*>(image); }

void DrawBroken(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    RZ_Image_AbstractImage_t* broken = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_BROKEN);
    if (broken) RZ_Image_AbstractImage_Draw(broken, dc, rect);
}

}  // namespace

RZ_Status_t RZ_ImageCH_GIF_Construct(RZ_Object_t* object, va_list* args) {
    auto* gif = reinterpret_cast<RZ_ImageCH_GIF_t*>(object);
    auto* body = reinterpret_cast<RZ_Buffer*>(va_arg(*args, RZ_Word));
    (void)va_arg(*args, RZ_Word);  // the content-type code
    (void)va_arg(*args, RZ_Word);  // the owner
    // Refused before anything is taken, so the buffer keeps its data here.
    if (!body || !body->data || body->length == 0) return RZ_STAT_FAILURE;
    // The data is the image's from here on, also when construction fails.
    gif->data = body->data;
    gif->length = body->length;
    // Cleared so that the buffer no longer refers to memory which the destructor frees.
    body->data = nullptr;
    body->length = 0;
    body->capacity = 0;
    gif->state = RZ_GIF_NewState(gif->data + gif->length);
    if (!gif->state) return RZ_STAT_OUT_OF_MEMORY;
    gif->current = gif->data;
    gif->next = gif->data;
    gif->firstFrame = nullptr;
    gif->previous = nullptr;
    RZ_GIF_Scan_t scan{};
    // The scan must reach the trailer, so a file cut short gives no image even if its first frame
    // is whole.
    if (RZ_GIF_PreScan(gif->data, gif->length, gif->state, &scan) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    gif->frameCount = scan.frameCount;
    gif->framesLeft = scan.frameCount;
    gif->super.animated = scan.frameCount >= 2;
    gif->super.frameDelay = gif->super.animated ? scan.lastDelay : 0;
    // Both 0 and the scan's -1 for no loop value mean forever, while 3 is stored as 3.
    gif->super.loopCount = static_cast<RZ_Int16>(scan.loops <= 0 ? -1 : scan.loops);
    return RZ_STAT_SUCCESS;
}

void RZ_ImageCH_GIF_Destruct(RZ_Object_t* object) {
    auto* gif = reinterpret_cast<RZ_ImageCH_GIF_t*>(object);
    RZ_GIF_FreeState(gif->state);
    gif->state = nullptr;
    RZ_Mem_Free(gif->data);
    gif->data = nullptr;
}

RZ_Status_t RZ_ImageCH_GIF_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    const RZ_GIF_DecoderState_t* state = Gif(image)->state;
    if (!state) return RZ_STAT_FAILURE;
    size->width = state->screenWidth;
    size->height = state->screenHeight;
    size->depth = 8;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ImageCH_GIF_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    RZ_ImageCH_GIF_t* gif = Gif(image);
    RZ_GIF_DecoderState_t* state = gif->state;
    if (!state) {
        DrawBroken(dc, rect);
        return RZ_STAT_SUCCESS;
    }
    state->outputBits = RZ_GDI_DeviceContext_GetColorDepth(dc) < 8 ? 1 : 8;
    gif->firstFrame = gif->data;
    const RZ_Status_t status = RZ_GIF_DecodeFrame(gif);
    if (status == RZ_STAT_SUCCESS) {
        const bool eight = state->outputBits == 8;
        // The bitmap borrows the frame buffer and palette, so both have to outlive the draw call;
        // the tables are freed after it.
        const RZ_GDI_Image_t bitmap{state->screenWidth,
                                    state->screenHeight,
                                    0,
                                    state->frameBuffer,
                                    state->outputBits,
                                    eight ? state->paletteSize : 6u,
                                    eight ? state->palette : nullptr,
                                    state->transparency,
                                    state->transparentIndex};
        const RZ_GDI_Point_t at{rect->x, rect->y};
        RZ_GDI_DeviceContext_DrawBitmap(dc, &at, 0, &bitmap);
    }
    RZ_GIF_FreeTables(state);
    if (status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    DrawBroken(dc, rect);
    RZ_Image_AbstractImage_CallSetLoopCount(image, 0);
    // A malformed frame still counts as drawn, since the broken picture took its place.
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ImageCH_GIF_Advance(RZ_Image_AbstractImage_t* image) {
    RZ_ImageCH_GIF_t* gif = Gif(image);
    RZ_GIF_DecoderState_t* state = gif->state;
    if (!state) return RZ_STAT_SUCCESS;
    gif->previous = gif->current;
    gif->current = gif->next;
    --gif->framesLeft;
    // Lets the next decode apply the disposal step once; repeated Draws without an Advance leave
    // it out.
    state->newFrame = 1;
    if (gif->framesLeft == 0) {
        RZ_Image_AbstractImage_DecrementLoopCount(image);
        gif->framesLeft = gif->frameCount;
        // Starting at the data makes the next Draw read the extensions ahead of the first frame
        // again.
        gif->current = gif->firstFrame ? gif->firstFrame : gif->data;
        // The state's rectangle is still the last decoded frame's.
        RZ_GIF_FillWhite(state, state->frameLeft, state->frameTop, state->frameWidth, state->frameHeight);
    }
    return RZ_STAT_SUCCESS;
}

const RZ_Image_AbstractImage_Class_t RZ_ImageCH_GIF_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ImageCH_GIF_t),
     RZ_ImageCH_GIF_Construct,
     RZ_ImageCH_GIF_Destruct},
    RZ_ImageCH_GIF_GetSize,
    RZ_ImageCH_GIF_Draw,
    RZ_ImageCH_GIF_Advance,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    RZ_Image_AbstractImage_Suspend,
    RZ_Image_AbstractImage_Resume};
