/*
 * Keeps the browser context as a plain heap record: RZ_Wae_New fills it, the setters store
 * pointers in it or answer RZ_STAT_NULL_PARAM without a context, and RZ_Wae_Delete frees the
 * record alone. The tables and the proxy it points to stay with whoever installed them.
 */
#include "WaeContext.h"

#include "rzx_mem_ujx.h"

RZ_Wae_Context_t* RZ_Wae_New() {
    auto* c = static_cast<RZ_Wae_Context_t*>(RZ_Mem_Malloc(sizeof(RZ_Wae_Context_t)));
    if (!c) return nullptr;
    *c = RZ_Wae_Context_t{nullptr, nullptr, nullptr, nullptr, 1};
    return c;
}

RZ_Status_t RZ_Wae_Validate(RZ_Wae_Context_t* context) {
    // RZ_Wae_New sets valid to 1; a record with 0 there is refused just as a null one is.
    return context && context->valid ? RZ_STAT_SUCCESS : RZ_STAT_NULL_PARAM;
}

void RZ_Wae_Delete(RZ_Wae_Context_t* context) { RZ_Mem_Free(context); }

RZ_Status_t RZ_Wae_SetErrorApi(void* wae, const void* api) {
    auto* context = static_cast<RZ_Wae_Context_t*>(wae);
    if (!context) return RZ_STAT_NULL_PARAM;
    context->errorApi = api;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetLoadProgApi(void* wae, const void* api) {
    auto* context = static_cast<RZ_Wae_Context_t*>(wae);
    if (!context) return RZ_STAT_NULL_PARAM;
    context->loadProgApi = api;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetEvLogApi(void* wae, const void* api) {
    auto* context = static_cast<RZ_Wae_Context_t*>(wae);
    if (!context) return RZ_STAT_NULL_PARAM;
    context->evLogApi = api;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetScriptProxy(void* wae, void* proxy) {
    auto* context = static_cast<RZ_Wae_Context_t*>(wae);
    if (!context) return RZ_STAT_NULL_PARAM;
    context->scriptProxy = proxy;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_ClearScriptProxy(void* wae) { return RZ_Wae_SetScriptProxy(wae, nullptr); }

void* RZ_Wae_GetScriptProxy(void* wae) {
    auto* context = static_cast<RZ_Wae_Context_t*>(wae);
    return context ? context->scriptProxy : nullptr;
}

RZ_Uint16 RZ_Wae_GetErrorTextId(RZ_Uint32 status) {
    switch (status) {
        case RZ_STAT_OUT_OF_MEMORY: return RZ_WAE_TEXT_OUT_OF_MEMORY;
        case RZ_STAT_UNEXPECTED_ERROR: return RZ_WAE_TEXT_GENERAL_ERROR;
        default: return 0;
    }
}

RZ_Uint16 RZ_Wae_GetHttpStatusTextId(RZ_Uint32 httpStatus) {
    // The mask drops whatever the caller carries in the upper half: 0x10194 becomes 0x0194, which
    // is 404, and gives 3004, while 500 gives 0.
    return (httpStatus & 0xFFFF) == 404 ? RZ_WAE_TEXT_NOT_FOUND : 0;
}
