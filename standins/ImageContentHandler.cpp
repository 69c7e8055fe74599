#include "ImageContentHandler.h"

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_image_virtual.h"
#include "rz_lmgr_image.h"

namespace {

RZ_ImageCH_ContentHandler_t* Of(void* node) { return static_cast<RZ_ImageCH_ContentHandler_t*>(node); }

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    Of(object)->super.embeddable = 1;
    return status;
}

void Destruct(RZ_Object_t* object) {
    RZ_ImageCH_ContentHandler_t* handler = Of(object);
    // The box first: it shows the image.
    if (handler->super.boxTree) RZ_Object_Delete(handler->super.boxTree);
    handler->super.boxTree = nullptr;
    if (handler->image) RZ_Object_Delete(handler->image);
    handler->image = nullptr;
}

RZ_Status_t Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    RZ_ImageCH_ContentHandler_t* handler = Of(node);
    RZ_Buffer* body = response ? RZ_HED_UrlResponse_GetBody(response) : nullptr;
    if (body && !handler->image)
        handler->image = RZ_Image_ImageFactory_CreateImage(
            &RZ_Image_ImageFactory, RZ_HED_UrlResponse_GetContentType(response), body, node);
    return RZ_HED_DocumentNode_Initialize(node, response);
}

RZ_Status_t CreateBoxTree(RZ_HED_ContentHandler_t* contentHandler, RZ_LMgr_Box_t** boxTree) {
    RZ_ImageCH_ContentHandler_t* handler = Of(contentHandler);
    *boxTree = nullptr;
    if (!handler->image) return RZ_STAT_SUCCESS;
    RZ_Image_AbstractImage_t* shown = RZ_Image_VirtualImage_New(handler->image);
    if (!shown) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_ImageBox_t* box = RZ_LMgr_ImageBox_New(0, shown);
    if (!box) {
        RZ_Object_Delete(shown);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    *boxTree = reinterpret_cast<RZ_LMgr_Box_t*>(box);
    handler->boxToUpdate = *boxTree;
    return RZ_STAT_SUCCESS;
}

RZ_Text_Abstract_t* Title(RZ_HED_ContentHandler_t*) { return nullptr; }

}  // namespace

const RZ_HED_ContentHandler_Class_t RZ_ImageCH_ContentHandler_Class = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.instanceSize = sizeof(RZ_ImageCH_ContentHandler_t);
    cls.node.dynamic.construct = Construct;
    cls.node.dynamic.destruct = Destruct;
    cls.node.initialize = Initialize;
    cls.createBoxTree = CreateBoxTree;
    cls.getTitle = Title;
    return cls;
}();

RZ_ImageCH_ContentHandler_t* RZ_ImageCH_ContentHandler_New(RZ_HED_DocumentNode_t* parent) {
    return static_cast<RZ_ImageCH_ContentHandler_t*>(RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, parent));
}

RZ_ImageCH_ContentHandler_t* RZ_ImageCH_ContentHandler_NewPlaceholder(RZ_HED_DocumentNode_t* parent,
                                                                      RZ_HED_UrlRequest_t*, RZ_Uint32 errorCode) {
    RZ_ImageCH_ContentHandler_t* handler = RZ_ImageCH_ContentHandler_New(parent);
    if (!handler) return nullptr;
    handler->placeholder = 1;
    handler->errorCode = errorCode;
    return handler;
}
