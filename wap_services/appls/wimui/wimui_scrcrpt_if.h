// The entry of Crypto.signText into the WIM's user side, and its answer.
// The WMLScript engine calls wimui_scrcrpt_sign_text_req on its own task
// (QN_WAE1_TASK); the request crosses to the WAP security interface of the
// UI task as a message, and the flow's answer crosses back to the engine's
// task as an rzx message, where the engine hands it to the script.
#pragma once

#include <cstdint>

#include "rz_types.h"

// The sign request: the text to sign and the key identifier, as the engine
// builds them (its memory). The receiver owns the record once the call has
// taken it and frees it with wimui_free_sign_text_req.
struct WimSignTextReq {
    RZ_Ucs2* text;
    RZ_Int32 options;      // the low 8 bits are used
    RZ_Int32 keyIdType;    // the low 8 bits are used
    RZ_Uint32 keyIdLength; // bytes, a multiple of 20, possibly 0
    RZ_Uint8* keyId;       // or null
};
void wimui_free_sign_text_req(WimSignTextReq* request);

// Takes the request over and hands it to the WAP security interface; true.
// False when it could not be handed over (the request is freed then).
bool wimui_scrcrpt_sign_text_req(WimSignTextReq* request);

// The flow's answer (UI task): 151 user cancelled, 152 no certificate, 1
// signed with the content's `length` bytes, 0 failure.
void wimui_scrcrpt_sign_text_resp(std::uint8_t code, const std::uint8_t* content, std::uint16_t length);

// For the flow's tests on a phone without the engine's task: the answers
// go to `hook` instead (null: to the engine again).
using WimuiSignTextAnswerHook = void (*)(std::uint8_t code, const std::uint8_t* content, std::uint16_t length);
void wimui_scrcrpt_set_answer_hook_for_test(WimuiSignTextAnswerHook hook);

// ---- Between the tasks ----
// The WAP security interface's object number on the UI task.
constexpr std::uint16_t WAPSECIF_OBJECT = 0x6A;
// The request's message: resource 0x6A, message id 0x01, the record's
// address after two bytes of padding-free header.
constexpr std::uint8_t WAPSECIF_RESOURCE = 0x6A;
constexpr std::uint8_t WAPSECIF_SIGN_TEXT_REQ = 0x01;
struct WapSecIfSignTextMsg {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t pad[6];
    WimSignTextReq* request;
};

// The rzx message type of the answer on the engine's dispatcher (key 5),
// its record (data; the receiver frees the record and takes the bytes).
constexpr RZ_Uint16 WIMUI_SIGN_TEXT_ANSWER = 792;
struct WimSignTextAnswer {
    RZ_Int32 status;
    RZ_Uint8* data;  // RZ_Mem block or null
    RZ_Uint32 length;
};
