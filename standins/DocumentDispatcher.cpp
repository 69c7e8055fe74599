/*
 * Implements a content dispatcher whose outcome is set from outside. A dispatch records the
 * response's URL and returns the preset status; only the status RZ_STAT_DISPATCHED leaves the
 * dispatcher busy, until the Complete hook ends the dispatch and either deletes the object or
 * tells its listener. The public functions go through the object's class record, while the preset
 * status and the URL list are shared by all dispatchers.
 */
#include "DocumentDispatcher.h"

namespace {

// Encodes up to the terminating zero, in one to three bytes per unit; a null text gives an empty
// string. 0xE9, for example, takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3
// A9.
std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if (*p < 0x800) {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (*p >> 12));
            out += static_cast<char>(0x80 | ((*p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

// The base must stay the first member, because Of() turns a base pointer into this type by a plain
// cast.
struct Dispatcher {
    RZ_HED_ContentDispatcher_t super;
    RZ_Object_t* listener;
    RZ_Uint8 dispatching;
    RZ_Uint8 deleteWhenDone;
};
RZ_Status_t g_dispatchResult = RZ_STAT_NOT_DISPATCHED;

Dispatcher* Of(RZ_HED_ContentDispatcher_t* dispatcher) { return reinterpret_cast<Dispatcher*>(dispatcher); }

RZ_Status_t Dispatch(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response) {
    if (!response) return RZ_STAT_NOT_DISPATCHED;
    RZ_HED_StandinDispatcher_Dispatched().push_back(Utf8(RZ_HED_UrlResponse_GetRawUrl(response)));
    // Other results leave the busy mark alone, since no completion is expected for them.
    if (g_dispatchResult == RZ_STAT_DISPATCHED) Of(dispatcher)->dispatching = 1;
    return g_dispatchResult;
}
RZ_Bool IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher) { return Of(dispatcher)->dispatching; }
void DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher) { Of(dispatcher)->deleteWhenDone = 1; }
RZ_Status_t SetListener(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Object_t* listener) {
    Of(dispatcher)->listener = listener;
    return RZ_STAT_SUCCESS;
}

// The size given here is that of the derived struct, so that the object has room for the listener
// and the two marks.
const RZ_HED_ContentDispatcher_Class_t kDispatcherClass = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(Dispatcher), nullptr,
     nullptr},
    Dispatch,
    IsDispatching,
    DeleteWhenDone,
    SetListener};

}  // namespace

const RZ_HED_IDispatchListener_Class_t RZ_HED_IDispatchListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};
const RZ_HED_ContentDispatcher_Class_t RZ_HED_ContentDispatcher_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_ContentDispatcher_t), nullptr, nullptr},
    nullptr,
    nullptr,
    nullptr,
    nullptr};

RZ_HED_ContentDispatcher_t* RZ_HED_UJXContentDispatcher_New() {
    return static_cast<RZ_HED_ContentDispatcher_t*>(RZ_Object_New(&kDispatcherClass));
}
RZ_Status_t RZ_HED_ContentDispatcher_Dispatch(RZ_HED_ContentDispatcher_t* dispatcher, RZ_HED_UrlResponse_t* response) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->dispatch(dispatcher, response);
}
RZ_Bool RZ_HED_ContentDispatcher_IsDispatching(RZ_HED_ContentDispatcher_t* dispatcher) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->isDispatching(dispatcher);
}
void RZ_HED_ContentDispatcher_DeleteWhenDone(RZ_HED_ContentDispatcher_t* dispatcher) {
    RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->deleteWhenDone(dispatcher);
}
RZ_Status_t RZ_HED_ContentDispatcher_SetDispatchListener(RZ_HED_ContentDispatcher_t* dispatcher,
                                                         RZ_Object_t* listener) {
    return RZ_ClassOf<RZ_HED_ContentDispatcher_Class_t>(dispatcher)->setDispatchListener(dispatcher, listener);
}

void RZ_HED_StandinDispatcher_SetResult(RZ_Status_t status) { g_dispatchResult = status; }

// The list is built at the first call and returned by reference, so a caller can clear it in
// place.
std::vector<std::string>& RZ_HED_StandinDispatcher_Dispatched() {
    static std::vector<std::string> dispatched;
    return dispatched;
}

void RZ_HED_StandinDispatcher_Complete(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Uint16 errorClass,
                                       RZ_Uint32 errorCode) {
    Dispatcher* d = Of(dispatcher);
    // The busy mark goes first, so a listener that asks during its callback finds the dispatcher
    // idle.
    d->dispatching = 0;
    // With a pending delete the object goes away and the listener is not called; the caller must
    // not use the dispatcher afterwards.
    if (d->deleteWhenDone) {
        RZ_Object_Delete(dispatcher);
        return;
    }
    if (d->listener)
        RZ_ClassOf<RZ_HED_IDispatchListener_Class_t>(d->listener)->dispatchComplete(d->listener, errorClass, errorCode);
}
