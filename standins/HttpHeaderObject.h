// Stand-in for the HTTP header object of load requests and responses: a
// browser object that keeps the Content-Type (with its parameters) and the
// Referer that the load-request builder sets, and answers the charset of a
// response's Content-Type.
#pragma once

#include <cstdint>

#include "rz_object.h"

constexpr RZ_Uint16 RZ_HED_CHARSET_UNKNOWN = 253;

struct RZ_HED_HttpHeader_t {
    RZ_Object_Core_t core;
    void* headerList;     // as given (not used by the stand-in)
    std::uint32_t method; // 1 POST, 0 GET
    char* contentType;    // "type/subtype" and "; name=value" parameters
    char* referer;
};

struct RZ_HED_HttpHeader_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // WSP content-type code 13 "multipart/form-data", 18
    // "application/x-www-form-urlencoded"; success or out of memory.
    RZ_Status_t (*setContentType)(RZ_HED_HttpHeader_t* header, std::uint32_t code);
    RZ_Status_t (*setReferer)(RZ_HED_HttpHeader_t* header, const char* url);
    // Appends "; name=value" to the Content-Type.
    RZ_Status_t (*addContentTypeParameter)(RZ_HED_HttpHeader_t* header, const char* name, const char* value);
    // The IANA MIB of the Content-Type's charset parameter, 253 without one
    // or for a name the header does not know.
    RZ_Uint16 (*getCharset)(RZ_HED_HttpHeader_t* header);
};

extern const RZ_HED_HttpHeader_Class_t RZ_HED_HttpHeader_Class;

// Null when out of memory.
RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_New(void* headerList, std::uint32_t reserved, std::uint32_t method);

// The charset of the header's Content-Type (slot getCharset).
RZ_Uint16 RZ_HED_Header_GetCharset(RZ_HED_HttpHeader_t* header);
// A response's Content-Type as received ("text/css; charset=utf-8");
// success or out of memory.
RZ_Status_t RZ_HED_HttpHeader_SetContentTypeText(RZ_HED_HttpHeader_t* header, const char* text);
// A copy of the header (content type, referer, method); null when out of
// memory or for a null header.
RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_Clone(const RZ_HED_HttpHeader_t* header);
