// The WAE user-agent context (browser context component 8): the current WML
// interpreter, the registered script proxy and the application services'
// tables; the user agent's URL loads, the event log and the error texts.
#pragma once

#include "rz_wml_types.h"

struct RZ_NVPair_t;

struct RZ_Wae_Transaction_t {
    RZ_Uint32 words[2];
};

// The generic dialog table; no component installs one.
using RZ_Wae_DialogCallback_f = void (*)(void* request, RZ_Status_t status, void* answer);
struct RZ_Wae_GenDlgApi_t {
    RZ_Status_t (*DialogListSelect)(void* params, void* request, RZ_Wae_DialogCallback_f callback);
    RZ_Status_t (*DialogPrompt)(void* params, void* request, RZ_Wae_DialogCallback_f callback);
    RZ_Status_t (*DialogInputPrompt)(void* params, void* request, RZ_Wae_DialogCallback_f callback);
};

struct RZ_Wae_Context_t {
    RZ_Wml_Interp_t* wml;                 // the current interpreter, not owned
    RZ_Wae_Transaction_t transaction;
    void* scrProxy;                       // the running script's proxy, not owned here
    const RZ_Wae_GenDlgApi_t* genDlgApi;
    const void* loadProgApi;              // the application services' load-progress entries
    const void* errorApi;                 // the application services' error entries
    const void* evLogApi;                 // twelve entries, each may be empty
};

RZ_Wae_Context_t* RZ_Wae_New();
RZ_Status_t RZ_Wae_Validate(RZ_Wae_Context_t* context);
RZ_Status_t RZ_Wae_Delete(RZ_Wae_Context_t* context);
// The current context (browser context component 8), or none.
RZ_Wae_Context_t* RZ_Wae_Get();
RZ_Status_t RZ_Wml_Transaction_Init(RZ_Wae_Transaction_t* transaction);
RZ_Status_t RZ_Wae_SetWml(RZ_Wae_Context_t* context, RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wae_ClearWml(RZ_Wae_Context_t* context);
// The script proxy's registration, inline: the WMLScript content handler
// sets and clears it without linking the user agent.
inline RZ_Status_t RZ_Wae_SetScriptProxy(RZ_Wae_Context_t* context, void* proxy) {
    if (!context) return RZ_STAT_NULL_PARAM;
    context->scrProxy = proxy;
    return RZ_STAT_SUCCESS;
}
inline RZ_Status_t RZ_Wae_ClearScriptProxy(RZ_Wae_Context_t* context) {
    if (!context) return RZ_STAT_NULL_PARAM;
    context->scrProxy = nullptr;
    return RZ_STAT_SUCCESS;
}
inline void* RZ_Wae_GetScriptProxy(RZ_Wae_Context_t* context) { return context ? context->scrProxy : nullptr; }
RZ_Status_t RZ_Wae_SetErrorApi(RZ_Wae_Context_t* context, const void* table);
RZ_Status_t RZ_Wae_SetLoadProgApi(RZ_Wae_Context_t* context, const void* table);
RZ_Status_t RZ_Wae_SetEvLogApi(RZ_Wae_Context_t* context, const void* table);
const void* RZ_Wae_GetEvLogApi(RZ_Wae_Context_t* context);

RZ_Status_t RZ_Wae_CheckScriptBusy();
RZ_Status_t RZ_Wae_GetDeckVersion(RZ_Wml_Interp_t* interp, RZ_Uint8* version);

RZ_Status_t RZ_Wae_DialogListSelect(RZ_Wae_Context_t* context, void* params, void* request,
                                    RZ_Wae_DialogCallback_f callback);
RZ_Status_t RZ_Wae_DialogPrompt(RZ_Wae_Context_t* context, void* params, void* request,
                                RZ_Wae_DialogCallback_f callback);
RZ_Status_t RZ_Wae_DialogInputPrompt(RZ_Wae_Context_t* context, void* params, void* request,
                                     RZ_Wae_DialogCallback_f callback);

// ---- The user agent's URL loads ----
// Every load carries the WMLScript child key (RZ_Wml_ScriptChildKey).
struct RZ_Wml_FormLoadRequest_t {
    void* contentHandler;
    const RZ_Ucs2* url;
    RZ_Uint8 method;  // 0 GET, 1 POST
    const RZ_Ucs2* referer;
    const RZ_Ucs2* acceptCharset;
    RZ_HED_Header_t* header;  // passes to the load; none: one is made
    RZ_NVPair_t* postFields;
    const RZ_Ucs2* enctype;
    RZ_Uint32 cacheMode;
};
// The load key of the user agent's URL loads: the identity of the WMLScript
// content handler class.
RZ_Word RZ_Wml_ScriptChildKey();
RZ_Status_t RZ_Wml_UrlLoad(void* contentHandler, const RZ_Ucs2* url, RZ_NVPair_t* postFields, RZ_Uint32 cacheMode);
RZ_Status_t RZ_Wml_FormLoad(RZ_Wml_FormLoadRequest_t* request);
RZ_Status_t RZ_Wml_HistoryPrevLoad(void* contentHandler);

// ---- Error texts ----
// 0: none.
RZ_Uint16 RZ_Wae_GetErrorTextId(RZ_Int32 code);
RZ_Uint16 RZ_Wae_GetHttpStatusTextId(RZ_Uint32 httpStatus);
RZ_Int32 RZ_Wae_MakeLoaderError(RZ_Uint8 errorClass, RZ_Uint8 code, RZ_Uint32 kindBits);
void RZ_Wae_SplitLoaderError(RZ_Int32 value, RZ_Uint8* errorClass, RZ_Uint8* code, RZ_Uint32* kindBits);
// The WAP stack error tables: the row's text id, or 0 with the fallback text
// formatted into one static buffer (valid until the next call) in *text.
RZ_Uint16 RZ_Wae_GetErrorIndText(RZ_Uint8 b1, RZ_Uint8 b2, const RZ_Ucs2** text);
RZ_Uint16 RZ_Wae_GetAbortText(RZ_Uint8 b1, RZ_Uint8 b2, const RZ_Ucs2** text);
RZ_Uint16 RZ_Wae_GetHttpErrorText(RZ_Uint8 b1, const RZ_Ucs2** text);
RZ_Uint16 RZ_Wae_GetIcmpText(RZ_Uint8 b1, RZ_Uint8 b2, RZ_Uint8 b3, const RZ_Ucs2** text);

// ---- Event log ----
// Events 1 to 12 call entry event-1 of the table (none: the WAE context's)
// with their arguments, each a word: 1 one, 2 three, 5 one, 9 two, 10 one,
// 11 one, the others none.
void RZ_EvLog_Log(const void* table, RZ_Uint32 event, ...);
