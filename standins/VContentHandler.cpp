#include "VContentHandler.h"

#include "rz_hed_urlresponse.h"
#include "rzx_logger_ujx.h"

namespace {

constexpr RZ_Status_t kHandedOn = 39;

// A vCard or vCalendar lies inside its page: the page keeps it as a child.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    reinterpret_cast<RZ_HED_ContentHandler_t*>(object)->embeddable = 1;
    return status;
}

RZ_Status_t Initialize(RZ_HED_DocumentNode_t*, RZ_HED_UrlResponse_t* response) {
    RZ_VContent_Initialized call{"", 0};
    if (response) {
        if (const RZ_Ucs2* url = RZ_HED_UrlResponse_GetRawUrl(response)) RZ_Logger_AppendUtf8(call.url, url);
        call.contentType = RZ_HED_UrlResponse_GetContentType(response);
    }
    RZ_VContent_InitializedCalls().push_back(call);
    return kHandedOn;
}

}  // namespace

const RZ_HED_ContentHandler_Class_t RZ_VContent_UJXVContentHandler_Class = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.construct = Construct;
    cls.node.initialize = Initialize;
    return cls;
}();

std::vector<RZ_VContent_Initialized>& RZ_VContent_InitializedCalls() {
    static std::vector<RZ_VContent_Initialized> calls;
    return calls;
}
