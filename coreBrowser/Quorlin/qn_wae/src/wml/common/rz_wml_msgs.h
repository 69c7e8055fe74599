// The WML user agent's end of its conversation with the WMLScript engine:
// the two requests it sends (run a script, abort it) and the handlers of the
// engine's messages on dispatcher key 6 (dialogs, error notes, the script's
// start and end, the WMLBrowser library, the public WTAI functions). Each
// handler hands its request to the WAE context's script proxy and turns the
// request message into the reply; with no proxy, or none running a call, the
// message is deleted without a reply (162).
#pragma once

#include "rz_status.h"
#include "rz_types.h"
#include "rzx_msg.h"

// Dispatcher keys of the two sides.
constexpr RZ_Uint32 RZ_WML_MSG_KEY_USER_AGENT = 6;
constexpr RZ_Uint32 RZ_WML_MSG_KEY_SCRIPT_ENGINE = 5;

// ---- The requests (the script proxy's script server) ----
// Message 300 with a run record of copies of the strings and the content
// (the record takes the content over once it is sent). 10 when the record or
// the message cannot be made; a failed send deletes both and leaves the
// content with the caller.
RZ_Status_t RZ_Wml_RunScript(const RZ_Ucs2* url, const RZ_Ucs2* query, const RZ_Ucs2* referer, RZ_Uint8* content,
                             RZ_Uint32 length, RZ_Uint16 charset);
// Message 302 without data.
RZ_Status_t RZ_Wml_AbortScript();

// ---- The handlers of key 6 ----
RZ_Status_t RZ_Wml_Runresp(RZ_Msg_t* msg);                  // 301
RZ_Status_t RZ_Wml_Abortresp(RZ_Msg_t* msg);                // 303
RZ_Status_t RZ_Wml_Getvarreq(RZ_Msg_t* msg);                // 200
RZ_Status_t RZ_Wml_Setvarreq(RZ_Msg_t* msg);                // 202
RZ_Status_t RZ_Wml_Prevreq(RZ_Msg_t* msg);                  // 206
RZ_Status_t RZ_Wml_Newcontextreq(RZ_Msg_t* msg);            // 208
RZ_Status_t RZ_Wml_Goreq(RZ_Msg_t* msg);                    // 210
RZ_Status_t RZ_Wml_Refreshreq(RZ_Msg_t* msg);               // 212
RZ_Status_t RZ_Wml_Continuereq(RZ_Msg_t* msg);              // 305
RZ_Status_t RZ_Wml_wp_makeCallReq(RZ_Msg_t* msg);           // 700
RZ_Status_t RZ_Wml_wp_sendDtmfReq(RZ_Msg_t* msg);           // 701
RZ_Status_t RZ_Wml_wp_addPBEntryReq(RZ_Msg_t* msg);         // 702
RZ_Status_t RZ_Wml_wtai_reservedReq(RZ_Msg_t* msg);         // 703 to 742
RZ_Status_t RZ_Wml_velto_locationInfoReq(RZ_Msg_t* msg);    // 743
RZ_Status_t RZ_Wml_Dialogalertreq(RZ_Msg_t* msg);           // 125
RZ_Status_t RZ_Wml_Notifyerrorreq(RZ_Msg_t* msg);           // 130
RZ_Status_t RZ_Wml_Dialogconfirmreq(RZ_Msg_t* msg);         // 127
RZ_Status_t RZ_Wml_Dialogpromptreq(RZ_Msg_t* msg);          // 129
RZ_Status_t RZ_Wml_Scriptfinishedreq(RZ_Msg_t* msg);        // 120
RZ_Status_t RZ_Wml_Dialoglistselectreq(RZ_Msg_t* msg);      // 131
RZ_Status_t RZ_Wml_Dialogwaepromptreq(RZ_Msg_t* msg);       // 133
RZ_Status_t RZ_Wml_Dialoginputpromptreq(RZ_Msg_t* msg);     // 135

// The completions of the three dialogs, as the application services call
// them: (request message, status, the dialog's words). Alert and confirm get
// the button code (1 the first, 2 the second, 0 neither: dismissed); prompt
// the entered text and its cancelled flag.
RZ_Word RZ_Wml_DialogAlertDone(RZ_Word msg, RZ_Word status, RZ_Word code, RZ_Word);
RZ_Word RZ_Wml_DialogConfirmDone(RZ_Word msg, RZ_Word status, RZ_Word code, RZ_Word);
RZ_Word RZ_Wml_DialogPromptDone(RZ_Word msg, RZ_Word status, RZ_Word text, RZ_Word cancelled);
// The generic dialogs' completion: the answer record is the reply's data
// (136: none for a record of kind 6).
void RZ_Wml_GenDialogDone(void* msg, RZ_Status_t status, void* answer);

// Registers every handler above with the dispatch table (key 6); called when
// the browser starts.
void RZ_Wml_RegisterHandlers();
