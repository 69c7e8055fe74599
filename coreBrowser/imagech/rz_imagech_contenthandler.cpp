/*
 * Turns the body of an image response into a picture and the picture into a box for the layout.
 * The class table puts these functions into the document node and content handler slots and fills
 * the other slots with base versions. Initialize decodes the body at most once into the handler's
 * image. CreateBoxTree then wraps that image in a new virtual image, so a tree dropped by Suspend
 * can be rebuilt without decoding again. A picture that is missing or refused is not an error
 * anywhere on this path: the image stays null and the box falls back to the canned broken image.
 */
#include "rz_imagech_contenthandler.h"

#include <cstdarg>

#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_image_factory.h"
#include "rz_image_simple.h"
#include "rz_image_virtual.h"
#include "rz_lmgr_image.h"
#include "rz_system_timer_ujx.h"

namespace {

// The cast is unchecked and relies on the base struct being the first member, so that node,
// content handler and handler share one address. Pass nothing but objects of this class.
RZ_ImageCH_ContentHandler_t* Of(void* node) { return static_cast<RZ_ImageCH_ContentHandler_t*>(node); }

const RZ_Ucs2 kTitle[] = {'I', 'm', 'a', 'g', 'e', 0};


}  // namespace

// The initializers are positional: a function put one place off lands in another slot, and the
// compiler objects only if the signatures differ.
const RZ_HED_ContentHandler_Class_t RZ_ImageCH_ContentHandler_Class = {
    {{{{&RZ_HED_ContentHandler_Class.node.dynamic.base.core, RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_ImageCH_ContentHandler_t),
      RZ_ImageCH_ContentHandler_Construct,
      RZ_ImageCH_ContentHandler_Destruct},
     RZ_HED_DocumentNode_Cancel,
     RZ_HED_DocumentNode_AttachChild,
     RZ_ImageCH_ContentHandler_Initialize,
     RZ_HED_DocumentNode_NodeChanged,
     RZ_ImageCH_ContentHandler_GetBoxTree,
     RZ_ImageCH_ContentHandler_HandleEvent,
     RZ_HED_DocumentNode_HandleError,
     RZ_ImageCH_ContentHandler_Suspend,
     RZ_ImageCH_ContentHandler_Resume,
     RZ_HED_ContentHandler_AllLoadsComplete,
     RZ_HED_DocumentNode_ProcessingComplete},
    RZ_HED_ContentHandler_LoseFocus,
    RZ_HED_ContentHandler_GainFocus,
    RZ_ImageCH_ContentHandler_GetTitle,
    RZ_HED_ContentHandler_GetUrl,
    RZ_HED_ContentHandler_ResolveUrl,
    RZ_HED_ContentHandler_CreateHistoryEntry,
    RZ_HED_ContentHandler_CloneHistoryEntry,
    RZ_HED_ContentHandler_CreateHistoryResponse,
    RZ_ImageCH_ContentHandler_CreateBoxTree,
    RZ_HED_ContentHandler_HandleRequest,
    RZ_HED_ContentHandler_SupportsFeature};

RZ_Status_t RZ_ImageCH_ContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    RZ_ImageCH_ContentHandler_t* handler = Of(object);
    // The base constructor runs first because it reads the parent from the same argument list. The
    // list is passed by pointer, so the va_arg below continues at the request.
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    handler->super.embeddable = 1;
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(va_arg(*args, RZ_Word));
    // Without a request the flags word is not written here; it reads as 0 because the object
    // starts out zeroed.
    if (!request) return RZ_STAT_SUCCESS;
    // Variable arguments carry no type, so the class is checked before the flags are read through
    // the pointer.
    if (!RZ_Object_IsInstanceOf(request, &RZ_HED_UrlRequest_Class)) return RZ_STAT_BAD_INPUT_PARAM;
    handler->requestFlags = request->flags;
    return RZ_STAT_SUCCESS;
}

void RZ_ImageCH_ContentHandler_Destruct(RZ_Object_t* object) {
    RZ_ImageCH_ContentHandler_t* handler = Of(object);
    // The box first: its virtual image shows the handler's.
    RZ_HED_ContentHandler_ReleaseBoxTree(&handler->super);
    // Image and title may each be null here: no picture was decoded, or nobody asked for the
    // title.
    if (handler->image) RZ_Object_Delete(handler->image);
    handler->image = nullptr;
    if (handler->title) RZ_Object_Delete(handler->title);
    handler->title = nullptr;
}

RZ_ImageCH_ContentHandler_t* RZ_ImageCH_ContentHandler_NewPlaceholder(RZ_HED_DocumentNode_t* owner,
                                                                      RZ_HED_UrlRequest_t* request, RZ_Uint32) {
    // The status goes unused. Initialize is not called either, so the image stays null and
    // CreateBoxTree picks the broken image.
    return static_cast<RZ_ImageCH_ContentHandler_t*>(RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, owner, request));
}

RZ_Uint32 RZ_ImageCH_ContentHandler_GetRequestFlags(RZ_ImageCH_ContentHandler_t* handler) {
    return handler->requestFlags;
}

RZ_Status_t RZ_ImageCH_ContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    RZ_ImageCH_ContentHandler_t* handler = Of(node);
    RZ_Buffer* body = response ? RZ_HED_UrlResponse_GetBody(response) : nullptr;
    // A handler that already has a picture keeps it, and the body of a later response is left
    // alone. A non-null body also implies a response, so the content type can be read below.
    if (body && body->data && !handler->image)
        handler->image = RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory,
                                                           RZ_HED_UrlResponse_GetContentType(response), body, node);
    // Runs whether or not a picture was made, and after the image is set, so whoever reacts to the
    // change finds the picture in place.
    return RZ_HED_DocumentNode_Initialize(node, response);
}

RZ_Status_t RZ_ImageCH_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    // This happens on each call, even when the tree exists already. A handler under another kind
    // of parent, or under none, leaves the list as it is.
    if (node->parent && RZ_Object_IsInstanceOf(node->parent, &RZ_HED_DocumentRoot_Class)) RZ_UJXOptionList_Open();
    return RZ_HED_ContentHandler_GetBoxTree(node, boxTree);
}

RZ_Bool RZ_ImageCH_ContentHandler_HandleEvent(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t*, void*, RZ_Word) {
    return false;
}

RZ_Status_t RZ_ImageCH_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node) {
    // The base part goes first so that the boxes showing the picture are gone before the picture
    // itself is suspended. Its status is returned, but a failure does not keep the image from
    // being suspended.
    const RZ_Status_t status = RZ_HED_ContentHandler_Suspend(node);
    if (RZ_Image_AbstractImage_t* image = Of(node)->image) RZ_Image_AbstractImage_CallSuspend(image);
    return status;
}

RZ_Status_t RZ_ImageCH_ContentHandler_Resume(RZ_HED_DocumentNode_t* node) {
    const RZ_Status_t status = RZ_HED_DocumentNode_Resume(node);
    if (RZ_Image_AbstractImage_t* image = Of(node)->image) RZ_Image_AbstractImage_CallResume(image);
    return status;
}

RZ_Text_Abstract_t* RZ_ImageCH_ContentHandler_GetTitle(RZ_HED_ContentHandler_t* contentHandler) {
    RZ_ImageCH_ContentHandler_t* handler = Of(contentHandler);
    // The handler keeps the text, so callers must not delete it. The length leaves out the closing
    // zero: 6 elements minus 1 gives 5. If the text cannot be made, the next call tries again.
    if (!handler->title)
        handler->title = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kTitle), sizeof kTitle / sizeof kTitle[0] - 1, 0);
    return handler->title;
}

RZ_Status_t RZ_ImageCH_ContentHandler_CreateBoxTree(RZ_HED_ContentHandler_t* contentHandler,
                                                   RZ_LMgr_Box_t** boxTree) {
    RZ_ImageCH_ContentHandler_t* handler = Of(contentHandler);
    *boxTree = nullptr;
    RZ_Image_AbstractImage_t* shown = handler->image ? RZ_Image_VirtualImage_New(handler->image) : nullptr;
    // Remembers what this call has to clean up. The canned image is shared and must not be
    // deleted, so for it this stays null while shown is set.
    RZ_Image_AbstractImage_t* made = shown;
    if (!shown) shown = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_BROKEN);
    if (!shown) return RZ_STAT_SUCCESS;
    RZ_LMgr_Box_t* box = nullptr;
    // The real picture is asked through its class slot, which may answer differently from the
    // plain field in the struct.
    if (handler->image && RZ_Image_AbstractImage_CallIsAnimated(handler->image))
        box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_AnimatedImageBox_New(0, shown));
    else
        box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ImageBox_New(0, shown));
    // A box that was made takes the virtual image over; without a box it would be left with no
    // owner.
    if (!box && made) RZ_Object_Delete(made);
    *boxTree = box;
    return RZ_STAT_SUCCESS;
}
