// http_uiApplication: the user's side of the HTTP loader server. When a
// transaction needs the user (a server asks for a user name and password,
// a redirect or a certificate name must be confirmed) the server sends this
// application a prompt request; the application shows the server's texts,
// asks, and answers the server. Requests that arrive while one is in hand
// wait in a queue and are taken in arrival order. A generated machine over
// numbered internal events with a stack of two return points; object 0x96
// of the UI task, known to the server under the interaction handler's name.
#pragma once

#include <cstdint>

#include "http_messages.h"
#include "http_msg.h"
#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"

constexpr std::uint16_t HTTP_UI_OBJECT = 0x96;

// The HTTP server's resource and the messages of the prompts (requests in,
// answers out, the server's confirmation of an answer), as the server
// defines them.
constexpr std::uint8_t HTTP_UI_SERVER_RESOURCE = ZN_HTTP;
constexpr std::uint8_t HTTP_UI_MSG_REQUEST = HTTP_USER_INTERACTION_NEEDED_NTF;
constexpr std::uint8_t HTTP_UI_MSG_ANSWER = HTTP_USER_INTERACTION_RESULT_REQ;
constexpr std::uint8_t HTTP_UI_MSG_ANSWER_TAKEN = HTTP_USER_INTERACTION_RESULT_RESP;
constexpr std::uint16_t HTTP_UI_KEY_REQUEST = HTTP_UI_SERVER_RESOURCE << 8 | HTTP_UI_MSG_REQUEST;
constexpr std::uint16_t HTTP_UI_KEY_ANSWER = HTTP_UI_SERVER_RESOURCE << 8 | HTTP_UI_MSG_ANSWER;
constexpr std::uint16_t HTTP_UI_KEY_ANSWER_TAKEN = HTTP_UI_SERVER_RESOURCE << 8 | HTTP_UI_MSG_ANSWER_TAKEN;
// The name it is known to the server under.
constexpr std::uint32_t HTTP_UI_HANDLER_NAME = HTTP_INTERACTION_NAME;

// The event a received request is queued with (argument: the message).
constexpr std::uint16_t HTTP_UI_EV_REQUEST = 0x846B;

// Request types and the answer's sub-block for each.
enum : std::uint8_t {
    HTTP_UI_TYPE_CREDENTIALS = 5,
    HTTP_UI_TYPE_CONFIRM = 6,
    HTTP_UI_TYPE_CONFIRM_OPTIONS = 7,
};
enum : std::uint8_t {
    HTTP_UI_SB_CREDENTIALS = 8,
    HTTP_UI_SB_CONFIRM = 9,
    HTTP_UI_SB_CONFIRM_OPTIONS = 10,
};
// Results of an answer.
constexpr std::uint8_t HTTP_UI_ACCEPTED = 0;
constexpr std::uint8_t HTTP_UI_REFUSED = 1;

// Request layout: ids big-endian at bytes 4 and 8, body flag 15, type 17,
// body length big-endian at 18, the first string's length at 20; type 6:
// its string from byte 21; types 5 and 7: the second string's length at 21
// and both strings from byte 22.
constexpr std::uint32_t HTTP_UI_REQUEST_HEAD = 16;
constexpr std::uint32_t HTTP_UI_REQUEST_MIN = 18;  // up to the type byte

// The characters of each input, and its buffer with the terminator.
constexpr std::uint32_t HTTP_UI_INPUT_MAX = 16;
constexpr std::uint32_t HTTP_UI_INPUT_UNITS = HTTP_UI_INPUT_MAX + 1;

// Texts.
enum : std::uint16_t {
    HTTP_UI_TXT_CONFIRM_FORMAT = 0x0535,      // type 6: one string
    HTTP_UI_TXT_CREDENTIALS_FORMAT = 0x04DE,  // type 5: one string
    HTTP_UI_TXT_OPTIONS_QUESTION = 0x0538,    // type 7: the last line
    HTTP_UI_TXT_CREDENTIALS_TITLE = 0x0BAF,
    HTTP_UI_TXT_CONFIRM_TITLE = 0x0507,
    HTTP_UI_TXT_OPTIONS_TITLE = 0x0C20,
    HTTP_UI_TXT_LIST_TITLE = 0x0504,
    HTTP_UI_TXT_USER_PROMPT = 0x0C70,
    HTTP_UI_TXT_PASSWORD_PROMPT = 0x0C44,
    HTTP_UI_TXT_ITEM_ACCEPT = 0x0A20,
    HTTP_UI_TXT_ITEM_SHOW = 0x0C26,
    HTTP_UI_TXT_ITEM_REFUSE = 0x0AD4,
    HTTP_UI_TXT_KEY_A = 0x0AC7,
    HTTP_UI_TXT_KEY_OK = 0x0ACD,
    HTTP_UI_TXT_KEY_OPTIONS = 0x0ACF,
    HTTP_UI_TXT_KEY_BACK = 0x0AAB,
    HTTP_UI_TXT_KEY_SELECT = 0x0AD8,
    HTTP_UI_TXT_KEY_ACCEPT = 0x0AA7,
};

// Editor kinds of the two queries.
constexpr std::uint8_t HTTP_UI_EDITOR_TEXT = 2;
constexpr std::uint8_t HTTP_UI_EDITOR_PASSWORD = 23;

// The wait state: what the application waits for.
enum : std::uint8_t {
    HTTP_UI_IDLE = 0,
    HTTP_UI_AUTH_VIEWER = 1,    // type 5: the server's texts
    HTTP_UI_AUTH_USER = 2,      // type 5: the user-name query
    HTTP_UI_AUTH_PASSWORD = 3,  // type 5: the password query
    HTTP_UI_CONFIRM_VIEWER = 4, // type 6
    HTTP_UI_OPT_VIEWER = 5,     // type 7: the question
    HTTP_UI_OPT_LIST = 6,       // type 7: the options list
    HTTP_UI_OPT_DETAILS = 7,    // type 7: the text again, from the list
    HTTP_UI_ANSWERED = 8,       // the server has not confirmed the answer yet
};

// What reading a request gives.
enum class HttpUiRead : std::uint8_t {
    ok,       // a request of type 5, 6 or 7 whose strings lie in its payload
    dropped,  // another type, or too short to carry one
    refused,  // strings or body run past the payload: answered refused
};

// A request as read: its ids, type and the two strings (into the request's
// own bytes; the second is empty for type 6).
struct HttpUiRequest {
    std::uint32_t contextId;
    std::uint32_t transactionId;
    std::uint8_t tid;  // the request message's transaction byte
    std::uint8_t type;
    const std::uint8_t* first;
    std::uint8_t firstLength;
    const std::uint8_t* second;
    std::uint8_t secondLength;
};

// The bytes of a request message that are kept: 16, or 16 plus the body
// length when the body flag is set; never more than the payload holds.
std::uint32_t http_ui_request_size(const std::uint8_t* payload, std::uint32_t available);
// Reads `length` bytes of a kept request.
HttpUiRead http_ui_request_read(const std::uint8_t* request, std::uint32_t length, HttpUiRequest* out);

// The length of the credentials sub-block for inputs of these lengths.
std::uint16_t http_ui_credentials_length(std::uint32_t userLength, std::uint32_t passwordLength);

// A queued request.
struct HttpUiQueued {
    HttpUiQueued* next;
    std::uint16_t size;
    std::uint8_t bytes[1];  // `size` bytes
};

struct http_uiApplication {
    PanelApp base;
    SM_StateStackN<2> stack;  // return points of the dialogues
    std::uint8_t mode;        // the wait state, HTTP_UI_*
    void* listDeleg;
    void* queryDeleg;
    void* viewerDeleg;
    char16_t* user;      // HTTP_UI_INPUT_UNITS each
    char16_t* password;
    QueryParams query;
    OptListDelegStart options;
    text_viewer_help_req viewer;
    ucs2_char* text;     // the request's text, shown by the viewers
    std::uint8_t* answer;
    HttpUiQueued* queue;
    std::uint32_t contextId;
    std::uint32_t transactionId;
    std::uint8_t tid;
    OocWord viewerResult;
    OocWord listIndex;
    std::uint16_t listResult;  // the list's last result event
    std::uint16_t textLength;
    std::uint8_t kind;         // the request type in hand
};

extern const OocClass http_uiApplication_Class;

// Start-table creation under object number 0x96.
void http_uiApplication_create(std::uint16_t object);
http_uiApplication* http_uiApplication_get();
