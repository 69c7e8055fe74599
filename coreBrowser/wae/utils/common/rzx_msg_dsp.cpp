#include "rzx_msg_dsp.h"

#include <atomic>

#include "rz_msg_dispatcher.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp_ujx.h"

namespace {

// The handlers registered for the rows served above this library, by row.
std::atomic<RZ_MsgDsp_Handler_f> g_registered[RZ_MSG_DSP_TABLE_SIZE];

constexpr RZ_Uint16 kMaxType = 800;

struct Layout {
    std::array<RZ_MsgDsp_Entry_t, RZ_MSG_DSP_TABLE_SIZE> table{};
    std::array<bool, RZ_MSG_DSP_TABLE_SIZE> registered{};
    // The row of each type plus one, 0: none (the types are unique).
    std::array<RZ_Uint8, kMaxType> rowOfType{};
};

RZ_Status_t ThroughRegistration(RZ_Msg_t* msg);

constexpr Layout BuildLayout() {
    Layout layout;
    unsigned n = 0;
    const auto row = [&](RZ_Uint16 index, RZ_Uint16 key, RZ_Uint16 type, RZ_MsgDsp_Handler_f handler, bool above) {
        if (type >= kMaxType || layout.rowOfType[type] != 0) throw "a type has one row";
        layout.table[n] = {index, RZ_MSG_NATIVE_DSP, key, type, above ? ThroughRegistration : handler};
        layout.registered[n] = above;
        layout.rowOfType[type] = static_cast<RZ_Uint8>(n + 1);
        ++n;
    };
    // Rows served by the WML user agent (key 6) and the engine (key 5),
    // through the handlers their owners register.
    const auto ui = [&](RZ_Uint16 type) { row(0, RZ_MSG_KEY_UI, type, nullptr, true); };
    const auto wae = [&](RZ_Uint16 type) { row(1, RZ_MSG_KEY_WAE, type, nullptr, true); };
    // Rows served by this library's own layer.
    const auto uiOwn = [&](RZ_Uint16 type, RZ_MsgDsp_Handler_f handler) { row(0, RZ_MSG_KEY_UI, type, handler, false); };
    ui(301);
    ui(303);
    ui(200);
    ui(202);
    ui(206);
    ui(208);
    ui(210);
    ui(212);
    wae(300);
    wae(302);
    wae(201);
    wae(203);
    wae(207);
    wae(209);
    wae(211);
    wae(213);
    wae(304);
    wae(124);
    wae(141);
    wae(128);
    wae(126);
    wae(121);
    wae(306);
    ui(305);
    // The WTAI requests.
    for (RZ_Uint16 type = 700; type <= 743; ++type) ui(type);
    for (RZ_Uint16 type = 750; type <= 793; ++type) wae(type);
    ui(125);
    ui(130);
    ui(127);
    ui(129);
    ui(120);
    ui(131);
    ui(133);
    ui(135);
    wae(132);
    wae(134);
    wae(136);
    uiOwn(500, RZ_Msg_MessageDispatcher_DispatchMessage);
    uiOwn(501, RZ_Browser_CloseOnMessage);
    wae(502);
    if (n != RZ_MSG_DSP_TABLE_SIZE) throw "the dispatch table has 126 entries";
    return layout;
}

constexpr Layout kLayout = BuildLayout();

// The row of (key, type), or -1.
int RowOf(RZ_Uint16 key, RZ_Uint16 type) {
    if (type >= kMaxType || kLayout.rowOfType[type] == 0) return -1;
    const int row = kLayout.rowOfType[type] - 1;
    return kLayout.table[row].key == key ? row : -1;
}

RZ_Status_t ThroughRegistration(RZ_Msg_t* msg) {
    const int row = msg && msg->type < kMaxType ? kLayout.rowOfType[msg->type] - 1 : -1;
    if (row >= 0) {
        if (RZ_MsgDsp_Handler_f handler = g_registered[row].load()) return handler(msg);
    }
    RZ_Logger_Log(5, "no handler registered for message %d\n", msg ? msg->type : 0);
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

constexpr RZ_Uint16 kEngineReplyType[RZ_MSG_ENGINE_REPLY_COUNT] = {201, 203, 207, 209, 211, 213, 124, 128, 126};

// The dispatcher of each index, in table order.
RZ_MsgDsp_t* DispatcherAt(RZ_MsgDsp_t* (&byIndex)[2], const RZ_MsgDsp_Entry_t& entry, RZ_Status_t* status) {
    RZ_ASSERT(entry.index < 2);
    if (!byIndex[entry.index]) {
        byIndex[entry.index] = RZ_MsgDsp_New(entry.dspType);
        if (!byIndex[entry.index]) *status = RZ_STAT_UNEXPECTED_ERROR;
    }
    return byIndex[entry.index];
}

// A PSQ dispatcher's queue, signal and thread; false when the queue or the
// signal cannot be made.
bool StartPsq(RZ_MsgDsp_t* dispatcher) {
    dispatcher->queue = RZ_Psq_New("");
    dispatcher->signal = RZ_Osu_CreateSignal("");
    if (!dispatcher->queue || !dispatcher->signal) {
        RZ_Psq_Delete(dispatcher->queue);
        if (dispatcher->signal) RZ_Osu_DeleteSignal(dispatcher->signal);
        return false;
    }
    dispatcher->threadId = RZ_Osu_CreateThread(RZ_MsgDsp_PsqThread, dispatcher);
    RZ_Osu_WaitSignal(dispatcher->signal, -1);
    return true;
}

}  // namespace

RZ_Status_t RZ_MsgDsp_Register(RZ_Uint16 key, RZ_Uint16 type, RZ_MsgDsp_Handler_f handler) {
    const int row = RowOf(key, type);
    if (row < 0 || !kLayout.registered[row]) return RZ_STAT_FAILURE;
    g_registered[row].store(handler);
    return RZ_STAT_SUCCESS;
}

RZ_MsgDsp_Handler_f RZ_MsgDsp_GetRegistered(RZ_Uint16 key, RZ_Uint16 type) {
    const int row = RowOf(key, type);
    return row < 0 ? nullptr : g_registered[row].load();
}

void RZ_MsgDsp_RegisterEngineReply(RZ_MsgDsp_EngineReply_t reply, RZ_MsgDsp_Handler_f handler) {
    if (reply < RZ_MSG_ENGINE_REPLY_COUNT) RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, kEngineReplyType[reply], handler);
}

RZ_MsgDsp_Handler_f RZ_MsgDsp_GetEngineReply(RZ_MsgDsp_EngineReply_t reply) {
    return reply < RZ_MSG_ENGINE_REPLY_COUNT ? RZ_MsgDsp_GetRegistered(RZ_MSG_KEY_WAE, kEngineReplyType[reply])
                                             : nullptr;
}

constinit const std::array<RZ_MsgDsp_Entry_t, RZ_MSG_DSP_TABLE_SIZE> RZ_MsgDsp_Table = kLayout.table;

RZ_Status_t RZ_MsgDsp_InitContext() {
    if (RZ_MsgDsp_GetContext()) return RZ_STAT_SUCCESS;
    auto* context = static_cast<RZ_MsgDsp_Context_t*>(RZ_Mem_Malloc(sizeof(RZ_MsgDsp_Context_t)));
    if (!context) return RZ_STAT_OUT_OF_MEMORY;
    context->dispatchers = RZ_DS_NewList(3);
    context->hwnd = nullptr;
    if (!context->dispatchers || RZ_MsgDsp_SetContext(context) != RZ_STAT_SUCCESS) {
        RZ_DS_Array_Delete(context->dispatchers);
        RZ_Mem_Free(context);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_MsgDsp_InitTable();
}

RZ_MsgDsp_Context_t* RZ_MsgDsp_GetContext() {
    return static_cast<RZ_MsgDsp_Context_t*>(RZ_Ctx_Get(RZ_CTX_MSG_DISPATCHERS, 0));
}

RZ_Status_t RZ_MsgDsp_SetContext(RZ_MsgDsp_Context_t* context) {
    return RZ_Ctx_Set(RZ_CTX_MSG_DISPATCHERS, 0, context);
}

RZ_Status_t RZ_MsgDsp_InitTable() {
    RZ_MsgDsp_t* byIndex[2] = {nullptr, nullptr};
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (const RZ_MsgDsp_Entry_t& entry : RZ_MsgDsp_Table) {
        RZ_MsgDsp_t* dispatcher = DispatcherAt(byIndex, entry, &status);
        if (!dispatcher) return status;
        status = RZ_MsgDsp_AddEntry(dispatcher, &entry);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    for (const RZ_MsgDsp_Entry_t& entry : RZ_MsgDsp_Table) {
        RZ_Uint16 address = 0;
        status = RZ_Msg_GetAddress(entry.key, &address);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_MsgDsp_t* RZ_MsgDsp_New(RZ_Uint32 type) {
    RZ_ASSERT(type == RZ_MSG_PSQ_DSP || type == RZ_MSG_NATIVE_DSP);
    RZ_MsgDsp_Context_t* context = RZ_MsgDsp_GetContext();
    if (!context) return nullptr;
    auto* dispatcher = static_cast<RZ_MsgDsp_t*>(RZ_Mem_Malloc(sizeof(RZ_MsgDsp_t)));
    if (!dispatcher) return nullptr;
    *dispatcher = {type, nullptr, nullptr, nullptr, nullptr, 0, nullptr, -1};
    const bool started = type == RZ_MSG_PSQ_DSP ? StartPsq(dispatcher)
                                                : RZ_MsgDsp_NativeAttach(dispatcher) == RZ_STAT_SUCCESS;
    if (!started) {
        RZ_Mem_Free(dispatcher);
        return nullptr;
    }
    if (RZ_DS_Array_Append(context->dispatchers, dispatcher) != RZ_STAT_SUCCESS) {
        if (type == RZ_MSG_PSQ_DSP) {
            RZ_Psq_Delete(dispatcher->queue);
            RZ_Osu_DeleteSignal(dispatcher->signal);
        } else {
            RZ_MsgDsp_NativeDetach(dispatcher);
        }
        RZ_Mem_Free(dispatcher);
        return nullptr;
    }
    return dispatcher;
}

RZ_Status_t RZ_MsgDsp_AddEntry(RZ_MsgDsp_t* dispatcher, const RZ_MsgDsp_Entry_t* entry) {
    RZ_ASSERT(dispatcher != nullptr && entry != nullptr);
    auto* node = static_cast<RZ_MsgDsp_HandlerNode_t*>(RZ_Mem_Malloc(sizeof(RZ_MsgDsp_HandlerNode_t)));
    if (!node) return RZ_STAT_OUT_OF_MEMORY;
    *node = {nullptr, entry->type, entry->key, entry->handler};
    RZ_MsgDsp_HandlerNode_t** at = &dispatcher->handlers;
    while (*at) at = &(*at)->next;
    *at = node;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MsgDsp_Send(RZ_MsgDsp_t* dispatcher, RZ_Msg_t* msg) {
    RZ_ASSERT(dispatcher != nullptr);
    switch (dispatcher->type) {
        case RZ_MSG_PSQ_DSP: RZ_Psq_AddTail(dispatcher->queue, msg); return RZ_STAT_SUCCESS;
        case RZ_MSG_NATIVE_DSP: return RZ_MsgDsp_NativeSend(dispatcher, msg);
        default: return RZ_STAT_UNEXPECTED_ERROR;
    }
}

RZ_MsgDsp_t* RZ_MsgDsp_FindByKey(RZ_Uint32 key) {
    RZ_MsgDsp_Context_t* context = RZ_MsgDsp_GetContext();
    for (RZ_Uint16 i = 0; context && i < RZ_DS_Array_GetCount(context->dispatchers); ++i) {
        auto* dispatcher = static_cast<RZ_MsgDsp_t*>(RZ_DS_Array_ElementAt(context->dispatchers, i));
        for (const RZ_MsgDsp_HandlerNode_t* n = dispatcher->handlers; n; n = n->next)
            if (n->key == key) return dispatcher;
    }
    return nullptr;
}

RZ_MsgDsp_t* RZ_MsgDsp_GetThisDispatcher() {
    RZ_MsgDsp_Context_t* context = RZ_MsgDsp_GetContext();
    const RZ_Uint32 task = RZ_Osu_GetCurrentThreadId();
    for (RZ_Uint16 i = 0; context && i < RZ_DS_Array_GetCount(context->dispatchers); ++i) {
        auto* dispatcher = static_cast<RZ_MsgDsp_t*>(RZ_DS_Array_ElementAt(context->dispatchers, i));
        if (dispatcher->threadId == task) return dispatcher;
    }
    return nullptr;
}

RZ_Status_t RZ_MsgDsp_SetIdleFunc(RZ_MsgDsp_t* dispatcher, RZ_MsgDsp_IdleFunc_f func) {
    RZ_ASSERT(dispatcher != nullptr);
    RZ_ASSERT(func != nullptr);
    dispatcher->func = func;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MsgDsp_SetTimeout(RZ_MsgDsp_t* dispatcher, RZ_Int32 timeout) {
    RZ_ASSERT(dispatcher != nullptr);
    switch (dispatcher->type) {
        case RZ_MSG_PSQ_DSP: dispatcher->timeout = timeout; return RZ_STAT_SUCCESS;
        case RZ_MSG_NATIVE_DSP: RZ_MsgDsp_NativeSetTimeout(dispatcher, timeout); return RZ_STAT_SUCCESS;
        default: return RZ_STAT_UNEXPECTED_ERROR;
    }
}

RZ_Status_t RZ_MsgDsp_SetWindow(void* hwnd) {
    RZ_MsgDsp_Context_t* context = RZ_MsgDsp_GetContext();
    if (!context) return RZ_STAT_UNEXPECTED_ERROR;
    context->hwnd = hwnd;
    for (RZ_Uint16 i = 0; i < RZ_DS_Array_GetCount(context->dispatchers); ++i) {
        auto* dispatcher = static_cast<RZ_MsgDsp_t*>(RZ_DS_Array_ElementAt(context->dispatchers, i));
        if (!dispatcher->hwnd) dispatcher->hwnd = hwnd;
    }
    return RZ_STAT_SUCCESS;
}

bool RZ_MsgDsp_Dispatch(RZ_MsgDsp_t* dispatcher, RZ_Msg_t* msg) {
    for (const RZ_MsgDsp_HandlerNode_t* n = dispatcher->handlers; n; n = n->next) {
        if (n->type != msg->type) continue;
        n->handler(msg);
        return true;
    }
    return false;
}

void RZ_MsgDsp_PsqThread(void* argument) {
    auto* dispatcher = static_cast<RZ_MsgDsp_t*>(argument);
    RZ_Osu_NotifySignal(dispatcher->signal);
    for (;;) {
        auto* msg = static_cast<RZ_Msg_t*>(RZ_Psq_RemoveHead(dispatcher->queue));
        if (!msg) {
            if (RZ_Psq_Wait(dispatcher->queue, dispatcher->timeout) == RZ_STAT_WAIT_TIMEOUT && dispatcher->func)
                dispatcher->func(nullptr);
            continue;
        }
        RZ_Logger_Log(5, "Dispatching message - type = %d, tid = %d\n", msg->type, msg->tid);
        RZ_MsgDsp_Dispatch(dispatcher, msg);
    }
}
