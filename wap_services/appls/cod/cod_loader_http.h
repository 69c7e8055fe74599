// The download descriptor application's HTTP glue: its HTTP loader
// delegate, the fetch of the content object, the post of the install
// notification, and the delegate's load responses read for the
// application's state machine.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "http_delegate.h"
#include "http_mem.h"
#include "ucs2.h"

// The content load response the application keeps of a fetch: it owns
// every part.
struct CodContentResp {
    std::uint8_t* body;         // or none
    HTTP_Buffer* bodyBuffer;    // the response's buffer record (no data of its own)
    char* mimeType;             // the Content-Type's media type without parameters, or none
    std::uint32_t length;       // of the body
    std::uint16_t binaryType;   // always 253 (unknown)
    std::uint8_t spare;
};
constexpr std::uint16_t COD_BINARY_TYPE_UNKNOWN = 253;

// The flags of a load response (its third argument).
constexpr OocWord COD_LOAD_DONE = 1;
constexpr OocWord COD_LOAD_CANCELLED = 8;

// The request reference every load of the application carries.
constexpr OocWord COD_LOAD_REFERENCE = 0x60;

// Makes the delegate for a client with its creation record (taken over, an
// HTTP memory block): the phone's HTTP loader delegate, unless a test put
// a delegate of its own in its place.
using CodLoaderDelegateFactory = void* (*)(void* client, HTTP_Delegate_ClientSettings* settings);
extern CodLoaderDelegateFactory cod_loader_delegate_factory;
void* CodLoader_NewHttpDelegate(void* client, HTTP_Delegate_ClientSettings* settings);

// The delegate for `app`, made with the creation record {5, 0, 255, 0...};
// none without memory.
void* CodLoader_CreateDelegate(void* app);
// A fetch (method 0) of the URL, narrowed to 8 bits; the URL (a phone
// memory block) is taken over.
void CodLoader_FetchContent(void* delegate, ucs2_char* url);
// A post (method 1) of the status line to the URL (taken over), as
// "text/plain" with charset "UTF-8". Without a URL: the assertion "pUrl",
// nothing sent.
void CodLoader_PostNotify(void* delegate, ucs2_char* url, const char* statusLine);
// Asks the delegate to cancel all its loads (answered by event 0xC027).
void CodLoader_CancelAll(void* delegate);
// Asks the delegate to shut down (answered by event 0xC020).
void CodLoader_Shutdown(void* delegate);
// The application's event for a load response with those flags: 12 loaded
// (flags 1 and an HTTP status 200 to 299 or a WSP status 0x20 to 0x2F), 0
// for a cancelled load (flags 8), else 13.
std::uint8_t CodLoader_LoadRespEvent(const HTTP_Delegate_Response* response, OocWord flags);
// Makes the content load response of a delegate's response record and frees
// the record; none without memory (the record is freed all the same).
CodContentResp* CodLoader_TakeResponse(HTTP_Delegate_Response* response);
// Frees a delegate's response record unused.
void CodLoader_FreeResponse(HTTP_Delegate_Response* response);
// Frees a content load response and all its parts.
void CodLoader_FreeContentResp(CodContentResp* response);
