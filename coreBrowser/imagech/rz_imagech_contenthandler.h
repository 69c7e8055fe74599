// The image content handler: the document node of one loaded picture. As
// the child of a page it decodes the response's body through the image
// factory and gives the page an image box over the picture; as the page
// itself (an image opened directly) its box tree is all the view shows.
// Without a picture (no response, no body, a type no image class takes, a
// header the decoder refuses) its box shows the built-in broken image; so
// does the placeholder the document root makes for an embedded load that
// failed.
#pragma once

#include "rz_hed_contenthandler.h"
#include "rz_image_abstract.h"

struct RZ_HED_UrlRequest_t;

struct RZ_ImageCH_ContentHandler_t {
    RZ_HED_ContentHandler_t super;  // embeddable
    RZ_Image_AbstractImage_t* image;  // owned; null without a decoded picture
    RZ_Text_Abstract_t* title;        // owned; "Image", made by the first GetTitle
    RZ_Uint32 requestFlags;           // the URL request's flags word
};
extern const RZ_HED_ContentHandler_Class_t RZ_ImageCH_ContentHandler_Class;

// Construction arguments: the parent node and the URL request (null: no
// flags); further arguments are ignored. 1, 15 when the request is no URL
// request, or the base constructor's status.
RZ_Status_t RZ_ImageCH_ContentHandler_Construct(RZ_Object_t* object, va_list* args);
// Deletes the box tree, the image and the title.
void RZ_ImageCH_ContentHandler_Destruct(RZ_Object_t* object);

// The handler the document root attaches for an embedded load that failed:
// under the owner, with the request; it has no image. The status is the
// failed load's and is not kept. Null when out of memory.
RZ_ImageCH_ContentHandler_t* RZ_ImageCH_ContentHandler_NewPlaceholder(RZ_HED_DocumentNode_t* owner,
                                                                      RZ_HED_UrlRequest_t* request,
                                                                      RZ_Uint32 status);
// The flags word of the request the handler was made for (a WML card leaves
// a handler made with flags 1 out of its layout).
RZ_Uint32 RZ_ImageCH_ContentHandler_GetRequestFlags(RZ_ImageCH_ContentHandler_t* handler);

// The slots of the class.
// The picture of the response's body (taken over) through the image factory;
// a picture that cannot be made is no error. Then the node's change climbs.
RZ_Status_t RZ_ImageCH_ContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
// Opened as the page itself: the options list back to its defaults first.
RZ_Status_t RZ_ImageCH_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
RZ_Bool RZ_ImageCH_ContentHandler_HandleEvent(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event,
                                              RZ_Word context);
// Frees the box tree, then lets the image give up what it can make again.
RZ_Status_t RZ_ImageCH_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_ImageCH_ContentHandler_Resume(RZ_HED_DocumentNode_t* node);
RZ_Text_Abstract_t* RZ_ImageCH_ContentHandler_GetTitle(RZ_HED_ContentHandler_t* handler);
// An image box (an animated one for an animated picture) over a virtual
// image of the handler's picture, or over the broken image; 1 always, with
// no box when one cannot be made.
RZ_Status_t RZ_ImageCH_ContentHandler_CreateBoxTree(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** boxTree);
