// Stand-in for the WIM user interface's sign-text request (the wireless
// identity module's screens come later): Crypto.signText hands it the text
// and the key identifier; it records the request and answers through the
// engine's signTextResp with the status and bytes a test set.
#pragma once

#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

// The sign request: the text to sign and the key identifier (owned by the
// record; the receiver frees the record with wimui_free_sign_text_req).
struct WimSignTextReq {
    RZ_Ucs2* text;
    RZ_Int32 options;
    RZ_Int32 keyIdType;
    RZ_Uint32 keyIdLength;
    RZ_Uint8* keyId;
};
void wimui_free_sign_text_req(WimSignTextReq* request);

// Takes the request over and records it; true. The answer comes later, on
// the test's word (wimui_sign_text_deliver), as the user's choice would.
bool wimui_scrcrpt_sign_text_req(WimSignTextReq* request);

// ---- Test view ----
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
