// The WAE context's generic dialogs: the script proxy reaches them without
// linking the rest of the user agent.
#include "rz_wae.h"

namespace {

using Entry = RZ_Status_t (*)(void* params, void* request, RZ_Wae_DialogCallback_f callback);

RZ_Status_t Dialog(RZ_Wae_Context_t* context, Entry RZ_Wae_GenDlgApi_t::*which, void* params, void* request,
                   RZ_Wae_DialogCallback_f callback) {
    // No component installs a dialog table: a request without one is a slip
    // that has no effect.
    if (!RZ_CHECK(context && context->genDlgApi)) return RZ_STAT_WML_NO_DIALOG_TABLE;
    const Entry entry = context->genDlgApi->*which;
    RZ_ASSERT(entry);
    entry(params, request, callback);
    return RZ_STAT_SUCCESS;
}

}  // namespace

RZ_Status_t RZ_Wae_DialogListSelect(RZ_Wae_Context_t* context, void* params, void* request,
                                    RZ_Wae_DialogCallback_f callback) {
    return Dialog(context, &RZ_Wae_GenDlgApi_t::DialogListSelect, params, request, callback);
}

RZ_Status_t RZ_Wae_DialogPrompt(RZ_Wae_Context_t* context, void* params, void* request,
                                RZ_Wae_DialogCallback_f callback) {
    return Dialog(context, &RZ_Wae_GenDlgApi_t::DialogPrompt, params, request, callback);
}

RZ_Status_t RZ_Wae_DialogInputPrompt(RZ_Wae_Context_t* context, void* params, void* request,
                                     RZ_Wae_DialogCallback_f callback) {
    return Dialog(context, &RZ_Wae_GenDlgApi_t::DialogInputPrompt, params, request, callback);
}
