// Stand-in for the download descriptor application's HTTP glue (the
// downloads issue builds it): the loader delegate it makes is a recording
// object that keeps every fetch, status report post, cancel, shutdown and
// delete it is sent; the delegate's answers (load responses, cancel done,
// shut down) come from the test, which raises them on the application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "http_delegate.h"
#include "http_mem.h"
#include "ucs2.h"

// The content load response the application keeps of a load response: it
// owns every part.
struct CodContentResp {
    std::uint8_t* body;         // or none
    HTTP_Buffer* bodyBuffer;    // the response's buffer record
    char* mimeType;             // the Content-Type's media type without parameters, or none
    std::uint32_t length;       // of the body
    std::uint16_t binaryType;   // always 253 (unknown)
    std::uint8_t spare;
};
constexpr std::uint16_t COD_BINARY_TYPE_UNKNOWN = 253;

// The result codes of a load response (its third argument).
constexpr OocWord COD_LOAD_DONE = 1;
constexpr OocWord COD_LOAD_CANCELLED = 8;

// The delegate for `app`, made with the creation record {5, 0, 255, 0...}.
void* CodLoader_CreateDelegate(void* app);
// A fetch (method 0) of the URL, narrowed to 8 bits; the URL (a phone
// memory block) is taken over.
void CodLoader_FetchContent(void* delegate, ucs2_char* url);
// A post (method 1) of the status line to the URL (taken over), as
// "text/plain" with charset "UTF-8". Without a URL: the assertion "pUrl",
// nothing sent.
void CodLoader_PostNotify(void* delegate, ucs2_char* url, const char* statusLine);
void CodLoader_CancelAll(void* delegate);
void CodLoader_Shutdown(void* delegate);
// The application's event for a load response with that result code: 12
// loaded (result 1 and a 2xx or 0x2x status), 0 for a cancelled load
// (result 8), else 13.
std::uint8_t CodLoader_LoadRespEvent(const HTTP_Delegate_Response* response, OocWord result);
// Makes the content load response of a delegate's response record and frees
// the record.
CodContentResp* CodLoader_TakeResponse(HTTP_Delegate_Response* response);
// Frees a delegate's response record unused.
void CodLoader_FreeResponse(HTTP_Delegate_Response* response);
// Frees a content load response and all its parts.
void CodLoader_FreeContentResp(CodContentResp* response);

// ---- Test hooks ----

struct CodLoaderCall {
    std::string what;  // "create", "get", "post", "cancel-all", "shutdown", "delete"
    std::string url;
    std::string body;
    std::string headers;  // header lines joined by "|"
    std::uint8_t method = 0;
    std::uint16_t config = 0;  // "create": the creation record's first value
    std::uint32_t configWord = 0;  // and its third
    void* delegate = nullptr;
};
std::vector<CodLoaderCall>& CodLoader_Calls();
// The calls of one kind, in order.
std::vector<CodLoaderCall> CodLoader_CallsOf(const std::string& what);
// Delegates made and not deleted.
unsigned CodLoader_LiveDelegates();
// A delegate's response record as the delegate hands it over: the status,
// a Content-Type line when `contentType` is given, the body when `hasBody`.
HTTP_Delegate_Response* CodLoader_MakeResponse(std::uint32_t httpStatus, const char* contentType,
                                               const std::string& body, bool hasBody = true);
