#include "rz_image_gif.h"

#include "BrowserImages.h"
#include "SimPhoneServices.h"
#include "rzx_mem_ujx.h"

namespace {

RZ_ImageCH_GIF_t* Gif(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<RZ_ImageCH_GIF_t*>(image); }

// One pass over the frames is over: one pass fewer, unless forever (-1) or
// stopped (0).
void DecrementLoopCount(RZ_Image_AbstractImage_t* image) {
    const RZ_Int16 loops = RZ_Image_AbstractImage_GetLoopCount(image);
    if (loops >= 1) RZ_Image_AbstractImage_SetLoopCount(image, static_cast<RZ_Int16>(loops - 1));
}

void DrawBroken(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    RZ_Image_AbstractImage_t* broken = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 5);
    if (broken) RZ_Image_AbstractImage_Draw(broken, dc, rect);
}

}  // namespace

RZ_Status_t RZ_ImageCH_GIF_Construct(RZ_Object_t* object, va_list* args) {
    auto* gif = reinterpret_cast<RZ_ImageCH_GIF_t*>(object);
    auto* body = reinterpret_cast<RZ_Buffer*>(va_arg(*args, RZ_Word));
    (void)va_arg(*args, RZ_Word);  // the content-type code
    (void)va_arg(*args, RZ_Word);  // the owner
    if (!body || !body->data || body->length == 0) return RZ_STAT_FAILURE;
    // The data is the image's from here on, also when construction fails.
    gif->data = body->data;
    gif->length = body->length;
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
    if (RZ_GIF_PreScan(gif->data, gif->length, gif->state, &scan) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    gif->frameCount = scan.frameCount;
    gif->framesLeft = scan.frameCount;
    gif->super.animated = scan.frameCount >= 2;
    gif->super.frameDelay = gif->super.animated ? scan.lastDelay : 0;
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

RZ_Status_t RZ_ImageCH_GIF_GetSize(RZ_Image_AbstractImage_t* image, RZ_GDI_Extent_t* size) {
    const RZ_GIF_DecoderState_t* state = Gif(image)->state;
    if (!state) return RZ_STAT_FAILURE;
    size->width = static_cast<RZ_Int16>(state->screenWidth);
    size->height = static_cast<RZ_Int16>(state->screenHeight);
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
        const RZ_GDI_Image_t bitmap{state->screenWidth, state->screenHeight, 0, state->frameBuffer, state->outputBits};
        const RZ_GDI_Point_t at{rect->x, rect->y};
        RZ_GDI_DeviceContext_DrawBitmap(dc, &at, 0, &bitmap);
    }
    RZ_GIF_FreeTables(state);
    if (status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    DrawBroken(dc, rect);
    RZ_Image_AbstractImage_SetLoopCount(image, 0);
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ImageCH_GIF_Advance(RZ_Image_AbstractImage_t* image) {
    RZ_ImageCH_GIF_t* gif = Gif(image);
    RZ_GIF_DecoderState_t* state = gif->state;
    if (!state) return RZ_STAT_SUCCESS;
    gif->previous = gif->current;
    gif->current = gif->next;
    --gif->framesLeft;
    state->newFrame = 1;
    if (gif->framesLeft == 0) {
        DecrementLoopCount(image);
        gif->framesLeft = gif->frameCount;
        gif->current = gif->firstFrame ? gif->firstFrame : gif->data;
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
    RZ_Image_AbstractImage_DefaultGetLoopCount,
    RZ_Image_AbstractImage_DefaultSetLoopCount,
    RZ_Image_AbstractImage_DefaultGetDelay,
    RZ_Image_AbstractImage_DefaultIsAnimated,
    RZ_Image_AbstractImage_Nothing,
    RZ_Image_AbstractImage_Nothing};
