// Stand-in for the script handler (the WMLScript engine's side of its
// messages with the WML user agent comes with the WML scripts): what the
// engine hands it is recorded, and a test answers through the engine API
// as the user agent would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

struct RZ_HED_LoaderClient_t;
struct RZ_HED_UrlResponse_t;

// ---- The data records of the messages (strings are terminated UCS-2 copies
// owned by the record) ----
struct RZ_Script_RunRecord_t {  // 300
    RZ_Ucs2* url;
    RZ_Ucs2* query;    // or none
    RZ_Ucs2* referer;
    RZ_Uint8* content; // the compiled unit
    RZ_Uint32 length;
    RZ_Uint16 charset;  // MIBenum
};
struct RZ_Script_VarRecord_t {
    RZ_Ucs2* name;
    RZ_Ucs2* value;  // empty in a getVar request; the user agent's answer fills it
};
struct RZ_Script_PromptRecord_t {
    RZ_Ucs2* message;
    RZ_Ucs2* defaultInput;
};
struct RZ_Script_ConfirmRecord_t {
    RZ_Ucs2* message;
    RZ_Ucs2* ok;
    RZ_Ucs2* cancel;
    RZ_Uint8 choice;  // the user agent's answer: 1 ok, 0 cancel
};
struct RZ_Script_FinishRecord_t {
    RZ_Ucs2* text;
    RZ_Int32 code;
};
struct RZ_Script_TextRecord_t {  // makeCall, sendDTMF
    RZ_Ucs2* text;
};
struct RZ_Script_PBEntryRecord_t {
    RZ_Ucs2* number;
    RZ_Ucs2* name;
};
struct RZ_Script_VendorRecord_t {
    RZ_Ucs2* first;
    RZ_Ucs2* second;
    RZ_Ucs2* third;
};
// Frees a record of the type's kind with its strings (null is accepted):
// 200/202 variable, 125/210 a bare text, 127 confirm, 129 prompt, 120
// finish, 700/701 text record, 702 phonebook, 743 vendor.
void RZ_Script_FreeRecord(RZ_Uint16 type, void* record);

// ---- What the engine calls ----
// The end of a script, the finish code derived from the interpreter error
// (error 11 carries the exit text).
void RZ_Script_Finish(RZ_Uint8 error);
// The error notification (130) with the user agent's error code.
void RZ_Script_NotifyError(RZ_Int32 code);
// The continue request (305) after the instruction slice.
bool RZ_ScriptHandler_SendContinue();
// A library request: the record is taken over (freed by the stand-in);
// false when it cannot be sent (the test can make sending fail).
bool RZ_ScriptHandler_SendRequest(RZ_Uint16 type, void* record);
// Fetches a compilation unit (CALL_URL, or the caller's unit again); false
// when the load request cannot be sent.
bool RZ_ScriptHandler_FetchUnit(const RZ_Ucs2* url);
// The loader client's response callback for URL.loadString (callback data
// 5): releases the context's request, hands a usable response to
// RZ_Script_loadStringResp, else ends the script with error 5; deletes the
// response.
RZ_Status_t RZ_ScriptHandler_UrlResponse(RZ_HED_LoaderClient_t* client, RZ_HED_UrlResponse_t* response,
                                         RZ_Uint32 clientTransactionId, RZ_Word clientData);

// ---- Test view ----
struct ScriptHandlerEvent {
    RZ_Uint16 type;        // 120, 130, 305, a request type, or 0 for a unit fetch
    RZ_Int32 code;         // 120: the finish code; 130: the notification code
    std::vector<std::u16string> texts;  // the record's strings in order; the fetched URL
};
std::vector<ScriptHandlerEvent>& script_handler_events();
void script_handler_clear();
// The next sends fail (requests, continue, fetches) while set.
void script_handler_fail_sends(bool fail);
// Unit fetches fail without recording an error (as a loader that gives no
// reason would), while set.
void script_handler_fail_fetches_quietly(bool fail);
