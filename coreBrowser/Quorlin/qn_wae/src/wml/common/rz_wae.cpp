// The WAE user-agent context: the browser-wide record through which the WML
// user agent, the script proxy and the browser application find each other,
// its registrations, the script-busy check and the dialogs.
#include "rz_wae.h"
#include "rz_wml_scrproxy.h"

#include "rz_wml_decoder.h"
#include "rz_wml_interp.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"

// Creates, looks up and tears down one shared record that holds only pointers registered by other
// components. The setters store or clear a pointer without releasing what was there before, so
// whatever is registered must stay alive until it is replaced or cleared. Other code reaches the
// record through RZ_Wae_Get, as the script-busy check does to find the proxy. A new record is
// value-initialised, so every registration starts empty, and creation returns null when memory
// runs out.
RZ_Wae_Context_t* RZ_Wae_New() {
    auto* context = static_cast<RZ_Wae_Context_t*>(RZ_Mem_Malloc(sizeof(RZ_Wae_Context_t)));
    if (context) *context = RZ_Wae_Context_t{};
    return context;
}

RZ_Status_t RZ_Wae_Validate(RZ_Wae_Context_t* context) {
    if (!RZ_CHECK(context)) return RZ_STAT_BAD_INPUT_PARAM;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_Delete(RZ_Wae_Context_t* context) {
    if (!context) return RZ_STAT_FAILURE;
    // The interpreter record belongs to its content handler.
    if (context->wml) RZ_Wml_Reset(context->wml);
    // The record is freed last because both registrations are read from it. A proxy still
    // registered at this point is deleted here.
    if (context->scrProxy) RZ_ScrProxy_Delete(static_cast<RZ_ScrProxy_t*>(context->scrProxy));
    RZ_Mem_Free(context);
    return RZ_STAT_SUCCESS;
}

RZ_Wae_Context_t* RZ_Wae_Get() { return static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0)); }

RZ_Status_t RZ_Wml_Transaction_Init(RZ_Wae_Transaction_t* transaction) {
    RZ_ASSERT(transaction);
    *transaction = RZ_Wae_Transaction_t{};
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetWml(RZ_Wae_Context_t* context, RZ_Wml_Interp_t* interp) {
    RZ_ASSERT(context && interp);
    context->wml = interp;
    return RZ_STAT_SUCCESS;
}

// Drops the pointer only. An interpreter that goes away first must be cleared here, or
// RZ_Wae_Delete would reset a dead record.
RZ_Status_t RZ_Wae_ClearWml(RZ_Wae_Context_t* context) {
    RZ_ASSERT(context);
    context->wml = nullptr;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetErrorApi(RZ_Wae_Context_t* context, const void* table) {
    RZ_ASSERT(context && table);
    context->errorApi = table;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetLoadProgApi(RZ_Wae_Context_t* context, const void* table) {
    RZ_ASSERT(context && table);
    context->loadProgApi = table;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wae_SetEvLogApi(RZ_Wae_Context_t* context, const void* table) {
    RZ_ASSERT(context && table);
    context->evLogApi = table;
    return RZ_STAT_SUCCESS;
}

const void* RZ_Wae_GetEvLogApi(RZ_Wae_Context_t* context) { return context ? context->evLogApi : nullptr; }

RZ_Status_t RZ_Wae_CheckScriptBusy() {
    auto* proxy = static_cast<RZ_ScrProxy_t*>(RZ_Wae_GetScriptProxy(RZ_Wae_Get()));
    // No context and no registered proxy both arrive here as null, and both count as not busy.
    if (!proxy) return RZ_STAT_SUCCESS;
    RZ_Bool busy = false;
    const RZ_Status_t status = RZ_ScrProxy_IsRunning(proxy, &busy);
    if (status == RZ_STAT_SUCCESS && busy) return RZ_STAT_WML_SCRIPT_BUSY;
    // Reached when the script is idle, or with the query's own error, which is passed on
    // unchanged.
    return status;
}

RZ_Status_t RZ_Wae_GetDeckVersion(RZ_Wml_Interp_t* interp, RZ_Uint8* version) {
    // `version` is left untouched when no decoder is present.
    if (!interp || !interp->decoder || !version) return RZ_STAT_FAILURE;
    *version = RZ_Wml_Decoder_GetVersion(interp->decoder);
    return RZ_STAT_SUCCESS;
}

