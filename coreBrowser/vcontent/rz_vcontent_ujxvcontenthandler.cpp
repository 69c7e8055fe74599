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

// Every slot but Initialize is the content handler's.
const RZ_HED_ContentHandler_Class_t RZ_VContent_UJXVContentHandler_Class = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.construct = RZ_VContent_UJXVContentHandler_Construct;
    cls.node.dynamic.destruct = nullptr;
    cls.node.initialize = RZ_VContent_UJXVContentHandler_Initialize;
    return cls;
}();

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
    if (!body || !RZ_Browser_PhoneObject(kVViewerObject)) return kHandedOn;
    RZ_Uint8* data = body->data;
    const RZ_Uint32 length = body->length;
    *body = RZ_Buffer{};
    RZ_Browser_SendEvent(kVViewerObject, kVViewerShow, reinterpret_cast<std::uintptr_t>(data), length, type);
    return kHandedOn;
}
