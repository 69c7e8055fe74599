#include "rzx_msg.h"

#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"

namespace {

constexpr RZ_Int32 kTraceLevel = 4;

RZ_Msg_Context_t* Context() { return static_cast<RZ_Msg_Context_t*>(RZ_Ctx_Get(RZ_CTX_MSG_ADDRESSES, 0)); }

// A pointer in a trace line: its low 32 bits.
int Low(const void* p) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(p)); }

RZ_Msg_Registration_t* FindKey(RZ_Msg_Context_t* context, RZ_Uint32 key) {
    for (RZ_Uint16 i = 0; i < RZ_DS_Array_GetCount(context->registrations); ++i) {
        auto* r = static_cast<RZ_Msg_Registration_t*>(RZ_DS_Array_ElementAt(context->registrations, i));
        if (r->key == key) return r;
    }
    return nullptr;
}

// The registration of the destination, traced; null for none.
RZ_Msg_Registration_t* Destination(RZ_Msg_t* msg) {
    RZ_Msg_Context_t* context = Context();
    RZ_Msg_Registration_t* r = context ? RZ_Msg_FindAddress(context, msg->dst) : nullptr;
    if (r)
        RZ_Logger_Log(kTraceLevel, "sendMsg: type %d, src %d, dst %d, tid %d, data %x, ptr %x", msg->type, msg->src,
                      msg->dst, msg->tid, Low(msg->data), Low(msg));
    return r;
}

}  // namespace

RZ_Status_t RZ_Msg_InitContext() {
    if (!Context()) {
        auto* context = static_cast<RZ_Msg_Context_t*>(RZ_Mem_Malloc(sizeof(RZ_Msg_Context_t)));
        if (!context) return RZ_STAT_OUT_OF_MEMORY;
        context->registrations = RZ_DS_NewList(3);
        context->nextAddress = 1;
        if (!context->registrations || RZ_Ctx_Set(RZ_CTX_MSG_ADDRESSES, 0, context) != RZ_STAT_SUCCESS) {
            RZ_DS_Array_Delete(context->registrations);
            RZ_Mem_Free(context);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    return RZ_MsgDsp_InitContext();
}

RZ_Msg_t* RZ_Msg_New(RZ_Uint16 tid, RZ_Uint16 src, RZ_Uint16 dst, RZ_Uint16 type) {
    auto* msg = static_cast<RZ_Msg_t*>(RZ_Mem_Malloc(sizeof(RZ_Msg_t)));
    if (!msg) return nullptr;
    *msg = {nullptr, nullptr, tid, src, dst, type, 0};
    RZ_Logger_Log(kTraceLevel, "Msg New: type %d, src %d, dst %d, tid %d, ptr %x", type, src, dst, tid, Low(msg));
    return msg;
}

void RZ_Msg_Delete(RZ_Msg_t* msg) {
    if (!msg) return;
    RZ_Logger_Log(kTraceLevel, "Msg delete: type %d, src %d, dst %d, tid %d, data %x, ptr %x", msg->type, msg->src,
                  msg->dst, msg->tid, Low(msg->data), Low(msg));
    RZ_Mem_Free(msg);
}

RZ_Msg_t* RZ_Msg_Init(RZ_Msg_t* msg, RZ_Uint16 tid, RZ_Uint16 dst, RZ_Uint16 src, RZ_Uint16 type, RZ_Int32 status,
                      void* data) {
    msg->tid = tid;
    msg->dst = dst;
    msg->src = src;
    msg->type = type;
    msg->status = status;
    msg->data = data;
    return msg;
}

RZ_Status_t RZ_Msg_Send(RZ_Msg_t* msg) {
    RZ_ASSERT(msg != nullptr);
    if (msg->dst == 0) return RZ_STAT_MSG_NO_DESTINATION;
    RZ_Msg_Registration_t* r = Destination(msg);
    if (!r) return RZ_STAT_FAILURE;
    // A message the dispatcher refuses stays with the caller, as one without
    // a destination does: only the caller knows its record and can free it.
    if (RZ_MsgDsp_Send(r->dispatcher, msg) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Msg_SendNoDelete(RZ_Msg_t* msg) {
    RZ_ASSERT(msg != nullptr);
    if (msg->dst == 0) return RZ_STAT_MSG_NO_DESTINATION;
    RZ_Msg_Registration_t* r = Destination(msg);
    if (!r) return RZ_STAT_FAILURE;
    return RZ_MsgDsp_Send(r->dispatcher, msg);
}

RZ_Status_t RZ_Msg_Reply(RZ_Msg_t* msg, RZ_Uint16 type) {
    RZ_ASSERT(msg != nullptr);
    const RZ_Uint16 src = msg->src;
    msg->src = msg->dst;
    msg->dst = src;
    msg->type = type;
    const RZ_Status_t status = RZ_Msg_Send(msg);
    if (status != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
    return status;
}

RZ_Status_t RZ_Msg_Forward(RZ_Msg_t* msg, RZ_Uint16 dst, RZ_Uint16 type) {
    RZ_ASSERT(msg != nullptr);
    msg->src = msg->dst;
    msg->dst = dst;
    msg->type = type;
    const RZ_Status_t status = RZ_Msg_Send(msg);
    if (status != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
    return status;
}

RZ_Status_t RZ_Msg_GetAddress(RZ_Uint32 key, RZ_Uint16* address) {
    RZ_ASSERT(address != nullptr);
    RZ_Msg_Context_t* context = Context();
    if (!context) return RZ_STAT_UNEXPECTED_ERROR;
    if (RZ_Msg_Registration_t* r = FindKey(context, key)) {
        *address = r->address;
        return RZ_STAT_SUCCESS;
    }
    RZ_MsgDsp_t* dispatcher = RZ_MsgDsp_FindByKey(key);
    if (!dispatcher) return RZ_STAT_UNEXPECTED_ERROR;
    auto* r = static_cast<RZ_Msg_Registration_t*>(RZ_Mem_Malloc(sizeof(RZ_Msg_Registration_t)));
    if (!r) return RZ_STAT_OUT_OF_MEMORY;
    *r = {key, context->nextAddress, dispatcher};
    if (RZ_DS_Array_Append(context->registrations, r) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(r);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    ++context->nextAddress;
    *address = r->address;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Msg_GetThisAddress(RZ_Uint16* address) {
    RZ_ASSERT(address != nullptr);
    RZ_MsgDsp_t* dispatcher = RZ_MsgDsp_GetThisDispatcher();
    if (!dispatcher) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_Msg_Context_t* context = Context();
    for (RZ_Uint16 i = 0; context && i < RZ_DS_Array_GetCount(context->registrations); ++i) {
        auto* r = static_cast<RZ_Msg_Registration_t*>(RZ_DS_Array_ElementAt(context->registrations, i));
        if (r->dispatcher == dispatcher) {
            *address = r->address;
            return RZ_STAT_SUCCESS;
        }
    }
    return RZ_STAT_FAILURE;
}

RZ_Msg_Registration_t* RZ_Msg_FindAddress(RZ_Msg_Context_t* context, RZ_Uint16 address) {
    if (!context) return nullptr;
    for (RZ_Uint16 i = 0; i < RZ_DS_Array_GetCount(context->registrations); ++i) {
        auto* r = static_cast<RZ_Msg_Registration_t*>(RZ_DS_Array_ElementAt(context->registrations, i));
        if (r->address == address) return r;
    }
    return nullptr;
}
