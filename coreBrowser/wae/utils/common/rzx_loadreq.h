// Load requests of links and form submissions: a URL, a method, the pairs of
// a name/value-pair list, an encoding type and a character-set preference
// become the URL to request, the method and, for POST, the body, with the
// request's HTTP header object (Content-Type, Referer).
//
// Names and values are encoded in the charset the request announces before
// they are escaped or written: UTF-8 (106), US-ASCII (3), big-endian UCS-2
// (1000) or ISO-8859-1 (4 and every other); a character the charset cannot
// hold becomes "?".
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_status.h"
#include "rz_types.h"
#include "rzx_nvpair.h"

struct RZ_HED_HttpHeader_t;

// Character sets (IANA MIB numbers); 254: none acceptable.
constexpr RZ_Uint32 RZ_LOADREQ_CHARSET_UTF8 = 106;
constexpr RZ_Uint32 RZ_LOADREQ_CHARSET_ASCII = 3;
constexpr RZ_Uint32 RZ_LOADREQ_CHARSET_UCS2 = 1000;
constexpr RZ_Uint32 RZ_LOADREQ_CHARSET_LATIN1 = 4;
constexpr RZ_Uint32 RZ_LOADREQ_NO_CHARSET = 254;

// WSP well-known content types.
constexpr RZ_Uint32 RZ_LOADREQ_TYPE_MULTIPART = 13;
constexpr RZ_Uint32 RZ_LOADREQ_TYPE_URLENCODED = 18;

constexpr int RZ_LOADREQ_BOUNDARY_LENGTH = 18;

// Builds the request. On entry *resultUrl and *body become null and *method
// 0; a null *header gets a new header object. 145 for an encoding type the
// method does not allow, 155 when no accepted charset is supported (both
// before anything is allocated); any later failure frees everything built,
// the header object included (*header becomes null), and gives 10.
RZ_Status_t RZ_LoadReq_Create(const RZ_Ucs2* url, bool isPost, const RZ_Ucs2* referer, const RZ_Ucs2* acceptCharset,
                              RZ_NVPair_t* postfields, const RZ_Ucs2* enctype, RZ_Uint32 defaultCharset,
                              RZ_HED_HttpHeader_t** header, RZ_Ucs2** resultUrl, RZ_Uint32* method,
                              RZ_Buffer** body);
// The GET URL with the pairs as its query, escaped as ISO-8859-1.
RZ_Status_t RZ_LoadReq_BuildGetUrl(const RZ_Ucs2* url, RZ_NVPair_t* postfields, RZ_Ucs2** resultUrl);
// The same in a given charset.
RZ_Status_t RZ_LoadReq_BuildGetUrlCharset(const RZ_Ucs2* url, RZ_NVPair_t* postfields, RZ_Uint32 charset,
                                          RZ_Ucs2** resultUrl);
// The pairs as one URL-encoded text ("name=value&..."; empty for no pairs).
RZ_Status_t RZ_LoadReq_EscapePostdata(RZ_NVPair_t* postfields, RZ_Uint32 charset, RZ_Ucs2** escapedPostdata);
RZ_Uint32 RZ_LoadReq_SelectCharset(RZ_Uint32 defaultCharset, const RZ_Ucs2* acceptCharset);
// The multipart/form-data body of the pairs up to the first one without a
// value, with its boundary (RZ_LOADREQ_BOUNDARY_LENGTH characters and the
// terminator).
RZ_Status_t RZ_LoadReq_BuildMultipartBody(RZ_Buffer** body, RZ_NVPair_t* postfields, RZ_Uint32 charset,
                                          char* boundary);
