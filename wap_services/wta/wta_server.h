// WTA_Manager_Server: the UI task's end of the WTAI requests of pages and
// scripts (object 0x3D, resource 0x88, made by the UI task's start table).
// It checks and parses "wtai://" URIs and the browser's script requests,
// hands them to the public WTAI library, answers the requester, carries the
// traffic between the library and the WTA UI client, and takes the call
// server's answers and indications for the telephony controller. Its
// WTA_Message_Dispatcher owns the library and the two controllers.
//
// The messages of resource 0x88 are defined here, once: byte 0 is the
// transaction byte, byte 1 the message id; multi-byte fields are in host byte
// order. WTA_UI_REQ and WTA_UI_RESP carry a context that is an address of
// this device (pointer-sized); they are taken only from objects of this
// device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_connlayer.h"
#include "ooc.h"
#include "ucs2.h"
#include "wta_sm.h"

constexpr std::uint8_t WTA_SERVER_RESOURCE = 0x88;
constexpr std::uint16_t WTA_MANAGER_SERVER_OBJECT = 0x3D;

// Message ids (payload byte 1); a message's key is 0x88 << 8 | id.
enum : std::uint8_t {
    WTA_MSG_UI_REGISTER_REQ = 0x01,       // UI client to server; no payload after the id
    WTA_MSG_UI_UNREGISTER_REQ = 0x02,     // UI client to server
    WTA_MSG_UI_UNREGISTER_RESP = 0x03,    // server to UI client; transaction of the request
    WTA_MSG_WTAI_URL_REQ = 0x04,          // browser to server: from byte 2 the URI, UCS-2, terminated
    WTA_MSG_WTAI_SCRIPT_REQ = 0x05,       // browser to server: see WTAI_SCRIPT_REQ_*
    WTA_MSG_WTAI_URL_RESP = 0x06,         // bytes 2-3 result (int16), from byte 4 the variable name
    WTA_MSG_WTAI_SCRIPT_RESP = 0x07,      // bytes 2-3 result (int16)
    WTA_MSG_CALL_ATTEMPT_END_IND = 0x08,  // server to UI client; no payload after the id
    WTA_MSG_UI_REQ = 0x0A,                // server to UI client: WTA_UI_REQ
    WTA_MSG_UI_RESP = 0x0B,               // UI client to server: WTA_UI_RESP
};
constexpr std::uint16_t WTA_KEY_UI_REGISTER_REQ = 0x8801;
constexpr std::uint16_t WTA_KEY_UI_UNREGISTER_REQ = 0x8802;
constexpr std::uint16_t WTA_KEY_UI_UNREGISTER_RESP = 0x8803;
constexpr std::uint16_t WTA_KEY_WTAI_URL_REQ = 0x8804;
constexpr std::uint16_t WTA_KEY_WTAI_SCRIPT_REQ = 0x8805;
constexpr std::uint16_t WTA_KEY_WTAI_URL_RESP = 0x8806;
constexpr std::uint16_t WTA_KEY_WTAI_SCRIPT_RESP = 0x8807;
constexpr std::uint16_t WTA_KEY_CALL_ATTEMPT_END_IND = 0x8808;
constexpr std::uint16_t WTA_KEY_UI_REQ = 0x880A;
constexpr std::uint16_t WTA_KEY_UI_RESP = 0x880B;
constexpr std::uint16_t WTA_KEY_COMMON = 0x88F0;

// WTAI_URL_REQ: the URI from this offset.
constexpr std::size_t WTAI_URL_REQ_URI_OFFSET = 2;
// WTAI_SCRIPT_REQ: library id (uint16) at 2, function id (uint16) at 4,
// bytes 6-7 not read, the packed argument list (ucs2_list_pack) from 8.
constexpr std::size_t WTAI_SCRIPT_REQ_LIBRARY_OFFSET = 2;
constexpr std::size_t WTAI_SCRIPT_REQ_FUNCTION_OFFSET = 4;
constexpr std::size_t WTAI_SCRIPT_REQ_LIST_OFFSET = 8;
// WTAI_URL_RESP: result (int16) at 2, name from 4 (payload 2 x length + 6);
// WTAI_SCRIPT_RESP: result at 2 (payload 4).
constexpr std::size_t WTAI_RESP_RESULT_OFFSET = 2;
constexpr std::size_t WTAI_URL_RESP_NAME_OFFSET = 4;

// The public WTAI library and its functions.
constexpr std::uint16_t WTAI_LIB_PUBLIC = 512;
enum : std::uint16_t { WTAI_FN_MAKE_CALL = 0, WTAI_FN_SEND_DTMF = 1, WTAI_FN_ADD_PB_ENTRY = 2 };

// ---- UI requests (message 0x0A) and answers (0x0B) ----

// Request types.
enum : std::uint32_t {
    WTA_UI_CONFIRM = 0,                // three strings: question, first and second soft-key text
    WTA_UI_PANEL_OPEN = 1,             // two strings and a value
    WTA_UI_PANEL_CLOSE = 2,            // nothing
    WTA_UI_NOTE = 3,                   // one string and a note flag
    WTA_UI_BROWSER_TO_BACKGROUND = 4,  // nothing
    WTA_UI_BROWSER_TO_FOREGROUND = 5,  // nothing
    WTA_UI_BLANK_SHOW = 6,             // nothing
    WTA_UI_BLANK_HIDE = 7,             // nothing
    WTA_UI_BROWSER_CLOSE = 8,          // one byte value
    WTA_UI_TYPE_LAST = 8,
};

// The head of every UI request: byte 0 (transaction) is 0, the context is
// the requester of the step (the library, or the dispatcher for its own
// note) and comes back unchanged in the answer. The data follow the head:
//   types 2, 4, 5, 6, 7: none (payload WTA_UI_REQ_HEAD_SIZE bytes);
//   type 0: the packed list of 3 strings at WTA_UI_REQ_CONFIRM_LIST_OFFSET;
//   types 1 and 3: the value or flag (uint32) at WTA_UI_REQ_VALUE_OFFSET and
//     the packed list of 2 (type 1) or 1 (type 3) strings at
//     WTA_UI_REQ_VALUE_LIST_OFFSET;
//   type 8: the value (uint32) at WTA_UI_REQ_VALUE_OFFSET (payload
//     WTA_UI_REQ_VALUE_SIZE bytes).
struct WTA_UI_REQ {
    std::uint8_t transaction;
    std::uint8_t id;  // WTA_MSG_UI_REQ
    std::uint8_t unused[6];
    OocWord context;
    std::uint32_t type;
    std::uint32_t value;  // types 1, 3 and 8 only: not in the payload of the others
};
constexpr std::size_t WTA_UI_REQ_CONTEXT_OFFSET = offsetof(WTA_UI_REQ, context);  // 8
constexpr std::size_t WTA_UI_REQ_TYPE_OFFSET = offsetof(WTA_UI_REQ, type);        // 16
constexpr std::size_t WTA_UI_REQ_HEAD_SIZE = offsetof(WTA_UI_REQ, value);         // 20
constexpr std::size_t WTA_UI_REQ_CONFIRM_LIST_OFFSET = WTA_UI_REQ_HEAD_SIZE;      // 20
constexpr std::size_t WTA_UI_REQ_VALUE_OFFSET = offsetof(WTA_UI_REQ, value);      // 20
constexpr std::size_t WTA_UI_REQ_VALUE_SIZE = WTA_UI_REQ_VALUE_OFFSET + 4;        // 24
constexpr std::size_t WTA_UI_REQ_VALUE_LIST_OFFSET = WTA_UI_REQ_VALUE_SIZE;       // 24

// The answer (payload sizeof(WTA_UI_RESP)): transaction copied from the
// request, context and type as the request gave them, the result: 0 done,
// 1 refused or failed; type 0 also 2, 3, 4 (the answer); type 1 also 3 and
// 4 (keys on the panel).
struct WTA_UI_RESP {
    std::uint8_t transaction;
    std::uint8_t id;  // WTA_MSG_UI_RESP
    std::uint8_t unused[6];
    OocWord context;
    std::uint32_t type;
    std::uint32_t result;
};

// The data of a UI request as the library hands it over: `count` strings
// (UCS-2, terminated, or text ids) and the value of types 1, 3 and 8.
struct WtaUiData {
    const ucs2_char* strings[3];
    std::uint32_t count;
    std::uint32_t value;
};

// ---- Events ----

// Completions for the library's running machine, sent to the library with
// ooc_send2(library, event, request type, value or result): the telephony
// controller's progress and done, the UI controller's done. The UI
// controller sends WTA_EV_UI_DONE to the context of the answer, which is the
// library or the dispatcher (the dispatcher's refused-URL note).
constexpr std::uint16_t WTA_EV_TEL_PROGRESS = 0xC009;
constexpr std::uint16_t WTA_EV_TEL_DONE = 0xC00A;
constexpr std::uint16_t WTA_EV_UI_DONE = 0xC00B;

// ---- Objects ----

struct WTAI_Public_Library;

struct WTA_Message_Dispatcher {
    const OocClass* cls;
    void* uiClient;       // the registered UI client (a 0xC00A reference), null when none
    void* server;         // WTA_Manager_Server
    void* telController;  // WTA_Telephony_Controller
    void* uiController;   // WTA_Ui_Controller
    // A refused URL request waiting for its error note.
    void* refusedRequester;
    ucs2_char* refusedName;
    std::uint8_t refusedTransaction;
    WTAI_Public_Library* library;
};

struct WTA_Manager_Server {
    ConnLayer cl;
    WTA_Message_Dispatcher* dispatcher;
    std::uint16_t object;
};

extern const OocClass WTA_Manager_Server_Class;
extern const OocClass WTA_Message_Dispatcher_Class;

// The start-table entry: the static server, made once, registered under
// `object` and resource 0x88.
void WTA_Manager_Server_create(std::uint16_t object);
// The server (null before its creation) and its dispatcher.
WTA_Manager_Server* WTA_Manager_Server_get();
WTA_Message_Dispatcher* wta_server_dispatcher();

// The dispatcher's part of the server's message in: 1 when the message was
// taken (the taker owns and frees it), 0 otherwise.
int wta_dispatch_message(WTA_Message_Dispatcher* dispatcher, void* sender, std::uint8_t* payload,
                         std::uint16_t key);

// The dispatcher creates the controllers with WTA_*_Controller_new
// (dispatcher, server), tells them the UI client with
// wta_*_controller_client_set and offers them the messages it does not take
// itself with wta_*_controller_message: the registered UI client's to the UI
// controller, all others to the telephony controller. The library reaches
// them through its dispatcher's fields (wta_ui_request, wta_tel_request of
// wta_controllers.h).

// The two responses, sent as replies (0xC008) from the server to the
// requester; the caller then releases the requester (0xC00B). A null name
// sends a single 0 character.
void wta_send_url_response(void* server, void* requester, std::int16_t result, const ucs2_char* name,
                           std::uint8_t transaction);
void wta_send_script_response(void* server, void* requester, std::int16_t result, std::uint8_t transaction);

// Parses a "wtai://" URI (terminated): a null-ended array of newly allocated
// component strings and, through `name`, the result-variable name (allocated)
// or null; null (and no name) when the URI is malformed. Free with
// wtai_string_list_free.
ucs2_char** wtai_uri_parse(const ucs2_char* uri, ucs2_char** name);
// The library of the first component: "wp" in any letter case is
// WTAI_LIB_PUBLIC; 0 for any other.
std::uint16_t wtai_library_id(const ucs2_char* component);
// Reads the string list of a WTAI_SCRIPT_REQ payload of `length` bytes:
// a null-ended array of allocated arguments, null when the list runs past
// the payload or a string is not terminated.
ucs2_char** wtai_script_args_read(const std::uint8_t* payload, std::size_t length);
