// The vCard and vCalendar content handler: a business card or calendar
// object loaded inside a page is not shown by the browser; its text goes to
// the phone's vCard and vCalendar viewer, and the load ends as handed on
// (39), so that the page keeps a placeholder where the object was.
#pragma once

#include "rz_hed_contenthandler.h"

// The content-type codes it takes.
enum : RZ_Uint16 {
    RZ_VCONTENT_TYPE_VCALENDAR = 0x06,
    RZ_VCONTENT_TYPE_VCARD = 0x07,
};

// A content handler (embeddable, like the image and script handlers) with
// one slot of its own, Initialize.
extern const RZ_HED_ContentHandler_Class_t RZ_VContent_UJXVContentHandler_Class;

// Construction argument: the parent node; the rest is the content
// handler's.
RZ_Status_t RZ_VContent_UJXVContentHandler_Construct(RZ_Object_t* object, va_list* args);
// A vCard or vCalendar body goes to the viewer, which takes its data over
// (the response keeps its body buffer, without data); 39 for every
// response. Without a viewer the data stays with the response.
RZ_Status_t RZ_VContent_UJXVContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
