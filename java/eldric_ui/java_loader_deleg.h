// java_loader_delegate: the Java content loader. A small PanelApp that runs
// one HTTP or HTTPS request at a time through an HTTPLoaderDelegate of its
// own and hands the result to whoever drives it.
//
// Two kinds of client:
// - an owner application (the Java download delegate), which fetches JAD
//   and JAR files and posts install-notify reports; each result goes to the
//   owner as one of the FILE_LOADER_* events below;
// - no owner: the HTTP connection natives drive one loader for the running
//   MIDlet from the Java task. The MIDlet's thread waits and is woken
//   through the hooks the natives register (java_loader_java_hooks_set);
//   status, headers and body are then read with synchronous events.
//
// Only the ownerless client is subject to the network-access decision: "ask
// first" shows a consent query (UI text 770), "not allowed" fails the
// connection and shows the denial note (UI text 737) once per loader. An
// owner's requests always go out.
//
// At most one loader exists at a time; java_loader_delegate_Create returns
// null while one does (a busy loader). It lives in the task of its creator
// and frees itself after JAVA_LOADER_CLOSE once the HTTP delegate has shut
// down, the consent query and the denial note have gone and, after an
// "https:" request, the SSL server has answered the revocation of the Java
// client's secure sessions.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Events the loader accepts (all synchronous; the result is the
// handler's return value) ----
// (flag): creates the HTTP delegate; flag 1 takes over the last access mode
// decided in this run, when the running suite is the one that decided it.
constexpr std::uint16_t JAVA_LOADER_INIT = 0x700F;
// (UCS-2 URL, taken over and freed): 1 when the request went out or the
// consent query was started, 0 when it was refused.
constexpr std::uint16_t JAVA_LOADER_OPEN = 0x7010;
// (): ends the request and the loader.
constexpr std::uint16_t JAVA_LOADER_CLOSE = 0x7011;
// (): cancels the loads of the HTTP delegate (answered with FILE_LOADER_HTTP_ERROR
// code 8, then FILE_LOADER_CANNED, to an owner).
constexpr std::uint16_t JAVA_LOADER_CANCEL = 0x7012;
// (8-bit method text): "POST", "HEAD", anything else GET (exact, case
// sensitive). With an owner the Accept header of the Java types is added
// to the request headers each time.
constexpr std::uint16_t JAVA_LOADER_SET_METHOD = 0x7013;
// (bytes, length): appended to the request body.
constexpr std::uint16_t JAVA_LOADER_WRITE = 0x7014;
// (std::uint8_t** body, std::uint32_t* length): hands over the held body
// (HTTP_Mem_Free frees it); the loader forgets it.
constexpr std::uint16_t JAVA_LOADER_TAKE_BODY = 0x7016;
// (8-bit name, 8-bit value): a request header; an existing field is
// extended.
constexpr std::uint16_t JAVA_LOADER_ADD_HEADER = 0x7017;
// (): the HTTP status of the held response, 0 without one.
constexpr std::uint16_t JAVA_LOADER_GET_STATUS = 0x7018;
// (): const char* status text of the held response (the response's own or
// the standard reason phrase), null without a response.
constexpr std::uint16_t JAVA_LOADER_GET_STATUS_TEXT = 0x7019;
// (name buffer, value buffer, n): the buffers hold n + 1 bytes. FIRST: 0
// without a response, else 1 with the first header (empty texts without
// headers). NEXT: 1 with the next header, 0 at the end.
constexpr std::uint16_t JAVA_LOADER_FIRST_HEADER = 0x701A;
constexpr std::uint16_t JAVA_LOADER_NEXT_HEADER = 0x701B;

// ---- Events to the owner ----
// (0, JavaLoaderResponse*, 0): a complete response; the record and its
// parts are the owner's (java_loader_response_free).
constexpr std::uint16_t FILE_LOADER_RESP = 0x701E;
// (const ucs2_char* URL of the last open, loader result code, 0): a failed
// or cancelled load. The URL stays the loader's.
constexpr std::uint16_t FILE_LOADER_HTTP_ERROR = 0x701F;
// (the arguments of the HTTP delegate's event): the cancel is done, or the
// HTTP delegate has shut down.
constexpr std::uint16_t FILE_LOADER_CANNED = 0x7020;

// Loader result codes (the others are the HTTP loader's error codes).
constexpr std::uint32_t JAVA_LOADER_RESULT_COMPLETE = 1;
constexpr std::uint32_t JAVA_LOADER_RESULT_CANCELLED = 8;

// Request methods.
constexpr std::uint32_t JAVA_LOADER_METHOD_GET = 0;
constexpr std::uint32_t JAVA_LOADER_METHOD_POST = 1;
constexpr std::uint32_t JAVA_LOADER_METHOD_HEAD = 2;

// Network access modes (byte 2 of a suite's Java header).
constexpr std::uint32_t JAVA_ACCESS_UNDECIDED = 0;
constexpr std::uint32_t JAVA_ACCESS_ASK = 1;
constexpr std::uint32_t JAVA_ACCESS_ALLOWED = 2;
constexpr std::uint32_t JAVA_ACCESS_DENIED = 3;

// The value of the Accept header of an owner's requests.
inline constexpr const char* JAVA_LOADER_ACCEPT_TYPES =
    "text/vnd.sun.j2me.app-descriptor, application/java, application/java-archive, application/x-java-archive";

// UI texts of the network-access decision.
constexpr std::uint16_t JAVA_LOADER_TXT_CONSENT = 770;     // the consent question
constexpr std::uint16_t JAVA_LOADER_TXT_DENIED = 737;      // the denial note
constexpr std::uint16_t JAVA_LOADER_TXT_ALLOW_KEY = 2795;  // left soft key
constexpr std::uint16_t JAVA_LOADER_TXT_DENY_KEY = 2763;   // right soft key

// The record of FILE_LOADER_RESP: one block the owner frees with its parts
// (java_loader_response_free); the owner may take the body first (then it
// frees it with HTTP_Mem_Free). The words that carry pointers are
// pointer-sized.
struct JavaLoaderResponse {
    std::uint32_t zero;
    ucs2_char* url;          // the response's URL, null when it had none
    std::uint8_t* body;      // the body, HTTP loader memory
    std::uint32_t bodyLength;
    std::uint32_t httpStatus;
};
void java_loader_response_free(JavaLoaderResponse* response);

extern const OocClass java_loader_delegate_Class;

// A new loader for `owner` (null: the connection natives) in the calling
// task; null while a loader exists or without memory. Send JAVA_LOADER_INIT
// before anything else.
void* java_loader_delegate_Create(void* owner);
// Whether a loader exists.
bool java_loader_delegate_exists();

// The reason phrase of an HTTP status; "Unknown Response" for codes the
// table does not know.
const char* java_loader_reason_phrase(std::uint32_t status);
// The consent query running for the loader, null when none runs.
void* java_loader_consent_query();

// The waiting Java thread of the connection natives: woken after a response
// or an error (java_conn_wake), the next response query failing
// (java_conn_error_set); `gone` is told when an ownerless loader has freed
// itself, so that a connection waiting for a loader can have one. The
// natives register them before they create their loader; none registered:
// nothing is done.
struct JavaLoaderJavaHooks {
    void (*wake)();
    void (*error_set)();
    void (*gone)();
};
void java_loader_java_hooks_set(const JavaLoaderJavaHooks& hooks);

// ---- The readers of a response, for the natives' events and the fuzz
// target ----
struct HTTP_Buffer;
// The status text of a response: its own text when it has one (not
// empty), else the reason phrase of its status.
const char* java_loader_status_text(std::uint32_t status, const char* text);
// One header line "Name: value" into the buffers (n + 1 bytes each): the
// name cut to n characters; the value's ","-items (quoted strings whole)
// appended without separator, the whole cut to n characters.
void java_loader_header_read(const HTTP_Buffer* line, char* name, char* value, std::uint32_t n);
