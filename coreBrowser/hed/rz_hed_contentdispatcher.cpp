/*
 * Hands the body of a loaded response to the phone's content dispatcher and reports the outcome to
 * a listener. The public calls go through the class table to the phone's dispatcher, which finds
 * the delegate embedded in it; the delegate sends the request under the identity of its message
 * twin. The answer arrives later in HandleMessage, which tells the listener and clears the
 * dispatching flag. That flag and deleteWhenDone, both kept in the delegate, let an owner let go
 * of the dispatcher while an answer is still due.
 */
#include "rz_hed_contentdispatcher.h"

#include <cstddef>

#include "cm_commgr.h"
#include "cont_disp.h"
#include "kmf_msg.h"
#include "rz_hed_loader.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "zn.h"

namespace {

// These two codes stand for no usable type code; with them only the type's text can name the
// content.
constexpr RZ_Uint16 kUnknownType = 253, kNoType = 254;
constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kGiveUpFocus = 0x421C;
// The same number goes with every request, and HandleMessage does not use it to tell answers
// apart.
constexpr std::uint32_t kDispatchTransaction = 1;

// Null when the object has no such part, so callers test the result before using it.
RZ_HED_UJXContDispDelegate_t* DelegateOf(RZ_HED_ContentDispatcher_t* dispatcher) {
    return reinterpret_cast<RZ_HED_UJXContDispDelegate_t*>(
        RZ_Object_QuerySecondary(dispatcher, &RZ_HED_UJXContDispDelegate_Class));
}

const RZ_HED_ContentDispatcher_Class_t* DispatcherClass(RZ_HED_ContentDispatcher_t* dispatcher) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher);
}

// The browser application gives up the focus to the application that
// takes the content.
void TellBrowserApplication() {
    // The lookup yields a reference that has to be given back, so the release at the end runs for
    // the real object and for a proxy alike.
    void* application = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kBrowserApplication));
    if (!application) return;
    // Only the browser's own task has it; elsewhere a proxy stands for it.
    if (!CL_IsProxy(application)) ooc_send0(application, kGiveUpFocus);
    ooc_send0(application, CL_RELEASE);
}

// Runs when the twin receives a message. An answer ends the dispatch; after that, or on another
// message, a dispatcher marked for deletion with nothing under way is deleted. The delegate lies
// inside that object, so nothing may touch it after the deletion.
void HandleMessage(RZ_Object_UJXDelegate_t* base, std::uint8_t* payload, void*, std::uint16_t key) {
    auto* delegate = reinterpret_cast<RZ_HED_UJXContDispDelegate_t*>(base);
    if (key == RZ_HED_CONTDISP_DISPATCH_RESP) {
        // Starts as a failure, so a missing payload or one shorter than 8 bytes counts as failed.
        // Otherwise bytes 4 to 7 hold the status, highest byte first: 00 00 01 02 gives 258.
        std::uint32_t status = 1;
        if (payload && kmf_payload_available(payload) >= 8)
            status = static_cast<std::uint32_t>(payload[4]) << 24 | static_cast<std::uint32_t>(payload[5]) << 16 |
                     static_cast<std::uint32_t>(payload[6]) << 8 | payload[7];
        // Once deletion has been asked for, the listener is no longer called, since its owner may
        // be gone. Otherwise it gets success for status 0 and 147 for every other value. If it
        // asks for deletion during the call, the object still lives until the call has returned.
        if (!delegate->deleteWhenDone && delegate->dispatchListener) {
            RZ_ClassOf<RZ_HED_IDispatchListener_Class_t>(delegate->dispatchListener)
                ->dispatchComplete(delegate->dispatchListener, 1, status == 0 ? RZ_STAT_SUCCESS : 147);
        }
        delegate->dispatching = 0;
    }
    // The twin frees the message.
    if (delegate->deleteWhenDone && !delegate->dispatching) RZ_Object_Delete(RZ_Object_GetOuterPrimary(delegate));
}

RZ_Status_t DelegateConstruct(RZ_Object_t* object, va_list* args) {
    auto* delegate = reinterpret_cast<RZ_HED_UJXContDispDelegate_t*>(object);
    delegate->dispatchListener = nullptr;
    delegate->dispatching = 0;
    delegate->deleteWhenDone = 0;
    // Without the object framework in this task (a test of the document
    // layer alone) there is no twin, and nothing can be dispatched.
    if (!CM_ComMgr_Instance()) {
        delegate->super.oocObject = nullptr;
        return RZ_STAT_SUCCESS;
    }
    // The inherited constructor can succeed and still leave no twin; without one no answer could
    // arrive, so that counts as out of memory.
    const RZ_Status_t status = RZ_Object_UJXDelegate_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    return delegate->super.oocObject ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Holds just the end entry: the twin adds no events of its own to those of its base class.
const OocEvent kTwinEvents[] = {{0, nullptr}};

RZ_Status_t DispatchSlot(RZ_HED_ContentDispatcher_t* d, RZ_HED_UrlResponse_t* r) {
    return RZ_HED_UJXContentDispatcher_Dispatch(d, r);
}
RZ_Bool IsDispatchingSlot(RZ_HED_ContentDispatcher_t* d) { return RZ_HED_UJXContentDispatcher_IsDispatching(d); }
void DeleteWhenDoneSlot(RZ_HED_ContentDispatcher_t* d) { RZ_HED_UJXContentDispatcher_DeleteWhenDone(d); }
RZ_Status_t SetListenerSlot(RZ_HED_ContentDispatcher_t* d, RZ_Object_t* l) {
    return RZ_HED_UJXContentDispatcher_SetDispatchListener(d, l);
}

}  // namespace

const RZ_HED_IDispatchListener_Class_t RZ_HED_IDispatchListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};

// The four operations are null because this class only describes the interface. An object must be
// of a derived class that fills them before the calls at the end of the file can be used on it.
const RZ_HED_ContentDispatcher_Class_t RZ_HED_ContentDispatcher_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_ContentDispatcher_t),
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// The twin has the size of its base class because it adds no fields; the state of a dispatch lives
// in the delegate.
const OocClass RZ_HED_UJXContDispDelegate_OOC = {&RZ_HED_UJXContDispDelegate_OOC,  &RZ_Object_UJXDelegate_OOC,
                                                 kTwinEvents,                      0,
                                                 sizeof(RZ_Object_UJXDelegate_OOC_t), "RZ_HED_UJXContDispDelegate_OOC"};

// The offset locates the delegate inside the dispatcher and must follow the structure.
// Construction is its own, while destruction is the inherited one.
const RZ_Object_UJXDelegate_Class_t RZ_HED_UJXContDispDelegate_Class = {
    {{{RZ_Class(&RZ_Object_UJXDelegate_Class), RZ_Object_Core_QuerySecondary},
      offsetof(RZ_HED_UJXContentDispatcher_t, delegate)},
     nullptr,
     DelegateConstruct,
     RZ_Object_UJXDelegate_Destruct},
    &RZ_HED_UJXContDispDelegate_OOC,
    HandleMessage};

namespace {
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_HED_UJXContDispDelegate_Class), nullptr};
}

const RZ_HED_ContentDispatcher_Class_t RZ_HED_UJXContentDispatcher_Class = {
    {{{RZ_Class(&RZ_HED_ContentDispatcher_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
     sizeof(RZ_HED_UJXContentDispatcher_t),
     nullptr,
     nullptr},
    DispatchSlot,
    IsDispatchingSlot,
    DeleteWhenDoneSlot,
    SetListenerSlot};

RZ_HED_ContentDispatcher_t* RZ_HED_UJXContentDispatcher_New() {
    return static_cast<RZ_HED_ContentDispatcher_t*>(RZ_Object_New(&RZ_HED_UJXContentDispatcher_Class));
}

RZ_Status_t RZ_HED_UJXContentDispatcher_Dispatch(RZ_HED_ContentDispatcher_t* dispatcher,
                                                 RZ_HED_UrlResponse_t* response) {
    RZ_HED_UJXContDispDelegate_t* delegate = DelegateOf(dispatcher);
    if (!delegate) return RZ_STAT_UNEXPECTED_ERROR;
    return RZ_HED_UJXContDispDelegate_Dispatch(delegate, response);
}

RZ_Bool RZ_HED_UJXContentDispatcher_IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher) {
    RZ_HED_UJXContDispDelegate_t* delegate = DelegateOf(dispatcher);
    return delegate && delegate->dispatching;
}

void RZ_HED_UJXContentDispatcher_DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher) {
    // This only sets a mark; the deletion happens in HandleMessage. With no answer outstanding,
    // the call by itself deletes nothing.
    if (RZ_HED_UJXContDispDelegate_t* delegate = DelegateOf(dispatcher)) delegate->deleteWhenDone = 1;
}

RZ_Status_t RZ_HED_UJXContentDispatcher_SetDispatchListener(RZ_HED_ContentDispatcher_t* dispatcher,
                                                            RZ_Object_t* listener) {
    RZ_ASSERT(!listener || RZ_Object_IsInstanceOf(listener, &RZ_HED_IDispatchListener_Class));
    RZ_HED_UJXContDispDelegate_t* delegate = DelegateOf(dispatcher);
    if (!delegate) return RZ_STAT_UNEXPECTED_ERROR;
    // Only the pointer is kept and no reference is taken here, so the listener must outlive the
    // dispatch or be replaced by null first. Null means nobody is told.
    delegate->dispatchListener = listener;
    return RZ_STAT_SUCCESS;
}

// Returns the dispatched status only when the request was accepted. A response that is null or has
// no header or body is refused, as is one without any type. The header is removed before the body
// is looked at, so a later refusal leaves the response without it.
RZ_Status_t RZ_HED_UJXContDispDelegate_Dispatch(RZ_HED_UJXContDispDelegate_t* delegate,
                                                RZ_HED_UrlResponse_t* response) {
    if (!response) return RZ_STAT_NOT_DISPATCHED;
    const RZ_Ucs2* override = RZ_HED_UrlResponse_GetOverrideUrl(response);
    // The override URL wins over the raw one. The name is a private copy that every way out below
    // has to free; without a URL it stays null and the dispatch goes on.
    const RZ_Ucs2* url = override ? override : RZ_HED_UrlResponse_GetRawUrl(response);
    RZ_Ucs2* name = url ? RZ_Str_Strdup(url) : nullptr;
    if (!RZ_HED_UrlResponse_GetHeader(response)) {
        RZ_Mem_Free(name);
        return RZ_STAT_NOT_DISPATCHED;
    }
    // Headers are not passed on.
    RZ_HED_UrlResponse_SetHeader(response, nullptr);
    RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
    if (!body) {
        RZ_Mem_Free(name);
        return RZ_STAT_NOT_DISPATCHED;
    }
    const RZ_Uint16 code = RZ_HED_UrlResponse_GetContentType(response);
    const char* type = RZ_HED_UrlResponse_GetContentTypeString(response);
    const std::uint8_t binaryType = static_cast<std::uint8_t>(code);
    const bool known = code != kUnknownType && code != kNoType;
    bool sent = false;
    // One form of the type is enough. With code 253 and the text "image/png" only the text is
    // sent; with code 253 and no text nothing is sent.
    if (known || type) {
        sent = ContDisp_DispatchReq(delegate->super.oocObject, kDispatchTransaction, type, known ? &binaryType : nullptr,
                                    known ? 1 : 0, 0, nullptr, body->capacity, body->data, name,
                                    RZ_HED_UrlResponse_GetCharset(response),
                                    static_cast<std::uint8_t>(RZ_HED_UrlResponse_GetStatusCode(response)));
    }
    RZ_Mem_Free(name);
    // A refused request leaves the body with the response, so the caller can still use it.
    if (!sent) return RZ_STAT_NOT_DISPATCHED;
    // The content dispatcher has the data now.
    body->data = nullptr;
    // Size and length go to zero together with the pointer, so the response is left with a
    // consistent empty buffer and no longer refers to the data handed over.
    body->capacity = 0;
    body->length = 0;
    // Done only after the request was accepted; after a refusal the browser keeps the focus.
    TellBrowserApplication();
    // Stays set until HandleMessage sees the answer, and holds back a requested deletion until
    // then.
    delegate->dispatching = 1;
    return RZ_STAT_DISPATCHED;
}

RZ_Status_t RZ_HED_ContentDispatcher_Dispatch(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response) {
    // Chosen by the object's class, so callers need not know which dispatcher they hold.
    return DispatcherClass(dispatcher)->dispatch(dispatcher, response);
}
RZ_Bool RZ_HED_ContentDispatcher_IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher) {
    return DispatcherClass(dispatcher)->isDispatching(dispatcher);
}
void RZ_HED_ContentDispatcher_DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher) {
    DispatcherClass(dispatcher)->deleteWhenDone(dispatcher);
}
RZ_Status_t RZ_HED_ContentDispatcher_SetDispatchListener(RZ_HED_ContentDispatcher_t* dispatcher,
                                                         RZ_Object_t* listener) {
    return DispatcherClass(dispatcher)->setDispatchListener(dispatcher, listener);
}
