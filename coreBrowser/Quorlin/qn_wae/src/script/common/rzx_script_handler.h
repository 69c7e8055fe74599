// The script engine's side of its conversation with the WML user agent: the
// run and abort requests, the end of every script, the continue request
// after the instruction budget, the library requests, the unit fetches and
// the handlers of the messages the engine receives (key 5 of the dispatch
// table). The data records of the messages are defined here.
#pragma once

#include "rz_status.h"
#include "rz_types.h"
#include "rzx_msg.h"

struct RZ_HED_LoaderClient_t;
struct RZ_HED_UrlResponse_t;

// ---- The data records of the messages (strings are terminated UCS-2 copies
// owned by the record; the receiver frees the record with its strings) ----
struct RZ_Script_RunRecord_t {  // 300
    RZ_Ucs2* url;
    RZ_Ucs2* query;    // the calling task's parameters, appended as ?query on a fetch again
    RZ_Ucs2* referer;
    RZ_Uint8* content;  // the compiled unit (RZ_Mem_Malloc)
    RZ_Uint32 length;
    RZ_Uint16 charset;  // MIBenum
};
struct RZ_Script_VarRecord_t {  // 200, 202
    RZ_Ucs2* name;
    RZ_Ucs2* value;  // empty in a getVar request; the user agent's answer fills it
};
struct RZ_Script_PromptRecord_t {  // 129
    RZ_Ucs2* message;
    RZ_Ucs2* defaultInput;
};
struct RZ_Script_ConfirmRecord_t {  // 127
    RZ_Ucs2* message;
    RZ_Ucs2* ok;
    RZ_Ucs2* cancel;
    RZ_Uint8 choice;  // the user agent's answer: 1 ok, 0 cancel
};
struct RZ_Script_FinishRecord_t {  // 120
    RZ_Ucs2* text;  // Lang.abort's text, else none
    RZ_Int32 code;
};
struct RZ_Script_TextRecord_t {  // makeCall, sendDTMF
    RZ_Ucs2* text;
};
struct RZ_Script_PBEntryRecord_t {  // 702
    RZ_Ucs2* number;
    RZ_Ucs2* name;
};
struct RZ_Script_VendorRecord_t {  // 743
    RZ_Ucs2* first;
    RZ_Ucs2* second;
    RZ_Ucs2* third;
};
// Frees a record of the type's kind with its strings (null is accepted):
// 300 run, 200/202 variable, 125/210 a bare text, 127 confirm, 129 prompt,
// 120 finish, 700/701 text record, 702 phonebook, 743 vendor.
void RZ_Script_FreeRecord(RZ_Uint16 type, void* record);

// The handler record (context component 14), made by the first run request
// or the first message the engine sends.
struct RZ_ScriptHandler_t {
    RZ_Uint16 own;     // the engine's address (key 5)
    RZ_Uint16 agent;   // the user agent's address (key 6)
    RZ_Msg_t* finish;  // the prepared finish message, until a script's end uses it
};
RZ_ScriptHandler_t* RZ_ScriptHandler_Get();
// Drops the record with its finish message (the browser context goes).
void RZ_ScriptHandler_Delete();
// The finish code of message 120 for the interpreter error that ended a script.
RZ_Int32 RZ_Script_FinishCode(RZ_Uint8 error);

// ---- What the engine calls ----
// The end of a script: the prepared finish message with {text, code} (the
// text is Lang.abort's, error 11 only).
void RZ_Script_Finish(RZ_Uint8 error);
// The error notification 130 with the user agent's error code as status.
void RZ_Script_NotifyError(RZ_Int32 code);
// The continue request (305) after the instruction budget.
bool RZ_ScriptHandler_SendContinue();
// A library request: the record is taken over; false when it cannot be sent
// (traced; the record and the message are freed).
bool RZ_ScriptHandler_SendRequest(RZ_Uint16 type, void* record);
// Fetches a compilation unit (CALL_URL, or the caller's unit again); false
// when the load cannot start (out of memory records error 9). A file: unit
// is fetched only while the script's page is a file: page.
bool RZ_ScriptHandler_FetchUnit(const RZ_Ucs2* url);
// The loader client's response callback of unit fetches and URL.loadString.
RZ_Status_t RZ_ScriptHandler_UrlResponse(RZ_HED_LoaderClient_t* client, RZ_HED_UrlResponse_t* response,
                                         RZ_Uint32 clientTransactionId, RZ_Word clientData);

// ---- The engine's dispatcher rows (each takes the message) ----
RZ_Status_t RZ_Script_runReq(RZ_Msg_t* msg);           // 300
RZ_Status_t RZ_Script_abortReq(RZ_Msg_t* msg);         // 302
RZ_Status_t RZ_Script_resumeReq(RZ_Msg_t* msg);        // 304
RZ_Status_t RZ_Script_notifyErrorResp(RZ_Msg_t* msg);  // 141
RZ_Status_t RZ_Script_finishResp(RZ_Msg_t* msg);       // 121
RZ_Status_t RZ_Script_continueResp(RZ_Msg_t* msg);     // 306
RZ_Status_t RZ_Script_wtaiResp(RZ_Msg_t* msg);         // 750 to 793
RZ_Status_t RZ_Script_dialogResp(RZ_Msg_t* msg);       // 132, 134, 136
RZ_Status_t RZ_Script_loaderGoneInd(RZ_Msg_t* msg);    // 502
// Registers the rows above with the dispatch table.
void RZ_ScriptHandler_RegisterHandlers();

// ---- Test hooks ----
// While set, every message the handler sends goes to the hook instead of the
// dispatcher: true takes it (the hook then owns message and record), false
// is a failed send. Null: messages go to the dispatcher.
void RZ_ScriptHandler_SetSendHookForTest(bool (*hook)(RZ_Msg_t* msg));
// While set, unit fetches call the hook with the URL instead of the loader;
// its result is the fetch's.
void RZ_ScriptHandler_SetFetchHookForTest(bool (*hook)(const RZ_Ucs2* url));
