/*
 * Ties a browser delegate to a twin in the phone's object framework, each holding a pointer to the
 * other. Constructing the delegate creates the twin from the descriptor in its class record, and
 * the twin registers with the communication manager as it is built. From then on an incoming
 * message reaches the twin's event handler, which passes it to the class's handleMessage and then
 * frees it. Destructing the delegate deletes the twin.
 */
#include "rz_ujxdelegate_ujx.h"

#include "cm_commgr.h"
#include "kmf_msg.h"

namespace {

RZ_Object_UJXDelegate_OOC_t* Twin(void* o) { return static_cast<RZ_Object_UJXDelegate_OOC_t*>(o); }

OocWord TwinConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RZ_Object_UJXDelegate_OOC, o, id, a1, a2, a3);
    // The second argument is the delegate that ooc_new was given; null is accepted and leaves a
    // twin that only frees its messages.
    auto* delegate = ooc_as<RZ_Object_UJXDelegate_t>(a2);
    RZ_ASSERT(!delegate || RZ_Object_IsInstanceOf(delegate, &RZ_Object_UJXDelegate_Class));
    Twin(o)->omInstance = delegate;
    if (CM_ComMgr_Register(o, 0, 0) == 0) return RZ_STAT_UNEXPECTED_ERROR;
    CM_ComMgr_SetReady(o);
    return RZ_STAT_SUCCESS;
}

OocWord TwinFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RZ_Object_UJXDelegate_OOC, o, id, a1, a2, a3);
    return 1;
}

OocWord TwinMessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    RZ_Object_UJXDelegate_t* delegate = Twin(o)->omInstance;
    if (delegate) {
        // The handler is looked up in the delegate's own class record for each message, so a
        // subclass changes it by its record alone; a null entry, as in the base record, drops the
        // message.
        const auto handle = RZ_ClassOf<RZ_Object_UJXDelegate_Class_t>(delegate)->handleMessage;
        if (handle) handle(delegate, payload, ooc_as<void>(a1), static_cast<std::uint16_t>(a3));
    }
    // Runs whether or not a handler was called, and only after it returned, so the payload is
    // valid just for the length of the call.
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kTwinEvents[] = {
    {OOC_CONSTRUCT, TwinConstruct}, {OOC_FINALIZE, TwinFinalise}, {CL_MESSAGE_IN, TwinMessageIn}, {0, nullptr}};

}  // namespace

const OocClass RZ_Object_UJXDelegate_OOC = {&RZ_Object_UJXDelegate_OOC,
                                            &ConnLayer_Class,
                                            kTwinEvents,
                                            3,
                                            sizeof(RZ_Object_UJXDelegate_OOC_t),
                                            "RZ_Object_UJXDelegate_OOC"};

RZ_Status_t RZ_Object_UJXDelegate_Construct(RZ_Object_t* object, va_list*) {
    auto* delegate = reinterpret_cast<RZ_Object_UJXDelegate_t*>(object);
    const OocClass* descriptor = RZ_ClassOf<RZ_Object_UJXDelegate_Class_t>(delegate)->oocClassDescriptor;
    RZ_ASSERT(descriptor != nullptr);
    delegate->oocObject = ooc_new(descriptor, nullptr, ooc_ptr(delegate), 0);
    return RZ_STAT_SUCCESS;
}

void RZ_Object_UJXDelegate_Destruct(RZ_Object_t* object) {
    auto* delegate = reinterpret_cast<RZ_Object_UJXDelegate_t*>(object);
    if (delegate->oocObject) ooc_send0(delegate->oocObject, OOC_DELETE);
    // Cleared so that another destruct sends no delete to a twin already gone.
    delegate->oocObject = nullptr;
}

const RZ_Object_UJXDelegate_Class_t RZ_Object_UJXDelegate_Class = {
    {{{RZ_Class(&RZ_Object_Aggregate_Class), RZ_Object_Core_QuerySecondary}, 0},
     nullptr,
     RZ_Object_UJXDelegate_Construct,
     RZ_Object_UJXDelegate_Destruct},
    &RZ_Object_UJXDelegate_OOC,
    nullptr};
