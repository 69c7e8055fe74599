// JPEG and PNG pictures through the phone's media objects: the image hands
// the response body to a media object of "Zivov Ovuvud UVOD" over an
// in-memory content source, which decodes it with the phone's image engine
// into a buffer of the browser's graphics context lock
// "LockGDIContext_mmbrowser"; its flush copies the area onto the screen. The image talks to the
// framework through a delegate aggregate whose framework object is the
// media object's observer and the drawing context's owner.
#pragma once

#include "ooc.h"
#include "rz_image_abstract.h"
#include "rz_ujxdelegate_ujx.h"

struct RZ_HED_ContentHandler_t;
struct RZ_Buffer;

// The delegate part and its framework object.
struct RZ_ImageCH_UJXMODelegate_t {
    RZ_Object_UJXDelegate_t super;  // oocObject: an RZ_ImageCH_UJXMODelegate_OOC object
};
struct RZ_ImageCH_UJXMODelegate_OOC_t {
    RZ_Object_UJXDelegate_OOC_t super;
    void* mediaObject;     // created and released by the image
    void* drawingContext;  // likewise
    // While the image draws: the area's place on the screen, which its
    // 8-bit record cannot hold above or left of the screen (or past 255).
    RZ_Int32 drawX, drawY;
    RZ_Uint8 drawing;
};
extern const OocClass RZ_ImageCH_UJXMODelegate_OOC;
extern const RZ_Object_UJXDelegate_Class_t RZ_ImageCH_UJXMODelegate_Class;

struct RZ_ImageCH_UJXMOImageDelegate_t {
    RZ_Image_AbstractImage_t super;
    RZ_ImageCH_UJXMODelegate_t delegate;
    RZ_Uint8* data;  // the body's data, owned; null once freed
    RZ_Uint32 dataLength;
    RZ_Uint32 status;  // 1 while the media object works; 0 or 10 after a media error
    RZ_Uint16 contentType;
    RZ_HED_ContentHandler_t* owner;  // not owned
};
extern const RZ_Image_AbstractImage_Class_t RZ_ImageCH_UJXMOImageDelegate_Class;

// The browser's graphics context lock: LockGDIContext with a flush of its
// own (LGC_FLUSH with the area and the clip).
extern const OocClass LockGDIContext_mmbrowser_Class;
// What the image creates it with (after the owner).
constexpr OocWord RZ_IMAGECH_MO_CONTEXT_VALUE = 8;

// The media object's events are MO_base.h's; the framework object also
// takes this one, the picture's content having changed.
constexpr std::uint16_t RZ_IMAGECH_MO_REFRESH = 0xC01B;
constexpr OocWord RZ_IMAGECH_MO_ERROR = 44;

// Construction arguments: the body buffer (its data taken over and the
// record cleared), a pointer to the content-type code, the owner content
// handler. 1; 10 when memory ran out; 11 for every other failure (the data
// is then freed).
RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_Construct(RZ_Object_t* object, va_list* args);
void RZ_ImageCH_UJXMOImageDelegate_Destruct(RZ_Object_t* object);
// The media object's width and height, 12 x 12 without one; status 1.
RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size);
// Renders the picture over the location rectangle; the broken-image
// picture when that fails (1, or 10 when out of memory).
RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc,
                                               const RZ_GDI_Rectangle_t* location);
// Releases the media object and keeps the data; Resume opens it again.
void RZ_ImageCH_UJXMOImageDelegate_Suspend(RZ_Image_AbstractImage_t* image);
void RZ_ImageCH_UJXMOImageDelegate_Resume(RZ_Image_AbstractImage_t* image);

// The steps behind them.
RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_Open(RZ_ImageCH_UJXMOImageDelegate_t* image);
void RZ_ImageCH_UJXMOImageDelegate_Close(RZ_ImageCH_UJXMOImageDelegate_t* image, RZ_Bool freeData);
RZ_Status_t RZ_ImageCH_UJXMOImageDelegate_DrawBroken(RZ_ImageCH_UJXMOImageDelegate_t* image, RZ_GDI_DC* dc,
                                                     const RZ_GDI_Rectangle_t* location);
// How the owner content handler is asked to redraw its box tree. The
// document layer, above this library, hands its operation over when a
// content handler is made; until then new picture content redraws nothing.
using RZ_ImageCH_RefreshOwner_f = void (*)(RZ_HED_ContentHandler_t* owner);
void RZ_ImageCH_UJXMOImageDelegate_SetRefresh(RZ_ImageCH_RefreshOwner_f refresh);

// The delegate's reactions to the framework object's events.
void RZ_ImageCH_UJXMODelegate_MediaError(RZ_ImageCH_UJXMODelegate_t* delegate, OocWord detail);
void RZ_ImageCH_UJXMODelegate_ContentChanged(RZ_ImageCH_UJXMODelegate_t* delegate);
