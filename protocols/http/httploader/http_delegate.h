// HTTPLoaderDelegate: the object through which a loader client loads URLs
// over HTTP. A client creates its own delegate in its own task; the delegate
// fetches the active WAP connection settings from the settings server
// (resource 0x3F), opens one HTTP context at HTTPServer (resource 0x6B),
// forwards the client's loads and hands the responses back. Between client
// and delegate everything is synchronous class events; between delegate and
// servers everything is messages.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "http_list.h"
#include "wap_conn_server.h"

struct HttpDelegateSettings;

// Events of the client to the delegate.
constexpr std::uint16_t PM_HTTPDELEGATE_SHUTDOWN = 0xC018;
constexpr std::uint16_t PM_HTTPDELEGATE_LOAD = 0xC019;  // load record, client handle, where the load id goes
constexpr std::uint16_t PM_HTTPDELEGATE_SENDHEAD = 0xC01A;
constexpr std::uint16_t PM_HTTPDELEGATE_SENDBODY = 0xC01B;
constexpr std::uint16_t PM_HTTPDELEGATE_CANCEL = 0xC01C;
constexpr std::uint16_t PM_HTTPDELEGATE_CANCELALL = 0xC01D;
constexpr std::uint16_t PM_HTTPDELEGATE_CLEARCACHE = 0xC01E;   // clear flag
constexpr std::uint16_t PM_HTTPDELEGATE_CLEARCOOKIE = 0xC01F;  // clear flag

// Events of the delegate to its client.
constexpr std::uint16_t PM_HTTPDELEGATE_SHUTDOWN_RESP = 0xC020;     // the client deletes the delegate
constexpr std::uint16_t PM_HTTPDELEGATE_LOAD_ACK = 0xC021;          // client handle, load id
constexpr std::uint16_t PM_HTTPDELEGATE_LOAD_RESP = 0xC023;         // response record, client handle, status
constexpr std::uint16_t PM_HTTPDELEGATE_BEARER_STATUS = 0xC026;     // state byte, the delegate
constexpr std::uint16_t PM_HTTPDELEGATE_CANCELALL_RESP = 0xC027;    // last status
constexpr std::uint16_t PM_HTTPDELEGATE_CLEARCACHE_RESP = 0xC028;   // status
constexpr std::uint16_t PM_HTTPDELEGATE_CLEARCOOKIE_RESP = 0xC029;  // status

// Delegate states.
constexpr std::uint8_t HTTP_DELEGATE_PREPARING = 0;  // settings and context creation
constexpr std::uint8_t HTTP_DELEGATE_OPTIONS = 1;    // waiting for HTTP_SETADVANCEDOPT_RESP
constexpr std::uint8_t HTTP_DELEGATE_READY = 2;

// The settings server (WAP connection settings): its messages are in
// wap_conn_server.h.
constexpr std::uint8_t WAP_CONN_REASON_BUSY = WAP_CONN_CAUSE_BUSY;  // "try again"

// What the client gives the delegate at creation (the browser's values in
// brackets); copied into HTTP_NEWCONTEXT_REQ.
struct HTTP_Delegate_ClientSettings {
    std::uint16_t valueA;            // [from the browser's loader]
    std::uint32_t registrationKind;  // [0] 0 to 2, else 0 is sent
    std::uint32_t wordB;             // [255]
    std::uint8_t byteC;              // [0]
    std::uint16_t value1;            // [0]
    std::uint8_t mode1;              // [1]
    std::uint16_t value2;            // [0]
    std::uint8_t mode2;              // [1]
    std::uint16_t value3;            // [0]
    std::uint8_t mode3;              // [1]
    std::uint8_t byteD;              // [4]
};

// One load of the client. URL, header list and body move into the delegate
// (the client's fields are cleared) and on into HTTP_SEND_REQ.
struct HTTP_Delegate_LoadRecord {
    char* url;             // cut at '#' by the client
    std::uint32_t method;  // low byte sent
    HTTP_List* headers;    // of HTTP_Buffer lines, may be none
    std::uint8_t* body;    // may be none
    std::uint32_t bodyLength;
    std::uint8_t loadType;
    std::uint8_t secondByte;
};

// The security part of a response: copies of the head's sub-blocks 0xFF06,
// 0xFF08 and 0xFE01 (each a whole sub-block, head included, or none).
struct HTTP_Delegate_Security {
    std::uint8_t security;
    std::uint8_t* subBlockFF06;
    std::uint8_t* subBlockFF08;
    std::uint8_t* subBlockFE01;
};

// Handed to the client with PM_HTTPDELEGATE_LOAD_RESP: from then on the
// client owns it and everything it references (http_delegate_response_free).
struct HTTP_Delegate_Response {
    std::uint32_t loadId;
    char* finalUrl;
    std::uint32_t httpStatus;
    HTTP_List* headers;
    char* reason;
    HTTP_Delegate_Security* security;
    std::uint8_t* body;
    std::uint32_t bodyLength;
};

// One accepted load, in the load list in arrival order.
struct HTTP_Delegate_Load {
    std::uint32_t loadId;
    std::uint32_t status;  // 1 while queued, then the last status received
    SimWord clientHandle;  // returned in every event about the load
    HTTP_Delegate_LoadRecord request;
    HTTP_Delegate_Response* response;
    std::uint8_t sent;  // HTTP_SEND_REQ went out for it
    std::uint8_t inCancel;  // queued when HTTP_CANCELALL_REQ went out
};

struct HTTPLoaderDelegate {
    ConnLayer cl;
    HTTP_Delegate_ClientSettings* clientSettings;  // owned
    HTTP_List* loads;                              // of HTTP_Delegate_Load
    void* client;
    void* httpServer;      // the HTTP server, found at construction
    void* settingsServer;  // the settings server, held
    std::uint8_t registered;
    HttpDelegateSettings* settings;  // until HTTP_NEWCONTEXT_REQ is built
    std::uint32_t contextId;         // 0 while there is no context
    std::uint16_t cookieSetting;     // last sent with HTTP_SETADVANCEDOPT_REQ
    std::uint32_t retryTimer;
    std::uint8_t retryCount;
    std::uint8_t state;
    std::uint8_t lastStatus;  // reported with the loads' responses
    std::uint8_t ended;       // no context can come any more: loads are answered at once
    std::uint8_t shutdown;    // the client asked to shut down before the context was ready
};

extern const OocClass HTTPLoaderDelegate_Class;

// Creates a delegate for `client` (in the caller's task) with the client's
// settings record, which the delegate takes over.
HTTPLoaderDelegate* http_delegate_new(void* client, HTTP_Delegate_ClientSettings* settings);

// Frees a response record and everything it references.
void http_delegate_response_free(HTTP_Delegate_Response* response);

// The next load id (one counter for every delegate).
std::uint32_t http_delegate_next_load_id();

// Builds HTTP_NEWCONTEXT_REQ from the client's settings and the connection
// settings (none: no settings); `profile` is the user-agent profile text to
// send (none: no profile sub-block). The message, or none when out of memory.
std::uint8_t* http_delegate_newcontext_build(const HTTP_Delegate_ClientSettings* client,
                                             const HttpDelegateSettings* settings, const char* profile);
