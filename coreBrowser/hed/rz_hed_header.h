// The browser's HTTP header: the abstract header class through which
// requests and responses reach their header, and the HTTP header that
// wraps a header list of the HTTP loader. It answers the content type and
// character set of a response and builds the browser's default request
// header. The constant tables of field names, character sets and content
// types belong to it.
#pragma once

#include "http_header_fields.h"
#include "rz_object.h"

constexpr RZ_Uint16 RZ_HED_CHARSET_UNKNOWN = 253;
constexpr RZ_Uint16 RZ_HED_CONTENT_TYPE_UNKNOWN = 253;

struct RZ_HED_Header_t {
    RZ_Object_Core_t core;
};

// Twelve operations, in slot order.
struct RZ_HED_Header_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_HED_Header_t* (*clone)(RZ_HED_Header_t* header);
    RZ_Uint16 (*getCharset)(RZ_HED_Header_t* header);
    RZ_Uint16 (*getContentType)(RZ_HED_Header_t* header);
    char* (*getContentTypeString)(RZ_HED_Header_t* header);
    RZ_Uint16 (*countField)(RZ_HED_Header_t* header, RZ_Uint32 fieldCode);
    RZ_Status_t (*setContentLength)(RZ_HED_Header_t* header, RZ_Uint32 length);
    RZ_Status_t (*setContentType)(RZ_HED_Header_t* header, RZ_Uint32 contentType);
    RZ_Status_t (*setReferer)(RZ_HED_Header_t* header, const char* url);
    RZ_Status_t (*addField)(RZ_HED_Header_t* header, RZ_Uint32 fieldCode, const char* value);
    RZ_Status_t (*getHeaderList)(RZ_HED_Header_t* header, HTTP_Headers** list);
    RZ_Status_t (*reserved)(RZ_HED_Header_t* header, RZ_Word* word);
    RZ_Status_t (*takeHeaderList)(RZ_HED_Header_t* header, HTTP_Headers** list);
};
extern const RZ_HED_Header_Class_t RZ_HED_Header_Class;

// Through the header's slots.
RZ_HED_Header_t* RZ_HED_Header_Clone(RZ_HED_Header_t* header);
RZ_Uint16 RZ_HED_Header_GetCharset(RZ_HED_Header_t* header);
RZ_Uint16 RZ_HED_Header_GetContentType(RZ_HED_Header_t* header);
// A new 8-bit text (freed with RZ_Mem_Free) or null.
char* RZ_HED_Header_GetContentTypeString(RZ_HED_Header_t* header);
RZ_Uint16 RZ_HED_Header_CountField(RZ_HED_Header_t* header, RZ_Uint32 fieldCode);
RZ_Status_t RZ_HED_Header_SetContentLength(RZ_HED_Header_t* header, RZ_Uint32 length);
RZ_Status_t RZ_HED_Header_SetContentType(RZ_HED_Header_t* header, RZ_Uint32 contentType);
RZ_Status_t RZ_HED_Header_SetReferer(RZ_HED_Header_t* header, const char* url);
RZ_Status_t RZ_HED_Header_AddField(RZ_HED_Header_t* header, RZ_Uint32 fieldCode, const char* value);
RZ_Status_t RZ_HED_Header_GetHeaderList(RZ_HED_Header_t* header, HTTP_Headers** list);
RZ_Status_t RZ_HED_Header_Reserved(RZ_HED_Header_t* header, RZ_Word* word);
RZ_Status_t RZ_HED_Header_TakeHeaderList(RZ_HED_Header_t* header, HTTP_Headers** list);

struct RZ_HED_HttpHeader_t {
    RZ_HED_Header_t super;
    HTTP_Headers* headerList;  // owned
};
extern const RZ_HED_Header_Class_t RZ_HED_HttpHeader_Class;

// Takes the list over; without one, a new list with the default request
// fields. The word and the byte are not used. Null when out of memory.
RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_New(HTTP_Headers* headerList, RZ_Uint32 word, RZ_Uint8 byte);
// Accept, Accept-Charset and Accept-Language of the browser: 1, 10.
RZ_Status_t RZ_HED_HttpHeader_AddDefaults(HTTP_Headers* list);

// The tables. Field name of a WSP header code (128 to 173), null for others.
const char* RZ_HED_HttpHeader_FieldName(RZ_Uint32 fieldCode);
// IANA MIB of a character set name (any case), 253 when not listed.
RZ_Uint16 RZ_HED_HttpHeader_CharsetCode(const char* name);
// WSP content-type code of a MIME type (any case), 253 when not listed; and
// the first text of a code, null when none.
RZ_Uint16 RZ_HED_HttpHeader_ContentTypeCode(const char* type);
const char* RZ_HED_HttpHeader_ContentTypeText(RZ_Uint32 code);
