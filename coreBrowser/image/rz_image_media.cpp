/*
 * Shows a still picture from a response body by driving a media object and a lock context that
 * copies its buffer to the LCD. Construct takes the body over and Open builds the chain: context,
 * memory source, format, media object, start. Draw has the media object render into the context
 * and then flushes it, which lands in Blit. Errors do not come back as return values: the twin's
 * event handler writes them into the image's status, which Draw reads after rendering and again
 * after the flush. Close undoes Open and can keep the data, so that Resume can run Open again.
 */
#include "rz_image_media.h"

#include <algorithm>
#include <cstdint>

#include <atomic>
#include <cstddef>

#include "MO_base.h"
#include "MediaObjects.h"
#include "SimPhoneServices.h"
#include "cm_source.h"
#include "gdi.h"
#include "l_gdi_context.h"
#include "cm_commgr.h"
#include "ram_source.h"
#include "rz_image_simple.h"
#include "rzx_mem_ujx.h"

namespace {

using Image = RZ_ImageCH_UJXMOImageDelegate_t;
using Twin = RZ_ImageCH_UJXMODelegate_OOC_t;

// One function for all images, null until SetRefresh is called. Being atomic, it can be stored in
// one task and loaded in another without a data race.
std::atomic<RZ_ImageCH_RefreshOwner_f> g_refresh{nullptr};

// The broken-image picture's size and id.
constexpr RZ_Int16 kBrokenSize = 12;
constexpr RZ_Uint8 kBrokenImage = 5;

// Steps back from the embedded delegate to the image around it, so it holds only for a delegate
// that is a member of an Image.
Image* ImageOf(RZ_ImageCH_UJXMODelegate_t* delegate) {
    return reinterpret_cast<Image*>(reinterpret_cast<std::uint8_t*>(delegate) - offsetof(Image, delegate));
}
// Null when the delegate was constructed without a framework object, so callers test the result
// before using it.
Twin* TwinOf(Image* image) { return static_cast<Twin*>(image->delegate.super.oocObject); }

void* MediaClass() { return const_cast<OocClass*>(&StandinPicture_Class); }

// ---- The framework object's events ----

RZ_ImageCH_UJXMODelegate_t* DelegateOf(void* twin) {
    // The way back from twin to delegate. The link can be null, in which case both event handlers
    // do nothing.
    return reinterpret_cast<RZ_ImageCH_UJXMODelegate_t*>(static_cast<Twin*>(twin)->super.omInstance);
}

// Acts on the error code alone and ignores other notifications. The error is only recorded through
// MediaError.
OocWord OocNotify(void* o, std::uint16_t, OocWord code, OocWord, OocWord detail) {
    RZ_ImageCH_UJXMODelegate_t* delegate = DelegateOf(o);
    if (delegate && code == RZ_IMAGECH_MO_ERROR) RZ_ImageCH_UJXMODelegate_MediaError(delegate, detail);
    return 0;
}

OocWord OocRefresh(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_ImageCH_UJXMODelegate_t* delegate = DelegateOf(o);
    if (delegate) RZ_ImageCH_UJXMODelegate_ContentChanged(delegate);
    return 0;
}

// The class record below gives 2 for this table, leaving out the closing null entry; a new event
// needs that number raised too.
const OocEvent kTwinEvents[] = {
    {MO_NOTIFY, OocNotify}, {RZ_IMAGECH_MO_REFRESH, OocRefresh}, {0, nullptr}};

// ---- The browser's drawing context ----

// The flush of the browser's lock (area, clip): the current buffer at the
// area's place within the clip, on the LCD record; the client hears of
// every flush of a non-empty area.
OocWord Blit(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* l = static_cast<LockGDIContext*>(o);
    const auto* area = reinterpret_cast<const LGC_AREA*>(a1);
    const auto* clip = reinterpret_cast<const LGC_AREA*>(a2);
    // Without both records nothing is drawn and the client is not told. Past this point the result
    // is 1, even when no pixels were copied.
    if (!area || !clip) return 0;
    if (l->current && l->context) {
        GDI_CONTEXT* ctx = l->context;
        // The clip is written into the lock's own context and stays there after the flush. The
        // copy mode is set only on the local copy below, so the context keeps its own mode.
        ctx->clip_x = clip->x;
        ctx->clip_y = clip->y;
        ctx->clip_width = static_cast<std::int16_t>(clip->width);
        ctx->clip_height = clip->height;
        if (clip->width != 0 || clip->height != 0) {
            GDI_CONTEXT copy = *ctx;
            copy.mode = GDI_ATTRIB_COPY;
            // The image's own draw names the true place: a picture scrolled
            // partly above or left of the screen is cut there, where its
            // 8-bit x and y would have wrapped to the far side.
            const auto* twin = static_cast<const Twin*>(l->owner);
            std::int32_t x = area->x, y = area->y;
            // The twin's coordinates count only during Draw's flush of this very context; other
            // flushes use the area's own x and y. For a picture at y = -10 the area holds 246
            // while drawY still holds -10. Clamping turns 40000 into 32767, where a plain 16-bit
            // cast would give -25536.
            if (twin && twin->drawing && twin->drawingContext == o) {
                x = std::clamp<std::int32_t>(twin->drawX, INT16_MIN, INT16_MAX);
                y = std::clamp<std::int32_t>(twin->drawY, INT16_MIN, INT16_MAX);
            }
            gdi_copy_area(l->current, &gdi_lcd_disp, &copy, 0, 0, static_cast<std::int16_t>(area->width),
                          area->height, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        }
    }
    if (l->client && area->width != 0 && area->height != 0)
        ooc_send1(l->client, l->client_event, ooc_ptr(l->current));
    return 1;
}

const OocEvent kContextEvents[] = {{LGC_FLUSH, Blit}, {0, nullptr}};

// Without the object framework in this task there is no framework object:
// the image then cannot open.
RZ_Status_t DelegateConstruct(RZ_Object_t* object, va_list* args) {
    auto* delegate = reinterpret_cast<RZ_Object_UJXDelegate_t*>(object);
    // Cleared first, so that TwinOf gives null on the early return. That return reports success
    // and leaves it to Open to fail when it finds no twin.
    delegate->oocObject = nullptr;
    if (!CM_ComMgr_Instance()) return RZ_STAT_SUCCESS;
    return RZ_Object_UJXDelegate_Construct(object, args);
}

// ---- Slots ----

// Never animated: there is no frame to step to.
RZ_Status_t NoFrames(RZ_Image_AbstractImage_t*) { return RZ_STAT_FAILURE; }

RZ_Status_t DrawSlot(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* location) {
    return RZ_ImageCH_UJXMOImageDelegate_Draw(image, dc, location);
}

// A rectangle in display coordinates as a lock's area record (its height
// is 8-bit: a taller one is cut at 255 rows, not wrapped).
LGC_AREA AreaOf(RZ_Int32 x, RZ_Int32 y, RZ_Int16 width, RZ_Int16 height) {
    // x and y keep only their low 8 bits: -10 is stored as 246 and 300 as 44. A negative width or
    // height becomes 0.
    return LGC_AREA{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                    static_cast<std::uint16_t>(width > 0 ? width : 0),
                    static_cast<std::uint8_t>(std::clamp<RZ_Int16>(height, 0, 255))};
}

}  // namespace

// ---- Construction ----

RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_Construct(RZ_Object_t* object, va_list* args) {
    auto* image = reinterpret_cast<Image*>(object);
    // The arguments are read as words in a fixed order: body, content-type code, owner.
    auto* body = reinterpret_cast<RZ_Buffer*>(va_arg(*args, RZ_Word));
    const auto* code = reinterpret_cast<const RZ_Uint16*>(va_arg(*args, RZ_Word));
    auto* owner = reinterpret_cast<RZ_HED_ContentHandler_t*>(va_arg(*args, RZ_Word));
    image->data = nullptr;
    image->dataLength = 0;
    // Clearing the caller's record leaves the image as the one holder of the memory, so it is not
    // freed twice. An absent or empty body leaves data null.
    if (body && body->data) {
        image->data = body->data;
        image->dataLength = body->length;
        *body = RZ_Buffer{0, 0, nullptr};
    }
    // Set before Open, because an error event during the start writes here; set afterwards, it
    // would wipe that error out.
    image->status = RZ_STAT_SUCCESS;
    image->contentType = code ? *code : 0;
    image->owner = owner;
    const RZ_Status_t status = RZ_ImageCH_UJXMOImageDelegate_Open(image);
    if (status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    // Open's plain failure, such as a missing twin or a picture without a size, is reported as an
    // unexpected error; only out of memory keeps its own code.
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

void RZ_ImageCH_UJXMOImageDelegate_Destruct(RZ_Object_t* object) {
    RZ_ImageCH_UJXMOImageDelegate_Close(reinterpret_cast<Image*>(object), true);
}

// Both twin pointers are overwritten without a release, so they must hold nothing on entry; Resume
// calls Close first for that reason.
RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_Open(Image* image) {
    Twin* twin = TwinOf(image);
    if (!twin) return RZ_STAT_FAILURE;
    // 1. The drawing context, owned by the framework object.
    twin->drawingContext = ooc_new(&LockGDIContext_mmbrowser_Class, nullptr, ooc_ptr(twin), RZ_IMAGECH_MO_CONTEXT_VALUE);
    if (!twin->drawingContext) return RZ_STAT_FAILURE;
    // Stands for the exits that set no status of their own: no media object, or no usable size.
    RZ_Status_t status = RZ_STAT_FAILURE;
    CM_Source* source = nullptr;
    // Runs once; a break jumps to the shared cleanup below the loop.
    do {
        // 2. The data as an in-memory content source.
        if (image->data) {
            RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(image->data, image->dataLength, nullptr);
            if (!described) {
                status = RZ_STAT_OUT_OF_MEMORY;
                break;
            }
            source = CM_Source_Create(&described->id);
            if (!source) {
                status = RZ_STAT_OUT_OF_MEMORY;
                break;
            }
        }
        // 3. Its format.
        const OocWord format = ooc_send1(MediaClass(), MO_ACCEPT_SOURCE, ooc_ptr(source));
        // Zero and MO_FORMAT_NONE both count as a refusal. The source has not been handed over
        // yet, so the cleanup deletes it.
        if (format == 0 || format == MO_FORMAT_NONE) {
            status = RZ_STAT_UNEXPECTED_ERROR;
            break;
        }
        // 4. The media object, which takes the source.
        twin->mediaObject = ooc_new(&StandinPicture_Class, nullptr, ooc_ptr(source), format);
        if (!twin->mediaObject) break;
        // The media object owns the source from here on. Left set, it would be deleted a second
        // time below if the size check failed.
        source = nullptr;
        // 5. Wired to the context and to the framework object, and started.
        ooc_send2(twin->mediaObject, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(twin->drawingContext));
        // The context is active and the twin is a client before MO_START, so an error raised by
        // the start finds its observer.
        ooc_send2(twin->drawingContext, LGC_SET_ACTIVE, 1, ooc_ptr(twin));
        ooc_send1(twin->mediaObject, MO_ADD_CLIENT, ooc_ptr(twin));
        ooc_send0(twin->mediaObject, MO_START);
        // 6. A picture with a size.
        const auto height = static_cast<RZ_Int32>(ooc_send1(twin->mediaObject, MO_GET_PROPERTY, MO_PROPERTY_HEIGHT));
        const auto width = static_cast<RZ_Int32>(ooc_send1(twin->mediaObject, MO_GET_PROPERTY, MO_PROPERTY_WIDTH));
        // Status is not looked at here: an error noted during the start, with a valid size, still
        // counts as opened and surfaces at the next Draw.
        if (width > 0 && height > 0) return RZ_STAT_SUCCESS;
    } while (false);
    if (source) ooc_send0(source, OOC_DELETE);
    // Frees the data too, so Resume does not try the same body again.
    RZ_ImageCH_UJXMOImageDelegate_Close(image, true);
    return status;
}

// Can be called repeatedly, as parts already null are skipped. It leaves status alone, which Draw
// relies on when it picks its result after closing.
void RZ_ImageCH_UJXMOImageDelegate_Close(Image* image, RZ_Bool freeData) {
    if (Twin* twin = TwinOf(image)) {
        // The media object goes first: it was given the context to draw on and was created over
        // the data freed below.
        if (twin->mediaObject) ooc_send0(twin->mediaObject, OOC_DELETE);
        if (twin->drawingContext) ooc_send1(twin->drawingContext, LGC_DETACH, ooc_ptr(twin));
        twin->mediaObject = nullptr;
        twin->drawingContext = nullptr;
    }
    if (freeData && image->data) {
        RZ_Mem_Free(image->data);
        image->data = nullptr;
        image->dataLength = 0;
    }
}

// ---- Slots ----

RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_GetSize(RZ_Image_AbstractImage_t* base, RZ_Image_Size_t* size) {
    auto* image = reinterpret_cast<Image*>(base);
    Twin* twin = TwinOf(image);
    RZ_Int32 width = 0, height = 0;
    if (twin && twin->mediaObject && twin->drawingContext) {
        width = static_cast<RZ_Int32>(ooc_send1(twin->mediaObject, MO_GET_PROPERTY, MO_PROPERTY_WIDTH));
        height = static_cast<RZ_Int32>(ooc_send1(twin->mediaObject, MO_GET_PROPERTY, MO_PROPERTY_HEIGHT));
    }
    // Both sides are replaced together, so 40000 x 100 is reported as 12 x 12, as is a suspended
    // image.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) width = height = kBrokenSize;
    size->width = static_cast<RZ_Uint16>(width);
    size->height = static_cast<RZ_Uint16>(height);
    size->depth = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_Draw(RZ_Image_AbstractImage_t* base, RZ_GDI_DC* dc,
                                               const RZ_GDI_Rectangle_t* location) {
    auto* image = reinterpret_cast<Image*>(base);
    Twin* twin = TwinOf(image);
    // Reached after a Suspend or an earlier failed Draw. Draw does not reopen the image; it shows
    // the broken picture until Resume succeeds.
    if (!twin || !twin->mediaObject || !twin->drawingContext) {
        image->status = RZ_STAT_FAILURE;
    } else {
        // The area on the screen: the location moved as the device context
        // moves what it draws, and its clip likewise.
        const RZ_GDI_Rectangle_t* bounds = RZ_GDI_DeviceContext_GetDisplayBounds(dc);
        const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(dc);
        // With bounds x 10, origin x 30 and location x 5, dx is -20 and the picture starts at -15
        // on the screen.
        const RZ_Int32 dx = (bounds ? bounds->x : 0) - (origin ? origin->x : 0);
        const RZ_Int32 dy = (bounds ? bounds->y : 0) - (origin ? origin->y : 0);
        const RZ_GDI_Rectangle_t clipRect = RZ_GDI_DeviceContext_GetClipRect(dc);
        LGC_AREA area = AreaOf(location->x + dx, location->y + dy, location->width, location->height);
        LGC_AREA clip = AreaOf(clipRect.x + dx, clipRect.y + dy, clipRect.width, clipRect.height);
        ooc_send1(twin->drawingContext, LGC_SET_AREA, ooc_ptr(&area));
        ooc_send2(twin->mediaObject, MO_DRAW, 0, ooc_ptr(&area));
        // An error during MO_DRAW skips the flush, so a failed rendering is not copied to the
        // screen.
        if (image->status == RZ_STAT_SUCCESS) {
            twin->drawX = location->x + dx;
            twin->drawY = location->y + dy;
            twin->drawing = 1;
            ooc_send2(twin->drawingContext, LGC_FLUSH, ooc_ptr(&area), ooc_ptr(&clip));
            // The blit may have closed the image (a failed render): the twin
            // is then gone.
            if (Twin* still = TwinOf(image)) still->drawing = 0;
            if (image->status == RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
        }
        image->status = image->status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
    }
    // Keeps the data, so a later Resume can open the picture again.
    RZ_ImageCH_UJXMOImageDelegate_Close(image, false);
    RZ_ImageCH_UJXMOImageDelegate_DrawBroken(image, dc, location);
    // The result of drawing the broken picture is dropped; the caller hears only of memory running
    // out.
    return image->status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_DrawBroken(Image*, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* location) {
    RZ_Image_AbstractImage_t* broken = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, kBrokenImage);
    return broken ? RZ_Image_AbstractImage_Draw(broken, dc, location) : RZ_STAT_FAILURE;
}

void RZ_ImageCH_UJXMOImageDelegate_Suspend(RZ_Image_AbstractImage_t* base) {
    RZ_ImageCH_UJXMOImageDelegate_Close(reinterpret_cast<Image*>(base), false);
}

void RZ_ImageCH_UJXMOImageDelegate_Resume(RZ_Image_AbstractImage_t* base) {
    auto* image = reinterpret_cast<Image*>(base);
    Twin* twin = TwinOf(image);
    // Nothing to do when the data is gone, there is no twin, or the picture is already open.
    if (!image->data || !twin || twin->mediaObject) return;
    if (twin->drawingContext) RZ_ImageCH_UJXMOImageDelegate_Close(image, false);
    // An old error left here would make Draw skip the flush even after a good open.
    image->status = RZ_STAT_SUCCESS;
    // Opened again from the kept data; a failed open has freed it.
    RZ_ImageCH_UJXMOImageDelegate_Open(image);
}

// ---- The delegate ----

void RZ_ImageCH_UJXMODelegate_MediaError(RZ_ImageCH_UJXMODelegate_t* delegate, OocWord detail) {
    // Only records the result; releasing is left to Draw, so the media object is not deleted from
    // within its own event.
    ImageOf(delegate)->status = detail == 1 ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_FAILURE;
}

void RZ_ImageCH_UJXMODelegate_ContentChanged(RZ_ImageCH_UJXMODelegate_t* delegate) {
    Image* image = ImageOf(delegate);
    // Loaded once, so the test and the call use the same pointer even if SetRefresh runs in
    // between.
    const RZ_ImageCH_RefreshOwner_f refresh = g_refresh.load();
    if (image->owner && refresh) refresh(image->owner);
}

void RZ_ImageCH_UJXMOImageDelegate_SetRefresh(RZ_ImageCH_RefreshOwner_f refresh) { g_refresh.store(refresh); }

// ---- Class records ----

const OocClass RZ_ImageCH_UJXMODelegate_OOC = {&RZ_ImageCH_UJXMODelegate_OOC, &RZ_Object_UJXDelegate_OOC,
                                               kTwinEvents,                   2,
                                               sizeof(RZ_ImageCH_UJXMODelegate_OOC_t), "RZ_ImageCH_UJXMODelegate_OOC"};

// The offset must name the same member that ImageOf steps back over.
const RZ_Object_UJXDelegate_Class_t RZ_ImageCH_UJXMODelegate_Class = {
    {{{RZ_Class(&RZ_Object_UJXDelegate_Class), RZ_Object_Core_QuerySecondary},
      offsetof(RZ_ImageCH_UJXMOImageDelegate_t, delegate)},
     nullptr,
     DelegateConstruct,
     RZ_Object_UJXDelegate_Destruct},
    &RZ_ImageCH_UJXMODelegate_OOC,
    nullptr};

// Adds no fields to the base class, which is why Blit can treat the object as a plain
// LockGDIContext.
const OocClass LockGDIContext_mmbrowser_Class = {&LockGDIContext_mmbrowser_Class, &LockGDIContext_Class,
                                                 kContextEvents,                  1,
                                                 sizeof(LockGDIContext),          "LockGDIContext_mmbrowser"};

namespace {
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_ImageCH_UJXMODelegate_Class), nullptr};
}

const RZ_Image_AbstractImage_Class_t RZ_ImageCH_UJXMOImageDelegate_Class = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
     sizeof(RZ_ImageCH_UJXMOImageDelegate_t),
     RZ_ImageCH_UJXMOImageDelegate_Construct,
     RZ_ImageCH_UJXMOImageDelegate_Destruct},
    RZ_ImageCH_UJXMOImageDelegate_GetSize,
    DrawSlot,
    NoFrames,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    RZ_ImageCH_UJXMOImageDelegate_Suspend,
    RZ_ImageCH_UJXMOImageDelegate_Resume};
