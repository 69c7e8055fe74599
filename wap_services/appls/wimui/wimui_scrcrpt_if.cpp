/*
 * Passes records between two tasks by address: a sign request goes out in a KMF message and the
 * outcome comes back in an rzx message. Once a send has succeeded the record belongs to the
 * receiver and is not touched here again; after a failed send it is freed here.
 */
#include "wimui_scrcrpt_if.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp.h"
#include "zn.h"

namespace {
WimuiSignTextAnswerHook g_answerHook = nullptr;
}  // namespace

void wimui_scrcrpt_set_answer_hook_for_test(WimuiSignTextAnswerHook hook) { g_answerHook = hook; }

void wimui_free_sign_text_req(WimSignTextReq* request) {
    if (!request) return;
    RZ_Mem_Free(request->text);
    RZ_Mem_Free(request->keyId);
    RZ_Mem_Free(request);
}

bool wimui_scrcrpt_sign_text_req(WimSignTextReq* request) {
    if (!request) return false;
    auto* m = reinterpret_cast<WapSecIfSignTextMsg*>(CM_KMFMes_Alloc(sizeof(WapSecIfSignTextMsg)));
    if (!m) {
        wimui_free_sign_text_req(request);
        return false;
    }
    std::memset(m, 0, sizeof *m);
    m->id = WAPSECIF_SIGN_TEXT_REQ;
    m->request = request;
    const int sent = CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, WAPSECIF_OBJECT), nullptr, WAPSECIF_RESOURCE,
                                             reinterpret_cast<std::uint8_t*>(m));
    if (sent != 0) {
        SimTraceWrite("signText: the request did not reach the WAP security interface\n");
        wimui_free_sign_text_req(request);
        return false;
    }
    return true;
}

void wimui_scrcrpt_sign_text_resp(std::uint8_t code, const std::uint8_t* content, std::uint16_t length) {
    // The hook gets the caller's own pointer, so the bytes are not copied and no message is made.
    if (g_answerHook) return g_answerHook(code, content, length);
    auto* answer = static_cast<WimSignTextAnswer*>(RZ_Mem_Malloc(sizeof(WimSignTextAnswer)));
    if (!answer) return;
    answer->status = code;
    answer->data = nullptr;
    answer->length = 0;
    // The length is set only once the bytes are copied, so null data goes with length 0, as for
    // 152 without content.
    if (content && length > 0) {
        answer->data = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(length));
        if (answer->data) {
            std::memcpy(answer->data, content, length);
            answer->length = length;
        }
    }
    RZ_Uint16 engine = 0;
    RZ_Msg_t* msg = RZ_Msg_GetAddress(RZ_MSG_KEY_WAE, &engine) == RZ_STAT_SUCCESS
                        ? RZ_Msg_New(0, 0, engine, WIMUI_SIGN_TEXT_ANSWER)
                        : nullptr;
    if (msg) {
        msg->data = answer;
        if (RZ_Msg_Send(msg) == RZ_STAT_SUCCESS) return;
        // The record is released separately from the message, by the lines below, which also serve
        // when the engine's address was not found or no message could be made.
        RZ_Msg_Delete(msg);
    }
    SimTraceWrite("signText: the answer did not reach the script engine\n");
    RZ_Mem_Free(answer->data);
    RZ_Mem_Free(answer);
}
