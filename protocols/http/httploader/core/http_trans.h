// HTTP core transactions: one request and its response inside a core
// context. A transaction builds the request bytes, gets a connection from the
// connection manager, feeds the response bytes through the response parser,
// runs the request and response filters, reports every step to the server
// through the core's upper callbacks and ends with a status. Transactions are
// reference counted because callbacks re-enter them; whatever the path, the
// last release makes exactly one final upper callback.
#pragma once

#include <cstdint>
#include <string>

struct HttpCoreCtx;
struct HttpFilterNode;
struct HTTP_CM_Conn;
struct HTTP_List;
struct HTTP_Buffer;
struct HTTP_NIF_SecInfo;
struct HttpRespHandlers;

// Core method codes; the texts are the names written on the request line.
enum HttpCoreMethod : std::uint32_t {
    HTTP_CORE_METHOD_NULL = 0,
    HTTP_CORE_METHOD_CONNECT = 1,
    HTTP_CORE_METHOD_DELETE = 2,
    HTTP_CORE_METHOD_GET = 3,
    HTTP_CORE_METHOD_HEAD = 4,
    HTTP_CORE_METHOD_OPTIONS = 5,
    HTTP_CORE_METHOD_POST = 6,
    HTTP_CORE_METHOD_PUT = 7,
    HTTP_CORE_METHOD_TRACE = 8,
};
const char* HTTP_Core_MethodName(std::uint32_t method);

// Transaction states.
enum : int {
    HTTP_TS_CREATED = 0,
    HTTP_TS_GETCONN = 1,
    HTTP_TS_NEWCONN = 2,
    HTTP_TS_MORE_BODY = 3,
    HTTP_TS_SENDING = 4,
    HTTP_TS_WAIT_CLIENT = 5,
    HTTP_TS_RECEIVING = 6,
    HTTP_TS_USER = 7,
    HTTP_TS_SECURE = 8,
    HTTP_TS_TUNNEL = 9,
};

// Filter dispositions.
enum : int {
    HTTP_DISP_DELIVER = 0,
    HTTP_DISP_REDIRECT = 1,
    HTTP_DISP_READ_ON = 2,
    HTTP_DISP_CACHE = 3,
    HTTP_DISP_ASK_USER = 4,
    HTTP_DISP_SECURE_TUNNEL = 5,
    HTTP_DISP_SEND_AGAIN = 6,
};

// Core cache modes.
enum : std::uint32_t { HTTP_CACHE_NORMAL = 0, HTTP_CACHE_PREFER = 1, HTTP_CACHE_RELOAD = 2 };

// Proxy use.
enum : std::uint8_t { HTTP_PROXY_NONE = 0, HTTP_PROXY_FIRST = 1, HTTP_PROXY_SECOND = 2, HTTP_PROXY_USE_PROXY = 3 };

// Core statuses of transactions beyond those of http_core.h.
constexpr std::uint32_t HTTP_STATUS_BAD_RESPONSE = 2;
constexpr std::uint32_t HTTP_STATUS_TOO_MANY_REDIRECTS = 140;
constexpr std::uint32_t HTTP_STATUS_TUNNEL_REFUSED = 141;
constexpr std::uint32_t HTTP_STATUS_DELIVER_BUFFERED = 143;

// A load as the server gives it: moved into the transaction.
struct HttpCoreLoadParams {
    char* url;
    std::uint32_t method;
    HTTP_List* headers;
    std::uint32_t bodyLength;
    std::uint8_t* body;
};

struct HttpCoreLoadOptions {
    std::uint32_t cacheMode;
    std::uint8_t pipelining;     // 1: pipelining allowed
    std::uint8_t chunkedUpload;  // 1: the body goes in chunked coding
};

// The response head handed to loadHeadRespCB (a copy the receiver owns).
struct HttpCoreHead {
    std::uint32_t status;  // HTTP status code
    char* url;
    std::uint32_t method;
    HTTP_List* headers;
    HTTP_NIF_SecInfo* security;  // security info of the connection (owned), or none
    char* reason;
};

// Frees the head's strings, list and record and clears the place.
void HTTP_Core_Head_Free(HttpCoreHead** head);

struct HttpCoreTrans {
    HttpCoreTrans* next;       // system-wide list
    HttpCoreTrans* successor;  // next transaction on the same connection
    std::uint32_t ctxId;
    HTTP_CM_Conn* connection;
    HttpFilterNode* filters;
    char* url;
    char* effectiveUrl;
    char* tunnelTarget;  // "host:port" of a CONNECT
    std::uint32_t method;
    HTTP_List* requestHeaders;
    HTTP_List* clientHeaders;
    std::uint32_t bodyLength;
    std::uint8_t* body;
    HttpCoreLoadOptions* options;
    std::uint8_t parts;  // bit 0 head, bit 1 body
    std::uint32_t scheme;
    std::uint8_t completeRequest;
    std::uint8_t acknowledged;
    // The response being parsed.
    HTTP_List* responseHeaders;
    std::uint8_t* responseBody;
    std::uint32_t responseLength;
    std::uint8_t* receiveBlock;
    char* version;
    std::uint32_t statusCode;
    char* reason;
    HttpCoreHead head;
    std::uint8_t fromCache;
    std::uint8_t headReceived;
    std::uint8_t headDelivered;
    std::uint8_t responseComplete;
    std::uint8_t closeAfter;
    std::uint8_t dataSeen;
    // End of the response fields.
    int references;
    std::uint32_t number;
    char* connectHost;
    std::uint16_t connectPort;
    char* tunnelHost;
    std::uint16_t tunnelPort;
    void* interactionRecord;
    std::uint8_t interactionKind;  // 0 credentials, 1 redirect, 2 certificate name
    int state;
    std::uint8_t proxyUse;
    std::uint8_t pipeliningHint;
    int disposition;
    int timer;
    std::uint32_t status;
    std::uint8_t ownedByContext;
    std::uint8_t secure;
    std::uint8_t successorDelivered;
    std::uint8_t keepRecord;
    std::uint8_t connectionClosed;
    std::uint8_t ownReleased;  // its own reference is gone
    std::uint8_t cmDone;       // the manager was told the transaction is done
    std::uint8_t interactionAnswer;  // the interaction record is the user's answer
};

// Interaction records.
struct HttpCredentialQuestion {  // kind 0
    char* host;
    char* realm;
    std::uint32_t unused;
};
struct HttpCredentialAnswer {  // answer to kind 0
    char* userName;
    char* password;
    std::uint32_t given;
    std::uint8_t refused;
};
struct HttpRedirectQuestion {  // kind 1
    char* url;
    char* newUrl;
};
struct HttpCertificateQuestion {  // kind 2
    char* host;
    char* name;
};
// Answers of kinds 1 and 2 are one byte: non-zero accepts.

// Frees an interaction record of the kind, a question or an answer, with
// its texts; clears the place.
void HTTP_Core_InteractionRecord_Free(std::uint8_t kind, bool answer, void** record);

HttpCoreTrans* HTTP_Core_Trans_Create(HttpCoreCtx* ctx);
HttpCoreTrans* HTTP_Core_Trans_Find(const void* trans);
// Live transactions in list order (a copy of the list's references).
unsigned HTTP_Core_Trans_Live(HttpCoreTrans** out, unsigned max);
void HTTP_Core_Trans_Retain(HttpCoreTrans* t);
void HTTP_Core_Trans_Release(HttpCoreTrans* t);
// Drops the transaction's own reference once.
void HTTP_Core_Trans_ReleaseOwn(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_SendReq(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_SendResp(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_RecvReq(HttpCoreTrans* t);
// Response bytes (the block, a loader allocation, passes to the transaction).
std::uint32_t HTTP_Core_Trans_RecvResp(HttpCoreTrans* t, std::uint8_t* data, std::uint32_t length,
                                       std::uint32_t status);
void HTTP_Core_Trans_Dispose(HttpCoreTrans* t, std::uint32_t status);
void HTTP_Core_Trans_TimerEvent(HttpCoreTrans* t);
void HTTP_Core_Trans_ArmTimer(HttpCoreTrans* t);
void HTTP_Core_Trans_DisarmTimer(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_BuildRequest(HttpCoreTrans* t, std::uint8_t** bytes, std::uint32_t* length);
std::uint32_t HTTP_Core_Trans_SetConnectTarget(HttpCoreTrans* t);
void HTTP_Core_Trans_ResetResponse(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_AskUser(HttpCoreTrans* t, std::uint8_t kind, void* record);
// The user's answer for the transaction (the record passes to it); 1 when
// the transaction was found, else 8.
std::uint32_t HTTP_Core_Trans_InteractionResult(HttpCoreTrans* t, void* answer);
// Ends the transaction as failed: traces, sets the status, drops its own
// reference. Returns the status.
std::uint32_t HTTP_Core_Trans_Fail(HttpCoreTrans* t, std::uint32_t status, int line);

// The parser's handlers.
std::uint32_t HTTP_Core_Trans_ResponseStatusLine(HttpCoreTrans* t, std::uint32_t code, char* reason, char* version);
std::uint32_t HTTP_Core_Trans_ResponseConnectionHeader(HttpCoreTrans* t, HTTP_List* headers);
std::uint32_t HTTP_Core_Trans_ResponseBody(HttpCoreTrans* t, std::uint8_t* data, std::uint32_t length);
std::uint32_t HTTP_Core_Trans_ResponseComplete(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_ResponseMore(HttpCoreTrans* t);
std::uint32_t HTTP_Core_Trans_ResponseError(HttpCoreTrans* t, std::uint32_t code);

// The handlers the core's response parser reports to.
extern const HttpRespHandlers HTTP_Core_ParserHandlers;

// Header lines joined into one text, each followed by a line feed (as the
// host reports take them).
std::string HTTP_Core_JoinHeaderLines(HTTP_List* list);

// Accessors.
std::uint32_t HTTP_Core_Trans_GetMethod(const HttpCoreTrans* trans);
const char* HTTP_Core_Trans_GetUrl(const HttpCoreTrans* t);  // effective URL, else URL
HttpCoreCtx* HTTP_Core_Trans_GetContext(const HttpCoreTrans* t);
// The host of the URL with ":port" when the URL names a port other than
// the scheme's; null when out of memory or hostless.
char* HTTP_Core_Trans_HostHeader(const char* url, std::uint32_t scheme);
