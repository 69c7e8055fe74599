#include "rzx_msg_dsp_ujx.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "os.h"
#include "rzx_logger_ujx.h"
#include "zn.h"

namespace {

constexpr RZ_Int32 kTickMs = 5;
constexpr RZ_Uint16 kDirectTypes[] = {102, 500, 305, 306, 501};

RZ_MsgDsp_NativeSlot_t g_slots[RZ_MSGDSP_NATIVE_SLOTS] = {
    {nullptr, RZ_MSGDSP_UI_OBJECT, RZ_MSGDSP_UI_TASK, 0, 136},
    {nullptr, RZ_MSGDSP_WAE_OBJECT, RZ_MSGDSP_WAE_TASK, 0, 137},
};

RZ_MsgDsp_NativeSlot_t* SlotOf(const RZ_MsgDsp_t* dispatcher) {
    for (RZ_MsgDsp_NativeSlot_t& s : g_slots)
        if (s.dispatcher == dispatcher) return &s;
    return nullptr;
}

RZ_MsgDsp_NativeSlot_t* SlotOfTask(RZ_Uint32 task) {
    for (RZ_MsgDsp_NativeSlot_t& s : g_slots)
        if (s.inUse && s.taskId == task) return &s;
    return nullptr;
}

bool IsDirect(RZ_Uint16 type) {
    for (RZ_Uint16 t : kDirectTypes)
        if (t == type) return true;
    return false;
}

void StartTimer(const RZ_MsgDsp_NativeSlot_t& slot, RZ_Int32 timeout) {
    const RZ_Int32 ticks = timeout / kTickMs;
    os_timer_start(slot.timerId, static_cast<std::uint16_t>(ticks < 0 ? 0 : ticks > 0xFFFF ? 0xFFFF : ticks));
}

// The framework object of a slot as the running task reaches it (itself, or
// a proxy that the caller releases).
void* SlotObject(const RZ_MsgDsp_NativeSlot_t& slot) {
    return CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, slot.object));
}

std::uint16_t ObjectNumber(const void* object) { return static_cast<const ConnLayer*>(object)->object; }

void PutAddress(RZ_MsgDsp_NativePayload_t& payload, RZ_Msg_t* msg) {
    payload.tid = 0;
    payload.msgId = RZ_MSGDSP_NATIVE_MESSAGE_ID;
    std::memcpy(payload.msg, &msg, sizeof msg);
}

bool FromDispatcherObject(const std::uint8_t* header) {
    if ((zn_sdev(header) & 0xFC) != ZN_DEV_OWN) return false;
    for (const RZ_MsgDsp_NativeSlot_t& s : g_slots)
        if (zn_sobj(header) == s.object) return true;
    return false;
}

}  // namespace

RZ_Status_t RZ_MsgDsp_NativeAttach(RZ_MsgDsp_t* dispatcher) {
    for (RZ_MsgDsp_NativeSlot_t& s : g_slots) {
        if (s.inUse) continue;
        s.dispatcher = dispatcher;
        if (s.taskId != os_running_task_get()) os_task_resume(s.taskId);
        s.inUse = 1;
        dispatcher->threadId = s.taskId;
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_FAILURE;
}

void RZ_MsgDsp_NativeDetach(RZ_MsgDsp_t* dispatcher) {
    if (RZ_MsgDsp_NativeSlot_t* s = SlotOf(dispatcher)) {
        s->dispatcher = nullptr;
        s->inUse = 0;
    }
}

RZ_Status_t RZ_MsgDsp_NativeSend(RZ_MsgDsp_t* dispatcher, RZ_Msg_t* msg) {
    const RZ_MsgDsp_NativeSlot_t* source = SlotOfTask(os_running_task_get());
    const RZ_MsgDsp_NativeSlot_t* destination = SlotOf(dispatcher);
    RZ_ASSERT(destination != nullptr);
    // Only the two dispatcher tasks send.
    if (!RZ_CHECK(source != nullptr)) return RZ_STAT_FAILURE;
    void* srcObject = SlotObject(*source);
    RZ_ASSERT(srcObject != nullptr);
    const zn_address to = zn_address_make(ZN_DEV_OWN, destination->object);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (IsDirect(msg->type)) {
        void* destObject = SlotObject(*destination);
        RZ_ASSERT(destObject != nullptr);
        status = SendMsgViaZolari(msg, srcObject, destObject);
        ooc_send0(destObject, CL_RELEASE);
    } else {
        std::uint8_t* kmf = CM_KMFMes_Alloc(sizeof(RZ_MsgDsp_NativePayload_t));
        RZ_ASSERT(kmf != nullptr);
        PutAddress(*reinterpret_cast<RZ_MsgDsp_NativePayload_t*>(kmf), msg);
        CM_ComMgr_SendToAddress(to, srcObject, 0, kmf);
    }
    ooc_send0(srcObject, CL_RELEASE);
    return status;
}

RZ_Status_t SendMsgViaZolari(RZ_Msg_t* msg, void* source, void* destination) {
    const std::uint8_t resource = static_cast<const ConnLayer*>(source)->resource;
    std::uint8_t* block = kmf_message_new(sizeof(RZ_MsgDsp_LinkBlock_t), false, resource);
    if (block) {
        auto* b = reinterpret_cast<RZ_MsgDsp_LinkBlock_t*>(block);
        zn_receiver_set(block, zn_address_make(ZN_DEV_OWN, ObjectNumber(destination) & 0xFF));
        zn_sender_set(block, zn_address_make(ZN_DEV_OWN, ObjectNumber(source) & 0xFF));
        PutAddress(b->payload, msg);
        if (zn_send(block) == ZN_OK) return RZ_STAT_SUCCESS;
        kmf_block_free(block);
    }
    RZ_Logger_Log(1, "ERROR (SendMsgViaZolari): Unable to send a message\n");
    return RZ_STAT_FAILURE;
}

RZ_Status_t RZ_MsgDsp_NativeDispatch(RZ_Msg_t* msg) {
    RZ_MsgDsp_t* dsp = RZ_MsgDsp_GetThisDispatcher();
    RZ_ASSERT(dsp != nullptr);
    RZ_MsgDsp_Dispatch(dsp, msg);
    return RZ_STAT_SUCCESS;
}

void RZ_MsgDsp_NativeTimerExpired() {
    RZ_MsgDsp_t* dsp = RZ_MsgDsp_GetThisDispatcher();
    if (!dsp) return;
    if (dsp->func) dsp->func(nullptr);
    const RZ_MsgDsp_NativeSlot_t* slot = SlotOf(dsp);
    if (slot && dsp->timeout > 0) StartTimer(*slot, dsp->timeout);
}

RZ_Status_t RZ_MsgDsp_NativeSetTimeout(RZ_MsgDsp_t* dispatcher, RZ_Int32 timeout) {
    RZ_ASSERT(dispatcher->type == RZ_MSG_NATIVE_DSP);
    const RZ_MsgDsp_NativeSlot_t* slot = SlotOf(dispatcher);
    RZ_ASSERT(slot != nullptr);
    if (!slot->inUse) return RZ_STAT_FAILURE;
    dispatcher->timeout = timeout;
    if (timeout != 0) StartTimer(*slot, timeout);
    return RZ_STAT_SUCCESS;
}

bool RZ_MsgDsp_IsNativeMessage(const std::uint8_t* payload) {
    return payload && kmf_payload_available(payload) >= 2 && payload[KMF_MESSAGE_ID] == RZ_MSGDSP_NATIVE_MESSAGE_ID;
}

bool RZ_MsgDsp_NativeReceive(const std::uint8_t* payload) {
    if (!RZ_MsgDsp_IsNativeMessage(payload)) return false;
    const std::uint8_t* header = payload - KMF_HEADER_SIZE;
    // The message carries a pointer: it is taken only from the dispatcher
    // objects of this device.
    if (kmf_payload_available(payload) < sizeof(RZ_MsgDsp_NativePayload_t) || !FromDispatcherObject(header)) {
        char line[96];
        std::snprintf(line, sizeof line, "rzx: message 0xFF from device 0x%02X object %u dropped", zn_sdev(header),
                      static_cast<unsigned>(zn_sobj(header)));
        SimTraceWrite(line);
        return false;
    }
    RZ_Msg_t* msg = nullptr;
    std::memcpy(&msg, reinterpret_cast<const RZ_MsgDsp_NativePayload_t*>(payload)->msg, sizeof msg);
    RZ_MsgDsp_NativeDispatch(msg);
    return true;
}

const RZ_MsgDsp_NativeSlot_t* RZ_MsgDsp_NativeSlots() { return g_slots; }

RZ_Status_t RZ_Browser_CloseOnMessage(RZ_Msg_t* msg) {
    RZ_Msg_Delete(msg);
    void* app = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_BROWSER_APPLICATION_NUMBER));
    if (!app) return RZ_STAT_SUCCESS;
    if (!CL_IsProxy(app)) ooc_send1(app, RZ_BROWSER_CLOSE_AND_TELL, 0);
    ooc_send0(app, CL_RELEASE);
    return RZ_STAT_SUCCESS;
}
