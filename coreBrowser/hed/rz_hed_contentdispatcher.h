// The content dispatcher: what no content handler takes at top level (a
// picture, a script, a vCard, a Java descriptor) goes to the phone's
// content dispatcher server, which passes it to the phone application that
// subscribed to its type, and answers later; the outcome reaches the
// dispatch listener (the document root). The browser half
// (RZ_HED_UJXContentDispatcher_Class) forwards to its aggregate, a
// framework delegate whose twin sends the request and receives the answer.
#pragma once

#include "rz_hed_urlresponse.h"
#include "rz_object.h"
#include "rz_ujxdelegate_ujx.h"

// The dispatch listener: the dispatch ended with (1, 1) when the server's
// application took the content, (1, 147) when it did not.
struct RZ_HED_IDispatchListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*dispatchComplete)(RZ_Object_t* listener, RZ_Uint16 errorClass, RZ_Uint32 errorCode);
};
extern const RZ_HED_IDispatchListener_Class_t RZ_HED_IDispatchListener_Class;

struct RZ_HED_ContentDispatcher_t {
    RZ_Object_Core_t core;
};
struct RZ_HED_ContentDispatcher_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*dispatch)(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response);
    RZ_Bool (*isDispatching)(RZ_HED_ContentDispatcher_t* dispatcher);
    void (*deleteWhenDone)(RZ_HED_ContentDispatcher_t* dispatcher);
    RZ_Status_t (*setDispatchListener)(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Object_t* listener);
};
// Abstract: its slots are null.
extern const RZ_HED_ContentDispatcher_Class_t RZ_HED_ContentDispatcher_Class;

// The delegate aggregate and its twin.
struct RZ_HED_UJXContDispDelegate_t {
    RZ_Object_UJXDelegate_t super;   // the twin (RZ_HED_UJXContDispDelegate_OOC)
    RZ_Object_t* dispatchListener;   // an RZ_HED_IDispatchListener_Class secondary; none at first
    RZ_Uint8 dispatching;
    RZ_Uint8 deleteWhenDone;
};
extern const RZ_Object_UJXDelegate_Class_t RZ_HED_UJXContDispDelegate_Class;
extern const OocClass RZ_HED_UJXContDispDelegate_OOC;

struct RZ_HED_UJXContentDispatcher_t {
    RZ_HED_ContentDispatcher_t super;
    RZ_HED_UJXContDispDelegate_t delegate;
};
extern const RZ_HED_ContentDispatcher_Class_t RZ_HED_UJXContentDispatcher_Class;

// The content dispatcher server's answer to a dispatch request.
constexpr std::uint16_t RZ_HED_CONTDISP_DISPATCH_RESP = 0x4906;

// With its delegate and the delegate's twin; null when out of memory. In a
// task without the object framework it has no twin and dispatches nothing
// (147).
RZ_HED_ContentDispatcher_t* RZ_HED_UJXContentDispatcher_New();
// 205 once the request went out (the server owns the body's data then, the
// header is deleted from the response, the browser application is told to
// give up the focus); 147 when there was nothing to send (no response,
// header, body, or neither a known content-type code nor a content-type
// text); 11 without delegate. The response stays the caller's.
RZ_Status_t RZ_HED_UJXContentDispatcher_Dispatch(RZ_HED_ContentDispatcher_t* dispatcher,
                                                 RZ_HED_UrlResponse_t* response);
RZ_Bool RZ_HED_UJXContentDispatcher_IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher);
// The dispatcher deletes itself when the server answers, without telling
// the listener (its owner is gone).
void RZ_HED_UJXContentDispatcher_DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher);
// 1; 11 without delegate.
RZ_Status_t RZ_HED_UJXContentDispatcher_SetDispatchListener(RZ_HED_ContentDispatcher_t* dispatcher,
                                                            RZ_Object_t* listener);
RZ_Status_t RZ_HED_UJXContDispDelegate_Dispatch(RZ_HED_UJXContDispDelegate_t* delegate,
                                                RZ_HED_UrlResponse_t* response);

// Through the dispatcher's slots.
RZ_Status_t RZ_HED_ContentDispatcher_Dispatch(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response);
RZ_Bool RZ_HED_ContentDispatcher_IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher);
void RZ_HED_ContentDispatcher_DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher);
RZ_Status_t RZ_HED_ContentDispatcher_SetDispatchListener(RZ_HED_ContentDispatcher_t* dispatcher,
                                                         RZ_Object_t* listener);
