/*
 * Plays the user's part in text signing: a request is copied to a list and freed at once, and an
 * answer goes back only when the test asks for it. Each request raises g_unanswered;
 * wimui_sign_text_deliver lowers it and passes a message with the current answer to
 * RZ_Script_signTextAnswer. This state is global, so wimui_sign_text_clear has to run wherever
 * earlier calls must not show.
 */
#include "sign_text_double.h"

#include "rzx_mem_ujx.h"
#include "scr_api.h"

namespace {

struct Answer {
    RZ_Status_t status;
    std::vector<RZ_Uint8> bytes;
};
Answer g_answer{1, {}};
std::size_t g_unanswered = 0;

}  // namespace

void wimui_free_sign_text_req(WimSignTextReq* request) {
    if (!request) return;
    RZ_Mem_Free(request->text);
    RZ_Mem_Free(request->keyId);
    RZ_Mem_Free(request);
}

bool wimui_scrcrpt_sign_text_req(WimSignTextReq* request) {
    if (!request) return false;
    WimSignTextCall call{};
    if (request->text)
        for (const RZ_Ucs2* p = request->text; *p; ++p) call.text.push_back(static_cast<char16_t>(*p));
    call.options = request->options;
    call.keyIdType = request->keyIdType;
    if (request->keyId) call.keyId.assign(request->keyId, request->keyId + request->keyIdLength);
    wimui_sign_text_calls().push_back(call);
    // Text and key bytes have been copied by now; after this call the request's pointers are gone.
    wimui_free_sign_text_req(request);
    ++g_unanswered;
    return true;
}

std::vector<WimSignTextCall>& wimui_sign_text_calls() {
    static std::vector<WimSignTextCall> calls;
    return calls;
}

void wimui_sign_text_answer_set(RZ_Status_t status, const std::vector<RZ_Uint8>& bytes) {
    g_answer = Answer{status, bytes};
}

bool wimui_sign_text_deliver() {
    if (g_unanswered == 0) return false;
    --g_unanswered;
    // As the WIM user side's answer reaches the engine's task: an rzx
    // message whose record and bytes the engine frees.
    auto* answer = static_cast<WimSignTextAnswer*>(RZ_Mem_Malloc(sizeof(WimSignTextAnswer)));
    // The answer is read at delivery, so it may be set after the request came in.
    answer->status = g_answer.status;
    answer->length = static_cast<RZ_Uint32>(g_answer.bytes.size());
    answer->data = nullptr;
    if (answer->length > 0) {
        answer->data = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(answer->length));
        RZ_Mem_Memcpy(answer->data, g_answer.bytes.data(), answer->length);
    }
    RZ_Msg_t* msg = RZ_Msg_New(0, 0, 0, WIMUI_SIGN_TEXT_ANSWER);
    msg->data = answer;
    RZ_Script_signTextAnswer(msg);
    return true;
}

void wimui_sign_text_clear() {
    wimui_sign_text_calls().clear();
    g_unanswered = 0;
    g_answer = Answer{1, {}};
}
