// Vordex: the WML encoder library. It keeps the document types handed to
// WML_StartUp and the token sets (one code page per document type) added
// with WML_AddCodepage. Every call answers 0 on success.
#pragma once

#include <stdint.h>

#if defined(VORDEX_BUILD)
#define VORDEX_API __attribute__((visibility("default")))
#else
#define VORDEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes.
enum {
    WML_OK = 0,
    WML_ERR_ARGUMENT = 1,       // missing or malformed argument
    WML_ERR_NOT_STARTED = 2,    // WML_AddCodepage before WML_StartUp
    WML_ERR_UNKNOWN_TYPE = 3,   // public identifier not among the document types
    WML_ERR_SYNTAX = 4,         // token-set text malformed
    WML_ERR_NOT_SUPPORTED = 5   // WML_Encode: encoding is not offered
};

// One document type: public identifier, DTD text and its length in bytes.
typedef struct WML_DocType {
    const char* publicId;
    uint32_t dtdLength;
    const char* dtd;
} WML_DocType;

// Takes a null-terminated list of document types (copied). `flags` must be 0.
// A later call replaces the document types and drops the code pages.
VORDEX_API int WML_StartUp(int flags, const WML_DocType* const* list);

// Parses the token-set text (`length` bytes, a zero byte ends it earlier)
// and registers it as the code page of the document type `publicId`.
// Malformed text is refused and leaves the earlier code page in place.
//
// Format, one entry per line, columns separated by blanks:
//   T <tag> <code> <element handler>
//   A <attribute> <value prefix or -> <code> <attribute handler>
//   V <value> <code>
//   C <element> <attribute> <attribute handler>
// Codes are two hexadecimal digits. Lines starting with "*" are comments;
// lines of dashes, heading lines ("  Name ...") and empty lines are skipped.
VORDEX_API int WML_AddCodepage(const char* publicId, uint32_t length, const char* text);

// Encoding WML text to WBXML is not offered: always WML_ERR_NOT_SUPPORTED,
// with *outLength 0 and *out null when given.
VORDEX_API int WML_Encode(const char* publicId, const char* text, uint32_t length,
                          unsigned char** out, uint32_t* outLength);

// Number of tokens (T, A and V entries) in the code page of `publicId`;
// -1 when there is none.
VORDEX_API int WML_CodepageTokenCount(const char* publicId);

#ifdef __cplusplus
}
#endif
