// Stand-in for the WAE user-agent context (the WML user agent comes later):
// a record that keeps the error, load-progress and event-log sub-tables
// installed in it, the current script proxy, and the text ids of the
// browser's and the HTTP statuses' error notes.
#pragma once

#include <cstdint>

#include "rz_status.h"
#include "rz_types.h"

struct RZ_Wae_Context_t {
    const void* errorApi;
    const void* loadProgApi;
    const void* evLogApi;
    void* scriptProxy;  // the running script content's proxy, not owned
    RZ_Uint8 valid;
};

// A new context, or null when out of memory.
RZ_Wae_Context_t* RZ_Wae_New();
// 1 for a context, 16 for none.
RZ_Status_t RZ_Wae_Validate(RZ_Wae_Context_t* context);
// Null is ignored.
void RZ_Wae_Delete(RZ_Wae_Context_t* context);
// Each (the context as an RZ_Wae_Context_t): 1, or 16 without a context.
RZ_Status_t RZ_Wae_SetErrorApi(void* context, const void* api);
RZ_Status_t RZ_Wae_SetLoadProgApi(void* context, const void* api);
RZ_Status_t RZ_Wae_SetEvLogApi(void* context, const void* api);
// The current script proxy (the WMLScript content handler sets it while
// it lives): 1, or 16 without a context. Get gives null without a context.
RZ_Status_t RZ_Wae_SetScriptProxy(void* context, void* proxy);
RZ_Status_t RZ_Wae_ClearScriptProxy(void* context);
void* RZ_Wae_GetScriptProxy(void* context);

// The UI text id of a browser status's error note and of an HTTP status's
// (the low 16 bits of the error code): statuses without a text give 0.
RZ_Uint16 RZ_Wae_GetErrorTextId(RZ_Uint32 status);
RZ_Uint16 RZ_Wae_GetHttpStatusTextId(RZ_Uint32 httpStatus);

// The text ids these give (ours): out of memory (10), the general error
// (11, what a failure becomes) and the missing page (HTTP 404).
constexpr RZ_Uint16 RZ_WAE_TEXT_OUT_OF_MEMORY = 3003;
constexpr RZ_Uint16 RZ_WAE_TEXT_GENERAL_ERROR = 3001;
constexpr RZ_Uint16 RZ_WAE_TEXT_NOT_FOUND = 3004;
