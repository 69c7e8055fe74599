// The engine API: starting and continuing scripts, the answers to what a
// script waits for, and the requests the library functions send.
#pragma once

#include "rzx_msg.h"
#include "scr_types.h"

// ---- Starting and continuing ----
// Installs the library tables and registers the replies' handlers.
void RZ_Script_InitLibraries();
// Registers the engine's rows of the browser's dispatch table (the nine
// reply handlers below and the script handler's) and installs the setting
// sets' protection operations; called where the browser sets up its
// dispatchers.
void RZ_Script_RegisterHandlers();
// The url, postfields and referer texts are handed over; the content stays
// the caller's.
void RZ_Script_Run(RZ_Ucs2* url, RZ_Ucs2* postfields, RZ_Ucs2* referer, const RZ_Uint8* content,
                   RZ_Uint32 length, RZ_Uint16 charset);
void RZ_Script_Resume();

// ---- Answers ----
bool RZ_Script_UnitResp(RZ_Status_t status, RZ_Ucs2* responseUrl, const RZ_Uint8* content, RZ_Uint32 length,
                        RZ_Uint16 charset);
bool RZ_Script_loadStringResp(RZ_Status_t status, RZ_Uint8 wspStatus, const RZ_Uint8* body, RZ_Uint32 length,
                              RZ_Uint8 contentTypeCode, RZ_Uint16 charset, const char* contentType);
// The dispatcher's handlers of the user agent's replies (201, 203, 207, 209,
// 211, 213, 124, 128, 126): each takes the message and deletes it; status
// 10 ends the script with error 9.
RZ_Status_t RZ_Script_getVarResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_setVarResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_prevResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_newContextResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_goResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_refreshResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_alertResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_promptResp(RZ_Msg_t* msg);
RZ_Status_t RZ_Script_confirmResp(RZ_Msg_t* msg);
void RZ_Script_errorAckResp();

// A telephony or vendor library call's result: kind 0 integer (the low 32
// bits), 1 string (a terminated UCS-2 text taken over, null for none), 2
// boolean (the low byte), 4 invalid.
struct RZ_Script_LibResult_t {
    RZ_Word payload;
    RZ_Uint32 kind;
};
constexpr RZ_Uint32 RZ_SCRIPT_RESULT_INTEGER = 0;
constexpr RZ_Uint32 RZ_SCRIPT_RESULT_STRING = 1;
constexpr RZ_Uint32 RZ_SCRIPT_RESULT_BOOLEAN = 2;
constexpr RZ_Uint32 RZ_SCRIPT_RESULT_INVALID = 4;
// Takes the record over (frees it with RZ_Mem_Free); 1.
RZ_Status_t RZ_Script_libCallResp(RZ_Script_LibResult_t* result);
// Status 1 with the signed bytes, 151 user cancel, 152 no certificate.
void RZ_Script_signTextResp(RZ_Status_t status, const RZ_Uint8* data, RZ_Uint32 length);
// The WIM user side's answer as it reaches the engine's task (rzx message
// WIMUI_SIGN_TEXT_ANSWER, its record in the data): the answer above, then
// the record and its bytes freed.
RZ_Status_t RZ_Script_signTextAnswer(RZ_Msg_t* msg);

// ---- Requests (true when the request went out) ----
bool RZ_Script_RequestGetVar(const RZ_Ucs2* name);
bool RZ_Script_RequestSetVar(const RZ_Ucs2* name, const RZ_Ucs2* value);
bool RZ_Script_RequestGo(const RZ_Ucs2* url);
bool RZ_Script_RequestPrev();
bool RZ_Script_RequestNewContext();
bool RZ_Script_RequestRefresh();
bool RZ_Script_RequestPrompt(const RZ_Ucs2* message, const RZ_Ucs2* defaultInput);
bool RZ_Script_RequestConfirm(const RZ_Ucs2* message, const RZ_Ucs2* ok, const RZ_Ucs2* cancel);
bool RZ_Script_RequestAlert(const RZ_Ucs2* message);
bool RZ_Script_RequestMakeCall(const RZ_Ucs2* number);
bool RZ_Script_RequestSendDTMF(const RZ_Ucs2* dtmf);
bool RZ_Script_RequestAddPBEntry(const RZ_Ucs2* number, const RZ_Ucs2* name);
bool RZ_Script_RequestVendor(const RZ_Ucs2* first, const RZ_Ucs2* second, const RZ_Ucs2* third);
bool RZ_Script_RequestSignText(const RZ_Ucs2* text, RZ_Int32 options, RZ_Int32 keyIdType, const RZ_Uint8* keyId,
                               RZ_Uint32 keyIdLength);
bool RZ_Script_LoadString(const RZ_Ucs2* url, const char* contentType);
RZ_Int32 RZ_Script_CharacterSet();
// False for a file: URL unless the running script's page is a file: page.
bool RZ_Script_HostFileAllowed(const RZ_Ucs2* url);

// ---- Internal ----
bool RZ_Script_LoadUnit(const RZ_Ucs2* url);
bool RZ_Script_ReloadCaller(const RZ_Ucs2* url);
