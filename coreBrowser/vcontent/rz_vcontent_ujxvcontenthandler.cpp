/*
 * Passes the body of a matching response to another task as an event. The class record sends every
 * call but construction and Initialize to the content handler. Initialize tests the response, its
 * type, its body and the viewer in that order, and detaches the data only when all four hold. One
 * status is returned on every path, so a caller can't tell from it whether the viewer got
 * anything.
 */
#include "rz_vcontent_ujxvcontenthandler.h"

#include <cstdint>

#include "rz_hed_loader.h"
#include "rz_hed_urlresponse.h"
#include "rz_mvc_ujxshell.h"

namespace {

// The vCard and vCalendar viewer of the UI task; it takes over the data
// (data, length, binary type).
constexpr std::uint16_t kVViewerObject = 0x69;
constexpr std::uint16_t kVViewerShow = 0x43D1;

constexpr RZ_Status_t kHandedOn = RZ_STAT_LOAD_CANCELLED;

}  // namespace

// Every slot but Initialize is the content handler's; written out whole, so
// that the record is complete before any start-up code, whatever the order
// in which the libraries start.
constinit const RZ_HED_ContentHandler_Class_t RZ_VContent_UJXVContentHandler_Class = {
    {{{{&RZ_HED_ContentHandler_Class.node.dynamic.base.core, RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_HED_ContentHandler_t),
      RZ_VContent_UJXVContentHandler_Construct,
      nullptr},
     RZ_HED_DocumentNode_Cancel,
     RZ_HED_DocumentNode_AttachChild,
     RZ_VContent_UJXVContentHandler_Initialize,
     RZ_HED_DocumentNode_NodeChanged,
     RZ_HED_ContentHandler_GetBoxTree,
     RZ_HED_DocumentNode_HandleEvent,
     RZ_HED_DocumentNode_HandleError,
     RZ_HED_ContentHandler_Suspend,
     RZ_HED_DocumentNode_Resume,
     RZ_HED_ContentHandler_AllLoadsComplete,
     RZ_HED_DocumentNode_ProcessingComplete},
    RZ_HED_ContentHandler_LoseFocus,
    RZ_HED_ContentHandler_GainFocus,
    RZ_HED_ContentHandler_NoTitle,
    RZ_HED_ContentHandler_GetUrl,
    RZ_HED_ContentHandler_ResolveUrl,
    RZ_HED_ContentHandler_CreateHistoryEntry,
    RZ_HED_ContentHandler_CloneHistoryEntry,
    RZ_HED_ContentHandler_CreateHistoryResponse,
    RZ_HED_ContentHandler_NoBoxTree,
    RZ_HED_ContentHandler_HandleRequest,
    RZ_HED_ContentHandler_SupportsFeature};

// The superclass constructor runs first, so nothing it does to the flag can undo the 1 set here;
// its status is passed on unchanged.
RZ_Status_t RZ_VContent_UJXVContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    reinterpret_cast<RZ_HED_ContentHandler_t*>(object)->embeddable = 1;
    return status;
}

RZ_Status_t RZ_VContent_UJXVContentHandler_Initialize(RZ_HED_DocumentNode_t*, RZ_HED_UrlResponse_t* response) {
    RZ_ASSERT(response != nullptr);
    if (!response) return kHandedOn;
    const RZ_Uint16 type = RZ_HED_UrlResponse_GetContentType(response);
    if (type != RZ_VCONTENT_TYPE_VCALENDAR && type != RZ_VCONTENT_TYPE_VCARD) return kHandedOn;
    RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
    // The viewer is looked up before the buffer is touched: once the data is detached, the
    // response could no longer free it.
    if (!body || !RZ_Browser_PhoneObject(kVViewerObject)) return kHandedOn;
    // Both values are read before the buffer is cleared. With data null, deleting the response
    // leaves alone the bytes the viewer now owns. A 300-byte card is sent as its pointer, 300 and
    // 7.
    RZ_Uint8* data = body->data;
    const RZ_Uint32 length = body->length;
    *body = RZ_Buffer{};
    RZ_Browser_SendEvent(kVViewerObject, kVViewerShow, reinterpret_cast<std::uintptr_t>(data), length, type);
    return kHandedOn;
}
