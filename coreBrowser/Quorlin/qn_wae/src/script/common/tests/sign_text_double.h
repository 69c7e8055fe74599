// The WIM user side as the engine's tests see it: Crypto.signText's
// request recorded (and freed, as the receiver frees it), and an answer the
// test sets given back through the engine's signTextResp on the test's
// word, as the user's choice would come.
#pragma once

#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"
#include "wimui_scrcrpt_if.h"

struct WimSignTextCall {
    std::u16string text;
    RZ_Int32 options;
    RZ_Int32 keyIdType;
    std::vector<RZ_Uint8> keyId;
};
std::vector<WimSignTextCall>& wimui_sign_text_calls();
// The answer to give: status 1 with the signed bytes, 151 user cancel, 152
// no certificate, ...
void wimui_sign_text_answer_set(RZ_Status_t status, const std::vector<RZ_Uint8>& bytes);
// Answers the oldest unanswered request with the answer set, through the
// engine's signTextResp; false when none waits.
bool wimui_sign_text_deliver();
void wimui_sign_text_clear();
